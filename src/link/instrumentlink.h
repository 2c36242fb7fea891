#pragma once
// The program's one connection to its devices: the serial or USB transport, the
// link thread, the receive buffer and the state of every request.
//
// Threads. Request operations, Open and Close run on the user-interface thread.
// A request records its reply window, builds its frames there and then only sets
// its flag and wakes the link thread; the link thread copies and writes bytes,
// reads, finds answer frames and hands each one to the user-interface thread
// through the bridge, waiting until the reply handlers ran there. Reply windows
// (KoraWnd) are therefore touched on the user-interface thread only; the flags
// that both threads see are atomics.
//
//   Idle --Open("COMn")--> serial thread: open port (failure: WM_PORT_OPEN_FAILED
//     to the main window, back to Idle) -> start frame -> cycle: wait <= 50 ms on
//     port and wake-up; receive path; stop?; serve woken request groups;
//     the port hung up: WM_PORT_LOST once, the port no longer waited on
//   Idle --Open("USB")---> USB thread: start frame -> cycle: read <= 200 bytes
//     (<= 400 ms); data: dispatch one frame; none: write every flagged request
//   Running --Close()--> stop flag, bridge cancelled, thread joined --> Idle
#include "base/bilingualtext.h"
#include "base/clock.h"
#include "link/displayvalueanswers.h"
#include "link/framewriter.h"
#include "link/linkbridge.h"
#include "base/messages.h"
#include "link/receivepath.h"
#include "link/serialtransport.h"
#include "link/usbadapter.h"

#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

struct LinkModel;

// What a request operation did: raised, or refused with the text its caller shows.
struct RequestResult {
    BilingualText refusal; // empty when the request was raised

    bool Sent() const { return refusal.en.isEmpty(); }
    explicit operator bool() const { return Sent(); }
};

class CCommandFrames;

// User-interface thread, while the link thread waits: runs the reply handlers
// of one answer (the dispatch table).
using LinkFrameHandler = std::function<void(const ReceivedFrame&)>;

// Opens the serial device for a port name; the default opens a SerialPort.
using SerialPortFactory = std::function<std::unique_ptr<ISerialPort>(const QString& portName)>;

class CInstrumentLink {
public:
    explicit CInstrumentLink(LinkModel& app);
    ~CInstrumentLink();
    CInstrumentLink(const CInstrumentLink&) = delete;
    CInstrumentLink& operator=(const CInstrumentLink&) = delete;

    // --- Connection ---
    // Starts the link thread for "COMn" (or any serial name) or a name beginning
    // with 'U' (the USB adapter). Ignored while a thread runs.
    void Open(const QString& portName);
    // Writes the stop requests still waiting, then stops the link thread and waits
    // for it (one cycle at most). Safe at any time, also from a reply handler and
    // after a failed open.
    void Close();
    bool IsRunning() const;
    // Zeroes the receive buffer's bytes; the fill is kept.
    void ClearReceiveBuffer();
    // The history answers the frame finder lets through now (the download state).
    DownloadGate Gate() const;

    // --- Wiring (user-interface thread, while no link thread runs) ---
    void SetMainWindow(QObject* mainWnd) { m_hMainWnd = mainWnd; }
    void SetFrameHandler(LinkFrameHandler handler);
    void SetSerialPortFactory(SerialPortFactory factory);
    void SetUsbAdapter(std::shared_ptr<IUsbAdapter> adapter);
    // The time the display handshake sends; the system clock unless a test fixes it.
    // The clock must outlive the link.
    void SetClock(const IClock* clock);

    // Writes one whole frame now, from either thread: reply handlers' follow-up
    // frames, the display frames of the user interface, the gamma requests that
    // write at once. False when no transport is open or the write failed.
    bool WriteFrame(std::span<const std::uint8_t> frame) { return m_writer.Write(frame); }

