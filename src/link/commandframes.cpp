/*
 * Fills the one global table of device frames. The constructor writes each fixed request frame and
 * answer pattern once, and each Build method afterwards rewrites only its own buffer from its
 * arguments. Most frames go through Fill, which lets WriteDeviceFrame lay out header, data and
 * check and asserts in debug builds that the buffer is exactly filled. The sequence and
 * work-parameter frames are laid out by hand because their checks cover their own byte ranges. The
 * helpers in the unnamed namespace map sequence item names to codes, bound table counts and
 * compute checks over inclusive byte ranges.
 */
#include "link/commandframes.h"

#include "base/bytecodec.h"
#include "base/gbk.h"
#include "base/deviceframe.h"

#include <algorithm>
#include <cmath>

CCommandFrames g_commandFrames;

namespace
{

// After the six preamble bytes, indices 6 to 9 hold address, sub-address, command and length, as
// StartProbeSetupFrame writes them, so data starts at index 10.
constexpr std::size_t kData = kFramePreambleSize + 4; // first data byte of a frame

// Values repeat between groups (0x05, 0x08, 0x14) because each command is sent only with its own
// address and sub-address pair, as the builders below show.
constexpr std::uint8_t kCmdSequenceSetup = 0x12;
constexpr std::uint8_t kCmdWorkParameters = 0x14;
constexpr std::uint8_t kCmdReadWorkParameters = 0x15;
constexpr std::uint8_t kCmdProbeMode = 0x17;
constexpr std::uint8_t kCmdRecordTiming = 0x05;
constexpr std::uint8_t kCmdSetClock = 0x0E;
constexpr std::uint8_t kCmdCalibrationInfo = 0x32;
constexpr std::uint8_t kCmdDisplayRange = 0x05;
constexpr std::uint8_t kCmdDisplayText = 0x06;
constexpr std::uint8_t kCmdDisplayClock = 0x07;
constexpr std::uint8_t kCmdDisplaySamples = 0x08;
constexpr std::uint8_t kCmdDisplayMode = 0x0B;
constexpr std::uint8_t kCmdDisplayValue = 0x0C;
constexpr std::uint8_t kCmdDisplayPump = 0x14;
constexpr std::uint8_t kCmdGammaSampleInterval = 0x08;

// The probe's first user sequence number; tables 0, 1, 2 go to sequences 4, 5, 6.
constexpr std::uint8_t kFirstProbeSequence = 4;
// ORed into an item code when the entry is marked verified; every code in the table is below 0x80,
// so bit 7 is free for it.
constexpr std::uint8_t kVerifiedFlag = 0x80;

struct SequenceItemCode {
    const char* name;
    std::uint8_t code;
};

// Item codes of the sequence set-up frame (not the decoder's parameter codes).
const SequenceItemCode kSequenceItemCodes[] = {
    {"井斜", 0x10},     {"方位", 0x11},     {"工具面", 0x12},   {"重力高边", 0x13}, {"磁性高边", 0x14},
    {"地磁倾角", 0x15}, {"探管温度", 0x16}, {"电池电压", 0x17}, {"井斜(近)", 0x18}, {"Gx", 0x19},
    {"Gy", 0x1A},       {"Gz", 0x1B},       {"Mx", 0x1C},       {"My", 0x1D},       {"Mz", 0x1E},
    {"Gt", 0x1F},       {"Mt", 0x20},       {"Gamma", 0x32},
};

// 0 when the name has no item code; such an entry adds nothing to the frame.
std::uint8_t SequenceItemCodeOf(const QString& name)
{
    // A linear search in table order that returns the first match: "Gx" gives 0x19, and an empty
    // or unknown name gives 0.
    for (const SequenceItemCode& c : kSequenceItemCodes)
        if (name == QString::fromUtf8(c.name))
            return c.code;
    return 0;
}

int EntriesInUse(const SequenceTable& table)
{
    // A negative Count gives 0 and one above kSequenceEntries gives kSequenceEntries, so loops
    // over Entries never run past the array.
    return std::clamp(table.Count, 0, kSequenceEntries);
}

int ItemsOf(const SequenceTable& table)
{
    // Counts only entries whose names have item codes, since other names write no bytes; this
    // count, not Count, decides whether a table fits in 16 items.
    const int count = EntriesInUse(table);
    return static_cast<int>(
        std::count_if(table.Entries.begin(), table.Entries.begin() + count,
                      [](const SequenceEntry& e) { return SequenceItemCodeOf(e.Name) != 0; }));
}

std::uint8_t XorOf(std::span<const std::uint8_t> frame, std::size_t first, std::size_t last)
{
    // Both ends are included, so the span is last - first + 1 bytes long; 6..46 covers 41 bytes.
    return FrameChecksum(frame.subspan(first, last - first + 1));
}

std::uint8_t LowByte(int v)
{
    // Keeps the low eight bits: 300 gives 44 and -1 gives 255.
    return static_cast<std::uint8_t>(v);
}

// Writes a standard frame into a fixed buffer that it exactly fills.
template <std::size_t N>
void Fill(std::array<std::uint8_t, N>& frame, std::uint8_t address, std::uint8_t sub, std::uint8_t command,
          std::span<const std::uint8_t> data = {})
{
    // A standard frame is 11 bytes plus its data, so one data byte needs a 12-byte buffer and
    // three need 14; the size check runs only in debug builds.
    const std::size_t written = WriteDeviceFrame(frame, address, sub, command, data);
    Q_ASSERT(written == N);
    (void)written;
}

// Zeroes a directional-channel frame with its own check rule and writes its header.
template <std::size_t N>
void StartProbeSetupFrame(std::array<std::uint8_t, N>& frame, std::uint8_t command, std::uint8_t length)
{
    // Zeroing comes first because the sequence frame's running check folds in data byte 36 itself,
    // so that byte must start at 0; item slots a table does not use also stay 0.
    frame.fill(0);
    std::fill_n(frame.begin(), kFramePreambleSize, kFramePreambleByte);
    frame[6] = kAddrInstrument;
    frame[7] = kSubDirectional;
    frame[8] = command;
    frame[9] = length;
}

template <std::size_t N>
void FillRaw(std::array<std::uint8_t, N>& frame, std::initializer_list<std::uint8_t> bytes)
{
    // For byte lists outside the standard layout, such as the answer patterns and the two start
    // frames; the length check is debug-only.
    Q_ASSERT(bytes.size() == N);
    std::copy(bytes.begin(), bytes.end(), frame.begin());
}

} // namespace

