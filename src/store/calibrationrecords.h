#pragma once
// Hook-load and drawworks calibrations: the records, their disk form (the same
// in the job file sections and in the history lists of com_dat) and the stores.
#include "base/datetime.h"
#include "store/jobfile.h"
#include "store/storestatus.h"

#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

// One hook-load calibration point (8 bytes on disk).
struct GouazaiData {
    float HookLoad = 0.0f;    // kN
    float SampleValue = 0.0f; // sensor reading at that load
    friend bool operator==(const GouazaiData&, const GouazaiData&) = default;
};

// A hook-load sensor calibration (68 + 8 x n bytes on disk).
struct HookLoadBiaoDing {
    QString TeamNo;
    QString WellNo;
    KoraDateTime Date;
    float Range = 0.0f;          // kN
    float UnderloadLimit = 0.0f; // kN
    float OverloadLimit = 0.0f;  // kN
    std::vector<GouazaiData> Points; // in the order of the grid's rows
    friend bool operator==(const HookLoadBiaoDing&, const HookLoadBiaoDing&) = default;
};

// A drawworks calibration by rope parameters (112 bytes on disk).
struct JCCSBDF {
    QString TeamNo;
    QString WellNo;
    KoraDateTime Date;
    float RopeDiameter = 0.0f;    // d, mm
    float FirstLayerTurns = 0.0f; // N less the entered outer-layer turns
    float TurnsPerLayer = 0.0f;   // N
    float Circumference = 0.0f;   // outer layer L1, mm
    float Lines = 0.0f;           // effective rope count K
    std::array<float, 10> LayerCircumference{}; // mm; [i] = L1 + i * sqrt(3) * pi * d
    friend bool operator==(const JCCSBDF&, const JCCSBDF&) = default;
};

class CalibrationRecords {
public:
    static constexpr qint64 kHookLoadSection = JobFileLayout::kHookLoadOffset;
    static constexpr qint64 kWinchSection = JobFileLayout::kWinchOffset;
    static constexpr std::size_t kHookLoadHeaderSize = 68;
    static constexpr std::size_t kPointSize = 8;
    static constexpr std::size_t kWinchRecordSize = 112;
    // Points that fit before the drawworks section: 68 + 8 x 503 = 4092 bytes.
    static constexpr int kMaxSectionPoints =
        static_cast<int>((kWinchSection - kHookLoadSection - kHookLoadHeaderSize) / kPointSize);

    static std::vector<std::uint8_t> Encode(const HookLoadBiaoDing& calib);
    static std::vector<std::uint8_t> Encode(const JCCSBDF& calib);

    // Job file sections. The loaders change `calib` only when the whole record was read;
    // a section beyond the end of the file fails silently.
    static StoreStatus SaveHookLoadSection(const QString& jobFile, const HookLoadBiaoDing& calib);
    static StoreStatus LoadHookLoadSection(const QString& jobFile, HookLoadBiaoDing& calib);
    static StoreStatus SaveWinchSection(const QString& jobFile, const JCCSBDF& calib);
    static StoreStatus LoadWinchSection(const QString& jobFile, JCCSBDF& calib);

    // History lists (GouzaiBiaoding.dat, JCCSBDF.dat): Create makes the file hold one record,
    // Append adds one at the end, Load appends every whole record to `out`.
    static StoreStatus CreateHookLoadList(const QString& path, const HookLoadBiaoDing& calib);
    static StoreStatus AppendHookLoadList(const QString& path, const HookLoadBiaoDing& calib);
    static StoreStatus LoadHookLoadList(const QString& path, std::vector<HookLoadBiaoDing>& out);
    static StoreStatus CreateWinchList(const QString& path, const JCCSBDF& calib);
    static StoreStatus AppendWinchList(const QString& path, const JCCSBDF& calib);
    static StoreStatus LoadWinchList(const QString& path, std::vector<JCCSBDF>& out);

    // The list readers over the file's bytes.
    static StoreStatus ParseHookLoadList(std::span<const std::uint8_t> bytes, std::vector<HookLoadBiaoDing>& out);
    static void ParseWinchList(std::span<const std::uint8_t> bytes, std::vector<JCCSBDF>& out);
};
