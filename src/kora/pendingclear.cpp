#include "kora/pendingclear.h"

#include "base/bytecodec.h"
#include "store/siderecords.h"
#include "store/storefiles.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>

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

// The first `n` bytes of the file, or nullopt when it cannot be read or is shorter.
std::optional<QByteArray> ReadFront(const QString& path, qint64 n)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly) || f.size() < n)
        return std::nullopt;
    QByteArray bytes = f.read(n);
    if (bytes.size() != n)
        return std::nullopt;
    return bytes;
}

QByteArray Digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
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
    const std::optional<QByteArray> head = ReadFront(path, kHead);
    if (!head)
        return true;
    ByteReader count({reinterpret_cast<const std::uint8_t*>(head->constData()), kHead});
    count.seek(kHead - 4);
    return count.i32() != 0;
}

std::optional<OldRecords> FileRecords(const QString& path, const QString& store, bool snapshot)
{
    if (!FileHoldsRecords(path, snapshot))
        return std::nullopt;
    const std::optional<QByteArray> bytes = ReadFront(path, QFileInfo(path).size());
    if (!bytes)
        return std::nullopt;
    return OldRecords{store, bytes->size(), Digest(*bytes)};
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
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return OldRecordsRemoval::Changed;
    const QByteArray bytes = f.readAll();
    f.close();
    if (bytes.size() < old.bound || Digest(bytes.left(old.bound)) != old.digest)
        return OldRecordsRemoval::Changed;
    const QByteArray rest = bytes.mid(old.bound);
    return StoreFiles::Rewrite(path,
                               {reinterpret_cast<const std::uint8_t*>(rest.constData()),
                                static_cast<std::size_t>(rest.size())},
                               StoreStatus::Silent())
                   .ok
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
