/*
 * Runs one link thread per open port, serial or USB, which reads answers into a receive buffer,
 * hands each found frame to the handler on the user-interface thread and writes the frames of
 * pending requests. Request methods prepare their frames on the caller's thread and Raise a slot:
 * the frames are stored per transport and the slot's flag is set under m_slotLock; in serial mode
 * the slot's group bit is also set and the thread is woken through an eventfd. The serial thread
 * polls that eventfd and the port with a 50 ms timeout and serves each woken group in its fixed
 * order. The USB thread serves its whole order only after a read that brought nothing. Serve
 * clears a flag under the lock, sets its follow-up flag and then writes outside the lock through
 * m_writer. A few gamma and interval requests skip the slots and write at once.
 */
#include "link/instrumentlink.h"

#include "link/linkmodel.h"
#include "link/commandframes.h"
#include "link/framefinder.h"
#include "base/deviceframe.h"
#include "base/gbk.h"
#include "base/typednumber.h"

#include <QDate>
#include <QThread>
#include <array>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Request = CInstrumentLink::Request;

// The default clock, and the one SetClock falls back to when given null.
const SystemClock kSystemClock{};

// Poll timeout: the serial thread runs a cycle at least this often even when nobody wakes it.
constexpr int kSerialCycleMs = 50;
// Gamma channel commands of the count normalisation coefficient.
constexpr std::uint8_t kCmdWriteGammaNormalization = 0x06;
constexpr std::uint8_t kCmdReadGammaNormalization = 0x07;
// One USB read asks for at most 200 bytes and waits up to 400 ms.
constexpr std::size_t kUsbReadSize = 200;
constexpr int kUsbReadWaitMs = 400;

// Slots hold their own copies, so a later rebuild of a CCommandFrames buffer does not change a
// frame already queued.
Bytes Copy(std::span<const std::uint8_t> frame)
{
    return Bytes(frame.begin(), frame.end());
}

// One variant of a request: its table frame, written when its device answered.
struct Variant {
    bool present;
    std::span<const std::uint8_t> bytes;
};

// The frames of the present variants, in the given order.
std::vector<Bytes> Present(std::initializer_list<Variant> variants)
{
    // Absent variants are dropped; when none is present the list is empty, and Serve then clears
    // the flag and sets its follow-up flag without writing anything.
    std::vector<Bytes> frames;
    for (const Variant& v : variants)
        if (v.present)
            frames.push_back(Copy(v.bytes));
    return frames;
}

// Service orders.
constexpr Request kSerialGeneral[] = {
    Request::RealTimeData,        Request::GammaRealTime,        Request::WriteSequences,
    Request::WriteProbeMode,
    Request::ReadSequences,       Request::ReadWorkParameters,   Request::WriteProbeRecordTiming,
    Request::ReadProbeRecordTiming, Request::ClearProbeMemory,   Request::StartPulseTest,
    Request::StartSampling,       Request::ReadProbeClock,       Request::WriteGammaRecordTiming,
    Request::ReadGammaRecordTiming, Request::ReadGammaClock,     Request::SetGammaClock,
    Request::SetProbeClock,       Request::TestProcessorLink,    Request::FlowTest,
    Request::PingDepthUnit,       Request::DepthSensors,         Request::ReverseDrawworks,
    Request::ResetDepthCounter,   Request::DisplayHandshake,     Request::DisplayMessage,
    Request::TestDisplayLink,     Request::PingChannelF,         Request::PingChannelFEx,
    Request::PingChannelG,        Request::PingProbe,            Request::TestProbeLink,
    Request::StopPulseTest,       Request::StopSampling};
// Each serial group below has its own order and is served only in a cycle where its bit was woken.
constexpr Request kSerialWorkParameters[] = {Request::WriteWorkParameters};
constexpr Request kSerialCoefficients[] = {Request::CompensationFile, Request::GammaCompensation};
constexpr Request kSerialInformation[] = {Request::ProbeInfo, Request::GammaCalibrationInfo,
                                          Request::WriteGammaCalibrationInfo, Request::WorkingTime};
constexpr Request kSerialMemory[] = {Request::ReadProbeMemory, Request::ReadGammaMemory, Request::ClearGammaMemory};

// The adapter serves every flag in one pass; the working-time request is not among them.
constexpr Request kUsbOrder[] = {
    Request::PingProbe,           Request::PingChannelF,          Request::PingChannelFEx,
    Request::PingChannelG,        Request::DisplayHandshake,      Request::CompensationFile,
    Request::GammaCompensation,   Request::RealTimeData,          Request::GammaRealTime,
    Request::ProbeInfo,           Request::GammaCalibrationInfo,  Request::WriteGammaCalibrationInfo,
    Request::ReadProbeMemory,     Request::ReadGammaMemory,
    Request::ClearGammaMemory,    Request::WriteSequences,        Request::WriteWorkParameters,
    Request::WriteProbeMode,      Request::ReadSequences,         Request::ReadWorkParameters,
    Request::WriteProbeRecordTiming, Request::ReadProbeRecordTiming, Request::ClearProbeMemory,
    Request::StartPulseTest,      Request::StartSampling,         Request::StopPulseTest,
    Request::StopSampling,        Request::ReadProbeClock,        Request::ReadGammaClock,
    Request::WriteGammaRecordTiming, Request::ReadGammaRecordTiming, Request::SetProbeClock,
    Request::SetGammaClock,       Request::TestProcessorLink,     Request::TestDisplayLink,
    Request::TestProbeLink,       Request::FlowTest,              Request::PingDepthUnit,
    Request::DepthSensors,        Request::ReverseDrawworks,      Request::ResetDepthCounter,
    Request::DisplayMessage};

