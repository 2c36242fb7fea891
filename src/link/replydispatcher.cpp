/*
 * Turns each answer the link delivers into updates of the link's request and wait flags, the
 * application model and the windows. Handle keeps only the four known sources, notes when the
 * answer was read and calls Dispatch. Dispatch copies the data into the link's reply buffer and
 * runs every kTable row whose command, data length, source and mode match, so one answer may reach
 * several handlers. Handlers mostly clear the flags of the request they end, message the window
 * that asked, and may write the next frame of a chain. Real-time packets and probe records share
 * m_survey and m_rawSample, and each decode overwrites them.
 */
#include "link/replydispatcher.h"

#include "decode/surveycomputation.h"
#include "base/bytecodec.h"
#include "base/datetime.h"
#include "base/gbk.h"
#include "link/linkmodel.h"
#include "base/paramcodes.h"
#include "base/typednumber.h"
#include "link/commandframes.h"
#include "link/descipher.h"
#include "link/gammaapi.h"
#include "base/deviceframe.h"
#include "link/realtimepacket.h"
#include "link/sendstate.h"
#include "link/transmitwrite.h"
#include "store/probemodeblock.h"

#include <algorithm>

namespace {

constexpr auto kInstrument = FrameSource::Instrument;
constexpr auto kProbe = FrameSource::Probe;
constexpr auto kDisplay = FrameSource::Display;
constexpr auto kDepthUnit = FrameSource::DepthUnit;

// Offset of the data in an outgoing frame: preamble, address, sub-address, command, length.
constexpr std::size_t kFrameData = kFramePreambleSize + 4;

// The probe's answer when its memory was cleared.
constexpr std::uint8_t kMemoryClearedPattern[17] = {0xFF, 0x15, 0x14, 0x15, 0x02, 0x69, 0x01, 0x14, 0x02,
                                                    0xD8, 0x07, 0x11, 0xE5, 0x54, 0xF9, 0xFF, 0x11};
// A 34-byte record puts this value in its near-bit field when it has no reading; such records show
// 0.
constexpr float kNoNearBit = -888.0f;
// The items a 38-byte sequence answer can hold: bytes 4 to 37, two bytes per item.
constexpr int kSequenceAnswerPairs = 17;

qintptr Send(QObject* target, unsigned msg, quintptr wParam = 0, qintptr lParam = 0)
{
    return SendKoraMessage(target, msg, wParam, lParam);
}

// data[from, from + n) equals the n data bytes of an outgoing frame.
template <std::size_t N> bool EchoEquals(std::span<const std::uint8_t> data, std::size_t from,
                                        const std::array<std::uint8_t, N>& frame, std::size_t n)
{
    // Returns false rather than reading past either buffer: data must reach from + n, and the
    // frame must hold n bytes after its kFrameData header. Example: from 1 with n 37 needs a data
    // length of at least 38.
    if (data.size() < from + n || N < kFrameData + n)
        return false;
    return std::equal(data.begin() + static_cast<std::ptrdiff_t>(from),
                      data.begin() + static_cast<std::ptrdiff_t>(from + n),
                      frame.begin() + static_cast<std::ptrdiff_t>(kFrameData));
}

bool LeadingZeros(std::span<const std::uint8_t> data, std::size_t n)
{
    // Only the bytes present are checked, so an empty answer counts as all zeros.
    const auto part = data.first(std::min(n, data.size()));
    return std::all_of(part.begin(), part.end(), [](std::uint8_t b) { return b == 0; });
}

// Six BCD bytes, year to second, each byte holding two decimal digits (0x37 gives 37); yearBase is
// added to the year only.
ClockFields BcdClock(std::span<const std::uint8_t> bcd, int yearBase)
{
    ClockFields c;
    c.Year = yearBase + BcdToBinary(bcd[0]);
    c.Month = BcdToBinary(bcd[1]);
    c.Day = BcdToBinary(bcd[2]);
    c.Hour = BcdToBinary(bcd[3]);
    c.Minute = BcdToBinary(bcd[4]);
    c.Second = BcdToBinary(bcd[5]);
    return c;
}

// Text field up to its first zero byte.
QString TextField(std::span<const std::uint8_t> bytes)
{
    // Without a zero byte the whole span is text; the bytes are decoded as GBK.
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return FromGbk(bytes.first(static_cast<std::size_t>(end - bytes.begin())));
}

// Whether the job-file loader takes these settings back: they are put through
// its own checks, beside tables it accepts.
bool JobFileAccepts(const DecodeSettings& settings)
{
    // Every table gets a count of 1, so only the settings under test can make the decode fail; a
    // fresh block decodes the encoded bytes.
    ProbeModeBlock block;
    block.Settings = settings;
    for (SequenceTable& table : block.Tables)
        table.Count = 1;
    ProbeModeBlock check;
    return check.Decode(block.Encode()).status == ProbeModeBlock::Status::Loaded;
}

} // namespace

