#pragma once
// The program's own window messages: one number and name each, with the
// meaning of wParam and lParam, and the one way of delivering them.
//
// Messages are sent, never posted: SendKoraMessage calls the target's handler
// at once on the calling thread, which must be the target's (user-interface)
// thread. The link thread never sends itself; it hands each answer frame to the
// user-interface thread and waits there (linkbridge.h), so pointers passed in
// wParam/lParam stay valid for the whole handling, as they always have.
//
// The six list-control messages registered by name live in base/registeredmessage.h.
//
// A message whose wParam or lParam carries a pointer names the pointee right
// below its number (KoraPayload), and both ends convert through it:
//   SendKoraMessage<WM_HISTORY_RECORD>(wnd, &sample, number);
//   const HistorySample* sample = KoraWParam<WM_HISTORY_RECORD>(wParam);
// Asking for a pointer where the message carries a number, or for another
// type than the one named, does not compile. The types are only declared here.
#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <cstdint>
#include <type_traits>

struct ClockFields;
struct DecodedParam;
struct GammaData;
struct HistorySample;
struct PressureBlock;
struct SurveyRawSample;
struct SurveyRecord;
struct WaveScale;

// What wParam and lParam point to; void: the parameter is a number.
template <unsigned Msg> struct KoraPayload {
    using WParam = void;
    using LParam = void;
};
template <class W, class L = void> struct KoraPointers {
    using WParam = W;
    using LParam = L;
};

constexpr unsigned WM_USER = 0x0400;

