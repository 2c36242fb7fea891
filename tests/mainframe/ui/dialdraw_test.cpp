// The orientation dial's canvas, probed at points worked out from the dial's
// rules: band middles, needle axes, gauge faces.
#include "mainframe/ui/dialdraw.h"

#include <QPainter>
#include <array>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

// Lets gtest print a failing colour comparison as an RGB triple.
static void PrintTo(const QColor& c, std::ostream* os)
{
    *os << "RGB(" << c.red() << "," << c.green() << "," << c.blue() << ")";
}

namespace
{

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The canvas background, and the two colours the inclination and azimuth gauges share. Each gauge
// uses one for its needle and the other for its face, the other way round from the other gauge.
const QColor kBackground(235, 233, 231);
const QColor kYellow(255, 255, 53);
const QColor kOrange(255, 153, 0);

struct At {
    double x, y;
};

// The compass point: clockwise from 12 o'clock, y downwards.
At Compass(At c, double r, double degrees)
{
    // Degrees become radians. x grows with sin and y shrinks with cos, so 0 degrees points up and
    // 90 points right on a y-down image. For example, radius 10 at 90 degrees gives (c.x + 10,
    // c.y).
    const double a = degrees * std::numbers::pi / 180.0;
    return {c.x + r * std::sin(a), c.y - r * std::cos(a)};
}

// 399.5 lies between pixels 399 and 400, the middle of the 800-pixel canvas. The other three
// centres are the gauges.
constexpr At kDialCentre{399.5, 399.5};
constexpr At kIncCentre{32, 113};
constexpr At kAziCentre{684, 113};
constexpr At kPresCentre{111, 684};
// Middle radius of the band of mark number n (1 newest, innermost).
double BandMiddle(int n)
{
    // Bands are 30 pixels apart, with the innermost middle at 131.5, so mark 5 sits at 251.5.
    return 131.5 + 30.0 * (n - 1);
}

bool Near(const QColor& a, const QColor& b, int tolerance)
{
    // Each channel is checked on its own, so a shift in any one channel beyond the tolerance
    // fails.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor Mix(const QColor& a, const QColor& b)
{
    // A half-way blend, for needles shaded from a colour towards white across their width.
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

class DialDrawTest : public testing::Test
{
  protected:
    // A fixed clock makes the stamped times known in advance. Survey data is marked valid so the
    // marks are drawn, and Init sizes the canvas from an 800 by 800 client.
    DialDrawTest() : clock(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7))), dial(app, &clock)
    {
        app.m_bSurveyDataValid = 1;
        dial.Init(QRect(0, 0, 800, 800), nullptr);
    }

    void Draw(std::array<double, 5> toolfaces, double inclination = 12.5, double azimuth = 123.4,
              double pressure = 8.7, std::array<int, 5> kinds = {1, 0, 1, 0, 1})
    {
        dial.Update(toolfaces, inclination, azimuth, pressure, kinds);
    }

    // floor picks the pixel that contains a fractional point.
    QColor Pixel(At p) const { return dial.Canvas()->pixelColor(int(std::floor(p.x)), int(std::floor(p.y))); }

    // Pixels within radius r of c, for which keep(colour) holds.
    int CountAround(At c, double r, const std::function<bool(const QColor&)>& keep) const
    {
        int n = 0;
        // Scans the bounding square and keeps a pixel only if its centre (x + 0.5, y + 0.5) lies
        // within r and its coordinates are not negative.
        for (int y = int(c.y - r); y <= int(c.y + r); ++y) {
            for (int x = int(c.x - r); x <= int(c.x + r); ++x) {
                if (std::hypot(x + 0.5 - c.x, y + 0.5 - c.y) <= r && x >= 0 && y >= 0 &&
                    keep(dial.Canvas()->pixelColor(x, y)))
                    ++n;
            }
        }
        return n;
    }

    int DarkPixels(const QRectF& r) const
    {
        int n = 0;
        // A pixel counts as dark, meaning text, when its HSV value is under 80. The right and
        // bottom edges are excluded.
        for (int y = int(r.top()); y < int(r.bottom()); ++y)
            for (int x = int(r.left()); x < int(r.right()); ++x)
                n += dial.Canvas()->pixelColor(x, y).value() < 80 ? 1 : 0;
        return n;
    }

    // toAlignedRect rounds out to whole pixels, so two crops of the same QRectF cover the same
    // pixels and can be compared.
    QImage Crop(const QRectF& r) const { return dial.Canvas()->copy(r.toAlignedRect()); }

    CKoraApp app;
    FixedClock clock;
    DialDraw dial;
};

TEST_F(DialDrawTest, FiveMarksInTheirBandsAndColours)
{
    // Mark n fills band n from 0 up to its toolface of 10n. It is probed at half its end and 1.5
    // degrees before the end, and should be background 2 degrees past the end and at 185.
    Draw({10, 20, 30, 40, 50});
    const QColor colours[] = {{255, 0, 0}, {30, 30, 255}, {255, 60, 60}, {90, 90, 255}, {255, 120, 120}};
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        // For a toolface of 30 the sector ends at 29.5.
        const double end = 10.0 * n - 0.5; // the sector ends at ceil(v) - 0.5
        EXPECT_EQ(Pixel(Compass(kDialCentre, BandMiddle(n), end / 2)), colours[n - 1]);
        EXPECT_EQ(Pixel(Compass(kDialCentre, BandMiddle(n), end - 1.5)), colours[n - 1]);
        EXPECT_EQ(Pixel(Compass(kDialCentre, BandMiddle(n), end + 2.0)), kBackground);
        EXPECT_EQ(Pixel(Compass(kDialCentre, BandMiddle(n), 185.0)), kBackground);
    }
    // The newest reading is named in the middle.
    EXPECT_GT(DarkPixels(QRectF(317.12, 317.12, 174.76, 72.38)), 20);
}

