#include "depth/depthfiles.h"

#include "base/binaryfile.h"
#include "kora/koraapp.h"
#include "store/siderecords.h"

#include <QFileInfo>

namespace
{
const BilingualText kSnapshotMissing{QStringLiteral("零时存储文件丢失!"),
                                     QStringLiteral("Can not find the depth temporary data file!")};
const BilingualText kJobFileMissing{QStringLiteral("找不到当前数据文件!"),
                                    QStringLiteral("Can not find the current data file!")};

// Says why `found` is no file to read; false when it is one.
bool SayNotRegular(CKoraApp& app, DepthFiles::Found found, const QString& path)
{
    if (found != DepthFiles::Found::NotRegular)
        return false;
    app.ShowMessage(NotRegularFileText(path), MessageKind::Error);
    return true;
}
} // namespace

namespace DepthFiles
{

Found Look(const QString& path)
{
    if (IsNonRegularFile(path))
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
    if (!SayNotRegular(app, Look(path), path))
        app.ShowMessage(kJobFileMissing, MessageKind::Error);
    return false;
}

bool LoadSnapshot(CKoraApp& app, DepthSnapshot& snapshot)
{
    const QString path = app.m_dataRoot.ComDat(QStringLiteral("DepthTempdata.dat"));
    switch (const Found found = Look(path)) {
    case Found::Readable:
        return app.LoadDepthTempData(&snapshot);
    case Found::Empty:
        return true;
    case Found::Missing:
    case Found::Unreadable:
        app.ShowMessage(kSnapshotMissing);
        return false;
    case Found::NotRegular:
        SayNotRegular(app, found, path);
        return false;
    }
    return false;
}

void LoadDrillTable(CKoraApp& app, bool sayMissing)
{
    const QString path = app.m_dataRoot.ComDat(QStringLiteral("ZJDATA.dat"));
    const Found found = Look(path);
    if (SayNotRegular(app, found, path) || (found == Found::Missing && !sayMissing))
        return;
    app.LoadDrillToolTable(&app.m_vecZJTable, &app.m_fBhaLength, &app.m_fCallTolerance);
}

} // namespace DepthFiles
