#include "probe/histotracker.h"
#include "probe/histoviewer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
HistorySample Sample(int n)
{
    HistorySample s;
    s.PumpState = QStringLiteral("Open");
    s.TimeText = QStringLiteral("2012-05-06 08:00:%1").arg(n % 60, 2, 10, QLatin1Char('0'));
    s.Depth = 99; // the link leaves it; the viewer starts every record at 0
    s.Inclination = n;
    s.Azimuth = 100 + n;
    s.Axes = {1, 2, 3, 4, 5, 6};
    return s;
}

struct Fixture {
    explicit Fixture(std::size_t capacity = 100)
        : records(capacity)
        , tracker(state, records, clock, [this] { return settings; },
                  [this](const HistoReadoutStep& step) { watchdog.push_back(step); })
    {
        settings.ProbeOffset = 5;
        settings.ToolOffset = 10;
        settings.Declination = -3;
    }
    HistoViewerState state;
    FixedTable<HistoRecord> records;
    FakeTimerClock clock;
    SystemSettings settings;
    std::vector<HistoReadoutStep> watchdog;
    HistoReadoutTracker tracker;
};
} // namespace

// No rows until the last announced record; then all at once with full progress.
TEST(HistoReadout, RecordsShowWhenTheLastArrives)
{
    Fixture f;
    EXPECT_EQ(f.tracker.Start().event, HistoEvent::ReadStarted);
    const HistoReadoutStep count = f.tracker.OnCount(3);
    ASSERT_TRUE(count.totalText);
    EXPECT_EQ(count.totalText->zh, QStringLiteral("3组"));
    EXPECT_EQ(count.totalText->en, QStringLiteral("Total:3"));
    EXPECT_TRUE(count.message.en.isEmpty());
    const int progress[] = {66, 133, 200};
    for (int i = 0; i < 3; ++i) {
        const HistoReadoutStep step = f.tracker.OnRecord(Sample(i));
        EXPECT_EQ(step.progress, progress[i]);
        EXPECT_EQ(step.showFullList, i == 2);
        EXPECT_EQ(step.runningText, i < 2 ? QString::number(i) : QStringLiteral("2"));
    }
    EXPECT_EQ(f.state.m_bReadComplete, 1);
    EXPECT_EQ(f.state.m_nReceived, 0);
    EXPECT_EQ(f.state.m_nTotal, 3);
    ASSERT_EQ(f.records.Size(), 3u);
    const HistoRecord& r = *f.records.At(1);
    EXPECT_EQ(r.Inclination, 1);
    EXPECT_EQ(r.Depth, 0);
    EXPECT_EQ(r.ToolfaceCorrection, 15);
    EXPECT_EQ(r.Declination, -3);
    EXPECT_EQ(r.Selected, 0);

    // A record past the count changes nothing stored.
    f.tracker.OnRecord(Sample(9));
    EXPECT_EQ(f.records.Size(), 3u);
    EXPECT_EQ(f.tracker.DroppedRecords(), 1);

    // After a completed read the watchdog stops within two ticks, saying nothing.
    f.clock.Advance(10000);
    EXPECT_EQ(f.clock.ActiveCount(), 0u);
    EXPECT_TRUE(f.watchdog.empty());
}

TEST(HistoReadout, EmptyOrNegativeCountEndsTheRead)
{
    for (const long long count : {0LL, -5LL}) {
        Fixture f;
        f.tracker.Start();
        const HistoReadoutStep step = f.tracker.OnCount(count);
        EXPECT_EQ(step.event, HistoEvent::CountZero);
        EXPECT_EQ(step.message.zh, QStringLiteral("历史数据为空!"));
        EXPECT_EQ(f.state.m_nTotal, 0);
        EXPECT_EQ(f.clock.ActiveCount(), 0u);
        f.tracker.OnRecord(Sample(0));
        EXPECT_TRUE(f.records.Empty()) << count;
    }
}