// --- Sent by the link (answers to requests) ---
// wParam &SurveyRawSample (0 for packet type 4); lParam &SurveyRecord. To the real-time windows.
constexpr unsigned WM_SURVEY_RECORD = WM_USER + 1;
template <> struct KoraPayload<WM_SURVEY_RECORD> : KoraPointers<SurveyRawSample, SurveyRecord> {};
// wParam record count (int32); lParam 0. Start of a probe or gamma memory read-out.
constexpr unsigned WM_HISTORY_COUNT = WM_USER + 2;
// wParam &HistorySample; lParam record number.
constexpr unsigned WM_HISTORY_RECORD = WM_USER + 3;
template <> struct KoraPayload<WM_HISTORY_RECORD> : KoraPointers<HistorySample> {};
// wParam sequence 4, 5 or 6; lParam 1 echo equal, 0 not.
constexpr unsigned WM_PROBE_SEQUENCE_WRITTEN = WM_USER + 5;
// wParam 1 echo equal, 0 not; lParam 0.
constexpr unsigned WM_PROBE_WORKPARAMS_WRITTEN = WM_USER + 6;
// wParam 1 echoed mode byte equal, 0 not; lParam 0.
constexpr unsigned WM_PROBE_MODE_WRITTEN = WM_USER + 7;
// wParam 1; lParam 0. All three sequences read back into m_seqTables.
constexpr unsigned WM_PROBE_SEQUENCE_READ = WM_USER + 8;
// wParam 1; lParam 0. Work parameters read back into m_decodeSettings.
constexpr unsigned WM_PROBE_WORKPARAMS_READ = WM_USER + 9;
// wParam 1; lParam 0. Handled by the probe mode dialog like WM_PROBE_WORKPARAMS_READ.
constexpr unsigned WM_PROBE_MODE_READ = WM_USER + 10;
// wParam 1 directional probe, 0 gamma probe; lParam 0.
constexpr unsigned WM_MEMORY_CLEARED = WM_USER + 11;
// wParam 1; lParam 0. Recording timing accepted by the probe.
constexpr unsigned WM_RECORD_TIMING_SET = WM_USER + 12;
// wParam 1; lParam 0. The values are already in the application's members.
constexpr unsigned WM_RECORD_TIMING_READ = WM_USER + 13;
// wParam &ClockFields (four-digit year); lParam 0.
constexpr unsigned WM_PROBE_CLOCK_READ = WM_USER + 14;
template <> struct KoraPayload<WM_PROBE_CLOCK_READ> : KoraPointers<ClockFields> {};
// wParam &ClockFields (four-digit year); lParam 0.
constexpr unsigned WM_PROBE_CLOCK_SET = WM_USER + 15;
template <> struct KoraPayload<WM_PROBE_CLOCK_SET> : KoraPointers<ClockFields> {};
// wParam switch state byte (1 on, 13 off); lParam 0.
constexpr unsigned WM_FLOW_SWITCH = WM_USER + 18;
// wParam 0; lParam 0. To the main window: the serial port could not be opened.
constexpr unsigned WM_PORT_OPEN_FAILED = WM_USER + 21;
// wParam 0; lParam 0. To the main window: the open serial port hung up (unplugged); sent once.
constexpr unsigned WM_PORT_LOST = WM_USER + 141;
// wParam handshake step 1..4 just answered; lParam 0. To the main window.
constexpr unsigned WM_DISPLAY_HANDSHAKE_STEP = WM_USER + 22;
// No payload. To m_hDisplayMessageAckWnd.
constexpr unsigned WM_DISPLAY_MESSAGE_ACK = WM_USER + 23;
// No payload. To m_hDisplayModeAckWnd.
constexpr unsigned WM_DISPLAY_MODE_ACK = WM_USER + 25;
// No payload. To m_hDisplayClockAckWnd (outside the connect handshake).
constexpr unsigned WM_DISPLAY_CLOCK_ACK = WM_USER + 26;
// No payload. To m_hDisplayWorkSetAckWnd (outside the connect handshake).
constexpr unsigned WM_DISPLAY_RANGE_ACK = WM_USER + 27;
// wParam compensation block index 0..32; lParam 0. To the main window.
constexpr unsigned WM_COMPENSATION_BLOCK = WM_USER + 30;
// No payload; the texts are in m_strProbeNumber and m_strProbeCalibDate.
constexpr unsigned WM_PROBE_INFO = WM_USER + 31;
// wParam: the answered frame's counter byte, lParam: its display index. To m_hDisplayValueAckWnd.
constexpr unsigned WM_DISPLAY_VALUE_ACK = WM_USER + 40;
// No payload. To the main window: the display took the samples frame.
constexpr unsigned WM_DISPLAY_SAMPLES_ACK = WM_USER + 41;
// No payload. To the main window: a probe block was forwarded to the display.
constexpr unsigned WM_START_TRANSMIT = WM_USER + 42;
// wParam &PressureBlock; lParam 0. During the pulse test.
constexpr unsigned WM_PULSE_TEST_SAMPLES = WM_USER + 100;
template <> struct KoraPayload<WM_PULSE_TEST_SAMPLES> : KoraPointers<PressureBlock> {};
// wParam &PressureBlock; lParam 0. While sampling.
constexpr unsigned WM_PRESSURE_SAMPLES = WM_USER + 101;
template <> struct KoraPayload<WM_PRESSURE_SAMPLES> : KoraPointers<PressureBlock> {};
// wParam working time (32-bit count); lParam 0.
constexpr unsigned WM_PROBE_WORKING_TIME = WM_USER + 106;
// No payload; the coefficient is in m_fGammaCalibration.
constexpr unsigned WM_GAMMA_COMPENSATION = WM_USER + 108;
// wParam &ClockFields (year less 2000); lParam 0.
constexpr unsigned WM_GAMMA_CLOCK_SET = WM_USER + 109;
template <> struct KoraPayload<WM_GAMMA_CLOCK_SET> : KoraPointers<ClockFields> {};
// wParam &ClockFields (year less 2000); lParam 0.
constexpr unsigned WM_GAMMA_CLOCK_READ = WM_USER + 110;
template <> struct KoraPayload<WM_GAMMA_CLOCK_READ> : KoraPointers<ClockFields> {};
// No payload; the texts are in m_strGammaProbeNumber and m_strGammaCalibDate.
constexpr unsigned WM_GAMMA_CALIBRATION_INFO = WM_USER + 111;
// No payload. The gamma probe took the calibration information.
constexpr unsigned WM_GAMMA_CALIBRATION_WRITTEN = WM_USER + 112;
// wParam &GammaData (the link's record); lParam record number.
constexpr unsigned WM_GAMMA_HISTORY_RECORD = WM_USER + 113;
template <> struct KoraPayload<WM_GAMMA_HISTORY_RECORD> : KoraPointers<GammaData> {};
// wParam pointer to the depth unit's 8 data bytes (int32 encoder count first);
// lParam pointer to an int holding the 16-bit hook-load value.
constexpr unsigned WM_DEPTH_SENSORS = WM_USER + 114;
template <> struct KoraPayload<WM_DEPTH_SENSORS> : KoraPointers<std::uint8_t, int> {};
// No payload.
constexpr unsigned WM_DRAWWORKS_REVERSED = WM_USER + 115;
// No payload.
constexpr unsigned WM_DEPTH_COUNTER_RESET = WM_USER + 116;
// No payload. The gamma probe took the normalisation coefficient.
constexpr unsigned WM_GAMMA_NORMALIZATION_SET = WM_USER + 118;
// wParam pointer to the float coefficient; lParam 0.
constexpr unsigned WM_GAMMA_NORMALIZATION = WM_USER + 119;
template <> struct KoraPayload<WM_GAMMA_NORMALIZATION> : KoraPointers<float> {};
// No payload.
constexpr unsigned WM_GAMMA_SAMPLE_INTERVAL_SET = WM_USER + 120;
// wParam pointer to one byte (seconds); lParam 0.
constexpr unsigned WM_GAMMA_SAMPLE_INTERVAL = WM_USER + 121;
template <> struct KoraPayload<WM_GAMMA_SAMPLE_INTERVAL> : KoraPointers<std::uint8_t> {};