CCommandFrames::CCommandFrames()
{
    const std::uint8_t I = kAddrInstrument, F = kSubDirectional;
    const std::uint8_t D = kAddrDisplay, P = kAddrProbe, PS = kSubProbe;
    const std::uint8_t zero[] = {0x00};

    Fill(m_frmReadProbeMemory, I, F, 0x03);
    const std::uint8_t clearData[] = {0xFF, 0xD8, 0x07};
    Fill(m_frmClearProbeMemory, I, F, 0x02, clearData);
    Fill(m_frmRealTimeF, I, F, 0x19);
    // The link writes the 11-byte frame with two trailing zero bytes.
    WriteDeviceFrame(m_frmReadCompensation, I, F, 0x31);
    Fill(m_frmReadProbeInfo, I, F, 0x32);
    for (std::size_t i = 0; i < m_frmReadSequence.size(); ++i) {
        const std::uint8_t sequence[] = {static_cast<std::uint8_t>(kFirstProbeSequence + i)};
        Fill(m_frmReadSequence[i], I, F, 0x11, sequence);
    }
    Fill(m_frmReadProbeRecordTiming, I, F, 0x04);
    Fill(m_frmReadProbeClock, I, F, 0x21, zero);
    Fill(m_frmStartPulseTest, P, PS, 0x01);
    Fill(m_frmPingF, I, F, 0x00);
    Fill(m_frmStartSampling, P, PS, 0x02);
    Fill(m_frmFlowTest, I, F, 0x20, zero);

    // Answer patterns begin with five 0xFF where sent frames have six; the probe pattern has
    // eleven, at indices 0 to 10, before its header byte.
    FillRaw(m_rxSkip, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x03});
    FillRaw(m_rxInstrument, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, kAnswerHeader, kAddrInstrument, 0x00});
    std::fill_n(m_rxProbe.begin(), 11, 0xFF);
    m_rxProbe[11] = kProbeAnswerHeader;
    m_rxProbe[12] = 0x00;
    FillRaw(m_rxDepthUnit, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, kAnswerHeader, kAddrDepthUnit});
    FillRaw(m_rxDisplay, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, kAnswerHeader, kAddrDisplay});

    Fill(m_frmDisplayPing, D, F, 0x00);
    Fill(m_frmDisplayStatus, D, F, 0x04);
    Fill(m_frmPingProbe, P, PS, 0x04);
    Fill(m_frmStopPulseTest, P, PS, 0x01, zero);
    Fill(m_frmStopSampling, P, PS, 0x02, zero);
    // The probe takes the start frames with 00 where the check byte would stand.
    FillRaw(m_frmUsbStart, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, P, PS, 0x00, 0x01, 0x01, 0x00});
    // The two start frames differ only in their data byte: 01 for USB, 00 for serial.
    FillRaw(m_frmSerialStart, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, P, PS, 0x00, 0x01, 0x00, 0x00});

    const std::uint8_t G = kSubGamma, U = kAddrDepthUnit;
    Fill(m_pingFEx, I, F, 0x00, zero);
    Fill(m_pingG, I, G, 0x00);
    Fill(m_pingDepthUnit, U, F, 0x00);
    Fill(m_realTimeFEx, I, F, 0x19, zero);
    Fill(m_realTimeG, I, G, 0x19);
    Fill(m_readGammaMemory, I, G, 0x03);
    Fill(m_clearGammaMemory, I, G, 0x02);
    Fill(m_readGammaClock, I, G, 0x21);
    Fill(m_readGammaRecordTiming, I, G, 0x04);
    Fill(m_readCompensationEx, I, F, 0x31, zero);
    Fill(m_readGammaCompensation, I, G, 0x31);
    Fill(m_readProbeInfoEx, I, F, 0x32, zero);
    Fill(m_readWorkingTime, I, F, 0x33);
    Fill(m_readGammaCalibrationInfo, I, G, 0x32);
    Fill(m_readGammaSampleInterval, I, G, 0x09);
    Fill(m_readDepthSensors, U, F, 0x01);
    Fill(m_reverseDrawworks, U, F, 0x02);
    Fill(m_resetDepthCounter, U, F, 0x03);
}

