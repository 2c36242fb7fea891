// The UI script runner over a small frame that follows the contract, run as a
// program: what dumps print, pictures of panes, and every refused step ending
// the program with status 3 and the line that failed.
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

namespace {

// Runs the fixture with no real display, so the tests need no screen.
const QStringList kOffscreen{QStringLiteral("QT_QPA_PLATFORM=offscreen")};

// The runner's lines on stderr, without what the platform plugin says.
QByteArray ScriptLines(const QByteArray& err)
{
    // Keeps only lines starting with "SCRIPT" and a tab, so an empty result means no step was
    // refused.
    QByteArray lines;
    for (const QByteArray& line : err.split('\n'))
        if (line.startsWith("SCRIPT\t"))
            lines += line + '\n';
    return lines;
}

// Writes the script to script.txt in dir, then runs the fixture program with --script and that
// path, followed by any extra arguments, and with the offscreen platform plus any extra
// environment.
testsupport::ProcessResult RunScript(const QTemporaryDir& dir, const QByteArray& script,
                                     QStringList extra = {}, QStringList env = {})
{
    const QString path = dir.filePath(QStringLiteral("script.txt"));
    testsupport::writeAll(path, script);
    return testsupport::runProgram(QStringLiteral(HXMWD_SCRIPT_FIXTURE),
                                   QStringList{QStringLiteral("--script"), path} + extra, kOffscreen + env);
}

TEST(UiScriptRunner, DumpsControlsCommandsAndPanesThroughAModalDialog)
{
    QTemporaryDir dir;
    // Every dump goes to stdout. A command prints its text without the "&", then enabled and
    // checked, a combo its index and text, and a table a "#" line with its row count before one
    // line per row.
    const auto r = RunScript(dir, "# status and commands before\n"
                                  "dump CMainFrame 130\n"
                                  "dump CMainFrame 32926\n"
                                  "dump CMainFrame 32927\n"
                                  "dump CMainFrame 32862\n"
                                  "command 32926\n"
                                  "waitfor CTestDialog\n"
                                  "set CTestDialog 1066 井深 12.5\n"
                                  "set CTestDialog 1001 1\n"
                                  "set CTestDialog 1002 2\n"
                                  "select CTestDialog 1003 1\n"
                                  "dump CTestDialog 1066\n"
                                  "dump CTestDialog 1001\n"
                                  "dump CTestDialog 1002\n"
                                  "dump CTestDialog 1003\n"
                                  "dump CTestDialog 1\n"
                                  "dump pane:0,3\n"
                                  "click CTestDialog 1\n"
                                  "# the command's handler has taken the dialog's values\n"
                                  "dump CMainFrame 130\n"
                                  "quit\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    // Empty, since no step in this script may be refused.
    EXPECT_EQ(ScriptLines(r.err), QByteArray());
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("DUMP\t未连接\n"
                                                       "DUMP\tGamma mode\t1\t0\n"
                                                       "DUMP\tDial mode\t0\t0\n"
                                                       "DUMP\tConnect\t1\t1\n"
                                                       "DUMP\t井深 12.5\n"
                                                       "DUMP\tRecord\t1\t1\n"
                                                       "DUMP\t2\tCOM3\n"
                                                       "DUMP\t#\t3\n"
                                                       "DUMP\tTilt\t3.5\n"
                                                       "DUMP\tAzimuth\t120.25\n"
                                                       "DUMP\tGTF\ta\\tb\n"
                                                       "DUMP\tOK\t1\t0\n"
                                                       "DUMP\t#\t2\n"
                                                       "DUMP\tTilt\t3.5\n"
                                                       "DUMP\tGTF\t120\n"
                                                       "DUMP\t井深 12.5|1|2|1\n"));
}

TEST(UiScriptRunner, WaitdumpGoesOnOnceALineReadsTheText)
{
    QTemporaryDir dir;
    // The first waitdump is met at once, because the runner has already applied the command
    // update; the second waits up to 60 s for the answer that arrives after 300 ms.
    const auto r = RunScript(dir, "waitdump CMainFrame 32862 1000 Connect\t1\t1\n"
                                  "command 32928\n"
                                  "waitdump CMainFrame 130 60000 已连接\n"
                                  "dump CMainFrame 130\n"
                                  "quit\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(ScriptLines(r.err), QByteArray());
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("DUMP\t已连接\n"));
}

TEST(UiScriptRunner, SavesPanesAndTheFrame)
{
    QTemporaryDir dir;
    const QString pane = dir.filePath(QStringLiteral("pane.png"));
    const QString dialog = dir.filePath(QStringLiteral("dialog.png"));
    const QString frame = dir.filePath(QStringLiteral("frame.png"));
    // The script has no quit; with --screenshot given, the run still ends with status 0 after
    // saving the whole frame.
    const auto r = RunScript(dir,
                             QStringLiteral("screenshot %1 pane:0,2\n"
                                            "command 32926\n"
                                            "screenshot %2 CTestDialog\n"
                                            "click CTestDialog 2\n")
                                 .arg(pane, dialog)
                                 .toUtf8(),
                             {QStringLiteral("--screenshot"), frame});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    // A pane picture has the pane's own geometry, 240 by 160.
    EXPECT_EQ(QImage(pane).size(), QSize(240, 160));
    EXPECT_FALSE(QImage(dialog).isNull());
    const QImage whole(frame);
    // The frame's picture is at least as large as its fixed central widget.
    EXPECT_GE(whole.width(), 480);
    EXPECT_GE(whole.height(), 200);
}

TEST(UiScriptRunner, ARefusedQuitGoesOnAndTheScreenshotRunStillEnds)
{
    QTemporaryDir dir;
    const QString frame = dir.filePath(QStringLiteral("frame.png"));
    // The quit comes first, yet the dump after it is still printed because the close is refused.
    const auto r = RunScript(dir, "quit\ndump CMainFrame 130\n", {QStringLiteral("--screenshot"), frame},
                             {QStringLiteral("FIXTURE_REFUSE_CLOSE=1")});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("DUMP\t未连接\n"));
    EXPECT_FALSE(QImage(frame).isNull());
}