// Pairs a group bit, as stored in a slot and in m_groups, with the order its requests are served
// in.
struct GroupOrder {
    unsigned group;
    std::span<const Request> order;
};
// Within one cycle the woken groups are served in this order; for example woken = General | Memory
// serves kSerialGeneral, then kSerialMemory.
constexpr GroupOrder kSerialGroups[] = {
    {CInstrumentLink::General, kSerialGeneral},
    {CInstrumentLink::WorkParameters, kSerialWorkParameters},
    {CInstrumentLink::Coefficients, kSerialCoefficients},
    {CInstrumentLink::Information, kSerialInformation},
    {CInstrumentLink::Memory, kSerialMemory},
};

} // namespace

CInstrumentLink::CInstrumentLink(LinkModel& app)
    : m_app(app), m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), m_usb(std::make_shared<NoUsbAdapter>()),
      m_clock(&kSystemClock)
{
    // Slots are filled before any Raise indexes them.
    InitSlots();
    // The observer is wired here, before Open can attach a sink, so every written frame reaches
    // the display-value tracking.
    m_writer.SetObserver([this](std::span<const std::uint8_t> frame, std::chrono::steady_clock::time_point at) {
        m_displayValueAnswers.NoteWritten(frame, at);
    });
}

CCommandFrames& CInstrumentLink::Frames()
{
    // Dereferences the model's frame table, which must exist before any request method or Open
    // runs.
    return *m_app.m_pCommandFrames;
}