    // --- Requests: connect pings and link test ---
    void PingProbe();
    void PingChannelF();
    void PingChannelFEx();
    void PingChannelG();
    void PingDepthUnit();
    void SendDisplayHandshake(int step);
    void TestProcessorLink(QObject* wnd);
    void TestDisplayLink(QObject* wnd);
    void TestProbeLink(QObject* wnd);
    // --- Real-time data ---
    void StartRealTimeData(QObject* dialWnd, QObject* paneWnd, const std::uint8_t* coefficients);
    void StopRealTimeData();
    // --- Probe memory ---
    void ReadProbeMemory(QObject* wnd, const std::uint8_t* coefficients);
    void ReadGammaMemory(QObject* wnd);
    void ClearGammaMemory(QObject* wnd);
    void ClearProbeMemory(QObject* wnd);
    // --- Probe mode set-up ---
    // Refused, with nothing raised and the window kept, when a table has more
    // items than a frame holds.
    [[nodiscard]] RequestResult WriteSequences(QObject* wnd);
    void WriteWorkParameters(QObject* wnd);
    void WriteProbeMode(QObject* wnd);
    void ReadSequences(QObject* wnd);
    void ReadWorkParameters(QObject* wnd);
    // --- Clocks ---
    void ReadProbeClock(QObject* wnd);
    void CancelReadProbeClock();
    void SetProbeClock(QObject* wnd);
    void ReadGammaClock(QObject* wnd);
    void CancelReadGammaClock();
    void SetGammaClock(QObject* wnd);
    // --- Recording timing ---
    void WriteProbeRecordTiming(QObject* wnd);
    void ReadProbeRecordTiming(QObject* wnd);
    void WriteGammaRecordTiming(QObject* wnd);
    void ReadGammaRecordTiming(QObject* wnd);
    // --- Probe tests ---
    void StartProbePulseTest(QObject* wnd);
    void StopProbePulseTest();
    void StartProbeSampling(QObject* wnd);
    void StopProbeSampling();
    // Writes the pulse-test and sampling stop requests still waiting now, from
    // the calling thread, so that a Close right after cannot drop them.
    void FlushStopRequests();
    void StartFlowTest(QObject* wnd);
    void StopFlowTest();
    void SignalPulseTestAck();
    void SignalSamplingAck();
    // --- Coefficients and probe information ---
    void ReadCompensationFile();
    void ReadGammaCompensation(QObject* wnd);
    void ReadProbeInfo(QObject* wnd);
    void ReadProbeWorkingTime();
    void ReadGammaCalibrationInfo(QObject* wnd);
    // Queues the calibration information built from m_strGammaProbeNumber and
    // today's date; the answer (50,0) gives WM_GAMMA_CALIBRATION_WRITTEN.
    void WriteGammaCalibrationInfo(QObject* wnd);
    // Keeps the window only: the probe's command byte for the compensation
    // write is not known, so nothing is sent.
    void WriteGammaCompensation(QObject* wnd);
    // The gamma real-time packet (type 4) for one window besides the dial and pane.
    void RequestGammaRealTime(QObject* wnd);
    // --- Gamma channel, written at once ---
    void ReadGammaNormalization(QObject* wnd);
    void WriteGammaNormalization(QObject* wnd, float value);
    void ReadGammaSampleInterval(QObject* wnd);
    // Refused, with nothing written, for seconds outside 0..255.
    [[nodiscard]] RequestResult WriteGammaSampleInterval(QObject* wnd, float seconds);
    // --- Depth unit ---
    void ReadDepthSensors(QObject* wnd);
    void ReverseDrawworks(QObject* wnd);
    void ResetDepthCounter(QObject* wnd);
    // --- Driller's display ---
    void SendDisplayMessage(const QString& text, int kind, QObject* wnd);

    // --- State read and written by the reply handlers ---
    using Flag = std::atomic<int>;

    // Set by the finder: 5 after a depth-unit answer, 1 after the probe's sampling ack.
    std::atomic<int> m_nFrameSource{0};
    KoraWnd m_hMainWnd;

    // Records handed to windows; written and read on the user-interface thread.
    std::array<std::uint8_t, 256> m_replyData{};
    // The display value frames written and not yet answered (any thread).
    DisplayValueAnswers m_displayValueAnswers;
    const std::uint8_t* m_pCoefficients = nullptr;

    // Reply windows.
    KoraWnd m_hRealTimeWnd1, m_hRealTimeWnd2, m_hProbeHistoryWnd, m_hGammaHistoryWnd, m_hProbeModeWnd,
        m_hWorkParamWnd, m_hModeByteWnd, m_hPulseTestWnd, m_hProbeClockWnd, m_hGammaClockWnd, m_hLinkTestWnd,
        m_hSamplingWnd, m_hFlowTestWnd, m_hDisplayTextWnd, m_hProbeInfoWnd, m_hGammaInfoWnd, m_hGammaCompWnd,
        m_hGammaIntervalWnd, m_hGammaTimingWnd, m_hDepthSensorWnd, m_hDepthCommandWnd, m_hGammaCalibWriteWnd,
        m_hGammaRealTimeWnd, m_hGammaNormWnd;

