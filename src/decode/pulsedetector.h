#pragma once
// Finds mud pulses in the pump-pressure signal and turns them into frame timing.
// The waveform view hands it every block of ten samples (ten samples a second):
// raw samples against a fixed level during the probe pulse test, low-pass
// filtered samples with an adaptive threshold and pulse-shape analysis while
// sampling or replaying. After each block it runs the synchronisation-head
// search or, in stick-slip mode, the stick-slip interval measurement.
//
// A frame is a head of three close pulses, then a row of time slots of
// G = 9.5 pulse widths with one pulse per slot; the pulse's position in its
// slot carries a digit.
//
//   not synchronised (0 / -1) --HeadFound--> synchronised, pulse index 0
//     --> pulses reported with index 1 (frame id), 2, ...
//     --> FrameEnd or SyncLost --> not synchronised
//
// One thread: all calls come from the view's handlers on the UI thread.
#include "base/defaulttables.h"
#include "decode/slidingwindow.h"

#include <array>
#include <climits>
#include <cstdint>
#include <deque>
#include <vector>

// What the search after a block came to.
enum class PulseResult {
    Pulse,          // a pulse was placed in its slot (or a stick-slip time measured): see Interval
    Nothing,        // too few pulses for the search, or nothing searched
    HeadFound,      // three close pulses: a frame starts, pulse index 0
    FrameEnd,       // the frame is complete; synchronisation ends
    SyncLost,       // a slot beyond the next was reached, or a pulse lay before its slot
    PulseRemoved,   // two pulses in one slot: the weaker was removed, pulse error set
    PulsesUnranked, // two pulses in one slot and no peak values to choose by
    NoHead,         // four pulses and no head: the oldest is dropped
    // Stick-slip mode only.
    StickSlipTooLong,  // the spacing exceeds the stick-slip limit
    StickSlipTooShort, // the spacing is too short to give a time
    StickSlipEarly,    // the second pulse lies before its slot
};

struct DetectorResult {
    PulseResult Code = PulseResult::Nothing;
    int PulseIndex = 0;    // with a Pulse: m_nPulseIndex (1 = the frame-id pulse), else 0
    float Interval = 0.0f; // with a Pulse: slot position in seconds, or the stick-slip time; else 0
    bool IsPulse() const { return Code == PulseResult::Pulse; }
};

class CPulseDetector
{
  public:
    static constexpr int kWindowSize = 4096;
    static constexpr int kFilterTaps = 67;
    static constexpr float kEmptySample = -10000.0f;

    CPulseDetector();

    // Nominal pulse width in samples; refused (false, width kept) for 0 or a
    // width too long for three pulses to fit the window.
    bool SetPulseWidth(unsigned samples);
    // Frame lengths of the user sequence types 4..6, read when a frame-id
    // pulse names its type; call when the tables change (or before each block).
    void SetFrameLengths(const SequenceTables& tables);

    // Append one block (count samples, normally 10) and search: the result of
    // the head search or of the stick-slip measurement, Nothing when nothing
    // was searched. The block number is not used.
    DetectorResult AddSamplesFixedThreshold(int block, const float* samples, int count);
    DetectorResult AddSamplesAdaptiveThreshold(int block, const float* samples, int count);

    // The view's reset: both windows refilled, the pulse list emptied and the
    // synchronisation state -1; nothing else changes.
    void ResetWave();

    // Candidates whose edge search failed are remembered and skipped while the
    // failure must repeat (on by default; off only to check that it changes nothing).
    void UseFailureCache(bool on);

    using Window = SlidingWindow<float, kWindowSize>;

