#pragma once
// UI scripts: the lines that drive and read the windows from outside, and the
// program options that carry them. Parsing only; the runner sits in ui/.
//
// One action a line, words separated by blanks; blank lines and lines starting
// with '#' are skipped:
//   command ID                    run a command of the main frame
//   wait MS                       let the event loop run MS milliseconds
//   waitfor DIALOG [MS]           wait until DIALOG shows (default 5000 ms)
//   waitgone DIALOG [MS]          wait until DIALOG no longer shows (default 5000 ms)
//   waitdump TARGET CONTROL MS TEXT
//                                 wait until one of the lines that `dump TARGET
//                                 CONTROL` prints reads DUMP<TAB>TEXT, at most
//                                 MS ms; TEXT is the rest of the line (tabs
//                                 between fields as the dump writes them)
//   set DIALOG CONTROL VALUE      VALUE is the rest of the line (UTF-8, may be empty)
//   click DIALOG CONTROL
//   select DIALOG CONTROL ROW [COL]
//   dump TARGET [CONTROL]         TARGET: a dialog, CMainFrame or pane:R,C; without
//                                 CONTROL the target itself
//   screenshot FILE [TARGET]      without TARGET the main frame
//   close DIALOG                  as the close box
//   quit                          as closing the program; when the frame refuses
//                                 to close, the script goes on
#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

enum class UiScriptAction {
    Command,
    Wait,
    WaitFor,
    WaitGone,
    WaitDump,
    Set,
    Click,
    Select,
    Dump,
    Screenshot,
    Close,
    Quit,
    // Ends a --screenshot run: closes the frame and quits even if the close was refused.
    Exit,
};

struct UiScriptStep {
    UiScriptAction action = UiScriptAction::Quit;
    int line = 0;    // 1-based line of its script; 0 for a step from the command line
    QString target;  // dialog class name, "CMainFrame" or "pane:R,C"
    QString control; // resource id of a control, or command id / pane id of the frame
    QString text;    // set: the value; screenshot: the file; waitdump: the line
    int number = 0;  // command: id; wait, waitfor, waitgone, waitdump: milliseconds; select: row
    int column = 0;  // select: column

    bool operator==(const UiScriptStep&) const = default;
};

inline constexpr int kDefaultWaitForMs = 5000;

struct UiScriptError {
    int line = 0;
    QString why;

    bool operator==(const UiScriptError&) const = default;
};

// Steps of a script, or the first error.
struct UiScriptParse {
    std::vector<UiScriptStep> steps;
    std::optional<UiScriptError> error;
};

// One line (without its line break); nullopt for a blank or comment line.
// `error` receives why the line is refused.
std::optional<UiScriptStep> ParseUiScriptLine(const QString& line, int lineNumber, UiScriptError* error);
UiScriptParse ParseUiScript(const QString& text);

// The program's options in the order given: each --command ID becomes a
// command step, each --script FILE the steps of that file (read as UTF-8);
// then, when --screenshot FILE was given (the last one counts), a screenshot
// of the main frame and Exit. `any` is false when none of the options is present.
struct UiRunPlan {
    bool any = false;
    std::vector<UiScriptStep> steps;
    std::optional<UiScriptError> error;
};
UiRunPlan PlanUiRun(const QStringList& arguments);

// --command, --script and --screenshot for the program's option parser, so
// that it accepts them (PlanUiRun reads them again from the arguments, in order).
QList<QCommandLineOption> UiScriptOptions();
