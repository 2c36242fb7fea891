#pragma once
// The number entries of a depth dialog, checked together before any is taken, so
// that a refused dialog applies nothing.
#include "base/typednumber.h"

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <vector>

namespace TypedEntries {

// The numbers a field takes, and what the refusal of one beyond them says after
// "FIELD: "TYPED"" (OutOfRangeText).
struct Range {
    double lo;
    double hi;
    BilingualText beyond;
};
// Any number a float holds: a refusal only of text that is no number.
Range AnyFloat();
// Depths and lengths in metres: no farther from the surface than any well reaches,
// the bound the sheet imports keep (WithinWell).
Range WellDepth();
// From lo to hi, in the unit when given: "不在0到100毫米之间" / "is not from 0 to 100 mm".
Range Between(double lo, double hi, const BilingualText& unit = {});
// A hook load in kN, from none to beyond what any rig's hook carries; the
// calibration's loads, range and limits and the panel's total hook load.
Range HookLoad();
// A sensor value the depth unit reports: its 16-bit hook-load reading.
Range HookLoadSensorValue();

// The field's number as a float within the range; nothing otherwise, with `refusal`
// (when given) naming the field: text that is no number, or a number beyond.
std::optional<float> Within(const TypedField& field, const Range& range, BilingualText* refusal);
// A depth or length in metres (WellDepth).
std::optional<float> Depth(const TypedField& field, BilingualText* refusal);

// Every field's number as a float within its range, in order; nothing when one is
// refused, with `refusal` (when given) the first refusal. `ranges` holds one range a field.
std::optional<std::vector<float>> Floats(const std::vector<TypedField>& fields, const std::vector<Range>& ranges,
                                         BilingualText* refusal);
// The same with the fields at the indices in `depths` taken as Depth, the others as AnyFloat.
std::optional<std::vector<float>> Floats(const std::vector<TypedField>& fields, BilingualText* refusal,
                                         std::initializer_list<std::size_t> depths = {});

// A grid cell as a refusal names it: its column's heading and the row's number
// as the grid shows it ("钩载(千牛)（序号 2）" / "Hook(KN) (No. 2)").
BilingualText CellField(const BilingualText& column, int row);

} // namespace TypedEntries
