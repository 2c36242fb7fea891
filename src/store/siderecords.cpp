/*
 * Reads and writes the files kept beside a job: the drill tool table, the depth snapshot, the
 * survey stations for vertical depth and the gamma decode temporary file. Fixed-size records go
 * through FixedRecordFile over their layouts. Whole-file saves go through StoreFiles::Rewrite and
 * single records through Append, each with its own failure status. The depth snapshot is the most
 * structured of these: a head, a counted list of records, then optional tagged blocks. A tag this
 * code does not know is stepped over by its length.
 */
#include "store/siderecords.h"

#include "base/binaryfile.h"
#include "store/recordfile.h"

#include <algorithm>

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
// Said of a create or an append that failed, with why after it: not "not found".
const StoreStatus kStationsMissingWrite =
    StoreStatus::Fail(QStringLiteral("垂深计算参数文件无法写入！"),
                      QStringLiteral("Can not write the hang depth calculation data file!"));
// This status is only for reads, through CannotOpenStatus, so a missing file reads as not found
// while a failed write reads as cannot write.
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
    // The buffer is sized once, up front, for the head and every row.
    ByteWriter w(DrillToolTableHeadLayout::kSize + kDrillRowSize * rows.size());
    FieldWriter head(w);
    // The count written is the number of rows given, and the reader uses it as the most rows it
    // will take.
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
    // The file is capped at kMaxDrillTableBytes, and CannotOpenStatus tells an unreadable path
    // apart from a missing one.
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

