// A read started in the background: the starting thread's event loop runs
// while the read works, progress and the result come back on that thread, the
// result once, and not at all to a starter that gave up.
#include "store/backgroundread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// Runs the event loop until done() or ten seconds; true when done() came true.
template <class Done> bool PumpUntil(Done done)
{
    QElapsedTimer since;
    since.start();
    while (!done()) {
        if (since.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// A read that reports half way and then waits until the test lets it go on.
struct GatedRead {
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    bool cancelledSeen = false;

    auto Read()
    {
        return [this, open = open](const ReadProgress& progress) {
            progress.Report(1, 2);
            open.wait();
            cancelledSeen = progress.Cancelled();
            progress.Report(2, 2);
            return std::vector<int>{1, 2, 3};
        };
    }
};

} // namespace

TEST(BackgroundRead, TheStartersLoopRunsWhileTheReadWorksAndTheResultComesBackOnceOnItsThread)
{
    QObject context;
    GatedRead read;
    std::vector<int> shares;
    std::vector<std::vector<int>> results;
    QThread* doneOn = nullptr;
    const QFuture<std::vector<int>> future = ReadInBackground<std::vector<int>>(
        &context, read.Read(), [&](int share) { shares.push_back(share); },
        [&](std::vector<int> result) {
            results.push_back(std::move(result));
            doneOn = QThread::currentThread();
        },
        [](const BilingualText&) { ADD_FAILURE() << "failed"; });
    // The loop runs and hands on the progress while the read waits.
    ASSERT_TRUE(PumpUntil([&] { return !shares.empty(); }));
    EXPECT_EQ(shares.front(), ReadProgress::kRange / 2);
    EXPECT_TRUE(results.empty());
    read.gate.set_value();
    ASSERT_TRUE(PumpUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results, (std::vector<std::vector<int>>{{1, 2, 3}}));
    EXPECT_EQ(doneOn, QThread::currentThread());
    EXPECT_FALSE(read.cancelledSeen);
    QCoreApplication::processEvents();
    EXPECT_EQ(results.size(), 1u);
}

// A starter that cancels, or goes away, before the read ends gets nothing; the
// read sees the cancel and may stop early.
TEST(BackgroundRead, AStarterThatGaveUpGetsNothing)
{
    for (const bool deleteContext : {false, true}) {
        SCOPED_TRACE(deleteContext ? "context deleted" : "cancelled");
        auto context = std::make_unique<QObject>();
        GatedRead read;
        int results = 0;
        QFuture<std::vector<int>> future = ReadInBackground<std::vector<int>>(
            context.get(), read.Read(), [](int) {}, [&](std::vector<int>) { ++results; },
            [&](const BilingualText&) { ++results; });
        if (deleteContext)
            context.reset();
        else
            future.cancel();
        read.gate.set_value();
        ASSERT_TRUE(PumpUntil([&] { return future.isFinished(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(results, 0);
        EXPECT_EQ(read.cancelledSeen, !deleteContext);
    }
}

// A read that ends by an exception never lets it reach the pool, which would end
// the program: the starter hears why once, on its thread, and gets no result.
TEST(BackgroundRead, AReadThatThrowsIsSaidToTheStarterAndEndsNothing)
{
    const struct {
        const char* what;
        std::function<std::vector<int>()> thrower;
        BilingualText said;
    } cases[] = {
        {"no memory", [] () -> std::vector<int> { throw std::bad_alloc(); },
         {QStringLiteral("读取未完成（内存不足），未作任何改变！"),
          QStringLiteral("The read did not finish (not enough memory); nothing was changed!")}},
        {"other", [] () -> std::vector<int> { throw std::runtime_error("broken"); },
         {QStringLiteral("读取未完成（broken），未作任何改变！"),
          QStringLiteral("The read did not finish (broken); nothing was changed!")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QObject context;
        int results = 0;
        std::vector<BilingualText> failures;
        QThread* failedOn = nullptr;
        const QFuture<std::vector<int>> future = ReadInBackground<std::vector<int>>(
            &context, [&c](const ReadProgress&) { return c.thrower(); }, [](int) {},
            [&](std::vector<int>) { ++results; },
            [&](const BilingualText& why) {
                failures.push_back(why);
                failedOn = QThread::currentThread();
            });
        ASSERT_TRUE(PumpUntil([&] { return !failures.empty(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(failures, std::vector<BilingualText>{c.said});
        EXPECT_EQ(failedOn, QThread::currentThread());
        EXPECT_EQ(results, 0);
    }
}
