// A Cancel on a read's bar is final: whenever the engineer gives it while the bar
// shows, and however it lines up with the read's end in the window's queue, the
// read's result is never handed over. A read left alone hands it over once.
#include "kora/ui/readaside.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <future>
#include <gtest/gtest.h>

namespace
{

// When the Cancel comes, against the read on the worker.
enum class CancelAt {
    Never,
    WhileReading,     // well inside the read
    AsTheReadEnds,    // queued by the read's last step: the worker ends in the same moment
    BehindTheReadEnd, // the worker has ended and its end waits in the queue ahead of the Cancel
};

struct Case {
    const char* name;
    CancelAt at;
    bool handedOver;
};

const Case kCases[] = {
    {"no cancel", CancelAt::Never, true},
    {"while reading", CancelAt::WhileReading, false},
    {"as the read ends", CancelAt::AsTheReadEnds, false},
    {"behind the read's end", CancelAt::BehindTheReadEnd, false},
};

// The Cancel as the engineer's click comes: an event in the window's queue.
void QueueCancelClick(QProgressDialog* dialog)
{
    QPushButton* button = dialog->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
}

// The reads of the imports go through ReadWithProgress (the sheets' ReadSheetWithProgress, the
// decoded records' export).
TEST(ReadAsideCancel, ACancelGivenWhileTheBarShowedIsFinal)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.show();
        std::promise<void> gate;
        std::shared_future<void> open = gate.get_future().share();
        QProgressDialog* dialog = nullptr;
        int handedOver = 0;
        int failed = 0;
        const QFuture<int> future = ReadWithProgress<int>(
            &window, false, QStringLiteral("SheetImportProgress"), QStringLiteral("t"), QStringLiteral("l"),
            QStringLiteral("Cancel"),
            [open, &dialog, at = c.at](const ReadProgress&) {
                open.wait();
                if (at == CancelAt::AsTheReadEnds)
                    QueueCancelClick(dialog);
                return 7;
            },
            [&handedOver](int) { ++handedOver; }, [&failed](const BilingualText&) { ++failed; });
        dialog = window.findChild<QProgressDialog*>(QStringLiteral("SheetImportProgress"));
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
        if (c.at == CancelAt::WhileReading) {
            QueueCancelClick(dialog);
            QCoreApplication::processEvents();
        }
        gate.set_value();
        QFuture<int>(future).waitForFinished();
        if (c.at == CancelAt::BehindTheReadEnd)
            QueueCancelClick(dialog);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.findChild<QProgressDialog*>(); }, 60000));
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        EXPECT_EQ(handedOver, c.handedOver ? 1 : 0);
        EXPECT_EQ(failed, 0);
    }
}

// The gamma history window reads without a dialog: its closing is its Cancel.
TEST(ReadAsideCancel, AContextThatGaveUpBehindTheReadsEndGetsNothing)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QObject context;
        std::promise<void> gate;
        std::shared_future<void> open = gate.get_future().share();
        QFuture<int> future;
        int handedOver = 0;
        future = ReadInBackground<int>(
            &context,
            [open, &future, at = c.at](const ReadProgress&) {
                open.wait();
                if (at == CancelAt::AsTheReadEnds)
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(), [&future] { future.cancel(); }, Qt::QueuedConnection);
                return 7;
            },
            [](int) {}, [&handedOver](int) { ++handedOver; }, [](const BilingualText&) {});
        if (c.at == CancelAt::WhileReading)
            future.cancel();
        gate.set_value();
        QFuture<int>(future).waitForFinished();
        if (c.at == CancelAt::BehindTheReadEnd)
            QMetaObject::invokeMethod(&context, [&future] { future.cancel(); }, Qt::QueuedConnection);
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        EXPECT_EQ(handedOver, c.handedOver ? 1 : 0);
    }
}

} // namespace
