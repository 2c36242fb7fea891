// The gamma trend report drawn: the preview's strip painted piecewise the same
// as whole, the tool's PDFs (strip and A4 pages) and its refusals, and the
// print command of the program with a print set from the history manager.
#include "gamma/gammahistfile.h"
#include "kora/koraapp.h"
#include "print/gammareport.h"
#include "print/ui/reportpages.h"
#include "reportrun.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace {

// A log from 1234.5 m to 1456.2 m, a record every 0.5 m (the last one exactly).
std::vector<GammaData> Log()
{
    std::vector<GammaData> records;
    for (int i = 0;; ++i) {
        const float md = std::min(1234.5f + 0.5f * static_cast<float>(i), 1456.2f);
        GammaData g;
        g.Validate = 1;
        g.Depth = md;
        g.TVD = md * 0.8f;
        g.API = 150.0f + 100.0f * std::sin(static_cast<float>(i) * 0.05f);
        g.Cnt = 100.0f + 50.0f * std::cos(static_cast<float>(i) * 0.07f);
        records.push_back(g);
        if (md == 1456.2f)
            return records;
    }
}

using reportrun::PdfPages;

QString PdfText(const QString& pdf)
{
    return QString::fromUtf8(testsupport::runProgram(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).out);
}

class GammaReportPainter : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = theApp.m_vecGammaPrint;
        theApp.m_vecGammaPrint = Log();
        theApp.m_bGammaPrintCps = 1;
    }
    void TearDown() override
    {
        theApp.m_vecGammaPrint = m_saved;
        theApp.m_bGammaPrintCps = 0;
        theApp.m_bGammaPrintByMd = 1;
    }
    // The strip painted through a clip of `band`, as the preview does.
    static QImage Paint(QRect band, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QPainter p(&image);
        p.setClipRect(band);
        PageDevice device(&p, 96, 96);
        PrintJob job;
        job.nCurPage = 1;
        DrawGammaReportPage(device, job);
        return image;
    }
    std::vector<GammaData> m_saved;
};

TEST_F(GammaReportPainter, APaintedBandIsThatPartOfTheWholeStrip)
{
    for (int byMd : {1, 0}) {
        SCOPED_TRACE(byMd);
        theApp.m_bGammaPrintByMd = byMd;
        const QSize size(794, 1920); // 210 x 507 mm at 96 dpi
        const QImage whole = Paint(QRect(QPoint(0, 0), size), size);
        const QRect band(0, 900, 794, 300);
        const QImage part = Paint(band, size);
        EXPECT_EQ(part.copy(band), whole.copy(band));
        // Both curves cross the band.
        bool red = false, blue = false;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = 170; x < 624; ++x) {
                const QRgb c = part.pixel(x, y);
                red = red || c == qRgb(255, 0, 0);
                blue = blue || c == qRgb(0, 0, 255);
            }
        EXPECT_TRUE(red);
        EXPECT_TRUE(blue);
    }
}

// Values beyond the limits stay inside the track's plot area; a depth far above
// the others starts the strip at its decade, inside the plot too.
TEST_F(GammaReportPainter, CurvesStayInTheirTrack)
{
    theApp.m_vecGammaPrint[100].API = 1000.0f; // far right of the track
    theApp.m_vecGammaPrint[101].Cnt = -500.0f; // far left
    theApp.m_vecGammaPrint[1].Depth = 1105.0f; // the strip starts at 1100 m: 767 mm
    const QSize size(794, 2899);
    const QImage image = Paint(QRect(QPoint(0, 0), size), size);
    const QRect plot(QPoint(170, 116),
                     QPoint(622, 2837)); // 45..165 mm, from below the legend band to the frame
    int inside = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (c != qRgb(255, 0, 0) && c != qRgb(0, 0, 255))
                continue;
            if (y < 100) // the legend's sample lines
                continue;
            EXPECT_TRUE(plot.contains(x, y)) << x << "," << y;
            inside += plot.contains(x, y) ? 1 : 0;
            if (!plot.contains(x, y))
                return;
        }
    EXPECT_GT(inside, 0);
}

TEST_F(GammaReportPainter, TheLogoIsStretchedIntoItsBoxOrLeftOutWhenMissing)
{
    QTemporaryDir dir;
    const DataRoot saved = theApp.m_dataRoot;
    theApp.m_dataRoot = DataRoot(dir.path());
    const QSize size(794, 300);
    const QPoint inLogo(100, 35); // (15 mm, 6 mm)-(45 mm, 13 mm) at 96 dpi
    EXPECT_EQ(Paint(QRect(QPoint(0, 0), size), size).pixel(inLogo), qRgb(255, 255, 255));
    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(qRgb(0, 128, 0));
    ASSERT_TRUE(logo.save(dir.filePath(QStringLiteral("printicon.jpg")), "JPG", 100));
    const QRgb drawn = Paint(QRect(QPoint(0, 0), size), size).pixel(inLogo);
    theApp.m_dataRoot = saved;
    EXPECT_LT(qRed(drawn), 20);
    EXPECT_GT(qGreen(drawn), 100);
}

// Font heights in pixels: points x dots per inch / 72, rounded to the nearest.
TEST(ReportFonts, HeightsRoundedToTheNearestPixel)
{
    const struct {
        int points, dpi, pixels;
    } cases[] = {{14, 96, 19}, {10, 96, 13}, {20, 96, 27}, {14, 600, 117}, {10, 1200, 167}, {9, 4, 1}};
    QImage image(4, 4, QImage::Format_RGB32);
    QPainter p(&image);
    for (const auto& c : cases) {
        const PageDevice device(&p, c.dpi, c.dpi);
        EXPECT_EQ(device.FontPixels(c.points), c.pixels) << c.points << " pt at " << c.dpi;
    }
}

class GammaReportTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(GammaHistFile::Replace(Input(), Log()).ok);
    }
    QString Input() const { return m_dir.filePath(QStringLiteral("GAMMA.dat")); }
    QString Pdf() const { return m_dir.filePath(QStringLiteral("out.pdf")); }
    testsupport::ProcessResult Report(QStringList extra, const QString& input = {},
                                      const QStringList& env = {})
    {
        QStringList args{QStringLiteral("report"), QStringLiteral("gamma"), input.isEmpty() ? Input() : input,
                         Pdf()};
        return testsupport::runProgram(QStringLiteral(HXMWD_TOOL_PATH), args + extra, env);
    }
    // A file of the records given.
    QString Write(const char* name, const std::vector<GammaData>& records)
    {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(GammaHistFile::Replace(path, records).ok);
        return path;
    }
    // A file of records at the depths given (MD and TVD alike), API 100 unless given.
    QString Records(const char* name, const std::vector<std::pair<float, float>>& depthApi)
    {
        std::vector<GammaData> records;
        for (const auto& [depth, api] : depthApi)
            records.push_back(Rec(depth, api));
        return Write(name, records);
    }
    static GammaData Rec(float md, float api = 100.0f, std::optional<float> tvd = std::nullopt)
    {
        GammaData g;
        g.Validate = 1;
        g.Depth = md;
        g.TVD = tvd.value_or(md);
        g.API = api;
        g.Cnt = 2 * api;
        return g;
    }
    QTemporaryDir m_dir;
};

TEST_F(GammaReportTool, StripIsOnePageAndPrintIsTwoA4Pages)
{
    const struct {
        QStringList args;
        int pages;
        const char* size;
        const char* axis;
    } cases[] = {
        {{}, 1, "595 x 1437 pts", "MD(m)"},
        {{QStringLiteral("--print")}, 2, "595 x 842 pts (A4)", "MD(m)"},
        {{QStringLiteral("--tvd")}, 1, "595 x 1210 pts", "TVD(m)"}, // 980..1170 m: 427 mm
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        QFile::remove(Pdf());
        const auto r = Report(c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QString size;
        EXPECT_EQ(PdfPages(Pdf(), &size), c.pages);
        EXPECT_EQ(size, QString::fromLatin1(c.size));
        const QString text = PdfText(Pdf());
        EXPECT_TRUE(text.contains(QStringLiteral("Gamma Trend Curve"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.axis)));
        EXPECT_TRUE(text.contains(QStringLiteral("300")));
    }
    QFile::remove(Pdf());
    ASSERT_EQ(Report({QStringLiteral("--print")}).exitCode, 0);
    const QString pages = PdfText(Pdf());
    for (const char* label : {"1240", "1360", "1370", "1450"})
        EXPECT_EQ(pages.count(QString::fromLatin1(label)), 2) << label;
}

TEST_F(GammaReportTool, BadInputGivesItsMessageAndNoPdf)
{
    const QString missing = m_dir.filePath(QStringLiteral("missing.dat"));
    const QString empty = m_dir.filePath(QStringLiteral("empty.dat"));
    ASSERT_TRUE(testsupport::writeAll(empty, QByteArray(39, '\0')));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const QString nanLast = Records("nan.dat", {{1234.5f, 100.0f}, {1300.0f, 100.0f}, {nan, 100.0f}});
    const QString hugeLast = Records("huge.dat", {{1234.5f, 100.0f}, {1300.0f, 100.0f}, {3.4e38f, 100.0f}});
    const QStringList zh{QStringLiteral("--lang"), QStringLiteral("0")};
    const QStringList print{QStringLiteral("--print")};
    const struct {
        QStringList args;
        QString input;
        const char* message;
    } cases[] = {
        // A last depth beyond any well is refused at once, on the strip and the print, in the page's language.
        {print, hugeLast, "A depth of the print data, 3.4e+38 m, is beyond any well (±20000 m)!"},
        {zh, hugeLast, "打印数据的深度3.4e+38米超出了井深范围"},
        {{QStringLiteral("--limits"), QStringLiteral("0,0")},
         {},
         "The left and right track limits must differ!"},
        {{QStringLiteral("--cols"), QStringLiteral("0")}, {}, "The grid needs at least 1 column!"},
        {{QStringLiteral("--scale"), QStringLiteral("0"), QStringLiteral("--print")},
         {},
         "The print scale must not be 0!"},
        {{}, missing, "Can't read"},
        {{}, empty, "holds no gamma record"},
        {{QStringLiteral("--scale")}, {}, "usage:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto r = Report(c.args, c.input);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(Pdf()));
    }
    // A record whose depth is no number is damaged: the reader skips it and says so,
    // and the rest is printed.
    const struct {
        QStringList args;
        const char* notice;
    } damaged[] = {{{}, "Skipped 1 damaged gamma records"}, {print + zh, "已跳过1条损坏的gamma记录"}};
    for (const auto& c : damaged) {
        const auto r = Report(c.args, nanLast);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.notice))) << r.err.toStdString();
        EXPECT_TRUE(QFile::exists(Pdf()));
        QFile::remove(Pdf());
    }
}