namespace
{
// This is the tag of the unwritten-records block. Every block tag is negative, and the older form
// starts with a positive count, so a tag is never taken for that count.
constexpr std::int32_t kUnwrittenBlock = -1;
constexpr std::size_t kBlockHeadSize = 8;    // tag, length
// The payload head of that block is an 8-byte place followed by a 4-byte count.
constexpr std::size_t kUnwrittenHeadSize = 12; // offset, count
// This is written as the place when UnwrittenAt is empty, and is read back as no place.
constexpr qint64 kPlaceUnknown = -1;
constexpr std::int32_t kGammaStampBlock = -0x4753; // negative: never a count of unwritten records
constexpr std::size_t kGammaStampSize = SideRecords::kGammaStampSize;
constexpr std::int32_t kPendingBlock = -0x504B; // negative: never a count of unwritten records
constexpr std::int32_t kNextJointDueFlag = 1;
constexpr std::int32_t kCorrectionFlag = 2;
constexpr std::int32_t kGammaFromFlag = 4;
constexpr std::size_t kPendingHeadSize = 12; // flags, correction, gamma rows stamped

// The low 32 bits go first and then the high ones, the order GetI64 reads them back in. Going
// through uint64 keeps the bits of a negative value, so -1 comes back as -1.
void PutI64(ByteWriter& w, qint64 v)
{
    w.u32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
    w.u32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
}

qint64 GetI64(ByteReader& r)
{
    const std::uint64_t low = r.u32();
    // The low word is read in its own statement, so it is always taken before the high one.
    return static_cast<qint64>(low | static_cast<std::uint64_t>(r.u32()) << 32);
}

// One block of the unwritten records; false when its payload is not one.
bool ParseUnwrittenBlock(std::span<const std::uint8_t> payload, DepthSnapshot& s)
{
    if (payload.size() < kUnwrittenHeadSize)
        return false;
    ByteReader r(payload);
    const qint64 at = GetI64(r);
    const std::int32_t m = r.i32();
    // A place below -1, a count of 0 or less, or records that do not exactly fill the payload each
    // reject the block. With 3 records, the payload must be 12 + 3 × kSnapshotRecordSize bytes.
    if (at < kPlaceUnknown || m <= 0
        || static_cast<std::size_t>(m) * SideRecords::kSnapshotRecordSize != r.remaining())
        return false;
    // Records are appended to s.Unwritten; the caller clears it both before the parse and after a
    // failed one.
    SnapshotRecords::Parse(r, s.Unwritten, static_cast<std::size_t>(m));
    if (at != kPlaceUnknown)
        s.UnwrittenAt = at;
    return true;
}

// The gamma stamps block; false when its payload is not one.
bool ParseGammaStampBlock(std::span<const std::uint8_t> payload, DepthSnapshot& s)
{
    if (payload.size() < 4)
        return false;
    ByteReader r(payload);
    const std::int32_t m = r.i32();
    // Each stamp is a row id, a time and a depth in kGammaStampSize bytes, and the count must fill
    // the payload exactly.
    if (m <= 0 || static_cast<std::size_t>(m) * kGammaStampSize != r.remaining())
        return false;
    for (std::int32_t i = 0; i < m; ++i) {
        GammaDepthStamp stamp;
        stamp.RowId = GetI64(r);
        stamp.Time = r.dateTime();
        stamp.Depth = r.f32();
        s.GammaStamps.push_back(stamp);
    }
    return true;
}

// The pending block; false when its payload is not one.
bool ParsePendingBlock(std::span<const std::uint8_t> payload, DepthSnapshot& s)
{
    // After its 12-byte head the block may hold at most kMaxJobPathBytes of job path, the same cap
    // EncodeDepthSnapshot cuts the path to.
    if (payload.size() < kPendingHeadSize
        || payload.size() - kPendingHeadSize > static_cast<std::size_t>(SideRecords::kMaxJobPathBytes))
        return false;
    ByteReader r(payload);
    const std::int32_t flags = r.i32();
    const float correction = r.f32();
    const std::int32_t gammaFrom = r.i32();
    s.NextJointDue = (flags & kNextJointDueFlag) != 0;
    // The correction and the gamma row are taken only when their flag is set, so a 0 written for
    // an empty optional is not read back as a value; a negative gamma row is dropped.
    if (flags & kCorrectionFlag)
        s.NextJointCorrection = correction;
    if ((flags & kGammaFromFlag) && gammaFrom >= 0)
        s.NextJointGammaFrom = gammaFrom;
    // The job path is the whole rest of the payload, read as UTF-8 with no terminator.
    const auto path = r.bytes(r.remaining());
    s.Job = QString::fromUtf8(reinterpret_cast<const char*>(path.data()), static_cast<qsizetype>(path.size()));
    return true;
}

bool HasPendingBlock(const DepthSnapshot& s)
{
    // The pending block is written only for a joint due or a job path; a correction or gamma row
    // with neither of these is not saved.
    return s.NextJointDue || !s.Job.isEmpty();
}

bool HasStateBlock(const DepthSnapshot& s)
{
    // The state block is left out when all its values are 0, since the reader resets them to 0
    // when it finds no state block.
    return s.RecordsBeforeHoleEntry != 0 || s.NextJointRow != 0 || s.NextJointRows != 0 || s.NextJointLength != 0.0f;
}

// The state block's values: those a shorter block lacks read as 0, what a longer
// one adds after them is skipped.
void ParseStatePayload(std::span<const std::uint8_t> payload, DepthSnapshot& s)
{
    std::vector<std::uint8_t> values(payload.begin(), payload.end());
    // Padding with zeros to kSize lets one decode serve a block of any length. A block shorter
    // than kSize marks NextJointLength as not known.
    values.resize(std::max(values.size(), DepthSnapshotStateLayout::kSize), 0);
    ByteReader body(values);
    DecodeFields<DepthSnapshotStateLayout>(body, s);
    s.NextJointLengthKnown = payload.size() >= DepthSnapshotStateLayout::kSize;
}
} // namespace

