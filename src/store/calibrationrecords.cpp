#include "store/calibrationrecords.h"

#include "base/binaryfile.h"
#include "base/bytecodec.h"
#include "store/storefiles.h"

#include <limits>

namespace {
constexpr std::size_t kTextWidth = 20;

const StoreStatus kJobFileMissing = StoreStatus::Fail(QStringLiteral("找不到当前数据文件!"),
                                                      QStringLiteral("Can not find the current data file!"));
const StoreStatus kJobFileMissingLoad = StoreStatus::Fail(QStringLiteral("找不到当前数据文件!"),
                                                          QStringLiteral("Can't find current data files!"));
const StoreStatus kWriteError = StoreStatus::Fail(QStringLiteral("写文件异常！"));
const StoreStatus kSectionCountError = StoreStatus::Fail(QStringLiteral("读取错误！"));
const StoreStatus kTooManyPoints = StoreStatus::Fail(
    QStringLiteral("钩载标定点超过%1个，不能保存到数据文件!").arg(CalibrationRecords::kMaxSectionPoints),
    QStringLiteral("More than %1 hook load calibration points, they cannot be saved to the data file!")
        .arg(CalibrationRecords::kMaxSectionPoints));
const StoreStatus kHookListMissing = StoreStatus::Fail(QStringLiteral("没有找到井深参数文件!"),
                                                       QStringLiteral("Find no well depth parameter file!"));
const StoreStatus kWinchListMissing = StoreStatus::Fail(
    QStringLiteral("没有找到绞车标定文件!"), QStringLiteral("Can not find the winch calibration data file!"));
const StoreStatus kHookListNotFound = StoreStatus::Fail(
    QStringLiteral("没有找到钩载标定数据!"), QStringLiteral("Can not find the hook load calibration data file!"));
const StoreStatus kWinchListNotFound = StoreStatus::Fail(
    QStringLiteral("没有找到绞车标定数据!"), QStringLiteral("Can not find the winch calibration data file!"));
const StoreStatus kListCountError =
    StoreStatus::Fail(QStringLiteral("读取错误!"), QStringLiteral("Read files error!"));

enum class RecordRead { Whole, End, Broken };

void WriteHead(ByteWriter& w, const QString& team, const QString& well, const KoraDateTime& date)
{
    w.fixedText(team, kTextWidth);
    w.fixedText(well, kTextWidth);
    w.dateTime(date);
}

// One hook-load record. A header cut short is the end of the data; a point count
// that is negative, above `maxPoints` or beyond the bytes left breaks the record.
RecordRead ReadHookLoad(ByteReader& r, HookLoadBiaoDing& calib, std::int64_t maxPoints)
{
    if (r.remaining() < CalibrationRecords::kHookLoadHeaderSize)
        return RecordRead::End;
    HookLoadBiaoDing c;
    c.TeamNo = r.fixedText(kTextWidth);
    c.WellNo = r.fixedText(kTextWidth);
    c.Date = r.dateTime();
    c.Range = r.f32();
    c.UnderloadLimit = r.f32();
    c.OverloadLimit = r.f32();
    const std::int32_t n = r.i32();
    if (n < 0 || n > maxPoints || static_cast<std::size_t>(n) > r.remaining() / CalibrationRecords::kPointSize)
        return RecordRead::Broken;
    c.Points.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        GouazaiData p;
        p.HookLoad = r.f32();
        p.SampleValue = r.f32();
        c.Points.push_back(p);
    }
    calib = std::move(c);
    return RecordRead::Whole;
}

RecordRead ReadWinch(ByteReader& r, JCCSBDF& calib)
{
    if (r.remaining() < CalibrationRecords::kWinchRecordSize)
        return RecordRead::End;
    calib.TeamNo = r.fixedText(kTextWidth);
    calib.WellNo = r.fixedText(kTextWidth);
    calib.Date = r.dateTime();
    calib.RopeDiameter = r.f32();
    calib.FirstLayerTurns = r.f32();
    calib.TurnsPerLayer = r.f32();
    calib.Circumference = r.f32();
    calib.Lines = r.f32();
    for (float& c : calib.LayerCircumference)
        c = r.f32();
    return RecordRead::Whole;
}
} // namespace

std::vector<std::uint8_t> CalibrationRecords::Encode(const HookLoadBiaoDing& calib)
{
    ByteWriter w(kHookLoadHeaderSize + kPointSize * calib.Points.size());
    WriteHead(w, calib.TeamNo, calib.WellNo, calib.Date);
    w.f32(calib.Range);
    w.f32(calib.UnderloadLimit);
    w.f32(calib.OverloadLimit);
    w.i32(static_cast<std::int32_t>(calib.Points.size()));
    for (const GouazaiData& p : calib.Points) {
        w.f32(p.HookLoad);
        w.f32(p.SampleValue);
    }
    return w.take();
}