CInstrumentLink::~CInstrumentLink()
{
    // The thread is stopped first, since it polls and reads m_wakeFd until it ends.
    Close();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void CInstrumentLink::InitSlots()
{
    // A slot's onWrite flag, when given, is stored as value at the moment Serve takes the request;
    // without an onWrite the request only clears its own flag.
    auto set = [this](Request r, Flag& flag, unsigned group, Flag* onWrite = nullptr, int value = 1) {
        Slot& s = m_slots[static_cast<std::size_t>(r)];
        s.flag = &flag;
        s.group = group;
        s.onWrite = onWrite;
        s.onWriteValue = value;
    };
    set(Request::PingProbe, m_bReqPingProbe, General, &m_bWaitPingProbe);
    set(Request::PingChannelF, m_bReqPingF, General, &m_bWaitPingF);
    set(Request::PingChannelFEx, m_bReqPingFEx, General, &m_bWaitPingFEx);
    set(Request::PingChannelG, m_bReqPingG, General, &m_bWaitPingG);
    set(Request::PingDepthUnit, m_bReqPingDepth, General, &m_bWaitPingDepth);
    set(Request::DisplayHandshake, m_bReqHandshake, General, &m_bWaitHandshake);
    set(Request::TestProcessorLink, m_bReqTestProcessor, General, &m_bWaitTestProcessor);
    set(Request::TestDisplayLink, m_bReqTestDisplay, General, &m_bWaitTestDisplay);
    set(Request::TestProbeLink, m_bReqTestProbe, General, &m_bWaitTestProbe);
    set(Request::RealTimeData, m_bReqRealTime, General);
    set(Request::ReadProbeMemory, m_bReqProbeMemory, Memory, &m_nDownloadMode, 1);
    set(Request::ReadGammaMemory, m_bReqGammaMemory, Memory, &m_nDownloadMode, 2);
    set(Request::ClearGammaMemory, m_bReqClearGammaMemory, Memory);
    set(Request::ClearProbeMemory, m_bReqClearProbeMemory, General);
    set(Request::WriteSequences, m_bReqWriteSequences, General);
    set(Request::WriteWorkParameters, m_bReqWriteWorkParams, WorkParameters);
    set(Request::WriteProbeMode, m_bReqWriteProbeMode, General);
    set(Request::ReadSequences, m_bReqReadSequences, General);
    set(Request::ReadWorkParameters, m_bReqReadWorkParams, General);
    set(Request::ReadProbeClock, m_bReqProbeClock, General, &m_bRepeatProbeClock);
    set(Request::SetProbeClock, m_bReqSetProbeClock, General);
    set(Request::ReadGammaClock, m_bReqGammaClock, General, &m_bRepeatGammaClock);
    set(Request::SetGammaClock, m_bReqSetGammaClock, General);
    set(Request::WriteProbeRecordTiming, m_bReqWriteRecordTiming, General);
    set(Request::ReadProbeRecordTiming, m_bReqReadRecordTiming, General);
    set(Request::WriteGammaRecordTiming, m_bReqWriteGammaTiming, General);
    set(Request::ReadGammaRecordTiming, m_bReqReadGammaTiming, General);
    set(Request::StartPulseTest, m_bReqStartPulseTest, General);
    set(Request::StopPulseTest, m_bReqStopPulseTest, General);
    set(Request::StartSampling, m_bReqStartSampling, General);
    set(Request::StopSampling, m_bReqStopSampling, General);
    set(Request::FlowTest, m_bReqFlowTest, General, &m_bRepeatFlowTest);
    set(Request::CompensationFile, m_bReqCompensationFile, Coefficients);
    set(Request::GammaCompensation, m_bReqGammaCompensation, Coefficients);
    set(Request::ProbeInfo, m_bReqProbeInfo, Information);
    set(Request::WorkingTime, m_bReqWorkingTime, Information);
    set(Request::GammaCalibrationInfo, m_bReqGammaInfo, Information);
    set(Request::DepthSensors, m_bReqDepthSensors, General);
    set(Request::ReverseDrawworks, m_bReqReverse, General);
    set(Request::ResetDepthCounter, m_bReqResetCounter, General);
    set(Request::DisplayMessage, m_bReqDisplayText, General);
    set(Request::WriteGammaCalibrationInfo, m_bReqWriteGammaInfo, Information);
    set(Request::GammaRealTime, m_bReqGammaRealTime, General);
}

// --- Connection -------------------------------------------------------------

void CInstrumentLink::Open(const QString& portName)
{
    // One thread at a time; opening a running link does nothing.
    if (IsRunning())
        return;
    // A std::thread that is still joinable must be joined before a new one is assigned to it, or
    // std::terminate is called.
    if (m_pThread.joinable())
        m_pThread.join(); // a thread that ended on its own (port not opened)
    // The name is cut to 15 characters; its first letter later decides the mode.
    m_szPortName = portName.left(15);
    // The thread writes these copies on start: index 0 on a serial port, index 1 on the USB
    // adapter.
    m_startFrames = {Copy(Frames().m_frmSerialStart), Copy(Frames().m_frmUsbStart)};
    m_bStop = false;
    m_finished = false;
    m_bridge.Reset();
    // The group wake-ups belong to a running thread; a new one starts with none.
    m_groups = 0;
    // The mode is fixed by the stored name, which Raise also checks on every call.
    if (UsbMode())
        m_pThread = std::thread([this] { UsbThread(); });
    else
        m_pThread = std::thread([this, name = m_szPortName] { SerialThread(name); });
}

void CInstrumentLink::Close()
{
    // Nothing to stop when no thread was started or it was already joined.
    if (!m_pThread.joinable())
        return;
    // A stop asked for just before (a disconnect while sampling) goes out now:
    // the thread may be waiting on the user-interface thread and end unserved.
    FlushStopRequests();
    // Order matters: the stop flag first, then the bridge is cancelled so a thread waiting on the
    // user-interface thread returns, then the poll and any USB read are interrupted, and only then
    // the join.
    m_bStop = true;
    m_bridge.Cancel();
    Wake();
    if (m_usb)
        m_usb->Interrupt();
    m_pThread.join();
    // Cleared after the join so a later Open starts with the flag down, as Open also does.
    m_bStop = false;
}

bool CInstrumentLink::IsRunning() const
{
    // A thread that ended on its own, such as after a failed open, is joinable but counts as not
    // running.
    return m_pThread.joinable() && !m_finished.load();
}

void CInstrumentLink::ClearReceiveBuffer()
{
    // Zeroes the bytes in place; the frame finder tolerates bytes zeroed behind the fill.
    m_receive.ZeroBytes();
}

void CInstrumentLink::SetFrameHandler(LinkFrameHandler handler)
{
    m_handler = std::move(handler);
}

DownloadGate CInstrumentLink::Gate() const
{
    // Built afresh from the model on each call, so the receive path sees the current record
    // counts.
    return {m_bProbeDownload != 0, m_nProbeRecordsLeft, m_bGammaDownload != 0, m_nGammaRecordsLeft};
}

void CInstrumentLink::SetSerialPortFactory(SerialPortFactory factory)
{
    m_portFactory = std::move(factory);
}

void CInstrumentLink::SetClock(const IClock* clock)
{
    // Null restores the system clock.
    m_clock = clock ? clock : &kSystemClock;
}

void CInstrumentLink::SetUsbAdapter(std::shared_ptr<IUsbAdapter> adapter)
{
    // m_usb is never left null: a null adapter is replaced by the do-nothing one.
    m_usb = adapter ? std::move(adapter) : std::make_shared<NoUsbAdapter>();
}

bool CInstrumentLink::UsbMode() const
{
    return m_szPortName.startsWith(QLatin1Char('U'));
}

void CInstrumentLink::Wake()
{
    // Adds one to the eventfd counter; the result is ignored, since a failed write on a
    // non-blocking eventfd leaves it readable anyway.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(m_wakeFd, &one, sizeof one);
}

// --- Link threads -----------------------------------------------------------

void CInstrumentLink::SerialThread(QString portName)
{
    // A factory that was set takes precedence over opening the device for the port name.
    std::unique_ptr<ISerialPort> port =
        m_portFactory ? m_portFactory(portName) : SerialPort::Open(SerialDeviceForPort(portName));
    // The failure is reported through the bridge and m_finished is set, so IsRunning turns false
    // and the next Open joins this thread.
    if (!port) {
        m_bridge.Call([this] { SendKoraMessage(m_hMainWnd, WM_PORT_OPEN_FAILED, 0, 0); });
        m_finished = true;
        return;
    }
    // Old bytes and old write times are cleared before the start frame goes out.
    m_receive.ZeroBytes();
    m_displayValueAnswers.Clear();
    // The sink holds the raw port pointer; Detach below runs before port is destroyed at the end
    // of this function, so no write reaches a freed port.
    m_writer.Attach([p = port.get()](std::span<const std::uint8_t> frame) { return p->Write(frame); });
    m_writer.Write(m_startFrames[0]);

    bool portAlive = true;
    for (;;) {
        // Rebuilt each cycle so revents start at zero.
        pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {port->Descriptor(), POLLIN, 0}};
        // A hung-up port (unplugged) is no longer waited on, so the cycle keeps its pace.
        const int ready = ::poll(fds, portAlive ? 2 : 1, kSerialCycleMs);
        // Reading drains the eventfd counter so the next poll blocks again until the next wake.
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto n = ::read(m_wakeFd, &count, sizeof count);
        }
        // Any revents on the port counts, including hang-up and error bits without POLLIN.
        if (portAlive && ready > 0 && fds[1].revents != 0) {
            if (fds[1].revents & POLLIN)
                ReceiveSerial(*port);
            if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                portAlive = false;
                // Told once; the main window closes the link from its handler.
                m_bridge.Call([this] { SendKoraMessage(m_hMainWnd, WM_PORT_LOST, 0, 0); });
            }
        }
        // Checked after receiving and before serving, so nothing more is written once Close has
        // asked for a stop.
        if (m_bStop)
            break;
        // The exchange takes and clears the bits in one step; a bit raised after it stays for the
        // next cycle.
        const unsigned woken = m_groups.exchange(0);
        for (const GroupOrder& g : kSerialGroups)
            if (woken & g.group)
                Serve(g.order, false);
    }
    m_writer.Detach();
    m_finished = true;
}

