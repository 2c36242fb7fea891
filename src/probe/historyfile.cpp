/*
 * Encodes and decodes the probe history in its two binary forms and loads or saves them through
 * files. ValueBlock fixes the order of the nineteen doubles once, and every writer and reader
 * walks the same list, so the two sides cannot drift apart. ParseCounted is shared by both
 * parsers: it validates the count against capacity and against the bytes present before reading a
 * single record. The load functions read only as many bytes as the capacity allows, and each
 * either replaces `out` on success or leaves it untouched.
 */
#include "probe/historyfile.h"

#include "base/binaryfile.h"
#include "base/gbk.h"
#include "probe/gbktextwriter.h"
#include "store/storefiles.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>

namespace {
using namespace HistoryFileLayout;

// The value block in its disk order.
template <class R> auto ValueBlock(R& rec)
{
    // Changing this order changes the file format for both the job-file section and the
    // multi-point file.
    return std::array{&rec.Depth,   &rec.Inclination,     &rec.NearBitInclination, &rec.Azimuth,
                      &rec.GravityToolface, &rec.MagneticToolface, &rec.ToolfaceCorrection, &rec.Declination,
                      &rec.Gt,      &rec.Mt,              &rec.Temperature,        &rec.Voltage,
                      &rec.Axes[0], &rec.Axes[1],         &rec.Axes[2],            &rec.Axes[3],
                      &rec.Axes[4], &rec.Axes[5],         &rec.Dip};
}
static_assert(std::tuple_size_v<decltype(ValueBlock(std::declval<HistoRecord&>()))> == kValueCount);
// 40 bytes of texts and padding plus 19 doubles of 8 bytes give the 192-byte record.
static_assert(kTimeEnd + 8 * kValueCount == kRecordSize);

// GBK bytes of the text, at most `width` and cut on a character boundary, zero-padded.
void WriteField(ByteWriter& w, const QString& text, std::size_t width)
{
    // Example: "Open" in a 3-byte pump field is stored as "Ope", which PumpOf still reads as On.
    const std::vector<std::uint8_t> bytes = ToGbk(text, width);
    w.bytes(bytes);
    // ToGbk never returns more than `width` bytes, so the padding size cannot underflow.
    w.zeros(width - bytes.size());
}

QString ReadField(ByteReader& r, std::size_t width)
{
    return FromGbk(r.bytes(width)); // stops at the first zero byte
}

// Count, then exactly that many records, when they fit the table and the bytes.
template <class ReadOne>
std::optional<std::vector<HistoRecord>> ParseCounted(std::span<const std::uint8_t> bytes, std::size_t capacity,
                                                     std::size_t recordSize, ReadOne readOne)
{
    ByteReader r(bytes);
    const std::int32_t n = r.i32();
    // Dividing the remaining bytes rather than multiplying the count avoids overflow; example: 388
    // bytes leave 384 after the count, so at most 2 records of 192 are accepted.
    if (r.failed() || n < 0 || static_cast<std::size_t>(n) > capacity
        || static_cast<std::size_t>(n) > r.remaining() / recordSize)
        return std::nullopt;
    std::vector<HistoRecord> records;
    records.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i)
        records.push_back(readOne(r));
    return records;
}

// What to say of a file that could not be opened: why, when it is there.
StoreStatus CannotOpen(const QString& path, const char* en)
{
    // CannotOpenFileText chooses the message from the path; the given pair is its text for a
    // missing file.
    const BilingualText t =
        CannotOpenFileText(path, {QStringLiteral("找不到当前数据文件!"), QString::fromLatin1(en)});
    return StoreStatus::Fail(t.zh, t.en);
}
} // namespace

std::array<double, kValueCount> HistoryValues(const HistoRecord& rec)
{
    std::array<double, kValueCount> values{};
    const auto block = ValueBlock(rec);
    for (std::size_t i = 0; i < kValueCount; ++i)
        values[i] = *block[i];
    return values;
}

void WriteHistoryFileRecord(ByteWriter& w, const HistoRecord& rec)
{
    WriteField(w, rec.PumpState, kPumpWidth);
    WriteField(w, rec.TimeText, kTimeWidth);
    // Seven zero bytes sit between the end of the time text (byte 33) and the value block at byte
    // 40.
    w.zeros(kTimeEnd - kPumpWidth - kTimeWidth);
    for (const double* v : ValueBlock(rec))
        w.f64(*v);
}

HistoRecord ReadHistoryFileRecord(ByteReader& r)
{
    HistoRecord rec;
    rec.PumpState = ReadField(r, kPumpWidth);
    rec.TimeText = ReadField(r, kTimeWidth);
    // The padding is skipped, not checked, so nonzero bytes there are accepted.
    r.skip(kTimeEnd - kPumpWidth - kTimeWidth);
    for (double* v : ValueBlock(rec))
        *v = r.f64();
    return rec;
}

std::vector<std::uint8_t> EncodeHistorySection(std::span<const HistoRecord> records)
{
    // The reserve is exact: the 4-byte count plus every record.
    ByteWriter w(4 + records.size() * kRecordSize);
    w.i32(static_cast<std::int32_t>(records.size()));
    for (const HistoRecord& rec : records)
        WriteHistoryFileRecord(w, rec);
    return w.take();
}

std::optional<std::vector<HistoRecord>> ParseHistorySection(std::span<const std::uint8_t> bytes, std::size_t capacity)
{
    return ParseCounted(bytes, capacity, kRecordSize, [](ByteReader& r) { return ReadHistoryFileRecord(r); });
}

