/*
 * Renames a file to the first free PATH.damaged name using renameat2 with RENAME_NOREPLACE. The
 * test for a taken name and the rename happen in one call.
 */
#include "base/moveaside.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>

QString MoveAside(const QString& path)
{
    const QByteArray from = QFile::encodeName(path);
    for (int n = 1; n <= 100; ++n) {
        const QString to = path + (n == 1 ? QStringLiteral(".damaged") : QStringLiteral(".damaged%1").arg(n));
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                        RENAME_NOREPLACE) == 0)
            return to;
        // Only EEXIST moves on to the next number; any other error gives up at once with an empty
        // result.
        if (errno != EEXIST)
            return {};
    }
    return {};
}