void CInstrumentLink::ReceiveSerial(ISerialPort& port)
{
    // A short pause lets a burst arrive whole.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Only as much as the buffer has room for: the rest waits in the port
    // rather than pushing out the start of a frame still arriving.
    Receive(ReceiveBuffer::kMaxChunk, [&port](std::span<std::uint8_t> into) { return port.Read(into); }, false);
}

void CInstrumentLink::UsbThread()
{
    // The local copy keeps the adapter alive for the whole thread even if SetUsbAdapter replaces
    // m_usb meanwhile.
    const std::shared_ptr<IUsbAdapter> usb = m_usb;
    m_displayValueAnswers.Clear();
    // A positive byte count from WriteData counts as written.
    m_writer.Attach([usb](std::span<const std::uint8_t> frame) { return usb->WriteData(frame) > 0; });
    m_writer.Write(m_startFrames[1]);
    while (!m_bStop) {
        // One answer per cycle with data; full of answers still waiting, one
        // goes in place of a read.
        const auto received = Receive(
            kUsbReadSize, [&usb](std::span<std::uint8_t> into) { return usb->ReadData(into, kUsbReadWaitMs); },
            true);
        // Close interrupts the read, so the stop is seen as soon as it returns.
        if (m_bStop)
            break;
        // Raise neither sets group bits nor wakes in USB mode; flagged requests wait for a pass
        // like this one.
        if (received == ReceivePath::Received::Nothing)
            Serve(kUsbOrder, true);
    }
    m_writer.Detach();
    m_finished = true;
}

ReceivePath::Received CInstrumentLink::Receive(std::size_t most, const ReceivePath::Read& read, bool once)
{
    // The gate is passed as a function, so it is read again for each frame rather than once per
    // call.
    return m_receive.Receive(
        most, read, once, [this] { return Gate(); },
        [this](ReceivedFrame&& frame) {
            // The depth unit sets m_nFrameSource to 5 and an empty probe answer to command 2 sets
            // it to 1; any other frame leaves it unchanged.
            if (frame.source == static_cast<std::uint8_t>(FrameSource::DepthUnit))
                m_nFrameSource = 5;
            else if (frame.source == static_cast<std::uint8_t>(FrameSource::Probe) && frame.command == 2 &&
                     frame.data.empty())
                m_nFrameSource = 1;
            // The handlers run on the user-interface thread; this thread waits for them.
            const bool handled = m_bridge.Call([this, frame = std::move(frame)] {
                if (m_handler)
                    m_handler(frame);
            });
            // False when the bridge did not run the call or a stop was asked for.
            return handled && !m_bStop;
        });
}

