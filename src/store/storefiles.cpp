#include "store/storefiles.h"

#include "base/binaryfile.h"
#include "base/linkpath.h"
#include "base/messages_files.h"
#include "base/sectionjournal.h"

#include <QFileInfo>
#include <cerrno>

namespace {

StoreStatus NotWritable(const QString& path)
{
    const BilingualText text = NotWritableFileText(path);
    return StoreStatus::Fail(text.zh, text.en);
}

// A write that failed on a file there: a link that cannot be followed, or a file
// that may not be written, is said as such; anything else as `otherwise`.
StoreStatus FailureAt(const QString& path, const StoreStatus& otherwise)
{
    if (const auto refused = UnfollowableLinkText(path))
        return StoreStatus::Fail(refused->zh, refused->en);
    return IsUnwritableFile(path) ? NotWritable(path) : otherwise;
}

// The store's own failure, with why after it (what is at the path, or the errno
// the failed write left), as the section writes say it. A silent one stays silent.
StoreStatus WithWriteReason(const StoreStatus& failed, const QString& path, int error)
{
    if (!failed.HasMessage())
        return failed;
    const BilingualText text = WithReason(failed.message, WriteReason(path, error));
    return StoreStatus::Fail(text.zh, text.en);
}

// An append neither made whole nor taken back: part of it stays at the file's end.
BilingualText PartLeftText(const QString& path)
{
    return {QStringLiteral("写入的一部分已留在%1末尾，且无法撤回。").arg(path),
            QStringLiteral("Part of what was written stays at the end of %1 and could not be taken back.").arg(path)};
}

BilingualText Followed(const BilingualText& first, const BilingualText& then)
{
    return {first.zh + then.zh, first.en + QLatin1Char(' ') + then.en};
}

} // namespace

StoreStatus StoreFiles::WriteSection(const QString& path, qint64 offset, std::span<const std::uint8_t> bytes,
                                     const StoreStatus& missing, const StoreStatus& writeError)
{
    int error = 0;
    switch (WriteSectionJournaled(path, offset, bytes, &error)) {
    case SectionWriteResult::Written:
        return StoreStatus::Ok();
    case SectionWriteResult::Journaled:
        return {true, {}, ReplacedNotSyncedText(path, error)};
    case SectionWriteResult::Missing:
        return FailureAt(path, missing);
    case SectionWriteResult::NotWritable:
        return FailureAt(path, NotWritable(path));
    case SectionWriteResult::NotRegular:
        return WithWriteReason(writeError, path, 0);
    case SectionWriteResult::Failed:
        // The engineer is told why (a full disk, the file-size limit), not only that it failed.
        if (const auto cause = WriteErrorText(error)) {
            const BilingualText text = WithDetail(writeError.message, *cause);
            return StoreStatus::Fail(text.zh, text.en);
        }
        break;
    }
    return writeError;
}

std::optional<std::vector<std::uint8_t>> StoreFiles::ReadSection(const QString& path, qint64 offset,
                                                                 std::size_t n)
{
    BinaryFile f;
    if (!f.Open(path, BinaryFile::Mode::Read))
        return std::nullopt;
    return f.ReadUpTo(offset, n);
}

StoreStatus StoreFiles::Replaced(const QString& path, const FileReplacement& replacement, const StoreStatus& refused)
{
    if (replacement.Durable())
        return StoreStatus::Ok();
    if (replacement.replaced)
        return {true, {}, ReplacedNotSyncedText(path, replacement.error)};
    return FailureAt(path, WithWriteReason(refused, path, replacement.error));
}

StoreStatus StoreFiles::Rewrite(const QString& path, std::span<const std::uint8_t> bytes,
                                const StoreStatus& cannotCreate)
{
    return Replaced(path, SaveFileAtomic(path, bytes), cannotCreate);
}

std::optional<BilingualText> StoreFiles::Clear(const QString& path)
{
    // Emptied, even where a sync after could not be made sure: the file is empty for every reader.
    const FileReplacement cleared = SaveFileAtomic(path, {});
    if (cleared.replaced)
        return std::nullopt;
    return FileWriteReason(path, cleared.error);
}

StoreStatus StoreFiles::Append(const QString& path, std::span<const std::uint8_t> bytes,
                               const StoreStatus& cannotOpen, const StoreStatus& writeError, std::size_t recordSize)
{
    // A FIFO, socket or device (also behind a link) is never written to.
    if (IsNonRegularFile(path))
        return WithWriteReason(writeError, path, 0);
    BinaryFile f;
    errno = 0;
    if (!f.Open(path, BinaryFile::Mode::Append))
    {
        const int error = errno;
        return FailureAt(path, WithWriteReason(cannotOpen, path, error));
    }
    qint64 before = f.Size();
    const qint64 cut = recordSize > 0 ? before % static_cast<qint64>(recordSize) : 0;
    if (cut != 0) {
        before -= cut;
        if (!f.Resize(before))
            return writeError;
    }
    errno = 0;
    // On the disk before the caller records the bytes as written: one that cannot
    // be synced is taken back too, so that a retry does not write them twice.
    const bool appended = f.Append(bytes) && f.Flush();
    if (appended && MakeDurable(path))
        return StoreStatus::Ok();
    const int error = errno; // why, before the take-back can change it
    // Part of an append would leave a cut record that misaligns every later one.
    if (f.Resize(before))
        return WithWriteReason(writeError, path, error);
    // Not taken back: what the file holds now is what every reader, a restart too, finds.
    f.Close();
    const qint64 now = QFileInfo(path).size();
    if (now == before)
        return WithWriteReason(writeError, path, error);
    if (appended && now == before + static_cast<qint64>(bytes.size()))
        return {true, {}, ReplacedNotSyncedText(path, error)};
    const StoreStatus failed = WithWriteReason(writeError, path, error);
    if (!failed.HasMessage())
        return failed;
    const BilingualText text = Followed(failed.message, PartLeftText(path));
    return StoreStatus::Fail(text.zh, text.en);
}
