// The record-list readers of com_dat over arbitrary bytes: no read outside the
// input, no allocation from a count, only whole records taken, and what was
// taken re-encodes to no more bytes than were read.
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
    CalibrationRecords::ParseHookLoadList(bytes, hooks);
    std::size_t used = 0;
    for (const auto& h : hooks)
        used += CalibrationRecords::Encode(h).size();
    Check(used <= size);

    std::vector<JCCSBDF> winches;
    CalibrationRecords::ParseWinchList(bytes, winches);
    Check(winches.size() == size / CalibrationRecords::kWinchRecordSize);

    std::vector<ZJTableCell> rows;
    float bha = 0.0f;
    float tolerance = 0.0f;
    SideRecords::ParseDrillToolTable(bytes, rows, bha, tolerance);
    Check(rows.empty() || SideRecords::EncodeDrillToolTable(rows, bha, tolerance).size() <= size);

    DepthSnapshot snapshot;
    SideRecords::ParseDepthSnapshot(bytes, snapshot);
    Check(snapshot.Records.empty() || SideRecords::EncodeDepthSnapshot(snapshot).size() <= size);

    std::vector<CalcVeticalDepth> stations;
    SideRecords::ParseSurveyStations(bytes, stations);
    Check(stations.size() == size / SideRecords::kStationSize);

    std::vector<DecodeRecord> decoded;
    DecodeLog::Parse(bytes, decoded);
    Check(decoded.size() == size / DecodeLog::kRecordSize);

    std::vector<DepthData> depths;
    DepthRecords::Parse(bytes, depths);
    Check(depths.size() == size / DepthRecords::kRecordSize);
    return 0;
}
