#pragma once
// The side files the depth panel reads when it opens: the depth snapshot
// DepthTempdata.dat and the drill-string table ZJDATA.dat. The stores read what
// a file holds; here the panel decides, before that, what a file that cannot be
// read at all means, and says it in the panel's language. Nothing that is not a
// regular file is opened: a FIFO would block the panel, a device never ends.
#include <QString>
#include <optional>
#include <vector>

class CKoraApp;
struct DepthData;
struct DepthSnapshot;

namespace DepthFiles
{

enum class Found {
    Readable,   // a regular file that opens for reading
    Empty,      // the same, holding nothing
    Missing,    // nothing there, or a link that names nothing
    NotRegular, // a folder, FIFO, socket or device, also behind a link
    Unreadable, // a regular file that does not open for reading
};

// Follows links. Never opens what is not a regular file.
Found Look(const QString& path);

// True when the job file is a regular file to read the panel's sections from. When
// it is not, that is said once here, not once by each section's loader.
bool JobFileThere(CKoraApp& app);

// True when `snapshot` holds the state to start from: the file's, or, for an empty
// file, the start values the caller put in (a clear leaves the file empty for a new
// job: nothing is said, and nothing of the old job is kept). A file that is no whole
// snapshot is said, returns false and leaves `snapshot` as it was. A regular file
// refused unread (too large, damaged, not to be read) is first renamed
// DepthTempdata.dat.damaged, so no later snapshot replaces it; one that cannot be
// renamed sets `held`: no snapshot may be written over it.
bool LoadSnapshot(CKoraApp& app, DepthSnapshot& snapshot, bool& held);

// Settles the records a flush noted as not yet written against what Depth.dat
// holds. Those it holds byte for byte where the flush put them (`at`: Depth.dat's
// size in whole records before the append) were written, and leave the list in
// order, also when the append was cut short after some of them. The others stay,
// to be written at the next flush; when Depth.dat holds anything else there
// (replaced by an import, emptied) that is said. Without `at` (a snapshot from
// before the offset was noted) they count as written only when they are exactly
// the file's last whole records; otherwise they stay, unsaid. Times play no part:
// clocks go back. Returns Depth.dat's size in whole records, where the next
// append puts what stays.
qint64 SettleUnwrittenRecords(CKoraApp& app, std::vector<DepthData>& unwritten, std::optional<qint64> at);

// The drill-string table into m_vecZJTable (appended), m_fBhaLength and
// m_fCallTolerance. A missing file is said only when `sayMissing`: a job without a
// table yet opens the panel silently, while the table's own dialog says so.
void LoadDrillTable(CKoraApp& app, bool sayMissing);

} // namespace DepthFiles