// A print of more than a few hundred pages is asked first; its default No
// prints nothing.
TEST_F(GammaReportTool, HundredsOfPagesAreAskedFirst)
{
    const QString input = Records("long.dat", {{1000.0f, 100.0f}, {10000.0f, 100.0f}}); // 1:100: 304 pages
    const QStringList args{QStringLiteral("--print"), QStringLiteral("--scale"), QStringLiteral("100")};
    auto r = Report(args, input);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(
        QStringLiteral("MSG\ten\tyesno-default-no\tThe gamma trend curve takes 304 pages. Print them all?")))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(Pdf()));
    r = Report(args + QStringList{QStringLiteral("--lang"), QStringLiteral("0")}, input,
               {QStringLiteral("HXMWD_ANSWERS=yes")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("伽马趋势曲线图将打印304页")))
        << r.err.toStdString();
    EXPECT_EQ(PdfPages(Pdf()), 304);
    // 300 pages go without a question.
    QFile::remove(Pdf());
    r = Report(args, Records("300.dat", {{1000.0f, 100.0f}, {9880.0f, 100.0f}}));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("MSG")) << r.err.toStdString();
    EXPECT_EQ(PdfPages(Pdf()), 300);
}

// The log of 400 records from 1234.5 m to 1456.2 m with counts and API values
// jumping about, by both depths alike; `outlier`: that record's TVD is 1400 m.
std::vector<GammaData> JumpyLog(int outlier = -1)
{
    std::vector<GammaData> records;
    for (int i = 0; i < 400; ++i) {
        GammaData g;
        g.Validate = 1;
        g.Depth = 1234.5f + 221.7f * static_cast<float>(i) / 399.0f;
        g.TVD = i == outlier ? 1400.0f : g.Depth;
        g.Cnt = 60.0f + static_cast<float>((37 * i) % 61);
        g.API = 80.0f + static_cast<float>((53 * i) % 97);
        records.push_back(g);
    }
    return records;
}

