/*
 * Checks CalcVerticalDepthStep, which takes two inclinations, two azimuths and a measured-depth
 * step, against known steps, against an exact sign mirror when the step is negated, and against
 * finite results when the two directions nearly oppose each other.
 */
#include "store/verticaldepth.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(VerticalDepthStep, ReproducesKnownSteps)
{
    const struct {
        const char* name;
        float inc1, inc2, azi1, azi2, dMD;
        float expected;
        // Each case carries its own allowed gap; in "straight inclined" the step is 10 × cos 30° =
        // 8.660254.
        float tolerance;
    } cases[] = {
        {"no distance", 30.0f, 60.0f, 10.0f, 200.0f, 0.0f, 0.0f, 0.0f},
        {"vertical hole", 0.0f, 0.0f, 123.0f, 123.0f, 30.0f, 30.0f, 1e-5f},
        {"horizontal hole", 90.0f, 90.0f, 45.0f, 45.0f, 30.0f, -0.0000013f, 1e-7f},
        {"build 0 to 10 degrees", 0.0f, 10.0f, 0.0f, 0.0f, 30.0f, 29.848f, 5e-4f},
        {"turn 0 to 90 degrees at 30", 30.0f, 30.0f, 0.0f, 90.0f, 100.0f, 90.58f, 5e-3f},
        {"straight inclined", 30.0f, 30.0f, 70.0f, 70.0f, 10.0f, 8.660254f, 1e-5f},
        {"upwards", 0.0f, 10.0f, 0.0f, 0.0f, -30.0f, -29.848f, 5e-4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(CalcVerticalDepthStep(c.inc1, c.inc2, c.azi1, c.azi2, c.dMD), c.expected, c.tolerance);
    }
}

TEST(VerticalDepthStep, NegativeDistanceMirrorsPositive)
{
    // Exact equality, not near: negating the distance must only flip the sign.
    EXPECT_EQ(CalcVerticalDepthStep(12.0f, 17.5f, 30.0f, 41.0f, -25.0f),
              -CalcVerticalDepthStep(12.0f, 17.5f, 30.0f, 41.0f, 25.0f));
}

TEST(VerticalDepthStep, OppositeDirectionsStayFinite)
{
    // Single-precision rounding puts the dog-leg cosine just below -1 for some of these.
    for (float a = 80.0f; a <= 100.0f; a += 0.01f) {
        // Inclination a at azimuth 0 and 180 − a at azimuth 180 point exactly opposite, e.g. 80°
        // and 100°.
        const float step = CalcVerticalDepthStep(a, 180.0f - a, 0.0f, 180.0f, 10.0f);
        ASSERT_TRUE(std::isfinite(step)) << a;
    }
}