// Dispatch runs every row that matches, not just the first. Both 0/0 instrument rows run, and the
// connect step picks which one counts. A 23-byte command-50 answer reaches both OnProbeInfo and
// OnGammaCalibrationInfo. The 3/64 probe rows run only during a pulse test or sampling. The length
// is the answer's N data bytes.
const ReplyDispatcher::Entry ReplyDispatcher::kTable[] = {
    {0, 0, kDepthUnit, When::Always, &ReplyDispatcher::OnDepthUnitPing},
    {1, 8, kDepthUnit, When::Always, &ReplyDispatcher::OnDepthSensors},
    {2, 0, kDepthUnit, When::Always, &ReplyDispatcher::OnDrawworksReversed},
    {3, 0, kDepthUnit, When::Always, &ReplyDispatcher::OnDepthCounterReset},
    {25, 88, kInstrument, When::Always, &ReplyDispatcher::OnRealTimeData},
    {25, 84, kInstrument, When::Always, &ReplyDispatcher::OnRealTimeData},
    {25, 12, kInstrument, When::Always, &ReplyDispatcher::OnRealTimeData},
    {25, 14, kInstrument, When::Always, &ReplyDispatcher::OnRealTimeData},
    {25, 96, kInstrument, When::Always, &ReplyDispatcher::OnRealTimeData},
    {25, 92, kInstrument, When::Always, &ReplyDispatcher::OnRealTimeData},
    {3, 4, kInstrument, When::Always, &ReplyDispatcher::OnMemoryCount},
    {3, 34, kInstrument, When::Always, &ReplyDispatcher::OnProbeHistoryRecordEx},
    {3, 30, kInstrument, When::Always, &ReplyDispatcher::OnProbeHistoryRecord},
    {3, 10, kInstrument, When::Always, &ReplyDispatcher::OnGammaHistoryRecord},
    {18, 38, kInstrument, When::Always, &ReplyDispatcher::OnSequenceWritten},
    {20, 26, kInstrument, When::Always, &ReplyDispatcher::OnWorkParamsWritten},
    {23, 2, kInstrument, When::Always, &ReplyDispatcher::OnProbeModeWritten},
    {17, 38, kInstrument, When::Always, &ReplyDispatcher::OnSequenceRead},
    {21, 26, kInstrument, When::Always, &ReplyDispatcher::OnWorkParamsRead},
    {2, 18, kInstrument, When::Always, &ReplyDispatcher::OnProbeMemoryCleared},
    {2, 0, kInstrument, When::Always, &ReplyDispatcher::OnGammaMemoryCleared},
    {5, 33, kInstrument, When::Always, &ReplyDispatcher::OnRecordTimingWritten},
    {5, 0, kInstrument, When::Always, &ReplyDispatcher::OnGammaTimingWritten},
    {4, 33, kInstrument, When::Always, &ReplyDispatcher::OnRecordTimingRead},
    {4, 4, kInstrument, When::Always, &ReplyDispatcher::OnGammaTimingRead},
    {1, 0, kProbe, When::Always, &ReplyDispatcher::OnPulseTestStarted},
    {3, 64, kProbe, When::PulseTest, &ReplyDispatcher::OnPulseTestBlock},
    {2, 0, kProbe, When::Always, &ReplyDispatcher::OnSamplingStarted},
    {3, 64, kProbe, When::Sampling, &ReplyDispatcher::OnSamplingBlock},
    {33, 14, kInstrument, When::Always, &ReplyDispatcher::OnProbeClockRead},
    {33, 6, kInstrument, When::Always, &ReplyDispatcher::OnGammaClockRead},
    {14, 10, kInstrument, When::Always, &ReplyDispatcher::OnProbeClockSet},
    {14, 6, kInstrument, When::Always, &ReplyDispatcher::OnGammaClockSet},
    {0, 12, kInstrument, When::Always, &ReplyDispatcher::OnChannelFAnswer},
    {0, 0, kInstrument, When::Always, &ReplyDispatcher::OnChannelFExAnswer},
    {0, 0, kInstrument, When::Always, &ReplyDispatcher::OnChannelGAnswer},
    {32, 12, kInstrument, When::Always, &ReplyDispatcher::OnFlowSwitch},
    {0, 25, kDisplay, When::Always, &ReplyDispatcher::OnDisplayPing},
    {7, 1, kDisplay, When::Always, &ReplyDispatcher::OnDisplayClockAck},
    {4, 11, kDisplay, When::Always, &ReplyDispatcher::OnDisplayStatus},
    {5, 11, kDisplay, When::Always, &ReplyDispatcher::OnDisplayRangeAck},
    {6, 3, kDisplay, When::Always, &ReplyDispatcher::OnDisplayTextAck},
    {11, 1, kDisplay, When::Always, &ReplyDispatcher::OnDisplayModeAck},
    {12, 1, kDisplay, When::Always, &ReplyDispatcher::OnDisplayValueAck},
    {4, 0, kProbe, When::Always, &ReplyDispatcher::OnProbePing},
    {8, 1, kDisplay, When::Always, &ReplyDispatcher::OnDisplaySamplesAck},
    {49, 34, kInstrument, When::Always, &ReplyDispatcher::OnCompensationBlock},
    {49, 4, kInstrument, When::Always, &ReplyDispatcher::OnGammaCompensation},
    {50, 9, kInstrument, When::Always, &ReplyDispatcher::OnProbeInfo},
    {50, 23, kInstrument, When::Always, &ReplyDispatcher::OnProbeInfo},
    {50, 23, kInstrument, When::Always, &ReplyDispatcher::OnGammaCalibrationInfo},
    {51, 4, kInstrument, When::Always, &ReplyDispatcher::OnProbeWorkingTime},
    {8, 0, kInstrument, When::Always, &ReplyDispatcher::OnGammaIntervalSet},
    {9, 1, kInstrument, When::Always, &ReplyDispatcher::OnGammaInterval},
    {50, 0, kInstrument, When::Always, &ReplyDispatcher::OnGammaCalibrationWritten},
    {7, 4, kInstrument, When::Always, &ReplyDispatcher::OnGammaNormalization},
    {6, 0, kInstrument, When::Always, &ReplyDispatcher::OnGammaNormalizationSet},
};

ReplyDispatcher::ReplyDispatcher(CInstrumentLink& link, LinkModel& app)
    : m_link(link), m_app(app), m_realTimeKey(kDefaultRealTimeKey)
{
    // Each frame the link hands on goes through Handle, with this captured.
    m_link.SetFrameHandler([this](const ReceivedFrame& frame) { Handle(frame); });
}

void ReplyDispatcher::Handle(const ReceivedFrame& frame)
{
    const std::uint8_t s = frame.source;
    // Answers from any other source reach no handler and leave m_readAt untouched.
    if (s != kAddrInstrument && s != kAddrDisplay && s != kAddrDepthUnit && s != kProbeAnswerHeader)
        return;
    // The read time holds only while its handlers run. It is reset afterwards, so ReadAt outside a
    // frame gives the current time.
    m_readAt = frame.read;
    Dispatch(static_cast<FrameSource>(s), frame.command, frame.data);
    m_readAt = {};
}

std::chrono::steady_clock::time_point ReplyDispatcher::ReadAt() const
{
    // A zero time point means no frame is being handled.
    return m_readAt == std::chrono::steady_clock::time_point{} ? std::chrono::steady_clock::now() : m_readAt;
}

void ReplyDispatcher::Dispatch(FrameSource source, std::uint8_t command, std::span<const std::uint8_t> data)
{
    // An answer longer than the reply buffer reaches no handler. A shorter one is copied with the
    // rest zeroed, so no bytes of an earlier answer stay behind it.
    if (data.size() > m_link.m_replyData.size())
        return;
    m_link.m_replyData.fill(0);
    std::copy(data.begin(), data.end(), m_link.m_replyData.begin());
    for (const Entry& e : kTable) {
        if (e.command != command || e.length != data.size() || e.device != source)
            continue;
        // A gated row is skipped unless its mode flag is exactly 1.
        if ((e.when == When::PulseTest && m_app.m_bPulseTest != 1) ||
            (e.when == When::Sampling && m_app.m_bSampling != 1))
            continue;
        (this->*e.handler)(data);
    }
}

