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

// Copies the rest of the file to `out`.
bool CopyRest(QFile& f, QIODevice& out, const ReadProgress& progress)
{
    QByteArray chunk;
    while (!(chunk = f.read(kChunkBytes)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            return false;
        progress.Report(f.pos(), f.size());
    }
    return f.error() == QFileDevice::NoError;
}

bool OpenRegular(QFile& f)
{
    return QFileInfo(f.fileName()).isFile() && f.open(QIODevice::ReadOnly);
}

} // namespace

QByteArray EncodePendingClear(const PendingClear& mark)
{
    QByteArray bytes = mark.job.toUtf8();
    for (const OldRecords& old : mark.left) {
        bytes += '\n' + old.store.toUtf8() + '\t' + QByteArray::number(old.bound) + '\t' + old.digest.toHex();
        if (old.clearedAt)
            bytes += '\t' + QByteArray::number(*old.clearedAt, 'g', 17);
    }
    return bytes;
}

std::optional<PendingClear> DecodePendingClear(const QByteArray& bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    PendingClear mark{QString::fromUtf8(lines.front()), {}};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        const bool sized = fields.size() == 3 || fields.size() == 4;
        bool ok = false;
        const qint64 bound = sized ? fields[1].toLongLong(&ok) : 0;
        const QByteArray digest = sized ? QByteArray::fromHex(fields[2]) : QByteArray();
        if (!ok || bound <= 0 || digest.size() != QCryptographicHash::hashLength(QCryptographicHash::Sha256))
            return std::nullopt;
        std::optional<double> clearedAt;
        if (fields.size() == 4) {
            bool timeOk = false;
            clearedAt = fields[3].toDouble(&timeOk);
            if (!timeOk || !std::isfinite(*clearedAt))
                return std::nullopt;
        }
        mark.left.push_back({QString::fromUtf8(fields[0]), bound, digest, clearedAt});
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
    QFile f(path);
    if (!OpenRegular(f))
        return std::nullopt;
    const qint64 size = f.size();
    const std::optional<QByteArray> digest = DigestOfNext(f, size);
    if (!digest)
        return std::nullopt;
    return OldRecords{store, size, *digest, std::nullopt};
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
                                    const OnlyNewerRecords& onlyNewer, const ReadProgress& progress)
{
    QFile f(path);
    if (!OpenRegular(f))
        return OldRecordsRemoval::Changed;
    if (f.size() < old.bound || DigestOfNext(f, old.bound, progress) != old.digest) {
        // A start that took the old part away was stopped before it said so.
        if (onlyNewer && old.clearedAt && onlyNewer(path, *old.clearedAt))
            return OldRecordsRemoval::Removed;
        return OldRecordsRemoval::Changed;
    }
    // What follows the old part goes through a temporary that then takes the file's place.
    return SaveFileAtomicWith(path, [&](QIODevice& out) { return CopyRest(f, out, progress); })
               ? OldRecordsRemoval::Removed
               : OldRecordsRemoval::Failed;
}

OldRecordsRemoval RemoveDatabaseRecords(GammaDatabase& db, const OldRecords& old)
{
    if (!db.IsOpen())
        return OldRecordsRemoval::Failed;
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
