// UI script lines and the program options that carry them.
#include "mainframe/uiscript.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using A = UiScriptAction;

// Fills only the fields an action uses and leaves the rest empty or zero, so an expected step
// compares equal to a parsed one field by field. The line is fixed at 7 to match the line number
// the parsing test passes in.
UiScriptStep Step(A action, QString target = {}, QString control = {}, QString text = {}, int number = 0,
                  int column = 0)
{
    UiScriptStep s;
    s.action = action;
    s.line = 7;
    s.target = std::move(target);
    s.control = std::move(control);
    s.text = std::move(text);
    s.number = number;
    s.column = column;
    return s;
}

TEST(UiScript, ParsesEveryAction)
{
    // Each case pairs a raw line with the exact step it must produce; the UTF-8 cases check that
    // non-ASCII text and tabs pass through unchanged.
    const struct {
        const char* line;
        UiScriptStep step;
    } cases[] = {
        {"command 32926", Step(A::Command, {}, "32926", {}, 32926)},
        {"  wait\t250  ", Step(A::Wait, {}, {}, {}, 250)},
        {"waitfor CDepthcontrol", Step(A::WaitFor, "CDepthcontrol", {}, {}, kDefaultWaitForMs)},
        {"waitfor PressJz 800", Step(A::WaitFor, "PressJz", {}, {}, 800)},
        {"waitgone PrintProgress", Step(A::WaitGone, "PrintProgress", {}, {}, kDefaultWaitForMs)},
        {"waitgone PrintProgress 60000", Step(A::WaitGone, "PrintProgress", {}, {}, 60000)},
        // The line waited for is the rest of the line, the dump's tabs kept.
        {"waitdump CMainFrame 130 60000 Connected COM1",
         Step(A::WaitDump, "CMainFrame", "130", "Connected COM1", 60000)},
        {"waitdump pane:0,3 1154 90000 井斜\t10.50\t±0.05",
         Step(A::WaitDump, "pane:0,3", "1154", "井斜\t10.50\t±0.05", 90000)},
        // The value is the rest of the line, inner and trailing blanks kept, line break dropped.
        {"set PressJz 1066 井深  12.5 m \r", Step(A::Set, "PressJz", "1066", "井深  12.5 m ")},
        {"set PressJz 1066", Step(A::Set, "PressJz", "1066", "")},
        {"click PressJz 1", Step(A::Click, "PressJz", "1")},
        {"select CDialogTab 1003 4", Step(A::Select, "CDialogTab", "1003", {}, 4, 0)},
        {"select CDialogTab 1003 4 2", Step(A::Select, "CDialogTab", "1003", {}, 4, 2)},
        {"dump CMainFrame 130", Step(A::Dump, "CMainFrame", "130")},
        {"dump pane:0,3 1001", Step(A::Dump, "pane:0,3", "1001")},
        {"dump pane:1,0", Step(A::Dump, "pane:1,0")},
        {"screenshot /tmp/a.png", Step(A::Screenshot, {}, {}, "/tmp/a.png")},
        {"screenshot a.png pane:0,1", Step(A::Screenshot, "pane:0,1", {}, "a.png")},
        {"close CDepthcontrol", Step(A::Close, "CDepthcontrol")},
        {"quit", Step(A::Quit)},
    };
    for (const auto& c : cases) {
        UiScriptError error;
        const auto step = ParseUiScriptLine(QString::fromUtf8(c.line), 7, &error);
        // ASSERT stops the loop at the first line that fails to parse and prints the parser's
        // reason for it.
        ASSERT_TRUE(step) << c.line << ": " << error.why.toStdString();
        EXPECT_EQ(*step, c.step) << c.line;
    }
}

// Blank lines, whitespace-only lines and lines starting with '#', even after indentation, give no
// step. They also leave error.why empty, which is how a caller tells a skipped line from a refused
// one.
TEST(UiScript, SkipsBlankAndCommentLines)
{
    for (const char* line : {"", "   \t", "# command 1", "  #comment"}) {
        UiScriptError error;
        EXPECT_FALSE(ParseUiScriptLine(QString::fromLatin1(line), 3, &error)) << line;
        EXPECT_TRUE(error.why.isEmpty()) << line;
    }
}