TEST_F(DialDrawTest, MarksAtTheEndsOfTheCircle)
{
    // In the outermost band, where half a degree is two pixels wide.
    const QColor oldest(255, 120, 120);
    // At radius 251.5, half a degree is about 2.2 pixels. A point 2 pixels right of the centre
    // line, at the top of band 5, therefore lies in the 0 to 0.5 degree sliver.
    const At rightOfAxis{401.5, kDialCentre.y - BandMiddle(5)};
    struct Case {
        double value;
        bool filledAlmostAround; // off the axes all round, 1.5 to 358 degrees
        bool tintRightOfAxis;    // the sliver between 0 and 0.5 degrees
    };
    // 359.7 ends at ceil − 0.5 = 359.5 and so fills almost all the way round. 0.3 ends at 0.5 and
    // tints only the sliver. 0 and 360 draw nothing. 719.7 and −0.3 come out the same as 359.7.
    const Case cases[] = {{359.7, true, true},   {0.3, false, true},  {0.0, false, false},
                          {360.0, false, false}, {719.7, true, true}, {-0.3, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Draw({0, 0, 0, 0, c.value});
        // The probe angles avoid 0, 90, 180 and 270 so the axis lines do not land under them.
        for (double a : {1.5, 95.0, 185.0, 275.0, 358.0})
            EXPECT_EQ(Pixel(Compass(kDialCentre, BandMiddle(5), a)),
                      c.filledAlmostAround ? oldest : kBackground)
                << a;
        if (c.tintRightOfAxis)
            EXPECT_LT(Pixel(rightOfAxis).green(), 200);
        else
            EXPECT_EQ(Pixel(rightOfAxis), kBackground);
    }
}

TEST_F(DialDrawTest, NonFiniteToolfaceDrawsNoMark)
{
    // Non-finite values in slots 1 and 5 leave those bands as background, while the finite slot 2
    // still draws its blue mark.
    for (double bad : {kNaN, kInf, -kInf}) {
        SCOPED_TRACE(bad);
        Draw({bad, 20, 30, 40, bad});
        EXPECT_EQ(Pixel(Compass(kDialCentre, BandMiddle(1), 5.0)), kBackground);
        EXPECT_EQ(Pixel(Compass(kDialCentre, BandMiddle(5), 5.0)), kBackground);
        EXPECT_EQ(Pixel(Compass(kDialCentre, BandMiddle(2), 9.0)), QColor(30, 30, 255));
    }
}

TEST_F(DialDrawTest, NeedlesOnTheirAxesAndGaugesBesideThem)
{
    const QColor blue(0, 0, 255), green(0, 255, 0), red(255, 0, 0), white(255, 255, 255);
    struct Case {
        const char* what;
        double inclination, azimuth, pressure;
        At centre;
        double direction; // compass
        QColor needle;    // on the axis, 20 px out
        int tolerance;    // the pressure needle is shaded across
        double offAngle;  // 40 degrees to one side, on the gauge face
        QColor face;
    };
    // The inclination needle points at 180 minus the inclination, held to 0 to 180, so 12.5 gives
    // 167.5. Azimuth is reduced into 0 to 360 from either side. The pressure needle points at 250
    // + 5.5 × MPa, so 8.7 gives 297.85 and 40 gives 470; values above 40 are held at 40, but −2
    // gives 239. The pressure needle is blue up to 10, green up to 30 and red above that. The face
    // is probed 40 degrees to one side.
    const Case cases[] = {
        {"inclination 12.5", 12.5, 0, 0, kIncCentre, 167.5, kOrange, 0, 127.5, kYellow},
        {"inclination below 0 held at 0", -5, 0, 0, kIncCentre, 180, kOrange, 0, 140, kYellow},
        {"inclination beyond 180 held at 180", 200, 0, 0, kIncCentre, 0, kOrange, 0, 40, kYellow},
        {"azimuth 123.4", 0, 123.4, 0, kAziCentre, 123.4, kYellow, 0, 163.4, kOrange},
        {"azimuth 483.4 reduced", 0, 483.4, 0, kAziCentre, 123.4, kYellow, 0, 163.4, kOrange},
        {"azimuth -236.6 reduced", 0, -236.6, 0, kAziCentre, 123.4, kYellow, 0, 163.4, kOrange},
        {"pressure 8.7", 0, 0, 8.7, kPresCentre, 297.85, Mix(blue, white), 12, 257.85, kBackground},
        {"pressure 10", 0, 0, 10, kPresCentre, 305, Mix(blue, white), 12, 265, kBackground},
        {"pressure 10.01", 0, 0, 10.01, kPresCentre, 305.055, Mix(green, white), 12, 265.055, kBackground},
        {"pressure 30", 0, 0, 30, kPresCentre, 415, Mix(green, white), 12, 375, kBackground},
        {"pressure 30.01", 0, 0, 30.01, kPresCentre, 415.055, Mix(red, white), 12, 375.055, kBackground},
        {"pressure 40", 0, 0, 40, kPresCentre, 470, Mix(red, white), 12, 430, kBackground},
        {"pressure 55 held at 40", 0, 0, 55, kPresCentre, 470, Mix(red, white), 12, 430, kBackground},
        {"pressure -2 below 0", 0, 0, -2, kPresCentre, 239, Mix(blue, white), 12, 279, kBackground},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Draw({10, 20, 30, 40, 50}, c.inclination, c.azimuth, c.pressure);
        // 20 pixels out along the needle's own axis.
        const QColor onAxis = Pixel(Compass(c.centre, 20, c.direction));
        EXPECT_TRUE(Near(onAxis, c.needle, c.tolerance)) << onAxis.name().toStdString();
        EXPECT_EQ(Pixel(Compass(c.centre, 20, c.offAngle)), c.face);
    }
}

TEST_F(DialDrawTest, NonFiniteValuesDrawNoNeedle)
{
    // Saturation above 60 catches the pressure needle's blend whatever its hue, while the grey and
    // white gauge parts stay below that level.
    const auto coloured = [](const QColor& c) { return c.saturation() > 60; };
    Draw({10, 20, 30, 40, 50}, kNaN, kInf, kNaN);
    EXPECT_EQ(CountAround(kIncCentre, 70, [](const QColor& c) { return c == kOrange; }), 0);
    EXPECT_EQ(CountAround(kAziCentre, 70, [](const QColor& c) { return c == kYellow; }), 0);
    EXPECT_EQ(CountAround(kPresCentre, 60, coloured), 0);
    // The same values, finite, do draw them: the counts above see needles.
    Draw({10, 20, 30, 40, 50}, 12.5, 123.4, 8.7);
    EXPECT_GT(CountAround(kIncCentre, 70, [](const QColor& c) { return c == kOrange; }), 20);
    EXPECT_GT(CountAround(kAziCentre, 70, [](const QColor& c) { return c == kYellow; }), 20);
    EXPECT_GT(CountAround(kPresCentre, 60, coloured), 20);
}

TEST_F(DialDrawTest, NoDataPictureHasTitleRestNeedlesAndNoMarks)
{
    // With no valid data and dial item 1, the dial shows no marks and rest needles, and the value
    // and time places stay blank. The item stays 1 and no toolface time is stamped.
    app.m_nLastDialItem = 1;
    app.m_bSurveyDataValid = 0;
    Draw({10, 20, 30, 40, 50}, 12.5, 123.4, 30);
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(Pixel(Compass(kDialCentre, BandMiddle(n), 4.0)), kBackground) << n;
    // Rest needles: inclination 0 (down), azimuth 0 (up), pressure 0 MPa (250).
    EXPECT_EQ(Pixel(Compass(kIncCentre, 20, 180)), kOrange);
    // Yellow face at 167.5 shows the needle is resting at 180 and not at the given 12.5. The same
    // holds for the azimuth at 123.4.
    EXPECT_EQ(Pixel(Compass(kIncCentre, 20, 167.5)), kYellow);
    EXPECT_EQ(Pixel(Compass(kAziCentre, 20, 0)), kYellow);
    EXPECT_EQ(Pixel(Compass(kAziCentre, 20, 123.4)), kOrange);
    // At rest the pressure needle points at 250 (0 MPa) and shows a blue-white blend. 415 (30 MPa)
    // is bare background.
    EXPECT_TRUE(Near(Pixel(Compass(kPresCentre, 20, 250)), QColor(127, 127, 255), 12));
    EXPECT_EQ(Pixel(Compass(kPresCentre, 20, 415)), kBackground);
    // No value, no time: the value places are bare; the title is written.
    EXPECT_EQ(DarkPixels(QRectF(80, 213, 60, 30)), 0);  // inclination value
    EXPECT_EQ(DarkPixels(QRectF(32, 243, 80, 20)), 0);  // inclination time
    EXPECT_EQ(DarkPixels(QRectF(58, 750, 100, 22)), 0); // pressure value, under "(MPa)"
    EXPECT_EQ(app.m_nLastDialItem, 1);
    EXPECT_TRUE(app.m_strToolfaceTime.isEmpty());
    // For language 0 the title box is 174.76 by 72.38 at (335.12, 367.12).
    EXPECT_NEAR(dial.m_rcTitle.x(), 335.12, 0.01);
    EXPECT_NEAR(dial.m_rcTitle.y(), 367.12, 0.01);
    EXPECT_NEAR(dial.m_rcTitle.width(), 174.76, 0.01);
    EXPECT_NEAR(dial.m_rcTitle.height(), 72.38, 0.01);
    EXPECT_GT(DarkPixels(dial.m_rcTitle), 20);
    const QImage chinese = Crop(dial.m_rcTitle);

    app.m_nLanguage = 1;
    Draw({10, 20, 30, 40, 50});
    // For language 1 the box moves left to x 319.12, and the pixels at the old place differ from
    // the Chinese picture.
    EXPECT_NEAR(dial.m_rcTitle.x(), 319.12, 0.01);
    EXPECT_GT(DarkPixels(dial.m_rcTitle), 20);
    EXPECT_NE(Crop(QRectF(335.12, 367.12, 174.76, 72.38)), chinese);

    // With data again, the marks cover the old title place's background.
    app.m_bSurveyDataValid = 1;
    // With data valid again, band 1 is red and the inclination value is written.
    Draw({10, 20, 30, 40, 50});
    EXPECT_EQ(Pixel(Compass(kDialCentre, BandMiddle(1), 4.0)), QColor(255, 0, 0));
    EXPECT_GT(DarkPixels(QRectF(80, 213, 60, 30)), 0);
}

TEST_F(DialDrawTest, TimesAreStampedWhenTheirValueArrives)
{
    struct Case {
        const char* what;
        int realTimeTest;
        int lastItem;
        int lastItemAfter;
        bool toolfaceStamped, inclinationStamped, azimuthStamped;
    };
    // Dial items 1, 2 and 3 stamp the toolface, inclination and azimuth time with the clock's
    // hh:mm:ss and then clear the item to 0. Item 0 stamps nothing. In the real-time test the
    // stored times and the item are left unchanged.
    const Case cases[] = {
        {"new toolface", 0, 1, 0, true, false, false},
        {"new inclination", 0, 2, 0, false, true, false},
        {"new azimuth", 0, 3, 0, false, false, true},
        {"nothing new", 0, 0, 0, false, false, false},
        {"real-time test keeps the stored times", 1, 1, 1, false, false, false},
    };
    const QString old = QStringLiteral("01:02:03");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.m_strToolfaceTime = app.m_strInclinationTime = app.m_strAzimuthTime = old;
        app.m_bRealTimeTest = c.realTimeTest;
        app.m_nLastDialItem = c.lastItem;
        // The clock is set back on every case, because the second draw below moves it forward.
        clock.Set(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)));
        Draw({10, 20, 30, 40, 50});
        EXPECT_EQ(app.m_nLastDialItem, c.lastItemAfter);
        EXPECT_EQ(app.m_strToolfaceTime, c.toolfaceStamped ? QStringLiteral("09:05:07") : old);
        EXPECT_EQ(app.m_strInclinationTime, c.inclinationStamped ? QStringLiteral("09:05:07") : old);
        EXPECT_EQ(app.m_strAzimuthTime, c.azimuthStamped ? QStringLiteral("09:05:07") : old);

        // A later picture with the clock moved on: the real-time test shows the
        // clock under all three values, otherwise the stored times stay put.
        const QRectF times[] = {QRectF(314.12, 407.12, 174.76, 82.38), QRectF(32, 243, 100, 22),
                                QRectF(654, 243, 100, 22)};
        QImage before[3];
        for (int i = 0; i < 3; ++i)
            before[i] = Crop(times[i]);
        clock.AdvanceSecs(1);
        Draw({10, 20, 30, 40, 50});
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Crop(times[i]) != before[i], c.realTimeTest == 1) << i;
    }
}