// Each case runs in a fresh directory and must end with status 3, exactly one SCRIPT line naming
// the failed line and its reason, and only the stdout written before the failure.
TEST(UiScriptRunner, RefusedStepsEndWithStatus3AndTheLine)
{
    const struct {
        QByteArray script;
        QStringList args;
        QByteArray err;
        QByteArray out;
    } cases[] = {
        {"wait 1\nfrobnicate\n", {}, "SCRIPT\tline 2\tunknown action \"frobnicate\"\n", ""},
        {"dump CMainFrame 130\nset CNoSuch 1066 x\n",
         {},
         "SCRIPT\tline 2\tdialog CNoSuch is not open\n",
         "DUMP\t未连接\n"},
        // Fails inside the dialog's own event loop.
        {"command 32926\ndump CTestDialog 1002\nclick CTestDialog 9999\n",
         {},
         "SCRIPT\tline 3\tno control 9999 in CTestDialog\n",
         "DUMP\t0\tCOM1\n"},
        {"command 32927\n", {}, "SCRIPT\tline 1\tcommand 32927 is disabled\n", ""},
        {"command 4242\n", {}, "SCRIPT\tline 1\tunknown command 4242\n", ""},
        {"", {"--command", "4242"}, "SCRIPT\tline 0\tunknown command 4242\n", ""},
        {"waitfor CNever 50\n", {}, "SCRIPT\tline 1\tdialog CNever did not show within 50 ms\n", ""},
        {"waitdump CMainFrame 130 50 已连接\n",
         {},
         "SCRIPT\tline 1\tCMainFrame 130 did not read \"已连接\" within 50 ms; it reads \"未连接\"\n",
         ""},
        {"waitdump CNoSuch 1066 50 x\n", {}, "SCRIPT\tline 1\tdialog CNoSuch is not open\n", ""},
        {"command 32926\nset CTestDialog 1004 x\n",
         {},
         "SCRIPT\tline 2\tcontrol 1004 of CTestDialog is disabled\n",
         ""},
        {"command 32926\nset CTestDialog 1002 7\n",
         {},
         "SCRIPT\tline 2\tcombo 1002 has no item \"7\" (3 items)\n",
         ""},
        {"command 32926\nclick CTestDialog 1066\n", {}, "SCRIPT\tline 2\tcannot click a QLineEdit\n", ""},
        {"screenshot x.png pane:0,0\n", {}, "SCRIPT\tline 1\tpane:0,0 is empty (0 x 100)\n", ""},
        {"dump pane:9,9\n", {}, "SCRIPT\tline 1\tunknown pane pane:9,9\n", ""},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const auto r = RunScript(dir, c.script, c.args);
        // The script is printed with each failure, so the failing case can be told apart.
        EXPECT_EQ(r.exitCode, 3) << c.script.constData();
        EXPECT_EQ(ScriptLines(r.err), c.err) << c.script.constData();
        EXPECT_EQ(r.out, c.out) << c.script.constData();
    }
}

} // namespace
