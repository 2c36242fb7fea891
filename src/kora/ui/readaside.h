#pragma once
// A window's read of a file that may be large: in place when it is small, else
// on a worker under a progress dialog with a bar and Cancel. Cancel drops the
// read: nothing it would have changed changes.
#include "kora/koraapp.h"
#include "kora/progressstage.h"
#include "kora/sheetimport.h"
#include "kora/slicedwork.h"
#include "store/backgroundread.h"

#include <QFileInfo>
#include <QProgressBar>
#include <QProgressDialog>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The window-modal progress dialog over `parent` (shown), and its bar, which is set
// directly: QProgressDialog::setValue of a modal dialog runs the event loop, which
// could hand over the result inside it.
struct ReadProgressDialog {
    QProgressDialog* dialog;
    QProgressBar* bar;
};
ReadProgressDialog OpenReadProgress(QWidget* parent, const QString& objectName, const QString& title,
                                    const QString& label, const QString& cancel);
// Hides the dialog and lets it go once control is back in the event loop.
void CloseReadProgress(QProgressDialog* dialog);

// A step on this thread over `bytes` of files (a SayingStep): in place when they
// are few; else said first, as a message without a display, or under a
// window-modal bar over `parent` (none: over no window) that follows the step,
// the windows repainting between its reports. No Cancel: a clear stopped half-way
// would only be finished later.
void RunSayingFirst(CKoraApp& app, QWidget* parent, qint64 bytes, const BilingualText& doing,
                    const std::function<void(const ReadProgress&)>& step);
// Shows why a read on a worker failed (ReadInBackground's onFailed), as an error.
void ShowReadFailed(CKoraApp& app, const BilingualText& message);

// RunSayingFirst over `parent`, as a SayingStep.
SayingStep SayingFirstOver(CKoraApp& app, QWidget* parent);

// read(progress) then done(result): at once when `inPlace` (the read takes no
// time); else read on a worker under the dialog, done on this thread unless the
// read was cancelled or the parent has gone. A read on the worker that ended by
// an exception closes the dialog and runs failed(message) instead of done.
// Returns the running read (finished when done in place).
template <class T, class Read, class Done, class Failed>
QFuture<T> ReadWithProgress(QWidget* parent, bool inPlace, const QString& objectName, const QString& title,
                            const QString& label, const QString& cancel, Read read, Done done, Failed failed)
{
    if (inPlace) {
        done(read(ReadProgress()));
        return {};
    }
    const ReadProgressDialog shown = OpenReadProgress(parent, objectName, title, label, cancel);
    QFuture<T> future = ReadInBackground<T>(
        shown.dialog, std::move(read), [bar = shown.bar](int share) { bar->setValue(share); },
        [dialog = shown.dialog, done = std::move(done)](T result) mutable {
            CloseReadProgress(dialog);
            done(std::move(result));
        },
        [dialog = shown.dialog, failed = std::move(failed)](const BilingualText& message) mutable {
            CloseReadProgress(dialog);
            failed(message);
        });
    QObject::connect(shown.dialog, &QProgressDialog::canceled, shown.dialog,
                     [dialog = shown.dialog, future]() mutable {
                         future.cancel();
                         CloseReadProgress(dialog);
                     });
    return future;
}

// A sheet import's read of the chosen `path` (nothing when none was chosen):
// read(path, language, progress), then done(result), in the app's language. A read
// that failed on the worker is said as an error, nothing taken.
template <class T, class Read, class Done>
void ReadSheetWithProgress(QWidget* parent, CKoraApp& app, const std::optional<QString>& path, Read read,
                           Done done)
{
    if (!path)
        return;
    const int language = app.m_nLanguage;
    const bool zh = language == 0;
    ReadWithProgress<T>(
        parent, ReadSheetInPlace(*path), QStringLiteral("SheetImportProgress"),
        zh ? QStringLiteral("导入数据") : QStringLiteral("Import data"),
        zh ? QStringLiteral("正在读取工作表……") : QStringLiteral("Reading the sheet..."),
        zh ? QStringLiteral("取消") : QStringLiteral("Cancel"),
        [path = *path, language, read](const ReadProgress& progress) {
            return read(path, language, progress);
        },
        std::move(done), [&app](const BilingualText& message) { ShowReadFailed(app, message); });
}

// Runs `work` (nothing when null): at once when its first slice ends it; else its
// slices from the event loop under a window-modal dialog over `parent` with a bar
// and Cancel, which stops it (nothing it did stays; see SlicedWork). done(changed)
// runs once it ends by itself, not after Cancel or once the parent has gone.
void RunInSlices(QWidget* parent, const QString& objectName, const QString& title, const QString& label,
                 const QString& cancel, std::unique_ptr<SlicedWork> work, std::function<void(bool changed)> done);
// RunInSlices with a sheet import's words. Language 0 Chinese, 1 English.
void RunImportInSlices(QWidget* parent, int language, std::unique_ptr<SlicedWork> work,
                       std::function<void(bool changed)> done);