CompensationBlock ReplyDispatcher::Coefficients() const
{
    CompensationBlock block;
    // Without coefficients the block stays default-constructed; otherwise kSize bytes are copied
    // from the pointer.
    if (m_link.m_pCoefficients != nullptr)
        block.Assign(std::span(m_link.m_pCoefficients, CompensationBlock::kSize));
    return block;
}

// --- Depth unit ---

void ReplyDispatcher::OnDepthUnitPing(Data)
{
    // A depth-unit ping counts only while it is awaited and at connect step 6; otherwise nothing
    // changes.
    if (m_link.m_bWaitPingDepth && m_app.m_nConnectStep == 6) {
        m_link.m_bWaitPingDepth = 0;
        m_link.m_bReqPingDepth = 0;
        m_app.m_bDepthUnitAnswered = 1;
    }
}

void ReplyDispatcher::OnDepthSensors(Data data)
{
    // The 8-byte row guarantees 8 data bytes. The window gets a copy of all of them and the hook
    // load from bytes 6 and 7.
    std::array<std::uint8_t, 8> bytes{};
    std::copy(data.begin(), data.end(), bytes.begin());
    ByteReader r(data);
    r.skip(6);
    int hookLoad = r.u16();
    SendKoraMessage<WM_DEPTH_SENSORS>(m_link.m_hDepthSensorWnd, bytes.data(), &hookLoad);
}

void ReplyDispatcher::OnDrawworksReversed(Data) { Send(m_link.m_hDepthCommandWnd, WM_DRAWWORKS_REVERSED); }

void ReplyDispatcher::OnDepthCounterReset(Data) { Send(m_link.m_hDepthCommandWnd, WM_DEPTH_COUNTER_RESET); }

// --- Real-time data ---

void ReplyDispatcher::OnRealTimeData(Data data)
{
    // The decoder fills m_survey and m_rawSample, which stay as they were when the length is not a
    // real-time one.
    const auto packet = DecodeRealTimePacket(data, Coefficients(), m_realTimeKey, m_survey, m_rawSample);
    if (!packet)
        return;
    m_app.m_nRealTimeType = packet->Type;
    // A packet without a gamma coefficient leaves the stored calibration as it was.
    if (packet->GammaCalibration)
        m_app.m_fGammaCalibration = *packet->GammaCalibration;
    // Said once, for the status bar: a box here would stop the data every packet.
    if (packet->GammaFieldRefused && m_app.m_strRealTimeStatusText.isEmpty())
        m_app.m_strRealTimeStatusText =
            BilingualText{QStringLiteral("实时数据的伽马加密字段无法解读，请检查实时数据密钥；伽马刻度未更新"),
                          QStringLiteral("The enciphered gamma field of the real-time data does not decipher to a "
                                         "plausible value; check the real-time key. The gamma calibration was not "
                                         "updated")}
                .For(m_app.m_nLanguage);
    // Type 4 packets carry no raw sample, so the windows get a null raw pointer.
    const SurveyRawSample* raw = packet->HasRawSample ? &m_rawSample : nullptr;
    // Full surveys also go to the dial window; the pane gets every packet.
    if (packet->ToDialWindow)
        SendKoraMessage<WM_SURVEY_RECORD>(m_link.m_hRealTimeWnd1, raw, &m_survey);
    SendKoraMessage<WM_SURVEY_RECORD>(m_link.m_hRealTimeWnd2, raw, &m_survey);
    if (packet->Type == 4) // the gamma count alone
        SendKoraMessage<WM_SURVEY_RECORD>(m_link.m_hGammaRealTimeWnd, raw, &m_survey);
}

// --- Probe and gamma memory ---

void ReplyDispatcher::OnMemoryCount(Data data)
{
    ByteReader r(data);
    const std::int32_t count = r.i32();
    // An empty or negative count starts no read-out and ends the request: the
    // frame finder lets records through while the flag is set and the count is
    // not below zero, so a count of 0 would let one record in.
    const bool start = count > 0;
    // A negative count is shown as 0. Example: -3 leaves zero records, no download and the request
    // cleared; 5 leaves 5 records to go with the download flag set.
    const auto shown = static_cast<quintptr>(std::max(count, 0));
    // Only modes 1 and 2 take the count, for the probe and the gamma memory; in any other mode the
    // answer changes nothing.
    if (m_link.m_nDownloadMode == 1) {
        m_link.m_nProbeRecordsLeft = std::max(count, 0);
        m_link.m_bProbeDownload = start ? 1 : 0;
        if (!start)
            m_link.m_bReqProbeMemory = 0;
        Send(m_link.m_hProbeHistoryWnd, WM_HISTORY_COUNT, shown);
    } else if (m_link.m_nDownloadMode == 2) {
        m_link.m_nGammaRecordsLeft = std::max(count, 0);
        m_link.m_bGammaDownload = start ? 1 : 0;
        if (!start)
            m_link.m_bReqGammaMemory = 0;
        Send(m_link.m_hGammaHistoryWnd, WM_HISTORY_COUNT, shown);
    }
}

void ReplyDispatcher::OnProbeHistoryRecordEx(Data data) { OnProbeRecord(data, true); }

void ReplyDispatcher::OnProbeHistoryRecord(Data data) { OnProbeRecord(data, false); }