// Page `page` of a PDF at `dpi`, without smoothing of edges so the pens keep their colours.
QImage RenderPage(const QString& pdf, int page, int dpi)
{
    const QString prefix = pdf + QStringLiteral("-page");
    const QString n = QString::number(page);
    testsupport::runProgram(QStringLiteral("pdftoppm"),
                            {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), n, QStringLiteral("-l"), n,
                             QStringLiteral("-singlefile"), QStringLiteral("-aa"), QStringLiteral("no"),
                             QStringLiteral("-aaVector"), QStringLiteral("no"), QStringLiteral("-png"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

// Per pixel row, the pixels of the track painted in a curve's colour: 2 x + 0 red, 2 x + 1 blue.
using CurvePixels = std::vector<std::vector<int>>;
CurvePixels CurveColumns(const QImage& image, int left, int right)
{
    CurvePixels rows(static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = left; x < right; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                rows[static_cast<std::size_t>(y)].push_back(2 * x);
            else if (c.blue() > 180 && c.red() < 90 && c.green() < 90)
                rows[static_cast<std::size_t>(y)].push_back(2 * x + 1);
        }
    return rows;
}

// True when every curve pixel of `a`'s row has one in `b` within a row and two columns. Of
// either colour: the curves cross at every few records, and where they do a row's
// pixel may show either pen.
bool Matched(const CurvePixels& a, int ya, const CurvePixels& b, int yb)
{
    for (const int pa : a[static_cast<std::size_t>(ya)]) {
        bool found = false;
        for (int k = yb - 1; k <= yb + 1 && !found; ++k) {
            if (k < 0 || k >= static_cast<int>(b.size()))
                continue;
            for (const int pb : b[static_cast<std::size_t>(k)])
                found = found || std::abs(pa / 2 - pb / 2) <= 2;
        }
        if (!found)
            return false;
    }
    return true;
}

// Every printed page shows the strip's curve over its own depth range: by measured
// depth, by vertical depth, and by vertical depth with one record far off.
TEST_F(GammaReportTool, EveryPrintedPageShowsTheStripsCurve)
{
    const struct {
        const char* name;
        bool tvd;
        int outlier;
    } cases[] = {{"by MD", false, -1}, {"by TVD", true, -1}, {"by TVD, one outlier", true, 60}};
    constexpr int kDpi = 100;
    const double dotsPerMm = kDpi / 25.4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<GammaData> records = JumpyLog(c.outlier);
        ASSERT_TRUE(GammaHistFile::Replace(Input(), records).ok);
        QStringList extra{QStringLiteral("--curves"), QStringLiteral("both")};
        if (c.tvd)
            extra << QStringLiteral("--tvd");
        QFile::remove(Pdf());
        ASSERT_EQ(Report(extra).exitCode, 0);
        const QString strip = m_dir.filePath(QStringLiteral("strip.pdf"));
        QFile::remove(strip);
        ASSERT_TRUE(QFile::rename(Pdf(), strip));
        ASSERT_EQ(Report(extra << QStringLiteral("--print")).exitCode, 0);

        // Where each page's plot lies on the strip, as the layout places it at the printer's 1200 dpi.
        GammaReport::Settings s;
        s.ByMd = !c.tvd;
        const GammaReport::Geometry g = GammaReport::GeometryOf(1200 * 10 / 254.0, 1200 * 10 / 254.0);
        const GammaReport::Strip layout = GammaReport::StripOf(records, s);
        const std::vector<GammaReport::Page> pages = GammaReport::PagesOf(g, s, layout);
        ASSERT_EQ(static_cast<int>(pages.size()), PdfPages(Pdf()));
        const double stripTopMm = (g.Y(21) + 10.0 * g.Py) / g.Py;

        const QImage stripImage = RenderPage(strip, 1, kDpi);
        ASSERT_FALSE(stripImage.isNull());
        const int left = static_cast<int>(45 * dotsPerMm) + 2;
        const int right = static_cast<int>(165 * dotsPerMm) - 2;
        const auto stripRows = CurveColumns(stripImage, left, right);
        for (const GammaReport::Page& page : pages) {
            SCOPED_TRACE(page.Number);
            const QImage pageImage = RenderPage(Pdf(), page.Number, kDpi);
            ASSERT_FALSE(pageImage.isNull());
            const auto pageRows = CurveColumns(pageImage, left, right);
            // The page is its rows of the strip, from the plot's top on the first page.
            const double topMm = page.First ? stripTopMm : 0.0;
            const double shiftMm = page.Offset / g.Py;
            const int bottom = page.Last ? GammaReport::StripTrackBottom(g, layout) - page.Offset : page.Rows;
            const int from = static_cast<int>(topMm * dotsPerMm) + 3;
            const int to = static_cast<int>(bottom / g.Py * dotsPerMm) - 3;
            // The log's own rows on the strip: from the first record to the last.
            const double firstRow = (stripTopMm + (1234.5 - layout.S) * s.MmPerMetre()) * dotsPerMm + 2;
            const double lastRow = (stripTopMm + (1456.2 - layout.S) * s.MmPerMetre()) * dotsPerMm - 2;
            int rows = 0, logRows = 0, curveRows = 0, apart = 0;
            for (int y = from; y < to; ++y) {
                const int onStrip = static_cast<int>(std::lround(y + shiftMm * dotsPerMm));
                if (onStrip >= static_cast<int>(stripRows.size()))
                    break;
                ++rows;
                const bool here = !pageRows[static_cast<std::size_t>(y)].empty();
                if (onStrip >= firstRow && onStrip <= lastRow) {
                    ++logRows;
                    curveRows += here ? 1 : 0;
                }
                if (!Matched(pageRows, y, stripRows, onStrip) || !Matched(stripRows, onStrip, pageRows, y))
                    ++apart;
            }
            EXPECT_GE(curveRows, logRows * 9 / 10) << "the curve runs down the whole page";
            // Rows where the page and the strip draw their curves apart.
            EXPECT_LE(apart, rows / 50) << apart << " of " << rows << " rows";
        }
    }
}

// The rows and columns of a rendered page painted in the API curve's red.
struct RedPixels {
    std::vector<QPoint> points;
    // Those inside [top, bottom) x [left, right), in millimetres of a page rendered at `dpi`.
    std::vector<QPoint> In(double dpi, double left, double right, double top, double bottom) const
    {
        const double k = dpi / 25.4;
        std::vector<QPoint> in;
        for (const QPoint& p : points)
            if (p.x() >= left * k && p.x() < right * k && p.y() >= top * k && p.y() < bottom * k)
                in.push_back(p);
        return in;
    }
};
RedPixels Red(const QImage& image)
{
    RedPixels red;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                red.points.push_back({x, y});
        }
    return red;
}

// The box, in millimetres, of what is red in the plot of a PDF's first page (empty when nothing is).
QRectF RedMarkMm(const QString& pdf)
{
    constexpr double kDpi = 300;
    const auto mark = Red(RenderPage(pdf, 1, kDpi)).In(kDpi, 45, 165, 32, 297);
    if (mark.empty())
        return {};
    QRect box(mark.front(), mark.front());
    for (const QPoint& p : mark)
        box |= QRect(p, p);
    const double mm = 25.4 / kDpi;
    return QRectF(box.left() * mm, box.top() * mm, box.width() * mm, box.height() * mm);
}

// Millimetres across the track of an API value (limits 0..300).
double TrackMm(double api)
{
    return 45.0 + 120.0 * api / 300.0;
}

// Depth labels of each page as pdftotext places them: page, depth, top and bottom in millimetres.
struct PlacedLabel {
    int page;
    int depth;
    double top, bottom;
};
std::vector<PlacedLabel> LeftColumnLabels(const QString& pdf)
{
    const auto r = testsupport::runProgram(QStringLiteral("pdftotext"),
                                           {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression word(
        QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" "
                       "yMax=\"([0-9.]+)\">(-?[0-9]+)</word>"));
    std::vector<PlacedLabel> labels;
    int page = 0;
    auto it = word.globalMatch(QString::fromUtf8(r.out));
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        const double mm = 25.4 / 72.0;
        if (m.captured(1).toDouble() * mm < 45.0) // the left depth column
            labels.push_back(
                {page, m.captured(4).toInt(), m.captured(2).toDouble() * mm, m.captured(3).toDouble() * mm});
    }
    return labels;
}

// The depth labels of the left column from S to E at m millimetres a metre,
// each once, where the scale puts it on the strip cut at every 297 mm.
void ExpectLabelsRunOn(const QString& pdf, int S, int E, double m)
{
    std::map<int, int> seen;
    for (const PlacedLabel& l : LeftColumnLabels(pdf)) {
        SCOPED_TRACE(l.depth);
        ++seen[l.depth];
        const double line = 31.0 + (l.depth - S) * m - 297.0 * (l.page - 1);
        // Just above its line, or just below it where the page's top edge would cut it.
        EXPECT_TRUE(std::abs(l.bottom - line) < 2.0 || std::abs(l.top - line) < 2.0)
            << "page " << l.page << ": " << l.top << ".." << l.bottom << " mm, its line at " << line;
        EXPECT_GE(l.top, 0.0);
        EXPECT_LE(l.bottom, 297.0);
    }
    for (int depth = S; depth <= E; depth += 10)
        EXPECT_EQ(seen[depth], 1) << depth;
    EXPECT_EQ(seen.size(), static_cast<std::size_t>((E - S) / 10 + 1));
}

// At 1:100, 1:200, 1:240 and 1:500 over two to four pages, short runs of log
// just above and just below every page break are printed, each on its page,
// and the depth labels run on across the breaks, each once, where the scale
// puts it.
TEST_F(GammaReportTool, PageBreaksLoseNoLogAtEveryScale)
{
    const struct {
        int scale;
        float last;
        int pages;
    } cases[] = {{100, 1320.0f, 4}, {200, 1456.2f, 4}, {240, 1400.0f, 3}, {500, 1456.2f, 2}};
    constexpr double kDpi = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        const double m = 1000.0 / c.scale; // millimetres a metre
        const int S = 1230;
        const int E = static_cast<int>(c.last) / 10 * 10 + 10;
        // The strip is cut at every 297 mm; the plot starts 31 mm down the first page.
        std::vector<double> breaks;
        for (int k = 1; k < c.pages; ++k)
            breaks.push_back(S + (297.0 * k - 31.0) / m);
        std::vector<GammaData> records;
        for (int i = 0;; ++i) {
            const float md = std::min(1234.5f + 0.05f * static_cast<float>(i), c.last);
            float api = 100.0f;
            for (const double b : breaks) {
                if (md >= b - 0.35 && md <= b - 0.05)
                    api = 250.0f; // just above the break
                if (md >= b + 0.05 && md <= b + 0.35)
                    api = 295.0f; // just below it
            }
            records.push_back(Rec(md, api));
            if (md == c.last)
                break;
        }
        ASSERT_TRUE(GammaHistFile::Replace(Input(), records).ok);
        QFile::remove(Pdf());
        const auto r =
            Report({QStringLiteral("--print"), QStringLiteral("--scale"), QString::number(c.scale)});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        ASSERT_EQ(PdfPages(Pdf()), c.pages);
        const double reach = 0.4 * m + 0.5; // the run and a little more, in millimetres
        for (int k = 1; k < c.pages; ++k) {
            SCOPED_TRACE(k);
            const RedPixels above = Red(RenderPage(Pdf(), k, kDpi));
            const RedPixels below = Red(RenderPage(Pdf(), k + 1, kDpi));
            EXPECT_FALSE(above.In(kDpi, TrackMm(250) - 0.5, TrackMm(250) + 0.5, 297.0 - reach, 297.0).empty())
                << "the log just above the break ends page " << k;
            EXPECT_FALSE(below.In(kDpi, TrackMm(295) - 0.5, TrackMm(295) + 0.5, 0.0, reach).empty())
                << "the log just below the break starts page " << k + 1;
        }
        ExpectLabelsRunOn(Pdf(), S, E, m);
    }
}

