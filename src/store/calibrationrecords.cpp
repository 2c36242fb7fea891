/*
 * Reads and writes hook-load and drawworks calibrations in two places: a fixed section of the job
 * file and history list files. Each save encodes a record through its field layout and hands the
 * bytes to StoreFiles. Each load decodes into a scratch record and copies it into the caller's
 * record only after the record decoded whole and passed the finite-number check. Hook-load records
 * grow with their point count, so their lists are parsed by a local loop. Drawworks records have
 * one fixed size and go through FixedRecordFile.
 */
#include "store/calibrationrecords.h"

#include "base/binaryfile.h"
#include "base/bytecodec.h"
#include "store/storefiles.h"

#include <algorithm>

namespace
{
// kJobFileMissing serves both section saves and LoadWinchSection; the next status differs only in
// its English wording and is used by LoadHookLoadSection alone.
const StoreStatus kJobFileMissing = StoreStatus::Fail(QStringLiteral("找不到当前数据文件!"),
                                                      QStringLiteral("Can not find the current data file!"));
const StoreStatus kJobFileMissingLoad = StoreStatus::Fail(QStringLiteral("找不到当前数据文件!"),
                                                          QStringLiteral("Can't find current data files!"));
const StoreStatus kWriteError =
    StoreStatus::Fail(QStringLiteral("写文件异常！"), QStringLiteral("Save data file abnormal!"));
const StoreStatus kSectionCountError = StoreStatus::Fail(QStringLiteral("读取错误！"));
// The limit is formatted into both texts once, when this status is initialised.
const StoreStatus kTooManyPoints = StoreStatus::Fail(
    QStringLiteral("钩载标定点超过%1个，不能保存到数据文件!").arg(CalibrationRecords::kMaxSectionPoints),
    QStringLiteral("More than %1 hook load calibration points, they cannot be saved to the data file!")
        .arg(CalibrationRecords::kMaxSectionPoints));
// The two Missing statuses are the failures of Create and Append; the two NotFound ones feed
// CannotOpenStatus in the list loaders.
const StoreStatus kHookListMissing = StoreStatus::Fail(QStringLiteral("没有找到井深参数文件!"),
                                                       QStringLiteral("Find no well depth parameter file!"));
const StoreStatus kWinchListMissing = StoreStatus::Fail(
    QStringLiteral("没有找到绞车标定文件!"), QStringLiteral("Can not find the winch calibration data file!"));
const StoreStatus kHookListNotFound =
    StoreStatus::Fail(QStringLiteral("没有找到钩载标定数据!"),
                      QStringLiteral("Can not find the hook load calibration data file!"));
const StoreStatus kWinchListNotFound = StoreStatus::Fail(
    QStringLiteral("没有找到绞车标定数据!"), QStringLiteral("Can not find the winch calibration data file!"));
const StoreStatus kListCountError =
    StoreStatus::Fail(QStringLiteral("读取错误!"), QStringLiteral("Read files error!"));

using WinchRecords = FixedRecordFile<JCCSBDFLayout>;

// A job file that is there but cannot be read (a folder, no permission) is said as such.
StoreStatus CannotOpenJobFile(const QString& jobFile, const StoreStatus& missing)
{
    // Only the bilingual message of `missing` is used; the result is a new failure built from the
    // returned text.
    const BilingualText text = CannotOpenFileText(jobFile, missing.message);
    return StoreStatus::Fail(text.zh, text.en);
}

// Whole means a record decoded completely; End means the bytes stopped before a record was
// complete, including when no bytes are left; Broken means the stored point count cannot be
// honoured.
enum class RecordRead { Whole, End, Broken };

// One hook-load record. A header cut short is the end of the data; a point count
// that is negative or beyond the bytes left breaks the record.
RecordRead ReadHookLoad(ByteReader& r, HookLoadBiaoDing& calib)
{
    // Decoding into a local keeps a half-read record from ever reaching `calib`.
    HookLoadBiaoDing c;
    const FieldReader f = DecodeFields<HookLoadBiaoDingLayout>(r, c);
    if (f.Broken())
        return RecordRead::Broken;
    if (!f.Complete())
        return RecordRead::End;
    calib = std::move(c);
    return RecordRead::Whole;
}

// A section whose numbers are not all finite is refused like one out of range.
template <class L> StoreStatus FiniteOrRefused(qint64 section, const typename L::Record& calib)
{
    // FirstNonFinite names the first field that is not finite, and RejectNonFinite turns that and
    // the section offset into the verdict whose message is copied into the status.
    const SectionLoad s = RejectNonFinite(section, FirstNonFinite<L>(calib));
    return s.Ok ? StoreStatus::Ok() : StoreStatus::Fail(s.Message.zh, s.Message.en);
}
// A whole list in its disk form, records back to back.
template <class R> std::vector<std::uint8_t> EncodeAll(std::span<const R> list)
{
    // An empty list yields no bytes, so a rewrite from it leaves an empty file.
    std::vector<std::uint8_t> bytes;
    for (const R& calib : list) {
        const std::vector<std::uint8_t> record = CalibrationRecords::Encode(calib);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}
} // namespace

// The header fields come first, then each point, so the length is kHookLoadHeaderSize + kPointSize
// * n.
std::vector<std::uint8_t> CalibrationRecords::Encode(const HookLoadBiaoDing& calib)
{
    return EncodeFields<HookLoadBiaoDingLayout>(calib);
}

std::vector<std::uint8_t> CalibrationRecords::Encode(const JCCSBDF& calib)
{
    return WinchRecords::Encode(calib);
}

StoreStatus CalibrationRecords::SaveHookLoadSection(const QString& jobFile, const HookLoadBiaoDing& calib)
{
    // More points would run into the drawworks section.
    if (calib.Points.size() > static_cast<std::size_t>(kMaxSectionPoints))
        return kTooManyPoints;
    // The record is written at the section offset inside the existing job file; it must fit the
    // section, which the check above ensures.
    return StoreFiles::WriteSection(jobFile, kHookLoadSection, Encode(calib), kJobFileMissing, kWriteError);
}

StoreStatus CalibrationRecords::LoadHookLoadSection(const QString& jobFile, HookLoadBiaoDing& calib)
{
    // At most one header plus kMaxSectionPoints points are read. With the 68-byte header and
    // 8-byte points given in the header file, and 503 points, that is 68 + 8 * 503 = 4092 bytes.
    // An empty optional means the job file could not be opened.
    const auto bytes = StoreFiles::ReadSection(jobFile, kHookLoadSection,
                                               kHookLoadHeaderSize + kPointSize * kMaxSectionPoints);
    return bytes ? DecodeHookLoadSection(*bytes, calib) : CannotOpenJobFile(jobFile, kJobFileMissingLoad);
}

StoreStatus CalibrationRecords::DecodeHookLoadSection(std::span<const std::uint8_t> bytes,
                                                      HookLoadBiaoDing& calib)
{
    // Points beyond the section's room would lie in the drawworks section.
    ByteReader r(bytes.first(std::min(bytes.size(), kHookLoadHeaderSize + kPointSize * kMaxSectionPoints)));
    HookLoadBiaoDing c;
    switch (ReadHookLoad(r, c)) {
    case RecordRead::Whole:
        break;
    case RecordRead::End:
        // A header cut short means the section lies beyond the end of the file, which fails
        // without a message.
        return StoreStatus::Silent();
    case RecordRead::Broken:
        return kSectionCountError;
    }
    // The status tests true only when it is Ok, so `calib` keeps its old value on a refusal.
    const StoreStatus finite = FiniteOrRefused<HookLoadBiaoDingLayout>(kHookLoadSection, c);
    if (finite)
        calib = std::move(c);
    return finite;
}

StoreStatus CalibrationRecords::SaveWinchSection(const QString& jobFile, const JCCSBDF& calib)
{
    // Unlike the hook-load save, no size check is needed, because the drawworks record has one
    // fixed length.
    return StoreFiles::WriteSection(jobFile, kWinchSection, Encode(calib), kJobFileMissing, kWriteError);
}

StoreStatus CalibrationRecords::LoadWinchSection(const QString& jobFile, JCCSBDF& calib)
{
    // Exactly one record's worth of bytes is asked for, since the layout has no variable part.
    const auto bytes = StoreFiles::ReadSection(jobFile, kWinchSection, kWinchRecordSize);
    return bytes ? DecodeWinchSection(*bytes, calib) : CannotOpenJobFile(jobFile, kJobFileMissing);
}

StoreStatus CalibrationRecords::DecodeWinchSection(std::span<const std::uint8_t> bytes, JCCSBDF& calib)
{
    ByteReader r(bytes);
    JCCSBDF c;
    // The drawworks layout has no point list, so an incomplete read is the only way decoding can
    // fail here.
    if (!DecodeFields<JCCSBDFLayout>(r, c).Complete())
        return StoreStatus::Silent();
    const StoreStatus finite = FiniteOrRefused<JCCSBDFLayout>(kWinchSection, c);
    if (finite)
        calib = std::move(c);
    return finite;
}

StoreStatus CalibrationRecords::CreateHookLoadList(const QString& path, const HookLoadBiaoDing& calib)
{
    // Create replaces whatever the file held with this single record.
    return StoreFiles::Rewrite(path, Encode(calib), kHookListMissing);
}

StoreStatus CalibrationRecords::AppendHookLoadList(const QString& path, const HookLoadBiaoDing& calib)
{
    return StoreFiles::Append(path, Encode(calib), kHookListMissing, kWriteError);
}

StoreStatus CalibrationRecords::LoadHookLoadList(const QString& path, std::vector<HookLoadBiaoDing>& out)
{
    // Files over kMaxHookLoadListBytes are refused before any byte is parsed: 10,000 records of
    // 4092 bytes each, or 40,920,000 bytes. The lambda appends into the caller's `out`.
    return LoadRecordFile(
        path, CannotOpenStatus(path, kHookListNotFound),
        [&out](std::span<const std::uint8_t> bytes) { return ParseHookLoadList(bytes, out); },
        kMaxHookLoadListBytes);
}

StoreStatus CalibrationRecords::CreateWinchList(const QString& path, const JCCSBDF& calib)
{
    return StoreFiles::Rewrite(path, Encode(calib), kWinchListMissing);
}

StoreStatus CalibrationRecords::AppendWinchList(const QString& path, const JCCSBDF& calib)
{
    // FixedRecordFile appends one encoded record of kWinchRecordSize bytes.
    return WinchRecords::Append(path, calib, kWinchListMissing, kWriteError);
}

StoreStatus CalibrationRecords::LoadWinchList(const QString& path, std::vector<JCCSBDF>& out)
{
    // The cap is 10,000 records of 112 bytes each, or 1,120,000 bytes.
    return WinchRecords::Load(path, out, CannotOpenStatus(path, kWinchListNotFound), kMaxWinchListBytes);
}

StoreStatus CalibrationRecords::RewriteHookLoadList(const QString& path, std::span<const HookLoadBiaoDing> list)
{
    // Records are concatenated in span order and written as the new file in one step.
    return StoreFiles::Rewrite(path, EncodeAll(list), kWriteError);
}

StoreStatus CalibrationRecords::RewriteWinchList(const QString& path, std::span<const JCCSBDF> list)
{
    return StoreFiles::Rewrite(path, EncodeAll(list), kWriteError);
}

RecordParse CalibrationRecords::ParseHookLoadList(std::span<const std::uint8_t> bytes,
                                                  std::vector<HookLoadBiaoDing>& out)
{
    // Records are read back to back until one is cut short or broken.
    ByteReader r(bytes);
    for (;;) {
        HookLoadBiaoDing calib;
        // The start of each attempt is kept so the bytes of a record cut short can be counted.
        const std::size_t start = r.pos();
        switch (ReadHookLoad(r, calib)) {
        case RecordRead::Whole:
            out.push_back(std::move(calib));
            break;
        case RecordRead::End:
            // A record with two points takes 68 + 16 = 84 bytes. In a 100-byte file it is read,
            // then the 16 bytes left cannot hold a header, so 16 is returned as ignored.
            return {StoreStatus::Ok(), bytes.size() - start};
        case RecordRead::Broken:
            // Records read before the broken one stay in `out`; the ignored count is reported as
            // 0.
            return {kListCountError, 0};
        }
    }
}

std::size_t CalibrationRecords::ParseWinchList(std::span<const std::uint8_t> bytes, std::vector<JCCSBDF>& out)
{
    // Returns the number of trailing bytes that do not make a whole record.
    return WinchRecords::Parse(bytes, out);
}