void ReplyDispatcher::OnProbeRecord(Data data, bool nearBit)
{
    // The count drops before decoding. At zero or below, the download ends further down, and this
    // record is still shown.
    --m_link.m_nProbeRecordsLeft;
    ByteReader r(data);
    const std::int32_t number = r.i32();
    // The record number fills bytes 0 to 3 and the counts follow it. Time, pump and voltage sit at
    // bytes 20 to 27, and the temperature at 28 and 29.
    for (auto& c : m_rawSample.Counts)
        c = r.u16();
    const auto t = data.subspan(20, 6);
    const std::uint8_t pump = data[26];
    const std::uint8_t voltage = data[27];
    r.seek(28);
    const std::uint16_t temperature = r.u16();
    m_rawSample.Temperature = temperature;

    HistorySample& h = m_historySample;
    // The six time bytes are BCD: the year gets 2000 added and the rest are padded to two digits,
    // so 0x09 shows as 09.
    h.TimeText = QStringLiteral("%1-%2-%3 %4:%5:%6")
                     .arg(2000 + BcdToBinary(t[0]))
                     .arg(BcdToBinary(t[1]), 2, 10, QLatin1Char('0'))
                     .arg(BcdToBinary(t[2]), 2, 10, QLatin1Char('0'))
                     .arg(BcdToBinary(t[3]), 2, 10, QLatin1Char('0'))
                     .arg(BcdToBinary(t[4]), 2, 10, QLatin1Char('0'))
                     .arg(BcdToBinary(t[5]), 2, 10, QLatin1Char('0'));
    const bool english = m_app.m_nLanguage == 1;
    // Any pump byte other than 1 reads as closed.
    if (pump == 1)
        h.PumpState = english ? QStringLiteral("Open") : QStringLiteral("开");
    else
        h.PumpState = english ? QStringLiteral("Close") : QStringLiteral("关");
    // Example: a voltage byte of 60 gives 12.0, and a temperature of 253 gives 25.3.
    h.Voltage = voltage * 0.2;
    h.Temperature = temperature * 0.1;

    // The survey is computed afresh from this record's counts, overwriting whatever a real-time
    // packet last left in m_survey.
    ComputeSurvey(m_rawSample, m_survey, Coefficients());
    h.Inclination = m_survey.Inclination;
    h.Azimuth = m_survey.Azimuth;
    h.GravityToolface = m_survey.GravityToolface;
    h.MagneticToolface = m_survey.MagneticToolface;
    h.Gt = m_survey.Gt;
    h.Mt = m_survey.Mt;
    h.Axes = m_survey.Axes;
    h.Dip = m_survey.Dip;

    // Reset first, so a 30-byte record never keeps the previous record's near-bit value in the
    // member sample.
    h.NearBitInclination = 0.0;
    if (nearBit) {
        // Only the 34-byte record carries this float, at bytes 30 to 33.
        r.seek(30);
        const float nb = r.f32();
        h.NearBitInclination = nb == kNoNearBit ? 0.0 : nb;
    }
    // The last record clears the download and request flags and pins the count at zero.
    if (m_link.m_nProbeRecordsLeft <= 0) {
        m_link.m_bProbeDownload = 0;
        m_link.m_nProbeRecordsLeft = 0;
        m_link.m_bReqProbeMemory = 0;
    }
    // The window gets a pointer to the member sample, which the next record overwrites.
    SendKoraMessage<WM_HISTORY_RECORD>(m_link.m_hProbeHistoryWnd, &m_historySample, number);
}

void ReplyDispatcher::OnGammaHistoryRecord(Data data)
{
    // A ten-byte record: the number, then the seconds, then the 16-bit count.
    --m_link.m_nGammaRecordsLeft;
    ByteReader r(data);
    const std::int32_t number = r.i32();
    const std::int32_t seconds = r.i32();
    const std::uint16_t count = r.u16();

    GammaData& g = m_gammaRecord;
    g.Validate = 1;
    g.Time = KoraDateTime::FromParts(2010, 1, 1, 0, 0, 0);
    // Seconds are added to the fixed base time as a fraction of a day: 43200 s adds 0.5.
    g.Time.m_dt += seconds / 86400.0;
    g.Depth = 0.0f;
    g.TVD = 0.0f;
    g.State = 3;
    g.Cnt = count;
    // The API uses the application's current gamma scale. The sample interval is the
    // application's, not one from the record.
    g.API = GammaApi(g.Cnt, GammaScaleOf(m_app));
    g.Sample = m_app.m_nGammaSampleInterval;
    if (m_link.m_nGammaRecordsLeft <= 0) {
        m_link.m_bGammaDownload = 0;
        m_link.m_nGammaRecordsLeft = 0;
        m_link.m_bReqGammaMemory = 0;
    }
    SendKoraMessage<WM_GAMMA_HISTORY_RECORD>(m_link.m_hGammaHistoryWnd, &m_gammaRecord, number);
}

// --- Probe set-up ---

void ReplyDispatcher::OnSequenceWritten(Data data)
{
    // Byte 1 names the table, 4 to 6; any other answer is ignored and leaves the request set.
    const int s = data[1];
    if (s < 4 || s > 6)
        return;
    CCommandFrames& frames = *m_app.m_pCommandFrames;
    // Table s was written with frame s - 4. Its echo, data bytes 1 to 37, is compared with that
    // frame's data.
    const bool equal = EchoEquals(data, 1, frames.m_frmSequence[static_cast<std::size_t>(s - 4)], 37);
    Send(m_link.m_hProbeModeWnd, WM_PROBE_SEQUENCE_WRITTEN, static_cast<quintptr>(s), equal ? 1 : 0);
    // A matched echo of table 4 or 5 writes the frame of the next table (s - 3). Table 6 ends the
    // request whether or not it matched. A mismatch before table 6 writes nothing further.
    if (s == 6)
        m_link.m_bReqWriteSequences = 0;
    else if (equal)
        m_link.WriteFrame(frames.m_frmSequence[static_cast<std::size_t>(s - 3)]);
}

void ReplyDispatcher::OnWorkParamsWritten(Data data)
{
    // The request and the work-parameter window are cleared before the echo is checked; the result
    // goes to the probe-mode window.
    m_link.m_bReqWriteWorkParams = 0;
    m_link.m_hWorkParamWnd = nullptr;
    const bool equal = EchoEquals(data, 1, m_app.m_pCommandFrames->m_frmWorkParameters, 25);
    Send(m_link.m_hProbeModeWnd, WM_PROBE_WORKPARAMS_WRITTEN, equal ? 1 : 0);
}

void ReplyDispatcher::OnProbeModeWritten(Data data)
{
    m_link.m_bReqWriteProbeMode = 0;
    m_link.m_hModeByteWnd = nullptr;
    // Only the single mode byte is compared.
    const bool equal = EchoEquals(data, 1, m_app.m_pCommandFrames->m_frmWriteProbeMode, 1);
    Send(m_link.m_hProbeModeWnd, WM_PROBE_MODE_WRITTEN, equal ? 1 : 0);
    // Unlike the other write answers, this one also lets go of the probe-mode window.
    m_link.m_hProbeModeWnd = nullptr;
}