// A strip that fits the first sheet (267 mm: 0.5 to 105 m at 1:500) prints on
// that sheet alone, its frame closed at the log's end.
TEST_F(GammaReportTool, AStripThatFitsOneSheetPrintsOnItClosedAtTheLogsEnd)
{
    ASSERT_TRUE(
        GammaHistFile::Replace(Input(), std::vector<GammaData>{Rec(0.5f), Rec(50.0f, 200.0f), Rec(105.0f)})
            .ok);
    const auto r = Report({QStringLiteral("--print")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(PdfPages(Pdf()), 1);
    constexpr double kDpi = 100;
    const QImage page = RenderPage(Pdf(), 1, kDpi);
    ASSERT_FALSE(page.isNull());
    const double k = kDpi / 25.4;
    auto dark = [&](double xMm, double yMm) { return qGray(page.pixel(int(xMm * k), int(yMm * k))) < 100; };
    bool closed = false;
    for (double y = 249.5; y < 252.5; y += 0.1)
        closed = closed || dark(30.0, y); // the frame's bottom line across the side column
    EXPECT_TRUE(closed);
    EXPECT_TRUE(dark(15.1, 240.0));  // the frame's side
    EXPECT_FALSE(dark(15.1, 260.0)); // and nothing below its end
    EXPECT_FALSE(dark(30.0, 260.0));
}

// A log of one record is a mark of about a millimetre, on the strip and the print.
TEST_F(GammaReportTool, ASingleRecordIsAMarkOfAboutAMillimetre)
{
    ASSERT_TRUE(GammaHistFile::Replace(Input(), std::vector<GammaData>{Rec(1245.0f, 150.0f)}).ok);
    for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("--print")}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        QFile::remove(Pdf());
        ASSERT_EQ(Report(args).exitCode, 0);
        const QRectF mark = RedMarkMm(Pdf());
        EXPECT_NEAR(mark.width(), 1.0, 0.25);
        EXPECT_NEAR(mark.height(), 1.0, 0.25);
        EXPECT_NEAR(mark.center().x(), TrackMm(150), 0.3);
        EXPECT_NEAR(mark.center().y(), 31.0 + 5 * 2.0, 0.3); // 1245 m on a plot from 1240 m
    }
}

// A single sample of 250 on a log of 100 prints at 250 whatever its index.
TEST_F(GammaReportTool, ASingleSampleSpikePrintsAtItsValueAtEveryIndex)
{
    for (int spike : {30, 31, 32}) {
        SCOPED_TRACE(spike);
        std::vector<GammaData> records;
        for (int i = 0; i < 61; ++i)
            records.push_back(Rec(1234.5f + 0.1f * static_cast<float>(i), i == spike ? 250.0f : 100.0f));
        ASSERT_TRUE(GammaHistFile::Replace(Input(), records).ok);
        QFile::remove(Pdf());
        ASSERT_EQ(Report({QStringLiteral("--print")}).exitCode, 0);
        constexpr double kDpi = 300;
        const auto curve = Red(RenderPage(Pdf(), 1, kDpi)).In(kDpi, 45, 165, 32, 297);
        ASSERT_FALSE(curve.empty());
        int right = 0;
        for (const QPoint& p : curve)
            right = std::max(right, p.x());
        EXPECT_NEAR(right * 25.4 / kDpi, TrackMm(250), 0.2);
    }
}