// --- Main frame, waveform view and panes ---
// No payload. The frame resets the dial, gauge and panes.
constexpr unsigned WM_RESET_DISPLAYS = WM_USER + 4;
// wParam &WaveScale; lParam 0. To the waveform view.
constexpr unsigned WM_WAVE_SCALE = WM_USER + 17;
template <> struct KoraPayload<WM_WAVE_SCALE> : KoraPointers<WaveScale> {};
// wParam pointer to 10 floats; lParam wave-file line number. Replay to the waveform view.
constexpr unsigned WM_REPLAY_SAMPLES = WM_USER + 19;
template <> struct KoraPayload<WM_REPLAY_SAMPLES> : KoraPointers<float> {};
// No payload. To the waveform view.
constexpr unsigned WM_RESET_WAVE = WM_USER + 20;
// wParam compensation block index; lParam 0. Frame to the compensation read-out dialog.
constexpr unsigned WM_COMPENSATION_PROGRESS = WM_USER + 32;
// No payload. Read-out dialog to the frame: the compensation table is in.
constexpr unsigned WM_COMPENSATION_LOADED = WM_USER + 33;
// No payload. Probe mode dialog to the frame: the probe took the whole set-up.
constexpr unsigned WM_PROBE_SETTINGS_WRITTEN = WM_USER + 34;
// No payload. Frame to the decoded-data pane.
constexpr unsigned WM_HIDE_SURVEY_TAB = WM_USER + 35;
// No payload. Frame to the decoded-data pane.
constexpr unsigned WM_SHOW_SURVEY_TAB = WM_USER + 36;
// No payload. Frame to the probe mode dialog after the probe-mode wait.
constexpr unsigned WM_ENABLE_PROBE_BUTTONS = WM_USER + 37;
// No payload. Frame to the decoded-data pane.
constexpr unsigned WM_CLEAR_DECODED_LISTS = WM_USER + 38;
// wParam pointer to the stick-slip time (float, s); lParam 0. Waveform view to the panes.
constexpr unsigned WM_STICK_SLIP_TIME = WM_USER + 39;
template <> struct KoraPayload<WM_STICK_SLIP_TIME> : KoraPointers<float> {};
// wParam &DecodedParam; lParam pointer to the block's ten scaled samples (kPa) or 0.
constexpr unsigned WM_DECODED_VALUE = WM_USER + 102;
template <> struct KoraPayload<WM_DECODED_VALUE> : KoraPointers<DecodedParam, float> {};
// wParam &GammaData (or 0: redraw only); lParam 0. Decoded-data pane to the gamma panes.
constexpr unsigned WM_GAMMA_RECORD = WM_USER + 107;
template <> struct KoraPayload<WM_GAMMA_RECORD> : KoraPointers<GammaData> {};