std::vector<std::uint8_t> SideRecords::EncodeDepthSnapshot(const DepthSnapshot& s)
{
    // Each optional block is sized only when it will be written, so the writer is reserved exactly
    // once. For example, two unwritten records need 8 + 12 + 2 × kSnapshotRecordSize bytes.
    const std::size_t unwrittenPayload = kUnwrittenHeadSize + kSnapshotRecordSize * s.Unwritten.size();
    const std::size_t unwritten = s.Unwritten.empty() ? 0 : kBlockHeadSize + unwrittenPayload;
    const std::size_t state = HasStateBlock(s) ? kSnapshotStateBlockSize : 0;
    const std::size_t stampsPayload = 4 + kGammaStampSize * s.GammaStamps.size();
    const std::size_t stamps = s.GammaStamps.empty() ? 0 : kBlockHeadSize + stampsPayload;
    // The path is cut to kMaxJobPathBytes, the most ParsePendingBlock accepts.
    const QByteArray job = s.Job.toUtf8().left(static_cast<qsizetype>(kMaxJobPathBytes));
    const std::size_t pendingPayload = kPendingHeadSize + static_cast<std::size_t>(job.size());
    const std::size_t pending = HasPendingBlock(s) ? kBlockHeadSize + pendingPayload : 0;
    ByteWriter w(kSnapshotHeaderSize + kSnapshotRecordSize * s.Records.size() + unwritten + state + stamps + pending);
    FieldWriter head(w);
    DepthSnapshotHeadLayout::Visit(head, s);
    // The Records count comes right after the head, and the reader checks it against the bytes
    // left before it takes any record.
    w.i32(static_cast<std::int32_t>(s.Records.size()));
    for (const DepthData& d : s.Records)
        SnapshotRecords::Write(w, d);
    if (!s.Unwritten.empty()) {
        // Blocks are written as unwritten, state, stamps, then pending. The reader switches on
        // each tag, so it accepts them in any order.
        w.i32(kUnwrittenBlock);
        w.i32(static_cast<std::int32_t>(unwrittenPayload));
        // An unknown place is written as -1.
        PutI64(w, s.UnwrittenAt.value_or(kPlaceUnknown));
        w.i32(static_cast<std::int32_t>(s.Unwritten.size()));
        for (const DepthData& d : s.Unwritten)
            SnapshotRecords::Write(w, d);
    }
    if (state != 0) {
        w.i32(DepthSnapshotStateLayout::kTag);
        w.i32(static_cast<std::int32_t>(DepthSnapshotStateLayout::kSize));
        FieldWriter values(w);
        DepthSnapshotStateLayout::Visit(values, s);
    }
    if (stamps != 0) {
        w.i32(kGammaStampBlock);
        w.i32(static_cast<std::int32_t>(stampsPayload));
        w.i32(static_cast<std::int32_t>(s.GammaStamps.size()));
        for (const GammaDepthStamp& stamp : s.GammaStamps) {
            PutI64(w, stamp.RowId);
            w.dateTime(stamp.Time);
            w.f32(stamp.Depth);
        }
    }
    if (pending != 0) {
        w.i32(kPendingBlock);
        w.i32(static_cast<std::int32_t>(pendingPayload));
        // The flags record which optionals hold values, so the 0 placeholders written below are
        // not read back as values.
        w.i32((s.NextJointDue ? kNextJointDueFlag : 0) | (s.NextJointCorrection ? kCorrectionFlag : 0)
              | (s.NextJointGammaFrom ? kGammaFromFlag : 0));
        w.f32(s.NextJointCorrection.value_or(0.0f));
        w.i32(s.NextJointGammaFrom.value_or(0));
        w.bytes(std::span(reinterpret_cast<const std::uint8_t*>(job.constData()), static_cast<std::size_t>(job.size())));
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
            // The parse works on a copy, so a damaged file leaves the caller's snapshot exactly as
            // it was.
            DepthSnapshot s = snapshot;
            if (const std::optional<std::size_t> rest = ParseDepthSnapshot(bytes, s)) {
                snapshot = std::move(s);
                return RecordParse{StoreStatus::Ok(), *rest};
            }
            const BilingualText damaged = DamagedFileText(path);
            // A damaged file reports no ignored bytes, because the status already fails.
            return RecordParse{StoreStatus::Fail(damaged.zh, damaged.en), 0};
        },
        kMaxSnapshotBytes);
}

