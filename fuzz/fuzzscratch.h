#pragma once
// A fuzz target's scratch files: in one folder made under TMPDIR, which the CI run
// points into the target's own work folder, and removed when the target ends.
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>

inline QString FuzzScratchFile(const char* name)
{
    static QTemporaryDir dir; // under QDir::tempPath(), which follows TMPDIR
    if (!dir.isValid())
        std::abort();
    return dir.filePath(QString::fromLatin1(name));
}
