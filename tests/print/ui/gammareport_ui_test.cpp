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

} // namespace
