#include "depth/typedentries.h"

namespace TypedEntries {

std::optional<std::vector<float>> Floats(const std::vector<TypedField>& fields, BilingualText* refusal)
{
    std::vector<float> numbers;
    numbers.reserve(fields.size());
    for (const TypedField& f : fields) {
        const std::optional<float> v = f.Float();
        if (!v) {
            if (refusal)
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