void ReplyDispatcher::OnSequenceRead(Data data)
{
    const int s = data[1];
    if (s < 4 || s > 6)
        return; // no table of ours
    SequenceTable& table = m_app.m_seqTables[static_cast<std::size_t>(s - 4)];
    // The answer holds at most 17 items, whatever its count byte says.
    const int n = std::min<int>({data[3], kSequenceAnswerPairs, kSequenceEntries});
    table.Count = n;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t code = data[4 + 2 * static_cast<std::size_t>(i)];
        const std::uint8_t width = data[5 + 2 * static_cast<std::size_t>(i)];
        SequenceEntry& entry = table.Entries[static_cast<std::size_t>(i)];
        // Bit 7 of the code is the verify flag. With it masked, a code that maps to no parameter
        // leaves the entry's name and code as they were.
        if (const int paramCode = ParamCodeOfSequenceItem(code & 0x7F)) {
            entry.Name = SequenceNameCn(paramCode);
            entry.Code = paramCode;
        }
        entry.Verify = (code & 0x80) ? QStringLiteral("是") : QStringLiteral("否");
        // The high nibble of the width gives the digits and the low nibble the repeat: 0x53 gives
        // 5 / 2 + 1 = 3 digits and repeat 4.
        entry.Digits = (width >> 4) / 2 + 1;
        entry.Repeat = (width & 0x0F) + 1;
    }
    CCommandFrames& frames = *m_app.m_pCommandFrames;
    // The reads chain: table 4's answer requests table 5 (frame 1), table 5's requests table 6
    // (frame 2), and table 6's tells the window the read is done.
    if (s == 4)
        m_link.WriteFrame(frames.m_frmReadSequence[1]);
    else if (s == 5)
        m_link.WriteFrame(frames.m_frmReadSequence[2]);
    else
        Send(m_link.m_hProbeModeWnd, WM_PROBE_SEQUENCE_READ, 1);
    // Cleared after every table's answer, even while the chain still has tables to read.
    m_link.m_bReqReadSequences = 0;
}

void ReplyDispatcher::OnWorkParamsRead(Data data)
{
    // Decoded into a copy; the model keeps its own settings unless the whole copy passes the
    // job-file check.
    DecodeSettings d = m_app.m_decodeSettings;
    // A byte 1 of 2 sets ConfigSet; any other value is taken as the probe mode. Byte 9 further
    // down may overwrite the mode (4 gives 1, 6 gives 0).
    if (data[1] == 2)
        d.ConfigSet = 1;
    else
        d.ProbeMode = data[1];
    d.RatioA = data[2];
    d.RatioB = data[3];
    // The probe counts sequences from 1 and the settings from 0: a byte of 3 is stored as 2.
    d.SequenceA = data[4] - 1;
    d.SequenceB = data[5] - 1;
    d.SequenceOff = data[6] - 1;
    // Pulse widths 0, 25 and 50 map to 0, 1 and 2; any other byte leaves the width unchanged, as
    // any byte 8 other than 16 leaves Performance.
    if (data[7] == 0)
        d.PulseWidth = 0;
    else if (data[7] == 25)
        d.PulseWidth = 1;
    else if (data[7] == 50)
        d.PulseWidth = 2;
    if (data[8] == 16)
        d.Performance = 0;
    if (data[9] == 4)
        d.ProbeMode = 1;
    else if (data[9] == 6)
        d.ProbeMode = 0;
    ByteReader r(data);
    r.seek(10);
    // Both waits are divided by 100 in integers: 1250 gives 12. The two floats follow at bytes 14
    // to 21.
    d.PumpOnWait = r.u16() / 100;
    d.PumpOffWait = r.u16() / 100;
    d.ToolfaceThreshold = r.f32();
    d.ToolfaceHysteresis = r.f32();
    // Byte 22 sets the gyro and the flow switch together; any other value leaves both as they
    // were.
    if (data[22] == 0) {
        d.RotatingGyro = 0;
        d.FlowSwitch = 0;
    } else if (data[22] == 1) {
        d.RotatingGyro = 1;
        d.FlowSwitch = 1;
    } else if (data[22] == 2) {
        d.RotatingGyro = 0;
        d.FlowSwitch = 1;
    }
    // The request ends here whether or not the settings are kept.
    m_link.m_bReqReadWorkParams = 0;
    // Settings the job-file loader would refuse are not kept: the next save
    // would write a file that no longer loads.
    const bool stored = JobFileAccepts(d);
    if (stored)
        m_app.m_decodeSettings = d;
    else
        m_app.ShowMessage({QStringLiteral("探管返回的工作参数超出范围，保留当前设置！"),
                           QStringLiteral("The work parameters the probe returned are out of range; the current "
                                          "settings are kept!")},
                          MessageKind::Error);
    // wParam 1 tells the window the settings were stored, 0 that they were refused.
    Send(m_link.m_hProbeModeWnd, WM_PROBE_WORKPARAMS_READ, stored ? 1 : 0);
    m_link.m_hWorkParamWnd = nullptr;
}

void ReplyDispatcher::OnProbeMemoryCleared(Data data)
{
    // The 18-byte row guarantees the 17 bytes after byte 0. Any other content leaves the request
    // and the window set.
    if (!std::equal(std::begin(kMemoryClearedPattern), std::end(kMemoryClearedPattern), data.begin() + 1))
        return;
    Send(m_link.m_hProbeHistoryWnd, WM_MEMORY_CLEARED, 1);
    m_link.m_hProbeHistoryWnd = nullptr;
    m_link.m_bReqClearProbeMemory = 0;
}

// Sends wParam 0 where the probe's clear sends 1; the gamma window and flags stay as they are.
void ReplyDispatcher::OnGammaMemoryCleared(Data) { Send(m_link.m_hGammaHistoryWnd, WM_MEMORY_CLEARED, 0); }

void ReplyDispatcher::OnRecordTimingWritten(Data data)
{
    // A mismatch of the 32 echoed bytes leaves the request and the window as they are.
    if (!EchoEquals(data, 1, m_app.m_pCommandFrames->m_frmProbeRecordTiming, 32))
        return;
    Send(m_link.m_hProbeHistoryWnd, WM_RECORD_TIMING_SET, 1);
    m_link.m_hProbeHistoryWnd = nullptr;
    m_link.m_bReqWriteRecordTiming = 0;
}