// Sets in any depth order are plotted whole: the curve runs down every row
// from the least depth to the greatest.
TEST_F(GammaReportTool, SetsInAnyDepthOrderArePlottedWhole)
{
    auto ramp = [](float mdFrom, std::vector<float> tvd) {
        std::vector<GammaData> records;
        for (std::size_t k = 1; k < tvd.size(); ++k)
            for (int i = 0; i < 40; ++i) {
                const float t = tvd[k - 1] + (tvd[k] - tvd[k - 1]) * static_cast<float>(i) / 40.0f;
                records.push_back(
                    Rec(mdFrom + static_cast<float>(records.size()), 100.0f + 50.0f * (i % 2), t));
            }
        records.push_back(Rec(mdFrom + static_cast<float>(records.size()), 100.0f, tvd.back()));
        return records;
    };
    std::vector<GammaData> decreasing;
    for (int i = 0; i <= 500; ++i)
        decreasing.push_back(Rec(1300.0f - 0.1f * static_cast<float>(i), 120.0f + 30.0f * (i % 3)));
    const struct {
        const char* name;
        std::vector<GammaData> records;
        bool tvd;
        float least, greatest;
        int S;
    } cases[] = {
        {"up-dip lateral by TVD", ramp(2000.0f, {1321.0f, 1317.0f}), true, 1317.0f, 1321.0f, 1310},
        {"MD decreasing", decreasing, false, 1250.0f, 1300.0f, 1250},
        {"TVD deepest in the middle", ramp(2000.0f, {1500.0f, 1530.0f, 1512.0f}), true, 1500.0f, 1530.0f,
         1500},
    };
    constexpr double kDpi = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(GammaHistFile::Replace(Input(), c.records).ok);
        QFile::remove(Pdf());
        ASSERT_EQ(Report(c.tvd ? QStringList{QStringLiteral("--tvd")} : QStringList{}).exitCode, 0);
        const auto curve = Red(RenderPage(Pdf(), 1, kDpi)).In(kDpi, 45, 165, 32, 10000);
        std::set<int> rows;
        for (const QPoint& p : curve)
            rows.insert(p.y());
        const double k = kDpi / 25.4;
        const int from = static_cast<int>((31.0 + (c.least - c.S) * 2.0) * k) + 1;
        const int to = static_cast<int>((31.0 + (c.greatest - c.S) * 2.0) * k) - 1;
        int covered = 0;
        for (int y = from; y <= to; ++y)
            covered += rows.count(y) ? 1 : 0;
        EXPECT_GE(covered, (to - from + 1) * 9 / 10) << covered << " of " << to - from + 1 << " rows";
        EXPECT_GT(to - from, 5);
    }
}

// The paths a PDF's pages stroke, fill or clip with: for each page, each path's
// extent in millimetres from the page's top left corner (the page's content
// stream interpreted: q, Q, cm and the path operators).
struct PathExtent {
    double left, right, top, bottom;
};
std::vector<std::vector<PathExtent>> PagePaths(const QString& pdf)
{
    QFile file(pdf);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    auto object = [&](const QByteArray& number) {
        const QByteArray head = '\n' + number + " 0 obj\n";
        const qsizetype from = data.indexOf(head);
        return from < 0 ? QByteArray() : data.mid(from + head.size());
    };
    const QString text = QString::fromLatin1(data);
    static const QRegularExpression kids(QStringLiteral("/Type /Pages\\s*/Kids\\s*\\[([^\\]]*)\\]"));
    static const QRegularExpression ref(QStringLiteral("(\\d+) 0 R"));
    static const QRegularExpression contents(QStringLiteral("^<<[^>]*/Contents (\\d+) 0 R"));
    static const QRegularExpression length(QStringLiteral("^<<[^>]*/Length (\\d+)( 0 R)?"));
    std::vector<std::vector<PathExtent>> pages;
    auto pageRefs = ref.globalMatch(kids.match(text).captured(1));
    while (pageRefs.hasNext()) {
        const QString page = QString::fromLatin1(object(pageRefs.next().captured(1).toLatin1()));
        const QByteArray stream = object(contents.match(page).captured(1).toLatin1());
        const auto len = length.match(QString::fromLatin1(stream.left(200)));
        QByteArray lengthText = len.captured(1).toLatin1();
        if (!len.captured(2).isEmpty()) // written after the stream, as an object of its own
            lengthText = object(lengthText).left(32).split('\n').front();
        const qsizetype bytes = lengthText.trimmed().toLongLong();
        const qsizetype start = stream.indexOf("stream\n") + 7;
        QByteArray content = stream.mid(start, bytes);
        if (stream.left(start).contains("/FlateDecode")) {
            const quint32 hint = static_cast<quint32>(64 * content.size());
            const char size[4] = {char(hint >> 24), char(hint >> 16), char(hint >> 8), char(hint)};
            content = qUncompress(QByteArray(size, 4) + content);
        }
        // The content's operators: operands are numbers; names, strings and arrays only pass.
        struct Matrix {
            double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
        };
        std::vector<Matrix> saved;
        Matrix m;
        std::vector<double> operands;
        std::optional<PathExtent> path;
        std::vector<PathExtent> extents;
        const double mm = 25.4 / 72.0;
        auto add = [&](double x, double y) {
            const double across = (m.a * x + m.c * y + m.e) * mm;
            const double down = (842.0 - (m.b * x + m.d * y + m.f)) * mm;
            path = path ? PathExtent{std::min(path->left, across), std::max(path->right, across),
                                     std::min(path->top, down), std::max(path->bottom, down)}
                        : PathExtent{across, across, down, down};
        };
        for (const QByteArray& token : content.simplified().split(' ')) {
            bool number = false;
            const double v = token.toDouble(&number);
            if (number) {
                operands.push_back(v);
                continue;
            }
            const auto& o = operands;
            const std::size_t n = o.size();
            if (token == "q") {
                saved.push_back(m);
            } else if (token == "Q" && !saved.empty()) {
                m = saved.back();
                saved.pop_back();
            } else if (token == "cm" && n >= 6) {
                const Matrix t{o[n - 6], o[n - 5], o[n - 4], o[n - 3], o[n - 2], o[n - 1]};
                m = {t.a * m.a + t.b * m.c, t.a * m.b + t.b * m.d, t.c * m.a + t.d * m.c,
                     t.c * m.b + t.d * m.d, t.e * m.a + t.f * m.c + m.e, t.e * m.b + t.f * m.d + m.f};
            } else if (QByteArrayList{"m", "l", "c", "v", "y"}.contains(token)) {
                for (std::size_t i = 0; i + 1 < n; i += 2)
                    add(o[i], o[i + 1]);
            } else if (token == "re" && n >= 4) {
                add(o[n - 4], o[n - 3]);
                add(o[n - 4] + o[n - 2], o[n - 3] + o[n - 1]);
            } else if (QByteArrayList{"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"}.contains(token)) {
                if (path)
                    extents.push_back(*path);
                path.reset();
            }
            operands.clear();
        }
        pages.push_back(extents);
    }
    return pages;
}