// Action names are case sensitive, so "Command" is unknown. A wrong argument count gives the
// action's usage text. A negative time counts as not a whole number. Pane targets must read
// pane:ROW,COLUMN.
TEST(UiScript, RefusesBadLinesSayingWhy)
{
    const struct {
        const char* line;
        const char* why;
    } cases[] = {
        {"frobnicate 3", "unknown action \"frobnicate\""},
        {"Command 1", "unknown action \"Command\""},
        {"command", "usage: command ID"},
        {"command 1 2", "usage: command ID"},
        {"command ID_FILE_OPEN", "command id \"ID_FILE_OPEN\" is not a whole number"},
        {"wait -5", "time \"-5\" is not a whole number"},
        {"waitfor PressJz soon", "time \"soon\" is not a whole number"},
        {"waitfor", "usage: waitfor DIALOG [MS]"},
        {"waitgone PrintProgress soon", "time \"soon\" is not a whole number"},
        {"waitdump CMainFrame 130 60000", "usage: waitdump TARGET CONTROL MS TEXT"},
        {"waitdump CMainFrame 130 soon Connected", "time \"soon\" is not a whole number"},
        {"waitdump pane:x 1154 10 a", "bad pane \"pane:x\", expected pane:ROW,COLUMN"},
        {"set PressJz", "usage: set DIALOG CONTROL VALUE"},
        {"click PressJz", "usage: click DIALOG CONTROL"},
        {"click PressJz 1 2", "usage: click DIALOG CONTROL"},
        {"select CDialogTab 1003", "usage: select DIALOG CONTROL ROW [COL]"},
        {"select CDialogTab 1003 x", "row \"x\" is not a whole number"},
        {"select CDialogTab 1003 1 y", "column \"y\" is not a whole number"},
        {"dump", "usage: dump DIALOG|CMainFrame|pane:R,C [CONTROL]"},
        {"dump pane:0 1001", "bad pane \"pane:0\", expected pane:ROW,COLUMN"},
        {"screenshot", "usage: screenshot FILE [DIALOG|pane:R,C]"},
        {"screenshot a.png pane:x,1", "bad pane \"pane:x,1\", expected pane:ROW,COLUMN"},
        {"close", "usage: close DIALOG"},
        {"quit now", "usage: quit"},
    };
    for (const auto& c : cases) {
        UiScriptError error;
        EXPECT_FALSE(ParseUiScriptLine(QString::fromUtf8(c.line), 12, &error)) << c.line;
        // The whole error must match, so the reported line must be the 12 passed in, not a count
        // of its own.
        EXPECT_EQ(error, (UiScriptError{12, QString::fromUtf8(c.why)}))
            << c.line << " -> " << error.why.toStdString();
    }
}

TEST(UiScript, ScriptNumbersLinesAndStopsAtTheFirstError)
{
    const UiScriptParse good = ParseUiScript(QStringLiteral("# open\r\ncommand 32926\r\n\r\nwait 10\r\n"));
    ASSERT_FALSE(good.error);
    ASSERT_EQ(good.steps.size(), 2u);
    EXPECT_EQ(good.steps[0].line, 2);
    EXPECT_EQ(good.steps[1].line, 4);

    const UiScriptParse bad = ParseUiScript(QStringLiteral("wait 1\n\nwiat 2\nfoo\n"));
    ASSERT_TRUE(bad.error);
    EXPECT_EQ(bad.error->line, 3);
    EXPECT_TRUE(bad.steps.empty());
}

// Options become steps in the order given: the first --command, then the script's steps with their
// script line numbers, then the second --command. The --screenshot, although given first, is moved
// to the end and followed by Exit. --root adds no step. Both "--opt value" and "--opt=value" forms
// are accepted.
TEST(UiScript, CommandLineKeepsOrderAndEndsWithTheScreenshot)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("a.txt"));
    ASSERT_TRUE(testsupport::writeAll(script, "dump CMainFrame 130\nquit\n"));

    const UiRunPlan plan = PlanUiRun(
        {QStringLiteral("hxmwd"), QStringLiteral("--screenshot"), QStringLiteral("s.png"),
         QStringLiteral("--command"), QStringLiteral("32926"), QStringLiteral("--root"), QStringLiteral("/r"),
         QStringLiteral("--script=") + script, QStringLiteral("--command=32927")});
    ASSERT_TRUE(plan.any);
    ASSERT_FALSE(plan.error);
    std::vector<std::pair<A, int>> shape;
    for (const UiScriptStep& s : plan.steps)
        shape.emplace_back(s.action, s.action == A::Command ? s.number : s.line);
    const std::vector<std::pair<A, int>> expected{{A::Command, 32926}, {A::Dump, 1},       {A::Quit, 2},
                                                  {A::Command, 32927}, {A::Screenshot, 0}, {A::Exit, 0}};
    EXPECT_EQ(shape, expected);
    // The screenshot file is held in text, and the target stays empty because the option names no
    // dialog or pane.
    EXPECT_EQ(plan.steps[4].text, QStringLiteral("s.png"));
    EXPECT_TRUE(plan.steps[4].target.isEmpty());
}

TEST(UiScript, CommandLineErrors)
{
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.txt"));
    ASSERT_TRUE(testsupport::writeAll(bad, "wait 1\nclick X\n"));
    const struct {
        QStringList args;
        int line;
        const char* why;
    } cases[] = {
        {{"--command", "abc"}, 0, "--command \"abc\" is not a whole number"},
        {{"--command"}, 0, "--command needs a value"},
        {{"--script", dir.filePath("none.txt")}, 0, "cannot read script "},
        {{"--command", "1", "--script", bad}, 2, "usage: click DIALOG CONTROL"},
    };
    for (const auto& c : cases) {
        const UiRunPlan plan = PlanUiRun(QStringList{QStringLiteral("hxmwd")} + c.args);
        EXPECT_TRUE(plan.any);
        ASSERT_TRUE(plan.error) << c.why;
        EXPECT_EQ(plan.error->line, c.line) << c.why;
        EXPECT_TRUE(plan.error->why.startsWith(QString::fromUtf8(c.why))) << plan.error->why.toStdString();
        EXPECT_TRUE(plan.steps.empty());
    }
    // An argument list with no UI option, here only --root, plans nothing, so any is false.
    EXPECT_FALSE(PlanUiRun({QStringLiteral("hxmwd"), QStringLiteral("--root"), QStringLiteral("/r")}).any);
}

} // namespace