void ReplyDispatcher::OnGammaTimingWritten(Data) { Send(m_link.m_hGammaTimingWnd, WM_RECORD_TIMING_SET, 1); }

void ReplyDispatcher::OnRecordTimingRead(Data data)
{
    ByteReader r(data);
    // The delay is read at bytes 17 and 18 and the interval at 23 and 24; the bytes between are
    // skipped.
    r.seek(17);
    m_app.m_nRecordDelayMinutes = r.u16();
    r.seek(23);
    m_app.m_nRecordInterval = r.u16();
    Send(m_link.m_hProbeHistoryWnd, WM_RECORD_TIMING_READ, 1);
    m_link.m_hProbeHistoryWnd = nullptr;
    m_link.m_bReqReadRecordTiming = 0;
}

void ReplyDispatcher::OnGammaTimingRead(Data data)
{
    ByteReader r(data);
    // Only the low 16 bits come from the probe.
    auto low16 = [](int& member, std::uint16_t v) { member = static_cast<int>((static_cast<unsigned>(member) & ~0xFFFFu) | v); };
    low16(m_app.m_nGammaDelayMinutes, r.u16());
    low16(m_app.m_nGammaStoreInterval, r.u16());
    Send(m_link.m_hGammaTimingWnd, WM_RECORD_TIMING_READ, 1);
    m_link.m_hGammaTimingWnd = nullptr;
    m_link.m_bReqReadGammaTiming = 0;
}

// --- Probe tests ---

PressureBlock ReplyDispatcher::ReadPressureBlock(Data data)
{
    // The block number comes first, then each sample as a 32-bit integer followed by a 16-bit
    // word. A 64-byte answer has room for ten such pairs after the number.
    PressureBlock block;
    ByteReader r(data);
    block.BlockNumber = r.i32();
    for (std::size_t i = 0; i < block.Samples.size(); ++i) {
        block.Samples[i] = static_cast<float>(r.i32());
        block.Words[i] = r.u16();
    }
    return block;
}

void ReplyDispatcher::OnPulseTestStarted(Data data)
{
    // The start is acknowledged only when the first ten bytes are zero. The table's zero-length
    // answer passes because no bytes are checked.
    if (!LeadingZeros(data, 10))
        return;
    m_link.m_bReqStartPulseTest = 0;
    m_link.SignalPulseTestAck();
}

void ReplyDispatcher::OnPulseTestBlock(Data data)
{
    PressureBlock block = ReadPressureBlock(data);
    // The block goes to the display only when one is present and awaiting pulse-test data. The
    // send state turns busy first, so later blocks skip the display until something sets it back.
    if (m_app.m_bDisplayPresent == 1 && m_app.m_nSendState == kSendPulseTest) {
        std::array<float, CCommandFrames::kDisplaySampleCount> values{};
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<float>(block.Samples[i] / 5.0 * 1800.0);
        m_app.m_nSendState = kSendLineBusy;
        CCommandFrames& frames = *m_app.m_pCommandFrames;
        frames.BuildDisplaySamplesFrame(values);
        m_link.WriteFrame(frames.m_frmDisplaySamples);
        Send(m_link.m_hMainWnd, WM_START_TRANSMIT);
    }
    // The pulse-test window gets every block, whether or not it went to the display.
    SendKoraMessage<WM_PULSE_TEST_SAMPLES>(m_link.m_hPulseTestWnd, &block);
}

void ReplyDispatcher::OnSamplingStarted(Data data)
{
    if (!LeadingZeros(data, 10))
        return;
    m_link.m_bReqStartSampling = 0;
    m_link.SignalSamplingAck();
}

void ReplyDispatcher::OnSamplingBlock(Data data)
{
    PressureBlock block = ReadPressureBlock(data);
    // Sampling writes the pump-pressure frames first, then the display samples taken from the
    // application, then asks the main window to transmit.
    if (m_app.m_bDisplayPresent == 1 && m_app.m_nSendState == kSendSampling) {
        m_app.m_nSendState = kSendLineBusy;
        WritePumpPressure(m_app, m_link.m_displayValueAnswers,
                          [this](std::span<const std::uint8_t> frame) { m_link.WriteFrame(frame); });
        CCommandFrames& frames = *m_app.m_pCommandFrames;
        frames.BuildDisplaySamplesFrame(m_app.m_fDisplaySamples);
        m_link.WriteFrame(frames.m_frmDisplaySamples);
        Send(m_link.m_hMainWnd, WM_START_TRANSMIT);
    } else if (m_app.m_bDisplayPresent == 1) {
        m_link.m_displayValueAnswers.NotePumpKeptOff();
    }
    // The sampling window gets every block.
    SendKoraMessage<WM_PRESSURE_SAMPLES>(m_link.m_hSamplingWnd, &block);
}

// --- Clocks ---

void ReplyDispatcher::OnProbeClockRead(Data data)
{
    // The probe clock is BCD at bytes 4 to 9, with 2000 added to the year. It is decoded even when
    // no window waits, then dropped.
    ClockFields clock = BcdClock(data.subspan(4, 6), 2000);
    if (!m_link.m_hProbeClockWnd)
        return;
    SendKoraMessage<WM_PROBE_CLOCK_READ>(m_link.m_hProbeClockWnd, &clock);
    // With the repeat flag at 1, every answer requests the next reading, so the clock keeps
    // updating until the flag is cleared.
    if (m_link.m_bRepeatProbeClock == 1)
        m_link.WriteFrame(m_app.m_pCommandFrames->m_frmReadProbeClock);
}

void ReplyDispatcher::OnGammaClockRead(Data data)
{
    // The gamma clock is BCD at bytes 0 to 5, with the year taken without a base.
    ClockFields clock = BcdClock(data.first(6), 0);
    if (!m_link.m_hGammaClockWnd)
        return;
    SendKoraMessage<WM_GAMMA_CLOCK_READ>(m_link.m_hGammaClockWnd, &clock);
    // The repeat request is built afresh each time rather than taken from the command frames.
    if (m_link.m_bRepeatGammaClock == 1)
        m_link.WriteFrame(BuildDeviceFrame(kAddrInstrument, kSubGamma, 0x21));
}

