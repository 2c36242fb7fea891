#include "kora/pendingclear.h"

#include "base/binaryfile.h"
#include "base/bytecodec.h"
#include "store/siderecords.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace
{

// A row as the digest sees it: every stored field and its rowid.
void AddRow(QCryptographicHash& hash, const GammaDecodeData& row)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << row.RowId << row.Time.m_dt << row.Time.m_status << row.Depth << row.Cnt << row.API << row.Sample
        << row.State << row.Validate;
    hash.addData(bytes);
}

// Files are read through a buffer of this size: a record file may be larger than memory.
constexpr qint64 kChunkBytes = 1 << 20;

// The digest of the next `n` bytes of the file, or nullopt when it cannot be read
// or ends before them.
std::optional<QByteArray> DigestOfNext(QFile& f, qint64 n, const ReadProgress& progress = {})
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk;
    for (qint64 done = 0; done < n; done += chunk.size()) {
        chunk = f.read(std::min(kChunkBytes, n - done));
        if (chunk.isEmpty())
            return std::nullopt;
        hash.addData(chunk);
        progress.Report(f.pos(), f.size());
    }
    return hash.result();
}

// Copies the rest of the file to `out`, adding it to `hash`.
bool CopyRest(QFile& f, QIODevice& out, QCryptographicHash& hash, const ReadProgress& progress)
{
    QByteArray chunk;
    while (!(chunk = f.read(kChunkBytes)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            return false;
        hash.addData(chunk);
        progress.Report(f.pos(), f.size());
    }
    return f.error() == QFileDevice::NoError;
}

std::optional<QByteArray> DigestField(const QByteArray& hex)
{
    const QByteArray digest = QByteArray::fromHex(hex);
    if (digest.size() != QCryptographicHash::hashLength(QCryptographicHash::Sha256))
        return std::nullopt;
    return digest;
}

bool OpenRegular(QFile& f)
{
    return QFileInfo(f.fileName()).isFile() && f.open(QIODevice::ReadOnly);
}

} // namespace

OldRecords WholeDatabaseRecords()
{
    return OldRecords{QLatin1String(kGammaDatabaseStore), 0, {}, std::nullopt};
}

bool IsWholeDatabase(const OldRecords& old)
{
    return old == WholeDatabaseRecords();
}

QByteArray EncodePendingClear(const PendingClear& mark)
{
    QByteArray bytes = mark.job.toUtf8();
    for (const OldRecords& old : mark.left) {
        if (IsWholeDatabase(old)) {
            bytes += '\n' + old.store.toUtf8();
            continue;
        }
        bytes += '\n' + old.store.toUtf8() + '\t' + QByteArray::number(old.bound) + '\t' + old.digest.toHex();
        if (old.rest)
            bytes += '\t' + QByteArray::number(old.rest->size) + '\t' + old.rest->digest.toHex();
    }
    return bytes;
}

std::optional<PendingClear> DecodePendingClear(const QByteArray& bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    PendingClear mark{QString::fromUtf8(lines.front()), {}};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        if (fields.size() == 1 && fields[0] == kGammaDatabaseStore) {
            mark.left.push_back(WholeDatabaseRecords());
            continue;
        }
        if (fields.size() < 3 || fields.size() > 5)
            return std::nullopt;
        bool ok = false;
        const qint64 bound = fields[1].toLongLong(&ok);
        const std::optional<QByteArray> digest = DigestField(fields[2]);
        if (!ok || bound <= 0 || !digest)
            return std::nullopt;
        OldRecords old{QString::fromUtf8(fields[0]), bound, *digest, std::nullopt};
        if (fields.size() == 4) {
            // An older mark's clear time: a clock says nothing sure of what a file holds.
            bool timeOk = false;
            if (!std::isfinite(fields[3].toDouble(&timeOk)) || !timeOk)
                return std::nullopt;
        } else if (fields.size() == 5) {
            const qint64 size = fields[3].toLongLong(&ok);
            const std::optional<QByteArray> restDigest = DigestField(fields[4]);
            if (!ok || size < 0 || !restDigest)
                return std::nullopt;
            old.rest = FilePart{size, *restDigest};
        }
        mark.left.push_back(std::move(old));
    }
    return mark;
}

