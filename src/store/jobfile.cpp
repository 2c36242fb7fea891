/*
 * Implements the section codecs declared with the layouts, and the checks on a job file's shape
 * and history. Each Encode/Decode wrapper runs the section templates with one layout. Decoding
 * rejects non-finite fields through RejectNonFinite, then calls the layout's Check, whose refusals
 * come from RejectedSection. JobFileShapeProblem looks only at where the file ends, and the
 * history section is judged separately.
 */
#include "store/jobfile.h"

#include "base/binaryfile.h"
#include "base/bytecodec.h"

#include <algorithm>
#include <limits>

namespace {

// all_of is true for an empty span, so a file that does not reach the depth section also passes
// its check.
bool AllZero(std::span<const std::uint8_t> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// The switches are int32 on disk; only 0 and 1 pass.
bool IsFlag(std::int32_t v) { return v == 0 || v == 1; }

} // namespace

// Upper-case hex padded to four digits: 0x1C00 gives "0x1C00", and 0 gives "0x0000".
QString SectionName(qint64 offset)
{
    return QStringLiteral("0x") + QString::number(offset, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// The Chinese sentence takes the section then the field, the English one the field then the
// section; Ok false makes DecodeSection keep the record.
SectionLoad RejectedSection(qint64 offset, const QString& whatCn, const QString& whatEn)
{
    const QString section = SectionName(offset);
    return {false,
            {QStringLiteral("数据文件%1段的%2超出范围，保留当前设置！").arg(section, whatCn),
             QStringLiteral("The %1 of data file section %2 is out of range; the current settings are kept!")
                 .arg(whatEn, section)}};
}

// nullopt means every field is finite and gives the default SectionLoad, whose Ok is true.
SectionLoad RejectNonFinite(qint64 offset, const std::optional<QString>& field)
{
    if (!field)
        return {};
    const QString section = SectionName(offset);
    return {false,
            {QStringLiteral("数据文件%1段的%2不是有效数值，保留当前设置！").arg(section, *field),
             QStringLiteral("The %1 of data file section %2 is not a finite number; the current settings are kept!")
                 .arg(*field, section)}};
}

// Either compensation switch outside 0/1 refuses the whole section; the bytes are not needed.
SectionLoad SystemSettingsLayout::Check(const Record& s, std::span<const std::uint8_t>)
{
    if (!IsFlag(s.CompensateToolface) || !IsFlag(s.CompensateAzimuth))
        return RejectedSection(kOffset, QStringLiteral("补偿开关"), QStringLiteral("compensation switch"));
    return {};
}

SectionLoad PressureParamsLayout::Check(const Record& p, std::span<const std::uint8_t>)
{
    if (!IsFlag(p.Calibrated))
        return RejectedSection(kOffset, QStringLiteral("标定开关"), QStringLiteral("calibration switch"));
    return {};
}

SectionLoad DepthInitParamsLayout::Check(const Record& d, std::span<const std::uint8_t> bytes)
{
    // An all-zero section is one never written: start-up gives it the defaults.
    if (d.WinchCalibMethod == 1 || d.WinchCalibMethod == 2 || AllZero(bytes))
        return {};
    // Method 1 or 2 passes; method 0 beside any non-zero byte, or method 3, is refused.
    return RejectedSection(kOffset, QStringLiteral("绞车标定方法"), QStringLiteral("drawworks calibration method"));
}

std::vector<std::uint8_t> EncodeSystemSettings(const SystemSettings& s) { return EncodeSection<SystemSettingsLayout>(s); }
std::vector<std::uint8_t> EncodePressureParams(const PressureParams& p) { return EncodeSection<PressureParamsLayout>(p); }
std::vector<std::uint8_t> EncodeGammaParams(const GammaParams& g) { return EncodeSection<GammaParamsLayout>(g); }
std::vector<std::uint8_t> EncodeDepthInitParams(const DepthInitParams& d)
{
    return EncodeSection<DepthInitParamsLayout>(d);
}
std::vector<std::uint8_t> EncodeCompensationDepth(const CompensationDepth& c)
{
    return EncodeSection<CompensationDepthLayout>(c);
}
std::vector<std::uint8_t> EncodeGammaFitCoefficients(const GammaFitCoefficients& c)
{
    return EncodeSection<GammaFitCoefficientsLayout>(c);
}

// Of these, the system-settings and gamma layouts supply Start, and the system-settings, pressure
// and depth layouts supply Check; the compensation and fit sections are only tested for finite
// values.
SectionLoad DecodeSystemSettings(std::span<const std::uint8_t> bytes, SystemSettings& s)
{
    return DecodeSection<SystemSettingsLayout>(bytes, s);
}
SectionLoad DecodePressureParams(std::span<const std::uint8_t> bytes, PressureParams& p)
{
    return DecodeSection<PressureParamsLayout>(bytes, p);
}
SectionLoad DecodeGammaParams(std::span<const std::uint8_t> bytes, GammaParams& g)
{
    return DecodeSection<GammaParamsLayout>(bytes, g);
}
SectionLoad DecodeDepthInitParams(std::span<const std::uint8_t> bytes, DepthInitParams& d)
{
    return DecodeSection<DepthInitParamsLayout>(bytes, d);
}
SectionLoad DecodeCompensationDepth(std::span<const std::uint8_t> bytes, CompensationDepth& c)
{
    return DecodeSection<CompensationDepthLayout>(bytes, c);
}
SectionLoad DecodeGammaFitCoefficients(std::span<const std::uint8_t> bytes, GammaFitCoefficients& c)
{
    return DecodeSection<GammaFitCoefficientsLayout>(bytes, c);
}

BilingualText CannotOpenJobFileText(const QString& path)
{
    return CannotOpenFileText(
        path, {QStringLiteral("找不到当前数据文件!"), QStringLiteral("Can not find the current data file!")});
}

std::optional<BilingualText> JobFileShapeProblem(const QString& path)
{
    using namespace JobFileLayout;
    BinaryFile f;
    if (!f.Open(path, BinaryFile::Mode::Read))
        return CannotOpenJobFileText(path);
    const qint64 size = f.Size();
    // A failed read, as past the file's end, counts as 0 points.
    auto countAt = [&f](qint64 offset) {
        const auto b = f.ReadAt(offset, 4);
        return b ? ByteReader(*b).i32() : 0;
    };
    // A count out of range is the section loader's to refuse; here it only bounds the section.
    const auto points = static_cast<std::size_t>(
        std::clamp<qint64>(countAt(kHookLoadOffset + kHookLoadHeaderSize - 4), 0, kHookLoadMaxPoints));
    // The hook-load length follows the count held in the header's last int32, at 0x4C40: 10 points
    // make 68 + 80 = 148 bytes, a negative count gives 68, and a count above 503 is held to 4092.
    const struct {
        qint64 offset;
        std::size_t size;
    } sections[] = {
        {kProbeModeOffset, kProbeModeSize},
        {kSystemSettingsOffset, kSystemSettingsSize},
        {kPressureOffset, kPressureSize},
        {kGammaParamsOffset, kGammaParamsSize},
        {kDepthInitOffset, kDepthInitSize},
        {kHookLoadOffset, kHookLoadHeaderSize + kHookLoadPointSize * points},
        {kWinchOffset, kWinchSize},
        {kCompensationOffset, kCompensationSize},
        {kGammaFitOffset, kGammaFitSize},
    };
    // Only an end strictly inside a section fails, so a file ending at a section's end or in a gap
    // passes; a file of 0x1C10 bytes ends inside 0x1C00..0x1C18 and is refused.
    for (const auto& s : sections)
        if (size > s.offset && size < s.offset + static_cast<qint64>(s.size))
            return BilingualText{
                QStringLiteral("文件在数据段%1中间结束（%2字节），不是数据文件！").arg(SectionName(s.offset)).arg(size),
                QStringLiteral("The file ends inside section %1 (%2 bytes): it is not a job data file!")
                    .arg(SectionName(s.offset))
                    .arg(size)};
    return std::nullopt;
}

std::optional<HistorySectionDamage> HistorySectionDamageOf(qint64 fileSize, std::optional<std::int32_t> count,
                                                           std::size_t capacity)
{
    using namespace JobFileLayout;
    if (fileSize <= kHistoryOffset)
        return std::nullopt; // no history saved yet
    // Whole 192-byte records after the 4-byte count: 0xC800 + 4 + 3 x 192 + 100 bytes gives 3; the
    // max keeps a file ending inside the count at 0.
    const qint64 whole = std::max<qint64>(0, fileSize - kHistoryOffset - 4) / kHistoryRecordSize;
    const auto none = [](const QString& zh, const QString& en) {
        return HistorySectionDamage{
            0, {QStringLiteral("数据文件的历史记录段已损坏（%1），未读入历史记录；设置不受影响。").arg(zh),
                QStringLiteral("The history section of the data file is damaged (%1): no history record is read; "
                               "the settings are not affected.")
                    .arg(en)}};
    };
    if (!count)
        return none(QStringLiteral("文件在记录数中间结束"), QStringLiteral("the file ends inside its record count"));
    // Here readable stays 0, even for a count above capacity that the file fully holds.
    if (*count < 0 || static_cast<std::size_t>(*count) > capacity)
        return none(QStringLiteral("记录数%1超出范围").arg(*count),
                    QStringLiteral("its record count %1 is out of range").arg(*count));
    if (*count <= whole)
        return std::nullopt;
    // Count 5 with 3 whole records: readable is 3, and the records past the end are dropped.
    return HistorySectionDamage{
        static_cast<std::size_t>(whole),
        {QStringLiteral("数据文件的历史记录段已损坏：记录数为%1，文件只含%2条完整记录；读入这%2条，设置不受影响。")
             .arg(*count)
             .arg(whole),
         QStringLiteral("The history section of the data file is damaged: its record count is %1 but the file holds "
                        "only %2 whole records; these %2 are read, the settings are not affected.")
             .arg(*count)
             .arg(whole)}};
}

// Unlike JobFileShapeProblem, a file that cannot be opened gives nullopt here.
std::optional<HistorySectionDamage> JobFileHistoryDamage(const QString& path, std::size_t capacity)
{
    BinaryFile f;
    if (!f.Open(path, BinaryFile::Mode::Read))
        return std::nullopt;
    // Fewer than four bytes at 0xC800 give a nullopt count, which is reported as damage only when
    // the file is longer than 0xC800.
    const auto bytes = f.ReadAt(JobFileLayout::kHistoryOffset, 4);
    return HistorySectionDamageOf(f.Size(), bytes ? std::optional(ByteReader(*bytes).i32()) : std::nullopt,
                                  capacity);
}

std::int32_t LeadingInt(const QString& text)
{
    qsizetype i = 0;
    // Blanks are the space and U+0009 to U+000D, as C's isspace has them for ASCII.
    while (i < text.size() && (text[i] == QLatin1Char(' ') || (text[i] >= QLatin1Char('\t') && text[i] <= QLatin1Char('\r'))))
        ++i;
    bool negative = false;
    // One sign at most: "+-5" stops at the second sign and gives 0.
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    std::int64_t value = 0;
    // Holding the value at INT_MAX + 1 keeps value * 10 + 9 inside int64 and still fits INT_MIN's
    // magnitude.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        value = std::min(limit, value * 10 + (text[i].unicode() - u'0'));
    // "-2147483648" gives INT_MIN exactly, "-99999999999" saturates to it, "3000000000" gives
    // INT_MAX, and "  -12ab" gives -12.
    if (negative)
        return static_cast<std::int32_t>(std::max(-value, std::int64_t{std::numeric_limits<std::int32_t>::min()}));
    return static_cast<std::int32_t>(std::min(value, std::int64_t{std::numeric_limits<std::int32_t>::max()}));
}