void ReplyDispatcher::OnProbeClockSet(Data data)
{
    ByteReader r(data);
    r.seek(2);
    ClockFields clock;
    // Here the year is a plain 16-bit number at bytes 2 and 3, not BCD. Byte 4 is skipped, and
    // month to second are BCD at bytes 5 to 9.
    clock.Year = r.u16();
    clock.Month = BcdToBinary(data[5]);
    clock.Day = BcdToBinary(data[6]);
    clock.Hour = BcdToBinary(data[7]);
    clock.Minute = BcdToBinary(data[8]);
    clock.Second = BcdToBinary(data[9]);
    // Without a window the request flag stays set.
    if (!m_link.m_hProbeClockWnd)
        return;
    SendKoraMessage<WM_PROBE_CLOCK_SET>(m_link.m_hProbeClockWnd, &clock);
    m_link.m_bReqSetProbeClock = 0;
    m_link.m_hProbeClockWnd = nullptr;
}

void ReplyDispatcher::OnGammaClockSet(Data data)
{
    ClockFields clock = BcdClock(data.first(6), 0);
    if (!m_link.m_hGammaClockWnd)
        return;
    SendKoraMessage<WM_GAMMA_CLOCK_SET>(m_link.m_hGammaClockWnd, &clock);
    m_link.m_bReqSetGammaClock = 0;
    m_link.m_hGammaClockWnd = nullptr;
}

// --- Connect pings and link tests ---

void ReplyDispatcher::OnChannelFAnswer(Data)
{
    // One answer can end both the processor test and the channel-F ping when both are awaited.
    if (m_link.m_bWaitTestProcessor) {
        m_link.m_bWaitTestProcessor = 0;
        m_link.m_bReqTestProcessor = 0;
        m_app.m_bLinkTestAnswered = 1;
        m_link.m_hLinkTestWnd = nullptr;
    }
    if (m_link.m_bWaitPingF) {
        m_link.m_bWaitPingF = 0;
        m_link.m_bReqPingF = 0;
        m_app.m_bDirChannelAnswered = 1;
    }
}

void ReplyDispatcher::OnChannelFExAnswer(Data)
{
    // This handler and OnChannelGAnswer share command 0 with no data. Both run for every such
    // answer, and the connect step, 3 or 4, decides which one counts.
    if (m_link.m_bWaitPingFEx && m_app.m_nConnectStep == 3) {
        m_link.m_bWaitPingFEx = 0;
        m_link.m_bReqPingFEx = 0;
        m_app.m_bDirChannelExAnswered = 1;
    }
}

void ReplyDispatcher::OnChannelGAnswer(Data)
{
    if (m_link.m_bWaitPingG && m_app.m_nConnectStep == 4) {
        m_link.m_bWaitPingG = 0;
        m_link.m_bReqPingG = 0;
        m_app.m_bGammaChannelAnswered = 1;
    }
}

void ReplyDispatcher::OnFlowSwitch(Data data)
{
    // Byte 2 of the answer goes to the window as wParam.
    Send(m_link.m_hFlowTestWnd, WM_FLOW_SWITCH, data[2]);
    // With the repeat flag at 1, each answer requests the next, so the test keeps running.
    if (m_link.m_bRepeatFlowTest == 1)
        m_link.WriteFrame(m_app.m_pCommandFrames->m_frmFlowTest);
}

void ReplyDispatcher::OnProbePing(Data)
{
    // A probe answer ends both the connect ping and the probe link test when both are awaited.
    if (m_link.m_bWaitPingProbe) {
        m_link.m_bWaitPingProbe = 0;
        m_link.m_bReqPingProbe = 0;
        m_app.m_bProbeAnswered = 1;
    }
    if (m_link.m_bWaitTestProbe) {
        m_link.m_bWaitTestProbe = 0;
        m_link.m_bReqTestProbe = 0;
        m_app.m_bLinkTestAnswered = 1;
        m_link.m_hLinkTestWnd = nullptr;
    }
}

// --- Driller's display ---

bool ReplyDispatcher::AnswerHandshake(int step)
{
    // The step, 1 to 4, follows the kind of display answer. Returns false when no handshake is
    // awaited, and only then do the acknowledging callers message their own window.
    if (!m_link.m_bWaitHandshake)
        return false;
    m_link.m_bWaitHandshake = 0;
    m_link.m_bReqHandshake = 0;
    Send(m_link.m_hMainWnd, WM_DISPLAY_HANDSHAKE_STEP, static_cast<quintptr>(step));
    return true;
}

void ReplyDispatcher::OnDisplayPing(Data)
{
    AnswerHandshake(1);
    // The display link test ends apart from any handshake; it has no request flag to clear here.
    if (m_link.m_bWaitTestDisplay) {
        m_link.m_bWaitTestDisplay = 0;
        m_app.m_bLinkTestAnswered = 1;
        m_link.m_hLinkTestWnd = nullptr;
    }
}

void ReplyDispatcher::OnDisplayClockAck(Data)
{
    if (!AnswerHandshake(2))
        Send(m_app.m_hDisplayClockAckWnd, WM_DISPLAY_CLOCK_ACK);
}

void ReplyDispatcher::OnDisplayStatus(Data)
{
    AnswerHandshake(3);
}

void ReplyDispatcher::OnDisplayRangeAck(Data)
{
    if (!AnswerHandshake(4))
        Send(m_app.m_hDisplayWorkSetAckWnd, WM_DISPLAY_RANGE_ACK);
}

void ReplyDispatcher::OnDisplayTextAck(Data)
{
    m_link.m_bReqDisplayText = 0;
    Send(m_app.m_hDisplayMessageAckWnd, WM_DISPLAY_MESSAGE_ACK);
    m_link.m_hDisplayTextWnd = nullptr;
}

void ReplyDispatcher::OnDisplayModeAck(Data) { Send(m_app.m_hDisplayModeAckWnd, WM_DISPLAY_MODE_ACK); }

