// The program against simulated devices, driven by UI scripts: the frame's
// probe service commands open their dialogs, which talk to the probe and the
// driller's display.
#include "testsupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test starts the simulator as a process of its own in m_sim and runs the program under a
// script through m_run. The pty path that the simulator reports is what links the two.
class ProbeScript : public ::testing::Test {
protected:
    // This runs even after an ASSERT has ended a test early, so a simulator still running is asked
    // to end and given up to 10 s to do so.
    void TearDown() override
    {
        m_sim.terminate();
        m_sim.waitForFinished(10000);
    }
    QString Path(const char* name) const { return m_run.path(name); }
    testsupport::ProcessResult Run(const QString& script, const QString& pty)
    {
        // The port variable makes the program's COM1 open the simulator's pty, as the rig does
        // with setenv for its own port. The file-dialog variable names job.dat in the run's
        // directory.
        return m_run.runScript(script,
                               {QStringLiteral("HXMWD_FILE_DIALOG=") + Path("job.dat"),
                                QStringLiteral("HXMWD_PORT_COM1=") + pty});
    }
    // These are the outputs of the script's dump lines in the order they ran. Waitdump lines add
    // none, so the first test expects exactly eight.
    QStringList Dumps(const testsupport::ProcessResult& r) const { return testsupport::scriptDumps(r); }

    testsupport::ProgramRun m_run;
    QProcess m_sim;
};

TEST_F(ProbeScript, TheServiceCommandsOpenTheirDialogsAndTheProbeAndDisplayAnswer)
{
    // The simulator writes one line here for each request it hears, and the test reads the file
    // back at the end to count the display's range frames.
    const QString log = Path("requests.log");
    // With 125 working minutes, the display dialog is expected to show 2小时05分钟 (2 × 60 + 5). An
    // empty returned path means the simulator did not start.
    const QString pty = testsupport::startSimulator(
        m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe,display"), QStringLiteral("--log"), log,
                QStringLiteral("--working-minutes"), QStringLiteral("125")});
    ASSERT_FALSE(pty.isEmpty());
    // Each answer is awaited where its dialog shows it.
    const auto r =
        Run(testsupport::connectScript(0) +
                QStringLiteral("dump CMainFrame 130\n"
                               "command 32880\n"
                               "waitfor CDialog_WorkSet\n"
                               "dump CMainFrame 32880\n"
                               "set CDialog_WorkSet 1131 0\n"
                               "set CDialog_WorkSet 1128 1000\n"
                               "set CDialog_WorkSet 1130 1500\n"
                               "click CDialog_WorkSet 1\n"
                               "dump CDialog_WorkSet 1130\n"
                               "wait 1500\n" // the answer is judged when the dialog's 300 ms timer ends
                               "command 32880\n"
                               "dump CMainFrame 32880\n"
                               "command 32899\n"
                               "waitfor CDialog_TimeJY\n"
                               "click CDialog_TimeJY 1127\n"
                               "waitdump CDialog_TimeJY 1123 30000 %1\n"
                               "dump CDialog_TimeJY 1123\n"
                               "close CDialog_TimeJY\n"
                               "command 32887\n"
                               "waitfor CDialog_LiuLiangTest\n"
                               "waitdump CDialog_LiuLiangTest 1084 30000 流量开关：开\n"
                               "dump CDialog_LiuLiangTest 1084\n"
                               "close CDialog_LiuLiangTest\n"
                               "command 32882\n"
                               "waitfor DisplayTginfo\n"
                               "click DisplayTginfo 1\n"
                               "waitdump DisplayTginfo 1171 30000 2小时05分钟\n"
                               "waitdump DisplayTginfo 1170 30000 1234\n"
                               "dump DisplayTginfo 1170\n"
                               "dump DisplayTginfo 1171\n"
                               "close DisplayTginfo\n"
                               "command 32862\n"
                               "quit\n")
                    .arg(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"))),
            pty);
    // stderr is printed on failure because the program's messages go there, such as the one
    // checked below.
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList dumps = Dumps(r);
    // There is one entry per plain dump line; on a mismatch both streams are printed.
    ASSERT_EQ(dumps.size(), 8) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(dumps[0], QStringLiteral("已连接COM1端口"));
    // The same command given twice toggles this item: the text ends in \t1\t1 after the first time
    // and in \t1\t0 after the second.
    EXPECT_TRUE(dumps[1].endsWith(QStringLiteral("\t1\t1"))) << dumps[1].toStdString(); // shown: marked
    // Before clicking OK, the script set 1128 to 1000 and 1130 to 1500; 999 is what the dialog
    // left in 1130.
    EXPECT_EQ(dumps[2], QStringLiteral("999")) << "moved below the upper range";
    EXPECT_TRUE(dumps[3].endsWith(QStringLiteral("\t1\t0"))) << dumps[3].toStdString(); // hidden again
    // %1 in the script was today's date in the same yyyy/MM/dd form, so the waitdump held until
    // the probe clock read back equal to the PC's.
    EXPECT_EQ(dumps[4], QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"))) << "the probe took the PC's date";
    EXPECT_EQ(dumps[5], QStringLiteral("流量开关：开"));
    EXPECT_EQ(dumps[6], QStringLiteral("1234"));
    EXPECT_EQ(dumps[7], QStringLiteral("2小时05分钟"));
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("司显设置成功"))) << r.err.toStdString();

    // Range frames to the display (address 40, command 5): the connect handshake's and the dialog's.
    int ranges = 0;
    // Each log line starts with the tab-separated address, sub-address and command. Adding a bool
    // to an int counts 0 or 1.
    for (const QByteArray& line : testsupport::readAll(log).split('\n'))
        ranges += line.startsWith("40\t46\t5\t");
    // There must be exactly two: the dialog's OK sends one range frame, and no more, on top of the
    // handshake's.
    EXPECT_EQ(ranges, 2);
}

// Blocks are numbered from 0, and there are 33 answers in all (blocks 0..31 and end block 32). So
// the lost answer is the last data block, and only the end block follows it.
TEST_F(ProbeScript, ALostCoefficientBlockStallsTheReadAndLeavesItsDialogClosable)
{
    // The 32nd coefficient answer is block 31.
    const QString pty = testsupport::startSimulator(
        m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe"), QStringLiteral("--drop"),
                QStringLiteral("01,49,32")});
    ASSERT_FALSE(pty.isEmpty());
    // The bar stops at its end with the answer after the lost one; the watchdog,
    // ticking every 2 s, gives up at the second tick without a block, and only
    // then may the dialog close.
    const auto r =
        Run(testsupport::connectScript(0) + QStringLiteral("command 32886\n"
                                                           "waitfor ReadCompensateFileDlg\n"
                                                           "waitdump ReadCompensateFileDlg 1062 60000 200\n"
                                                           "wait 4500\n"
                                                           "close ReadCompensateFileDlg\n"
                                                           "wait 200\n"
                                                           "command 32886\n"
                                                           "command 32862\n"
                                                           "quit\n"),
            pty);
    // After the failed read, the closed dialog and the read command given again, the program must
    // still quit with 0.
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The 4500 ms wait covers two 2 s watchdog ticks. A second report, whether from the stalled
    // read or from the command given again after the close, would make the count 2.
    EXPECT_EQ(QString::fromUtf8(r.err).count(QStringLiteral("通讯失败，请重新读取！")), 1) << r.err.toStdString();
}

} // namespace
