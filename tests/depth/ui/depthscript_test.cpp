// The depth panel end to end: the program against the simulated depth unit on
// a pty, driven by a UI script while the unit plays a queue of readings. The
// readouts, the snapshot and Depth.dat equal what `hxmwd-tool depth` gives for
// the same sequence; reopening the panel and restarting the program move
// neither block nor bit.
#include "../depthfixture.h"
#include "store/depthrecords.h"
#include "store/siderecords.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace depthtest;

namespace {

// Entries, then readings: the block goes down 3.25 m drilling and 3 m up, in fractional metres.
// The bit 5 m above the typed depth comes down with the block 5 m up: on bottom.
const QStringList kEntries = {QStringLiteral("hole 100"), QStringLiteral("bit 105"), QStringLiteral("joint 9.5")};
const QStringList kReadings = {
    QStringLiteral("11200\t2500"), // 5.0 m: the baseline only
    QStringLiteral("11200\t2500"), // block 5 m up from the travel of 0: bit on bottom, not drilling
    QStringLiteral("10900\t2500"), // 3.75 m, 52 kN on bit: drilling
    QStringLiteral("10660\t2500"), // 2.75 m
    QStringLiteral("10420\t2500"), // 1.75 m
    QStringLiteral("10660\t2500"), // picking up
    QStringLiteral("10900\t2500"),
    QStringLiteral("11140\t2500"), // 4.75 m, the third reading off bottom: not drilling
    QStringLiteral("11140\t2500"), // stands: nothing moves any more
};

class DepthScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_run.isValid());
        // The program makes its job file at its first start; the depth sections go into it.
        ASSERT_EQ(Run(QStringLiteral("quit\n"), m_run.noPort()).exitCode, 0);
        ASSERT_TRUE(QFile::copy(Path("root/job.dat"), Path("toolroot.dat")));
        for (const char* root : {"root", "toolroot"}) {
            CKoraApp app;
            app.SetMessenger(&m_messages);
            app.m_dataRoot = DataRoot(Path(root));
            ASSERT_TRUE(app.m_dataRoot.EnsureFolders());
            const QString job = Path(root) + QStringLiteral("/job.dat");
            if (!QFile::exists(job)) {
                ASSERT_TRUE(QFile::rename(Path("toolroot.dat"), job));
            }
            app.SetDataFilePath(job);
            ASSERT_TRUE(app.LoadDepthInitParams());
            ASSERT_TRUE(SaveExampleSetup(app));
        }
        ASSERT_TRUE(testsupport::writeAll(Path("readings.txt"), kReadings.join(QLatin1Char('\n')).toUtf8()));
    }
    void TearDown() override
    {
        m_sim.terminate();
        m_sim.waitForFinished(10000);
    }
    QString Path(const char* name) const { return m_run.path(name); }

    testsupport::ProcessResult Run(const QString& script, const QString& pty,
                                   const QString& answers = QStringLiteral("yes"))
    {
        return m_run.runScript(script, {QStringLiteral("HXMWD_ANSWERS=") + answers,
                                        QStringLiteral("HXMWD_FILE_DIALOG=") + Path("root/job.dat"),
                                        QStringLiteral("HXMWD_PORT_COM1=") + pty},
                               QStringLiteral("0"), {}, 180000);
    }

    QStringList Dumps(const testsupport::ProcessResult& r) const { return testsupport::scriptDumps(r); }

    testsupport::ProgramRun m_run;
    RecordingMessenger m_messages;
    QProcess m_sim;
};

QString ConnectAndOpen()
{
    return testsupport::connectScript(0) + QStringLiteral("command 32972\n"
                                                          "waitfor CDepthcontrol\n");
}
// The state shows once a reading after the panel opened has been taken.
const char kTakeAReading[] = "click CDepthcontrol 1070\n"
                             "waitdump CDepthcontrol 1128 30000 非钻进\n";
const char kDumpDepths[] = "dump CDepthcontrol 1209\n"
                           "dump CDepthcontrol 1210\n"
                           "dump CDepthcontrol 1197\n"
                           "dump CDepthcontrol 1128\n";

