/*
 * Builds the progress dialogs the windows use and drives long work under them in one of two ways.
 * A step on this thread reports into a bar while the event loop repaints without taking user
 * input. Sliced work runs one slice per zero-length timer shot until it ends or is cancelled. The
 * dialog and its bar are opened together, the bar is set directly, and each dialog here is closed
 * through CloseReadProgress, which defers its deletion.
 */
#include "kora/ui/readaside.h"

#include "kora/koraapp.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>

ReadProgressDialog OpenReadProgress(QWidget* parent, const QString& objectName, const QString& title,
                                    const QString& label, const QString& cancel)
{
    auto* dialog = new QProgressDialog(parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    // A non-empty caption gets its own button named "2". An empty one goes to setCancelButtonText,
    // which in Qt leaves the dialog with no cancel button.
    if (!cancel.isEmpty()) {
        // Named as a dialog's Cancel is, for the engineer's scripts.
        auto* button = new QPushButton(cancel, dialog);
        button->setObjectName(QStringLiteral("2"));
        dialog->setCancelButton(button);
    } else {
        dialog->setCancelButtonText(cancel);
    }
    // The bar runs from 0 to ReadProgress::kRange, so the shares a step reports are on that scale.
    auto* bar = new QProgressBar(dialog);
    bar->setRange(0, ReadProgress::kRange);
    dialog->setBar(bar);
    // Without auto close and auto reset, a bar that reaches its maximum neither hides nor resets
    // the dialog; only CloseReadProgress ends it.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
    return {dialog, bar};
}

void CloseReadProgress(QProgressDialog* dialog)
{
    dialog->hide();
    // Deletion is deferred because this is called from a slot of the dialog itself (its canceled
    // handler) and from the timer the dialog owns.
    dialog->deleteLater();
}

void RunSayingFirst(CKoraApp& app, QWidget* parent, qint64 bytes, const BilingualText& doing,
                    const std::function<void(const ReadProgress&)>& step)
{
    // Up to kReadInPlaceBytes, the step runs at once with a progress that reports nowhere.
    if (bytes <= kReadInPlaceBytes) {
        step(ReadProgress());
        return;
    }
    // On the offscreen platform no dialog can be seen, so a message says what is being done before
    // the step runs.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        app.ShowMessage(doing);
        step(ReadProgress());
        return;
    }
    const ReadProgressDialog shown =
        OpenReadProgress(parent, QStringLiteral("PendingClearProgress"), DefaultMessageCaption(),
                         doing.For(app.m_nLanguage), {});
    QProgressBar* bar = shown.bar;
    // Input waits until the step ends: nothing the engineer starts meanwhile
    // touches the step's files; the windows paint between the reports.
    step(ReadProgress(
        [bar](int share) {
            // Skipping unchanged shares keeps processEvents, and the repaint it brings, to once
            // per new value.
            if (share == bar->value())
                return;
            bar->setValue(share);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        },
        {}));
    CloseReadProgress(shown.dialog);
}

void ShowReadFailed(CKoraApp& app, const BilingualText& message)
{
    app.ShowMessage(message, MessageKind::Error);
}

SayingStep SayingFirstOver(CKoraApp& app, QWidget* parent)
{
    return [&app, parent](qint64 bytes, const BilingualText& doing,
                          const std::function<void(const ReadProgress&)>& step) {
        RunSayingFirst(app, parent, bytes, doing, step);
    };
}

void RunInSlices(QWidget* parent, const QString& objectName, const QString& title, const QString& label,
                 const QString& cancel, std::unique_ptr<SlicedWork> work, std::function<void(bool)> done)
{
    if (!work)
        return;
    // The first slice runs at once. Work that ends with that slice never opens a dialog, and done
    // is called straight away.
    if (!work->Next(ReadProgress())) {
        done(work->Changed());
        return;
    }
    const ReadProgressDialog shown = OpenReadProgress(parent, objectName, title, label, cancel);
    // Owned by the dialog's connections: a dialog that goes with its parent lets the
    // work go unfinished, which takes back what it did.
    const std::shared_ptr<SlicedWork> owned(std::move(work));
    // The timer is a child of the dialog, so it is deleted with the dialog. Being single-shot and
    // restarted after each slice, it lets the events queued during a slice run before the next
    // one.
    auto* timer = new QTimer(shown.dialog);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, shown.dialog,
                     [owned, timer, dialog = shown.dialog, bar = shown.bar, done = std::move(done)] {
                         // Stopped while a slice runs: a message it shows turns the event loop.
                         const ReadProgress progress([bar](int share) { bar->setValue(share); }, {});
                         if (owned->Next(progress)) {
                             // With more to do, the next slice runs only after pending events, so
                             // Cancel is handled between slices.
                             timer->start(0);
                             return;
                         }
                         CloseReadProgress(dialog);
                         done(owned->Changed());
                     });
    QObject::connect(shown.dialog, &QProgressDialog::canceled, shown.dialog,
                     [owned, timer, dialog = shown.dialog] {
                         // The timer stops before Cancel so that no slice runs afterwards; done is
                         // never called on this path.
                         timer->stop();
                         owned->Cancel();
                         CloseReadProgress(dialog);
                     });
    timer->start(0);
}

void RunImportInSlices(QWidget* parent, int language, std::unique_ptr<SlicedWork> work,
                       std::function<void(bool)> done)
{
    // Language 0 gives the Chinese texts; any other value gives the English ones.
    const bool zh = language == 0;
    RunInSlices(parent, QStringLiteral("SheetImportProgress"),
                zh ? QStringLiteral("导入数据") : QStringLiteral("Import data"),
                zh ? QStringLiteral("正在导入数据……") : QStringLiteral("Importing the data..."),
                zh ? QStringLiteral("取消") : QStringLiteral("Cancel"), std::move(work), std::move(done));
}
