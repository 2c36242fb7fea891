#pragma once
// The gamma database GammaDecodeData.db, table Gamma (Time, Depth, Cnt, API, Sample,
// State, Validate): one row per gamma sample of the job, in insertion order. A row is
// addressed by its rowid, so two samples within one second stay apart.
// Every statement binds its values. A failure carries our text in both languages; the
// driver's own text is kept in DriverError() for the log.
#include "store/gammadecodedata.h"
#include "store/sqliteconnection.h"
#include "store/storestatus.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <span>
#include <optional>
#include <vector>

class GammaDatabase {
public:
    static QString TimeKey(const KoraDateTime& time);
    // The messages of a database that is not there.
    static StoreStatus InsertFailed();
    static StoreStatus NotOpen();      // updates and deletes
    static StoreStatus NotConnected(); // loading

    // Opens the file, creating it with its table when missing.
    StoreStatus Open(const QString& path);
    void Close() { m_conn.Close(); }
    bool IsOpen() const { return m_conn.IsOpen(); }
    const QString& DriverError() const { return m_conn.ErrorText(); }
    // Groups the statements until its Commit() into one transaction.
    SqliteTransaction Transaction() { return SqliteTransaction(m_conn); }
    // The same for a caller whose transaction spans calls through other owners:
    // Begin, the statements, then Commit or Rollback. A failed Commit leaves the
    // transaction rolled back.
    StoreStatus Begin();
    StoreStatus Commit();
    void Rollback();

    // timeText as "%Y-%m-%d %H:%M:%S"; numbers kept to 3 decimals. The new row's rowid
    // goes to *rowId when given.
    StoreStatus Insert(const QString& timeText, float depth, float cnt, float api, int sample,
                       const QString& state, int validate, qint64* rowId = nullptr);
    // Sets every field but the time of row rowId.
    StoreStatus Update(qint64 rowId, const GammaDecodeData& row);
    StoreStatus UpdateDepth(qint64 rowId, float depth);
    // Sets each row's depth, the row found by its rowid and time, in one transaction
    // on the disk (its folder synced too) before it is done: all or none. A row that is
    // gone is left out. A failure names the file and the first failure's reason (the
    // disk is full, an I/O error), never the rollback's.
    StoreStatus SetDepths(std::span<const GammaDepthStamp> stamps);
    // Deletes row rowId; an error when there is none.
    StoreStatus Delete(qint64 rowId);
    // Empties the table; a failure says the file and why ("Can't empty...! (PATH: the disk is full)").
    StoreStatus DeleteAll();
    // The same for a list of stores emptied together: nullopt when done, else why not,
    // naming the file as StoreFiles::Clear does; unopened, why it is of no use.
    std::optional<BilingualText> Clear();
    // The previous job's rows are still in the table, not measured: a clear found the
    // database held by another program. Until they are gone, every statement first
    // tries to take them (the new job has stored nothing in the table meanwhile), and
    // does not run when that fails; `gone` is told once they are.
    void HoldOldRows(std::function<void()> gone);
    bool OldRowsHeld() const { return m_oldRowsHeld; }
    // Whether another program held the database at the latest failure, or at the opening.
    bool Busy() const { return m_conn.Busy(); }

    // The number of rows; 0 when it cannot be read.
    qint64 Count() const;
    // Hands every row with its rowid to each, in insertion order, one row at a time and
    // without a copy of the table in between; rows handed before an error stay handed.
    StoreStatus Load(const std::function<void(const GammaDecodeData&)>& each);
    // Appends every row as the above hands it.
    StoreStatus Load(std::vector<GammaDecodeData>& out);

private:
    // NotOpen(), or why the file given to Open is of no use (damaged, not a regular file).
    StoreStatus Unopened() const;
    // Runs an UPDATE or DELETE of one row; kNoSuchRow when it touched none.
    StoreStatus ChangeRow(const QString& statement, const QVariantList& values, const StoreStatus& failed);

    // Takes the previous job's held rows, if any: false when they are still there.
    bool SettleOldRows();

    SqliteConnection m_conn;
    bool m_oldRowsHeld = false;
    std::function<void()> m_oldRowsGone;
};