// --- Requests ---------------------------------------------------------------

void CInstrumentLink::Raise(Request r, std::vector<Bytes> serialFrames, std::vector<Bytes> usbFrames)
{
    Slot& slot = m_slots[static_cast<std::size_t>(r)];
    {
        // Frames and flag change under the same lock Serve takes, so Serve never sees the flag
        // raised with another request's frames.
        const std::lock_guard lock(m_slotLock);
        slot.serialFrames = std::move(serialFrames);
        slot.usbFrames = std::move(usbFrames);
        // A second Raise before serving replaces the frames; the request still goes out once.
        slot.flag->store(1);
    }
    if (!UsbMode()) {
        m_groups.fetch_or(slot.group);
        Wake();
    }
}

void CInstrumentLink::Raise(Request r, std::vector<Bytes> frames)
{
    // The same frames for both transports.
    auto copy = frames;
    Raise(r, std::move(frames), std::move(copy));
}

void CInstrumentLink::Serve(std::span<const Request> order, bool usb)
{
    for (const Request r : order) {
        std::vector<Bytes> frames;
        {
            Slot& slot = m_slots[static_cast<std::size_t>(r)];
            const std::lock_guard lock(m_slotLock);
            // Requests not flagged are passed over without writing.
            if (slot.flag->load() == 0)
                continue;
            // The frames are copied under the lock and written after it is released, so a Raise
            // from another thread is not held up by a slow write.
            frames = usb ? slot.usbFrames : slot.serialFrames;
            // The follow-up flag is set before the write, for example a ping's wait flag, or
            // download mode 2 for the gamma memory read.
            if (slot.onWrite)
                slot.onWrite->store(slot.onWriteValue);
            slot.flag->store(0);
        }
        // A failed write is not retried; the asking window's own timer decides.
        for (const Bytes& frame : frames)
            m_writer.Write(frame);
    }
}

void CInstrumentLink::PingProbe()
{
    // Each ping raises its single frame; the wait flag is set only when the frame is served.
    Raise(Request::PingProbe, {Copy(Frames().m_frmPingProbe)});
}

void CInstrumentLink::PingChannelF()
{
    Raise(Request::PingChannelF, {Copy(Frames().m_frmPingF)});
}

void CInstrumentLink::PingChannelFEx()
{
    Raise(Request::PingChannelFEx, {Copy(Frames().m_pingFEx)});
}

void CInstrumentLink::PingChannelG()
{
    Raise(Request::PingChannelG, {Copy(Frames().m_pingG)});
}

void CInstrumentLink::PingDepthUnit()
{
    Raise(Request::PingDepthUnit, {Copy(Frames().m_pingDepthUnit)});
}

void CInstrumentLink::SendDisplayHandshake(int step)
{
    // The step is stored even when it is outside 1 to 4; such a step raises no frames, and serving
    // it only sets the handshake wait flag.
    m_nHandshakeStep = step;
    CCommandFrames& frames = Frames();
    std::vector<Bytes> written;
    switch (step) {
    case 1: written.push_back(Copy(frames.m_frmDisplayPing)); break;
    case 2:
        // The clock frame carries the time of the request, not the time it is written.
        frames.BuildDisplayClockFrame(m_clock->Now());
        written.push_back(Copy(frames.m_frmDisplayClock));
        break;
    case 3: written.push_back(Copy(frames.m_frmDisplayStatus)); break;
    case 4:
        frames.BuildDefaultDisplayRangeFrame();
        written.push_back(Copy(frames.m_frmDisplayDefaultRange));
        break;
    default: break;
    }
    Raise(Request::DisplayHandshake, std::move(written));
}

void CInstrumentLink::TestProcessorLink(QObject* wnd)
{
    // All three link tests share one window field, so the last test asked for receives the
    // answers; each reuses a ping frame.
    m_hLinkTestWnd = wnd;
    Raise(Request::TestProcessorLink, {Copy(Frames().m_frmPingF)});
}

void CInstrumentLink::TestDisplayLink(QObject* wnd)
{
    m_hLinkTestWnd = wnd;
    Raise(Request::TestDisplayLink, {Copy(Frames().m_frmDisplayPing)});
}

void CInstrumentLink::TestProbeLink(QObject* wnd)
{
    m_hLinkTestWnd = wnd;
    Raise(Request::TestProbeLink, {Copy(Frames().m_frmPingProbe)});
}

