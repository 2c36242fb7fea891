/*
 * Drives one read-out of the probe's history into the fixed record table and reports each step to
 * the caller. Start resets the shared viewer state and starts the watchdog timer; OnCount fixes
 * the total, capped at the table capacity; OnRecord appends samples until that total is reached;
 * OnTimer fails the read-out when a tick finds no progress. Each step returns a HistoReadoutStep
 * that tells the caller which enabling event to apply, what progress to show and what message to
 * display.
 */
#include "probe/histotracker.h"

#include <algorithm>

HistoRecord HistoRecordFromSample(const HistorySample& s, const SystemSettings& settings)
{
    HistoRecord r;
    r.Selected = 0;
    r.PumpState = s.PumpState;
    r.TimeText = s.TimeText;
    // Samples carry no depth, so each record starts at zero depth.
    r.Depth = 0.0;
    r.Inclination = s.Inclination;
    r.NearBitInclination = s.NearBitInclination;
    r.Azimuth = s.Azimuth;
    r.GravityToolface = s.GravityToolface;
    r.MagneticToolface = s.MagneticToolface;
    // The raw sum of the offsets, unwrapped; column 10 of the grid recomputes and wraps it when
    // shown.
    r.ToolfaceCorrection = settings.ToolOffset + settings.ProbeOffset;
    r.Declination = settings.Declination;
    r.Gt = s.Gt;
    r.Mt = s.Mt;
    r.Temperature = s.Temperature;
    r.Voltage = s.Voltage;
    r.Axes = s.Axes;
    r.Dip = s.Dip;
    return r;
}

BilingualText HistoTotalText(int total)
{
    return {QStringLiteral("%1组").arg(total), QStringLiteral("Total:%1").arg(total)};
}

HistoReadoutTracker::HistoReadoutTracker(HistoViewerState& state, FixedTable<HistoRecord>& records,
                                         IWindowTimerSource& timers, SettingsSource settings,
                                         WatchdogSink onWatchdog)
    : m_state(state)
    , m_records(records)
    , m_timers(timers.Create([this](int id) { OnTimer(id); }))
    , m_settings(std::move(settings))
    , m_onWatchdog(std::move(onWatchdog))
{
}

HistoReadoutStep HistoReadoutTracker::Start()
{
    m_state.m_nReceived = 0;
    m_state.m_nTotal = 0;
    m_state.m_bReadComplete = 0;
    m_state.m_nSource = 1;
    // Every read-out starts with all four display switches back at their defaults.
    m_state.Switches = HistoDisplaySwitches{};
    m_records.Clear();
    m_dropped = 0;
    m_reading = true;
    // m_nLastTickCount is left as it was, so the first tick compares against the previous
    // read-out's last value.
    m_timers->Start(kHistoWatchdogTimer, kHistoWatchdogMs);
    HistoReadoutStep step;
    step.event = HistoEvent::ReadStarted;
    step.progress = 0;
    return step;
}

HistoReadoutStep HistoReadoutTracker::OnCount(long long announced)
{
    HistoReadoutStep step;
    const auto capacity = static_cast<long long>(m_records.Capacity());
    const long long count = std::max(announced, 0LL);
    // Example: 5000 announced with capacity 4000 gives a total of 4000 and a message that 1000 are
    // not kept; a negative count becomes 0.
    m_state.m_nTotal = static_cast<int>(std::min(count, capacity));
    step.totalText = HistoTotalText(m_state.m_nTotal);
    if (count > capacity) {
        const long long cut = count - capacity;
        step.message = {QStringLiteral("探管有%1组记录，超出容量，只读取前%2组，%3组未保存!")
                            .arg(count).arg(capacity).arg(cut),
                        QStringLiteral("The probe holds %1 records, more than fit: the first %2 are read, %3 are not kept!")
                            .arg(count).arg(capacity).arg(cut)};
    }
    if (m_state.m_nTotal != 0) {
        step.showRunning = true;
        return step;
    }
    // A zero total ends the read-out at once, with the watchdog stopped.
    m_reading = false;
    m_timers->Kill(kHistoWatchdogTimer);
    step.event = HistoEvent::CountZero;
    step.hideRunning = true;
    step.message = {QStringLiteral("历史数据为空!"), QStringLiteral("History data is empty!")};
    return step;
}

HistoReadoutStep HistoReadoutTracker::OnRecord(const HistorySample& sample)
{
    HistoReadoutStep step;
    // Samples arriving when no read-out is running, after completion or beyond the total are
    // counted as dropped and change nothing else.
    if (!m_reading || m_state.m_bReadComplete || m_state.m_nReceived >= m_state.m_nTotal) {
        ++m_dropped;
        return step;
    }
    step.showRunning = true;
    // The running text shows the count before this record is added.
    step.runningText = QString::number(m_state.m_nReceived);
    // Settings are fetched per record, so a change during the read-out applies to the records that
    // follow it.
    if (!m_records.Append(HistoRecordFromSample(sample, m_settings()))) {
        ++m_dropped;
        return step;
    }
    m_state.m_nReceived += 1;
    // Example: the 1st record of 3 gives one third of kHistoProgressRange, truncated to an int.
    step.progress = static_cast<int>(static_cast<double>(m_state.m_nReceived) / m_state.m_nTotal * kHistoProgressRange);
    if (m_state.m_nReceived == m_state.m_nTotal) {
        // m_nReceived is reset to 0 on completion; the watchdog relies on this to see no change on
        // a later tick.
        m_state.m_nReceived = 0;
        m_state.m_bReadComplete = 1;
        m_reading = false;
        step.showRunning = false;
        step.hideRunning = true;
        step.event = HistoEvent::ReadComplete;
        step.showFullList = true;
    }
    return step;
}

void HistoReadoutTracker::OnTimer(int id)
{
    if (id != kHistoWatchdogTimer)
        return;
    const int snapshot = m_state.m_nReceived;
    // Example: ticks seeing 12, 30 and 30 fail on the third; after completion the counter stays 0,
    // so two ticks in a row both see 0 and the timer is stopped with no failure.
    if (snapshot == m_state.m_nLastTickCount) {
        m_timers->Kill(kHistoWatchdogTimer);
        if (!m_state.m_bReadComplete) {
            m_reading = false;
            m_state.m_nReceived = 0;
            HistoReadoutStep step;
            step.event = HistoEvent::ReadFailed;
            step.hideRunning = true;
            step.message = {QStringLiteral("通讯失败，请重新读取！"), QStringLiteral("Communication failed, please retreat!")};
            m_state.m_nLastTickCount = snapshot;
            // The failure goes out only through the sink, since no caller is waiting on a return
            // value from a timer tick.
            if (m_onWatchdog)
                m_onWatchdog(step);
            return;
        }
    }
    m_state.m_nLastTickCount = snapshot;
}
