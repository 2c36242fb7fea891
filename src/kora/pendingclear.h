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
#include "kora/progressstage.h"
#include "store/gammadatabase.h"
#include "store/readprogress.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// A file's bytes as a size and their SHA-256.
struct FilePart {
    qint64 size = 0;
    QByteArray digest;
    friend bool operator==(const FilePart&, const FilePart&) = default;
};

// What one store still holds of the previous job.
struct OldRecords {
    QString store;     // a file name in com_dat, or kGammaDatabaseStore
    qint64 bound = 0;  // a file: its first `bound` bytes; the database: the rows up to this rowid
    QByteArray digest; // SHA-256 of that part: a store rewritten since is left alone
    // What the file holds once the old part is gone, put in the mark before the
    // file is replaced: a start stopped after the replacement, before it dropped
    // the mark, left the file exactly so, and the old part is gone.
    std::optional<FilePart> rest;
    friend bool operator==(const OldRecords&, const OldRecords&) = default;
};

inline constexpr const char* kGammaDatabaseStore = "GammaDecodeData.db";
// The depth snapshot: a head with a zero count holds no records.
inline constexpr const char* kDepthSnapshotStore = "DepthTempdata.dat";

// The whole gamma table as the old job's: a clear found it held by another program,
// and the new job stores nothing in it until those rows are gone (GammaDatabase::HoldOldRows).
// Its mark line names the store alone.
OldRecords WholeDatabaseRecords();
bool IsWholeDatabase(const OldRecords& old);

struct PendingClear {
    QString job;                  // the new job's path
    std::vector<OldRecords> left; // empty: the clear had only begun
    friend bool operator==(const PendingClear&, const PendingClear&) = default;
};

// The mark's bytes: the job's path on the first line, then one line per store
// (name, bound, digest and, when known, the rest's size and digest, tab-separated).
// A line with a fourth field alone is of an older mark (the clear's time): read, not used.
QByteArray EncodePendingClear(const PendingClear& mark);
// nullopt for a mark that is not one of these (it then names no job).
std::optional<PendingClear> DecodePendingClear(const QByteArray& bytes);

// Whether a history file holds records: the depth snapshot when it is more than
// a head with a zero count; the others whenever they are not empty. A path that
// is not a regular file holds none.
bool FileHoldsRecords(const QString& path, bool snapshot);
// The records a history file holds, or nullopt when it holds none.
std::optional<OldRecords> FileRecords(const QString& path, const QString& store, bool snapshot);
// The first `bound` bytes of a file as the old job's records; nullopt when they
// cannot be read. `progress` hears how far the digest got through them.
std::optional<OldRecords> FilePartRecords(const QString& path, const QString& store, qint64 bound,
                                          const ReadProgress& progress = {});
// The rows of the gamma table, or nullopt when it holds none or cannot be read.
std::optional<OldRecords> DatabaseRecords(GammaDatabase& db);

enum class OldRecordsRemoval {
    Removed, // the old part is gone; what the new job stored stays
    Changed, // the store is no longer as it was: nothing is taken
    Failed,  // the store could not be written: the part is still there
};
// Told what the file will hold once the old part is gone, before it takes the
// file's place; false when that could not be recorded (the file then stays).
using BeforeReplace = std::function<bool(const FilePart& rest)>;
// Takes the old part off the front of the file. A file that holds no records
// (missing, empty, a snapshot's bare head) holds nothing of the old job, and one
// that is exactly the old record's rest is what an earlier removal left: both
// count as removed. Any other file no longer as it was is left: Changed.
// `progress` hears how far it got through the file's bytes.
OldRecordsRemoval RemoveFileRecords(const QString& path, const OldRecords& old,
                                    const BeforeReplace& beforeReplace = {},
                                    const ReadProgress& progress = {});
// Deletes the old rows, in one transaction; the whole table's at once.
OldRecordsRemoval RemoveDatabaseRecords(GammaDatabase& db, const OldRecords& old);

class CKoraApp;
// At start-up, before the job is chosen (CKoraApp::FinishPendingClear); its work
// over the files' bytes runs through `run`.
void FinishPendingClear(CKoraApp& app, const SayingStep& run);
// The bytes of history files a pending clear goes through at this start (0 when
// none is pending), so that the start can say what it is doing when they are many.
qint64 PendingClearBytes(CKoraApp& app);
