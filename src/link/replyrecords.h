#pragma once
// Records the reply handlers hand to windows.
#include <QString>
#include <array>
#include <cstdint>

// One directional probe history record (WM_HISTORY_RECORD).
struct HistorySample {
    QString PumpState;  // "Open"/"Close" in English, "开"/"关" in Chinese
    QString TimeText;   // YYYY-MM-DD HH:MM:SS
    double Depth = 0.0; // not written by the link
    double Inclination = 0.0;
    double NearBitInclination = 0.0; // 0 when the record has none
    double Azimuth = 0.0;
    double GravityToolface = 0.0;
    double MagneticToolface = 0.0;
    double ToolfaceCorrection = 0.0; // not written by the link
    double Declination = 0.0;        // not written by the link
    double Gt = 0.0;
    double Mt = 0.0;
    double Temperature = 0.0; // degrees C
    double Voltage = 0.0;     // V
    std::array<double, 6> Axes{};
    double Dip = 0.0;
};

// Ten pressure samples of one probe block (WM_PULSE_TEST_SAMPLES, WM_PRESSURE_SAMPLES).
struct PressureBlock {
    std::int32_t BlockNumber = 0;
    std::array<float, 10> Samples{};      // the signed 32-bit samples as floats
    std::array<std::int32_t, 10> Words{}; // the 16-bit word after each sample
};