void CInstrumentLink::StartRealTimeData(QObject* dialWnd, QObject* paneWnd, const std::uint8_t* coefficients)
{
    m_hRealTimeWnd1 = dialWnd;
    m_hRealTimeWnd2 = paneWnd;
    m_pCoefficients = coefficients;
    const CCommandFrames& frames = Frames();
    // Serial writes plain, extended, gamma and USB writes extended first; with only plain and
    // gamma answered both lists are the plain frame then the gamma frame.
    const Variant plain{m_app.m_bDirChannelAnswered != 0, frames.m_frmRealTimeF};
    const Variant extended{m_app.m_bDirChannelExAnswered != 0, frames.m_realTimeFEx};
    const Variant gamma{m_app.m_bGammaChannelAnswered != 0, frames.m_realTimeG};
    Raise(Request::RealTimeData, Present({plain, extended, gamma}), Present({extended, plain, gamma}));
}

void CInstrumentLink::StopRealTimeData()
{
    // The windows are cleared and the thread woken; the real-time flag is left as it is.
    m_hRealTimeWnd1 = nullptr;
    m_hRealTimeWnd2 = nullptr;
    Wake();
}

void CInstrumentLink::ReadProbeMemory(QObject* wnd, const std::uint8_t* coefficients)
{
    // Set now and again by the slot when the request is served.
    m_nDownloadMode = 1;
    m_hProbeHistoryWnd = wnd;
    m_pCoefficients = coefficients;
    Raise(Request::ReadProbeMemory, {Copy(Frames().m_frmReadProbeMemory)});
}

void CInstrumentLink::ReadGammaMemory(QObject* wnd)
{
    m_hGammaHistoryWnd = wnd;
    m_nDownloadMode = 2;
    Raise(Request::ReadGammaMemory, {Copy(Frames().m_readGammaMemory)});
}

void CInstrumentLink::ClearGammaMemory(QObject* wnd)
{
    m_hGammaHistoryWnd = wnd;
    Raise(Request::ClearGammaMemory, {Copy(Frames().m_clearGammaMemory)});
}

void CInstrumentLink::ClearProbeMemory(QObject* wnd)
{
    m_hProbeHistoryWnd = wnd;
    Raise(Request::ClearProbeMemory, {Copy(Frames().m_frmClearProbeMemory)});
}

RequestResult CInstrumentLink::WriteSequences(QObject* wnd)
{
    // Sequences 5 and 6 follow from the answer handler, out of the same table.
    CCommandFrames& frames = Frames();
    // When a table is too large no request is raised, the window is left unchanged and the message
    // comes back in both languages.
    if (!frames.BuildSequenceFrames(m_app.m_seqTables))
        return {{QStringLiteral("序列表超过%1项，未发送！").arg(CCommandFrames::kSequenceFrameItems),
                 QStringLiteral("A sequence table has more than %1 items; nothing was sent!")
                     .arg(CCommandFrames::kSequenceFrameItems)}};
    m_hProbeModeWnd = wnd;
    // Only the first sequence frame is raised here.
    Raise(Request::WriteSequences, {Copy(frames.m_frmSequence[0])});
    return {};
}

void CInstrumentLink::WriteWorkParameters(QObject* wnd)
{
    m_hWorkParamWnd = wnd;
    // The frame is built from the model now; Raise copies it, so later rebuilds leave the queued
    // frame unchanged.
    Frames().BuildWorkParameterFrame(m_app.m_decodeSettings);
    Raise(Request::WriteWorkParameters, {Copy(Frames().m_frmWorkParameters)});
}

void CInstrumentLink::WriteProbeMode(QObject* wnd)
{
    m_hModeByteWnd = wnd;
    Frames().BuildProbeModeFrame(m_app.m_nActiveLayout);
    Raise(Request::WriteProbeMode, {Copy(Frames().m_frmWriteProbeMode)});
}

void CInstrumentLink::ReadSequences(QObject* wnd)
{
    m_hProbeModeWnd = wnd;
    Raise(Request::ReadSequences, {Copy(Frames().m_frmReadSequence[0])});
}

void CInstrumentLink::ReadWorkParameters(QObject* wnd)
{
    m_hWorkParamWnd = wnd;
    Frames().BuildReadWorkParameterFrame(m_app.m_nActiveLayout);
    Raise(Request::ReadWorkParameters, {Copy(Frames().m_frmReadWorkParameters)});
}

void CInstrumentLink::ReadProbeClock(QObject* wnd)
{
    m_hProbeClockWnd = wnd;
    Raise(Request::ReadProbeClock, {Copy(Frames().m_frmReadProbeClock)});
}

void CInstrumentLink::CancelReadProbeClock()
{
    // Both flags are cleared without the slot lock, so a Serve that has not yet taken the request
    // skips it; one already taken still writes.
    m_bReqProbeClock = 0;
    m_bRepeatProbeClock = 0;
    m_hProbeClockWnd = nullptr;
    Wake();
}

void CInstrumentLink::SetProbeClock(QObject* wnd)
{
    m_hProbeClockWnd = wnd;
    // The frame is built from the model clock at request time.
    Frames().BuildProbeClockFrame(m_app.m_pcClock);
    Raise(Request::SetProbeClock, {Copy(Frames().m_frmProbeClock)});
}

