#pragma once
// The raw directional sample of the probe and the survey computed from it.
#include <array>
#include <cstdint>

// One raw sensor sample; the link fills it from a real-time packet or a history record.
struct SurveyRawSample {
    double Temperature = 0.0;              // raw reading; the computation works with a tenth of it
    std::array<std::uint16_t, 6> Counts{}; // Gx, Gy, Gz, Mx, My, Mz
};

// One survey. ComputeSurvey writes the angles, totals, corrected axes and Valid;
// the link writes Temperature, RawCounts, Voltage, NearBitInclination and GammaCount.
struct SurveyRecord {
    double Inclination = 0.0;      // degrees, 0..180
    double Azimuth = 0.0;          // degrees, [0, 360)
    double Temperature = 0.0;      // as delivered by the packet or record
    double GravityToolface = 0.0;  // degrees
    double MagneticToolface = 0.0; // degrees
    double Dip = 0.0;              // magnetic dip, degrees
    double Gt = 0.0;               // total gravity, 1.0 = one g at calibrated full scale
    double Mt = 0.0;               // total field, calibrated full scale
    std::array<double, 6> RawCounts{};
    std::array<double, 6> Axes{};  // corrected Gx, Gy, Gz, Mx, My, Mz
    double Voltage = 0.0;
    double NearBitInclination = 0.0;
    float GammaCount = 0.0f;
    // False when the coefficient block cannot give a survey (all zero, an axis
    // whose two ends coincide, a singular correction matrix); the computed
    // fields are then 0.
    bool Valid = false;
};