std::vector<CCommandFrames::NamedFrame> CCommandFrames::ReadyFrames() const
{
    // The spans view this object's buffers rather than copies, so the list shows their current
    // bytes and is valid only while the object lives.
    return {
        {"m_frmReadProbeMemory", m_frmReadProbeMemory},
        {"m_frmClearProbeMemory", m_frmClearProbeMemory},
        {"m_frmRealTimeF", m_frmRealTimeF},
        {"m_frmReadCompensation", m_frmReadCompensation},
        {"m_frmReadProbeInfo", m_frmReadProbeInfo},
        {"m_frmReadSequence[0]", m_frmReadSequence[0]},
        {"m_frmReadSequence[1]", m_frmReadSequence[1]},
        {"m_frmReadSequence[2]", m_frmReadSequence[2]},
        {"m_frmReadProbeRecordTiming", m_frmReadProbeRecordTiming},
        {"m_frmReadProbeClock", m_frmReadProbeClock},
        {"m_frmStartPulseTest", m_frmStartPulseTest},
        {"m_frmPingF", m_frmPingF},
        {"m_frmStartSampling", m_frmStartSampling},
        {"m_frmFlowTest", m_frmFlowTest},
        {"m_rxSkip", m_rxSkip},
        {"m_rxInstrument", m_rxInstrument},
        {"m_rxProbe", m_rxProbe},
        {"m_rxDepthUnit", m_rxDepthUnit},
        {"m_rxDisplay", m_rxDisplay},
        {"m_frmDisplayPing", m_frmDisplayPing},
        {"m_frmDisplayStatus", m_frmDisplayStatus},
        {"m_frmPingProbe", m_frmPingProbe},
        {"m_frmStopPulseTest", m_frmStopPulseTest},
        {"m_frmStopSampling", m_frmStopSampling},
        {"m_frmUsbStart", m_frmUsbStart},
        {"m_frmSerialStart", m_frmSerialStart},
    };
}

