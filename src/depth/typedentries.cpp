/*
 * Builds the ranges that typed entries are checked against, each carrying bilingual wording for a
 * refusal. Within parses a field as a float and accepts it only inside the range. Otherwise it
 * fills the refusal with the out-of-range text or the not-a-number text. Both Floats overloads
 * stop at the first refused field. Fields beyond the given ranges fall back to AnyFloat, and the
 * second overload gives WellDepth to the listed indices.
 */
#include "depth/typedentries.h"

#include "kora/sheetimport.h"

#include <algorithm>
#include <limits>

namespace TypedEntries {

namespace {
// Beyond these no rig's hook goes, and no 16-bit reading.
constexpr double kMaxHookLoadKN = 20000.0;
constexpr double kMaxSensorValue = 65535.0;
} // namespace

Range AnyFloat()
{
    // Bounds of float max accept any finite float and refuse infinities; the range's wording is
    // empty.
    const double most = std::numeric_limits<float>::max();
    return {-most, most, {}};
}

Range WellDepth()
{
    const QString limit = QString::number(kWellLimitM, 'f', 0);
    return {-static_cast<double>(kWellLimitM), static_cast<double>(kWellLimitM),
            {QStringLiteral("超出任何井的深度（±%1 米）").arg(limit), QStringLiteral("is beyond any well (±%1 m)").arg(limit)}};
}

Range Between(double lo, double hi, const BilingualText& unit)
{
    // Whole bounds in all their digits ("-2147483648", not "-2.14748e+09").
    const QString from = QString::number(lo, 'g', 12);
    const QString to = QString::number(hi, 'g', 12);
    // The English unit gets a leading space only when present, giving "is not from 0 to 20000 kN"
    // but "is not from 0 to 65535"; the Chinese unit follows the number directly.
    const QString enUnit = unit.en.isEmpty() ? QString() : QLatin1Char(' ') + unit.en;
    return {lo, hi,
            {QStringLiteral("不在%1到%2%3之间").arg(from, to, unit.zh),
             QStringLiteral("is not from %1 to %2%3").arg(from, to, enUnit)}};
}

Range HookLoad()
{
    return Between(0.0, kMaxHookLoadKN, {QStringLiteral("千牛"), QStringLiteral("kN")});
}

Range HookLoadSensorValue()
{
    return Between(0.0, kMaxSensorValue);
}

std::optional<float> Within(const TypedField& field, const Range& range, BilingualText* refusal)
{
    const std::optional<float> v = field.Float();
    // The float is compared in double against the range, so a bound typed exactly meets it.
    if (v && *v >= range.lo && *v <= range.hi)
        return v;
    if (refusal)
        *refusal = v ? OutOfRangeText(field.name, field.text, range.beyond) : field.NotANumber();
    return std::nullopt;
}

std::optional<float> Depth(const TypedField& field, BilingualText* refusal)
{
    return Within(field, WellDepth(), refusal);
}

std::optional<std::vector<float>> Floats(const std::vector<TypedField>& fields, const std::vector<Range>& ranges,
                                         BilingualText* refusal)
{
    std::vector<float> numbers;
    numbers.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // A field with no range of its own is checked against AnyFloat.
        const std::optional<float> v = Within(fields[i], i < ranges.size() ? ranges[i] : AnyFloat(), refusal);
        if (!v)
            return std::nullopt;
        numbers.push_back(*v);
    }
    return numbers;
}

std::optional<std::vector<float>> Floats(const std::vector<TypedField>& fields, BilingualText* refusal,
                                         std::initializer_list<std::size_t> depths)
{
    std::vector<Range> ranges;
    ranges.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i)
        ranges.push_back(std::find(depths.begin(), depths.end(), i) != depths.end() ? WellDepth() : AnyFloat());
    return Floats(fields, ranges, refusal);
}

BilingualText CellField(const BilingualText& column, int row)
{
    // The row is printed as the caller passes it, so a 0-based index shows as No. 0 for the first
    // row.
    return {QStringLiteral("%1（序号 %2）").arg(column.zh).arg(row), QStringLiteral("%1 (No. %2)").arg(column.en).arg(row)};
}

} // namespace TypedEntries
