#include "store/probemodeblock.h"

#include "base/bytecodec.h"
#include "base/gbk.h"
#include "base/paramcodes.h"

#include <algorithm>

namespace {

constexpr std::size_t kNameWidth = 20;
constexpr std::size_t kVerifyWidth = 4;
constexpr int kSequenceTypes = 6; // 0-2 fixed layouts, 3-5 user tables
constexpr int kPulseWidths = 3;

void WriteSettings(ByteWriter& w, const DecodeSettings& s)
{
    w.i32(s.ConfigSet);
    w.i32(s.ProbeMode);
    w.i32(s.Performance);
    w.i32(s.PulseWidth);
    w.i32(s.PumpOnWait);
    w.i32(s.PumpOffWait);
    w.i32(s.RatioA);
    w.i32(s.RatioB);
    w.i32(s.SequenceA);
    w.i32(s.SequenceB);
    w.i32(s.SequenceOff);
    w.f32(s.ToolfaceThreshold);
    w.f32(s.ToolfaceHysteresis);
    w.u8(s.RotatingGyro);
    w.u8(s.FlowSwitch);
    w.zeros(2);
}

DecodeSettings ReadSettings(ByteReader& r)
{
    DecodeSettings s;
    s.ConfigSet = r.i32();
    s.ProbeMode = r.i32();
    s.Performance = r.i32();
    s.PulseWidth = r.i32();
    s.PumpOnWait = r.i32();
    s.PumpOffWait = r.i32();
    s.RatioA = r.i32();
    s.RatioB = r.i32();
    s.SequenceA = r.i32();
    s.SequenceB = r.i32();
    s.SequenceOff = r.i32();
    s.ToolfaceThreshold = r.f32();
    s.ToolfaceHysteresis = r.f32();
    s.RotatingGyro = r.u8();
    s.FlowSwitch = r.u8();
    r.skip(2);
    return s;
}

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

ProbeModeBlock::Decoded Rejected(const QString& whatCn, const QString& whatEn)
{
    return {ProbeModeBlock::Status::Rejected,
            {QStringLiteral("数据文件的探管模式段%1超出范围，保留当前设置！").arg(whatCn),
             QStringLiteral("The probe mode section of the data file has %1 out of range; the current settings are kept!")
                 .arg(whatEn)}};
}

} // namespace

std::vector<std::uint8_t> EncodeDecodeSettings(const DecodeSettings& s)
{
    ByteWriter w(ProbeModeBlock::kSettingsSize);
    WriteSettings(w, s);
    return w.take();
}

std::vector<std::uint8_t> ProbeModeBlock::Encode() const
{
    ByteWriter w(kSize);
    WriteSettings(w, Settings);
    for (const auto& table : Tables) {
        for (const auto& e : table.Entries) {
            w.fixedText(e.Name, kNameWidth);
            w.i32(e.Code);
            w.i32(e.Digits);
            w.i32(e.Repeat);
            w.fixedText(e.Verify, kVerifyWidth);
        }
        w.i32(table.Count);
    }
    return w.take();
}

ProbeModeBlock::Decoded ProbeModeBlock::Decode(std::span<const std::uint8_t> bytes)
{
    // Bytes the file does not reach read as zero.
    std::vector<std::uint8_t> block(kSize, 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), kSize), block.begin());
    ByteReader r(block);

    ProbeModeBlock b;
    b.Settings = ReadSettings(r);
    for (auto& table : b.Tables) {
        for (auto& e : table.Entries) {
            e.Name = FromGbk(r.bytes(kNameWidth));
            e.Code = r.i32();
            e.Digits = r.i32();
            e.Repeat = r.i32();
            e.Verify = FromGbk(r.bytes(kVerifyWidth));
        }
        table.Count = r.i32();
    }

    for (const auto& table : b.Tables)
        if (!InRange(table.Count, 0, kSequenceEntries))
            return Rejected(QStringLiteral("序列项数"), QStringLiteral("a sequence count"));
    if (std::any_of(b.Tables.begin(), b.Tables.end(), [](const SequenceTable& t) { return t.Count == 0; }))
        return {Status::NotHeld, {}};
    for (const auto& table : b.Tables)
        for (const auto& e : table.Entries)
            if (!InRange(e.Code, 0, kParamCodeMax))
                return Rejected(QStringLiteral("参数代码"), QStringLiteral("a parameter code"));
    const DecodeSettings& s = b.Settings;
    if (!InRange(s.ConfigSet, 0, 1) || !InRange(s.ProbeMode, 0, 1) || !InRange(s.PulseWidth, 0, kPulseWidths - 1)
        || !InRange(s.SequenceA, 0, kSequenceTypes - 1) || !InRange(s.SequenceB, 0, kSequenceTypes - 1)
        || !InRange(s.SequenceOff, 0, kSequenceTypes - 1))
        return Rejected(QStringLiteral("模式设置"), QStringLiteral("a mode setting"));

    *this = std::move(b);
    return {Status::Loaded, {}};
}
