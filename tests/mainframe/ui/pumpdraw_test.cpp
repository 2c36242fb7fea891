// The pump-pressure gauge's image, probed at points of its scale rules.
#include "mainframe/ui/pumpdraw.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

static void PrintTo(const QColor& c, std::ostream* os)
{
    *os << "RGB(" << c.red() << "," << c.green() << "," << c.blue() << ")";
}

namespace
{

const QColor kBackground(235, 233, 231);
const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255);

bool Near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A pane 120 x 600: scale from T = 60 to B = 510, 11.25 px per MPa; the bar
// 3w/7 = 51.43 wide from x = 11, shaded from x = 10 to x = 59.43.
class PumpDrawTest : public testing::Test
{
  protected:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 600;
    static constexpr double kBottom = 510.0;
    static constexpr double kStep = 11.25;

    PumpDrawTest() { pump.Init(QRect(0, 0, kWidth, kHeight), nullptr); }

    static int Y(double mpa) { return int(std::floor(kBottom - mpa * kStep)); }
    QColor Pixel(int x, int y) const { return pump.Image()->pixelColor(x, y); }
    int DarkPixels(const QRect& r) const
    {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += Pixel(x, y).value() < 80 ? 1 : 0;
        return n;
    }

    CKoraApp app;
    PumpDraw pump{app};
};

TEST_F(PumpDrawTest, ScaleBandsOnBothSidesOfTheBar)
{
    pump.Draw(15.0f);
    EXPECT_FLOAT_EQ(pump.m_fStep, kStep);
    const int rightBand = int(11 + 3.0 * kWidth / 7) + 1; // inside the 4 px pen, clear of the bar
    for (int x : {8, rightBand}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(Pixel(x, Y(35)), kRed);
        EXPECT_EQ(Pixel(x, Y(20)), kGreen);
        EXPECT_EQ(Pixel(x, Y(5)), kBlue);
        EXPECT_EQ(Pixel(x, Y(45)), kBackground);
    }
    // The line above the value, 1 px wide on a pixel edge.
    EXPECT_LT(Pixel(60, 7 * kHeight / 8 - 1).value(), 150);
    EXPECT_LT(Pixel(60, 7 * kHeight / 8).value(), 150);
    EXPECT_GT(DarkPixels(QRect(2, 7 * kHeight / 8 + 25, 100, 30)), 20); // the value
}

TEST_F(PumpDrawTest, FifteenMpaBarShadedFromWhite)
{
    pump.Draw(15.0f);
    const int inBar = Y(15) + 3;
    EXPECT_EQ(Pixel(35, Y(15) - 3), kBackground);
    EXPECT_GE(Pixel(12, inBar).red(), 225);   // white end
    EXPECT_EQ(Pixel(35, inBar).green(), 255); // halfway
    EXPECT_NEAR(Pixel(35, inBar).red(), 128, 20);
    EXPECT_TRUE(Near(Pixel(58, inBar), kGreen, 20)); // band colour end
    // The bar runs 3 px past the shade's end, where it starts again from white.
    EXPECT_GE(Pixel(60, inBar).red(), 225);
    EXPECT_EQ(Pixel(60, inBar).green(), 255);
}

TEST_F(PumpDrawTest, BarColourByPressure)
{
    struct Case {
        float mpa;
        QColor colour;
    };
    const Case cases[] = {{8.7f, kBlue},   {10.0f, kBlue}, {10.01f, kGreen},
                          {30.0f, kGreen}, {30.01f, kRed}, {40.0f, kRed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpa);
        pump.Draw(c.mpa);
        EXPECT_TRUE(Near(Pixel(58, Y(c.mpa / 2)), c.colour, 20));
        EXPECT_EQ(Pixel(35, Y(c.mpa) - 3), kBackground);
    }
}

TEST_F(PumpDrawTest, NoBarWithoutAPositivePressure)
{
    for (float mpa : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(mpa);
        pump.Draw(mpa);
        EXPECT_EQ(Pixel(35, int(kBottom) - 3), kBackground);
        EXPECT_EQ(Pixel(35, Y(2)), kBackground);
    }
    // No number for a non-finite pressure either.
    EXPECT_EQ(DarkPixels(QRect(2, 7 * kHeight / 8 + 25, 100, 30)), 0);
}

TEST_F(PumpDrawTest, CaptionByLanguageAndScaleAlone)
{
    pump.DrawScale();
    EXPECT_EQ(Pixel(8, Y(20)), kGreen);
    EXPECT_EQ(Pixel(35, Y(2)), QColor(235, 234, 231)); // the fresh image, no bar
    const QRect caption(0, 0, kWidth, 40);
    pump.Draw(0.0f);
    const QImage chinese = pump.Image()->copy(caption);
    app.m_nLanguage = 1;
    pump.Draw(0.0f);
    EXPECT_NE(pump.Image()->copy(caption), chinese);
    pump.Release();
    EXPECT_EQ(pump.Image(), nullptr);
    pump.Draw(5.0f); // without an image: nothing, no message
}

} // namespace
