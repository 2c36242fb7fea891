// The record-list readers of com_dat over arbitrary bytes: no read outside the
// input, no allocation from a count, only whole records taken, and what was
// taken re-encodes to exactly the bytes read, the rest being the bytes the
// reader says it ignored (the depth snapshot: what was taken reads back as itself).
#include "store/calibrationrecords.h"
#include "store/decodelog.h"
#include "store/depthrecords.h"
#include "store/siderecords.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {
void Check(bool ok)
{
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);

    std::vector<HookLoadBiaoDing> hooks;
    const RecordParse hookParse = CalibrationRecords::ParseHookLoadList(bytes, hooks);
    std::size_t used = 0;
    for (const auto& h : hooks)
        used += CalibrationRecords::Encode(h).size();
    Check(used + hookParse.ignoredBytes <= size);
    Check(!hookParse.status || used + hookParse.ignoredBytes == size);

    std::vector<JCCSBDF> winches;
    const std::size_t winchRest = CalibrationRecords::ParseWinchList(bytes, winches);
    Check(winches.size() == size / CalibrationRecords::kWinchRecordSize);
    Check(winchRest == size % CalibrationRecords::kWinchRecordSize);

    std::vector<ZJTableCell> rows;
    float bha = 0.0f;
    float tolerance = 0.0f;
    const std::size_t rowRest = SideRecords::ParseDrillToolTable(bytes, rows, bha, tolerance);
    Check(rowRest <= size);
    Check(rows.empty() || SideRecords::EncodeDrillToolTable(rows, bha, tolerance).size() + rowRest == size);

    DepthSnapshot snapshot;
    if (const std::optional<std::size_t> snapshotRest = SideRecords::ParseDepthSnapshot(bytes, snapshot)) {
        Check(*snapshotRest <= size);
        // Blocks of a later build are skipped and a short block's missing values read
        // as 0, so what was taken need not re-encode to the bytes read; it must read
        // back whole as itself.
        const std::vector<std::uint8_t> encoded = SideRecords::EncodeDepthSnapshot(snapshot);
        DepthSnapshot again;
        Check(SideRecords::ParseDepthSnapshot(encoded, again) == std::optional<std::size_t>(0));
        Check(SideRecords::EncodeDepthSnapshot(again) == encoded);
    }

    std::vector<CalcVeticalDepth> stations;
    Check(SideRecords::ParseSurveyStations(bytes, stations) == size % SideRecords::kStationSize);
    Check(stations.size() == size / SideRecords::kStationSize);

    std::vector<DecodeRecord> decoded;
    Check(DecodeLog::Parse(bytes, decoded) == size % DecodeLog::kRecordSize);
    Check(decoded.size() == size / DecodeLog::kRecordSize);

    std::vector<DepthData> depths;
    Check(DepthRecords::Parse(bytes, depths) == size % DepthRecords::kRecordSize);
    Check(depths.size() == size / DepthRecords::kRecordSize);
    return 0;
}