bool FileHoldsRecords(const QString& path, bool snapshot)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0)
        return false;
    constexpr std::size_t kHead = SideRecords::kSnapshotHeaderSize;
    if (!snapshot || info.size() != static_cast<qint64>(kHead))
        return true;
    // The head ends with the record count.
    QFile f(path);
    const QByteArray head = OpenRegular(f) ? f.read(kHead) : QByteArray();
    if (head.size() != static_cast<qsizetype>(kHead))
        return true;
    ByteReader count({reinterpret_cast<const std::uint8_t*>(head.constData()), kHead});
    count.seek(kHead - 4);
    return count.i32() != 0;
}

std::optional<OldRecords> FileRecords(const QString& path, const QString& store, bool snapshot)
{
    if (!FileHoldsRecords(path, snapshot))
        return std::nullopt;
    return FilePartRecords(path, store, QFileInfo(path).size());
}

std::optional<OldRecords> FilePartRecords(const QString& path, const QString& store, qint64 bound,
                                          const ReadProgress& progress)
{
    QFile f(path);
    if (bound <= 0 || !OpenRegular(f))
        return std::nullopt;
    const std::optional<QByteArray> digest = DigestOfNext(f, bound, progress);
    if (!digest)
        return std::nullopt;
    return OldRecords{store, bound, *digest, std::nullopt};
}

std::optional<OldRecords> DatabaseRecords(GammaDatabase& db)
{
    if (!db.IsOpen())
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 last = 0;
    const StoreStatus read = db.Load([&](const GammaDecodeData& row) {
        AddRow(hash, row);
        last = std::max(last, row.RowId);
    });
    if (!read.ok || last == 0)
        return std::nullopt;
    return OldRecords{QLatin1String(kGammaDatabaseStore), last, hash.result(), std::nullopt};
}

OldRecordsRemoval RemoveFileRecords(const QString& path, const OldRecords& old,
                                    const BeforeReplace& beforeReplace, const ReadProgress& progress)
{
    if (!FileHoldsRecords(path, old.store == QLatin1String(kDepthSnapshotStore)))
        return OldRecordsRemoval::Removed;
    QFile f(path);
    if (!OpenRegular(f))
        return OldRecordsRemoval::Changed;
    const qint64 size = f.size();
    if (size >= old.bound && DigestOfNext(f, old.bound, progress) == old.digest) {
        // What follows the old part goes through a temporary that then takes the
        // file's place, once the mark says what the file is to hold.
        // In place counts as removed, a sync after it failing or not: every reader finds it so.
        const bool replaced = SaveFileAtomicWith(path, [&](QIODevice& out) {
            QCryptographicHash rest(QCryptographicHash::Sha256);
            return CopyRest(f, out, rest, progress)
                   && (!beforeReplace || beforeReplace(FilePart{size - old.bound, rest.result()}));
        }).replaced;
        return replaced ? OldRecordsRemoval::Removed : OldRecordsRemoval::Failed;
    }
    // A start that took the old part away was stopped before it dropped the mark.
    if (old.rest && size == old.rest->size && f.seek(0) && DigestOfNext(f, size) == old.rest->digest)
        return OldRecordsRemoval::Removed;
    return OldRecordsRemoval::Changed;
}

OldRecordsRemoval RemoveDatabaseRecords(GammaDatabase& db, const OldRecords& old)
{
    if (!db.IsOpen())
        return OldRecordsRemoval::Failed;
    // Held since the clear: the new job has stored nothing in it.
    if (IsWholeDatabase(old))
        return db.Clear() ? OldRecordsRemoval::Failed : OldRecordsRemoval::Removed;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<qint64> rows;
    if (!db.Load([&](const GammaDecodeData& row) {
               if (row.RowId > old.bound)
                   return;
               AddRow(hash, row);
               rows.push_back(row.RowId);
           }).ok)
        return OldRecordsRemoval::Failed;
    // None left: a start that removed them was stopped before it said so.
    if (rows.empty())
        return OldRecordsRemoval::Removed;
    if (hash.result() != old.digest)
        return OldRecordsRemoval::Changed;
    if (!db.Begin().ok)
        return OldRecordsRemoval::Failed;
    for (const qint64 row : rows)
        if (!db.Delete(row).ok) {
            db.Rollback();
            return OldRecordsRemoval::Failed;
        }
    return db.Commit().ok ? OldRecordsRemoval::Removed : OldRecordsRemoval::Failed;
}