    // Read by the view; only the detector writes the windows (its candidate
    // scan keeps a summary of m_window).
    int m_nSampleBase = 0;         // absolute sample number of window position 0
    Window m_window{kEmptySample}; // latest samples, oldest first
    Window m_shape{kEmptySample};  // normalised pulse shape (adaptive path)
    int m_nSearchPos = 0;
    std::deque<double> m_pulses;       // absolute sample numbers of pulse centres
    std::deque<double> m_recentPulses; // the same centres, for the head test
    std::deque<double> m_peaks;        // peak value of each adaptive-path pulse
    double m_dSlotStart = 0.0;         // sample where the current time slot begins
    int m_nSyncState = 0;              // 1 while a frame runs; 0, or -1 after a reset
    int m_nBaseRef = 1000000;
    int m_nRefClock = 0;
    int m_nSampleClock = 0;
    int m_nAmpRef = -1;
    int m_nLastPeak = 0;
    double m_dLevel = 0.6; // detection level; the view sets the wave scale's threshold
    double m_dPeakValue = 0.0;
    int m_nStatus = 0;           // 0 normal, -2 after a pulse was removed from its slot
    double m_dPulseWidth = 15.0; // PW, samples
    int m_nFrameLength = 10000;  // pulses of the current frame, frame id included
    int m_nFrameType = 0;
    int m_nPulseIndex = 0;      // 1 = the frame-id pulse
    int m_nSlotSkip = 0;        // 2 when a slot was found empty, 1 on the following pulse
    int m_nStickSlipLimit = 17; // pulse widths
    double m_dAdaptiveThreshold = 1000.0;

    // Mode flags of the application, set by the driver before each block;
    // the detector clears m_bStickSlipArmed.
    int m_bStickSlipDecode = 0;
    int m_bStickSlipArmed = 0;
    // Set when a pulse had to be removed from its slot; the driver hands it on
    // to the decoder's flag and clears it.
    int m_bPulseError = 0;

  private:
    void AppendBlock(const float* samples, int count, bool adaptive);
    DetectorResult AfterSearch();
    // count inputs through the filter; outputs below zero become 0.
    void LowPassFilter(const float* input, int count, float* output);
    // Window positions at and after this one hold no candidate whose remembered
    // failure could have lapsed, so a set bit there is enough to skip it.
    int SettledFrom() const;
    // The first place from pos on (before end) whose sample is above bound and
    // that holds no remembered failure; end when there is none.
    int NextUnknownCandidate(int pos, int end, float bound);
    void ForgetFailures();
    bool CheckFixedPulse(int pos, int& first, int& last) const;
    bool FindPulseEdges(int a, int& peak, int& lo, int& hi);
    void ListPulse(double centre, std::size_t cap);
    DetectorResult FindSyncHead();
    // Seconds from the current slot's first digit position to the pulse.
    double SlotInterval(double pulse) const;
    // Moves to the next slot and counts the pulse of the interval.
    DetectorResult DecodeSlot(double interval);
    DetectorResult MeasureStickSlip();
    int FrameLengthOf(int type) const;

    // Filter inputs, oldest first: the kFilterTaps - 1 before m_delayEnd are
    // the history of the next input; the line slides like the windows.
    std::vector<double> m_delay;
    std::size_t m_delayEnd = kFilterTaps - 1;
    std::array<int, 3> m_userFrameLengths{}; // frame types 4..6
    // Candidates whose edge search failed on the samples alone, by absolute
    // sample number modulo the window; see FindPulseEdges.
    struct KnownFailure {
        int at = INT_MIN;    // absolute sample number of the candidate
        int maxBase = 0;     // holds while m_nSampleBase stays at or below this
        int maxLastPeak = 0; // and the last peak (absolute) at or below this
    };
    std::array<KnownFailure, kWindowSize> m_knownFailures{};
    // One bit per entry of m_knownFailures, set while it holds a failure of the
    // sample now at its place from a search that did not start after the last
    // peak: the scan tests 64 candidates at once.
    std::array<std::uint64_t, kWindowSize / 64> m_knownBits{};
    // Per group of 64 bits, at least the highest sample whose bit is clear.
    std::array<float, kWindowSize / 64> m_unknownMax{};
    bool m_bFailureCache = true;
    // The newest pulse of a frame was decoded without a following pulse: the
    // next search ends the frame.
    int m_bTailDecoded = 0;
};
