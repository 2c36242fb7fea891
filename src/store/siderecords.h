#pragma once
// The side files of the depth and gamma tools: the drill-string table ZJDATA.dat,
// the depth snapshot DepthTempdata.dat, the survey stations ParamOfVeticalDepth.dat
// and the gamma scratch files. Each has its own field order on disk.
#include "store/gammadecodedata.h"
#include "base/records.h"
#include "store/storestatus.h"

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

// One row of the drill-string table (36 bytes on disk, text first).
struct ZJTableCell {
    std::int32_t Flag = 0; // 0 no mark, 1 "√", 2 "×"
    QString DrillNumber;
    float SingleLength = 0.0f; // m
    float DrillLength = 0.0f;  // m, cumulative
    float Depth = 0.0f;        // m, kelly-down depth
    friend bool operator==(const ZJTableCell&, const ZJTableCell&) = default;
};

// One survey station (12 bytes on disk).
struct CalcVeticalDepth {
    float MD = 0.0f;          // m
    float Inclination = 0.0f; // degrees
    float Azimuth = 0.0f;     // degrees
    friend bool operator==(const CalcVeticalDepth&, const CalcVeticalDepth&) = default;
};

// The depth snapshot, in the file's order (48 + 24 x n bytes).
struct DepthSnapshot {
    float RefHookLoad = 0.0f;
    float HookLoad = 0.0f;
    float BlockHeight = 0.0f;
    float KellyIn = 0.0f;
    float JointLength = 0.0f;
    float BitDepth = 0.0f;
    float HoleDepth = 0.0f;
    double Travel = 0.0; // drawworks travel
    float JointValue2 = 0.0f;
    float HoleDepthMark = 0.0f;
    std::vector<DepthData> Records; // on disk: TVD, Depth, State, Time
};

class SideRecords {
public:
    static constexpr std::size_t kDrillRowSize = 36;
    static constexpr std::size_t kSnapshotHeaderSize = 48;
    static constexpr std::size_t kSnapshotRecordSize = 24;
    static constexpr std::size_t kStationSize = 12;
    static constexpr std::size_t kGammaTempRecordSize = 52;

    // ZJDATA.dat. Load puts the two floats into the places given and appends every whole row.
    static std::vector<std::uint8_t> EncodeDrillToolTable(const std::vector<ZJTableCell>& rows, float bhaLength,
                                                          float callTolerance);
    static StoreStatus SaveDrillToolTable(const QString& path, const std::vector<ZJTableCell>& rows,
                                          float bhaLength, float callTolerance);
    static StoreStatus LoadDrillToolTable(const QString& path, std::vector<ZJTableCell>& rows, float& bhaLength,
                                          float& callTolerance);
    static void ParseDrillToolTable(std::span<const std::uint8_t> bytes, std::vector<ZJTableCell>& rows,
                                    float& bhaLength, float& callTolerance);

    // DepthTempdata.dat. Load sets each leading value the file holds, empties the records and
    // appends every whole record.
    static std::vector<std::uint8_t> EncodeDepthSnapshot(const DepthSnapshot& snapshot);
    static StoreStatus SaveDepthSnapshot(const QString& path, const DepthSnapshot& snapshot);
    static StoreStatus LoadDepthSnapshot(const QString& path, DepthSnapshot& snapshot);
    static void ParseDepthSnapshot(std::span<const std::uint8_t> bytes, DepthSnapshot& snapshot);

    // ParamOfVeticalDepth.dat: a plain array of stations.
    static StoreStatus CreateVerticalDepthFile(const QString& path);
    static StoreStatus AppendSurveyStation(const QString& path, const CalcVeticalDepth& station);
    static StoreStatus LoadSurveyStations(const QString& path, std::vector<CalcVeticalDepth>& out);
    static void ParseSurveyStations(std::span<const std::uint8_t> bytes, std::vector<CalcVeticalDepth>& out);

    // t_GammaDecodeData.dat and temp_t_GammaDecodeData.dat: plain arrays of 52-byte records.
    static std::vector<std::uint8_t> EncodeGammaTemp(const GammaDecodeData& row);
    static StoreStatus CreateGammaTempFile(const QString& path);
    static StoreStatus AppendGammaTempRecord(const QString& path, const GammaDecodeData& row);
};
