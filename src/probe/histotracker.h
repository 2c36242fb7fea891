#pragma once
// The probe memory read-out as the history viewer follows it: the announced
// count, the records as they arrive, and a 5 s watchdog that fails the read
// when no record came between two ticks.
#include "base/fixedtable.h"
#include "base/windowtimers.h"
#include "link/replyrecords.h"
#include "probe/histostate.h"

#include <functional>
#include <memory>
#include <optional>

constexpr int kHistoWatchdogTimer = 0;
constexpr int kHistoWatchdogMs = 5000;
constexpr int kHistoProgressRange = 200;

// What the viewer shows after a step of the read-out.
struct HistoReadoutStep {
    std::optional<HistoEvent> event; // enabling to apply
    BilingualText message;           // empty: none
    std::optional<BilingualText> totalText; // static 1077
    bool showRunning = false;        // static 1104 shown with runningText
    QString runningText;
    bool hideRunning = false;        // static 1104 cleared and hidden
    int progress = -1;               // -1: unchanged
    bool showFullList = false;       // the grid shows the full list, m_nTotal rows
};

// The record as the viewer keeps it: unmarked, no depth, corrections from the settings.
HistoRecord HistoRecordFromSample(const HistorySample& sample, const SystemSettings& settings);
// "%d组" / "Total:%d".
BilingualText HistoTotalText(int total);

class HistoReadoutTracker {
public:
    using SettingsSource = std::function<SystemSettings()>;
    using WatchdogSink = std::function<void(const HistoReadoutStep&)>;

    HistoReadoutTracker(HistoViewerState& state, FixedTable<HistoRecord>& records,
                        IWindowTimerSource& timers, SettingsSource settings, WatchdogSink onWatchdog);

    // Before the link is asked for the memory: the list emptied, the watchdog started.
    HistoReadoutStep Start();
    // WM_HISTORY_COUNT. A count beyond the table is cut to its capacity and
    // the records that will not be kept are named; a negative count is empty.
    HistoReadoutStep OnCount(long long announced);
    // WM_HISTORY_RECORD. Records outside a read-out or past the count are not stored.
    HistoReadoutStep OnRecord(const HistorySample& sample);
    // Records that arrived and were not stored: past the count or outside a read-out.
    long long DroppedRecords() const { return m_dropped; }
    bool Reading() const { return m_reading; }
    // The window that shows a watchdog failure; none while the viewer is closed.
    void SetWatchdogSink(WatchdogSink onWatchdog) { m_onWatchdog = std::move(onWatchdog); }

private:
    void OnTimer(int id);

    HistoViewerState& m_state;
    FixedTable<HistoRecord>& m_records;
    std::unique_ptr<IWindowTimers> m_timers;
    SettingsSource m_settings;
    WatchdogSink m_onWatchdog;
    bool m_reading = false;
    long long m_dropped = 0;
};