void WriteMultiPointFileRecord(ByteWriter& w, const HistoRecord& rec)
{
    WriteHistoryFileRecord(w, rec);
    w.u8(rec.Selected != 0 ? 1 : 0);
    // After the Selected byte, 200 - 192 - 1 = 7 zero bytes pad the record.
    w.zeros(kMultiPointRecordSize - kRecordSize - 1);
}

HistoRecord ReadMultiPointFileRecord(ByteReader& r)
{
    HistoRecord rec = ReadHistoryFileRecord(r);
    // Any nonzero byte reads as marked, and Selected is normalised to 1.
    rec.Selected = r.u8() != 0 ? 1 : 0;
    r.skip(kMultiPointRecordSize - kRecordSize - 1);
    return rec;
}

std::vector<std::uint8_t> EncodeMultiPointFile(std::span<const HistoRecord> records)
{
    ByteWriter w(static_cast<std::size_t>(kMultiPointCountOffset) + 4 + records.size() * kMultiPointRecordSize);
    // The head is written as zeros only; nothing in it carries data.
    w.zeros(static_cast<std::size_t>(kMultiPointCountOffset));
    w.i32(static_cast<std::int32_t>(records.size()));
    for (const HistoRecord& rec : records)
        WriteMultiPointFileRecord(w, rec);
    return w.take();
}

std::optional<std::vector<HistoRecord>> ParseMultiPointFile(std::span<const std::uint8_t> bytes, std::size_t capacity)
{
    const auto head = static_cast<std::size_t>(kMultiPointCountOffset);
    // A file shorter than the head is refused before the count is looked at.
    if (bytes.size() < head)
        return std::nullopt;
    return ParseCounted(bytes.subspan(head), capacity, kMultiPointRecordSize,
                        [](ByteReader& r) { return ReadMultiPointFileRecord(r); });
}

BilingualText HistoryReadErrorText()
{
    return {QStringLiteral("读取文件异常!"), QStringLiteral("Read file abnormal!")};
}

StoreStatus SaveHistorySection(const QString& jobFile, std::span<const HistoRecord> records)
{
    // The section is the file's tail: rewriting the file through a temporary one
    // leaves, whenever the program is killed, the old history or the new one whole.
    return StoreFiles::Replaced(jobFile,
                                ReplaceFileTail(jobFile, JobFileLayout::kHistoryOffset, EncodeHistorySection(records)),
                                WriteFileAbnormal());
}

StoreStatus LoadHistorySection(const QString& jobFile, std::size_t capacity, std::vector<HistoRecord>& out)
{
    BinaryFile f;
    if (!f.Open(jobFile, BinaryFile::Mode::Read))
        return CannotOpen(jobFile, "Can not find the current data file!");
    const qint64 size = f.Size();
    // A file that ends at or before the section offset has no count to read and fails with the
    // read-error text.
    if (size <= JobFileLayout::kHistoryOffset) {
        const BilingualText bad = HistoryReadErrorText();
        return StoreStatus::Fail(bad.zh, bad.en);
    }
    // The count and at most `capacity` records: bytes past them are never read, however large the file.
    const std::vector<std::uint8_t> bytes =
        f.ReadUpTo(JobFileLayout::kHistoryOffset,
                   std::min(static_cast<std::size_t>(size - JobFileLayout::kHistoryOffset), 4 + capacity * kRecordSize));
    ByteReader count(bytes);
    const std::int32_t n = count.i32();
    const std::optional<HistorySectionDamage> damage =
        HistorySectionDamageOf(size, count.failed() ? std::nullopt : std::optional(n), capacity);
    if (!damage) {
        // With no damage found, the full parser still rechecks the count against the bytes read.
        std::optional<std::vector<HistoRecord>> records = ParseHistorySection(bytes, capacity);
        if (!records) {
            const BilingualText bad = HistoryReadErrorText();
            return StoreStatus::Fail(bad.zh, bad.en);
        }
        out = std::move(*records);
        return StoreStatus::Ok();
    }
    if (damage->readable == 0)
        return StoreStatus::Fail(damage->text.zh, damage->text.en);
    // The whole records before the file's end, said as such.
    ByteReader r(std::span<const std::uint8_t>(bytes).subspan(4));
    std::vector<HistoRecord> records;
    records.reserve(damage->readable);
    for (std::size_t i = 0; i < damage->readable; ++i)
        records.push_back(ReadHistoryFileRecord(r));
    out = std::move(records);
    StoreStatus status = StoreStatus::Ok();
    // The load succeeds, with the damage text carried as a notice rather than as a failure.
    status.notice = damage->text;
    return status;
}

StoreStatus SaveMultiPointFile(const QString& path, std::span<const HistoRecord> records)
{
    return StoreFiles::Replaced(path, SaveFileAtomic(path, EncodeMultiPointFile(records)),
                                StoreStatus::Fail(QStringLiteral("写入文件异常!"), QStringLiteral("Save data file abnormal!")));
}

StoreStatus LoadMultiPointFile(const QString& path, std::size_t capacity, std::vector<HistoRecord>& out)
{
    BinaryFile f;
    if (!f.Open(path, BinaryFile::Mode::Read))
        return CannotOpen(path, "Can't find data file!");
    // The head, the count and at most `capacity` records: bytes past them are never read.
    const std::vector<std::uint8_t> bytes =
        f.ReadUpTo(0, static_cast<std::size_t>(kMultiPointCountOffset) + 4 + capacity * kMultiPointRecordSize);
    std::optional<std::vector<HistoRecord>> records = ParseMultiPointFile(bytes, capacity);
    if (!records) {
        const BilingualText bad = HistoryReadErrorText();
        return StoreStatus::Fail(bad.zh, bad.en);
    }
    out = std::move(*records);
    return StoreStatus::Ok();
}
