#pragma once
// Whole-file reads that a window starts run on a worker thread, so that the
// window keeps answering while a large file is read. The read itself is a
// plain function of the file (it owns what it reads and touches nothing
// else); it says how far it got through a ReadProgress. Progress and the
// result come back by signal on the thread of the window that started it,
// which alone takes the result into its state.
#include "base/bilingualtext.h"
#include "store/readprogress.h"

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <memory>
#include <new>
#include <utility>

// A file no larger than this is read in place: it takes no time the engineer
// would notice, and what the click does is done when it returns.
constexpr qint64 kReadInPlaceBytes = qint64(1) << 20;

// What a window says of a read on a worker that ended by an exception (`caught`):
// nothing it would have changed changed. No memory is said as such; another
// exception in its own words.
inline BilingualText ReadFailedText(const std::exception_ptr& caught)
{
    BilingualText why{QStringLiteral("未知错误"), QStringLiteral("an unknown error")};
    try {
        std::rethrow_exception(caught);
    } catch (const std::bad_alloc&) {
        why = {QStringLiteral("内存不足"), QStringLiteral("not enough memory")};
    } catch (const std::exception& e) {
        why = BilingualText::ChineseOnly(QString::fromLocal8Bit(e.what()));
    } catch (...) {
    }
    return {QStringLiteral("读取未完成（%1），未作任何改变！").arg(why.zh),
            QStringLiteral("The read did not finish (%1); nothing was changed!").arg(why.en)};
}

// Delivers what already waits in this thread's queue, a Cancel the engineer gave
// while the read ran among it, before a read's result is handed over: the read's
// end may be queued ahead of that Cancel (a busy window thread, a read ending as
// it was given), and a Cancel given is final. Deferred deletions wait as before.
inline void TakeQueuedCancel()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Runs read(progress) on the global thread pool. onProgress(share of
// ReadProgress::kRange) and then onDone(result) run on context's thread; onDone
// runs once, and not at all when context is gone or the returned future was
// cancelled before the result is handed over, the events queued when the read
// ended delivered first (TakeQueuedCancel). An exception out of the read never reaches
// the pool (it would end the program): onFailed(ReadFailedText) runs instead of
// onDone. The application waits for the pool at exit.
template <class T, class Read, class OnProgress, class OnDone, class OnFailed>
QFuture<T> ReadInBackground(QObject* context, Read read, OnProgress onProgress, OnDone onDone, OnFailed onFailed)
{
    auto promise = std::make_shared<QPromise<T>>();
    // Set on the worker before the promise finishes, read here after.
    auto caught = std::make_shared<std::exception_ptr>();
    QFuture<T> future = promise->future();
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::progressValueChanged, context, onProgress);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, caught, onDone, onFailed, guard = QPointer<QObject>(context)]() mutable {
        QFuture<T> done = watcher->future();
        watcher->deleteLater();
        TakeQueuedCancel();
        if (!guard || done.isCanceled())
            return;
        if (done.resultCount() > 0)
            onDone(done.takeResult());
        else if (*caught)
            onFailed(ReadFailedText(*caught));
    });
    watcher->setFuture(future);
    promise->start();
    promise->setProgressRange(0, ReadProgress::kRange);
    QThreadPool::globalInstance()->start([promise, caught, read = std::move(read)]() mutable {
        const ReadProgress progress([&promise](int value) { promise->setProgressValue(value); },
                                    [&promise] { return promise->isCanceled(); });
        try {
            T result = read(progress);
            if (!promise->isCanceled())
                promise->addResult(std::move(result));
        } catch (...) {
            *caught = std::current_exception();
        }
        promise->finish();
    });
    return future;
}
