// The gamma trend report drawn: the preview's strip painted piecewise the same
// as whole, the tool's PDFs (strip and A4 pages) and its refusals, and the
// print command of the program with a print set from the history manager.
#include "testsupport.h"
#include "../../gamma/gammafixture.h"
#include "gamma/gammahistfile.h"
#include "kora/koraapp.h"
#include "print/gammareport.h"
#include "print/ui/reportpages.h"
#include "store/depthrecords.h"

#include <QDir>
#include <QTemporaryDir>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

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

int PdfPages(const QString& pdf, QString* size = nullptr)
{
    const auto r = testsupport::runProgram(QStringLiteral("pdfinfo"), {pdf});
    int pages = -1;
    for (const QString& line : QString::fromUtf8(r.out).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:")))
            pages = line.mid(6).trimmed().toInt();
        if (size && line.startsWith(QLatin1String("Page size:")))
            *size = line.mid(10).trimmed();
    }
    return pages;
}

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

// Values beyond the limits and depths above the log stay inside the track's plot area.
TEST_F(GammaReportPainter, CurvesStayInTheirTrack)
{
    theApp.m_vecGammaPrint[100].API = 1000.0f; // far right of the track
    theApp.m_vecGammaPrint[101].Cnt = -500.0f; // far left
    theApp.m_vecGammaPrint[1].Depth = 1100.0f;  // above the plot top
    const QSize size(794, 1920);
    const QImage image = Paint(QRect(QPoint(0, 0), size), size);
    const QRect plot(QPoint(170, 116), QPoint(622, 1854)); // 45..165 mm, from below the legend band to the frame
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
    testsupport::ProcessResult Report(QStringList extra, const QString& input = {})
    {
        QStringList args{QStringLiteral("report"), QStringLiteral("gamma"), input.isEmpty() ? Input() : input, Pdf()};
        return testsupport::runProgram(QStringLiteral(HXMWD_TOOL_PATH), args + extra);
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
    const struct {
        QStringList args;
        QString input;
        const char* message;
    } cases[] = {
        {{QStringLiteral("--limits"), QStringLiteral("0,0")}, {}, "The left and right track limits must differ!"},
        {{QStringLiteral("--cols"), QStringLiteral("0")}, {}, "The grid needs at least 1 column!"},
        {{QStringLiteral("--scale"), QStringLiteral("0"), QStringLiteral("--print")}, {}, "The print scale must not be 0!"},
        {{}, missing, "Can't read"},
        {{}, empty, "holds no gamma record"},
        {{QStringLiteral("--scale")}, {}, "usage:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto r = Report(c.args, c.input);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromLatin1(c.message))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(Pdf()));
    }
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

// True when every curve pixel of `a`'s row has one of its colour in `b` within a row and two columns.
bool Matched(const CurvePixels& a, int ya, const CurvePixels& b, int yb)
{
    for (const int pa : a[static_cast<std::size_t>(ya)]) {
        bool found = false;
        for (int k = yb - 1; k <= yb + 1 && !found; ++k) {
            if (k < 0 || k >= static_cast<int>(b.size()))
                continue;
            for (const int pb : b[static_cast<std::size_t>(k)])
                found = found || ((pa & 1) == (pb & 1) && std::abs(pa / 2 - pb / 2) <= 2);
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
            const double topMm = page.PlotTop / g.Py;
            const double shiftMm = stripTopMm + (page.StartDepth - layout.S) * s.MmPerMetre() - topMm;
            const int from = static_cast<int>(topMm * dotsPerMm) + 3;
            const int to = static_cast<int>(page.PlotBottom / g.Py * dotsPerMm) - 3;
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

// The print command with a print set the gamma history manager hands over:
// merged with the depth records, filtered, sent to print.
class GammaReportScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString comDat = m_run.path("root/com_dat/");
        ASSERT_TRUE(QDir().mkpath(comDat));
        std::vector<GammaData> probe;
        std::vector<DepthData> depth;
        const std::vector<GammaData> log = Log();
        for (std::size_t k = 0; k < log.size(); ++k) {
            probe.push_back(gammafixture::FromProbe(3600 + 60 * static_cast<int>(k), log[k].Cnt));
            DepthData d;
            d.Time = probe.back().Time;
            d.Depth = log[k].Depth;
            d.State = 1;
            depth.push_back(d);
        }
        ASSERT_TRUE(GammaHistFile::Replace(comDat + QStringLiteral("GammaHistData.dat"), probe).ok);
        ASSERT_TRUE(DepthRecords::Rewrite(comDat + QStringLiteral("Depth.dat"), depth).ok);
    }
    QString Pdf() const { return m_run.path("out.pdf"); }
    testsupport::ProgramRun m_run;
};

TEST_F(GammaReportScript, PreviewedAndPrintedOnTwoPagesInEitherLanguage)
{
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        QFile::remove(Pdf());
        const QString shot = m_run.path(language ? "preview-en.png" : "preview-zh.png");
        const auto r = m_run.runScript(QStringLiteral("command 32926\n"
                                                      "command 32962\n"
                                                      "waitfor CGAMMAHISTODATA\n"
                                                      "click CGAMMAHISTODATA 1186\n"
                                                      "click CGAMMAHISTODATA 1064\n"
                                                      "click CGAMMAHISTODATA 1065\n"
                                                      "click CGAMMAHISTODATA 1211\n"
                                                      "close CGAMMAHISTODATA\n"
                                                      "command 57609\n"
                                                      "waitfor CPreParent\n"
                                                      "screenshot %1 CPreParent\n"
                                                      "click CPreParent 32819\n"
                                                      "close CPreParent\n"
                                                      "quit\n")
                                           .arg(shot),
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
