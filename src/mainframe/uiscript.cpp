/*
 * Turns UI scripts and command-line options into lists of steps. ParseUiScriptLine splits a line
 * into blank-separated words, finds the first word in kShapes to get the action and how many words
 * it takes, then fills a UiScriptStep by action. ParseUiScript runs it over each line and keeps no
 * steps once a line fails. PlanUiRun scans the program's arguments for --command, --script and
 * --screenshot, adds their steps in argument order, and puts a Screenshot step and then an Exit
 * step last when a screenshot is asked for. UiScriptOptions describes the same three options for a
 * command-line parser.
 */
#include "mainframe/uiscript.h"

#include <QFile>
#include <QRegularExpression>

namespace {

struct Word {
    QString text;
    // For the last word this is the line's length, so restAfter then yields an empty text.
    qsizetype end = 0; // index just past the word in the line
};

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The first `count` words of the line, each with where it ends.
std::vector<Word> Words(const QString& line, std::size_t count)
{
    std::vector<Word> words;
    qsizetype i = 0;
    // Stops after `count` words, so any words after them are never read; for "set dlg ed hello
    // world" and a count of 3 the words are set, dlg and ed, and ed ends at 10.
    while (words.size() < count) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i == line.size())
            break;
        const qsizetype start = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        words.push_back({line.mid(start, i - start), i});
    }
    return words;
}

std::optional<int> Number(const QString& word)
{
    // At most nine digits, so toInt cannot overflow an int. Signs, blanks and an empty word all
    // fail.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(word).hasMatch())
        return std::nullopt;
    return word.toInt();
}

bool IsTargetName(const QString& word)
{
    static const QRegularExpression pane(QStringLiteral("^pane:[0-9]+,[0-9]+$"));
    // Any word not starting with "pane:" passes, the empty word included; a pane name must be
    // exactly pane:ROW,COLUMN in digits.
    return !word.startsWith(QLatin1String("pane:")) || pane.match(word).hasMatch();
}

struct Shape {
    const char* keyword;
    UiScriptAction action;
    // required and optional count the words after the keyword, so `most` in ParseUiScriptLine is
    // derived from them.
    int required; // words after the keyword
    int optional;
    const char* usage;
};

// `set` and `waitdump` take the rest of the line as their text and are handled apart.
constexpr Shape kShapes[] = {
    {"command", UiScriptAction::Command, 1, 0, "command ID"},
    {"wait", UiScriptAction::Wait, 1, 0, "wait MS"},
    {"waitfor", UiScriptAction::WaitFor, 1, 1, "waitfor DIALOG [MS]"},
    {"waitgone", UiScriptAction::WaitGone, 1, 1, "waitgone DIALOG [MS]"},
    {"waitdump", UiScriptAction::WaitDump, 4, 0, "waitdump TARGET CONTROL MS TEXT"},
    {"set", UiScriptAction::Set, 2, 0, "set DIALOG CONTROL VALUE"},
    {"click", UiScriptAction::Click, 2, 0, "click DIALOG CONTROL"},
    {"select", UiScriptAction::Select, 3, 1, "select DIALOG CONTROL ROW [COL]"},
    {"dump", UiScriptAction::Dump, 1, 1, "dump DIALOG|CMainFrame|pane:R,C [CONTROL]"},
    {"screenshot", UiScriptAction::Screenshot, 1, 1, "screenshot FILE [DIALOG|pane:R,C]"},
    {"close", UiScriptAction::Close, 1, 0, "close DIALOG"},
    {"quit", UiScriptAction::Quit, 0, 0, "quit"},
};

} // namespace

