#pragma once
// The two sensor models of the depth engine: hook load from the calibration
// points and block travel from the drawworks drum. Each gives no value where its
// calibration would divide by zero (the reading is then ignored).
#include <cstdint>
#include <optional>
#include <span>

struct GouazaiData;
struct JCCSBDF;

namespace DepthModel {

// Linear between the calibration points, in the calibration's order: the first
// segment i (of 0 .. n-3) with SampleValue(i) <= raw < SampleValue(i+1), else the
// last one, which also extrapolates above the last point and below the first.
// None: fewer than two points, or the segment's two sample values are equal.
std::optional<double> HookLoad(std::span<const GouazaiData> points, double raw);

// Drum turns from the count: 48 counts a turn, count 10000 is turn 0.
double DrumTurns(std::int32_t count);

// Travel of the block in m: the rope paid out over the number of lines. The first
// layer's turns (scaled by the compensation) are on circumference L1, layer n after
// it on LayerCircumference[n]; beyond the ninth further layer the rope counts 0.
// None: Lines 0, TurnsPerLayer 0 with the turns beyond the first layer, or a
// calibration that gives no finite number.
std::optional<double> Travel(const JCCSBDF& winch, float compensation, std::int32_t count);

} // namespace DepthModel