// Every printed page draws its own part of the log only: the grid's lines down
// the track and the curves are cut to the page, with the one segment in and out
// across each edge, so that a page of a long print is drawn no slower than one
// of a short print. No path of any page reaches further beyond the page's
// edges than a record's step (1 mm at 1:100) and a pen's reach.
TEST_F(GammaReportTool, EachPrintedPageDrawsOnlyItsOwnPartOfTheLog)
{
    const struct {
        QStringList args;
        float last;
        int pages;
    } cases[] = {
        {{QStringLiteral("--scale"), QStringLiteral("100"), QStringLiteral("--curves"),
          QStringLiteral("both")},
         1200.0f,
         8},
        {{QStringLiteral("--scale"), QStringLiteral("500"), QStringLiteral("--tvd")}, 1700.0f, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        std::vector<GammaData> records;
        for (int i = 0;; ++i) {
            const float md = std::min(1000.0f + 0.1f * static_cast<float>(i), c.last);
            records.push_back(Rec(md, 150.0f + 100.0f * std::sin(0.05f * static_cast<float>(i))));
            if (md == c.last)
                break;
        }
        ASSERT_TRUE(GammaHistFile::Replace(Input(), records).ok);
        QFile::remove(Pdf());
        const auto r = Report(QStringList{QStringLiteral("--print")} + c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const auto pages = PagePaths(Pdf());
        ASSERT_EQ(static_cast<int>(pages.size()), c.pages);
        constexpr double kReach = 2.5; // millimetres
        for (std::size_t p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE(p + 1);
            EXPECT_GT(pages[p].size(), 20u);
            int columns = 0; // lines down the track the page's whole length
            for (const PathExtent& e : pages[p]) {
                EXPECT_GE(e.top, -kReach);
                EXPECT_LE(e.bottom, 297.0 + kReach);
                columns += e.left == e.right && e.left > 45.0 && e.left < 165.0 && e.top < 0.05 &&
                           e.bottom > 296.95;
            }
            if (p > 0 && p + 1 < pages.size()) {
                EXPECT_EQ(columns, 9); // the value columns of the pages between the first and the last
            }
        }
    }
}

// The print command with a print set the gamma history manager hands over:
// merged with the depth records, filtered, sent to print.
class GammaReportScript : public ::testing::Test
{
  protected:
    void SetUp() override { WriteHistory(Log()); }
    // The probe's history of the log's counts, a minute apart, and the depth
    // records of the same times, in the data root `root`.
    void WriteHistory(const std::vector<GammaData>& log, const QString& root = QStringLiteral("root"))
    {
        reportrun::WriteGammaHistory(m_run.path(root), log);
    }
    // A first start on `root` (its clearing question answered No, so the depth
    // records stay) and the answers that follow.
    QStringList Env(const QString& root, const QString& answers = {}) const
    {
        return {QStringLiteral("HXMWD_FILE_DIALOG=") + m_run.path(root + QStringLiteral("/job.dat")),
                QStringLiteral("HXMWD_ANSWERS=no") +
                    (answers.isEmpty() ? QString() : QLatin1Char(',') + answers),
                QStringLiteral("HXMWD_PRINTER=") + Pdf()};
    }
    QString Pdf() const { return m_run.path("out.pdf"); }
    testsupport::ProgramRun m_run;
};

using reportrun::GammaScaleLines;
using reportrun::kGammaHandOver;

// The preview opened, shot and printed, and the program closed.
QString PreviewAndPrint(const QString& shot)
{
    return QStringLiteral("command 57609\n"
                          "waitfor CPreParent\n"
                          "screenshot %1 CPreParent\n"
                          "click CPreParent 32819\n"
                          "close CPreParent\n"
                          "quit\n")
        .arg(shot);
}

TEST_F(GammaReportScript, PreviewedAndPrintedOnTwoPagesInEitherLanguage)
{
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        QFile::remove(Pdf());
        const QString shot = m_run.path(language ? "preview-en.png" : "preview-zh.png");
        const auto r = m_run.runScript(
            QString::fromLatin1(kGammaHandOver) + PreviewAndPrint(shot),
            // The second run continues the job the first one made.
            {QStringLiteral("HXMWD_FILE_DIALOG=") + m_run.path("job.dat"),
             language ? QStringLiteral("HXMWD_ANSWERS=yes") : QStringLiteral("HXMWD_ANSWERS=no,no"),
             QStringLiteral("HXMWD_PRINTER=") + Pdf()},
            QString::number(language));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(PdfPages(Pdf()), 2) << r.err.toStdString();
        const QString text = PdfText(Pdf());
        EXPECT_TRUE(text.contains(language ? QStringLiteral("Gamma Trend Curve") : QStringLiteral("伽马趋势曲线图")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("1450")));
        EXPECT_FALSE(QImage(shot).isNull());
    }
}

// The issue's log at 1:200: API 100 with a run of 295 at 1283.35-1283.85 m,
// just below the end of the first page (1283.2 m). The program prints the run
// at the top of the second page, the scale running on, in either language.
TEST_F(GammaReportScript, APageBreakLosesNoLogInEitherLanguage)
{
    std::vector<GammaData> log;
    for (int i = 0; i <= 2217; ++i) {
        GammaData g;
        g.Depth = std::min(1234.5f + 0.1f * static_cast<float>(i), 1456.2f);
        g.Cnt = g.Depth >= 1283.35f && g.Depth <= 1283.85f ? 590.0f : 200.0f; // API half the count
        log.push_back(g);
    }
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        const QString root = QStringLiteral("root%1").arg(language);
        WriteHistory(log, root);
        QFile::remove(Pdf());
        const QString shot = m_run.path(language ? "break-en.png" : "break-zh.png");
        const auto r =
            m_run.runScript(QString::fromLatin1(kGammaHandOver) + GammaScaleLines(200) + PreviewAndPrint(shot),
                            Env(root), QString::number(language), m_run.path(root));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        ASSERT_EQ(PdfPages(Pdf()), 4) << r.err.toStdString();
        constexpr double kDpi = 200;
        EXPECT_TRUE(
            Red(RenderPage(Pdf(), 1, kDpi)).In(kDpi, TrackMm(295) - 1, TrackMm(295) + 1, 32, 297).empty());
        EXPECT_FALSE(
            Red(RenderPage(Pdf(), 2, kDpi)).In(kDpi, TrackMm(295) - 1, TrackMm(295) + 1, 0, 4).empty())
            << "the run starts page 2";
        ExpectLabelsRunOn(Pdf(), 1230, 1460, 5.0);
        EXPECT_FALSE(QImage(shot).isNull());
    }
}