std::optional<UiScriptStep> ParseUiScriptLine(const QString& rawLine, int lineNumber, UiScriptError* error)
{
    QString line = rawLine;
    // Splitting on '\n' leaves a '\r' on CRLF lines; without this chop it would end up in the last
    // word or in a set value.
    while (line.endsWith(QLatin1Char('\r')) || line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    const std::vector<Word> head = Words(line, 1);
    // A blank line or a '#' comment gives nullopt without touching `error`; ParseUiScript tells it
    // apart from a failure only by the error's line.
    if (head.empty() || head[0].text.startsWith(QLatin1Char('#')))
        return std::nullopt;

    auto fail = [&](const QString& why) -> std::optional<UiScriptStep> {
        if (error)
            *error = {lineNumber, why};
        return std::nullopt;
    };

    const Shape* shape = nullptr;
    // There is no break, so if two entries shared a keyword, the later one would win.
    for (const Shape& s : kShapes)
        if (head[0].text == QLatin1String(s.keyword))
            shape = &s;
    if (!shape)
        return fail(QStringLiteral("unknown action \"%1\"").arg(head[0].text));
    const QString usage = QStringLiteral("usage: %1").arg(QLatin1String(shape->usage));

    UiScriptStep step;
    step.action = shape->action;
    step.line = lineNumber;

    const bool restIsValue =
        shape->action == UiScriptAction::Set || shape->action == UiScriptAction::WaitDump;
    // Set and WaitDump read just their required words, because restAfter takes the rest as text.
    // The others read one word beyond the most allowed so that an extra word is seen: click gives
    // 1 + 2 + 0 + 1 = 4, and "click d c x" then has 3 words given, over the limit of 2.
    const std::size_t most = 1 + shape->required + (restIsValue ? 0 : shape->optional + 1);
    const std::vector<Word> words = Words(line, most);
    const int given = static_cast<int>(words.size()) - 1;
    if (given < shape->required || (!restIsValue && given > shape->required + shape->optional))
        return fail(usage);
    // A missing optional word comes back as a null QString, so dump without a control leaves
    // step.control empty.
    auto word = [&](int i) { return i <= given ? words[i].text : QString(); };

    // This sets the error message but only returns nullopt; each caller must return at once so the
    // step is not kept.
    auto number = [&](int i, const char* what) -> std::optional<int> {
        const auto n = Number(word(i));
        if (!n)
            fail(QStringLiteral("%1 \"%2\" is not a whole number").arg(QLatin1String(what), word(i)));
        return n;
    };
    // Everything after the blanks that follow word i.
    auto restAfter = [&](int i) {
        qsizetype at = words[static_cast<std::size_t>(i)].end;
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        return line.mid(at);
    };

    switch (shape->action) {
    case UiScriptAction::Command: {
        const auto id = number(1, "command id");
        if (!id)
            return std::nullopt;
        step.number = *id;
        step.control = word(1);
        break;
    }
    case UiScriptAction::Wait: {
        const auto ms = number(1, "time");
        if (!ms)
            return std::nullopt;
        step.number = *ms;
        break;
    }
    case UiScriptAction::WaitFor:
    case UiScriptAction::WaitGone: {
        step.target = word(1);
        // Used when the time word is missing; a given time must pass Number.
        step.number = kDefaultWaitForMs;
        if (given == 2) {
            const auto ms = number(2, "time");
            if (!ms)
                return std::nullopt;
            step.number = *ms;
        }
        break;
    }
    case UiScriptAction::WaitDump: {
        step.target = word(1);
        step.control = word(2);
        const auto ms = number(3, "time");
        if (!ms)
            return std::nullopt;
        step.number = *ms;
        step.text = restAfter(3);
        break;
    }
    case UiScriptAction::Set:
        step.target = word(1);
        step.control = word(2);
        step.text = restAfter(2); // the value
        break;
    case UiScriptAction::Click:
        step.target = word(1);
        step.control = word(2);
        break;
    case UiScriptAction::Select: {
        step.target = word(1);
        step.control = word(2);
        const auto row = number(3, "row");
        if (!row)
            return std::nullopt;
        step.number = *row;
        if (given == 4) {
            const auto column = number(4, "column");
            if (!column)
                return std::nullopt;
            step.column = *column;
        }
        break;
    }
    case UiScriptAction::Dump:
        step.target = word(1);
        step.control = word(2);
        break;
    case UiScriptAction::Screenshot:
        // The file comes first and the target is optional, so a screenshot without a target has an
        // empty target.
        step.text = word(1);
        step.target = word(2);
        break;
    case UiScriptAction::Close:
        step.target = word(1);
        break;
    case UiScriptAction::Quit:
    // Exit has no entry in kShapes, so parsing a line never produces it; only PlanUiRun adds it.
    case UiScriptAction::Exit:
        break;
    }
    // Checked for every action; an empty target passes, so actions without one never fail here.
    if (!IsTargetName(step.target))
        return fail(QStringLiteral("bad pane \"%1\", expected pane:ROW,COLUMN").arg(step.target));
    return step;
}

UiScriptParse ParseUiScript(const QString& text)
{
    UiScriptParse parse;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        UiScriptError error;
        // Script lines are numbered from 1, so a line of 0 marks that no failure was reported.
        error.line = 0;
        const auto step = ParseUiScriptLine(lines[i], i + 1, &error);
        if (error.line != 0) {
            parse.error = error;
            parse.steps.clear();
            return parse;
        }
        if (step)
            parse.steps.push_back(*step);
    }
    return parse;
}