// A read fails when no record came between two ticks; records so far stay unshown.
TEST(HistoReadout, WatchdogFailsAStalledRead)
{
    Fixture f;
    f.tracker.Start();
    f.tracker.OnCount(5);
    f.tracker.OnRecord(Sample(0));
    f.clock.Advance(5000); // 1 new record since the start: goes on
    EXPECT_TRUE(f.watchdog.empty());
    f.tracker.OnRecord(Sample(1));
    f.clock.Advance(5000);
    EXPECT_TRUE(f.watchdog.empty());
    f.clock.Advance(5000); // nothing since the last tick
    ASSERT_EQ(f.watchdog.size(), 1u);
    EXPECT_EQ(f.watchdog[0].event, HistoEvent::ReadFailed);
    EXPECT_EQ(f.watchdog[0].message.zh, QStringLiteral("通讯失败，请重新读取！"));
    EXPECT_EQ(f.watchdog[0].message.en, QStringLiteral("Communication failed, please retreat!"));
    EXPECT_EQ(f.state.m_nReceived, 0);
    EXPECT_EQ(f.state.m_bReadComplete, 0);
    EXPECT_EQ(f.clock.ActiveCount(), 0u);
    EXPECT_EQ(f.records.Size(), 2u);
    // A late record after the failure is not stored.
    f.tracker.OnRecord(Sample(2));
    EXPECT_EQ(f.records.Size(), 2u);
}

// The previous count is kept across read-outs: a silent link fails at the first tick
// when the last read also ended at 0, at the second otherwise.
TEST(HistoReadout, SilentLinkFailsAtTheFirstOrSecondTick)
{
    Fixture f;
    f.tracker.Start();
    f.clock.Advance(5000);
    EXPECT_TRUE(f.watchdog.empty()); // -1000 before: first tick only notes 0
    f.clock.Advance(5000);
    EXPECT_EQ(f.watchdog.size(), 1u);
    f.tracker.Start();
    f.clock.Advance(5000);
    EXPECT_EQ(f.watchdog.size(), 2u);
}

// A count beyond the table is cut to its capacity, with the number not kept named.
TEST(HistoReadout, CountBeyondCapacityIsCut)
{
    Fixture f(4);
    f.tracker.Start();
    const HistoReadoutStep step = f.tracker.OnCount(7);
    EXPECT_EQ(f.state.m_nTotal, 4);
    EXPECT_EQ(step.totalText->en, QStringLiteral("Total:4"));
    EXPECT_TRUE(step.message.zh.contains(QStringLiteral("3组未保存")));
    EXPECT_TRUE(step.message.en.contains(QStringLiteral("3 are not kept")));
    for (int i = 0; i < 7; ++i)
        f.tracker.OnRecord(Sample(i));
    EXPECT_EQ(f.records.Size(), 4u);
    EXPECT_EQ(f.records.At(3)->Inclination, 3);
    EXPECT_EQ(f.state.m_bReadComplete, 1);
    EXPECT_EQ(f.tracker.DroppedRecords(), 3);
}

// The read-out belongs to the owner, not the window: with the viewer closed the
// watchdog still ends a stalled read, and the state waits for the next viewer.
TEST(HistoReadout, StalledReadEndsWithTheViewerClosed)
{
    FixedTable<HistoRecord> full(10), view(10), points(10);
    FakeTimerClock clock;
    HistoViewerCore core(clock, [] { return SystemSettings{}; }, full, view, points);
    core.Readout().Start();
    core.Readout().OnCount(3);
    core.Readout().OnRecord(Sample(0));
    clock.Advance(10000);
    EXPECT_FALSE(core.Readout().Reading());
    EXPECT_EQ(core.State().m_nReceived, 0);
    EXPECT_EQ(clock.ActiveCount(), 0u);

    std::vector<HistoReadoutStep> shown;
    core.Readout().SetWatchdogSink([&](const HistoReadoutStep& s) { shown.push_back(s); });
    core.Readout().Start();
    clock.Advance(5000); // the previous count was 1: the first tick only notes 0
    EXPECT_TRUE(shown.empty());
    clock.Advance(5000);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].event, HistoEvent::ReadFailed);
}