    // Request flags: set by a request, cleared when the link thread wrote the frame.
    Flag m_bReqPingProbe{0}, m_bReqPingF{0}, m_bReqPingFEx{0}, m_bReqPingG{0}, m_bReqPingDepth{0},
        m_bReqHandshake{0}, m_bReqTestProcessor{0}, m_bReqTestDisplay{0}, m_bReqTestProbe{0}, m_bReqRealTime{0},
        m_bReqProbeMemory{0}, m_bReqGammaMemory{0}, m_bReqClearGammaMemory{0}, m_bReqClearProbeMemory{0},
        m_bReqWriteSequences{0}, m_bReqWriteWorkParams{0}, m_bReqWriteProbeMode{0}, m_bReqReadSequences{0},
        m_bReqReadWorkParams{0}, m_bReqProbeClock{0}, m_bReqSetProbeClock{0}, m_bReqGammaClock{0},
        m_bReqSetGammaClock{0}, m_bReqWriteRecordTiming{0}, m_bReqReadRecordTiming{0}, m_bReqWriteGammaTiming{0},
        m_bReqReadGammaTiming{0}, m_bReqStartPulseTest{0}, m_bReqStopPulseTest{0}, m_bReqStartSampling{0},
        m_bReqStopSampling{0}, m_bReqFlowTest{0}, m_bReqCompensationFile{0}, m_bReqGammaCompensation{0},
        m_bReqProbeInfo{0}, m_bReqWorkingTime{0}, m_bReqGammaInfo{0}, m_bReqDepthSensors{0}, m_bReqReverse{0},
        m_bReqResetCounter{0}, m_bReqDisplayText{0}, m_bReqWriteGammaInfo{0}, m_bReqGammaRealTime{0};
    // Awaiting flags: set when the frame is written, cleared by the matching answer.
    Flag m_bWaitPingProbe{0}, m_bWaitPingF{0}, m_bWaitPingFEx{0}, m_bWaitPingG{0}, m_bWaitPingDepth{0},
        m_bWaitHandshake{0}, m_bWaitTestProcessor{0}, m_bWaitTestDisplay{0}, m_bWaitTestProbe{0};
    // Repeat flags: every answer asks again until the cancel operation.
    Flag m_bRepeatProbeClock{0}, m_bRepeatGammaClock{0}, m_bRepeatFlowTest{0};
    // Download state (1 directional probe, 2 gamma probe).
    Flag m_nDownloadMode{-1}, m_bProbeDownload{0}, m_nProbeRecordsLeft{0}, m_bGammaDownload{0},
        m_nGammaRecordsLeft{0};
    // Display request parameters (user-interface thread).
    int m_nHandshakeStep = 0;
    int m_nDisplayTextLength = 0;
    int m_nDisplayTextKind = 0;
    QString m_strDisplayText;

    // The request operations, one slot each; the order of the enum is no service order.
    enum class Request {
        PingProbe, PingChannelF, PingChannelFEx, PingChannelG, PingDepthUnit, DisplayHandshake,
        TestProcessorLink, TestDisplayLink, TestProbeLink, RealTimeData, ReadProbeMemory, ReadGammaMemory,
        ClearGammaMemory, ClearProbeMemory, WriteSequences, WriteWorkParameters, WriteProbeMode, ReadSequences,
        ReadWorkParameters, ReadProbeClock, SetProbeClock, ReadGammaClock, SetGammaClock, WriteProbeRecordTiming,
        ReadProbeRecordTiming, WriteGammaRecordTiming, ReadGammaRecordTiming, StartPulseTest, StopPulseTest,
        StartSampling, StopSampling, FlowTest, CompensationFile, GammaCompensation, ProbeInfo, WorkingTime,
        GammaCalibrationInfo, DepthSensors, ReverseDrawworks, ResetDepthCounter, DisplayMessage,
        WriteGammaCalibrationInfo, GammaRealTime, Count
    };
    // The serial event groups: a request wakes its group, a woken group is served whole.
    enum Group : unsigned { General = 1, WorkParameters = 2, Coefficients = 4, Information = 8, Memory = 16 };

private:
    struct Slot {
        Flag* flag = nullptr;
        unsigned group = General;
        Flag* onWrite = nullptr; // awaiting, repeat or download-mode flag set when written
        int onWriteValue = 1;
        std::vector<std::vector<std::uint8_t>> serialFrames; // in serial order
        std::vector<std::vector<std::uint8_t>> usbFrames;    // in USB order (empty: none over USB)
    };

    void InitSlots();
    CCommandFrames& Frames();
    // Stores the frames of a request, sets its flag and wakes its group.
    void Raise(Request r, std::vector<std::vector<std::uint8_t>> serialFrames,
               std::vector<std::vector<std::uint8_t>> usbFrames);
    void Raise(Request r, std::vector<std::vector<std::uint8_t>> frames);
    void Wake();
    bool UsbMode() const;
    // Link thread: writes the frames of every flagged request in order.
    void Serve(std::span<const Request> order, bool usb);

    void SerialThread(QString portName);
    void UsbThread();
    void ReceiveSerial(ISerialPort& port);
    // Reads, appends and hands on the answers found, at most one when once is set.
    ReceivePath::Received Receive(std::size_t most, const ReceivePath::Read& read, bool once);

    LinkModel& m_app;
    FrameWriter m_writer;
    std::array<std::vector<std::uint8_t>, 2> m_startFrames; // serial, USB
    LinkBridge m_bridge;
    std::array<Slot, static_cast<std::size_t>(Request::Count)> m_slots;
    std::mutex m_slotLock;

    ReceivePath m_receive;

    QString m_szPortName;
    std::thread m_pThread;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_finished{false}; // the thread has ended (it may still need joining)
    std::atomic<unsigned> m_groups{0};
    int m_wakeFd = -1;

    LinkFrameHandler m_handler;
    SerialPortFactory m_portFactory;
    std::shared_ptr<IUsbAdapter> m_usb;
    const IClock* m_clock;
};