// The answer names the frame it counts for (wParam its counter, lParam its
// index), so that only the writer of that frame ends its wait.
void ReplyDispatcher::OnDisplayValueAck(Data)
{
    DisplayValueAnswers& line = m_link.m_displayValueAnswers;
    // ReadAt gives the time the answer's bytes arrived, so a delay in handling does not make the
    // answer look late.
    if (const auto answered = line.TakeAnswered(ReadAt()))
        Send(m_app.m_hDisplayValueAckWnd, WM_DISPLAY_VALUE_ACK, answered->counter, answered->index);
    if (line.TakeTooLate()) {
        // The count divided by 1000 gives whole seconds for the text: 5000 gives 5.
        const QString seconds = QString::number(DisplayValueAnswers::kMostLate.count() / 1000);
        ShowAfterAnswer(
            {QStringLiteral("司钻显示器的应答迟于%1秒，已分不清是哪一帧的应答：发给它的数值可能没有显示，"
                            "请检查显示器及其连线！")
                 .arg(seconds),
             QStringLiteral("The driller's display answers more than %1 s late, too late to tell which "
                            "frame an answer is for: values sent to it may not have been shown. Check "
                            "the display and its cable!")
                 .arg(seconds)});
    }
}

void ReplyDispatcher::ShowAfterAnswer(const BilingualText& text)
{
    // The link thread waits while an answer is handled: a box shown here would
    // stop the stream until it is closed.
    if (!m_afterAnswer)
        m_afterAnswer = std::make_unique<QObject>();
    // Queued, so this returns at once. The box is shown by the event loop of the thread that
    // created m_afterAnswer, the first thread to call here. text is copied into the lambda.
    QMetaObject::invokeMethod(
        m_afterAnswer.get(), [this, text] { m_app.ShowMessage(text, MessageKind::Error); },
        Qt::QueuedConnection);
}

void ReplyDispatcher::OnDisplaySamplesAck(Data)
{
    Send(m_link.m_hMainWnd, WM_DISPLAY_SAMPLES_ACK);
}

// --- Coefficients and probe information ---

void ReplyDispatcher::OnCompensationBlock(Data data)
{
    ByteReader r(data);
    const std::uint16_t k = r.u16();
    // k is the chunk index. Below kChunks, the chunk after the 2-byte index is stored. Exactly
    // kChunks marks the end and clears the request. Anything larger is ignored without a message.
    if (k > CompensationBlock::kChunks)
        return;
    if (k < CompensationBlock::kChunks)
        m_app.m_compensationBlock.StoreChunk(k, data.subspan(2, CompensationBlock::kChunkSize));
    else
        m_link.m_bReqCompensationFile = 0;
    Send(m_link.m_hMainWnd, WM_COMPENSATION_BLOCK, k);
}

void ReplyDispatcher::OnGammaCompensation(Data data)
{
    ByteReader r(data);
    const float calibration = r.f32();
    // Checked as the real-time packet's coefficient: a value out of range (NaN
    // too) would be saved with the job's gamma section and refused at every load.
    if (!(calibration >= kMinGammaCalibration && calibration <= kMaxGammaCalibration))
        return;
    // Example: 0.0005 or 150 is dropped, so the calibration-read flag and the window stay
    // untouched.
    m_app.m_fGammaCalibration = calibration;
    m_app.m_bGammaCalibRead = 1;
    Send(m_link.m_hGammaCompWnd, WM_GAMMA_COMPENSATION);
}

void ReplyDispatcher::OnProbeInfo(Data data)
{
    ByteReader r(data);
    // There are two layouts. The 9-byte one has the number at bytes 3 and 4, the year at 5 and 6,
    // and month and day at 7 and 8. The 23-byte one has a 16-byte text number from byte 3, the
    // year at 19 and 20, and month and day at 21 and 22.
    if (data.size() == 9) {
        r.seek(3);
        const int number = r.u16();
        const int year = r.u16();
        m_app.m_strProbeNumber = QString::number(number);
        // A literal 0 is written before the month byte.
        m_app.m_strProbeCalibDate = QStringLiteral("%1-0%2-%3").arg(year).arg(data[7]).arg(data[8]);
    } else {
        m_app.m_strProbeNumber = TextField(data.subspan(3, 16));
        r.seek(19);
        m_app.m_strProbeCalibDate = QStringLiteral("%1-%2-%3").arg(r.u16()).arg(data[21]).arg(data[22]);
    }
    Send(m_link.m_hProbeInfoWnd, WM_PROBE_INFO);
}

void ReplyDispatcher::OnGammaCalibrationInfo(Data data)
{
    ByteReader r(data);
    // The text is always shown as read. The stored number changes only when the text parses within
    // 0 to kGammaProbeNumberMax.
    m_app.m_strGammaProbeNumberRead = TextField(data.subspan(3, 16));
    // The job keeps a number: a probe's text that is none ("G-77") is shown, never stored as 0.
    if (const std::optional<int> number = TypedInteger(m_app.m_strGammaProbeNumberRead);
        number && *number >= 0 && *number <= CCommandFrames::kGammaProbeNumberMax)
        m_app.m_strGammaProbeNumber = QString::number(*number);
    r.seek(19);
    m_app.m_strGammaCalibDate = QStringLiteral("%1-%2-%3").arg(r.u16()).arg(data[21]).arg(data[22]);
    Send(m_link.m_hGammaInfoWnd, WM_GAMMA_CALIBRATION_INFO);
}

void ReplyDispatcher::OnProbeWorkingTime(Data data)
{
    ByteReader r(data);
    // The 32-bit working time goes as wParam, and the probe-info window is let go afterwards.
    Send(m_link.m_hProbeInfoWnd, WM_PROBE_WORKING_TIME, r.u32());
    m_link.m_hProbeInfoWnd = nullptr;
}

void ReplyDispatcher::OnGammaCalibrationWritten(Data)
{
    m_link.m_bReqWriteGammaInfo = 0;
    Send(m_link.m_hGammaCalibWriteWnd, WM_GAMMA_CALIBRATION_WRITTEN);
}

void ReplyDispatcher::OnGammaNormalization(Data data)
{
    ByteReader r(data);
    float value = r.f32();
    SendKoraMessage<WM_GAMMA_NORMALIZATION>(m_link.m_hGammaNormWnd, &value);
}

void ReplyDispatcher::OnGammaNormalizationSet(Data) { Send(m_link.m_hGammaNormWnd, WM_GAMMA_NORMALIZATION_SET); }

void ReplyDispatcher::OnGammaIntervalSet(Data) { Send(m_link.m_hGammaIntervalWnd, WM_GAMMA_SAMPLE_INTERVAL_SET); }

void ReplyDispatcher::OnGammaInterval(Data data)
{
    // The interval is the single data byte.
    std::uint8_t seconds = data[0];
    SendKoraMessage<WM_GAMMA_SAMPLE_INTERVAL>(m_link.m_hGammaIntervalWnd, &seconds);
}
