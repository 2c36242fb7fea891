// The bridge that hands the link thread's work to the user-interface thread: a
// call returns only after its work ran there; a cancel ends every wait and drops
// work not yet started for good, also when a reset follows at once; the
// user-interface thread calling the bridge itself runs its work at once.
#include "instrumentlink_testkit.h"
#include "link/linkbridge.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace linktest;

namespace {

// Calls the bridge from a thread of its own, as the link thread does.
class Caller {
public:
    Caller(LinkBridge& bridge, std::function<void()> work)
        : m_thread([this, &bridge, work = std::move(work)]() mutable { m_result = bridge.Call(std::move(work)); })
    {
    }
    ~Caller()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;

    // Waits until Call returned (a call that never returns ends the run) and gives its result.
    bool Result()
    {
        {
            Watchdog guard(kWatchdogSeconds, "LinkBridge::Call");
            m_thread.join();
        }
        return m_result;
    }

private:
    bool m_result = false;
    std::thread m_thread;
};

} // namespace

TEST(LinkBridge, ACallReturnsOnlyAfterItsWorkRanOnTheUiThread)
{
    LinkBridge bridge;
    std::thread::id ranOn;
    bool ran = false;
    std::atomic<bool> returned{false};
    bool ranBeforeReturn = false;
    std::thread link([&] {
        const bool ok = bridge.Call([&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        });
        ranBeforeReturn = ok && ran;
        returned = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return returned.load(); }));
    link.join();
    EXPECT_TRUE(ranBeforeReturn);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(LinkBridge, ACancelledBridgeRefusesCallsFromEveryThreadUntilReset)
{
    LinkBridge bridge;
    bridge.Cancel();
    int runs = 0;
    Caller fromLink(bridge, [&] { ++runs; });
    EXPECT_FALSE(fromLink.Result());
    EXPECT_FALSE(bridge.Call([&] { ++runs; })); // from the user-interface thread
    DeliverPostedEvents();
    EXPECT_EQ(runs, 0);

    bridge.Reset();
    EXPECT_TRUE(bridge.Call([&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    Caller again(bridge, [&] { ++runs; });
    ASSERT_TRUE(WaitUntil([&] { return runs == 2; }));
    EXPECT_TRUE(again.Result());
}

// Work still waiting for the user-interface thread when the bridge is cancelled
// never runs: not when its wake-up arrives, not after a reset, whether the
// reset comes after the caller let go or at once, before the caller woke.
TEST(LinkBridge, WorkDroppedByACancelNeverRunsAfterAReset)
{
    for (const bool resetAtOnce : {false, true}) {
        SCOPED_TRACE(resetAtOnce ? "reset at once" : "reset after the caller returned");
        LinkBridge bridge;
        int droppedRuns = 0;
        Caller dropped(bridge, [&] { ++droppedRuns; });
        ASSERT_TRUE(WaitWithoutEvents([&] { return bridge.Waiting() == 1; }));
        bridge.Cancel();
        EXPECT_EQ(bridge.Waiting(), 0u);
        if (resetAtOnce)
            bridge.Reset();
        EXPECT_FALSE(dropped.Result());
        if (!resetAtOnce)
            bridge.Reset();

        // The dropped work's wake-up was posted first, so it is delivered first.
        bool laterRan = false;
        Caller later(bridge, [&] { laterRan = true; });
        ASSERT_TRUE(WaitUntil([&] { return laterRan; }));
        EXPECT_TRUE(later.Result());
        DeliverPostedEvents();
        EXPECT_EQ(droppedRuns, 0);
    }
}

// The user-interface thread closing the link from inside a handler that the
// link thread waits for: the wait ends at once, the handler goes on to its end.
TEST(LinkBridge, ACancelFromInsideTheRunningWorkLetsTheCallerGo)
{
    LinkBridge bridge;
    std::unique_ptr<Caller> caller;
    bool callerReturnedFalse = false;
    bool finished = false;
    caller = std::make_unique<Caller>(bridge, [&] {
        bridge.Cancel();
        callerReturnedFalse = !caller->Result(); // the caller does not wait for the rest of this work
        finished = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_TRUE(callerReturnedFalse);
}

// The user-interface thread calling the bridge runs its work at once, without
// an event loop and ahead of work that the link thread has handed over; work
// handed over may call the bridge again from the user-interface thread.
TEST(LinkBridge, ACallFromTheUiThreadItselfRunsAtOnce)
{
    LinkBridge bridge;
    std::vector<int> order;
    Caller link(bridge, [&] {
        order.push_back(1);
        EXPECT_TRUE(bridge.Call([&] { order.push_back(2); }));
        order.push_back(3);
    });
    ASSERT_TRUE(WaitWithoutEvents([&] { return bridge.Waiting() == 1; }));
    EXPECT_TRUE(bridge.Call([&] { order.push_back(0); }));
    EXPECT_EQ(order, std::vector<int>{0});

    ASSERT_TRUE(WaitUntil([&] { return order.size() == 4; }));
    EXPECT_TRUE(link.Result());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

// Several threads calling at once: each work runs once, on the user-interface thread.
TEST(LinkBridge, CallsFromSeveralThreadsEachRunOnce)
{
    constexpr int kThreads = 4;
    constexpr int kCalls = 200;
    LinkBridge bridge;
    int runs = 0; // user-interface thread only
    std::atomic<int> refused{0};
    std::atomic<int> done{0};
    const auto ui = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kCalls; ++i)
                if (!bridge.Call([&] {
                        ++runs;
                        if (std::this_thread::get_id() != ui)
                            ++elsewhere;
                    }))
                    ++refused;
            ++done;
        });
    const bool allReturned = WaitUntil([&] { return done == kThreads; }, 60000);
    if (!allReturned)
        bridge.Cancel(); // lets the threads go, so that the test can end
    for (std::thread& t : threads)
        t.join();
    ASSERT_TRUE(allReturned);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(runs, kThreads * kCalls);
    EXPECT_EQ(elsewhere, 0);
}
