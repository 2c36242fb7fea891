#pragma once
// The hole-depth interval at which the engine keeps depth records (section
// 0x3C00, first value), as the record-interval dialog takes it.

namespace RecordInterval {
constexpr float kMin = 0.001f; // m
constexpr float kMax = 0.2f;   // m

// Both bounds as typed are accepted: the compare is in single precision, so the
// typed 0.2 and 0.001 meet the bounds exactly.
constexpr bool Accepted(float metres)
{
    return metres >= kMin && metres <= kMax;
}
} // namespace RecordInterval