bool CCommandFrames::BuildSequenceFrames(std::span<const SequenceTable, kSequenceTableCount> tables)
{
    // Refuse before touching any buffer: the three frames go out as one set.
    for (const SequenceTable& table : tables)
        if (ItemsOf(table) > kSequenceFrameItems)
            return false;

    for (std::size_t i = 0; i < tables.size(); ++i) {
        const SequenceTable& table = tables[i];
        Frame<48>& f = m_frmSequence[i];
        // Length 37 gives 10 header bytes, 37 data bytes and the frame check at index 47, filling
        // all 48.
        StartProbeSetupFrame(f, kCmdSequenceSetup, 37);
        const auto d = std::span(f).subspan(kData, 37);
        const int count = EntriesInUse(table);
        d[0] = static_cast<std::uint8_t>(kFirstProbeSequence + i);
        d[1] = 0;
        // Data byte 2 carries the clamped entry count, which also counts entries whose names have
        // no code, although those add no bytes.
        d[2] = LowByte(count);
        // Items take two bytes each from data byte 3; the size check above caps them at 16, so the
        // last item ends at byte 34 and never reaches the check at 36.
        std::size_t pos = 3;
        for (int k = 0; k < count; ++k) {
            const SequenceEntry& e = table.Entries[k];
            if (const std::uint8_t code = SequenceItemCodeOf(e.Name)) {
                const bool verified = e.Verify == QStringLiteral("是");
                // An entry named Gx whose Verify text is 是 gives 0x19 | 0x80 = 0x99.
                d[pos++] = code | (verified ? kVerifiedFlag : 0);
                // Bits 7..5 digits - 1, bits 4..0 repeat - 1; unsigned so any stored value wraps.
                const unsigned digits = static_cast<unsigned>(e.Digits) - 1u;
                const unsigned repeat = static_cast<unsigned>(e.Repeat) - 1u;
                // With 3 digits and repeat 2 this gives (2 << 5) | 1 = 0x41.
                d[pos++] = static_cast<std::uint8_t>((digits << 5) | repeat);
            }
            // The probe expects the running form: data byte 36 is folded in
            // again after every entry, its previous value included.
            d[36] = XorOf(d, 2, 36);
            // The frame check covers address through data byte 36 and is also recomputed after
            // every entry; a table with no entries runs no iteration, so both check bytes stay 0.
            f[47] = XorOf(f, 6, 46);
        }
    }
    return true;
}

void CCommandFrames::BuildWorkParameterFrame(const DecodeSettings& s)
{
    Frame<36>& f = m_frmWorkParameters;
    // Length 25 puts the data at indices 10 to 34 and the frame check at index 35.
    StartProbeSetupFrame(f, kCmdWorkParameters, 25);

    ByteWriter w(25);
    // ConfigSet 1 forces mode byte 2 whatever ProbeMode holds; otherwise the mode's low byte is
    // sent.
    w.u8(s.ConfigSet == 1 ? 2 : LowByte(s.ProbeMode));
    w.u8(LowByte(s.RatioA));
    w.u8(LowByte(s.RatioB));
    // The three sequence choices are sent one higher than stored, so 0 goes out as 1.
    w.u8(LowByte(s.SequenceA) + 1);
    w.u8(LowByte(s.SequenceB) + 1);
    w.u8(LowByte(s.SequenceOff) + 1);
    // Unlisted values of PulseWidth, Performance and ProbeMode send 0; ProbeMode feeds both byte 0
    // (unless ConfigSet is 1) and byte 8.
    w.u8(s.PulseWidth == 1 ? 25 : s.PulseWidth == 2 ? 50 : 0);
    w.u8(s.Performance == 0 ? 16 : s.Performance == 1 ? 8 : 0);
    w.u8(s.ProbeMode == 0 ? 6 : s.ProbeMode == 1 ? 4 : 0);
    // Waits are multiplied by 100 and cut to 16 bits: 5 gives 500, and 700 gives 70000 - 65536 =
    // 4464.
    w.u16(static_cast<std::uint16_t>(static_cast<unsigned>(s.PumpOnWait) * 100u));
    w.u16(static_cast<std::uint16_t>(static_cast<unsigned>(s.PumpOffWait) * 100u));
    w.f32(s.ToolfaceThreshold);
    w.f32(s.ToolfaceHysteresis);
    std::uint8_t switches = 0;
    // 0 with the flow switch off; with it on, 1 when RotatingGyro is 1 and 2 otherwise.
    if (s.FlowSwitch == 1)
        switches = s.RotatingGyro == 1 ? 1 : 2;
    w.u8(switches);
    // The fields so far take 22 bytes and the two zeros make 24, copied to frame bytes 10 to 33;
    // data byte 24 (frame byte 34) then holds the data check.
    w.zeros(2);
    std::copy(w.data().begin(), w.data().end(), f.begin() + kData);

    const auto d = std::span(f).subspan(kData, 25);
    // The data check skips data byte 0, the mode byte, and covers bytes 1 to 23.
    d[24] = XorOf(d, 1, 23);
    // The probe checks only the address through data byte 19.
    f[35] = XorOf(f, 6, 29);
}