// --- Depth, probe history and gamma windows among themselves ---
// wParam row number / table index; lParam 0. History grids to their managers.
constexpr unsigned WM_GRID_ROW_SELECTED = WM_USER + 103;
// wParam row number; lParam 0. Probe history grid to its manager.
constexpr unsigned WM_GRID_ROW_RIGHTCLICK = WM_USER + 104;
// No payload. Recording settings dialog to the history viewer when it closes.
constexpr unsigned WM_ENABLE_HISTORY_BUTTONS = WM_USER + 105;
// No payload. Rebuild the gamma list from m_vecGammaData.
constexpr unsigned WM_REFRESH_GAMMA_LIST = WM_USER + 117;
// No payload. Plot settings to both gamma curve panes.
constexpr unsigned WM_GAMMA_RANGE_CHANGED = WM_USER + 122;
// No payload. The depth panel to itself: append drilling records to Depth.dat.
constexpr unsigned WM_FLUSH_DEPTH_RECORDS = WM_USER + 123;

// A window that receives program messages implements this beside QObject.
class KoraMessageTarget {
public:
    // Runs on the target's thread; the result goes back to the sender.
    virtual qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) = 0;
    // A window that is closed but still exists (a hidden modal dialog) says no,
    // so that an answer meant for its last opening goes nowhere.
    virtual bool IsKoraTargetOpen() const { return true; }

protected:
    ~KoraMessageTarget() = default;
};

// A stored window to send to: null once the window is destroyed (the old handle 0).
using KoraWnd = QPointer<QObject>;

// Sends msg to target and returns the handler's result. A null target, one that
// does not implement KoraMessageTarget or is not open, receives nothing (result 0).
// Must be called on the target's thread; from another thread nothing is sent.
qintptr SendKoraMessage(QObject* target, unsigned msg, quintptr wParam = 0, qintptr lParam = 0);

// --- Typed payloads (see the top of this file) ---

// The argument a parameter takes: a pointer to its payload, or the plain number.
template <class Payload, class Number>
using KoraParamArg = std::conditional_t<std::is_void_v<Payload>, Number, const Payload*>;
template <unsigned Msg> using KoraWParamArg = KoraParamArg<typename KoraPayload<Msg>::WParam, quintptr>;
template <unsigned Msg> using KoraLParamArg = KoraParamArg<typename KoraPayload<Msg>::LParam, qintptr>;

template <class Number, class Arg> Number KoraPackParam(Arg value)
{
    if constexpr (std::is_pointer_v<Arg>)
        return static_cast<Number>(reinterpret_cast<quintptr>(value));
    else
        return value;
}

// SendKoraMessage with the payload types of msg; null pointers send 0.
template <unsigned Msg>
qintptr SendKoraMessage(QObject* target, KoraWParamArg<Msg> wParam = {}, KoraLParamArg<Msg> lParam = {})
{
    return SendKoraMessage(target, Msg, KoraPackParam<quintptr>(wParam), KoraPackParam<qintptr>(lParam));
}

template <unsigned Msg>
concept KoraWParamIsPointer = !std::is_void_v<typename KoraPayload<Msg>::WParam>;
template <unsigned Msg>
concept KoraLParamIsPointer = !std::is_void_v<typename KoraPayload<Msg>::LParam>;

// The payload a receiver got with msg (null when the sender sent 0). Valid
// only while the handler runs.
template <unsigned Msg>
    requires KoraWParamIsPointer<Msg>
const typename KoraPayload<Msg>::WParam* KoraWParam(quintptr wParam)
{
    return reinterpret_cast<const typename KoraPayload<Msg>::WParam*>(wParam);
}
template <unsigned Msg>
    requires KoraLParamIsPointer<Msg>
const typename KoraPayload<Msg>::LParam* KoraLParam(qintptr lParam)
{
    return reinterpret_cast<const typename KoraPayload<Msg>::LParam*>(lParam);
}
