#pragma once
// The logic of the probe's small service windows: the recording timing check,
// the flow-switch stopwatch and its tones, the clock and working-time texts,
// and the progress of the coefficient-file read.
#include "base/bilingualtext.h"
#include "base/records.h"

#include <QString>

// --- Recording timing ---

constexpr int kMaxRecordDelayMinutes = 14400;
constexpr int kMaxRecordIntervalSeconds = 240;

enum class RecordTimingVerdict { Accepted, NotInteger, DelayOutOfRange, IntervalOutOfRange };

struct RecordTimingCheck {
    RecordTimingVerdict verdict = RecordTimingVerdict::NotInteger;
    // Set once both texts are digits only, also when a range refuses them.
    bool stored = false;
    int delayMinutes = 0;
    int intervalSeconds = 0;
};

// Digits only (an empty text passes), then both converted (empty gives 0) and
// stored, then the ranges 1..14400 and 1..240. A run of digits too long for an
// int is refused by its range and nothing is stored.
RecordTimingCheck CheckRecordTiming(const QString& delay, const QString& interval);
// The message of a refusal; empty for Accepted.
BilingualText RecordTimingMessage(RecordTimingVerdict verdict);

// --- Flow-switch test ---

constexpr unsigned kFlowSwitchOn = 1;
constexpr unsigned kFlowSwitchOff = 13;

// Hours, minutes and seconds since the switch took its present state.
class Stopwatch {
public:
    void Tick();
    void Reset() { m_hours = m_minutes = m_seconds = 0; }
    // "HH:MM:SS", each part two digits at least.
    QString Text() const;
    int Hours() const { return m_hours; }

private:
    int m_hours = 0;
    int m_minutes = 0;
    int m_seconds = 0;
};

struct FlowSwitchStep {
    bool known = false;   // 1 or 13; anything else is ignored
    bool changed = false; // the stopwatch restarts
};
// Takes the probe's switch byte into `on` (1 on, 0 off).
FlowSwitchStep ApplyFlowSwitch(int& on, unsigned byte);
BilingualText FlowSwitchText(bool on);

struct Tone {
    int hz = 0;
    int ms = 0;
    friend bool operator==(const Tone&, const Tone&) = default;
};
// What each second of the test sounds like: high and short while the switch is on.
Tone FlowSwitchTone(bool on);

// --- Clock and information texts ---

// "2026/03/07" and "09:05:01" of a clock as the probe or the PC gives it.
QString ClockDateText(const ClockFields& c);
QString ClockTimeText(const ClockFields& c);
// "2小时05分钟" / "2Hour05Min" of a count of minutes.
QString WorkingTimeText(qint32 minutes, int language);

// --- Coefficient-file read ---

// 32 blocks, 0..31; the link reports 32 after the last and that is too late to matter.
class CompensationProgress {
public:
    static constexpr int kLastBlock = 31;
    static constexpr int kRange = 200;

    void Start() { m_last = m_previous = 0; }
    // The bar's position for block i (i / 32 of the range, truncated); -1 when i
    // is the last block and the read is done.
    int OnBlock(int index);
    // A watchdog tick: true when no block came since the previous one.
    bool OnTick();

private:
    int m_last = 0;
    int m_previous = 0;
};