TEST_F(DialDrawTest, CanvasGoesIntoTheLargestSquare)
{
    struct Case {
        QRect client;
        QRectF dest;
    };
    // The destination is the largest centred square: 1000 by 600 gives 600 at x 200, 500 by 900
    // gives 500 at y 200, and a square client is filled. The canvas stays 800 by 800 in every
    // case.
    const Case cases[] = {{QRect(0, 0, 1000, 600), QRectF(200, 0, 600, 600)},
                          {QRect(0, 0, 500, 900), QRectF(0, 200, 500, 500)},
                          {QRect(0, 0, 700, 700), QRectF(0, 0, 700, 700)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client.width());
        // Release comes before each Init so every case starts from a new canvas.
        dial.Release();
        dial.Init(c.client, nullptr);
        EXPECT_EQ(dial.m_rcDest, c.dest);
        EXPECT_EQ(dial.m_rcCanvas, QRect(0, 0, 800, 800));
        Draw({10, 20, 30, 40, 50});

        QImage window(c.client.size(), QImage::Format_ARGB32_Premultiplied);
        window.fill(Qt::black);
        {
            QPainter p(&window);
            dial.Present(p);
        }
        // Canvas (560, 240) lies between two rings beyond the marks.
        const double scale = c.dest.width() / 800.0;
        // Canvas point (560, 240), scaled by the destination width over 800 and shifted to the
        // destination's corner.
        const QPoint probe(int(c.dest.left() + 560 * scale), int(c.dest.top() + 240 * scale));
        EXPECT_TRUE(Near(window.pixelColor(probe), kBackground, 4));
        const QPointF centre = c.dest.center();
        // Black 2 pixels outside the destination, where there is a margin, shows Present painted
        // nothing beyond the square.
        if (c.dest.left() > 0) {
            EXPECT_EQ(window.pixelColor(int(c.dest.left()) - 2, int(centre.y())), QColor(Qt::black));
        }
        if (c.dest.top() > 0) {
            EXPECT_EQ(window.pixelColor(int(centre.x()), int(c.dest.top()) - 2), QColor(Qt::black));
        }
    }
}

TEST_F(DialDrawTest, DrawsWithoutAWindowOrInit)
{
    DialDraw bare(app, &clock);
    // Update creates an 800 by 800 canvas even without Init, and Release takes it away again,
    // leaving Canvas null.
    bare.Update(std::array<double, 5>{10, 20, 30, 40, 50}, 1, 2, 3, std::array<int, 5>{1, 1, 1, 1, 1});
    ASSERT_NE(bare.Canvas(), nullptr);
    EXPECT_EQ(bare.Canvas()->size(), QSize(800, 800));
    bare.Release();
    EXPECT_EQ(bare.Canvas(), nullptr);
}

} // namespace
