// The text an edit shows for a stored number: the usual decimals when they give
// the value back, more when they do not, and an exponent for a value too small
// for any fixed count; whatever reads it back through a double gets the value.
#include "base/numbertext.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(RoundTripNumber, ShowsTheUsualDecimalsOrTheDigitsThatGiveTheValueBack)
{
    const struct {
        double value;
        bool isFloat;
        int decimals;
        const char* shown;
    } cases[] = {
        {20.0, true, 2, "20.00"},        // whole: the usual format
        {28.575, true, 0, "28.575"},     // a float's fraction
        {-5.25, false, 1, "-5.25"},      // "%.1f" gives -5.2
        {1234.5, false, 0, "1234.5"},
        {0.1 + 0.2, false, 2, "0.30000000000000004"},
        {1e-12, true, 2, "1e-12"},       // nine decimals read as 0
        {1e-300, false, 1, "1e-300"},
        {-0.0, false, 1, "-0"},          // the fixed format drops the sign
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        if (c.isFloat) {
            const float v = static_cast<float>(c.value);
            const QString text = RoundTripNumber(v, c.decimals);
            EXPECT_EQ(text, QString::fromLatin1(c.shown));
            EXPECT_EQ(static_cast<float>(text.toDouble()), v);
        } else {
            const QString text = RoundTripNumber(c.value, c.decimals);
            EXPECT_EQ(text, QString::fromLatin1(c.shown));
            EXPECT_EQ(text.toDouble(), c.value);
            EXPECT_EQ(std::signbit(text.toDouble()), std::signbit(c.value));
        }
    }
}

TEST(RoundTripNumber, EveryFloatOfASweepReadsBack)
{
    // Neighbours of values an engineer types, where a decimal text is closest to a tie.
    for (float start : {0.001f, 0.255f, 9.6f, 1000.56f, 40000.0f, 3.4e38f}) {
        float v = start;
        for (int i = 0; i < 2000; ++i, v = std::nextafter(v, std::numeric_limits<float>::infinity())) {
            const QString text = RoundTripNumber(v, 2);
            ASSERT_EQ(static_cast<float>(text.toDouble()), v) << text.toStdString();
        }
    }
}

} // namespace
