// Strip-chart geometry: the trace's path over gaps and offsets of extreme samples.
#include "decode/wavepanelgeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr PanelRect kPlot{10, 0, 14, 100}; // four columns, bottom at 100

// A TraceStep is a flag, x and y. The flag is false on a move and true on a drawn segment; column
// i maps to x = left + i and offset o to y = bottom - o. An offset below -100 is a gap: the path
// moves to the next point and draws a zero-length segment there, and a trailing gap simply ends
// the path.
TEST(WavePanelGeometry, TracePathMovesOverGapsAndEndsAtALastGap)
{
    using S = TraceStep;
    struct Case {
        const char* name;
        std::vector<int> offsets;
        std::vector<TraceStep> path;
    };
    const Case cases[] = {
        {"no gap", {1, 2, 3, 4}, {S{false, 10, 99}, S{true, 11, 98}, S{true, 12, 97}, S{true, 13, 96}}},
        {"gap inside", {1, -101, 3, 4}, {S{false, 10, 99}, S{false, 12, 97}, S{true, 12, 97}, S{true, 13, 96}}},
        {"gap last", {1, 2, 3, -10000}, {S{false, 10, 99}, S{true, 11, 98}, S{true, 12, 97}}},
        {"-100 is no gap", {1, -100, 3, 4}, {S{false, 10, 99}, S{true, 11, 200}, S{true, 12, 97}, S{true, 13, 96}}},
        {"fewer offsets than columns", {1, 2}, {S{false, 10, 99}, S{true, 11, 98}}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TracePath(kPlot, c.offsets), c.path);
    }
}

// On -20..400 over 300 pixels, 181 maps to trunc(60300 / 420 + 0.5) = trunc(144.07) = 144. Huge
// samples clamp to ±1000000 instead of overflowing an int, and NaN falls below kGapOffset.
// CanPlace refuses a zero span or a zero height, a zero-height plot has no threshold row, and
// MakeAxisScale(0, 1, 0, 100) gives no grid rows.
TEST(WavePanelGeometry, OffsetsOfExtremeSamplesStayIntegers)
{
    const AxisScale y = MakeAxisScale(-20, 400, 10, 300);
    ASSERT_TRUE(CanPlace(y, 300));
    EXPECT_EQ(PixelOffset(181, y, 300), static_cast<int>(std::trunc(300 * 201.0 / 420 + 0.5)));
    EXPECT_EQ(PixelOffset(-20, y, 300), 0);
    EXPECT_EQ(PixelOffset(1e30, y, 300), 1000000);
    EXPECT_EQ(PixelOffset(-1e30, y, 300), -1000000);
    EXPECT_EQ(PixelOffset(HUGE_VAL, y, 300), 1000000);
    EXPECT_LT(PixelOffset(NAN, y, 300), kGapOffset);

    EXPECT_FALSE(CanPlace(MakeAxisScale(5, 5, 10, 300), 300));
    EXPECT_FALSE(CanPlace(y, 0));
    EXPECT_FALSE(ThresholdRow(PanelRect{0, 0, 10, 0}, y, 100).has_value());
    EXPECT_TRUE(GridRows(kPlot, MakeAxisScale(0, 1, 0, 100)).empty());
}

} // namespace