// A log of one record prints through the printer as a mark of about 1 mm.
TEST_F(GammaReportScript, ASingleRecordPrintsAsAMarkOfAboutAMillimetre)
{
    GammaData one;
    one.Depth = 1245.0f;
    one.Cnt = 300.0f; // API 150
    WriteHistory({one});
    const auto r = m_run.runScript(QString::fromLatin1(kGammaHandOver) + PreviewAndPrint(m_run.path("one.png")),
                                   Env(QStringLiteral("root")), QStringLiteral("1"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QRectF mark = RedMarkMm(Pdf());
    EXPECT_NEAR(mark.width(), 1.0, 0.25);
    EXPECT_NEAR(mark.height(), 1.0, 0.25);
}

// A print set whose last depth is damaged (3.4e38 m, or not a number) opens
// no preview: the print command says why, in the program's language.
TEST_F(GammaReportScript, ADamagedLastDepthIsRefusedAtThePrintCommand)
{
    const struct {
        float last;
        int language;
        const char* message;
    } cases[] = {
        {3.4e38f, 1, "MSG\ten\tinfo\tA depth of the print data, 3.4e+38 m, is beyond any well (±20000 m)!"},
        {std::numeric_limits<float>::quiet_NaN(), 0,
         "MSG\tzh\tinfo\t打印数据中有无效的深度值（非数值或无穷大）!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const QString root = QStringLiteral("root%1").arg(c.language);
        std::vector<GammaData> log = Log();
        log.back().Depth = c.last;
        WriteHistory(log, root);
        const auto r = m_run.runScript(QString::fromLatin1(kGammaHandOver) +
                                           QStringLiteral("command 57609\nclose CPreParent\n"),
                                       Env(root), QString::number(c.language), m_run.path(root));
        // The script's next step finds no preview.
        EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("dialog CPreParent is not open")) << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
}

// Leaving the print settings by 复位并退出 or the close box keeps the print of
// the decoded data: the next print previews it instead of refusing a gamma set.
TEST_F(GammaReportScript, CancelledPrintSettingsLeaveThePrintAsItWas)
{
    const struct {
        const char* leave;
        int language;
        const char* refusal;
    } cases[] = {{"click GammaPrintSet 2", 0, "没有正确选择数据"}, {"close GammaPrintSet", 1, "Select Data Error!"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leave);
        const auto r = m_run.runScript(
            QStringLiteral("command 32926\n"
                           "command 32991\n"
                           "waitfor GammaPrintSet\n"
                           "%1\n"
                           "command 57609\n"
                           "waitfor CPreParent\n"
                           "close CPreParent\n"
                           "quit\n")
                .arg(QLatin1String(c.leave)),
            // The second run continues the job the first one made.
            {QStringLiteral("HXMWD_FILE_DIALOG=") + m_run.path("job.dat"),
             c.language ? QStringLiteral("HXMWD_ANSWERS=yes") : QStringLiteral("HXMWD_ANSWERS=no,no")},
            QString::number(c.language));
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_FALSE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.refusal))) << r.err.toStdString();
    }
}

} // namespace
