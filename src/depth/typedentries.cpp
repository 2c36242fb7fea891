#include "depth/typedentries.h"

#include "kora/sheetimport.h"

#include <algorithm>

namespace TypedEntries {

std::optional<float> Depth(const TypedField& field, BilingualText* refusal)
{
    const std::optional<float> v = field.Float();
    if (v && WithinWell(*v))
        return v;
    if (refusal) {
        const QString limit = QString::number(kWellLimitM, 'f', 0);
        *refusal = v ? OutOfRangeText(field.name, field.text,
                                      {QStringLiteral("超出任何井的深度（±%1 米）").arg(limit),
                                       QStringLiteral("is beyond any well (±%1 m)").arg(limit)})
                     : field.NotANumber();
    }
    return std::nullopt;
}

std::optional<std::vector<float>> Floats(const std::vector<TypedField>& fields, BilingualText* refusal,
                                         std::initializer_list<std::size_t> depths)
{
    std::vector<float> numbers;
    numbers.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const TypedField& f = fields[i];
        const bool depth = std::find(depths.begin(), depths.end(), i) != depths.end();
        const std::optional<float> v = depth ? Depth(f, refusal) : f.Float();
        if (!v) {
            if (refusal && !depth)
                *refusal = f.NotANumber();
            return std::nullopt;
        }
        numbers.push_back(*v);
    }
    return numbers;
}

BilingualText CellField(const BilingualText& column, int row)
{
    return {QStringLiteral("%1（序号 %2）").arg(column.zh).arg(row), QStringLiteral("%1 (No. %2)").arg(column.en).arg(row)};
}

} // namespace TypedEntries
