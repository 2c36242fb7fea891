/*
 * Runs the command-line UI plan step by step against the main frame's actions and the windows that
 * are shown. Dumps go to stdout and failures to stderr. StartUiScripts builds the plan and parents
 * a UiScriptRunner to the frame. RunStep takes the next step and dispatches it by action; each
 * handler then either schedules the following step through Continue, or ends the run through Fail
 * or a quit. Steps that may open a modal dialog go through Act. Waiting steps poll every kPollMs
 * until their condition holds or their limit in ms passes, and once the steps run out nothing more
 * is scheduled.
 */
#include "mainframe/ui/scriptrunner.h"

#include "mainframe/uiscript.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>

namespace {

// The poll interval in ms for waitfor, waitgone, waitdump, the sheet-import hold and Act's modal
// watch.
constexpr int kPollMs = 10;
// The event loop's exit status after a failing step.
constexpr int kFailStatus = 3;
// The main frame's objectName; an empty target also means the frame.
const char kMainFrameName[] = "CMainFrame";

// Takes the text by value, so the replace chain changes only the copy. This keeps a dump one line,
// with tabs left free to separate fields.
QString Escaped(QString text)
{
    return text.replace(QLatin1Char('\t'), QLatin1String("\\t"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"));
}

// "&Open" -> "Open", "&&" -> "&".
QString WithoutMnemonics(const QString& text)
{
    // For example, "&Save && Exit&" gives "Save & Exit": a lone '&' is dropped, and "&&" keeps one
    // '&' because ++i skips the second.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&'))
                out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

void PrintLine(std::FILE* stream, const QString& line)
{
    // The newline is added before the UTF-8 conversion. The flush after each line lets a reader
    // see it even when the process ends through exit().
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

QString ClassOf(const QObject* o)
{
    return QString::fromLatin1(o->metaObject()->className());
}

bool HasMethod(const QObject* o, const char* signature)
{
    // The signature must be in Qt's normalized form, such as "UpdateCommandUI()".
    return o->metaObject()->indexOfMethod(signature) >= 0;
}

QString Flag(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

// The rows the view shows: hidden rows and columns left out, a list view's one column.
QStringList ViewRows(const QAbstractItemView* view)
{
    QStringList rows;
    const QAbstractItemModel* model = view->model();
    // A view without a model dumps no rows.
    if (!model)
        return rows;
    const QModelIndex root = view->rootIndex();
    const auto* table = qobject_cast<const QTableView*>(view);
    const auto* tree = qobject_cast<const QTreeView*>(view);
    const auto* list = qobject_cast<const QListView*>(view);
    std::vector<int> columns;
    // A list view shows only its model column. Tables and trees list every column they do not
    // hide; any other view lists all columns.
    if (list) {
        columns.push_back(list->modelColumn());
    } else {
        for (int c = 0; c < model->columnCount(root); ++c)
            if (!(table && table->isColumnHidden(c)) && !(tree && tree->isColumnHidden(c)))
                columns.push_back(c);
    }
    // Only rows directly under the root index are listed, so a tree's child rows are not dumped.
    for (int r = 0; r < model->rowCount(root); ++r) {
        if ((table && table->isRowHidden(r)) || (tree && tree->isRowHidden(r, root)) ||
            (list && list->isRowHidden(r)))
            continue;
        QStringList cells;
        for (int c : columns)
            cells << Escaped(model->index(r, c, root).data(Qt::DisplayRole).toString());
        rows << cells.join(QLatin1Char('\t'));
    }
    return rows;
}

class UiScriptRunner final : public QObject {
public:
    // The runner is parented to the frame, so it is destroyed with the frame.
    UiScriptRunner(QMainWindow* frame, UiRunPlan plan)
        : QObject(frame), m_frame(frame), m_plan(std::move(plan))
    {
    }

    void Start() { Continue(0); }

private:
    // Every step starts from the event loop, never from inside the previous one.
    void Continue(int delayMs = 0)
    {
        // Because this is the timer's context, a pending step is dropped if the runner is
        // destroyed first.
        QTimer::singleShot(delayMs, this, [this] { RunStep(); });
    }

    void Fail(int line, const QString& why)
    {
        // Setting m_stopped makes any timers still pending do nothing; exit() then ends the event
        // loop with status 3.
        m_stopped = true;
        PrintLine(stderr, QStringLiteral("SCRIPT\tline %1\t%2").arg(line).arg(Escaped(why)));
        QCoreApplication::exit(kFailStatus);
    }
    void Fail(const QString& why) { Fail(m_step.line, why); }

    // Printed, or kept for a waitdump while it looks.
    void Dump(const QStringList& fields)
    {
        const QString line = fields.join(QLatin1Char('\t'));
        // While a waitdump looks, lines are collected without the DUMP prefix so they can be
        // compared with the step's text.
        if (m_capture)
            m_capture->append(line);
        else
            PrintLine(stdout, QStringLiteral("DUMP\t") + line);
    }

    static bool SheetImportShown()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(), [](const QWidget* w) {
            return w->isVisible() && w->objectName() == QLatin1String("SheetImportProgress");
        });
    }

    void RunStep()
    {
        // After a failure or a quit, late timers return here without running anything.
        if (m_stopped)
            return;
        // A plan error, such as a bad script line, is reported with its own line number before any
        // step runs.
        if (m_plan.error) {
            Fail(m_plan.error->line, m_plan.error->why);
            return;
        }
        // When every step has run, nothing is scheduled and the program keeps running.
        if (m_next >= m_plan.steps.size())
            return;
        // A sheet import's bar is window-modal: as for the engineer, the next step
        // waits until the read under it has ended and its rows are taken, unless it
        // is a step on the bar itself (its Cancel, 2).
        if (SheetImportShown() && m_plan.steps[m_next].target != QLatin1String("SheetImportProgress")) {
            // The step is not taken, so the same step is tried again after the poll interval.
            Continue(kPollMs);
            return;
        }
        // The step is copied and the index advanced before it runs. Fail then names this step, and
        // a RunStep re-entered from a dialog's loop takes the next one.
        m_step = m_plan.steps[m_next++];
        switch (m_step.action) {
        case UiScriptAction::Command:
            RunCommand();
            break;
        case UiScriptAction::Wait:
            // For wait, number is the delay in ms.
            Continue(m_step.number);
            break;
        case UiScriptAction::WaitFor:
        case UiScriptAction::WaitGone: {
            QElapsedTimer since;
            // The timer starts once, and each poll measures against the step's start.
            since.start();
            WaitFor(since);
            break;
        }
        case UiScriptAction::WaitDump: {
            QElapsedTimer since;
            since.start();
            WaitDump(since);
            break;
        }
        case UiScriptAction::Set:
            RunSet();
            break;
        case UiScriptAction::Click:
            RunClick();
            break;
        case UiScriptAction::Select:
            RunSelect();
            break;
        case UiScriptAction::Dump:
            RunDump();
            break;
        case UiScriptAction::Screenshot:
            RunScreenshot();
            break;
        case UiScriptAction::Close:
            // Dialog has already failed when the target is missing. Closing goes through Act, so a
            // modal dialog shown while closing does not hold the script.
            if (QWidget* dialog = Dialog())
                Act([dialog = QPointer<QWidget>(dialog)] {
                    if (dialog)
                        dialog->close();
                });
            break;
        // exit(), not quit(): quit() would close every window again, asking the
        // frame's closing questions a second time, and may be refused.
        case UiScriptAction::Quit:
            if (m_frame->close()) {
                m_stopped = true;
                QCoreApplication::exit(0);
            } else {
                Continue(); // the closing was refused, as the engineer may
            }
            break;
        case UiScriptAction::Exit:
            // The result of close() is not checked: the run ends either way.
            m_stopped = true;
            m_frame->close();
            QCoreApplication::exit(0);
            break;
        }
    }

    // Runs an action that may open a modal dialog: the script goes on when the
    // action returns or when a new modal dialog shows, whichever comes first.
    void Act(const std::function<void()>& action)
    {
        // The serial marks this call. Whichever comes first, the watch seeing a new modal or the
        // action returning, clears m_pendingAct and continues; the other then finds it changed, so
        // the script continues once.
        const quint64 serial = ++m_actSerial;
        m_pendingAct = serial;
        // A modal dialog that was already open is not taken for a new one.
        const QPointer<QWidget> modalBefore = QApplication::activeModalWidget();
        const QPointer<UiScriptRunner> self(this);
        // The timer lives on this stack frame, so it fires only while action() runs a nested event
        // loop. That is also why it can be captured by reference.
        QTimer watch;
        watch.setInterval(kPollMs);
        connect(&watch, &QTimer::timeout, &watch, [self, &watch, serial, modalBefore] {
            QWidget* modal = QApplication::activeModalWidget();
            if (self && self->m_pendingAct == serial && modal && modal != modalBefore.data() &&
                modal->isVisible()) {
                self->m_pendingAct = 0;
                watch.stop();
                self->Continue();
            }
        });
        watch.start();
        action();
        // The action may destroy the runner, for example by closing the frame; the QPointer
        // detects that.
        if (!self)
            return;
        if (m_pendingAct == serial) {
            m_pendingAct = 0;
            Continue();
        }
    }

    void UpdateCommands()
    {
        // Invoked directly and only when the frame has such a slot, so that enabled and checked
        // states are current.
        if (HasMethod(m_frame, "UpdateCommandUI()"))
            QMetaObject::invokeMethod(m_frame, "UpdateCommandUI", Qt::DirectConnection);
    }

    // Commands are found by objectName, the command id in decimal.
    QAction* Command(const QString& id) const { return m_frame->findChild<QAction*>(id); }

    void RunCommand()
    {
        QAction* action = Command(m_step.control);
        if (!action) {
            Fail(QStringLiteral("unknown command %1").arg(m_step.control));
            return;
        }
        UpdateCommands();
        if (!action->isEnabled()) {
            Fail(QStringLiteral("command %1 is disabled").arg(m_step.control));
            return;
        }
        Act([action = QPointer<QAction>(action)] {
            if (action)
                action->trigger();
        });
    }

    // A shown window by name: the top modal dialog, else the last shown
    // top-level, else a page shown inside one.
    static QWidget* FindWindow(const QString& name)
    {
        // The top modal dialog wins when its name matches.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->objectName() == name)
            return modal;
        QWidget* found = nullptr;
        const QWidgetList windows = QApplication::topLevelWidgets();
        // Among visible top-levels, the last one in the list with the name wins.
        for (QWidget* w : windows)
            if (w->isVisible() && w->objectName() == name)
                found = w;
        if (found)
            return found;
        for (QWidget* w : windows) {
            if (!w->isVisible())
                continue;
            // Pages are searched among all descendants of each visible top-level; the first
            // visible match is returned.
            for (QWidget* page : w->findChildren<QWidget*>(name))
                if (page->isVisible())
                    return page;
        }
        return nullptr;
    }

    // The step's target: CMainFrame, pane:R,C or a dialog; fails when there is none.
    QWidget* Target()
    {
        const QString& name = m_step.target;
        // An empty name or "CMainFrame" means the frame itself.
        if (name.isEmpty() || name == QLatin1String(kMainFrameName))
            return m_frame;
        if (name.startsWith(QLatin1String("pane:"))) {
            // The pane is looked up by its full name, prefix included.
            QWidget* pane = m_frame->findChild<QWidget*>(name);
            if (!pane)
                Fail(QStringLiteral("unknown pane %1").arg(name));
            return pane;
        }
        QWidget* window = FindWindow(name);
        if (!window)
            Fail(QStringLiteral("dialog %1 is not open").arg(name));
        return window;
    }
    QWidget* Dialog() { return Target(); }

    // A control of the target, the shown one when several carry the id.
    QWidget* Control(QWidget* target)
    {
        // The search covers all descendants, not only direct children.
        const QList<QWidget*> found = target->findChildren<QWidget*>(m_step.control);
        for (QWidget* w : found)
            if (w->isVisible())
                return w;
        // When none with the id is visible, the first hidden one is used.
        if (!found.isEmpty())
            return found.front();
        Fail(QStringLiteral("no control %1 in %2").arg(m_step.control, m_step.target));
        return nullptr;
    }

    QWidget* EnabledControl()
    {
        QWidget* target = Dialog();
        // A missing target has already failed, so no control is searched for.
        QWidget* control = target ? Control(target) : nullptr;
        if (control && !control->isEnabled()) {
            Fail(QStringLiteral("control %1 of %2 is disabled").arg(m_step.control, m_step.target));
            return nullptr;
        }
        return control;
    }

    // waitfor: until the dialog shows; waitgone: until it no longer does.
    void WaitFor(const QElapsedTimer& since)
    {
        // waitfor and waitgone share this code; shows says which presence ends the wait.
        const bool shows = m_step.action == UiScriptAction::WaitFor;
        if ((FindWindow(m_step.target) != nullptr) == shows) {
            Continue();
            return;
        }
        // number is the limit in ms. The condition is tested first, so a limit of 0 still checks
        // once.
        if (since.elapsed() >= m_step.number) {
            Fail((shows ? QStringLiteral("dialog %1 did not show within %2 ms")
                        : QStringLiteral("dialog %1 still shows after %2 ms"))
                     .arg(m_step.target)
                     .arg(m_step.number));
            return;
        }
        // The elapsed timer is captured by copy and keeps its start time.
        QTimer::singleShot(kPollMs, this, [this, since] {
            if (!m_stopped)
                WaitFor(since);
        });
    }

    void WaitDump(const QElapsedTimer& since)
    {
        QStringList lines;
        // m_capture points at this local list only while DumpTarget runs.
        m_capture = &lines;
        const bool dumped = DumpTarget();
        m_capture = nullptr;
        // A failed dump has already called Fail.
        if (!dumped)
            return;
        // The text must equal one whole captured line, such as "OK\t1\t0" for an enabled,
        // unchecked button.
        if (lines.contains(m_step.text)) {
            Continue();
            return;
        }
        if (since.elapsed() >= m_step.number) {
            Fail(QStringLiteral("%1 %2 did not read \"%3\" within %4 ms; it reads \"%5\"")
                     .arg(m_step.target, m_step.control, m_step.text)
                     .arg(m_step.number)
                     .arg(lines.join(QLatin1Char('\n'))));
            return;
        }
        QTimer::singleShot(kPollMs, this, [this, since] {
            if (!m_stopped)
                WaitDump(since);
        });
    }

    // What the engineer's typing or choosing would do, signals included.
    std::optional<QString> SetValue(QWidget* control, const QString& value)
    {
        // The value is trimmed before parsing: " 3 " gives 3, while "3.0" is not a whole number.
        auto wholeNumber = [&]() -> std::optional<int> {
            bool ok = false;
            const int n = value.trimmed().toInt(&ok);
            return ok ? std::optional<int>(n) : std::nullopt;
        };
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            if (edit->isReadOnly())
                return QStringLiteral("control %1 is read-only").arg(m_step.control);
            // Selecting everything first makes the insert replace the whole text, as typing over
            // it would.
            edit->selectAll();
            edit->insert(value); // as typed: validator and textEdited
            // A validator or length limit can change or reject the inserted text; any difference
            // counts as a refusal.
            if (edit->text() != value)
                return QStringLiteral("control %1 refused \"%2\"").arg(m_step.control, value);
            // editingFinished is emitted only for acceptable input, as when the engineer presses
            // Enter.
            if (edit->hasAcceptableInput())
                emit edit->editingFinished();
            return std::nullopt;
        }
        if (auto* edit = qobject_cast<QTextEdit*>(control)) {
            if (edit->isReadOnly())
                return QStringLiteral("control %1 is read-only").arg(m_step.control);
            edit->setPlainText(value);
            return std::nullopt;
        }
        if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
            if (edit->isReadOnly())
                return QStringLiteral("control %1 is read-only").arg(m_step.control);
            edit->setPlainText(value);
            return std::nullopt;
        }
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            // A combo takes an item index, not its text: with 3 items, "2" picks the third item
            // and "3" fails.
            const auto index = wholeNumber();
            if (!index || *index < 0 || *index >= combo->count())
                return QStringLiteral("combo %1 has no item \"%2\" (%3 items)")
                    .arg(m_step.control, value)
                    .arg(combo->count());
            combo->setCurrentIndex(*index);
            // setCurrentIndex signals only a change, so the signals of the engineer's choice are
            // emitted explicitly.
            emit combo->activated(*index);
            emit combo->textActivated(combo->currentText());
            return std::nullopt;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            const auto state = wholeNumber();
            if (!button->isCheckable() || !state || (*state != 0 && *state != 1))
                return QStringLiteral("control %1 takes 0 or 1").arg(m_step.control);
            // Clicking only when the state differs runs the button's handlers.
            if (button->isChecked() != (*state == 1))
                button->click();
            // The state is checked again because a handler or an exclusive group can keep the old
            // state; for example, clicking a checked exclusive radio button leaves it checked.
            if (button->isChecked() != (*state == 1))
                return QStringLiteral("control %1 stays %2").arg(m_step.control, Flag(button->isChecked()));
            return std::nullopt;
        }
        if (auto* spin = qobject_cast<QSpinBox*>(control)) {
            const auto n = wholeNumber();
            // The range is checked here because setValue would silently clamp an out-of-range
            // number.
            if (!n || *n < spin->minimum() || *n > spin->maximum())
                return QStringLiteral("control %1 takes a whole number from %2 to %3")
                    .arg(m_step.control)
                    .arg(spin->minimum())
                    .arg(spin->maximum());
            spin->setValue(*n);
            emit spin->editingFinished();
            return std::nullopt;
        }
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(control)) {
            bool ok = false;
            const double v = value.trimmed().toDouble(&ok);
            if (!ok || v < spin->minimum() || v > spin->maximum())
                return QStringLiteral("control %1 takes a number from %2 to %3")
                    .arg(m_step.control)
                    .arg(spin->minimum())
                    .arg(spin->maximum());
            spin->setValue(v);
            emit spin->editingFinished();
            return std::nullopt;
        }
        if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
            const auto n = wholeNumber();
            if (!n || *n < slider->minimum() || *n > slider->maximum())
                return QStringLiteral("control %1 takes a whole number from %2 to %3")
                    .arg(m_step.control)
                    .arg(slider->minimum())
                    .arg(slider->maximum());
            slider->setValue(*n);
            return std::nullopt;
        }
        return QStringLiteral("cannot set a %1").arg(ClassOf(control));
    }

    void RunSet()
    {
        QWidget* control = EnabledControl();
        if (!control)
            return;
        // The line is kept because a modal dialog's loop may run later steps during Act and change
        // m_step.
        const int line = m_step.line;
        std::optional<QString> why;
        const QPointer<UiScriptRunner> self(this);
        // why is captured by reference and set while the action runs.
        Act([&, control = QPointer<QWidget>(control), value = m_step.text] {
            if (control)
                why = SetValue(control, value);
        });
        // A refusal stops the script, also when a modal dialog already took it on.
        if (self && why)
            Fail(line, *why);
    }

    void RunClick()
    {
        QWidget* control = EnabledControl();
        if (!control)
            return;
        auto* button = qobject_cast<QAbstractButton*>(control);
        if (!button) {
            Fail(QStringLiteral("cannot click a %1").arg(ClassOf(control)));
            return;
        }
        Act([button = QPointer<QAbstractButton>(button)] {
            if (button)
                button->click();
        });
    }

    void RunSelect()
    {
        QWidget* control = EnabledControl();
        if (!control)
            return;
        // For select, number is the row, and column is taken from the step.
        const int row = m_step.number;
        const int column = m_step.column;
        if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
            const QModelIndex index =
                view->model() ? view->model()->index(row, column, view->rootIndex()) : QModelIndex();
            if (!index.isValid()) {
                Fail(QStringLiteral("no cell %1,%2 in %3").arg(row).arg(column).arg(m_step.control));
                return;
            }
            // A persistent index follows model changes and becomes invalid if its row is removed
            // before the action runs.
            Act([view = QPointer<QAbstractItemView>(view), index = QPersistentModelIndex(index)] {
                if (!view || !index.isValid())
                    return;
                view->setCurrentIndex(index);
                view->scrollTo(index);
                // setCurrentIndex does not emit clicked, so it is emitted as a mouse click would.
                emit view->clicked(index);
            });
            return;
        }
        auto selectIndex = [&](auto* widget, int count) {
            // Combos and tabs have a single column, so any other column, or a row at or past the
            // count, fails.
            if (column != 0 || row >= count) {
                Fail(QStringLiteral("no item %1,%2 in %3").arg(row).arg(column).arg(m_step.control));
                return;
            }
            Act([widget = QPointer(widget), row] {
                if (widget)
                    widget->setCurrentIndex(row);
            });
        };
        if (auto* combo = qobject_cast<QComboBox*>(control))
            selectIndex(combo, combo->count());
        else if (auto* tabs = qobject_cast<QTabWidget*>(control))
            selectIndex(tabs, tabs->count());
        else if (auto* bar = qobject_cast<QTabBar*>(control))
            selectIndex(bar, bar->count());
        else
            Fail(QStringLiteral("cannot select in a %1").arg(ClassOf(control)));
    }

    void DumpRows(const QStringList& rows)
    {
        // A header line "#", then the row count, then one line per row.
        Dump({QStringLiteral("#"), QString::number(rows.size())});
        for (const QString& row : rows)
            Dump({row});
    }

    // A widget's contents in the dump form of its kind; false when it has none.
    bool DumpWidget(QWidget* w)
    {
        // A DumpRows() method is preferred over the widget's kind. Its rows keep their tabs, since
        // tabs separate the cells.
        if (HasMethod(w, "DumpRows()")) {
            QStringList rows;
            QMetaObject::invokeMethod(w, "DumpRows", Qt::DirectConnection, Q_RETURN_ARG(QStringList, rows));
            for (QString& row : rows)
                row.replace(QLatin1Char('\n'), QLatin1String("\\n"))
                    .replace(QLatin1Char('\r'), QLatin1String("\\r"));
            DumpRows(rows);
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            Dump({QString::number(combo->currentIndex()), Escaped(combo->currentText())});
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            Dump({Escaped(WithoutMnemonics(button->text())), Flag(button->isEnabled()),
                  Flag(button->isChecked())});
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            DumpRows(ViewRows(view));
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            Dump({Escaped(edit->text())});
        } else if (auto* edit = qobject_cast<QTextEdit*>(w)) {
            Dump({Escaped(edit->toPlainText())});
        } else if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
            Dump({Escaped(edit->toPlainText())});
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            // text() includes any prefix and suffix the spin box shows.
            Dump({Escaped(spin->text())});
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            Dump({Escaped(label->text())});
        } else if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
            Dump({QString::number(slider->value())});
        } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
            Dump({QString::number(bar->value())});
        } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            Dump({QString::number(tabs->currentIndex()),
                  Escaped(WithoutMnemonics(tabs->tabText(tabs->currentIndex())))});
        } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
            Dump({QString::number(bar->currentIndex()),
                  Escaped(WithoutMnemonics(bar->tabText(bar->currentIndex())))});
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            Dump({Escaped(WithoutMnemonics(box->title()))});
        } else {
            return false;
        }
        return true;
    }

    void RunDump()
    {
        // After a failure no step follows, since Fail has ended the loop.
        if (DumpTarget())
            Continue();
    }

    // The step's target, or its control, dumped; false when the step failed.
    bool DumpTarget()
    {
        QWidget* target = Target();
        if (!target)
            return false;
        if (m_step.control.isEmpty()) {
            if (!DumpWidget(target)) {
                Fail(QStringLiteral("cannot dump a %1").arg(ClassOf(target)));
                return false;
            }
            return true;
        }
        // The frame's commands are actions, not widgets.
        if (target == m_frame && !m_frame->findChild<QWidget*>(m_step.control)) {
            if (QAction* action = Command(m_step.control)) {
                // States are refreshed before the action's enabled and checked flags are read.
                UpdateCommands();
                Dump({Escaped(WithoutMnemonics(action->text())), Flag(action->isEnabled()),
                      Flag(action->isChecked())});
                return true;
            }
        }
        QWidget* control = Control(target);
        if (!control)
            return false;
        if (!DumpWidget(control)) {
            Fail(QStringLiteral("cannot dump a %1").arg(ClassOf(control)));
            return false;
        }
        return true;
    }

    void RunScreenshot()
    {
        QWidget* target = Target();
        if (!target)
            return;
        // The name used in messages; an empty target is reported as the frame.
        const QString name = m_step.target.isEmpty() ? QString::fromLatin1(kMainFrameName) : m_step.target;
        if (target->width() <= 0 || target->height() <= 0) {
            Fail(
                QStringLiteral("%1 is empty (%2 x %3)").arg(name).arg(target->width()).arg(target->height()));
            return;
        }
        // Pending layout requests are handled first, so the picture shows widgets that are laid
        // out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QPixmap picture = target->grab();
        // save() picks the image format from the file name's suffix.
        if (picture.isNull() || !picture.save(m_step.text)) {
            Fail(QStringLiteral("cannot write %1").arg(m_step.text));
            return;
        }
        Continue();
    }

    QPointer<QMainWindow> m_frame;
    UiRunPlan m_plan;
    // The index of the next step in m_plan.steps.
    std::size_t m_next = 0;
    UiScriptStep m_step;
    // Set by Fail, Quit and Exit; stops RunStep and the polling callbacks.
    bool m_stopped = false;
    quint64 m_actSerial = 0;
    // The serial of the Act still waiting to continue the script; 0 when none is waiting.
    quint64 m_pendingAct = 0;
    QStringList* m_capture = nullptr; // where Dump puts its lines instead of printing them
};

} // namespace

void StartUiScripts(QMainWindow* frame, const QStringList& arguments)
{
    if (!frame)
        return;
    UiRunPlan plan = PlanUiRun(arguments);
    // The plan holds nothing to run when none of the three options was given.
    if (!plan.any)
        return;
    // Owned by the frame: it goes with the frame, and nothing of it outlives the frame.
    auto* runner = new UiScriptRunner(frame, std::move(plan));
    runner->Start();
}