void CInstrumentLink::ReadGammaClock(QObject* wnd)
{
    m_hGammaClockWnd = wnd;
    Raise(Request::ReadGammaClock, {Copy(Frames().m_readGammaClock)});
}

void CInstrumentLink::CancelReadGammaClock()
{
    m_bReqGammaClock = 0;
    m_bRepeatGammaClock = 0;
    m_hGammaClockWnd = nullptr;
    Wake();
}

void CInstrumentLink::SetGammaClock(QObject* wnd)
{
    m_hGammaClockWnd = wnd;
    Frames().BuildGammaClockFrame(m_app.m_pcClock);
    Raise(Request::SetGammaClock, {Copy(Frames().m_frmGammaClock)});
}

void CInstrumentLink::WriteProbeRecordTiming(QObject* wnd)
{
    m_hProbeHistoryWnd = wnd;
    Frames().BuildProbeRecordTimingFrame(m_app.m_nRecordDelayMinutes, m_app.m_nRecordInterval);
    Raise(Request::WriteProbeRecordTiming, {Copy(Frames().m_frmProbeRecordTiming)});
}

void CInstrumentLink::ReadProbeRecordTiming(QObject* wnd)
{
    m_hProbeHistoryWnd = wnd;
    Raise(Request::ReadProbeRecordTiming, {Copy(Frames().m_frmReadProbeRecordTiming)});
}

void CInstrumentLink::WriteGammaRecordTiming(QObject* wnd)
{
    m_hGammaTimingWnd = wnd;
    Frames().BuildGammaRecordTimingFrame(m_app.m_nGammaDelayMinutes, m_app.m_nGammaStoreInterval);
    Raise(Request::WriteGammaRecordTiming, {Copy(Frames().m_gammaRecordTiming)});
}

void CInstrumentLink::ReadGammaRecordTiming(QObject* wnd)
{
    m_hGammaTimingWnd = wnd;
    Raise(Request::ReadGammaRecordTiming, {Copy(Frames().m_readGammaRecordTiming)});
}

void CInstrumentLink::StartProbePulseTest(QObject* wnd)
{
    m_hPulseTestWnd = wnd;
    Raise(Request::StartPulseTest, {Copy(Frames().m_frmStartPulseTest)});
}

void CInstrumentLink::StopProbePulseTest()
{
    Raise(Request::StopPulseTest, {Copy(Frames().m_frmStopPulseTest)});
}

void CInstrumentLink::StartProbeSampling(QObject* wnd)
{
    m_hSamplingWnd = wnd;
    Raise(Request::StartSampling, {Copy(Frames().m_frmStartSampling)});
}

void CInstrumentLink::StopProbeSampling()
{
    Raise(Request::StopSampling, {Copy(Frames().m_frmStopSampling)});
}

void CInstrumentLink::FlushStopRequests()
{
    static constexpr Request kStops[] = {Request::StopPulseTest, Request::StopSampling};
    Serve(kStops, UsbMode());
}

void CInstrumentLink::StartFlowTest(QObject* wnd)
{
    m_hFlowTestWnd = wnd;
    Raise(Request::FlowTest, {Copy(Frames().m_frmFlowTest)});
}

void CInstrumentLink::StopFlowTest()
{
    m_hFlowTestWnd = nullptr;
    m_bRepeatFlowTest = 0;
    m_bReqFlowTest = 0;
    Wake();
}

void CInstrumentLink::SignalPulseTestAck()
{
    Wake();
}

void CInstrumentLink::SignalSamplingAck()
{
    Wake();
}

void CInstrumentLink::ReadCompensationFile()
{
    const CCommandFrames& frames = Frames();
    // The plain frame goes out as 13 bytes, two 00 bytes after its check byte.
    const Variant plain{m_app.m_bDirChannelAnswered != 0, frames.m_frmReadCompensation};
    // Serial sends the plain frame before the extended one; USB sends them the other way round.
    const Variant extended{m_app.m_bDirChannelExPresent != 0, frames.m_readCompensationEx};
    Raise(Request::CompensationFile, Present({plain, extended}), Present({extended, plain}));
}

void CInstrumentLink::ReadGammaCompensation(QObject* wnd)
{
    m_hGammaCompWnd = wnd;
    Raise(Request::GammaCompensation, {Copy(Frames().m_readGammaCompensation)});
}

void CInstrumentLink::ReadProbeInfo(QObject* wnd)
{
    m_hProbeInfoWnd = wnd;
    const CCommandFrames& frames = Frames();
    // One list for both transports, in plain-then-extended order.
    Raise(Request::ProbeInfo, Present({{m_app.m_bDirChannelAnswered != 0, frames.m_frmReadProbeInfo},
                                       {m_app.m_bDirChannelExAnswered != 0, frames.m_readProbeInfoEx}}));
}

