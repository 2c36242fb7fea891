// The hook-load line and the drum model on their own: the calibration's numbers,
// the layer boundaries and the calibrations that would divide by zero.
#include "depth/depthmodel.h"
#include "depthfixture.h"
#include "store/calibrationrecords.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using depthtest::ExampleDrum;

TEST(DepthModel, HookLoadFollowsTheCalibrationSegments)
{
    // Three points: the first segment, else the last, also below the first point.
    const std::vector<GouazaiData> points{{100.0f, 1000.0f}, {300.0f, 2000.0f}, {400.0f, 4000.0f}};
    const struct {
        double raw;
        double load;
    } cases[] = {
        {1000.0, 100.0}, // a point's own value gives its load exactly
        {2000.0, 300.0},
        {4000.0, 400.0},
        {1500.0, 200.0},
        {3000.0, 350.0},
        {5000.0, 450.0}, // above the last point: the last segment goes on
        {0.0, 200.0},    // below the first point: extrapolated along the last segment
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(DepthModel::HookLoad(points, c.raw).value_or(-1.0), c.load) << c.raw;

    // With two points both rules give the one segment.
    const std::vector<GouazaiData> two{{0.0f, 0.0f}, {1000.0f, 10000.0f}};
    EXPECT_DOUBLE_EQ(DepthModel::HookLoad(two, -500.0).value_or(0.0), -50.0);
}

TEST(DepthModel, HookLoadRefusesCalibrationsThatDivideByZero)
{
    EXPECT_FALSE(DepthModel::HookLoad(std::vector<GouazaiData>{}, 5.0));
    EXPECT_FALSE(DepthModel::HookLoad(std::vector<GouazaiData>{{10.0f, 5.0f}}, 5.0));
    // Equal sample values bound the last segment, which every value outside the first uses.
    const std::vector<GouazaiData> flat{{0.0f, 0.0f}, {100.0f, 1000.0f}, {200.0f, 1000.0f}};
    EXPECT_FALSE(DepthModel::HookLoad(flat, 1500.0));
    EXPECT_DOUBLE_EQ(DepthModel::HookLoad(flat, 500.0).value_or(-1.0), 50.0); // inside the first: fine
}

TEST(DepthModel, DrumTravelOfTheExampleGeometry)
{
    const JCCSBDF drum = ExampleDrum();
    // Layer 1 after the first: 2000 + sqrt(3) pi 28 mm; layer 2 twice that addition.
    const double c1 = drum.LayerCircumference[1];
    const struct {
        std::int32_t count;
        double travel;
        double tolerance;
    } cases[] = {
        {10000, 0.0, 0.0},
        {10960, 4.0, 1e-12},             // 20 turns on the first layer
        {11344, 5.6, 1e-12},             // exactly the first layer's 28 turns: its own formula
        {11440, 6.0305, 1e-4},           // 2 turns into the next layer
        {14800, 21.5845, 1e-4},          // into the layer after
        {13264, (56000.0 + 40.0 * c1) / 10000.0, 1e-9}, // the end of a layer: same from either side
        {9760, -1.0, 1e-12},             // below turn 0 the first layer goes on
    };
    for (const auto& c : cases)
        EXPECT_NEAR(DepthModel::Travel(drum, 1.0f, c.count).value_or(1e9), c.travel, c.tolerance) << c.count;

    // The compensation scales the first layer only.
    EXPECT_NEAR(*DepthModel::Travel(drum, 1.5f, 10960), 6.0, 1e-12);
    EXPECT_NEAR(*DepthModel::Travel(drum, 1.5f, 11440), 6.0305 + 2.8, 1e-4);
    // Beyond the ninth further layer the rope counts 0.
    EXPECT_EQ(*DepthModel::Travel(drum, 1.0f, 10000 + (28 + 9 * 40 + 1) * 48), 0.0);
    EXPECT_GT(*DepthModel::Travel(drum, 1.0f, 10000 + (28 + 9 * 40 - 1) * 48), 0.0);
}

TEST(DepthModel, DrumTravelRefusesCalibrationsThatDivideByZero)
{
    JCCSBDF noLines = ExampleDrum();
    noLines.Lines = 0.0f;
    EXPECT_FALSE(DepthModel::Travel(noLines, 1.0f, 10960));
    JCCSBDF flatLayers = ExampleDrum();
    flatLayers.TurnsPerLayer = 0.0f;
    EXPECT_FALSE(DepthModel::Travel(flatLayers, 1.0f, 11440)); // beyond the first layer
    EXPECT_NEAR(*DepthModel::Travel(flatLayers, 1.0f, 10960), 4.0, 1e-12); // within it the layers play no part
}
