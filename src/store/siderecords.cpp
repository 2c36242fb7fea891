#include "store/siderecords.h"

#include "base/binaryfile.h"
#include "base/bytecodec.h"
#include "store/storefiles.h"

namespace {
constexpr std::size_t kTextWidth = 20;

const StoreStatus kWriteError = StoreStatus::Fail(QStringLiteral("写文件异常！"));
const StoreStatus kDrillTableMissing = StoreStatus::Fail(QStringLiteral("没有找到钻具表文件!"),
                                                         QStringLiteral("Can not find the drill table data file!"));
const StoreStatus kSnapshotNotCreated = StoreStatus::Fail(QStringLiteral("无法创建深度临时存储文件!"),
                                                          QStringLiteral("Can not create the depth snapshot file!"));
const StoreStatus kSnapshotMissing = StoreStatus::Fail(QStringLiteral("零时存储文件丢失!"));
const StoreStatus kStationsMissingWrite = StoreStatus::Fail(QStringLiteral("没有找到垂深计算参数文件！"));
const StoreStatus kStationsMissingRead = StoreStatus::Fail(
    QStringLiteral("没有找到垂深计算参数文件!"), QStringLiteral("Can not find the hang depth calculation data file!"));
const StoreStatus kGammaTempMissing = StoreStatus::Fail(
    QStringLiteral("没有找到gamma解码临时数据!"), QStringLiteral("Can not find the gamma decode temporary data file!"));

// True when the next n bytes are all in the file; otherwise the reader stops, so a
// value that the file ends inside and every value after it keep their places.
bool Has(ByteReader& r, std::size_t n)
{
    if (r.ok() && r.remaining() >= n)
        return true;
    r.skip(r.remaining() + 1);
    return false;
}

void ReadFloatInto(ByteReader& r, float& place)
{
    if (Has(r, sizeof(float)))
        place = r.f32();
}
} // namespace

std::vector<std::uint8_t> SideRecords::EncodeDrillToolTable(const std::vector<ZJTableCell>& rows,
                                                            float bhaLength, float callTolerance)
{
    ByteWriter w(12 + kDrillRowSize * rows.size());
    w.f32(bhaLength);
    w.f32(callTolerance);
    w.i32(static_cast<std::int32_t>(rows.size()));
    for (const ZJTableCell& c : rows) {
        w.fixedText(c.DrillNumber, kTextWidth);
        w.i32(c.Flag);
        w.f32(c.SingleLength);
        w.f32(c.DrillLength);
        w.f32(c.Depth);
    }
    return w.take();
}

StoreStatus SideRecords::SaveDrillToolTable(const QString& path, const std::vector<ZJTableCell>& rows,
                                            float bhaLength, float callTolerance)
{
    return StoreFiles::Rewrite(path, EncodeDrillToolTable(rows, bhaLength, callTolerance), kDrillTableMissing);
}

StoreStatus SideRecords::LoadDrillToolTable(const QString& path, std::vector<ZJTableCell>& rows,
                                            float& bhaLength, float& callTolerance)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return kDrillTableMissing;
    ParseDrillToolTable(*bytes, rows, bhaLength, callTolerance);
    return StoreStatus::Ok();
}

void SideRecords::ParseDrillToolTable(std::span<const std::uint8_t> bytes, std::vector<ZJTableCell>& rows,
                                      float& bhaLength, float& callTolerance)
{
    ByteReader r(bytes);
    ReadFloatInto(r, bhaLength);
    ReadFloatInto(r, callTolerance);
    // A missing count reads as no rows; a row the file ends inside is not taken.
    const std::int32_t n = Has(r, 4) ? r.i32() : 0;
    for (std::int32_t i = 0; i < n && r.remaining() >= kDrillRowSize; ++i) {
        ZJTableCell c;
        c.DrillNumber = r.fixedText(kTextWidth);
        c.Flag = r.i32();
        c.SingleLength = r.f32();
        c.DrillLength = r.f32();
        c.Depth = r.f32();
        rows.push_back(std::move(c));
    }
}

