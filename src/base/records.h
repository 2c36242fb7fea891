#pragma once
// The small shared records held by the application object and passed between
// subsystems. Disk forms are built field by field by the stores that own them.
#include "base/datetime.h"

#include <QString>
#include <array>
#include <cstdint>

// The engineer's system settings (48 bytes in job file and wave file section 0x1400).
struct SystemSettings {
    double PumpThreshold = 0.0;   // kPa, 0 to 40000
    double PumpStableTime = 0.0;  // calls of UpdatePumpState (one a second), 0 to 200
    double ProbeOffset = 0.0;     // IMO, degrees
    double ToolOffset = 0.0;      // DAO, degrees
    double Declination = 0.0;     // east, degrees
    std::int32_t CompensateToolface = 0;
    std::int32_t CompensateAzimuth = 0;
};

// Probe mode and telemetry settings (56 bytes on disk: these fields then two zero bytes).
struct DecodeSettings {
    std::int32_t ConfigSet = 0;
    std::int32_t ProbeMode = 0;
    std::int32_t Performance = 0;
    std::int32_t PulseWidth = 0; // 0 = 1.0 s, 1 = 1.5 s, 2 = 2.0 s
    std::int32_t PumpOnWait = 0;
    std::int32_t PumpOffWait = 0;
    std::int32_t RatioA = 0;
    std::int32_t RatioB = 0;
    std::int32_t SequenceA = 0;   // 0-2 fixed layouts, 3-5 user tables 1-3
    std::int32_t SequenceB = 0;
    std::int32_t SequenceOff = 0;
    float ToolfaceThreshold = 0.0f;
    float ToolfaceHysteresis = 0.0f;
    std::uint8_t RotatingGyro = 0;
    std::uint8_t FlowSwitch = 0;
};

// One item of a user telemetry sequence.
struct SequenceEntry {
    QString Name;             // Chinese parameter name
    std::int32_t Code = 0;    // parameter code 1 to 19
    std::int32_t Digits = 0;  // telemetry digits of the item
    std::int32_t Repeat = 0;  // how often the item repeats in the frame
    QString Verify;           // verification option, "否" by default
};

constexpr int kSequenceEntries = 20;

// One user telemetry sequence (724 bytes on disk).
struct SequenceTable {
    std::array<SequenceEntry, kSequenceEntries> Entries{};
    std::int32_t Count = 0; // entries in use, 0 to 20
};

// One current value of the pump-off sequence.
struct SurveyTableEntry {
    QString Name;
    float Value = 0.0f;
    float Resolution = 0.0f;
    std::int32_t PulseError = 0;

    void Clear() { *this = SurveyTableEntry{}; }
};

// A clock reading; the PC clock holds the full year, probe clocks the year less 2000.
struct ClockFields {
    std::int32_t Year = 0;
    std::int32_t Month = 0;
    std::int32_t Day = 0;
    std::int32_t Hour = 0;
    std::int32_t Minute = 0;
    std::int32_t Second = 0;
};

// Pressure waveform scale and pulse threshold, kPa.
struct WaveScale {
    float Upper = 0.0f;
    float Lower = 0.0f;
    float Threshold = 0.0f;
};

// One gamma sample (40 bytes on disk).
struct GammaData {
    std::int32_t Validate = 0; // 1 valid, 0 invalid, 2 depth out of order, 3 count spike
    KoraDateTime Time;
    float Depth = 0.0f;        // measured depth, m
    float TVD = 0.0f;          // true vertical depth, m
    std::int32_t State = 0;    // 1 drilling, 2 not drilling, 3 no depth yet
    float Cnt = 0.0f;
    float API = 0.0f;
    std::int32_t Sample = 0;   // sampling interval, s
    qint64 RowId = 0;          // its row of table Gamma; 0: none. Not part of the 40-byte disk form
};

// One probe history sample of the history viewer.
struct HistoRecord {
    std::int32_t Selected = 0;
    QString PumpState;
    QString TimeText;
    double Depth = 0.0;
    double Inclination = 0.0;
    double NearBitInclination = 0.0;
    double Azimuth = 0.0;
    double GravityToolface = 0.0;
    double MagneticToolface = 0.0;
    double ToolfaceCorrection = 0.0;
    double Declination = 0.0;
    double Gt = 0.0;
    double Mt = 0.0;
    double Temperature = 0.0;
    double Voltage = 0.0;
    std::array<double, 6> Axes{}; // Gx, Gy, Gz, Mx, My, Mz
    double Dip = 0.0;
};

// One depth point.
// No well reaches deeper, nor a vertical depth that far above the surface: a
// depth beyond it is a damaged record, which no import takes and no print lays out.
constexpr double kWellLimitM = 20000.0;

struct DepthData {
    KoraDateTime Time;
    float Depth = 0.0f;      // measured depth, m
    float TVD = 0.0f;        // vertical depth, m
    std::int32_t State = 0;  // 1 drilling, 2 not drilling
};

// Live depth and hook-load state.
struct DepthState {
    QString Mode; // drilling-state text
    float RefHookLoad = 0.0f;
    float HookLoad = 0.0f;
    float BlockHeight = 0.0f;
    float KellyIn = 0.0f;
    float JointLength = 0.0f;
    float JointValue2 = 0.0f;
    float BitDepth = 0.0f;
    float HoleDepth = 0.0f;
};
