// hxmwd-tool simulate: the simulated devices on a pty as a process of their own.
#include "link/commandframes.h"
#include "ptyline.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <termios.h>

namespace {

using ptyline::Line;

// The simulator streams the given raw samples until told to stop, logs every
// request, and ends cleanly on SIGTERM.
TEST(SimulateTool, ServesAPtyStreamsSamplesAndLogsRequests)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("requests.log"));
    QProcess tool;
    tool.start(QStringLiteral(HXMWD_TOOL_PATH),
               {QStringLiteral("simulate"), QStringLiteral("--devices"), QStringLiteral("probe"),
                QStringLiteral("--block-period"), QStringLiteral("20"), QStringLiteral("--samples"),
                QStringLiteral("1000,-2000,3000"), QStringLiteral("--log"), log});
    ASSERT_TRUE(tool.waitForStarted());
    while (!tool.canReadLine())
        ASSERT_TRUE(tool.waitForReadyRead(60000)) << tool.readAllStandardError().toStdString();
    const QByteArray path = tool.readLine().trimmed();
    ASSERT_TRUE(path.startsWith("/dev/pts/")) << path.toStdString();

    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios raw{};
    ::tcgetattr(fd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
    Line line(fd);
    const CCommandFrames frames;
    line.Write(frames.m_frmStartSampling);
    const auto ack = line.Next();
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->command, 2);
    const int expected[] = {1000, -2000, 3000};
    for (int block = 0; block < 4; ++block) { // more blocks than a default start sends
        const auto f = line.Next();
        ASSERT_TRUE(f);
        ASSERT_EQ(f->command, 3);
        ASSERT_EQ(f->data.size(), 64u);
        for (int i = 0; i < 10; ++i) {
            const std::size_t at = 4 + 6 * static_cast<std::size_t>(i);
            const auto sample = static_cast<std::int32_t>(f->data[at] | f->data[at + 1] << 8 | f->data[at + 2] << 16 |
                                                          static_cast<std::uint32_t>(f->data[at + 3]) << 24);
            EXPECT_EQ(sample, expected[(block * 10 + i) % 3]);
        }
    }
    line.Write(frames.m_frmStopSampling);
    line.Write(frames.m_frmPingProbe);
    ASSERT_FALSE(line.Until(4).empty());

    tool.terminate();
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0);
    EXPECT_EQ(testsupport::readAll(log), QByteArray("E0\t00\t2\t\nE0\t00\t2\t00\nE0\t00\t4\t\n"));
}

TEST(SimulateTool, RefusesWhatItCannotServe)
{
    const QStringList cases[] = {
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
        {QStringLiteral("stray")},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const auto r = testsupport::runTool(QStringList{QStringLiteral("simulate")} + args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }
}

} // namespace
