// hxmwd-tool's own command line: the usage asked for, and output that cannot be
// written under the file-size limit said as a write error, never a silent end.
#include "../depth/depthfixture.h"
#include "gamma/gammahistfile.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

// Decodes as UTF-8 and drops empty pieces, so a trailing newline adds no empty last line.
QStringList Lines(const QByteArray& text)
{
    return QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(ToolHelp, UsageAskedForGoesToStdoutWithSuccess)
{
    const auto all = testsupport::runTool({QStringLiteral("--help")});
    ASSERT_EQ(all.exitCode, 0) << all.err.constData();
    EXPECT_TRUE(all.err.isEmpty()) << all.err.constData();
    const QStringList allLines = Lines(all.out);
    ASSERT_FALSE(allLines.isEmpty());
    // The command names follow "commands: " on the first usage line, separated by single spaces.
    ASSERT_TRUE(allLines[0].startsWith(QStringLiteral("usage: hxmwd-tool COMMAND ...   commands: ")));
    EXPECT_EQ(testsupport::runTool({QStringLiteral("-h")}).out, all.out);
    const QStringList names = allLines[0].section(QStringLiteral("commands: "), 1).split(QLatin1Char(' '));
    // One more command is listed when the tool is built with reports.
    ASSERT_GE(names.size(), HXMWD_TOOL_REPORTS ? 12 : 11);
    EXPECT_EQ(names.contains(QStringLiteral("report")), HXMWD_TOOL_REPORTS == 1);
    // Each command's own usage, also where its first argument would be a file
    // name (decode, job) and after other arguments.
    for (const QString& name : names) {
        for (const QStringList& extra :
             {QStringList{QStringLiteral("--help")}, QStringList{QStringLiteral("-h")},
              QStringList{QStringLiteral("x"), QStringLiteral("--help")}}) {
            // Each command's usage is asked for with --help, with -h, and after an argument x;
            // every answer must exit 0 with empty stderr and be part of the full usage.
            const auto r = testsupport::runTool(QStringList{name} + extra);
            SCOPED_TRACE((name + QLatin1Char(' ') + extra.join(QLatin1Char(' '))).toStdString());
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
            const QStringList lines = Lines(r.out);
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("usage: hxmwd-tool %1").arg(name)));
            EXPECT_TRUE(all.out.contains(r.out));
        }
    }
}