std::optional<std::size_t> SideRecords::ParseDepthSnapshot(std::span<const std::uint8_t> bytes, DepthSnapshot& s)
{
    ByteReader r(bytes);
    const FieldReader f = DecodeFields<DepthSnapshotHeadLayout>(r, s);
    // A short head, or no room left for the record count, makes the whole file damaged.
    if (!f.Complete() || r.remaining() < 4)
        return std::nullopt;
    const std::int32_t n = r.i32();
    // n is checked against the room left before any record is read. For example, with room for 2
    // records, n = 3 fails.
    if (n < 0 || static_cast<std::size_t>(n) > r.remaining() / kSnapshotRecordSize)
        return std::nullopt;
    // Everything the blocks may set is reset once the count is known to be good, so no value from
    // the copy passed in survives a load. NextJointLengthKnown starts true because a file without
    // a state block means all zeros.
    s.Records.clear();
    s.Unwritten.clear();
    s.UnwrittenAt.reset();
    s.RecordsBeforeHoleEntry = s.NextJointRow = s.NextJointRows = 0;
    s.GammaStamps.clear();
    s.NextJointLength = 0.0f;
    s.NextJointLengthKnown = true;
    s.NextJointDue = false;
    s.NextJointCorrection.reset();
    s.NextJointGammaFrom.reset();
    s.Job.clear();
    SnapshotRecords::Parse(r, s.Records, static_cast<std::size_t>(n));
    // Fewer than 4 bytes after the records cannot start either tail form, so they are returned as
    // ignored.
    if (r.remaining() < 4)
        return r.remaining();
    // The older form: the unwritten records as the exact rest of the file, no offset.
    {
        // A second reader peeks at the tail without moving r, so if the older form does not match,
        // block parsing starts from the same place.
        ByteReader tail(bytes.subspan(r.pos()));
        const std::int32_t m = tail.i32();
        // The older form is a positive count that exactly fills the rest; a block's negative tag
        // never matches it.
        if (m > 0 && static_cast<std::size_t>(m) * kSnapshotRecordSize == tail.remaining()) {
            SnapshotRecords::Parse(tail, s.Unwritten, static_cast<std::size_t>(m));
            return std::size_t{0};
        }
    }
    // Blocks, as long as they are whole; what follows the last whole one is ignored.
    while (r.remaining() >= kBlockHeadSize) {
        ByteReader head(bytes.subspan(r.pos()));
        const std::int32_t tag = head.i32();
        const std::int32_t length = head.i32();
        // A non-negative tag, a negative length or a payload running past the end stops the loop,
        // and those bytes come back as ignored.
        if (tag >= 0 || length < 0 || static_cast<std::size_t>(length) > head.remaining())
            break;
        const auto payload = head.bytes(static_cast<std::size_t>(length));
        // Each known block first clears what it sets, so a later block with the same tag replaces
        // an earlier one, and a malformed block leaves its fields empty.
        if (tag == kUnwrittenBlock) {
            s.Unwritten.clear();
            s.UnwrittenAt.reset();
            if (!ParseUnwrittenBlock(payload, s)) {
                s.Unwritten.clear();
                s.UnwrittenAt.reset();
                // A malformed unwritten block stops the reading, while bad stamps or pending
                // blocks are only dropped and reading goes on.
                break;
            }
        } else if (tag == DepthSnapshotStateLayout::kTag) {
            ParseStatePayload(payload, s);
        } else if (tag == kGammaStampBlock) {
            s.GammaStamps.clear();
            if (!ParseGammaStampBlock(payload, s))
                s.GammaStamps.clear();
        } else if (tag == kPendingBlock) {
            const auto none = [&] {
                s.NextJointDue = false;
                s.NextJointCorrection.reset();
                s.NextJointGammaFrom.reset();
                s.Job.clear();
            };
            none();
            if (!ParsePendingBlock(payload, s))
                none();
        }
        // Every block is skipped by its declared length whatever its tag, which is how unknown
        // tags are passed over.
        r.skip(kBlockHeadSize + static_cast<std::size_t>(length));
    }
    return r.remaining();
}

StoreStatus SideRecords::CreateVerticalDepthFile(const QString& path)
{
    // Creates the file, or empties it, with no stations in it.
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
    // Only the depth state fields, the hole depth mark and the records are set; everything else
    // keeps what a default DepthSnapshot holds.
    DepthSnapshot s;
    s.RefHookLoad = state.RefHookLoad;
    s.HookLoad = state.HookLoad;
    s.BlockHeight = state.BlockHeight;
    s.KellyIn = state.KellyIn;
    s.JointLength = state.JointLength;
    s.BitDepth = state.BitDepth;
    s.HoleDepth = state.HoleDepth;
    // travel comes from the caller, not from state.
    s.Travel = travel;
    s.JointValue2 = state.JointValue2;
    s.HoleDepthMark = holeDepthMark;
    s.Records = std::move(records);
    return s;
}