std::vector<std::uint8_t> CalibrationRecords::Encode(const JCCSBDF& calib)
{
    ByteWriter w(kWinchRecordSize);
    WriteHead(w, calib.TeamNo, calib.WellNo, calib.Date);
    w.f32(calib.RopeDiameter);
    w.f32(calib.FirstLayerTurns);
    w.f32(calib.TurnsPerLayer);
    w.f32(calib.Circumference);
    w.f32(calib.Lines);
    for (float c : calib.LayerCircumference)
        w.f32(c);
    return w.take();
}

StoreStatus CalibrationRecords::SaveHookLoadSection(const QString& jobFile, const HookLoadBiaoDing& calib)
{
    // More points would run into the drawworks section.
    if (calib.Points.size() > static_cast<std::size_t>(kMaxSectionPoints))
        return kTooManyPoints;
    return StoreFiles::WriteSection(jobFile, kHookLoadSection, Encode(calib), kJobFileMissing, kWriteError);
}

StoreStatus CalibrationRecords::LoadHookLoadSection(const QString& jobFile, HookLoadBiaoDing& calib)
{
    const auto bytes = StoreFiles::ReadSection(jobFile, kHookLoadSection,
                                               kHookLoadHeaderSize + kPointSize * kMaxSectionPoints);
    if (!bytes)
        return kJobFileMissingLoad;
    ByteReader r(*bytes);
    switch (ReadHookLoad(r, calib, kMaxSectionPoints)) {
    case RecordRead::Whole: return StoreStatus::Ok();
    case RecordRead::End: return StoreStatus::Silent();
    case RecordRead::Broken: break;
    }
    return kSectionCountError;
}

StoreStatus CalibrationRecords::SaveWinchSection(const QString& jobFile, const JCCSBDF& calib)
{
    return StoreFiles::WriteSection(jobFile, kWinchSection, Encode(calib), kJobFileMissing, kWriteError);
}

StoreStatus CalibrationRecords::LoadWinchSection(const QString& jobFile, JCCSBDF& calib)
{
    const auto bytes = StoreFiles::ReadSection(jobFile, kWinchSection, kWinchRecordSize);
    if (!bytes)
        return kJobFileMissing;
    ByteReader r(*bytes);
    return ReadWinch(r, calib) == RecordRead::Whole ? StoreStatus::Ok() : StoreStatus::Silent();
}

StoreStatus CalibrationRecords::CreateHookLoadList(const QString& path, const HookLoadBiaoDing& calib)
{
    return StoreFiles::Rewrite(path, Encode(calib), kHookListMissing);
}

StoreStatus CalibrationRecords::AppendHookLoadList(const QString& path, const HookLoadBiaoDing& calib)
{
    return StoreFiles::Append(path, Encode(calib), kHookListMissing, kWriteError);
}

StoreStatus CalibrationRecords::LoadHookLoadList(const QString& path, std::vector<HookLoadBiaoDing>& out)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return kHookListNotFound;
    return ParseHookLoadList(*bytes, out);
}

StoreStatus CalibrationRecords::CreateWinchList(const QString& path, const JCCSBDF& calib)
{
    return StoreFiles::Rewrite(path, Encode(calib), kWinchListMissing);
}

StoreStatus CalibrationRecords::AppendWinchList(const QString& path, const JCCSBDF& calib)
{
    return StoreFiles::Append(path, Encode(calib), kWinchListMissing, kWriteError);
}

StoreStatus CalibrationRecords::LoadWinchList(const QString& path, std::vector<JCCSBDF>& out)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return kWinchListNotFound;
    ParseWinchList(*bytes, out);
    return StoreStatus::Ok();
}

StoreStatus CalibrationRecords::ParseHookLoadList(std::span<const std::uint8_t> bytes,
                                                  std::vector<HookLoadBiaoDing>& out)
{
    ByteReader r(bytes);
    for (;;) {
        HookLoadBiaoDing calib;
        switch (ReadHookLoad(r, calib, std::numeric_limits<std::int32_t>::max())) {
        case RecordRead::Whole: out.push_back(std::move(calib)); break;
        case RecordRead::End: return StoreStatus::Ok();
        case RecordRead::Broken: return kListCountError;
        }
    }
}

void CalibrationRecords::ParseWinchList(std::span<const std::uint8_t> bytes, std::vector<JCCSBDF>& out)
{
    ByteReader r(bytes);
    JCCSBDF calib;
    while (ReadWinch(r, calib) == RecordRead::Whole)
        out.push_back(calib);
}
