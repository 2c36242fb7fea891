/*
 * Reads and writes the gamma history file as a run of fixed-size GammaData records through
 * FixedRecordFile with GammaHistLayout. Parse decodes bytes onto the end of a vector, drops and
 * counts records holding non-finite values, and can zero their TVD. Load feeds the file through
 * Parse one piece at a time, then turns the damaged count into a notice with NoteDamaged. Append
 * and Replace encode a span of records and hand the bytes to the store helpers, refusing first
 * when the file or its folder is absent.
 */
#include "gamma/gammahistfile.h"

#include "base/binaryfile.h"
#include "base/messages_files.h"
#include "kora/koraapp.h"
#include "store/recordfile.h"
#include "store/storefiles.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>

namespace {
using HistFile = FixedRecordFile<GammaHistLayout>;

const StoreStatus kNotFound = StoreStatus::Fail(QStringLiteral("没有找到gamma历史数据文件"),
                                                QStringLiteral("Do not found the Gamma history records file!"));
const StoreStatus kReadError = StoreStatus::Fail(QStringLiteral("读取文件异常！"), QStringLiteral("Read file error!"));
const StoreStatus kWriteError = StoreStatus::Fail(QStringLiteral("写入gamma历史数据文件失败！"),
                                                  QStringLiteral("Write the Gamma history records file failed!"));
// Builds a new failure whose text is the failed status's message run through the free WithReason
// with the optional reason.
StoreStatus WithReason(const StoreStatus& failed, const std::optional<BilingualText>& reason)
{
    const BilingualText text = ::WithReason(failed.message, reason);
    return StoreStatus::Fail(text.zh, text.en);
}
} // namespace

std::vector<std::uint8_t> GammaHistFile::Encode(const GammaData& record)
{
    return HistFile::Encode(record);
}

std::vector<std::uint8_t> GammaHistFile::Encode(std::span<const GammaData> records)
{
    // Sizes the writer for every record up front: with the 40-byte layout, 3 records reserve 120
    // bytes.
    ByteWriter w(kRecordSize * records.size());
    for (const GammaData& g : records)
        HistFile::Write(w, g);
    return w.take();
}

GammaHistParse GammaHistFile::Parse(std::span<const std::uint8_t> bytes, std::vector<GammaData>& out, Tvd tvd)
{
    // Only records added by this call are checked and zeroed; anything already in out before index
    // first is left untouched.
    const std::size_t first = out.size();
    GammaHistParse result;
    result.restBytes = HistFile::Parse(bytes, out);
    // remove_if keeps the good records in order and moves the damaged ones to the tail. For
    // example, 10 parsed records with 2 holding a NaN depth give damaged = 2, and out grows by 8.
    const auto damaged =
        std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), [](const GammaData& g) {
            return !(std::isfinite(g.Time.m_dt) && std::isfinite(g.Depth) && std::isfinite(g.TVD) &&
                     std::isfinite(g.Cnt) && std::isfinite(g.API));
        });
    result.damaged = static_cast<std::size_t>(out.end() - damaged);
    out.erase(damaged, out.end());
    if (tvd == Tvd::Zeroed)
        for (std::size_t i = first; i < out.size(); ++i)
            out[i].TVD = 0.0f;
    return result;
}

void GammaHistFile::NoteDamaged(StoreStatus& status, std::size_t damaged)
{
    if (damaged == 0)
        return;
    BilingualText notice{
        QStringLiteral("已跳过%1条损坏的gamma记录（含非有限数值）。").arg(damaged),
        QStringLiteral("Skipped %1 damaged gamma records (values not finite).").arg(damaged)};
    // Any existing notice is kept after the new one, so the skipped count reads first. The Chinese
    // texts are joined directly and the English ones with a space.
    if (status.HasNotice()) {
        notice.zh += status.notice.zh;
        notice.en += QLatin1Char(' ') + status.notice.en;
    }
    status.notice = std::move(notice);
}

qint64 GammaHistFile::MaxFileBytes()
{
    // The table's capacity in whole records plus at most kRecordSize - 1 bytes of a trailing
    // partial record.
    return static_cast<qint64>(kGammaHistCapacity * kRecordSize + kRecordSize - 1);
}

StoreStatus GammaHistFile::Load(const QString& path, std::vector<GammaData>& out, const ReadProgress& progress)
{
    // The non-regular check comes before isFile, so a folder, FIFO or socket gets its own message
    // rather than "not found".
    if (IsNonRegularFile(path)) {
        const BilingualText text = NotRegularFileText(path);
        return StoreStatus::Fail(text.zh, text.en);
    }
    if (!QFileInfo(path).isFile())
        return CannotOpenStatus(path, kNotFound);
    // No read-out holds more records than the table: a larger file is refused unread.
    if (const qint64 size = QFileInfo(path).size(); size <= MaxFileBytes())
        out.reserve(out.size() + static_cast<std::size_t>(size) / kRecordSize);
    // The parse lambda runs once per piece, so the damaged count adds up across the whole file.
    std::size_t damaged = 0;
    // A file there that cannot be opened (no permission) says why after "Read file error!".
    StoreStatus status = LoadRecordFileInPieces(
        path, WithReason(kReadError, ReadReason(path)), kRecordSize,
        [&out, &damaged](std::span<const std::uint8_t> bytes) { damaged += Parse(bytes, out).damaged; },
        MaxFileBytes(), progress);
    // The damaged notice is added only on success; a failed read reports just its error.
    if (status.ok)
        NoteDamaged(status, damaged);
    return status;
}

StoreStatus GammaHistFile::Append(const QString& path, std::span<const GammaData> records)
{
    // A folder, FIFO or socket there is refused with why by the append.
    if (!QFileInfo::exists(path))
        return kWriteError;
    return StoreFiles::Append(path, Encode(records), kWriteError, kWriteError, kRecordSize);
}

StoreStatus GammaHistFile::Replace(const QString& path, std::span<const GammaData> records)
{
    // The read-out's folder is made at start; one that has gone is not made again here.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return kWriteError;
    // SaveFileAtomic writes the encoded records, and StoreFiles::Replaced turns its result into a
    // status using kWriteError.
    return StoreFiles::Replaced(path, SaveFileAtomic(path, Encode(records)), kWriteError);
}
