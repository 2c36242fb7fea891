// Geometry of the orientation dial: the numbers the pictures are drawn from.
#include "mainframe/dialgeometry.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace dialgeometry;

namespace
{

// Checks the dial's geometry functions against hand-worked numbers: the square a canvas is drawn
// into, the fixed layout of rings, text boxes and gauges, the needle darts, the pressure needle's
// angle and zone, the scale labels, angle reduction and clamping, and the ring-sector polygon of a
// mark. Compass directions run clockwise from straight up, so 90 points right and 180 points down
// on screen.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Compares each coordinate within 0.01, which fits expected values written to two decimals.
void ExpectNear(Point actual, Point expected, double tolerance = 0.01)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

void ExpectNear(const Rect& actual, const Rect& expected, double tolerance = 0.01)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

TEST(DialGeometry, DestinationIsTheLargestCentredSquare)
{
    struct Case {
        int left, top, width, height;
        Rect expected;
    };
    // The side is the shorter extent, centred along the longer one; for 301 x 200 the halves
    // truncate, 301 / 2 = 150 less 200 / 2 = 100, so x is 10 + 50 = 60. A zero-sized area gives a
    // zero square.
    const Case cases[] = {
        {0, 0, 1000, 600, {200, 0, 600, 600}},
        {0, 0, 500, 900, {0, 200, 500, 500}},
        {0, 0, 700, 700, {0, 0, 700, 700}},
        {10, 20, 301, 200, {10 + 150 - 100, 20, 200, 200}}, // integer halves
        {0, 0, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(DestinationSquare(c.left, c.top, c.width, c.height), c.expected);
    }
}

TEST(DialGeometry, LayoutFollowsTheCanvasSize)
{
    const DialLayout l = ComputeDialLayout();
    // Centre and radii are fixed, and the rings step inward 30 px each from 266.5.
    ExpectNear(l.centre, {399.5, 399.5});
    const double radii[] = {266.5, 236.5, 206.5, 176.5, 146.5, 116.5};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(l.ringRadius[i], radii[i]) << i;
    ExpectNear(l.titleRect, {335.12, 367.12, 174.76, 72.38});
    ExpectNear(l.labelRect, {317.12, 317.12, 174.76, 72.38});
    ExpectNear(l.valueRect, {314.12, 362.12, 174.76, 82.38});
    ExpectNear(l.timeRect, {314.12, 407.12, 174.76, 82.38});
    // Each gauge square is 160 px, and its centre is the corner plus 80: -48 + 80 = 32 and 33 + 80
    // = 113. The inclination square starts at a negative x.
    ExpectNear(l.incSquare, {-48, 33, 160, 160});
    ExpectNear(l.incCentre, {32, 113});
    ExpectNear(l.aziSquare, {604, 33, 160, 160});
    ExpectNear(l.aziCentre, {684, 113});
    ExpectNear(l.presCentre, {111, 684});
    // The info ellipse's box is 160 high and a third wider, 213.33.
    ExpectNear(l.infoEllipse, {584, 584, 213.33, 160});
}

TEST(DialGeometry, NeedleDartsPointWhereTheGaugesSay)
{
    struct Case {
        const char* what;
        Point centre;
        double direction;
        Point tip;
    };
    // Tips lie 75 px from the centre along the compass direction. Inclination is drawn at 180
    // minus its value, so 0 points down; pressure at 250 plus 5.5 degrees per MPa, so 40 MPa is
    // 470, drawn the same as 110.
    const Case cases[] = {
        {"inclination 12.5", {32, 113}, 180 - 12.5, {48.23, 186.22}},
        {"inclination 0 points down", {32, 113}, 180, {32, 188}},
        {"inclination 90 points right", {32, 113}, 90, {107, 113}},
        {"inclination 180 points up", {32, 113}, 0, {32, 38}},
        {"azimuth 123.4", {684, 113}, 123.4, {746.61, 154.29}},
        {"azimuth 180", {684, 113}, 180, {684, 188}},
        {"pressure 8.7 MPa", {111, 684}, 250 + 8.7 * 5.5, {44.69, 648.96}},
        {"pressure 40 MPa", {111, 684}, 470, {181.48, 709.65}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Dart d = NeedleDart(c.centre, c.direction);
        // The dart keeps the given centre exactly.
        EXPECT_EQ(d.centre, c.centre);
        ExpectNear(d.tip, c.tip);
    }
    // The side points lie 5 px out, behind the centre.
    const Dart d = NeedleDart({32, 113}, 167.5);
    ExpectNear(d.side1, {34.69, 108.78});
    ExpectNear(d.side2, {27.78, 110.31});
}

TEST(DialGeometry, PressureNeedleZonesAndHold)
{
    struct Case {
        double mpa;
        float direction;
        PressureZone zone;
    };
    // The direction is 250 + 5.5 x MPa, so 8.7 gives 297.85. Up to 10 MPa is Low, up to 30 is Mid
    // and above that is High; above 40 the direction stays at 470, while a negative pressure is
    // not held, so -2 gives 239.
    const Case cases[] = {
        {0.0, 250.0f, PressureZone::Low},   {8.7, 297.85f, PressureZone::Low},
        {10.0, 305.0f, PressureZone::Low},  {10.01, 305.055f, PressureZone::Mid},
        {30.0, 415.0f, PressureZone::Mid},  {30.01, 415.055f, PressureZone::High},
        {40.0, 470.0f, PressureZone::High}, {55.0, 470.0f, PressureZone::High}, // held at the 40 MPa mark
        {1e9, 470.0f, PressureZone::High},  {-2.0, 239.0f, PressureZone::Low},  // below the 0 mark
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpa);
        const PressureNeedle n = PressureNeedleFor(c.mpa);
        EXPECT_NEAR(n.direction, c.direction, 1e-3);
        EXPECT_EQ(n.zone, c.zone);
    }
}

TEST(DialGeometry, PressureLabelsFollowTheCalibratedRange)
{
    using Labels = std::array<std::string, 4>;
    // Calibrated, the labels are zero, the full range, and its quarter and three quarters rounded:
    // 25 gives 6.25 and 18.75, shown as 6 and 19. Uncalibrated, the 25 is ignored and 40 is
    // labelled.
    EXPECT_EQ(PressureScaleLabels(true, 25.0), (Labels{"0", "25", "6", "19"}));
    EXPECT_EQ(PressureScaleLabels(true, 40.0), (Labels{"0", "40", "10", "30"}));
    EXPECT_EQ(PressureScaleLabels(false, 25.0), (Labels{"0", "40", "10", "30"}));
}

TEST(DialGeometry, AnglesReduceIntoTheirRanges)
{
    struct Case {
        double in, reduced;
    };
    // Results fall in [0, 360) and negatives wrap up; -1e-15 must come out as 0, not 360, which
    // the upper-bound check catches.
    const Case cases[] = {{0, 0},     {359.5, 359.5}, {360, 0},     {370, 10},
                          {-10, 350}, {-360, 0},      {720.5, 0.5}, {-1e-15, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_NEAR(ReduceAngle(c.in), c.reduced, 1e-9);
        EXPECT_LT(ReduceAngle(c.in), 360.0);
    }
    // A value just under 360 that float rounds up to 360 is 0 in float.
    EXPECT_EQ(ReduceAngleF(359.99999999), 0.0f);
    // NaN stays NaN and infinity stays non-finite rather than being reduced.
    EXPECT_TRUE(std::isnan(ReduceAngle(kNaN)));
    EXPECT_FALSE(std::isfinite(ReduceAngleF(kInf)));

    // Inclination clamps into 0 to 180, and NaN is passed through.
    EXPECT_EQ(ClampInclination(-5), 0.0);
    EXPECT_EQ(ClampInclination(200), 180.0);
    EXPECT_EQ(ClampInclination(12.5), 12.5);
    EXPECT_TRUE(std::isnan(ClampInclination(kNaN)));
}

TEST(DialGeometry, MarkSectorRunsToTheCeilingLessHalfADegree)
{
    const Point c{399.5, 399.5};
    struct Case {
        float value;
        int outerPoints;  // 2 ceil(v)
        double lastAngle; // compass angle of the last outer point
    };
    // 10.2 rounds up to 11, giving 22 outer points that end at 10.5; an exact 10 ends at 9.5.
    const Case cases[] = {{10.0f, 20, 9.5}, {10.2f, 22, 10.5}, {0.3f, 2, 0.5}, {359.7f, 720, 359.5}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value);
        const std::vector<Point> poly = MarkPolygon(c, 266.5, 236.5, k.value);
        // The outer and inner arcs each hold outerPoints + 1 points: the outer arc runs from angle
        // 0 to the last angle, then the inner arc runs back to angle 0.
        ASSERT_EQ(poly.size(), std::size_t(2 * k.outerPoints + 2));
        ExpectNear(poly.front(), {399.5, 399.5 - 266.5});
        ExpectNear(poly[k.outerPoints], CompassPoint(c, 266.5, k.lastAngle));
        ExpectNear(poly[k.outerPoints + 1], CompassPoint(c, 236.5, k.lastAngle));
        ExpectNear(poly.back(), {399.5, 399.5 - 236.5});
    }
    // A zero value keeps only the two angle-0 points, one per ring, and NaN gives no polygon at
    // all.
    EXPECT_EQ(MarkPolygon(c, 266.5, 236.5, 0.0f).size(), 2u); // no area
    EXPECT_TRUE(MarkPolygon(c, 266.5, 236.5, std::numeric_limits<float>::quiet_NaN()).empty());
}

} // namespace
