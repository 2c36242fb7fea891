#include "depth/depthfiles.h"

#include "base/binaryfile.h"
#include "base/bytecodec.h"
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

qint64 SettleUnwrittenRecords(CKoraApp& app, std::vector<DepthData>& unwritten, std::optional<qint64> at)
{
    const QString path = app.m_dataRoot.ComDat(QStringLiteral("Depth.dat"));
    const qint64 size = DepthRecords::WholeRecordsEnd(path);
    if (unwritten.empty())
        return size;
    const qint64 record = static_cast<qint64>(DepthRecords::kRecordSize);
    BinaryFile file;
    // A file there that cannot be read tells nothing: none counts as written, and
    // the next append says what stops it.
    if (size > 0 && !file.Open(path, BinaryFile::Mode::Read))
        return size;
    const qint64 count = static_cast<qint64>(unwritten.size());
    const std::vector<std::uint8_t> own = [&] {
        ByteWriter w(static_cast<std::size_t>(count * record));
        for (const DepthData& d : unwritten)
            w.bytes(DepthRecords::Encode(d));
        return w.take();
    }();
    // How many of the first records `held` (Depth.dat's bytes from their place on) holds exactly.
    const auto matching = [&](std::span<const std::uint8_t> held) {
        qint64 k = 0;
        while (k < count && (k + 1) * record <= static_cast<qint64>(held.size())
               && std::equal(own.begin() + k * record, own.begin() + (k + 1) * record, held.begin() + k * record))
            ++k;
        return k;
    };
    qint64 written = 0;
    if (at) {
        if (*at < size)
            written = matching(file.ReadUpTo(*at, static_cast<std::size_t>(std::min(count * record, size - *at))));
        // An append cut short leaves the file ending after the records it wrote; any
        // other end means the file is no longer the one the flush wrote to.
        if (written < count && size != *at + written * record) {
            const int kept = static_cast<int>(count - written);
            app.ShowMessage(
                {QStringLiteral("%1在上次写入后已被更改（可能被导入替换），其中没有待写入的%2条深度记录；"
                                "这些记录已保留，将在下次校正时写入。")
                     .arg(path)
                     .arg(kept),
                 QStringLiteral("%1 has changed since it was last written (an import may have replaced it) and "
                                "does not hold the %2 depth records waiting to be written; they are kept and "
                                "will be written at the next correction.")
                     .arg(path)
                     .arg(kept)});
        }
    } else {
        // The most of them that are exactly the file's last records.
        const qint64 most = std::min(count, size / record);
        const std::vector<std::uint8_t> tail =
            file.ReadUpTo(size - most * record, static_cast<std::size_t>(most * record));
        for (qint64 k = most; k > 0 && written == 0; --k)
            if (matching(std::span(tail).subspan(static_cast<std::size_t>((most - k) * record))) == k)
                written = k;
    }
    unwritten.erase(unwritten.begin(), unwritten.begin() + static_cast<std::ptrdiff_t>(written));
    return size;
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