namespace {

enum class Option { None, Command, Script, Screenshot };

// "--name VALUE" or "--name=VALUE"; returns the option and its value.
std::pair<Option, std::optional<QString>> OptionAt(const QStringList& args, int& i)
{
    static const std::pair<const char*, Option> names[] = {
        {"command", Option::Command}, {"script", Option::Script}, {"screenshot", Option::Screenshot}};
    const QString& arg = args[i];
    for (const auto& [name, option] : names) {
        const QString flag = QStringLiteral("--") + QLatin1String(name);
        if (arg == flag) {
            // A flag as the last argument has no value; the caller then reports that it needs one.
            if (i + 1 >= args.size())
                return {option, std::nullopt};
            // Moves i onto the value, so the caller's loop does not read the value again as an
            // option.
            return {option, args[++i]};
        }
        if (arg.startsWith(flag + QLatin1Char('=')))
            return {option, arg.mid(flag.size() + 1)};
    }
    return {Option::None, std::nullopt};
}

} // namespace

UiRunPlan PlanUiRun(const QStringList& arguments)
{
    UiRunPlan plan;
    std::optional<QString> screenshot;
    auto fail = [&](const QString& why) {
        plan.error = UiScriptError{0, why};
        plan.steps.clear();
        return plan;
    };
    // arguments[0] is the program.
    for (int i = 1; i < arguments.size(); ++i) {
        const auto [option, value] = OptionAt(arguments, i);
        // Arguments that are not one of the three options are skipped, not rejected.
        if (option == Option::None)
            continue;
        // Set for every known option, even one that then fails.
        plan.any = true;
        if (!value || value->isEmpty())
            return fail(QStringLiteral("%1 needs a value").arg(arguments[i]));
        switch (option) {
        case Option::Command: {
            const auto id = Number(*value);
            if (!id)
                return fail(QStringLiteral("--command \"%1\" is not a whole number").arg(*value));
            UiScriptStep step;
            step.action = UiScriptAction::Command;
            step.number = *id;
            step.control = *value;
            plan.steps.push_back(step);
            break;
        }
        case Option::Script: {
            QFile file(*value);
            if (!file.open(QIODevice::ReadOnly))
                return fail(QStringLiteral("cannot read script %1: %2").arg(*value, file.errorString()));
            UiScriptParse parse = ParseUiScript(QString::fromUtf8(file.readAll()));
            if (parse.error) {
                plan.error = parse.error;
                plan.steps.clear();
                return plan;
            }
            // A script's steps go after steps from earlier options, so --command and --script run
            // in the order given.
            plan.steps.insert(plan.steps.end(), parse.steps.begin(), parse.steps.end());
            break;
        }
        case Option::Screenshot:
            // A later --screenshot replaces an earlier one; only one screenshot is taken.
            screenshot = *value;
            break;
        case Option::None:
            break;
        }
    }
    // The screenshot and the Exit step come after all other steps, whatever the arguments' order.
    if (screenshot) {
        UiScriptStep shot;
        shot.action = UiScriptAction::Screenshot;
        shot.text = *screenshot;
        plan.steps.push_back(shot);
        UiScriptStep exit;
        exit.action = UiScriptAction::Exit;
        plan.steps.push_back(exit);
    }
    return plan;
}

QList<QCommandLineOption> UiScriptOptions()
{
    // These only describe the options for a parser's help; PlanUiRun reads the raw arguments
    // itself.
    return {
        QCommandLineOption(QStringLiteral("command"),
                           QStringLiteral("Run the menu command ID once the window is up."),
                           QStringLiteral("ID")),
        QCommandLineOption(QStringLiteral("script"),
                           QStringLiteral("Run the UI script FILE once the window is up."),
                           QStringLiteral("FILE")),
        QCommandLineOption(QStringLiteral("screenshot"),
                           QStringLiteral("Save the main window to FILE once idle, then quit."),
                           QStringLiteral("FILE")),
    };
}