void CCommandFrames::BuildProbeModeFrame(int activeLayout)
{
    const std::uint8_t data[] = {LowByte(activeLayout)};
    Fill(m_frmWriteProbeMode, kAddrInstrument, kSubDirectional, kCmdProbeMode, data);
}

void CCommandFrames::BuildReadWorkParameterFrame(int activeLayout)
{
    const std::uint8_t data[] = {LowByte(activeLayout)};
    Fill(m_frmReadWorkParameters, kAddrInstrument, kSubDirectional, kCmdReadWorkParameters, data);
}

void CCommandFrames::BuildProbeRecordTimingFrame(int delayMinutes, int interval)
{
    // 32 data bytes: one fixed word three times, another three times, a u32, the delay three
    // times, the interval three times and a closing u32; 11 + 32 = 43.
    ByteWriter w(32);
    for (int i = 0; i < 3; ++i)
        w.u16(0x244A);
    for (int i = 0; i < 3; ++i)
        w.u16(0x028A);
    w.u32(0xFFFFFFFF);
    for (int i = 0; i < 3; ++i)
        w.u16(static_cast<std::uint16_t>(delayMinutes));
    for (int i = 0; i < 3; ++i)
        w.u16(static_cast<std::uint16_t>(interval));
    w.u32(0x810007D8);
    Fill(m_frmProbeRecordTiming, kAddrInstrument, kSubDirectional, kCmdRecordTiming, w.data());
}

void CCommandFrames::BuildProbeClockFrame(const ClockFields& c)
{
    // 9 data bytes: a leading 0x06, the full year as u16, then the year minus 2000 and the other
    // clock fields in BCD, so minute 45 becomes 0x45; 11 + 9 = 20.
    ByteWriter w(9);
    w.u8(0x06);
    w.u16(static_cast<std::uint16_t>(c.Year));
    for (int v : {c.Year - 2000, c.Month, c.Day, c.Hour, c.Minute, c.Second})
        w.u8(BinaryToBcd(LowByte(v)));
    Fill(m_frmProbeClock, kAddrInstrument, kSubDirectional, kCmdSetClock, w.data());
}

void CCommandFrames::BuildGammaClockFrame(const ClockFields& c)
{
    // The same six BCD bytes without the prefix and the year word, so 11 + 6 = 17.
    ByteWriter w(6);
    for (int v : {c.Year - 2000, c.Month, c.Day, c.Hour, c.Minute, c.Second})
        w.u8(BinaryToBcd(LowByte(v)));
    Fill(m_frmGammaClock, kAddrInstrument, kSubGamma, kCmdSetClock, w.data());
}

void CCommandFrames::BuildDisplayClockFrame(const QDateTime& now)
{
    const QDate date = now.date();
    const QTime time = now.time();
    ByteWriter w(8);
    w.u16(static_cast<std::uint16_t>(date.year()));
    w.u8(LowByte(date.month()));
    w.u8(LowByte(date.day()));
    // Seconds since midnight: 01:02:03 gives 3600 + 120 + 3 = 3723.
    w.u32(static_cast<std::uint32_t>(time.hour() * 3600 + time.minute() * 60 + time.second()));
    Fill(m_frmDisplayClock, kAddrDisplay, kSubDirectional, kCmdDisplayClock, w.data());
}

void CCommandFrames::BuildRangeFrame(Frame<23>& frame, float upper, float lower)
{
    // Two fixed bytes, the two floats and two zero bytes make 12 data bytes, 23 in all.
    ByteWriter w(12);
    w.u8(0x01);
    w.u8(0x12);
    w.f32(upper);
    w.f32(lower);
    w.zeros(2);
    Fill(frame, kAddrDisplay, kSubDirectional, kCmdDisplayRange, w.data());
}

void CCommandFrames::BuildDefaultDisplayRangeFrame()
{
    BuildRangeFrame(m_frmDisplayDefaultRange, 400.0f, -20.0f);
}

void CCommandFrames::BuildDisplayRangeFrame(float upper, float lower)
{
    BuildRangeFrame(m_frmDisplayRange, upper, lower);
}

