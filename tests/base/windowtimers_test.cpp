// Window timers by id: the fake clock fires what falls due in time order, a
// start restarts, a kill stops, a single shot fires once; the Qt timers obey
// the same calls from inside their own handler and never fire early.
#include "base/windowtimers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <string>
#include <vector>

namespace {

// Records "owner:id@ms" for every firing.
struct Log {
    std::vector<std::string> fired;
    IWindowTimers::Handler For(const char* owner, const FakeTimerClock& clock)
    {
        return [this, owner, &clock](int id) {
            fired.push_back(std::string(owner) + ":" + std::to_string(id) + "@" +
                            std::to_string(clock.NowMs()));
        };
    }
};

using Fired = std::vector<std::string>;

TEST(FakeTimerClock, FiresDueTimersOfAllOwnersInTimeOrder)
{
    FakeTimerClock clock;
    Log log;
    auto a = clock.Create(log.For("a", clock));
    auto b = clock.Create(log.For("b", clock));
    a->Start(1, 300);
    b->Start(1, 200); // same id, other owner: a timer of its own
    a->StartSingleShot(2, 200);
    clock.Advance(650);
    // Equal due times fire in the order they were started or last fired.
    EXPECT_EQ(log.fired, (Fired{"b:1@200", "a:2@200", "a:1@300", "b:1@400", "a:1@600", "b:1@600"}));
    EXPECT_EQ(clock.NowMs(), 650);
    EXPECT_FALSE(a->IsActive(2)); // the single shot is gone
    EXPECT_TRUE(a->IsActive(1));
}

TEST(FakeTimerClock, StartRestartsAndKillStops)
{
    FakeTimerClock clock;
    Log log;
    auto t = clock.Create(log.For("t", clock));
    t->Start(3, 100);
    clock.Advance(90);
    t->Start(3, 100); // restarts: counts from 90
    clock.Advance(90);
    EXPECT_TRUE(log.fired.empty());
    clock.Advance(20);
    EXPECT_EQ(log.fired, (Fired{"t:3@190"}));
    t->StartSingleShot(3, 50); // a running repeat becomes a single shot
    clock.Advance(500);
    EXPECT_EQ(log.fired, (Fired{"t:3@190", "t:3@250"}));

    t->Start(4, 10);
    EXPECT_TRUE(t->Kill(4));
    EXPECT_FALSE(t->Kill(4));
    EXPECT_FALSE(t->Kill(99));
    clock.Advance(100);
    EXPECT_EQ(log.fired.size(), 2u);
}

TEST(FakeTimerClock, HandlersChangeTimersAsTheyFire)
{
    FakeTimerClock clock;
    std::vector<std::string> fired;
    std::unique_ptr<IWindowTimers> other;
    std::unique_ptr<IWindowTimers> t;
    t = clock.Create([&](int id) {
        fired.push_back(std::to_string(id) + "@" + std::to_string(clock.NowMs()));
        if (id == 1) {
            t->Kill(1);                // its own timer, from its handler
            t->StartSingleShot(2, 30); // counts from this firing
            other.reset();             // an owner that goes loses its timers
        }
    });
    other = clock.Create([&](int) { fired.push_back("other"); });
    other->Start(9, 150);
    t->Start(1, 100);
    clock.Advance(1000);
    EXPECT_EQ(fired, (Fired{"1@100", "2@130"}));
    EXPECT_EQ(clock.ActiveCount(), 0u);
}

TEST(FakeTimerClock, TimersOutliveTheClockHarmlessly)
{
    std::unique_ptr<IWindowTimers> t;
    {
        FakeTimerClock clock;
        t = clock.Create([](int) {});
        t->Start(1, 10);
    }
    t->Start(1, 10);
    EXPECT_FALSE(t->IsActive(1));
    EXPECT_FALSE(t->Kill(1));
}

TEST(QtWindowTimers, RestartKillAndSingleShotFromTheirHandlers)
{
    QtWindowTimerSource source;
    std::vector<int> fired;
    std::unique_ptr<IWindowTimers> t;
    t = source.Create([&](int id) {
        fired.push_back(id);
        if (id == 1 && fired.size() == 3) {
            t->Kill(1);
            t->StartSingleShot(2, 1);
        }
    });
    t->Start(1, 1);
    EXPECT_TRUE(t->IsActive(1));
    const QDeadlineTimer deadline(10000);
    while (!(fired.size() >= 4 && !t->IsActive(2)) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(fired, (std::vector<int>{1, 1, 1, 2}));
    EXPECT_FALSE(t->IsActive(1));
    EXPECT_FALSE(t->IsActive(2));
}

// The connect verdict waits 12 s: a timer rounded to the second, as Qt's
// coarse timers round a long one, fired it up to 0.6 s early. A 5 s timer
// started 150 ms past a second of the monotonic clock is the case that rounds
// down; load can only make it late.
TEST(QtWindowTimers, ASingleShotNeverFiresBeforeItsTime)
{
    constexpr int kDelayMs = 5000;
    QElapsedTimer since;
    since.start();
    QThread::msleep(static_cast<unsigned long>((1150 - since.msecsSinceReference() % 1000) % 1000));
    QtWindowTimerSource source;
    qint64 firedAfter = -1;
    const auto t = source.Create([&](int) { firedAfter = since.elapsed(); });
    since.start();
    t->StartSingleShot(1, kDelayMs);
    const QDeadlineTimer deadline(60000);
    while (firedAfter < 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_GE(firedAfter, kDelayMs);
}

} // namespace
