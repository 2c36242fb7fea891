// hxmwd-tool simulate: the simulated devices on a pty as a process of their own.
#include "base/defaulttables.h"
#include "link/commandframes.h"
#include "ptyline.h"
#include "sim/wavewriter.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <termios.h>

namespace {

using ptyline::Line;

// The tool started with the arguments, and the program's end of its pty.
struct StartedTool {
    // The process runs until the destructor kills it; the tests that check the exit status
    // terminate it themselves first.
    QProcess process;
    // This stays empty when the tool gave no pty path or the path would not open, so each test
    // asserts it before use.
    std::optional<Line> line;

    // `child` runs in the child process before the tool starts.
    explicit StartedTool(const QStringList& args, const std::function<void()>& child = {})
    {
        // Qt runs the modifier in the forked child before exec, so the limits and signal
        // dispositions it sets apply to the tool only, not to the test process.
        if (child)
            process.setChildProcessModifier(child);
        // startSimulator returns the pty path the tool reports, or an empty string. encodeName
        // gives the local 8-bit form that ::open needs.
        const QByteArray path = QFile::encodeName(testsupport::startSimulator(process, args));
        if (path.isEmpty())
            return;
        // O_NOCTTY keeps the pty from becoming the test's controlling terminal. O_NONBLOCK lets
        // Line::Next's read return at once when nothing is waiting, so Next sleeps 1 ms and checks
        // its deadline instead of blocking past it.
        const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return;
        // Raw mode turns off echo and the line discipline's byte translations, which would
        // otherwise alter binary frames in either direction.
        termios raw{};
        ::tcgetattr(fd, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(fd, TCSANOW, &raw);
        // Line takes the descriptor and closes it when the StartedTool is destroyed.
        line.emplace(fd);
    }
    ~StartedTool()
    {
        // kill sends SIGKILL, which ends even a tool that did not stop on SIGTERM. A tool that has
        // already finished has nothing left to end.
        process.kill();
        process.waitForFinished(60000);
    }
};

// A block's data is a 4-byte block number followed by 6-byte sample slots. Each slot's first 4
// bytes are a little-endian signed count, so sample i starts at 4 + 6i; for example, i = 9 starts
// at 58, and ten slots fill the 64 bytes the tests check.
std::int32_t SampleAt(const ptyline::Found& block, int i)
{
    const std::size_t at = 4 + 6 * static_cast<std::size_t>(i);
    const auto& d = block.data;
    // The top byte is widened to unsigned before its shift into bits 24..31, so that shift is not
    // done on a signed int. The cast back gives a negative count, such as -2000, when that byte is
    // 0x80 or above.
    return static_cast<std::int32_t>(d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24);
}

// The simulator streams the given raw samples until told to stop, logs every
// request, and ends cleanly on SIGTERM.
TEST(SimulateTool, ServesAPtyStreamsSamplesAndLogsRequests)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("requests.log"));
    StartedTool started({QStringLiteral("--devices"), QStringLiteral("probe"), QStringLiteral("--block-period"),
                         QStringLiteral("20"), QStringLiteral("--samples"), QStringLiteral("1000,-2000,3000"),
                         QStringLiteral("--log"), log});
    ASSERT_TRUE(started.line) << started.process.readAllStandardError().toStdString();
    Line& line = *started.line;
    QProcess& tool = started.process;
    const CCommandFrames frames;
    // The probe acknowledges the start with command 2 before sending any block.
    line.Write(frames.m_frmStartSampling);
    const auto ack = line.Next();
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->command, 2);
    const int expected[] = {1000, -2000, 3000};
    // The samples run on across blocks instead of restarting: sample i of block b is overall
    // sample 10b + i. For example, block 1 sample 0 is sample 10, and 10 % 3 = 1 gives -2000.
    for (int block = 0; block < 4; ++block) { // more blocks than a default start sends
        const auto f = line.Next();
        ASSERT_TRUE(f);
        ASSERT_EQ(f->command, 3);
        ASSERT_EQ(f->data.size(), 64u);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(SampleAt(*f, i), expected[(block * 10 + i) % 3]);
    }
    // Blocks already on their way after the stop may still arrive. Until reads past them to the
    // ping's answer with command 4.
    line.Write(frames.m_frmStopSampling);
    line.Write(frames.m_frmPingProbe);
    ASSERT_FALSE(line.Until(4).empty());

    // terminate sends SIGTERM, and a clean end means a normal exit with code 0.
    tool.terminate();
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0);
    // The log has one line per request: address, sub-address, command and data in hex, separated
    // by tabs. The start and the stop share command 2 and differ only by the stop's data byte 00.
    // The blocks the tool sent leave no line.
    EXPECT_EQ(testsupport::readAll(log), QByteArray("E0\t00\t2\t\nE0\t00\t2\t00\nE0\t00\t4\t\n"));
}

