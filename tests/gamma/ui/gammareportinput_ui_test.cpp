// hxmwd-tool report gamma and the file it reads: something that is not a regular
// file is refused unread; damaged records and a cut last record are said on stderr
// and the page is drawn from the records that are whole.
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
    ASSERT_EQ(mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(Path("fifo"), Path("link")));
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
        EXPECT_FALSE(QFile::exists(Path("out.pdf")));
    }
}

TEST_F(GammaReportInput, DamagedAndCutRecordsAreSaidAndTheRestIsDrawn)
{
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
        QFile::remove(Path("out.pdf"));
        const auto r = Report(Path("damaged.dat"), c.language);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString err = QString::fromUtf8(r.err);
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.damaged))) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.cut))) << err.toStdString();
        EXPECT_GT(QFileInfo(Path("out.pdf")).size(), 0);
    }
}

} // namespace
