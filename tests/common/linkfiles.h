#pragma once
// Symbolic links made and read by tests, in their own folders.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <unistd.h>

namespace testsupport {

// A symbolic link at `link` holding `target` as given (relative or not, there or not).
inline bool makeLink(const QString& target, const QString& link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// What the link at path holds, not following it; empty when the name is no link.
inline QString linkText(const QString& path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n < 0 ? QString() : QFile::decodeName(QByteArray(buffer, static_cast<qsizetype>(n)));
}

} // namespace testsupport