// With --log-blocks the log says where each block period's blocks went out
// among the requests: a line as the first of them goes, none after the stop.
TEST(SimulateTool, LogsEachBlockPeriodAmongTheRequests)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("requests.log"));
    StartedTool started({QStringLiteral("--devices"), QStringLiteral("probe"), QStringLiteral("--block-period"),
                         QStringLiteral("20"), QStringLiteral("--blocks-at-once"), QStringLiteral("3"),
                         QStringLiteral("--log"), log, QStringLiteral("--log-blocks")});
    ASSERT_TRUE(started.line) << started.process.readAllStandardError().toStdString();
    Line& line = *started.line;
    const CCommandFrames frames;
    line.Write(frames.m_frmStartSampling);
    int blocks = 0;
    // With three blocks per period, the seventh block falls in the third period. The
    // acknowledgement, command 2, is not counted.
    while (blocks < 7) { // into the third period
        const auto f = line.Next();
        ASSERT_TRUE(f);
        blocks += f->command == 3 ? 1 : 0;
    }
    line.Write(frames.m_frmStopSampling);
    line.Write(frames.m_frmPingProbe);
    // Blocks still on their way at the stop are counted too, since the log's periods include them.
    for (const auto& f : line.Until(4))
        blocks += f.command == 3 ? 1 : 0;
    started.process.terminate();
    ASSERT_TRUE(started.process.waitForFinished(60000));
    EXPECT_EQ(started.process.exitCode(), 0);

    const QList<QByteArray> lines = testsupport::readAll(log).split('\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines.front(), QByteArray("E0\t00\t2\t"));
    // The split leaves an empty string after the final newline, so the tail is three entries:
    // stop, ping and an empty one.
    EXPECT_EQ(lines.mid(lines.size() - 3), (QList<QByteArray>{"E0\t00\t2\t00", "E0\t00\t4\t", ""}));
    // These are the lines between the start request and the stop, one blocks line per period. For
    // example, 8 lines give mid(1, 4), which is four periods.
    const QList<QByteArray> periods = lines.mid(1, lines.size() - 4);
    EXPECT_TRUE(std::all_of(periods.begin(), periods.end(), [](const QByteArray& l) { return l == "blocks"; }));
    // The stop cuts the last period short.
    const int n = static_cast<int>(periods.size());
    // Each full period sends 3 blocks and the cut-short last one sends 1 to 3, so n periods give
    // from 3(n - 1) + 1 to 3n blocks; with n = 3, that is 7 to 9.
    EXPECT_GT(blocks, 3 * (n - 1));
    EXPECT_LE(blocks, 3 * n);
}

// A log that cannot be written under the file-size limit (SIGXFSZ at its default,
// which would end the tool without a word) is said once; the devices go on
// answering, and the run ends failed.
TEST(SimulateTool, ALogPastTheFileSizeLimitIsSaidOnceAndFailsTheRun)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer's runtime grows a file of its own at start, which the limit stops";
#endif
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("requests.log"));
    // Restoring SIGXFSZ's default in the child makes an unhandled oversize write end the tool,
    // whatever disposition the test runner has. A soft and hard limit of 0 makes every write to
    // the log fail.
    StartedTool started({QStringLiteral("--devices"), QStringLiteral("probe"), QStringLiteral("--log"), log}, [] {
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
    });
    ASSERT_TRUE(started.line) << started.process.readAllStandardError().toStdString();
    const CCommandFrames frames;
    // Two pings mean two failed log writes, which the single stderr line checked below must cover.
    for (int i = 0; i < 2; ++i) {
        started.line->Write(frames.m_frmPingProbe);
        ASSERT_FALSE(started.line->Until(4).empty());
    }
    started.process.terminate();
    ASSERT_TRUE(started.process.waitForFinished(60000));
    EXPECT_EQ(started.process.exitStatus(), QProcess::NormalExit);
    // The exit status is normal because the tool ended on SIGTERM by itself, but the code is 1
    // because the log failed.
    EXPECT_EQ(started.process.exitCode(), 1);
    EXPECT_EQ(started.process.readAllStandardError(),
              QStringLiteral("cannot write %1: File too large\n").arg(log).toUtf8());
}

