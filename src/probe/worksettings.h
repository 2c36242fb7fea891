#pragma once
// The work settings: the pressure range of the waveform and the detection
// threshold, from the three texts the engineer typed, and how the range frame
// reaches the driller's display under the transmit state.
#include "base/bilingualtext.h"
#include "base/records.h"

#include <QString>

constexpr float kMaxUpperRange = 40000.0f;
constexpr float kMinUpperRange = 1.0f;
constexpr float kMinLowerRange = -9999.0f;
constexpr float kDefaultUpperRange = 400.0f;
constexpr float kDefaultLowerRange = -20.0f;
constexpr float kDefaultThreshold = 181.0f;

struct WorkSetApply {
    WaveScale scale;
    BilingualText refusal; // the first text that is no number, named: nothing is applied
};
// Each text must be one number (typednumber.h), all three before any is taken.
// Then clamps the ranges, and derives lower range and threshold from the upper
// range (automatic), or moves the threshold below the upper range, above the
// lower range and not below 0 (the last rule has the last word).
WorkSetApply ApplyWorkSettings(const QString& upper, const QString& lower, const QString& threshold,
                               bool automatic);

// "%.0f"
QString WorkSetText(float value);

// What 应用 does with the range frame in a transmit state.
enum class RangeFrameSend {
    WriteNow,     // sampling, the pulse test or idle: written at once
    LeaveToStep,  // the line is busy after a block: the transmit step writes it
    None,         // another frame is pending: no frame and no notice
};
RangeFrameSend RangeFrameSendFor(int sendState);