void CCommandFrames::BuildDisplayTextFrame(const QString& text, int kind)
{
    // The three extra bytes are the kind, a 00 and a trailing 00. Assigning the new pointer frees
    // the previous frame, so any pointer into the old bytes is invalid after this runs.
    const std::vector<std::uint8_t> bytes = ToGbk(text, kDisplayTextMaxBytes);
    ByteWriter w(bytes.size() + 3);
    w.u8(LowByte(kind));
    w.u8(0x00);
    w.bytes(bytes);
    w.u8(0x00);
    m_pDisplayText = std::make_unique<std::vector<std::uint8_t>>(
        BuildDeviceFrame(kAddrDisplay, kSubDirectional, kCmdDisplayText, w.data()));
}

void CCommandFrames::FreeDisplayTextFrame()
{
    // Afterwards m_pDisplayText is null, so a sender must test it before writing.
    m_pDisplayText.reset();
}

void CCommandFrames::BuildDisplayModeFrame(int mode)
{
    if (mode != 0 && mode != 1)
        return;
    const std::uint8_t page[] = {static_cast<std::uint8_t>(mode == 0 ? 0x01 : 0x02)};
    Fill(m_frmDisplayMode, kAddrDisplay, kSubDirectional, kCmdDisplayMode, page);
}

void CCommandFrames::BuildDisplayValueFrame(int index, float value, int frameCounter)
{
    ByteWriter w(6);
    // Only the counter's low byte is sent, so 257 goes out as 1.
    w.u8(LowByte(frameCounter));
    w.u8(LowByte(index));
    w.f32(value);
    Fill(m_frmDisplayValue, kAddrDisplay, kSubDirectional, kCmdDisplayValue, w.data());
}

void CCommandFrames::BuildDisplaySamplesFrame(std::span<const float, kDisplaySampleCount> samples)
{
    // One 00 byte then ten floats: 1 + 40 = 41 data bytes, 52 with header and check.
    ByteWriter w(41);
    w.u8(0x00);
    for (float s : samples)
        w.f32(s);
    Fill(m_frmDisplaySamples, kAddrDisplay, kSubDirectional, kCmdDisplaySamples, w.data());
}

void CCommandFrames::BuildDisplayPumpFrame(int on)
{
    const std::uint8_t data[] = {static_cast<std::uint8_t>(on == 1 ? 1 : 0)};
    Fill(m_frmDisplayPump, kAddrDisplay, kSubDirectional, kCmdDisplayPump, data);
}

void CCommandFrames::BuildDisplaySamplingStopFrame()
{
    // Uses the pump frame's command but has its own buffer, so building one never overwrites the
    // other.
    const std::uint8_t data[] = {0x02};
    Fill(m_frmDisplaySamplingStop, kAddrDisplay, kSubDirectional, kCmdDisplayPump, data);
}

void CCommandFrames::BuildGammaRecordTimingFrame(int delayMinutes, int storeInterval)
{
    ByteWriter w(4);
    w.u16(static_cast<std::uint16_t>(delayMinutes));
    w.u16(static_cast<std::uint16_t>(storeInterval));
    Fill(m_gammaRecordTiming, kAddrInstrument, kSubGamma, kCmdRecordTiming, w.data());
}

bool CCommandFrames::BuildGammaSampleIntervalFrame(float seconds)
{
    // Truncation drops the fraction, so 255.9 is accepted as 255, while 256.0 is refused and the
    // last frame stays in place.
    const float whole = std::trunc(seconds);
    // NaN fails both comparisons.
    if (!(whole >= 0.0f && whole <= 255.0f))
        return false;
    const std::uint8_t data[] = {static_cast<std::uint8_t>(whole)};
    Fill(m_gammaSampleInterval, kAddrInstrument, kSubGamma, kCmdGammaSampleInterval, data);
    return true;
}

CCommandFrames::Frame<20> CCommandFrames::GammaCalibrationInfoFrame(std::uint16_t probeNumber, const QDate& date)
{
    ByteWriter w(9);
    // The three letters go without a terminator; with the four number fields that makes 9 data
    // bytes in a 20-byte frame. Being static, it builds a new frame and changes no member buffer.
    w.bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("MWD"), 3));
    w.u16(probeNumber);
    w.u16(static_cast<std::uint16_t>(date.year()));
    w.u8(LowByte(date.month()));
    w.u8(LowByte(date.day()));
    Frame<20> frame{};
    Fill(frame, kAddrInstrument, kSubGamma, kCmdCalibrationInfo, w.data());
    return frame;
}
