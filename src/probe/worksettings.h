#pragma once
// The work settings: the pressure range of the waveform and the detection
// threshold, from the three texts the engineer typed, and how the range frame
// reaches the driller's display under the transmit state.
#include "base/records.h"

#include <QString>

constexpr float kMaxUpperRange = 40000.0f;
constexpr float kMinUpperRange = 1.0f;
constexpr float kMinLowerRange = -9999.0f;
constexpr float kDefaultUpperRange = 400.0f;
constexpr float kDefaultLowerRange = -20.0f;
constexpr float kDefaultThreshold = 181.0f;

// A text read as a number the way the engineer expects of a plain edit: a
// leading number is taken, anything else (or an infinite or undefined value) reads as 0.
float ReadWorkSetNumber(const QString& text);

// Clamps the ranges, then derives lower range and threshold from the upper
// range (automatic), or moves the threshold below the upper range, above the
// lower range and not below 0 (the last rule has the last word).
WaveScale ApplyWorkSettings(const QString& upper, const QString& lower, const QString& threshold, bool automatic);

// "%.0f"
QString WorkSetText(float value);

// What 应用 does with the range frame in a transmit state.
enum class RangeFrameSend {
    WriteNow,     // sampling, the pulse test or idle: written at once
    LeaveToStep,  // the line is busy after a block: the transmit step writes it
    None,         // another frame is pending: no frame and no notice
};
RangeFrameSend RangeFrameSendFor(int sendState);
