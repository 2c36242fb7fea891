#pragma once
// The job data file: fixed sections at fixed offsets, no header. Encoders give
// a section's exact bytes; decoders read whatever part of a section the file
// holds (a field the file does not reach keeps its value), check counts and
// modes, and change nothing when the section is out of range.
#include "base/bilingualtext.h"
#include "base/records.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace JobFileLayout {
constexpr qint64 kProbeModeOffset = 0x0000;
constexpr std::size_t kProbeModeSize = 2228;
constexpr qint64 kSystemSettingsOffset = 0x1400;
constexpr std::size_t kSystemSettingsSize = 48;
constexpr qint64 kPressureOffset = 0x1C00;
constexpr std::size_t kPressureSize = 24;
constexpr qint64 kGammaParamsOffset = 0x2C00;
constexpr std::size_t kGammaParamsSize = 36;
constexpr qint64 kDepthInitOffset = 0x3C00;
constexpr std::size_t kDepthInitSize = 44;
constexpr qint64 kHookLoadOffset = 0x4C00;   // 68 + 8 x n, at most 4096 bytes
constexpr qint64 kWinchOffset = 0x5C00;      // 112 bytes
constexpr qint64 kCompensationOffset = 0x6C00;
constexpr std::size_t kCompensationSize = 8;
constexpr qint64 kGammaFitOffset = 0x7C00;
constexpr std::size_t kGammaFitSize = 16;
constexpr qint64 kHistoryOffset = 0xC800;    // int n, then n records of 192 bytes
} // namespace JobFileLayout

// Pump-pressure sensor calibration, section 0x1C00.
struct PressureParams {
    float Offset = 0.0f;          // MPa
    std::int32_t Calibrated = 0;  // 0 or 1
    std::int32_t PressureHigh = 0; // MPa
    std::int32_t PressureLow = 0;
    std::int32_t VoltageHigh = 0; // V
    std::int32_t VoltageLow = 0;
};

// Gamma parameters, section 0x2C00.
struct GammaParams {
    float Calibration = 0.0f;     // API per count
    float ScaleDiv = 0.0f;
    float ScaleMul = 0.0f;
    std::int32_t ProbeNumber = 0; // the gamma probe number text as an integer
    float SensorOffset = 0.0f;    // m
    std::int32_t Base = 0;        // counts
    float ProbeToBit = 0.0f;      // m
    std::int32_t SampleInterval = 0; // s
    std::int32_t DelayMinutes = 0;
};

// Depth set-up, section 0x3C00.
struct DepthInitParams {
    float SaveInterval = 0.0f;    // m
    std::int32_t Spare = 0;
    float InitHookLoadA = 0.0f;   // kN
    float InitHookLoadB = 0.0f;
    float KellyLength = 0.0f;     // m
    float HookLoadPerMeter = 0.0f; // kN/m
    float SpareA = 0.0f;
    float SpareB = 0.0f;
    float WobThreshold = 0.0f;    // kN
    float SlipsThreshold = 0.0f;  // kN
    std::int32_t WinchCalibMethod = 0; // 1 parameters, 2 tape
};

// Measured-depth compensation coefficients, section 0x6C00.
struct CompensationDepth {
    float Param = 0.0f; // k1, parameter method
    float Tape = 0.0f;  // k2, tape method
};

// Cubic fit of the gamma calibration, section 0x7C00: constant term first.
struct GammaFitCoefficients {
    std::array<float, 4> C{};
};

// Result of decoding one section into a record.
struct SectionLoad {
    bool Ok = true;          // false: rejected, the record is unchanged
    BilingualText Message;  // why it was rejected
};

std::vector<std::uint8_t> EncodeSystemSettings(const SystemSettings& s);
std::vector<std::uint8_t> EncodePressureParams(const PressureParams& p);
std::vector<std::uint8_t> EncodeGammaParams(const GammaParams& g);
std::vector<std::uint8_t> EncodeDepthInitParams(const DepthInitParams& d);
std::vector<std::uint8_t> EncodeCompensationDepth(const CompensationDepth& c);
std::vector<std::uint8_t> EncodeGammaFitCoefficients(const GammaFitCoefficients& c);

// `bytes` is what the file holds from the section's offset on (possibly fewer
// bytes than the section, possibly none).
// System settings become all zero when the file holds none of them.
SectionLoad DecodeSystemSettings(std::span<const std::uint8_t> bytes, SystemSettings& s);
SectionLoad DecodePressureParams(std::span<const std::uint8_t> bytes, PressureParams& p);
// The probe number reads as 0 when the file does not hold it.
SectionLoad DecodeGammaParams(std::span<const std::uint8_t> bytes, GammaParams& g);
SectionLoad DecodeDepthInitParams(std::span<const std::uint8_t> bytes, DepthInitParams& d);
SectionLoad DecodeCompensationDepth(std::span<const std::uint8_t> bytes, CompensationDepth& c);
SectionLoad DecodeGammaFitCoefficients(std::span<const std::uint8_t> bytes, GammaFitCoefficients& c);

// A text's leading integer, as the gamma probe number is kept in the file and
// "LastLang" is read: leading blanks and a sign, then digits up to the first
// non-digit; 0 when no digit comes first; limited to the int range.
std::int32_t LeadingInt(const QString& text);