TEST_F(DepthScript, ReadoutsSnapshotAndRecordsEqualTheToolsAndStayAcrossReopeningAndRestart)
{
    // What the engine gives for the sequence, the correction after the last reading.
    const auto tool = testsupport::runTool(
        {QStringLiteral("depth"), QStringLiteral("--root"), Path("toolroot"), QStringLiteral("--job"),
         Path("toolroot/job.dat")},
        ((kEntries + kReadings + QStringList{QStringLiteral("correct")}).join(QLatin1Char('\n')) + QLatin1Char('\n'))
            .toUtf8());
    ASSERT_EQ(tool.exitCode, 0) << tool.err.toStdString();
    const QStringList lines = QString::fromUtf8(tool.out).trimmed().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2);
    const QStringList last = lines.last().split(QLatin1Char('\t'));
    const QStringList lastReading = lines[lines.size() - 2].split(QLatin1Char('\t'));
    ASSERT_EQ(last.size(), 10);
    ASSERT_EQ(lastReading.size(), 10);
    // state, total load, load, block, kelly-in, joint, joint value 2, bit, hole, records
    const auto stateText = [](const QStringList& line) {
        return line[0] == QLatin1String("2") ? QStringLiteral("钻进") : QStringLiteral("非钻进");
    };
    const QStringList expected{last[7], last[8], last[3], stateText(last)};

    const QString pty = testsupport::startSimulator(
        m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe,depth"), QStringLiteral("--depth-readings"),
                Path("readings.txt")});
    ASSERT_FALSE(pty.isEmpty());
    // The correction waits for the block's height and the state of the last reading.
    const auto r = Run(ConnectAndOpen() +
                           QStringLiteral("set CDepthcontrol 1134 100\n"
                                          "click CDepthcontrol 1077\n"
                                          "set CDepthcontrol 1133 105\n"
                                          "click CDepthcontrol 1080\n"
                                          "set CDepthcontrol 1132 9.5\n"
                                          "click CDepthcontrol 1075\n"
                                          "click CDepthcontrol 1070\n"
                                          "waitdump CDepthcontrol 1197 90000 %1\n"
                                          "waitdump CDepthcontrol 1128 30000 %2\n"
                                          "click CDepthcontrol 1078\n")
                               .arg(lastReading[3], stateText(lastReading)) +
                           QString::fromLatin1(kDumpDepths) +
                           QStringLiteral("click CDepthcontrol 1069\n" // reset? No
                                          "close CDepthcontrol\n"
                                          "wait 500\n"
                                          "command 32972\n"
                                          "waitfor CDepthcontrol\n") +
                           QString::fromUtf8(kTakeAReading) + QString::fromLatin1(kDumpDepths) +
                           QStringLiteral("quit\n"),
                       pty, QStringLiteral("yes,no,yes,yes")); // continue the job, reset, panel, frame
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList dumps = Dumps(r);
    ASSERT_EQ(dumps.size(), 8) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(dumps.mid(0, 4), expected) << tool.out.toStdString();
    EXPECT_EQ(dumps.mid(4, 4), expected);
    // Each question once: the panel's closing, the frame's closing.
    const QString err = QString::fromUtf8(r.err);
    EXPECT_EQ(err.count(QStringLiteral("是否决定退出井深控制系统?")), 2) << err.toStdString(); // the panel's and the frame's
    EXPECT_EQ(err.count(QStringLiteral("井深系统尚未关闭")), 1);
    EXPECT_EQ(err.count(QStringLiteral("yesno-default-no\t是否决定恢复初始设置?")), 1);

    // The records of the correction in Depth.dat: depths and states as the tool's.
    std::vector<DepthData> app;
    std::vector<DepthData> tools;
    ASSERT_TRUE(DepthRecords::Load(Path("root/com_dat/Depth.dat"), app).ok);
    ASSERT_TRUE(DepthRecords::Load(Path("toolroot/com_dat/Depth.dat"), tools).ok);
    ASSERT_EQ(app.size(), tools.size());
    ASSERT_FALSE(app.empty());
    for (std::size_t i = 0; i < app.size(); ++i) {
        EXPECT_FLOAT_EQ(app[i].Depth, tools[i].Depth) << i;
        EXPECT_EQ(app[i].State, tools[i].State) << i;
    }
    // The snapshot carries the exact travel, 4.75 m, as the tool's.
    DepthSnapshot appSnap;
    DepthSnapshot toolSnap;
    ASSERT_TRUE(SideRecords::LoadDepthSnapshot(Path("root/com_dat/DepthTempdata.dat"), appSnap).ok);
    ASSERT_TRUE(SideRecords::LoadDepthSnapshot(Path("toolroot/com_dat/DepthTempdata.dat"), toolSnap).ok);
    EXPECT_DOUBLE_EQ(appSnap.Travel, toolSnap.Travel);
    EXPECT_NEAR(appSnap.Travel, 4.75, 1e-9);
    // The tool's file is that of its last reading; its last line is the state after the correction.
    EXPECT_EQ(DepthEngine::Number(appSnap.BlockHeight), last[3]);
    EXPECT_EQ(DepthEngine::Number(appSnap.BitDepth), last[7]);
    EXPECT_EQ(DepthEngine::Number(appSnap.HoleDepth), last[8]);
    EXPECT_EQ(DepthEngine::Number(appSnap.JointValue2), last[6]);

    // Restarted with the unit at the same count: block and bit stay where they were.
    const auto again = Run(ConnectAndOpen() + QString::fromUtf8(kTakeAReading) +
                               QString::fromLatin1(kDumpDepths) + QStringLiteral("quit\n"),
                           pty, QStringLiteral("yes,yes")); // continue the job, quit
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    const QStringList restarted = Dumps(again);
    ASSERT_EQ(restarted.size(), 4) << again.out.toStdString() << again.err.toStdString();
    EXPECT_EQ(restarted.mid(0, 3), expected.mid(0, 3));
}

} // namespace
