#pragma once
// The mark of a clear of the previous job's records that has not finished, and
// what each store still holds of that job.
//
// The mark names the new job. Written before the clear, with nothing else, it
// stands for a clear that a kill stopped: the next start runs the clear whole
// (the new job stored nothing meanwhile). After a clear that left records (a
// full disk, a file-size limit), it lists each store's old part instead: the
// program goes on with the new job, which appends behind that part, so a later
// start takes away exactly the old part, and only while it is still as it was.
#include "store/gammadatabase.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// What one store still holds of the previous job.
struct OldRecords {
    QString store;     // a file name in com_dat, or kGammaDatabaseStore
    qint64 bound = 0;  // a file: its first `bound` bytes; the database: the rows up to this rowid
    QByteArray digest; // SHA-256 of that part: a store rewritten since is left alone
    friend bool operator==(const OldRecords&, const OldRecords&) = default;
};

inline constexpr const char* kGammaDatabaseStore = "GammaDecodeData.db";

struct PendingClear {
    QString job;                  // the new job's path
    std::vector<OldRecords> left; // empty: the clear had only begun
    friend bool operator==(const PendingClear&, const PendingClear&) = default;
};

// The mark's bytes: the job's path on the first line, then one line per store.
QByteArray EncodePendingClear(const PendingClear& mark);
// nullopt for a mark that is not one of these (it then names no job).
std::optional<PendingClear> DecodePendingClear(const QByteArray& bytes);

// Whether a history file holds records: the depth snapshot when it is more than
// a head with a zero count; the others whenever they are not empty. A path that
// is not a regular file holds none.
bool FileHoldsRecords(const QString& path, bool snapshot);
// The records a history file holds, or nullopt when it holds none.
std::optional<OldRecords> FileRecords(const QString& path, const QString& store, bool snapshot);
// The rows of the gamma table, or nullopt when it holds none or cannot be read.
std::optional<OldRecords> DatabaseRecords(GammaDatabase& db);

enum class OldRecordsRemoval {
    Removed, // the old part is gone; what the new job stored stays
    Changed, // the store is no longer as it was: nothing is taken
    Failed,  // the store could not be written: the part is still there
};
// Takes the old part off the front of the file.
OldRecordsRemoval RemoveFileRecords(const QString& path, const OldRecords& old);
// Deletes the old rows, in one transaction.
OldRecordsRemoval RemoveDatabaseRecords(GammaDatabase& db, const OldRecords& old);