void CInstrumentLink::ReadProbeWorkingTime()
{
    // Serial only: the USB list is empty and the request is not in the USB order.
    Raise(Request::WorkingTime, {Copy(Frames().m_readWorkingTime)}, {});
}

void CInstrumentLink::ReadGammaCalibrationInfo(QObject* wnd)
{
    m_hGammaInfoWnd = wnd;
    // Over USB the frame goes out only to a gamma channel that answered.
    const Variant frame{true, Frames().m_readGammaCalibrationInfo};
    // Serial always sends the frame; USB sends it only when the gamma channel answered.
    Raise(Request::GammaCalibrationInfo, Present({frame}),
          Present({{m_app.m_bGammaChannelAnswered != 0, frame.bytes}}));
}

void CInstrumentLink::WriteGammaCalibrationInfo(QObject* wnd)
{
    // The dialogs store a probe number only once it is a whole number the frame
    // carries; anything else (a probe's own text read back) is never sent as 0.
    const std::optional<int> number = TypedInteger(m_app.m_strGammaProbeNumber);
    // A missing, negative or too large number raises nothing and leaves the window unchanged.
    if (!number || *number < 0 || *number > CCommandFrames::kGammaProbeNumberMax)
        return;
    m_hGammaCalibWriteWnd = wnd;
    const auto frame =
        CCommandFrames::GammaCalibrationInfoFrame(static_cast<std::uint16_t>(*number), QDate::currentDate());
    Raise(Request::WriteGammaCalibrationInfo, {Copy(frame)});
}

void CInstrumentLink::WriteGammaCompensation(QObject* wnd)
{
    m_hGammaCompWnd = wnd;
}

void CInstrumentLink::RequestGammaRealTime(QObject* wnd)
{
    m_hGammaRealTimeWnd = wnd;
    Raise(Request::GammaRealTime, {Copy(Frames().m_realTimeG)});
}

void CInstrumentLink::ReadGammaNormalization(QObject* wnd)
{
    m_hGammaNormWnd = wnd;
    // Written at once from the calling thread, bypassing the slots; with no transport attached the
    // frame is lost.
    m_writer.Write(BuildDeviceFrame(kAddrInstrument, kSubGamma, kCmdReadGammaNormalization));
}

void CInstrumentLink::WriteGammaNormalization(QObject* wnd, float value)
{
    m_hGammaNormWnd = wnd;
    std::array<std::uint8_t, 4> data{};
    // The float's bytes are copied as stored in memory, in the host's byte order.
    std::memcpy(data.data(), &value, data.size());
    m_writer.Write(BuildDeviceFrame(kAddrInstrument, kSubGamma, kCmdWriteGammaNormalization, data));
}

void CInstrumentLink::ReadGammaSampleInterval(QObject* wnd)
{
    m_hGammaIntervalWnd = wnd;
    // Also written directly, not through a slot.
    m_writer.Write(Frames().m_readGammaSampleInterval);
}

RequestResult CInstrumentLink::WriteGammaSampleInterval(QObject* wnd, float seconds)
{
    // A value outside 0 to 255 seconds builds no frame; the message is returned and nothing is
    // written.
    if (!Frames().BuildGammaSampleIntervalFrame(seconds))
        return {{QStringLiteral("采样间隔应为0到255秒，未发送！"),
                 QStringLiteral("The sample interval must be 0 to 255 seconds; nothing was sent!")}};
    m_hGammaIntervalWnd = wnd;
    m_writer.Write(Frames().m_gammaSampleInterval);
    return {};
}

void CInstrumentLink::ReadDepthSensors(QObject* wnd)
{
    m_hDepthSensorWnd = wnd;
    Raise(Request::DepthSensors, {Copy(Frames().m_readDepthSensors)});
}

void CInstrumentLink::ReverseDrawworks(QObject* wnd)
{
    m_hDepthCommandWnd = wnd;
    Raise(Request::ReverseDrawworks, {Copy(Frames().m_reverseDrawworks)});
}

void CInstrumentLink::ResetDepthCounter(QObject* wnd)
{
    m_hDepthCommandWnd = wnd;
    Raise(Request::ResetDepthCounter, {Copy(Frames().m_resetDepthCounter)});
}

void CInstrumentLink::SendDisplayMessage(const QString& text, int kind, QObject* wnd)
{
    // The length the display is told is that of the GBK bytes sent, not of the UTF-16 text.
    m_nDisplayTextLength = static_cast<int>(ToGbk(text, CCommandFrames::kDisplayTextMaxBytes).size());
    m_strDisplayText = text;
    m_nDisplayTextKind = kind;
    m_hDisplayTextWnd = wnd;
    CCommandFrames& frames = Frames();
    frames.BuildDisplayTextFrame(text, kind);
    std::vector<Bytes> written;
    // When no text frame was built the request is raised with no frames.
    if (frames.m_pDisplayText)
        written.push_back(*frames.m_pDisplayText);
    // Freed only after the bytes have been copied into written.
    frames.FreeDisplayTextFrame();
    Raise(Request::DisplayMessage, std::move(written));
}
