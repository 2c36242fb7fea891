#pragma once
// Defaults of the telemetry set-up: the three user sequence tables, the decode
// settings and the gamma coefficients, and the comparisons the probe mode
// dialog makes against its two presets.
#include "base/records.h"

#include <array>

constexpr int kSequenceTableCount = 3;
using SequenceTables = std::array<SequenceTable, kSequenceTableCount>;

// The gamma count-to-API coefficients of a new job.
struct GammaCoefficients {
    float Calibration = 1.0f; // API per count
    float ScaleDiv = 0.5f;
    float ScaleMul = 1.0f;
};

// Sixty empty entries (verify "否"), then the default items of user tables 1 to 3.
SequenceTables DefaultSequenceTables();
// Fills the working tables with the defaults and copies each count and the
// entries in use into the saved tables; unused saved entries keep their contents.
void InitSequenceTables(SequenceTables& working, SequenceTables& saved);
DecodeSettings DefaultDecodeSettings();
GammaCoefficients DefaultGammaCoefficients();

// Every count and all twenty entries of each table, whatever the count.
void CopySequenceTables(SequenceTables& destination, const SequenceTables& source);

// True when the settings equal the preset chosen by their ProbeMode and the
// working tables equal the saved ones (count, and digits, verify, name and
// repeat of the entries in use; codes are not compared; the check texts
// "否" and "None" are alike).
bool IsPresetDecodeConfig(const DecodeSettings& settings, const SequenceTables& working,
                          const SequenceTables& saved);
