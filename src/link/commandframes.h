#pragma once
// The table of outgoing device frames: frames whose bytes never change, written
// by the constructor, and buffers that a builder refills just before the frame
// is sent. Every buffer is a whole frame, six 0xFF first. It also holds the
// header patterns by which the frame finder recognises answers.
//
// Builders take everything they need as arguments and touch only their own
// buffer. A buffer keeps its last content until its builder runs again, so a
// frame that an answer handler sends again is written without rebuilding.
// No locks: a buffer must not be rebuilt while another thread writes it.
#include "base/defaulttables.h"
#include "base/records.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CCommandFrames
{
  public:
    template <std::size_t N> using Frame = std::array<std::uint8_t, N>;

    // A sequence frame has room for 16 items (data bytes 3 to 34).
    static constexpr int kSequenceFrameItems = 16;
    static constexpr std::size_t kDisplayTextMaxBytes = 252; // the length byte carries text + 3
    static constexpr int kDisplaySampleCount = 10;

    CCommandFrames();

    // Builds the three sequence set-up frames (probe sequences 4, 5, 6) from the
    // three user tables. Returns false and leaves all three buffers unchanged
    // when a table has more items than a frame holds; nothing must be sent then.
    bool BuildSequenceFrames(std::span<const SequenceTable, kSequenceTableCount> tables);
    void BuildWorkParameterFrame(const DecodeSettings& settings);
    void BuildProbeModeFrame(int activeLayout);
    void BuildReadWorkParameterFrame(int activeLayout);
    void BuildProbeRecordTimingFrame(int delayMinutes, int interval);
    // clock: the PC clock with its four-digit year.
    void BuildProbeClockFrame(const ClockFields& clock);
    void BuildGammaClockFrame(const ClockFields& clock);
    // now: the PC's local clock at the moment of sending.
    void BuildDisplayClockFrame(const QDateTime& now);
    void BuildDefaultDisplayRangeFrame();
    // GBK text, cut on a character boundary at kDisplayTextMaxBytes; the frame
    // is text bytes + 14 long and replaces any previous text frame.
    void BuildDisplayTextFrame(const QString& text, int kind);
    void FreeDisplayTextFrame();
    // 0 dial page, 1 message page; any other mode leaves the buffer unchanged.
    void BuildDisplayModeFrame(int mode);
    void BuildDisplayRangeFrame(float upper, float lower);
    // frameCounter: the display frame counter, sent as its low byte.
    void BuildDisplayValueFrame(int index, float value, int frameCounter);
    void BuildDisplaySamplesFrame(std::span<const float, kDisplaySampleCount> samples);
    void BuildDisplayPumpFrame(int on);
    void BuildDisplaySamplingStopFrame();
    // The low 16 bits of each value, little-endian.
    void BuildGammaRecordTimingFrame(int delayMinutes, int storeInterval);
    // Whole seconds; false, and the frame unchanged, for a value outside 0..255.
    bool BuildGammaSampleIntervalFrame(float seconds);

    // The gamma probe numbers the calibration information carries.
    static constexpr int kGammaProbeNumberMax = 0xFFFF;
    // The gamma probe's calibration information: "MWD", the probe number as
    // u16, then the date (u16 year, month, day).
    static Frame<20> GammaCalibrationInfoFrame(std::uint16_t probeNumber, const QDate& date);

    // The fixed frames and patterns that the constructor writes, by member name.
    struct NamedFrame {
        const char* name;
        std::span<const std::uint8_t> bytes;
    };
    std::vector<NamedFrame> ReadyFrames() const;

    Frame<11> m_frmReadProbeMemory{};
    Frame<14> m_frmClearProbeMemory{};
    Frame<11> m_frmRealTimeF{};
    Frame<13> m_frmReadCompensation{}; // the 11-byte frame and two 00 bytes, all written
    Frame<11> m_frmReadProbeInfo{};
    std::array<Frame<48>, kSequenceTableCount> m_frmSequence{};
    Frame<36> m_frmWorkParameters{};
    Frame<12> m_frmWriteProbeMode{};
    std::array<Frame<12>, kSequenceTableCount> m_frmReadSequence{};
    Frame<12> m_frmReadWorkParameters{};
    Frame<43> m_frmProbeRecordTiming{};
    Frame<11> m_frmReadProbeRecordTiming{};
    Frame<12> m_frmReadProbeClock{};
    Frame<20> m_frmProbeClock{};
    Frame<17> m_frmGammaClock{};
    Frame<11> m_frmStartPulseTest{};
    Frame<11> m_frmPingF{};
    Frame<11> m_frmStartSampling{};
    Frame<12> m_frmFlowTest{};
    Frame<6> m_rxSkip{};       // all 6 bytes compared
    Frame<8> m_rxInstrument{}; // the first 7 bytes compared
    Frame<13> m_rxProbe{};     // all 13 compared
    Frame<7> m_rxDepthUnit{};
    Frame<7> m_rxDisplay{};
    Frame<11> m_frmDisplayPing{};
    Frame<19> m_frmDisplayClock{};
    Frame<11> m_frmDisplayStatus{};
    Frame<23> m_frmDisplayDefaultRange{};
    // The one text frame; null except between BuildDisplayTextFrame and
    // FreeDisplayTextFrame. Write all of its bytes (text bytes + 14).
    std::unique_ptr<std::vector<std::uint8_t>> m_pDisplayText;
    Frame<12> m_frmDisplayMode{};
    Frame<23> m_frmDisplayRange{};
    Frame<17> m_frmDisplayValue{};
    Frame<52> m_frmDisplaySamples{};
    Frame<12> m_frmDisplayPump{};
    Frame<12> m_frmDisplaySamplingStop{};
    Frame<11> m_frmPingProbe{};
    Frame<12> m_frmStopPulseTest{};
    Frame<12> m_frmStopSampling{};
    Frame<12> m_frmUsbStart{};    // sent with 00 where the check byte would stand
    Frame<12> m_frmSerialStart{}; // likewise

    // Request frames that the link used to assemble itself, so that every
    // request takes its bytes from here. Fixed ones are written by the
    // constructor; they are not among the ready frames that ReadyFrames names.
    // "Ex" is the extended instrument's variant (one extra data byte 00).
    Frame<12> m_pingFEx{};
    Frame<11> m_pingG{};
    Frame<11> m_pingDepthUnit{};
    Frame<12> m_realTimeFEx{};
    Frame<11> m_realTimeG{};
    Frame<11> m_readGammaMemory{};
    Frame<11> m_clearGammaMemory{};
    Frame<11> m_readGammaClock{};
    Frame<11> m_readGammaRecordTiming{};
    Frame<12> m_readCompensationEx{};
    Frame<11> m_readGammaCompensation{};
    Frame<12> m_readProbeInfoEx{};
    Frame<11> m_readWorkingTime{};
    Frame<11> m_readGammaCalibrationInfo{};
    Frame<11> m_readGammaSampleInterval{};
    Frame<11> m_readDepthSensors{};
    Frame<11> m_reverseDrawworks{};
    Frame<11> m_resetDepthCounter{};
    // Filled by their builders.
    Frame<15> m_gammaRecordTiming{};
    Frame<12> m_gammaSampleInterval{};

  private:
    void BuildRangeFrame(Frame<23>& frame, float upper, float lower);
};

// The one table of the program.
extern CCommandFrames g_commandFrames;
