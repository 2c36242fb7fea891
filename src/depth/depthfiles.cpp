#include "depth/depthfiles.h"

#include "base/binaryfile.h"
#include "base/linkpath.h"
#include "base/moveaside.h"
#include "kora/koraapp.h"
#include "store/depthrecords.h"
#include "store/siderecords.h"

#include <QFileInfo>
#include <algorithm>

namespace
{
const BilingualText kSnapshotMissing{QStringLiteral("零时存储文件丢失!"),
                                     QStringLiteral("Can not find the depth temporary data file!")};
const BilingualText kJobFileMissing{QStringLiteral("找不到当前数据文件!"),
                                    QStringLiteral("Can not find the current data file!")};

// Says why what `found` there cannot be read (no regular file, no permission);
// false when nothing stops reading it, or nothing says why.
bool SayUnreadable(CKoraApp& app, DepthFiles::Found found, const QString& path)
{
    if (found != DepthFiles::Found::NotRegular && found != DepthFiles::Found::Unreadable)
        return false;
    const std::optional<BilingualText> why = UnreadableFileText(path);
    if (why)
        app.ShowMessage(*why, MessageKind::Error);
    return why.has_value();
}

// A snapshot refused unread (too large, damaged, not to be read) may hold depth
// records not yet in Depth.dat, and the panel rewrites the snapshot after every
// reading: it is renamed first and `why` is said with its new name. One that
// cannot be renamed is written over by nothing in this run.
// True when it was renamed.
bool KeepSnapshotAside(CKoraApp& app, const QString& path, const BilingualText& why)
{
    const QString kept = MoveAside(path);
    const BilingualText what =
        kept.isEmpty()
            ? BilingualText{QStringLiteral("该文件无法改名，本次不写入零时存储文件。"),
                            QStringLiteral(
                                "It can not be renamed, and no depth temporary data file is written in "
                                "this run.")}
            : BilingualText{
                  QStringLiteral("原文件已改名为%1保留，将写入新的零时存储文件。").arg(kept),
                  QStringLiteral("It was kept as %1, and a new depth temporary data file is written.")
                      .arg(kept)};
    app.ShowMessage({why.zh + what.zh, why.en + QLatin1Char(' ') + what.en}, MessageKind::Error);
    return !kept.isEmpty();
}
} // namespace

namespace DepthFiles
{

Found Look(const QString& path)
{
    if (IsNonRegularFile(path))
        return Found::NotRegular;
    // A link loop is no file that is missing: it is said as what it is, and left.
    if (UnfollowableLinkReadText(path))
        return Found::NotRegular;
    if (!QFileInfo::exists(path))
        return Found::Missing;
    BinaryFile file;
    if (!file.Open(path, BinaryFile::Mode::Read))
        return Found::Unreadable;
    return file.Size() == 0 ? Found::Empty : Found::Readable;
}

bool JobFileThere(CKoraApp& app)
{
    const QString& path = app.m_strDataFilePath;
    if (QFileInfo(path).isFile())
        return true;
    if (!SayUnreadable(app, Look(path), path))
        app.ShowMessage(kJobFileMissing, MessageKind::Error);
    return false;
}

bool LoadSnapshot(CKoraApp& app, DepthSnapshot& snapshot, bool& held)
{
    const QString path = app.m_dataRoot.ComDat(QStringLiteral("DepthTempdata.dat"));
    held = false;
    switch (const Found found = Look(path)) {
    case Found::Readable: {
        DepthSnapshot read = snapshot;
        const StoreStatus status = SideRecords::LoadDepthSnapshot(path, read);
        if (!status) {
            held = !KeepSnapshotAside(app, path, status.message);
            return false;
        }
        if (status.HasNotice())
            app.ShowMessage(status.notice);
        snapshot = std::move(read);
        return true;
    }
    case Found::Empty:
        return true;
    case Found::Missing:
        app.ShowMessage(kSnapshotMissing);
        return false;
    case Found::Unreadable:
        held = !KeepSnapshotAside(app, path, CannotOpenFileText(path, kSnapshotMissing));
        return false;
    case Found::NotRegular:
        // Never renamed: a FIFO or device is no snapshot, and no write replaces it.
        SayUnreadable(app, found, path);
        return false;
    }
    return false;
}

void DropRecordsDepthFileHolds(CKoraApp& app, std::initializer_list<std::vector<DepthData>*> lists)
{
    const QString path = app.m_dataRoot.ComDat(QStringLiteral("Depth.dat"));
    if (Look(path) != Found::Readable)
        return;
    BinaryFile file;
    if (!file.Open(path, BinaryFile::Mode::Read))
        return;
    // A record cut short at the end is no record: the next append cuts it off.
    const qint64 whole = file.Size() / static_cast<qint64>(DepthRecords::kRecordSize);
    if (whole == 0)
        return;
    const auto bytes =
        file.ReadAt((whole - 1) * static_cast<qint64>(DepthRecords::kRecordSize), DepthRecords::kRecordSize);
    if (!bytes)
        return;
    std::vector<DepthData> last;
    DepthRecords::Parse(*bytes, last);
    if (last.size() != 1 || !last[0].Time.IsValid())
        return;
    const double held = last[0].Time.m_dt;
    for (std::vector<DepthData>* list : lists)
        std::erase_if(*list, [held](const DepthData& d) { return d.Time.IsValid() && d.Time.m_dt <= held; });
}

void LoadDrillTable(CKoraApp& app, bool sayMissing)
{
    const QString path = app.m_dataRoot.ComDat(QStringLiteral("ZJDATA.dat"));
    const Found found = Look(path);
    if (SayUnreadable(app, found, path) || (found == Found::Missing && !sayMissing))
        return;
    app.LoadDrillToolTable(&app.m_vecZJTable, &app.m_fBhaLength, &app.m_fCallTolerance);
}

} // namespace DepthFiles
