/*
 * Simulates the bus devices the program talks to (directional instrument, gamma channel, probe,
 * display and depth unit), either called directly through Respond or from a serving thread on a
 * pty or an attached descriptor. Bytes written by the program collect in m_inbox, are cut into
 * requests at preamble runs, checked, recorded and handed by address pair to an answer method;
 * each answer goes through Emit, which applies the script's faults. Schedule turns answers into
 * timed, possibly chunked pending pieces that the thread writes when due, refilling the pressure
 * stream while it runs. m_lock guards the script, inbox, queue and counters shared with the test's
 * thread.
 */
#include "sim/devicesimulator.h"

#include "base/bytecodec.h"
#include "base/defaulttables.h"
#include "base/deviceframe.h"
#include "link/commandframes.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <nettle/des.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <tuple>
#include <unistd.h>

namespace {

using Bytes = DeviceSimulator::Bytes;
using Clock = std::chrono::steady_clock;

// The instrument, display and depth unit answer with their bus address as source; the probe's
// source is its answer header, which is how AnswerFrame tells the probe's layout apart.
constexpr std::uint8_t kSourceInstrument = kAddrInstrument;
constexpr std::uint8_t kSourceDisplay = kAddrDisplay;
constexpr std::uint8_t kSourceDepthUnit = kAddrDepthUnit;
constexpr std::uint8_t kSourceProbe = kProbeAnswerHeader;

// Leading 0xFF of the answers: five before C6, eleven before E1 00.
constexpr std::size_t kAnswerRun = 5;
constexpr std::size_t kProbeAnswerRun = 11;

// The probe answers a cleared memory with these bytes at data 1..17.
constexpr std::uint8_t kMemoryCleared[] = {0xFF, 0x15, 0x14, 0x15, 0x02, 0x69, 0x01, 0x14, 0x02,
                                           0xD8, 0x07, 0x11, 0xE5, 0x54, 0xF9, 0xFF, 0x11};
// Only a clear-memory request with exactly this data is answered with kMemoryCleared.
constexpr std::uint8_t kClearMemoryData[] = {0xFF, 0xD8, 0x07};

// Written inside a noise emission, between the junk and the damaged copy.
constexpr std::uint8_t kIdleMarker[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x03};

// After parsing, only the newest 4096 bytes are kept, so input that never parses cannot grow the
// inbox without bound.
constexpr std::size_t kInboxLimit = 4096;

// Data lengths of the probe's set-up frames.
constexpr std::size_t kSequenceData = 37;
constexpr std::size_t kWorkParameterData = 25;
constexpr std::size_t kRecordTimingData = 32;

Bytes Concat(std::initializer_list<std::span<const std::uint8_t>> parts)
{
    Bytes out;
    for (auto p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The year goes as its offset from 2000 in one BCD byte, so 2024-03-05 10:07:09 gives the BCD
// bytes of 24, 3, 5, 10, 7, 9.
void PutBcdClock(ByteWriter& w, const ClockFields& c)
{
    for (int v : {c.Year - 2000, c.Month, c.Day, c.Hour, c.Minute, c.Second})
        w.u8(BinaryToBcd(static_cast<std::uint8_t>(v)));
}

// The inverse of PutBcdClock for six bytes; the caller adds the year base back.
ClockFields BcdClock(std::span<const std::uint8_t> b, int yearBase)
{
    return {BcdToBinary(b[0]) + yearBase, BcdToBinary(b[1]), BcdToBinary(b[2]),
            BcdToBinary(b[3]),            BcdToBinary(b[4]), BcdToBinary(b[5])};
}

// The record timing data the probe keeps: those of the frame that sets them.
Bytes RecordTimingData(int delayMinutes, int interval)
{
    // Built with the program's own frame builder, so the timing the simulated probe reports has
    // the same bytes the program would send. The data starts after the preamble and four header
    // bytes.
    CCommandFrames frames;
    frames.BuildProbeRecordTimingFrame(delayMinutes, interval);
    const auto data = std::span(frames.m_frmProbeRecordTiming).subspan(kFramePreambleSize + 4, kRecordTimingData);
    return Bytes(data.begin(), data.end());
}

// One leading byte before an echoed or stored payload, as the probe answers.
Bytes Prefixed(std::span<const std::uint8_t> payload, std::size_t length)
{
    // The first byte stays 0; the payload is cut to length - 1 bytes or padded with zeros. A
    // 9-byte clock request echoed at length 10 gives 0 followed by those 9 bytes.
    Bytes out(length, 0);
    std::copy_n(payload.begin(), std::min(payload.size(), length - 1), out.begin() + 1);
    return out;
}

bool IsRequestCheckValid(std::span<const std::uint8_t> frame)
{
    // The frame is preamble (6 bytes), address, sub-address, command, data length n at offset 9, n
    // data bytes and a checksum at 10 + n over the 4 + n bytes from the address. Take passes only
    // frames that reach that far.
    const std::size_t n = frame[9];
    if (frame[10 + n] == FrameChecksum(frame.subspan(6, 4 + n)))
        return true;
    // The probe checks its work-parameter frame only up to data byte 19.
    return frame[6] == kAddrInstrument && frame[7] == kSubDirectional && frame[8] == 0x14 &&
           n == kWorkParameterData && frame[10 + n] == FrameChecksum(frame.subspan(6, 24));
}

} // namespace

DeviceSimulator::DeviceSimulator() : DeviceSimulator(Script{}) {}

// The random engine is seeded from the script, so random faults and chunk sizes repeat from run to
// run with the same seed.
DeviceSimulator::DeviceSimulator(Script script) : m_script(std::move(script)), m_random(m_script.Seed)
{
    for (std::size_t i = 0; i < m_sequences.size(); ++i) {
        // Each stored sequence is 37 zero bytes with the sequence number 4 + i first, the numbers
        // the 0x11 and 0x12 handlers accept.
        m_sequences[i].assign(kSequenceData, 0);
        m_sequences[i][0] = static_cast<std::uint8_t>(4 + i);
    }
    m_workParameters.assign(kWorkParameterData, 0);
    // With a toolface threshold scripted, the stored work parameters and sequences come from the
    // program's own frame builders rather than zeros.
    if (m_script.ToolfaceThreshold) {
        // A probe set up as a job would leave it: the default tables, and these settings.
        DecodeSettings held = DefaultDecodeSettings();
        held.ConfigSet = 1;
        std::tie(held.ToolfaceThreshold, held.ToolfaceHysteresis) = *m_script.ToolfaceThreshold;
        CCommandFrames frames;
        frames.BuildWorkParameterFrame(held);
        const auto data = frames.m_frmWorkParameters.begin() + kFramePreambleSize + 4;
        std::copy(data, data + kWorkParameterData, m_workParameters.begin());
        frames.BuildSequenceFrames(DefaultSequenceTables());
        for (std::size_t i = 0; i < m_sequences.size(); ++i) {
            const auto table = frames.m_frmSequence[i].begin() + kFramePreambleSize + 4;
            std::copy(table, table + kSequenceData, m_sequences[i].begin());
        }
    }
}

DeviceSimulator::~DeviceSimulator()
{
    // The thread is joined before the pty ends it may use are closed; an attached descriptor is
    // left to its owner.
    Stop();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

void DeviceSimulator::Update(const std::function<void(Script&)>& change)
{
    // The change runs under the lock, so the serving thread sees the script either before or after
    // it, never halfway.
    const std::lock_guard lock(m_lock);
    change(m_script);
}

Bytes DeviceSimulator::AnswerFrame(std::uint8_t source, std::uint8_t command, std::span<const std::uint8_t> data)
{
    const bool probe = source == kSourceProbe;
    // Layout: a run of 0xFF (11 for the probe, 5 otherwise), two header bytes, command, data
    // length, data, then a checksum over everything from the header. A display answer with one
    // data byte is 5 + 2 + 1 + 1 + 1 + 1 = 11 bytes.
    Bytes f(probe ? kProbeAnswerRun : kAnswerRun, 0xFF);
    const std::size_t headerAt = f.size();
    if (probe) {
        f.push_back(kProbeAnswerHeader);
        f.push_back(0x00);
    } else {
        f.push_back(kAnswerHeader);
        f.push_back(source);
    }
    f.push_back(command);
    f.push_back(static_cast<std::uint8_t>(data.size()));
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(FrameChecksum(std::span<const std::uint8_t>(f).subspan(headerAt)));
    return f;
}

Bytes DeviceSimulator::RealTimePacketData(int type, const RealTimeValues& v, const QByteArray& key)
{
    ByteWriter w(96);
    // Types 1, 2, 5 and 6 share the float block; 1 and 5 add the near-bit inclination, 5 and 6 add
    // gamma count and calibration as one DES-encrypted 8-byte block. Types 3 and 4 are short
    // forms; any other type gives empty data.
    switch (type) {
    case 1:
    case 2:
    case 5:
    case 6: {
        for (float f : {v.Inclination, v.Azimuth, v.Temperature, v.GravityToolface, v.MagneticToolface, v.Dip, v.Gt,
                        v.Mt})
            w.f32(f);
        for (float f : v.RawCounts)
            w.f32(f);
        for (float f : v.Axes)
            w.f32(f);
        w.f32(v.Voltage);
        if (type == 1 || type == 5)
            w.f32(v.NearBitInclination);
        if (type >= 5) {
            ByteWriter plain(8);
            plain.f32(v.GammaCount);
            plain.f32(v.GammaCalibration);
            std::array<std::uint8_t, DES_BLOCK_SIZE> sealed{};
            std::array<std::uint8_t, DES_KEY_SIZE> keyBytes{};
            // The key text is cut to the DES key size, or filled up with zero bytes when shorter.
            std::copy_n(key.constData(), std::min<std::size_t>(key.size(), keyBytes.size()), keyBytes.begin());
            des_ctx ctx;
            des_set_key(&ctx, keyBytes.data());
            des_encrypt(&ctx, DES_BLOCK_SIZE, sealed.data(), plain.data().data());
            w.bytes(sealed);
        }
        break;
    }
    case 3:
        w.f32(v.Inclination);
        for (std::size_t i = 0; i < 3; ++i)
            w.u16(static_cast<std::uint16_t>(static_cast<std::int32_t>(v.RawCounts[i])));
        w.i16(v.TemperatureCount);
        break;
    case 4:
        w.zeros(8);
        w.f32(v.GammaCount);
        w.i16(v.TemperatureCount);
        break;
    default:
        break;
    }
    return w.take();
}

Bytes DeviceSimulator::Respond(std::span<const std::uint8_t> written)
{
    // The direct path: requests are parsed and answered under the lock and all answer bytes
    // returned at once, in order; delays, chunking and a stream stop play no part here.
    const std::lock_guard lock(m_lock);
    bool stopStream = false;
    Bytes out;
    for (const Emission& e : Take(written, stopStream))
        out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    return out;
}

std::vector<DeviceSimulator::Emission> DeviceSimulator::Take(std::span<const std::uint8_t> written,
                                                               bool& stopStream)
{
    // New bytes join what was left from earlier writes, so a request split across writes is still
    // found.
    m_inbox.insert(m_inbox.end(), written.begin(), written.end());
    std::vector<Emission> out;
    const std::span<const std::uint8_t> in(m_inbox);
    std::size_t pos = 0;
    std::size_t keepFrom = in.size();
    while (true) {
        // A request starts where a run of six or more 0xFF ends.
        std::size_t at = pos;
        bool found = false;
        // Stops at the first position where six preamble bytes are followed by another byte, so in
        // a longer run the match is its last six: eight 0xFF then a header at offset 0 gives at =
        // 2.
        for (; at + kFramePreambleSize < in.size(); ++at) {
            if (in[at + kFramePreambleSize] != kFramePreambleByte &&
                std::all_of(in.begin() + at, in.begin() + at + kFramePreambleSize,
                            [](std::uint8_t b) { return b == kFramePreambleByte; })) {
                found = true;
                break;
            }
        }
        if (!found) {
            // With no start found, only the last six bytes are kept, since they may begin a
            // preamble that later bytes complete; bytes before pos are never kept.
            keepFrom = std::max(pos, in.size() > kFramePreambleSize ? in.size() - kFramePreambleSize : 0);
            break;
        }
        // The length byte is read only once the first test has shown the fixed part is there.
        if (at + kFrameOverhead > in.size() || at + kFrameOverhead + in[at + 9] > in.size()) {
            keepFrom = at; // the rest is still coming
            break;
        }
        const auto frame = in.subspan(at, kFrameOverhead + in[at + 9]);
        if (!IsRequestCheckValid(frame)) {
            // A frame that fails its check moves the search one byte on, so a false start inside
            // junk cannot swallow a real request after it.
            pos = at + 1;
            continue;
        }
        // The request's data excludes the checksum byte.
        Request r{frame[6], frame[7], frame[8], Bytes(frame.begin() + 10, frame.end() - 1)};
        // The answer is made before the OnRequest hook runs and before the request is recorded.
        Handle(r, out, stopStream);
        if (m_script.OnRequest)
            m_script.OnRequest(r);
        m_requests.push_back(std::move(r));
        pos = at + frame.size();
    }
    m_inbox.erase(m_inbox.begin(), m_inbox.begin() + static_cast<std::ptrdiff_t>(keepFrom));
    if (m_inbox.size() > kInboxLimit)
        m_inbox.erase(m_inbox.begin(), m_inbox.end() - kInboxLimit);
    return out;
}

void DeviceSimulator::Handle(const Request& r, std::vector<Emission>& out, bool& stopStream)
{
    if (const auto& h = m_script.HangUpOn;
        h && h->Address == r.Address && h->SubAddress == r.SubAddress && h->Command == r.Command) {
        m_hangUp = true;
        return;
    }
    // Any other address pair gets no answer.
    if (r.Address == kAddrInstrument && r.SubAddress == kSubDirectional)
        AnswerInstrument(r, out);
    else if (r.Address == kAddrInstrument && r.SubAddress == kSubGamma)
        AnswerGamma(r, out);
    else if (r.Address == kAddrProbe && r.SubAddress == kSubProbe)
        AnswerProbe(r, out, stopStream);
    else if (r.Address == kAddrDisplay && r.SubAddress == kSubDirectional)
        AnswerDisplay(r, out);
    else if (r.Address == kAddrDepthUnit && r.SubAddress == kSubDirectional)
        AnswerDepthUnit(r, out);
}

bool DeviceSimulator::Emit(std::vector<Emission>& out, std::uint8_t source, std::uint8_t command,
                            const Bytes& data, int delayMs, bool streamed)
{
    // Dropped answers are counted too; only a drop makes Emit return false.
    ++m_answers;
    Bytes frame = AnswerFrame(source, command, data);
    delayMs += m_script.AnswerDelayMs;
    bool drop = false, corrupt = false, noise = false, late = false;

    // m_ruleHits grows with the rule list and counts, per rule, the answers that match it. Source
    // 0 matches any source and a negative Command any command.
    m_ruleHits.resize(std::max(m_ruleHits.size(), m_script.Faults.size()), 0);
    for (std::size_t i = 0; i < m_script.Faults.size(); ++i) {
        const FaultRule& rule = m_script.Faults[i];
        if ((rule.Source != 0 && rule.Source != source) || (rule.Command >= 0 && rule.Command != command))
            continue;
        ++m_ruleHits[i];
        // Occurrence n fires only on the nth match; with Occurrence 0 the rule fires from match
        // FromOccurrence on, so FromOccurrence 3 faults matches 3, 4, 5 and every later one.
        if ((rule.Occurrence != 0 && rule.Occurrence != m_ruleHits[i]) ||
            (rule.Occurrence == 0 && m_ruleHits[i] < rule.FromOccurrence))
            continue;
        // The jitter, 0 to JitterMs inclusive, is drawn for every firing rule with JitterMs set,
        // whatever its kind, and so shifts the later random draws.
        const int jitter =
            rule.JitterMs > 0 ? std::uniform_int_distribution<int>(0, rule.JitterMs)(m_random) : 0;
        switch (rule.Kind) {
        case Fault::Drop: drop = true; break;
        case Fault::Corrupt: corrupt = true; break;
        case Fault::Noise: noise = true; break;
        case Fault::Delay: delayMs += rule.DelayMs + jitter; break;
        case Fault::Late:
            late = true;
            delayMs += rule.DelayMs + jitter;
            break;
        }
    }
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    // A rate draws a number only when it is above zero, so scripts without rates leave the random
    // sequence untouched.
    if (m_script.DropRate > 0 && chance(m_random) < m_script.DropRate)
        drop = true;
    if (m_script.CorruptRate > 0 && chance(m_random) < m_script.CorruptRate)
        corrupt = true;
    if (m_script.NoiseRate > 0 && chance(m_random) < m_script.NoiseRate)
        noise = true;

    if (drop)
        return false;
    if (noise) {
        // Garbage that can never begin a header, an idle marker and a damaged copy.
        std::uniform_int_distribution<int> garbageLength(1, 8), garbageByte(0x00, 0xC5);
        Bytes junk(static_cast<std::size_t>(garbageLength(m_random)));
        for (std::uint8_t& b : junk)
            b = static_cast<std::uint8_t>(garbageByte(m_random));
        // The noise goes out with the answer's delay and the real frame right behind it with no
        // delay of its own; a late frame keeps its delay, since late emissions are timed from now.
        out.push_back({Concat({junk, kIdleMarker, Damaged(frame)}), delayMs, streamed, late});
        delayMs = late ? delayMs : 0;
    }
    if (corrupt)
        frame = Damaged(frame);
    out.push_back({std::move(frame), delayMs, streamed, late});
    return true;
}

Bytes DeviceSimulator::Damaged(const Bytes& frame)
{
    // Change one data or check byte: the check then fails whatever the change.
    const bool probe = frame[kAnswerRun] == kFramePreambleByte;
    const std::size_t header = probe ? kProbeAnswerRun + 4 : kAnswerRun + 4;
    std::uniform_int_distribution<std::size_t> where(header, frame.size() - 1);
    std::uniform_int_distribution<int> flip(1, 255);
    Bytes out = frame;
    // XOR with 1 to 255 always changes the chosen byte.
    out[where(m_random)] ^= static_cast<std::uint8_t>(flip(m_random));
    return out;
}

void DeviceSimulator::AnswerInstrument(const Request& r, std::vector<Emission>& out)
{
    const Script& s = m_script;
    const std::size_t n = r.Data.size();
    // An empty ping is answered only with DirectionalChannel (12 zero bytes) and a one-byte ping
    // only with ExtendedDirectional; other forms get nothing. All other commands need at least one
    // of the two.
    if (r.Command == 0x00) { // connect pings: each variant answers its own form
        if (n == 0 && s.DirectionalChannel)
            Emit(out, kSourceInstrument, 0, Bytes(12, 0));
        else if (n == 1 && s.ExtendedDirectional)
            Emit(out, kSourceInstrument, 0, {});
        return;
    }
    if (!s.DirectionalChannel && !s.ExtendedDirectional)
        return;
    switch (r.Command) {
    case 0x19:
        Emit(out, kSourceInstrument, 25, RealTimePacketData(s.DirectionalPacketType, s.RealTime, s.Key));
        break;
    case 0x03: {
        ByteWriter count(4);
        // The count comes first, the announced count if the script sets one, else the history
        // size, so it can disagree with the records that follow, numbered from 1.
        count.i32(s.ProbeAnnouncedCount.value_or(static_cast<std::int32_t>(s.ProbeHistory.size())));
        Emit(out, kSourceInstrument, 3, count.data());
        std::int32_t number = 0;
        for (const DirectionalRecord& rec : s.ProbeHistory) {
            ByteWriter w(34);
            w.i32(++number);
            for (std::uint16_t c : rec.Counts)
                w.u16(c);
            w.zeros(4);
            PutBcdClock(w, rec.Time);
            w.u8(rec.PumpOn ? 1 : 0);
            w.u8(rec.VoltageByte);
            w.u16(rec.TemperatureCount);
            // A record with a near-bit inclination is 4 bytes longer.
            if (rec.NearBitInclination)
                w.f32(*rec.NearBitInclination);
            Emit(out, kSourceInstrument, 3, w.data());
        }
        break;
    }
    case 0x02:
        if (std::ranges::equal(r.Data, kClearMemoryData))
            Emit(out, kSourceInstrument, 2, Prefixed(kMemoryCleared, 18));
        break;
    case 0x31: {
        const auto bytes = s.Compensation.Bytes();
        // kChunks + 1 frames: chunk k for k below kChunks, then one of zeros numbered kChunks that
        // ends the table.
        for (int k = 0; k <= CompensationBlock::kChunks; ++k) {
            ByteWriter w(34);
            w.u16(static_cast<std::uint16_t>(k));
            if (k < CompensationBlock::kChunks)
                w.bytes(bytes.subspan(static_cast<std::size_t>(k) * CompensationBlock::kChunkSize,
                                      CompensationBlock::kChunkSize));
            else
                w.zeros(CompensationBlock::kChunkSize); // the end of the table
            Emit(out, kSourceInstrument, 49, w.data());
        }
        break;
    }
    case 0x32: {
        ByteWriter w(23);
        w.zeros(3);
        // The long form sends the number as 16 Latin-1 bytes, cut or zero-padded; the short form
        // as a u16 from toUInt, which gives 0 for text that is not a number. The calibration year,
        // month and day follow in both.
        if (s.LongProbeInfo) {
            QByteArray number = s.ProbeNumber.toLatin1().left(16);
            number.resize(16, '\0');
            w.bytes(std::span(reinterpret_cast<const std::uint8_t*>(number.constData()), 16));
        } else {
            w.u16(static_cast<std::uint16_t>(s.ProbeNumber.toUInt()));
        }
        w.u16(static_cast<std::uint16_t>(s.ProbeCalibDate.year()));
        w.u8(static_cast<std::uint8_t>(s.ProbeCalibDate.month()));
        w.u8(static_cast<std::uint8_t>(s.ProbeCalibDate.day()));
        Emit(out, kSourceInstrument, 50, w.data());
        break;
    }
    case 0x33: {
        ByteWriter w(4);
        w.u32(s.WorkingMinutes);
        Emit(out, kSourceInstrument, 51, w.data());
        break;
    }
    case 0x21: {
        ByteWriter w(14);
        w.zeros(4);
        // The probe clock sits between 4 zero bytes on each side.
        PutBcdClock(w, s.ProbeClock);
        w.zeros(4);
        Emit(out, kSourceInstrument, 33, w.data());
        break;
    }
    case 0x0E:
        // Only a 9-byte request sets the clock: the BCD clock at data 3..8 is kept, so a later
        // 0x21 read returns it, and the data is echoed with its leading byte.
        if (n == 9) {
            m_script.ProbeClock = BcdClock(std::span(r.Data).subspan(3), 2000);
            Emit(out, kSourceInstrument, 14, Prefixed(r.Data, 10));
        }
        break;
    case 0x04:
        Emit(out, kSourceInstrument, 4, Prefixed(RecordTimingData(s.RecordDelayMinutes, s.RecordInterval), 33));
        break;
    case 0x05:
        // Delay minutes at data offset 16 and interval at 22 are kept, so the next 0x04 read
        // rebuilds them through RecordTimingData.
        if (n == kRecordTimingData) {
            ByteReader rd(r.Data);
            rd.seek(16);
            m_script.RecordDelayMinutes = rd.u16();
            rd.seek(22);
            m_script.RecordInterval = rd.u16();
            Emit(out, kSourceInstrument, 5, Prefixed(r.Data, 33));
        }
        break;
    case 0x20: {
        Bytes d(12, 0);
        // The scripted flow switch state goes in data byte 2 of 12.
        d[2] = s.FlowSwitchState;
        Emit(out, kSourceInstrument, 32, d);
        break;
    }
    case 0x12: // sequence set-up: kept for the read-back, echoed
        // Kept per sequence number 4 to 6 for the 0x11 read-back; another length or number gets no
        // answer.
        if (n == kSequenceData && r.Data[0] >= 4 && r.Data[0] <= 6) {
            m_sequences[r.Data[0] - 4u] = r.Data;
            Emit(out, kSourceInstrument, 18, Echo(r, 38));
        }
        break;
    case 0x11:
        if (n == 1 && r.Data[0] >= 4 && r.Data[0] <= 6)
            Emit(out, kSourceInstrument, 17, Prefixed(m_sequences[r.Data[0] - 4u], 38));
        break;
    case 0x14:
        if (n == kWorkParameterData) {
            m_workParameters = r.Data;
            Emit(out, kSourceInstrument, 20, Echo(r, 26));
        }
        break;
    case 0x15:
        // Returns the parameters last written, or those the constructor set.
        Emit(out, kSourceInstrument, 21, Prefixed(m_workParameters, 26));
        break;
    case 0x17:
        if (n == 1)
            Emit(out, kSourceInstrument, 23, Echo(r, 2));
        break;
    default:
        break;
    }
}

DeviceSimulator::Bytes DeviceSimulator::Echo(const Request& r, std::size_t length) const
{
    Bytes out = Prefixed(r.Data, length);
    // The first WrongEcho for the command whose Sequence is 0 or equals the first data byte flips
    // every bit of the echo's last byte.
    for (const Script::WrongEcho& w : m_script.WrongEchoes)
        if (w.Command == r.Command && (w.Sequence == 0 || (!r.Data.empty() && w.Sequence == r.Data[0]))) {
            out.back() ^= 0xFF;
            break;
        }
    return out;
}

void DeviceSimulator::AnswerGamma(const Request& r, std::vector<Emission>& out)
{
    // Not const: writes below update the script, so later reads return the new values.
    Script& s = m_script;
    if (!s.GammaChannel)
        return;
    const std::size_t n = r.Data.size();
    switch (r.Command) {
    case 0x00:
        Emit(out, kSourceInstrument, 0, {});
        break;
    case 0x19:
        Emit(out, kSourceInstrument, 25, RealTimePacketData(s.GammaPacketType, s.RealTime, s.Key));
        break;
    case 0x03: {
        ByteWriter count(4);
        count.i32(s.GammaAnnouncedCount.value_or(static_cast<std::int32_t>(s.GammaHistory.size())));
        Emit(out, kSourceInstrument, 3, count.data());
        std::int32_t number = 0;
        for (const GammaRecord& rec : s.GammaHistory) {
            ByteWriter w(10);
            w.i32(++number);
            w.i32(rec.Seconds);
            w.u16(rec.Count);
            Emit(out, kSourceInstrument, 3, w.data());
        }
        break;
    }
    case 0x02:
        Emit(out, kSourceInstrument, 2, {});
        break;
    case 0x31: {
        ByteWriter w(4);
        w.f32(s.GammaCoefficient);
        Emit(out, kSourceInstrument, 49, w.data());
        break;
    }
    case 0x32: {
        if (n != 0) {
            // Calibration information written to the probe: taken, and acknowledged.
            if (n >= 9) {
                ByteReader rd(r.Data);
                rd.skip(3);
                s.GammaProbeNumber = QString::number(rd.u16());
                const int year = rd.u16();
                s.GammaCalibDate = QDate(year, r.Data[7], r.Data[8]);
            }
            Emit(out, kSourceInstrument, 50, {});
            break;
        }
        ByteWriter w(23);
        w.zeros(3);
        QByteArray number = s.GammaProbeNumber.toLatin1().left(16);
        number.resize(16, '\0');
        w.bytes(std::span(reinterpret_cast<const std::uint8_t*>(number.constData()), 16));
        w.u16(static_cast<std::uint16_t>(s.GammaCalibDate.year()));
        w.u8(static_cast<std::uint8_t>(s.GammaCalibDate.month()));
        w.u8(static_cast<std::uint8_t>(s.GammaCalibDate.day()));
        Emit(out, kSourceInstrument, 50, w.data());
        break;
    }
    case 0x21: {
        ByteWriter w(6);
        PutBcdClock(w, s.GammaClock);
        Emit(out, kSourceInstrument, 33, w.data());
        break;
    }
    case 0x0E:
        // The six BCD bytes are the whole data and are echoed without a leading byte.
        if (n == 6) {
            s.GammaClock = BcdClock(r.Data, 2000);
            Emit(out, kSourceInstrument, 14, r.Data);
        }
        break;
    case 0x04: {
        ByteWriter w(4);
        w.u16(static_cast<std::uint16_t>(s.GammaDelayMinutes));
        w.u16(static_cast<std::uint16_t>(s.GammaStoreInterval));
        Emit(out, kSourceInstrument, 4, w.data());
        break;
    }
    case 0x05:
        if (n == 4) {
            ByteReader rd(r.Data);
            s.GammaDelayMinutes = rd.u16();
            s.GammaStoreInterval = rd.u16();
            Emit(out, kSourceInstrument, 5, {});
        }
        break;
    case 0x09:
        Emit(out, kSourceInstrument, 9, {s.GammaSampleSeconds});
        break;
    case 0x07: {
        ByteWriter w(4);
        w.f32(s.GammaNormalization);
        Emit(out, kSourceInstrument, 7, w.data());
        break;
    }
    case 0x06:
        if (n == 4) {
            ByteReader rd(r.Data);
            s.GammaNormalization = rd.f32();
            Emit(out, kSourceInstrument, 6, {});
        }
        break;
    case 0x08:
        if (n == 1) {
            s.GammaSampleSeconds = r.Data[0];
            Emit(out, kSourceInstrument, 8, {});
        }
        break;
    default:
        break;
    }
}

void DeviceSimulator::AnswerProbe(const Request& r, std::vector<Emission>& out, bool& stopStream)
{
    const Script& s = m_script;
    if (!s.Probe)
        return;
    // 0x04 with empty data is the ping. For 0x01 and 0x02, data means stop: stopStream makes
    // Schedule drop the pending streamed pieces, and nothing answers.
    switch (r.Command) {
    case 0x04:
        if (r.Data.empty())
            Emit(out, kSourceProbe, 4, {});
        break;
    case 0x01: // pulse test
    case 0x02: // sampling
        if (!r.Data.empty()) { // the stop form
            stopStream = true;
            break;
        }
        Emit(out, kSourceProbe, r.Command, {});
        // With BlocksPerStart at 0 or below, only the serving thread streams blocks; otherwise
        // exactly that many blocks follow the acknowledgement, each BlockIntervalMs after the one
        // before.
        m_streaming = s.BlocksPerStart <= 0;
        for (int i = 0; i < s.BlocksPerStart; ++i)
            Emit(out, kSourceProbe, 3, PressureBlock(), s.BlockIntervalMs, true);
        break;
    default:
        break;
    }
}

Bytes DeviceSimulator::PressureBlock()
{
    const auto& samples = m_script.PressureSamples;
    ByteWriter w(64);
    // Each block has a running number and ten samples, each an i32 value and a u16 index k =
    // number × 10 + i. Scripted samples repeat cyclically; without them the value is k × 1000, so
    // block 2, sample 3 gives k = 23 and 23000.
    const std::int32_t number = m_blockNumber++;
    w.i32(number);
    for (int i = 0; i < 10; ++i) {
        const std::size_t k = static_cast<std::size_t>(number) * 10 + static_cast<std::size_t>(i);
        w.i32(samples.empty() ? static_cast<std::int32_t>(k * 1000) : samples[k % samples.size()]);
        w.u16(static_cast<std::uint16_t>(k));
    }
    return w.take();
}

void DeviceSimulator::AnswerDisplay(const Request& r, std::vector<Emission>& out)
{
    if (!m_script.Display)
        return;
    const auto now = std::chrono::steady_clock::now();
    // With Silence set, the AfterValueFrames-th value frame counted over all indexes opens a
    // window of Ms milliseconds; that frame and every request inside it go unanswered.
    if (r.Command == 0x0C && m_script.Silence && ++m_allValueFrames == m_script.Silence->AfterValueFrames)
        m_silentUntil = now + std::chrono::milliseconds(m_script.Silence->Ms);
    if (now < m_silentUntil) {
        if (r.Command == 0x0C && m_script.OnValueFrame)
            m_script.OnValueFrame(r, false);
        return; // unplugged: it hears nothing
    }
    switch (r.Command) {
    case 0x00: Emit(out, kSourceDisplay, 0, Bytes(25, 0)); break;
    case 0x04: Emit(out, kSourceDisplay, 4, Bytes(11, 0)); break;
    case 0x05: Emit(out, kSourceDisplay, 5, Bytes(11, 0)); break;
    case 0x06: Emit(out, kSourceDisplay, 6, Bytes(3, 0)); break;
    case 0x07: Emit(out, kSourceDisplay, 7, {1}); break;
    case 0x08: Emit(out, kSourceDisplay, 8, {1}); break;
    case 0x0B: Emit(out, kSourceDisplay, 11, {1}); break;
    case 0x0C: {
        const std::uint8_t index = r.Data.size() > 1 ? r.Data[1] : 0;
        // Occurrences count per value index (data byte 1, or 0 for a shorter request), silent
        // frames not included. A listed index and occurrence is not answered, and answered is also
        // false when Emit drops the answer.
        const int occurrence = ++m_valueFrames[index];
        const bool answered =
            std::none_of(m_script.UnansweredValues.begin(), m_script.UnansweredValues.end(),
                         [&](const Script::UnansweredValue& u) {
                             return u.Index == index && u.Occurrence == occurrence;
                         }) &&
            Emit(out, kSourceDisplay, 12, {1});
        if (m_script.OnValueFrame)
            m_script.OnValueFrame(r, answered);
        break;
    }
    case 0x14: Emit(out, kSourceDisplay, 20, {}); break;
    default: break;
    }
}

void DeviceSimulator::AnswerDepthUnit(const Request& r, std::vector<Emission>& out)
{
    if (!m_script.DepthUnit)
        return;
    switch (r.Command) {
    case 0x00:
    case 0x02:
    case 0x03:
        Emit(out, kSourceDepthUnit, r.Command, {});
        break;
    case 0x01: {
        if (!m_script.DepthReadings.empty()) {
            // Each read takes the next queued encoder and hook-load pair into the script; once the
            // queue is empty the last pair keeps being sent.
            std::tie(m_script.EncoderCount, m_script.HookLoad) = m_script.DepthReadings.front();
            m_script.DepthReadings.pop_front();
        }
        ByteWriter w(8);
        w.i32(m_script.EncoderCount);
        w.u16(0);
        w.u16(m_script.HookLoad);
        Emit(out, kSourceDepthUnit, 1, w.data());
        break;
    }
    default:
        break;
    }
}

std::vector<DeviceSimulator::Request> DeviceSimulator::Requests() const
{
    const std::lock_guard lock(m_lock);
    // A copy, taken under the lock, so the caller can read it while the thread keeps serving.
    return m_requests;
}

int DeviceSimulator::RequestCount(std::uint8_t address, std::uint8_t subAddress, std::uint8_t command) const
{
    const std::lock_guard lock(m_lock);
    return static_cast<int>(std::ranges::count_if(m_requests, [&](const Request& r) {
        return r.Address == address && r.SubAddress == subAddress && r.Command == command;
    }));
}

int DeviceSimulator::AnswerCount() const
{
    const std::lock_guard lock(m_lock);
    return m_answers;
}

std::size_t DeviceSimulator::BytesWritten() const
{
    const std::lock_guard lock(m_lock);
    return m_bytesWritten;
}

// --- The serving thread ---

void DeviceSimulator::Attach(int fd)
{
    // The serving thread uses the descriptor; the simulator never closes it.
    m_fd = fd;
}

bool DeviceSimulator::OpenPty()
{
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return false;
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    m_master = master;
    m_slave = slave;
    m_slavePath = ::ttyname(slave);
    m_fd = master;
    return true;
}

bool DeviceSimulator::Start()
{
    // Needs a descriptor and no running thread. The descriptor is made non-blocking so WriteDue
    // can stop on a full line, and the eventfd lets Stop wake the poll.
    if (m_fd < 0 || m_thread.joinable())
        return false;
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0)
        return false;
    {
        const std::lock_guard lock(m_lock);
        m_stop = false;
    }
    m_thread = std::thread([this] { Run(); });
    return true;
}

void DeviceSimulator::Stop()
{
    if (!m_thread.joinable())
        return;
    {
        // Stop is set and the queue cleared under the lock, so nothing more is written; the
        // eventfd write wakes the poll before the join.
        const std::lock_guard lock(m_lock);
        m_stop = true;
        m_pending.clear();
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(m_wakeFd, &one, sizeof one);
    m_thread.join();
    ::close(m_wakeFd);
    m_wakeFd = -1;
}

std::size_t DeviceSimulator::ChunkSize(std::size_t left)
{
    // MaxChunk 0 sends each answer whole; otherwise pieces of 1 to MaxChunk bytes, as a line that
    // delivers frames in parts.
    if (m_script.MaxChunk == 0)
        return left;
    std::uniform_int_distribution<std::size_t> size(1, m_script.MaxChunk);
    return std::min(left, size(m_random));
}

void DeviceSimulator::Schedule(std::vector<Emission> emissions, bool stopStream)
{
    // A stop request first removes every pending streamed piece and ends streaming.
    if (stopStream) {
        std::erase_if(m_pending, [](const Pending& p) { return p.streamed; });
        m_streaming = false;
    }
    // Each emission goes after the one before it, a late one after now; a late
    // one holds back none of the others.
    const Clock::time_point now = Clock::now();
    // With an empty queue, answers delayed 10 and 20 ms fall due at now + 10 and now + 30; a late
    // one delayed 50 falls due at now + 50 and moves neither.
    Clock::time_point at = now;
    const auto lastInLine =
        std::find_if(m_pending.rbegin(), m_pending.rend(), [](const Pending& p) { return !p.late; });
    if (lastInLine != m_pending.rend())
        at = std::max(at, lastInLine->due);
    for (Emission& e : emissions) {
        Clock::time_point due = e.late ? now : at;
        due += std::chrono::milliseconds(e.delayMs);
        std::vector<Pending> pieces;
        for (std::size_t from = 0; from < e.bytes.size();) {
            const std::size_t size = ChunkSize(e.bytes.size() - from);
            pieces.push_back({due,
                              Bytes(e.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                    e.bytes.begin() + static_cast<std::ptrdiff_t>(from + size)),
                              e.streamed, e.late, from == 0, e.blocks && from == 0});
            from += size;
            if (from < e.bytes.size())
                due += std::chrono::milliseconds(m_script.ChunkPauseMs);
        }
        if (pieces.empty())
            continue;
        if (!e.late)
            at = due;
        // Before the first frame due later, never between the pieces of another.
        const auto before = std::find_if(m_pending.begin(), m_pending.end(), [&](const Pending& p) {
            return p.start && p.due > pieces.front().due;
        });
        m_pending.insert(before, pieces.begin(), pieces.end());
    }
}

// Returns true when the line is full or took only part of a piece, so Run polls for writability;
// false once nothing more is due. Any other write error also returns false and leaves the piece
// queued.
bool DeviceSimulator::WriteDue()
{
    const auto now = Clock::now();
    while (!m_pending.empty() && m_pending.front().due <= now) {
        Bytes& b = m_pending.front().bytes;
        const ssize_t n = ::write(m_fd, b.data(), b.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno == EAGAIN; // full: wait until the line takes more
        m_bytesWritten += static_cast<std::size_t>(n);
        b.erase(b.begin(), b.begin() + n);
        if (!b.empty())
            return true;
        // OnBlocks runs once the first piece of a streamed batch has been fully written.
        if (m_pending.front().blocks && m_script.OnBlocks)
            m_script.OnBlocks();
        m_pending.pop_front();
    }
    return false;
}

void DeviceSimulator::Run()
{
    // Each pass writes what is due and refills the stream under the lock, then polls at most 50 ms
    // for input, writability or a wake-up, and answers what was read.
    std::array<std::uint8_t, 1024> buf{};
    bool readable = true; // false once the far end hung up for good
    while (true) {
        bool blocked = false;
        int timeoutMs = 50;
        {
            const std::lock_guard lock(m_lock);
            if (m_stop)
                return;
            blocked = WriteDue();
            // A new batch only when no streamed piece is pending: BlocksAtOnce blocks, at least
            // one, the first BlockIntervalMs after the queue's last frame and the rest right
            // behind. Emit may drop them all, so the batch can be empty.
            if (m_streaming && std::none_of(m_pending.begin(), m_pending.end(), [](const Pending& p) { return p.streamed; })) {
                std::vector<Emission> next;
                for (int i = 0; i < std::max(1, m_script.BlocksAtOnce); ++i)
                    Emit(next, kSourceProbe, 3, PressureBlock(), i == 0 ? m_script.BlockIntervalMs : 0, true);
                if (!next.empty())
                    next.front().blocks = true;
                Schedule(std::move(next), false);
            }
            if (!blocked && !m_pending.empty()) {
                // Rounded up so the wake-up is not just before the due time, and kept between 0
                // and 50 ms.
                const auto wait = std::chrono::ceil<std::chrono::milliseconds>(m_pending.front().due - Clock::now());
                timeoutMs = static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, 50));
            }
        }
        // POLLOUT is asked only while a write is blocked, since an idle line is writable at once
        // and would spin the loop.
        pollfd fds[2] = {{m_fd, static_cast<short>((readable ? POLLIN : 0) | (blocked ? POLLOUT : 0)), 0},
                         {m_wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, timeoutMs) < 0 && errno != EINTR)
            return;
        if (fds[1].revents & POLLIN) {
            std::uint64_t v = 0;
            [[maybe_unused]] const auto n = ::read(m_wakeFd, &v, sizeof v);
        }
        // Without input the loop goes back to write whatever is now due.
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t n = ::read(m_fd, buf.data(), buf.size());
        if (n > 0) {
            const std::lock_guard lock(m_lock);
            bool stopStream = false;
            auto emissions = Take(std::span(buf.data(), static_cast<std::size_t>(n)), stopStream);
            // After a hang-up the queue is discarded and the thread ends; both pty ends are closed
            // only for the simulator's own pty.
            if (m_hangUp) {
                // Both ends of the pty go, so the program's side reads a hang-up.
                m_pending.clear();
                if (m_master >= 0) { // an attached descriptor is the caller's to close
                    ::close(m_master);
                    ::close(m_slave);
                    m_fd = m_master = m_slave = -1;
                }
                return;
            }
            Schedule(std::move(emissions), stopStream);
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR && errno != EIO)) {
            readable = false;
        } else if (errno == EIO) {
            // A pty master reads EIO while no one holds the slave open.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}