// A recorded wave file's volts go back out as the probe's raw counts.
TEST(SimulateTool, WaveFileSamplesBecomeRawCounts)
{
    QTemporaryDir dir;
    const QString wave = dir.filePath(QStringLiteral("w.mft"));
    WaveWriter writer;
    ASSERT_TRUE(writer.Open(wave, DefaultDecodeSettings(), DefaultSequenceTables(), WaveScale{400.0f, -20.0f, 181.0f}));
    std::vector<float> kPa(10, 8000.0f); // 1 V
    kPa[1] = 20000.0f;                   // 2.5 V
    ASSERT_TRUE(writer.Append(kPa));
    ASSERT_TRUE(writer.Close());

    StartedTool started({QStringLiteral("--devices"), QStringLiteral("probe"), QStringLiteral("--block-period"),
                         QStringLiteral("20"), QStringLiteral("--wave"), wave});
    ASSERT_TRUE(started.line) << started.process.readAllStandardError().toStdString();
    Line& line = *started.line;
    line.Write(CCommandFrames().m_frmStartSampling);
    // Until stops at the first block, so there are two frames: the start's acknowledgement and
    // block 0, whose sample 0 is the wave's first value.
    const auto frames = line.Until(3);
    ASSERT_EQ(frames.size(), 2u);
    // 1 V / 10 × 16777216 = 1677721.6, which rounds up. Sample 1, at 2.5 V, gives exactly 4194304,
    // a quarter of 2^24.
    EXPECT_EQ(SampleAt(frames[1], 0), 1677722); // round(1 / 10 x 2^24)
    EXPECT_EQ(SampleAt(frames[1], 1), 4194304);
}

TEST(SimulateTool, RefusesWhatItCannotServe)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString badReadings = dir.filePath(QStringLiteral("readings.txt"));
    ASSERT_TRUE(testsupport::writeAll(badReadings, "10000\t3000\n10000 3000\n")); // no tab on line 2
    const QString bigLoad = dir.filePath(QStringLiteral("big.txt"));
    // 65536 is one past the largest 16-bit value.
    ASSERT_TRUE(testsupport::writeAll(bigLoad, "10000\t65536\n"));
    // Each entry is a full argument list after simulate. Among them are too few fields, zero or
    // negative fields, an unknown device or option value, three counts where the next case gives
    // six, a count of 70000 above 65535, --log-blocks without --log, and a stray word.
    const QStringList cases[] = {
        {QStringLiteral("--depth-readings"), QStringLiteral("/nonexistent/readings.txt")},
        {QStringLiteral("--depth-readings"), badReadings},
        {QStringLiteral("--depth-readings"), bigLoad},
        {QStringLiteral("--devices"), QStringLiteral("probe,pump")},
        {QStringLiteral("--dir-variant"), QStringLiteral("wide")},
        {QStringLiteral("--packet-type"), QStringLiteral("4")},
        {QStringLiteral("--counts"), QStringLiteral("1,2,3")},
        {QStringLiteral("--counts"), QStringLiteral("1,2,3,4,5,70000")},
        {QStringLiteral("--key"), QStringLiteral("ABCDEFGHIJ")},
        {QStringLiteral("--block-period"), QStringLiteral("0")},
        {QStringLiteral("--wave"), QStringLiteral("/nonexistent/day.mft")},
        {QStringLiteral("--compensation"), QStringLiteral("/nonexistent/block.bin")},
        {QStringLiteral("--samples"), QStringLiteral("1,x")},
        {QStringLiteral("--late"), QStringLiteral("40,12")},
        {QStringLiteral("--late"), QStringLiteral("40,12,-1")},
        {QStringLiteral("--late-once"), QStringLiteral("40,12,1")},
        {QStringLiteral("--late-once"), QStringLiteral("40,12,0,500")},
        {QStringLiteral("--late-once"), QStringLiteral("40,12,1,-1")},
        {QStringLiteral("--drop-value"), QStringLiteral("18")},
        {QStringLiteral("--drop-value"), QStringLiteral("18,0")},
        {QStringLiteral("--log-blocks")},
        {QStringLiteral("stray")},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        // Every refusal must exit with 1, write nothing to stdout and say something on stderr.
        const auto r = testsupport::runTool(QStringList{QStringLiteral("simulate")} + args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }
}

} // namespace