TEST(ToolHelp, WrongArgumentsStillFailWithTheUsageOnStderr)
{
    const struct {
        QStringList args;
        const char* usage;
    } cases[] = {
        {{}, "usage: hxmwd-tool COMMAND ..."},
        {{QStringLiteral("nosuch")}, "usage: hxmwd-tool COMMAND ..."},
        {{QStringLiteral("nosuch"), QStringLiteral("--help")}, "usage: hxmwd-tool COMMAND ..."},
        {{QStringLiteral("job")}, "usage: hxmwd-tool job FILE.dat"},
        {{QStringLiteral("decode"), QStringLiteral("a.mft"), QStringLiteral("b.mft")},
         "usage: hxmwd-tool decode"},
        {{QStringLiteral("depth")}, "usage: hxmwd-tool depth --root DIR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        // Every wrong call exits 1 with nothing on stdout and the matching usage at the start of
        // stderr.
        const auto r = testsupport::runTool(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith(c.usage)) << r.err.constData();
    }
}

// Each writing command is run with no file size allowed and SIGXFSZ at its
// default, which would end the tool without a word at its first write.
class ToolFileSizeLimit : public ::testing::Test
{
  protected:
    // Every path built by Path lies in m_dir, so the directory has to exist.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Stdout goes to `stdoutFile` when one is named.
    testsupport::ProcessResult Limited(const QStringList& args, const QByteArray& input, const QString& stdoutFile)
    {
        // Encoded before the lambda and captured by value, so the function that runs for the
        // tool's process needs no conversion there.
        const QByteArray out = QFile::encodeName(stdoutFile);
        return testsupport::runProgram(QStringLiteral(HXMWD_TOOL_PATH), args, {}, input, 60000, [out] {
            ::signal(SIGXFSZ, SIG_DFL);
            // Soft and hard limits are both zero, so any write that grows a file exceeds the
            // limit; with SIGXFSZ at its default, the process would end at that write.
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &none);
            // With no file named, stdout stays as runProgram set it; otherwise it is reopened on a
            // file truncated to zero, which the limit then keeps from growing.
            if (!out.isEmpty())
                ::dup2(::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
        });
    }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
};

TEST_F(ToolFileSizeLimit, AWritePastTheLimitFailsWithTheWriteError)
{
    // A job with the drawworks set-up of the depth examples, and a gamma log.
    ASSERT_TRUE(QDir().mkpath(Path("root/Data")));
    const QString job = Path("root/Data/job.dat");
    ASSERT_TRUE(testsupport::writeAll(job, QByteArray(0x8000, '\0')));
    {
        // The set-up is saved in a scope of its own, so this app and its messenger end before the
        // tool is run.
        RecordingMessenger messages;
        CKoraApp app;
        app.SetMessenger(&messages);
        app.m_dataRoot = DataRoot(Path("root"));
        app.SetDataFilePath(job);
        ASSERT_TRUE(depthtest::SaveExampleSetup(app));
    }
    // 2,000 valid records, with depths from 1000.0 rising by 0.1 and API values cycling through
    // 50–89.
    std::vector<GammaData> log(2000);
    for (std::size_t i = 0; i < log.size(); ++i) {
        log[i].Validate = 1;
        log[i].Depth = log[i].TVD = 1000.0f + 0.1f * static_cast<float>(i);
        log[i].API = 50.0f + static_cast<float>(i % 40);
    }
    ASSERT_TRUE(GammaHistFile::Replace(Path("gamma.dat"), log).ok);
    // The job's size is kept to show afterwards that the refused entry left the job file
    // unchanged.
    const qint64 jobSize = QFileInfo(job).size();

    const struct {
        const char* what;
        QStringList args;
        QByteArray input;
        const char* stdoutFile; // stdout goes to this file of the test's folder
        int exitCode;
        const char* said; // on stderr
        std::function<void()> check;
    } cases[] = {
        // Drilled 0.37 m from 1000, the hole depth typed: not even the snapshot that
        // would record the entry can be written, so the entry is refused, saying why.
        {"depth",
         {QStringLiteral("depth"), QStringLiteral("--root"), Path("root"), QStringLiteral("--job"), job},
         "hole 1000\nbit 1000\noverride 1\n10000\t2500\n10000\t2500\n9978\t2500\n9956\t2500\n9934\t2500\n"
         "9912\t2500\noverride 2\n9912\t2500\nhole 1000\n",
         nullptr,
         0,
         "MSG\ten\terror\tCan not create the depth snapshot file! (the file size limit is reached) Hole depth "
         "was not entered; nothing was changed.",
         [&] {
             // QFileInfo reports size 0 for a missing file too, so this holds whether Depth.dat is
             // absent or empty.
             EXPECT_EQ(QFileInfo(Path("root/com_dat/Depth.dat")).size(), 0);
             EXPECT_EQ(QFileInfo(job).size(), jobSize);
         }},
        {"report",
         {QStringLiteral("report"), QStringLiteral("gamma"), Path("gamma.dat"), Path("out.pdf"),
          QStringLiteral("--print")},
         {},
         nullptr,
         1,
         "Can't write ",
         [&] { EXPECT_FALSE(QFile::exists(Path("out.pdf"))); }},
        {"output to a file",
         {QStringLiteral("frames")},
         {},
         "frames.txt",
         1,
         "hxmwd-tool: cannot write the output: ",
         [] {}},
    };
    for (const auto& c : cases) {
        // The report command exists only when the tool is built with reports, so its case is
        // skipped otherwise.
        if (!HXMWD_TOOL_REPORTS && c.args.first() == QStringLiteral("report"))
            continue;
        SCOPED_TRACE(c.what);
        // A null stdoutFile becomes an empty path, which leaves stdout unredirected.
        const auto r = Limited(c.args, c.input, c.stdoutFile ? Path(c.stdoutFile) : QString());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.constData();
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.constData();
        // Each case's own check runs after the exit code and stderr text are compared.
        c.check();
    }
}

} // namespace

