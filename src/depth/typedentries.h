#pragma once
// The number entries of a depth dialog, checked together before any is taken, so
// that a refused dialog applies nothing.
#include "base/typednumber.h"

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <vector>

namespace TypedEntries {

// A depth or length in metres: a number no farther from the surface than any well
// reaches, the bound the sheet imports keep (WithinWell). Nothing otherwise, with
// `refusal` (when given) naming the field.
std::optional<float> Depth(const TypedField& field, BilingualText* refusal);

// Every field's number as a float, in order; nothing when one holds none, with
// `refusal` (when given) the first such field's refusal. The fields at the indices
// in `depths` are taken as Depth.
std::optional<std::vector<float>> Floats(const std::vector<TypedField>& fields, BilingualText* refusal,
                                         std::initializer_list<std::size_t> depths = {});

// A grid cell as a refusal names it: its column's heading and the row's number
// as the grid shows it ("钩载(千牛)（序号 2）" / "Hook(KN) (No. 2)").
BilingualText CellField(const BilingualText& column, int row);

} // namespace TypedEntries
