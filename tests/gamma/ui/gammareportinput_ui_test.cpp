// hxmwd-tool report gamma and what it reads: something that is not a regular
// file is refused unread; damaged records and a cut last record are said on stderr
// and the page is drawn from the records that are whole; option numbers the print
// settings would refuse are refused.
#include "gamma/gammahistfile.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>

namespace
{

// Each test gets its own temporary folder. Report always writes to out.pdf in that folder, so a
// test can check that a refused input leaves no PDF behind.
class GammaReportInput : public ::testing::Test
{
  protected:
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    testsupport::ProcessResult Report(const QString& input, const char* language)
    {
        return testsupport::runTool({QStringLiteral("report"), QStringLiteral("gamma"), input,
                                     Path("out.pdf"), QStringLiteral("--lang"), QLatin1String(language)});
    }
    QTemporaryDir m_dir;
};

TEST_F(GammaReportInput, AFileThatIsNotARegularFileIsRefused)
{
    // Opening a FIFO for reading with no writer blocks, so these cases rely on the refusal coming
    // before any read. The symlink to the FIFO is refused too.
    ASSERT_EQ(mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(Path("fifo"), Path("link")));
    // Each expected message names the path as it was given, so the link case names the link and
    // not the FIFO it points to. The languages alternate so both wordings are checked.
    const struct {
        QString input;
        const char* language;
        QString message;
    } cases[] = {
        {Path("fifo"), "1", QStringLiteral("%1 is not a regular file!").arg(Path("fifo"))},
        {Path("link"), "0", QStringLiteral("%1不是普通文件！").arg(Path("link"))},
        {m_dir.path(), "1", QStringLiteral("%1 is not a regular file!").arg(m_dir.path())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        const auto r = Report(c.input, c.language);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(c.message)) << r.err.toStdString();
        // No case ever creates out.pdf, so this check holds for each case on its own.
        EXPECT_FALSE(QFile::exists(Path("out.pdf")));
    }
}

TEST_F(GammaReportInput, DamagedAndCutRecordsAreSaidAndTheRestIsDrawn)
{
    // Fifty whole records at depths 1000..1049. Record 10 then gets an infinite TVD and record 20
    // a NaN API; these two are the damaged records the report counts.
    std::vector<GammaData> log;
    for (int i = 0; i < 50; ++i) {
        GammaData g;
        g.Validate = 1;
        g.Depth = g.TVD = 1000.0f + static_cast<float>(i);
        g.Cnt = 80.0f;
        g.API = 100.0f;
        log.push_back(g);
    }
    log[10].TVD = std::numeric_limits<float>::infinity();
    log[20].API = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::uint8_t> bytes = GammaHistFile::Encode(log);
    // Five zero bytes after the last whole record form the cut last record that stderr reports.
    bytes.insert(bytes.end(), 5, 0);
    ASSERT_TRUE(
        testsupport::writeAll(Path("damaged.dat"), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                              static_cast<qsizetype>(bytes.size()))));
    const struct {
        const char* language;
        const char* damaged;
        const char* cut;
    } cases[] = {{"1", "Skipped 2 damaged gamma records", "The last 5 bytes of "},
                 {"0", "已跳过2条损坏的gamma记录", "末尾的5字节"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Removing the PDF first makes the size check prove that this run wrote it.
        QFile::remove(Path("out.pdf"));
        const auto r = Report(Path("damaged.dat"), c.language);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString err = QString::fromUtf8(r.err);
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.damaged))) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.cut))) << err.toStdString();
        EXPECT_GT(QFileInfo(Path("out.pdf")).size(), 0);
    }
}

// The numbers of the options are taken as the print settings take them: more
// columns than a track draws, a scale with an exponent or a limit that is no
// finite number is refused naming its option, in the page's language, with
// status 1 and no PDF; the most columns draw.
TEST_F(GammaReportInput, OptionsThatAreNoNumberTheSettingsTakeAreRefused)
{
    // Fifty valid records, so every refusal below comes from the options alone.
    std::vector<GammaData> log(50);
    for (std::size_t i = 0; i < log.size(); ++i) {
        log[i].Validate = 1;
        log[i].Depth = log[i].TVD = 1000.0f + static_cast<float>(i);
        log[i].API = 100.0f;
    }
    const std::vector<std::uint8_t> bytes = GammaHistFile::Encode(log);
    ASSERT_TRUE(testsupport::writeAll(Path("log.dat"), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                                  static_cast<qsizetype>(bytes.size()))));
    // 2147483647 and 99999999999 are refused as outside 1..120, not as non-numbers, so a count
    // that overflows int is still reported by range.
    const struct {
        QStringList args;
        const char* language;
        const char* said;
    } cases[] = {
        {{QStringLiteral("--cols"), QStringLiteral("10000000")}, "1",
         "Grid columns (--cols): \"10000000\" is not from 1 to 120; please re-enter!"},
        {{QStringLiteral("--cols"), QStringLiteral("2147483647")}, "0", "列向栅格数（--cols）：“2147483647”不在1到120之间"},
        {{QStringLiteral("--cols"), QStringLiteral("99999999999")}, "1", "\"99999999999\" is not from 1 to 120"},
        {{QStringLiteral("--cols"), QStringLiteral("9,3")}, "1", "Grid columns (--cols): \"9,3\" is not a number"},
        {{QStringLiteral("--scale"), QStringLiteral("1e3")}, "1",
         "Print scale (--scale): \"1e3\" is not a whole number"},
        {{QStringLiteral("--scale"), QStringLiteral("-5")}, "0", "打印比例（--scale）：“-5”不在0到2147483647之间"},
        {{QStringLiteral("--limits"), QStringLiteral("0,inf")}, "1",
         "X-axis maximum (--limits): \"inf\" is not a number"},
        {{QStringLiteral("--limits"), QStringLiteral("0x10,300")}, "0", "最小横坐标（--limits）：“0x10”不是数字"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        // The option under test is appended after --lang, so each refusal is worded in the case's
        // language.
        const auto r = testsupport::runTool(QStringList{QStringLiteral("report"), QStringLiteral("gamma"),
                                                        Path("log.dat"), Path("out.pdf"), QStringLiteral("--lang"),
                                                        QLatin1String(c.language)} +
                                            c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.said))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(Path("out.pdf")));
    }
    // 120 is the top of the 1..120 range the messages give; this run passes no --lang and must
    // still write a PDF.
    const auto most = testsupport::runTool({QStringLiteral("report"), QStringLiteral("gamma"), Path("log.dat"),
                                            Path("out.pdf"), QStringLiteral("--cols"), QStringLiteral("120")});
    EXPECT_EQ(most.exitCode, 0) << most.err.toStdString();
    EXPECT_GT(QFileInfo(Path("out.pdf")).size(), 0);
}

} // namespace
