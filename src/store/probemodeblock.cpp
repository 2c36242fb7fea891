/*
 * Turns the probe mode block to and from bytes through the field layouts and adds the steps the
 * layouts alone do not give. Encode rewrites each entry's two texts so they fill their whole
 * width. Decode zero-pads a short input and then checks, in order, the counts, the parameter
 * codes, any non-finite floats and the mode settings. Only after every check passes does it
 * replace this block. A count of 0 in any table means the file does not hold the set-up, and
 * Decode reports that apart from a rejection.
 */
#include "store/probemodeblock.h"

#include "base/bytecodec.h"
#include "base/gbk.h"
#include "base/paramcodes.h"

#include <algorithm>

namespace {

// The allowed range for SequenceA, SequenceB and SequenceOff: six types give 0 to 5.
constexpr int kSequenceTypes = 6; // 0-2 fixed layouts, 3-5 user tables
constexpr int kPulseWidths = 3;

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// A text field filled to its whole width, no NUL kept: "None" takes the four bytes.
void PutFullText(std::vector<std::uint8_t>& out, std::size_t at, const QString& text, std::size_t width)
{
    // ToGbk is bounded by the width. The field is zeroed first, so a shorter text ends in NULs
    // while a text of exactly width bytes has none.
    const auto enc = ToGbk(text, width);
    std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(at), width, std::uint8_t{0});
    std::copy(enc.begin(), enc.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

constexpr std::size_t kNameWidth = 20;
constexpr std::size_t kVerifyAt = 32;
constexpr std::size_t kVerifyWidth = 4;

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
    return EncodeFields<DecodeSettingsLayout>(s);
}

std::vector<std::uint8_t> ProbeModeBlock::Encode() const
{
    auto out = EncodeFields<ProbeModeBlockLayout>(*this);
    for (std::size_t t = 0; t < Tables.size(); ++t)
        for (std::size_t i = 0; i < Tables[t].Entries.size(); ++i) {
            const SequenceEntry& e = Tables[t].Entries[i];
            // Where entry i of table t starts. For the second table's third entry this is 56 + 724
            // + 2 × 36 = 852, with Name at 852 and Verify at 852 + 32 = 884.
            const std::size_t at = kSettingsSize + t * kTableSize + i * kEntrySize;
            PutFullText(out, at, e.Name, kNameWidth);
            PutFullText(out, at + kVerifyAt, e.Verify, kVerifyWidth);
        }
    return out;
}

ProbeModeBlock::Decoded ProbeModeBlock::Decode(std::span<const std::uint8_t> bytes)
{
    // Bytes the file does not reach read as zero.
    std::vector<std::uint8_t> block(kSize, 0);
    // A longer input is cut to kSize. A shorter one leaves the rest zero, which gives a table
    // Count of 0 and so NotHeld.
    std::copy_n(bytes.begin(), std::min(bytes.size(), kSize), block.begin());
    ByteReader r(block);
    ProbeModeBlock b;
    DecodeFields<ProbeModeBlockLayout>(r, b);

    // Every return before the move at the end leaves this block unchanged, because all decoding
    // goes into the separate b.
    for (const auto& table : b.Tables)
        if (!InRange(table.Count, 0, kSequenceEntries))
            return Rejected(QStringLiteral("序列项数"), QStringLiteral("a sequence count"));
    // Every table's count is range-checked first, so an out-of-range count in a later table is a
    // rejection even when an earlier table's count is 0.
    if (std::any_of(b.Tables.begin(), b.Tables.end(), [](const SequenceTable& t) { return t.Count == 0; }))
        return {Status::NotHeld, {}};
    for (const auto& table : b.Tables)
        for (const auto& e : table.Entries)
            if (!InRange(e.Code, 0, kParamCodeMax))
                return Rejected(QStringLiteral("参数代码"), QStringLiteral("a parameter code"));
    // Whatever FirstNonFinite returns for the first NaN or infinite float goes into both messages
    // as it stands.
    if (const auto field = FirstNonFinite<ProbeModeBlockLayout>(b))
        return {Status::Rejected,
                {QStringLiteral("数据文件的探管模式段%1不是有效数值，保留当前设置！").arg(*field),
                 QStringLiteral("In the probe mode section of the data file %1 is not a finite number; the "
                                "current settings are kept!")
                     .arg(*field)}};
    const DecodeSettings& s = b.Settings;
    // ConfigSet and ProbeMode take 0 or 1, and PulseWidth takes 0 to 2.
    if (!InRange(s.ConfigSet, 0, 1) || !InRange(s.ProbeMode, 0, 1) || !InRange(s.PulseWidth, 0, kPulseWidths - 1)
        || !InRange(s.SequenceA, 0, kSequenceTypes - 1) || !InRange(s.SequenceB, 0, kSequenceTypes - 1)
        || !InRange(s.SequenceOff, 0, kSequenceTypes - 1))
        return Rejected(QStringLiteral("模式设置"), QStringLiteral("a mode setting"));

    *this = std::move(b);
    return {Status::Loaded, {}};
}
