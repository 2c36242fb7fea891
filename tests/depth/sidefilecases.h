#pragma once
// The ways a side file of the depth panel can be unreadable, made in the test's
// own folder: never a real device node.
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace depthtest
{

enum class Spoil { Missing, Folder, Fifo, Unreadable, LinkToFifo };

struct SpoilCase {
    const char* name;
    Spoil spoil;
};

// Names a row in the test's output.
inline void PrintTo(const SpoilCase& c, std::ostream* os)
{
    *os << c.name;
}

inline constexpr SpoilCase kSpoilCases[] = {
    {"missing", Spoil::Missing},
    {"a folder", Spoil::Folder},
    {"a FIFO", Spoil::Fifo},
    {"unreadable", Spoil::Unreadable},
    {"a link to a FIFO", Spoil::LinkToFifo},
};

// Makes `path` what `spoil` names, in place of what is there; the FIFO a link
// names is made in `folder`. False when it could not be made.
inline bool SpoilFile(const QString& path, Spoil spoil, const QString& folder)
{
    QFile::remove(path);
    QDir(path).removeRecursively();
    const QByteArray name = QFile::encodeName(path);
    switch (spoil) {
    case Spoil::Missing:
        return !QFileInfo::exists(path);
    case Spoil::Folder:
        return QDir().mkpath(path);
    case Spoil::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case Spoil::Unreadable:
        return testsupport::writeAll(path, QByteArray(48, '\0')) && ::chmod(name.constData(), 0) == 0;
    case Spoil::LinkToFifo: {
        const QString fifo = folder + QStringLiteral("/pipe-") + QFileInfo(path).fileName();
        QFile::remove(fifo);
        return ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 && QFile::link(fifo, path);
    }
    }
    return false;
}

// The words that start a program so that a file of mode 0 is unreadable to it:
// none for a user, and for root a start without the capabilities that override
// file modes. Nullopt when root cannot drop them here.
inline std::optional<QStringList> UnableToOverrideModes()
{
    if (::geteuid() != 0)
        return QStringList{};
    const QStringList drop{QStringLiteral("setpriv"),
                           QStringLiteral("--bounding-set=-dac_override,-dac_read_search"),
                           QStringLiteral("--")};
    QProcess probe;
    probe.start(drop.front(), drop.mid(1) + QStringList{QStringLiteral("true")});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return std::nullopt;
    return drop;
}

} // namespace depthtest