std::vector<std::uint8_t> SideRecords::EncodeDepthSnapshot(const DepthSnapshot& s)
{
    ByteWriter w(kSnapshotHeaderSize + kSnapshotRecordSize * s.Records.size());
    w.f32(s.RefHookLoad);
    w.f32(s.HookLoad);
    w.f32(s.BlockHeight);
    w.f32(s.KellyIn);
    w.f32(s.JointLength);
    w.f32(s.BitDepth);
    w.f32(s.HoleDepth);
    w.f64(s.Travel);
    w.f32(s.JointValue2);
    w.f32(s.HoleDepthMark);
    w.i32(static_cast<std::int32_t>(s.Records.size()));
    for (const DepthData& d : s.Records) {
        w.f32(d.TVD);
        w.f32(d.Depth);
        w.i32(d.State);
        w.dateTime(d.Time);
    }
    return w.take();
}

StoreStatus SideRecords::SaveDepthSnapshot(const QString& path, const DepthSnapshot& snapshot)
{
    return StoreFiles::Rewrite(path, EncodeDepthSnapshot(snapshot), kSnapshotNotCreated);
}

StoreStatus SideRecords::LoadDepthSnapshot(const QString& path, DepthSnapshot& snapshot)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return kSnapshotMissing;
    ParseDepthSnapshot(*bytes, snapshot);
    return StoreStatus::Ok();
}

void SideRecords::ParseDepthSnapshot(std::span<const std::uint8_t> bytes, DepthSnapshot& s)
{
    ByteReader r(bytes);
    for (float* place : {&s.RefHookLoad, &s.HookLoad, &s.BlockHeight, &s.KellyIn, &s.JointLength, &s.BitDepth,
                         &s.HoleDepth})
        ReadFloatInto(r, *place);
    if (Has(r, sizeof(double)))
        s.Travel = r.f64();
    ReadFloatInto(r, s.JointValue2);
    ReadFloatInto(r, s.HoleDepthMark);
    const std::int32_t n = Has(r, 4) ? r.i32() : 0;
    s.Records.clear();
    for (std::int32_t i = 0; i < n && r.remaining() >= kSnapshotRecordSize; ++i) {
        DepthData d;
        d.TVD = r.f32();
        d.Depth = r.f32();
        d.State = r.i32();
        d.Time = r.dateTime();
        s.Records.push_back(d);
    }
}

StoreStatus SideRecords::CreateVerticalDepthFile(const QString& path)
{
    return StoreFiles::Rewrite(path, {}, kStationsMissingWrite);
}

StoreStatus SideRecords::AppendSurveyStation(const QString& path, const CalcVeticalDepth& station)
{
    ByteWriter w(kStationSize);
    w.f32(station.MD);
    w.f32(station.Inclination);
    w.f32(station.Azimuth);
    return StoreFiles::Append(path, w.data(), kStationsMissingWrite, kWriteError);
}

StoreStatus SideRecords::LoadSurveyStations(const QString& path, std::vector<CalcVeticalDepth>& out)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return kStationsMissingRead;
    ParseSurveyStations(*bytes, out);
    return StoreStatus::Ok();
}

void SideRecords::ParseSurveyStations(std::span<const std::uint8_t> bytes, std::vector<CalcVeticalDepth>& out)
{
    ByteReader r(bytes);
    while (r.remaining() >= kStationSize) {
        CalcVeticalDepth s;
        s.MD = r.f32();
        s.Inclination = r.f32();
        s.Azimuth = r.f32();
        out.push_back(s);
    }
}

std::vector<std::uint8_t> SideRecords::EncodeGammaTemp(const GammaDecodeData& row)
{
    ByteWriter w(kGammaTempRecordSize);
    w.fixedText(row.State, kTextWidth);
    w.dateTime(row.Time);
    w.f32(row.Depth);
    w.f32(row.Cnt);
    w.f32(row.API);
    w.f32(row.Sample);
    w.i32(row.Validate);
    return w.take();
}

StoreStatus SideRecords::CreateGammaTempFile(const QString& path)
{
    return StoreFiles::Rewrite(path, {}, kGammaTempMissing);
}

StoreStatus SideRecords::AppendGammaTempRecord(const QString& path, const GammaDecodeData& row)
{
    return StoreFiles::Append(path, EncodeGammaTemp(row), kGammaTempMissing, kWriteError);
}
