#pragma once
// Whole-file reads that a window starts run on a worker thread, so that the
// window keeps answering while a large file is read. The read itself is a
// plain function of the file (it owns what it reads and touches nothing
// else); it says how far it got through a ReadProgress. Progress and the
// result come back by signal on the thread of the window that started it,
// which alone takes the result into its state.
#include "store/readprogress.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <utility>

// A file no larger than this is read in place: it takes no time the engineer
// would notice, and what the click does is done when it returns.
constexpr qint64 kReadInPlaceBytes = qint64(1) << 20;

// Runs read(progress) on the global thread pool. onProgress(share of
// ReadProgress::kRange) and then onDone(result) run on context's thread; onDone
// runs once, and not at all when context is gone or the returned future was
// cancelled before the read ended. The application waits for the pool at exit.
template <class T, class Read, class OnProgress, class OnDone>
QFuture<T> ReadInBackground(QObject* context, Read read, OnProgress onProgress, OnDone onDone)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::progressValueChanged, context, onProgress);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, onDone]() mutable {
        QFuture<T> done = watcher->future();
        watcher->deleteLater();
        if (!done.isCanceled() && done.resultCount() > 0)
            onDone(done.takeResult());
    });
    watcher->setFuture(future);
    promise->start();
    promise->setProgressRange(0, ReadProgress::kRange);
    QThreadPool::globalInstance()->start([promise, read = std::move(read)]() mutable {
        const ReadProgress progress([&promise](int value) { promise->setProgressValue(value); },
                                    [&promise] { return promise->isCanceled(); });
        T result = read(progress);
        if (!promise->isCanceled())
            promise->addResult(std::move(result));
        promise->finish();
    });
    return future;
}
