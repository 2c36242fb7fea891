#include "store/siderecords.h"

#include "base/binaryfile.h"
#include "store/recordfile.h"

namespace
{
using DrillRows = FixedRecordFile<ZJTableCellLayout>;
using SnapshotRecords = FixedRecordFile<SnapshotRecordLayout>;
using Stations = FixedRecordFile<CalcVeticalDepthLayout>;
using GammaTempRecords = FixedRecordFile<GammaTempLayout>;

const StoreStatus kWriteError =
    StoreStatus::Fail(QStringLiteral("写文件异常！"), QStringLiteral("Save data file abnormal!"));
const StoreStatus kDrillTableMissing = StoreStatus::Fail(
    QStringLiteral("没有找到钻具表文件!"), QStringLiteral("Can not find the drill table data file!"));
const StoreStatus kSnapshotNotCreated = StoreStatus::Fail(
    QStringLiteral("无法创建深度临时存储文件!"), QStringLiteral("Can not create the depth snapshot file!"));
const StoreStatus kSnapshotMissing = StoreStatus::Fail(QStringLiteral("零时存储文件丢失!"));
const StoreStatus kStationsMissingWrite = StoreStatus::Fail(QStringLiteral("没有找到垂深计算参数文件！"));
const StoreStatus kStationsMissingRead =
    StoreStatus::Fail(QStringLiteral("没有找到垂深计算参数文件!"),
                      QStringLiteral("Can not find the hang depth calculation data file!"));
const StoreStatus kGammaTempMissing =
    StoreStatus::Fail(QStringLiteral("没有找到gamma解码临时数据!"),
                      QStringLiteral("Can not find the gamma decode temporary data file!"));
} // namespace

std::vector<std::uint8_t> SideRecords::EncodeDrillToolTable(const std::vector<ZJTableCell>& rows,
                                                            float bhaLength, float callTolerance)
{
    ByteWriter w(DrillToolTableHeadLayout::kSize + kDrillRowSize * rows.size());
    FieldWriter head(w);
    const DrillToolTableHead h{bhaLength, callTolerance, static_cast<std::int32_t>(rows.size())};
    DrillToolTableHeadLayout::Visit(head, h);
    for (const ZJTableCell& c : rows)
        DrillRows::Write(w, c);
    return w.take();
}

StoreStatus SideRecords::SaveDrillToolTable(const QString& path, const std::vector<ZJTableCell>& rows,
                                            float bhaLength, float callTolerance)
{
    return SaveDrillToolTable(path, EncodeDrillToolTable(rows, bhaLength, callTolerance));
}

StoreStatus SideRecords::SaveDrillToolTable(const QString& path, std::span<const std::uint8_t> bytes)
{
    return StoreFiles::Rewrite(path, bytes, kDrillTableMissing);
}

StoreStatus SideRecords::LoadDrillToolTable(const QString& path, std::vector<ZJTableCell>& rows,
                                            float& bhaLength, float& callTolerance)
{
    return LoadRecordFile(
        path, CannotOpenStatus(path, kDrillTableMissing),
        [&](std::span<const std::uint8_t> bytes) {
            return RecordParse{StoreStatus::Ok(), ParseDrillToolTable(bytes, rows, bhaLength, callTolerance)};
        },
        kMaxDrillTableBytes);
}

std::size_t SideRecords::ParseDrillToolTable(std::span<const std::uint8_t> bytes,
                                             std::vector<ZJTableCell>& rows, float& bhaLength,
                                             float& callTolerance)
{
    ByteReader r(bytes);
    // A value the file ends inside, and every value after it, keeps its place.
    DrillToolTableHead head{bhaLength, callTolerance, 0};
    const FieldReader f = DecodeFields<DrillToolTableHeadLayout>(r, head);
    bhaLength = head.BhaLength;
    callTolerance = head.CallTolerance;
    // A missing count reads as no rows; a row the file ends inside is not taken.
    if (f.Complete() && head.Count > 0)
        DrillRows::Parse(r, rows, static_cast<std::size_t>(head.Count));
    return r.remaining();
}

std::vector<std::uint8_t> SideRecords::EncodeDepthSnapshot(const DepthSnapshot& s)
{
    const std::size_t unwritten = s.Unwritten.empty() ? 0 : 4 + kSnapshotRecordSize * s.Unwritten.size();
    ByteWriter w(kSnapshotHeaderSize + kSnapshotRecordSize * s.Records.size() + unwritten);
    FieldWriter head(w);
    DepthSnapshotHeadLayout::Visit(head, s);
    w.i32(static_cast<std::int32_t>(s.Records.size()));
    for (const DepthData& d : s.Records)
        SnapshotRecords::Write(w, d);
    if (!s.Unwritten.empty()) {
        w.i32(static_cast<std::int32_t>(s.Unwritten.size()));
        for (const DepthData& d : s.Unwritten)
            SnapshotRecords::Write(w, d);
    }
    return w.take();
}

