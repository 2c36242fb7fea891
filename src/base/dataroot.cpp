/*
 * Chooses the data root in priority order and creates the com_dat, Wave and Data folders beneath
 * an instance's root.
 */
#include "base/dataroot.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString DataRoot::Resolve(const QString& explicitRoot, const QString& executableDir)
{
    if (!explicitRoot.isEmpty())
        return QDir(explicitRoot).absolutePath();
    const QString env = qEnvironmentVariable("HXMWD_ROOT");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    if (!executableDir.isEmpty() && QFileInfo(executableDir).isWritable())
        return QDir(executableDir).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool DataRoot::EnsureFolders() const
{
    QDir d;
    // mkpath also succeeds on an existing folder; the && chain stops at the first failure, so
    // later folders are then not attempted.
    return d.mkpath(ComDat()) && d.mkpath(Wave()) && d.mkpath(Data());
}
