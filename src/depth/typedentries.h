#pragma once
// The number entries of a depth dialog, checked together before any is taken, so
// that a refused dialog applies nothing.
#include "base/typednumber.h"

#include <optional>
#include <vector>

namespace TypedEntries {

// Every field's number as a float, in order; nothing when one holds none, with
// `refusal` (when given) the first such field's refusal.
std::optional<std::vector<float>> Floats(const std::vector<TypedField>& fields, BilingualText* refusal);

// A grid cell as a refusal names it: its column's heading and the row's number
// as the grid shows it ("钩载(千牛)（序号 2）" / "Hook(KN) (No. 2)").
BilingualText CellField(const BilingualText& column, int row);

} // namespace TypedEntries