StoreStatus SideRecords::SaveDepthSnapshot(const QString& path, const DepthSnapshot& snapshot)
{
    return StoreFiles::Rewrite(path, EncodeDepthSnapshot(snapshot), kSnapshotNotCreated);
}

StoreStatus SideRecords::LoadDepthSnapshot(const QString& path, DepthSnapshot& snapshot)
{
    return LoadRecordFile(
        path, CannotOpenStatus(path, kSnapshotMissing),
        [&](std::span<const std::uint8_t> bytes) {
            DepthSnapshot s = snapshot;
            if (const std::optional<std::size_t> rest = ParseDepthSnapshot(bytes, s)) {
                snapshot = std::move(s);
                return RecordParse{StoreStatus::Ok(), *rest};
            }
            const BilingualText damaged = DamagedFileText(path);
            return RecordParse{StoreStatus::Fail(damaged.zh, damaged.en), 0};
        },
        kMaxSnapshotBytes);
}

std::optional<std::size_t> SideRecords::ParseDepthSnapshot(std::span<const std::uint8_t> bytes, DepthSnapshot& s)
{
    ByteReader r(bytes);
    const FieldReader f = DecodeFields<DepthSnapshotHeadLayout>(r, s);
    if (!f.Complete() || r.remaining() < 4)
        return std::nullopt;
    const std::int32_t n = r.i32();
    if (n < 0 || static_cast<std::size_t>(n) > r.remaining() / kSnapshotRecordSize)
        return std::nullopt;
    s.Records.clear();
    s.Unwritten.clear();
    SnapshotRecords::Parse(r, s.Records, static_cast<std::size_t>(n));
    // Unwritten records only as an exact block: anything else is an ignored tail.
    if (r.remaining() >= 4) {
        ByteReader tail(bytes.subspan(r.pos()));
        const std::int32_t m = tail.i32();
        if (m > 0 && static_cast<std::size_t>(m) * kSnapshotRecordSize == tail.remaining()) {
            SnapshotRecords::Parse(tail, s.Unwritten, static_cast<std::size_t>(m));
            return std::size_t{0};
        }
    }
    return r.remaining();
}

StoreStatus SideRecords::CreateVerticalDepthFile(const QString& path)
{
    return StoreFiles::Rewrite(path, {}, kStationsMissingWrite);
}

StoreStatus SideRecords::AppendSurveyStation(const QString& path, const CalcVeticalDepth& station)
{
    return Stations::Append(path, station, kStationsMissingWrite, kWriteError);
}

StoreStatus SideRecords::SaveSurveyStations(const QString& path, const std::vector<CalcVeticalDepth>& stations)
{
    ByteWriter w(Stations::kSize * stations.size());
    for (const CalcVeticalDepth& s : stations)
        Stations::Write(w, s);
    return StoreFiles::Rewrite(path, w.take(), kStationsMissingWrite);
}

StoreStatus SideRecords::LoadSurveyStations(const QString& path, std::vector<CalcVeticalDepth>& out)
{
    return Stations::Load(path, out, CannotOpenStatus(path, kStationsMissingRead), kMaxStationsBytes);
}

std::size_t SideRecords::ParseSurveyStations(std::span<const std::uint8_t> bytes,
                                             std::vector<CalcVeticalDepth>& out)
{
    return Stations::Parse(bytes, out);
}

std::vector<std::uint8_t> SideRecords::EncodeGammaTemp(const GammaDecodeData& row)
{
    return GammaTempRecords::Encode(row);
}

StoreStatus SideRecords::CreateGammaTempFile(const QString& path)
{
    return StoreFiles::Rewrite(path, {}, kGammaTempMissing);
}

StoreStatus SideRecords::AppendGammaTempRecord(const QString& path, const GammaDecodeData& row)
{
    return GammaTempRecords::Append(path, row, kGammaTempMissing, kWriteError);
}

DepthSnapshot MakeDepthSnapshot(const DepthState& state, double travel, float holeDepthMark,
                                std::vector<DepthData> records)
{
    DepthSnapshot s;
    s.RefHookLoad = state.RefHookLoad;
    s.HookLoad = state.HookLoad;
    s.BlockHeight = state.BlockHeight;
    s.KellyIn = state.KellyIn;
    s.JointLength = state.JointLength;
    s.BitDepth = state.BitDepth;
    s.HoleDepth = state.HoleDepth;
    s.Travel = travel;
    s.JointValue2 = state.JointValue2;
    s.HoleDepthMark = holeDepthMark;
    s.Records = std::move(records);
    return s;
}
