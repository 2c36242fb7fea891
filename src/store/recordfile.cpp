/*
 * Loads record files under a size limit and turns what happens into bilingual statuses. Each
 * loader first refuses, unread, a regular file larger than maxBytes, then reads the file whole or
 * in pieces. A trailing partial record becomes a notice on a status that is still Ok, not a
 * failure. LoadRecordFile leaves the parsing to the caller's function, while LoadWholeRecords and
 * LoadRecordFileInPieces cut on a fixed record size themselves.
 */
#include "store/recordfile.h"

#include "base/binaryfile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

BilingualText IgnoredBytesNotice(const QString& path, std::size_t bytes)
{
    const QString file = QDir::toNativeSeparators(path);
    // The Chinese text puts the path first and the count second, and the English the other way
    // round; the numbered placeholders let both take the same two arguments.
    return {QStringLiteral("文件%1末尾的%2字节不是完整的记录，已忽略。").arg(file).arg(bytes),
            QStringLiteral("The last %2 bytes of %1 are not a whole record and were ignored.").arg(file).arg(bytes)};
}

StoreStatus TooLargeStatus(const QString& path, qint64 size, qint64 limit)
{
    const QString file = QDir::toNativeSeparators(path);
    return StoreStatus::Fail(
        QStringLiteral("文件%1有%2字节，超过此类文件最多可容纳的%3字节，未读取！").arg(file).arg(size).arg(limit),
        QStringLiteral("%1 holds %2 bytes, more than the %3 bytes this file can hold; it was not read!")
            .arg(file)
            .arg(size)
            .arg(limit));
}

StoreStatus CannotOpenStatus(const QString& path, const StoreStatus& missing)
{
    // When something is at the path that cannot be read, UnreadableFileText's reason replaces the
    // store's own message and the last member is left empty.
    if (std::optional<BilingualText> why = UnreadableFileText(path))
        return {false, std::move(*why), {}};
    return missing;
}

namespace
{

// The whole file, unless it is larger than maxBytes (refused unread) or cannot be read.
StoreStatus ReadCapped(const QString& path, const StoreStatus& cannotOpen, qint64 maxBytes,
                       std::vector<std::uint8_t>& out)
{
    // Only a regular file is measured against the limit; for anything else ReadWholeFile's success
    // or failure decides.
    if (const qint64 size = QFileInfo(path).size(); QFileInfo(path).isFile() && size > maxBytes)
        return TooLargeStatus(path, size, maxBytes);
    auto bytes = ReadWholeFile(path);
    if (!bytes)
        return cannotOpen;
    out = std::move(*bytes);
    return StoreStatus::Ok();
}

} // namespace

StoreStatus LoadRecordFile(const QString& path, const StoreStatus& cannotOpen,
                           const std::function<RecordParse(std::span<const std::uint8_t>)>& parse,
                           qint64 maxBytes)
{
    std::vector<std::uint8_t> bytes;
    if (StoreStatus read = ReadCapped(path, cannotOpen, maxBytes, bytes); !read)
        return read;
    RecordParse result = parse(bytes);
    // The notice is set only on success, so a failing parser's status comes back unchanged.
    if (result.status && result.ignoredBytes > 0)
        result.status.notice = IgnoredBytesNotice(path, result.ignoredBytes);
    return result.status;
}

StoreStatus LoadWholeRecords(const QString& path, const StoreStatus& cannotOpen, std::size_t recordSize,
                             qint64 maxBytes, std::vector<std::uint8_t>& out)
{
    std::vector<std::uint8_t> bytes;
    StoreStatus status = ReadCapped(path, cannotOpen, maxBytes, bytes);
    if (!status)
        return status;
    // With 1000 bytes of 36-byte records, 1000 % 36 = 28, so 27 whole records (972 bytes) are kept
    // and 28 bytes are reported.
    if (const std::size_t tail = bytes.size() % recordSize; tail > 0) {
        status.notice = IgnoredBytesNotice(path, tail);
        bytes.resize(bytes.size() - tail);
    }
    out = std::move(bytes);
    return status;
}

StoreStatus LoadRecordFileInPieces(const QString& path, const StoreStatus& cannotOpen, std::size_t recordSize,
                                   const std::function<void(std::span<const std::uint8_t>)>& parse,
                                   qint64 maxBytes, const ReadProgress& progress)
{
    if (const qint64 size = QFileInfo(path).size(); QFileInfo(path).isFile() && size > maxBytes)
        return TooLargeStatus(path, size, maxBytes);
    BinaryFile file;
    if (!file.Open(path, BinaryFile::Mode::Read))
        return cannotOpen;
    // The limit also caps how far the read goes if the file grew after the check.
    const qint64 total = std::min(file.Size(), maxBytes);
    // A piece holds as many whole records as fit in 1 MiB, and never fewer than one. With 36-byte
    // records that is 1048576 / 36 = 29127 records, or 1048572 bytes.
    const std::size_t piece = std::max<std::size_t>(1, (std::size_t(1) << 20) / recordSize) * recordSize;
    std::vector<std::uint8_t> bytes; // a piece, after the part record the last one left
    qint64 offset = 0;
    // No further than the size found at the start, which was checked against the limit.
    while (offset < total && !progress.Cancelled()) {
        const std::vector<std::uint8_t> more =
            file.ReadUpTo(offset, static_cast<std::size_t>(std::min<qint64>(static_cast<qint64>(piece), total - offset)));
        // An empty read ends the loop early, and any carried-over bytes are then reported as
        // ignored.
        if (more.empty())
            break;
        offset += static_cast<qint64>(more.size());
        bytes.insert(bytes.end(), more.begin(), more.end());
        const std::size_t whole = bytes.size() / recordSize * recordSize;
        parse(std::span<const std::uint8_t>(bytes).first(whole));
        // Only the part record left over stays in bytes, to be joined to the front of the next
        // piece.
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(whole));
        progress.Report(offset, total);
    }
    // A cancelled read also returns Ok, so the caller has to ask Cancelled itself to tell the two
    // apart.
    StoreStatus status = StoreStatus::Ok();
    if (!bytes.empty())
        status.notice = IgnoredBytesNotice(path, bytes.size());
    return status;
}