// The report says what it cannot do in the page's language: a gamma log larger than
// a read-out can be, refused unread, and a PDF that a 2,000-byte file-size limit
// cuts short, which is removed ("Can't write OUT.pdf", as the README says).
TEST(ReportMessages, AreInThePagesLanguageAndNameTheFileThatCannotBeWritten)
{
    // The report command is built only with HXMWD_TOOL_REPORTS.
    if (!HXMWD_TOOL_REPORTS)
        GTEST_SKIP() << "built without the windows";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString big = dir.filePath(QStringLiteral("big.dat"));
    const QString log = dir.filePath(QStringLiteral("gamma.dat"));
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    {
        QFile sparse(big);
        // The file is made 40 bytes over MaxFileBytes by resizing, not by writing data.
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(GammaHistFile::MaxFileBytes() + 40));
    }
    // 200 valid records, with depths from 1000.0 rising by 0.5.
    std::vector<GammaData> records(200);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].Validate = 1;
        records[i].Depth = records[i].TVD = 1000.0f + 0.5f * static_cast<float>(i);
        records[i].API = 50.0f + static_cast<float>(i % 40);
    }
    ASSERT_TRUE(GammaHistFile::Replace(log, records).ok);
    // The size and the limit are put into the expected refusal text exactly as printed.
    const QString size = QString::number(GammaHistFile::MaxFileBytes() + 40);
    const QString limit = QString::number(GammaHistFile::MaxFileBytes());
    // With SIGXFSZ ignored, a write past 2,000 bytes fails with an error the tool can report
    // instead of ending it.
    const auto fileSizeLimit = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit two{2000, 2000};
        ::setrlimit(RLIMIT_FSIZE, &two);
    };
    const struct {
        const char* what;
        QStringList args;
        bool limited;
        QString said;
    } cases[] = {
        {"too large, Chinese",
         {big, pdf, QStringLiteral("--lang"), QStringLiteral("0")},
         false,
         QStringLiteral("文件%1有%2字节，超过此类文件最多可容纳的%3字节，未读取！").arg(big, size, limit)},
        {"too large, English",
         {big, pdf},
         false,
         QStringLiteral("%1 holds %2 bytes, more than the %3 bytes this file can hold; it was not read!")
             .arg(big, size, limit)},
        {"strip under the limit", {log, pdf}, true, QStringLiteral("Can't write %1").arg(pdf)},
        {"pages under the limit",
         {log, pdf, QStringLiteral("--print")},
         true,
         QStringLiteral("Can't write %1").arg(pdf)},
        {"pages under the limit, Chinese",
         {log, pdf, QStringLiteral("--print"), QStringLiteral("--lang"), QStringLiteral("0")},
         true,
         QStringLiteral("无法写入%1").arg(pdf)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = testsupport::runProgram(
            QStringLiteral(HXMWD_TOOL_PATH),
            QStringList{QStringLiteral("report"), QStringLiteral("gamma")} + c.args, {}, {}, 60000,
            c.limited ? std::function<void()>(fileSizeLimit) : nullptr);
        // Every case exits 1 with its message on stderr.
        EXPECT_EQ(r.exitCode, 1) << r.err.constData();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(c.said)) << r.err.constData();
        // No PDF is left: the oversize log is never rendered, and a cut-off PDF is removed.
        EXPECT_FALSE(QFile::exists(pdf));
    }
}
