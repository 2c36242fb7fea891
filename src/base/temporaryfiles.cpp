#include "base/temporaryfiles.h"

#include "base/binaryfile.h"
#include "base/linkpath.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

QString TemporaryTemplateFor(const QFileInfo& target)
{
    return target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX");
}

void RemoveStaleTemporaries(const QFileInfo& target, const std::function<bool(const QString&)>& alsoOf)
{
    // ".NAME.XXXXXX", and the ".NAME.XXXXXX.XXXXXX" a workbook's skeleton adds.
    static const QRegularExpression stale(QStringLiteral("^\\.(.+?)\\.[A-Za-z0-9]{6}(\\.[A-Za-z0-9]{6})?$"));
    QDir folder(target.absolutePath());
    const QStringList hidden = folder.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : hidden) {
        const QRegularExpressionMatch m = stale.match(name);
        if (!m.hasMatch())
            continue;
        const QString of = m.captured(1);
        if (of == target.fileName() || (alsoOf && alsoOf(of)))
            folder.remove(name);
    }
}

bool TemporaryIsNamed(const QString& tempPath, const QFileInfo& target)
{
    const QFileInfo temp(tempPath);
    return temp.fileName().startsWith(QLatin1Char('.') + target.fileName() + QLatin1Char('.'))
        && temp.absolutePath() == target.absolutePath() && temp.isFile() && !temp.isSymLink();
}

FileReplacement ReplaceWithTemporary(const QString& tempPath, const QString& link)
{
    // The rename lands on the file a link names, there or not, never on the link.
    const WritePath resolved = ResolveWritePath(link);
    if (resolved.refused)
        return {};
    const QString& target = resolved.file;
    // A rename takes the place of whatever the name holds: a device node, FIFO or
    // socket there (or behind a link) would be replaced, for every program on the machine.
    struct stat st {};
    if (::stat(QFile::encodeName(target).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return {};
    {
        // Never made here: a temporary that is not there is no contents for the target.
        QFile written(tempPath);
        errno = 0;
        if (!written.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
            return {false, errno != 0 ? errno : ENOENT};
        if (::fsync(written.handle()) != 0)
            return {false, errno};
    }
    const QFileDevice::Permissions perms =
        QFileInfo::exists(target) ? QFile::permissions(target)
                                  : (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                     | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QFile::setPermissions(tempPath, perms);
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(target).constData()) != 0)
        return {false, errno};
    // The rename too is on the disk before a later write relies on the new contents.
    // Once it is done the target holds them whatever a sync says: said, never undone.
    errno = 0;
    if (!MakeDurable(target))
        return {true, errno != 0 ? errno : EIO};
    return {true, 0};
}
