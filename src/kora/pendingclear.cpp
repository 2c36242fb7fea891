#include "kora/pendingclear.h"

#include "base/binaryfile.h"
#include "base/bytecodec.h"
#include "store/siderecords.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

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
std::optional<QByteArray> DigestOfNext(QFile& f, qint64 n)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk;
    for (qint64 done = 0; done < n; done += chunk.size()) {
        chunk = f.read(std::min(kChunkBytes, n - done));
        if (chunk.isEmpty())
            return std::nullopt;
        hash.addData(chunk);
    }
    return hash.result();
}

// Copies the rest of the file to `out`.
bool CopyRest(QFile& f, QIODevice& out)
{
    QByteArray chunk;
    while (!(chunk = f.read(kChunkBytes)).isEmpty())
        if (out.write(chunk) != chunk.size())
            return false;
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
    for (const OldRecords& old : mark.left)
        bytes += '\n' + old.store.toUtf8() + '\t' + QByteArray::number(old.bound) + '\t' + old.digest.toHex();
    return bytes;
}

std::optional<PendingClear> DecodePendingClear(const QByteArray& bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    PendingClear mark{QString::fromUtf8(lines.front()), {}};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        bool ok = false;
        const qint64 bound = fields.size() == 3 ? fields[1].toLongLong(&ok) : 0;
        const QByteArray digest = fields.size() == 3 ? QByteArray::fromHex(fields[2]) : QByteArray();
        if (!ok || bound <= 0 || digest.size() != QCryptographicHash::hashLength(QCryptographicHash::Sha256))
            return std::nullopt;
        mark.left.push_back({QString::fromUtf8(fields[0]), bound, digest});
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
    return OldRecords{store, size, *digest};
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
    return OldRecords{QLatin1String(kGammaDatabaseStore), last, hash.result()};
}

OldRecordsRemoval RemoveFileRecords(const QString& path, const OldRecords& old)
{
    QFile f(path);
    if (!OpenRegular(f))
        return OldRecordsRemoval::Changed;
    if (f.size() < old.bound || DigestOfNext(f, old.bound) != old.digest)
        return OldRecordsRemoval::Changed;
    // What follows the old part goes through a temporary that then takes the file's place.
    return SaveFileAtomicWith(path, [&f](QIODevice& out) { return CopyRest(f, out); })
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
