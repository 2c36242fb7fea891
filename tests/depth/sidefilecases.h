#pragma once
// The ways a side file of the depth panel can be unreadable, made in the test's
// own folder: never a real device node.
#include "base/binaryfile.h"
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

enum class Spoil { Missing, Folder, Fifo, Socket, Unreadable, LinkToFifo };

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
    {"missing", Spoil::Missing}, {"a folder", Spoil::Folder},       {"a FIFO", Spoil::Fifo},
    {"a socket", Spoil::Socket}, {"unreadable", Spoil::Unreadable}, {"a link to a FIFO", Spoil::LinkToFifo},
};

// Whether `spoil` leaves something that is no regular file at the path.
inline bool NotRegular(Spoil spoil)
{
    return spoil == Spoil::Folder || spoil == Spoil::Fifo || spoil == Spoil::Socket ||
           spoil == Spoil::LinkToFifo;
}

// Why the program says it cannot read `path` spoilt as `spoil` (not Missing). Written
// out for no permission: a test run as root may read the file itself.
inline BilingualText CannotReadText(const QString& path, Spoil spoil)
{
    if (NotRegular(spoil))
        return NotRegularFileText(path);
    return {QStringLiteral("%1不能读取（没有读取权限）！").arg(path),
            QStringLiteral("%1 can not be read (no permission to read it)!").arg(path)};
}

// What a refused snapshot's message goes on with, once it was renamed to `kept`.
inline BilingualText SnapshotKeptText(const QString& kept)
{
    return {QStringLiteral("原文件已改名为%1保留，将写入新的零时存储文件。").arg(kept),
            QStringLiteral(" It was kept as %1, and a new depth temporary data file is written.").arg(kept)};
}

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
    case Spoil::Socket:
        return testsupport::makeSocket(path);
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

#ifdef HXMWD_APP_PATH
// `hxmwd --script` on `run`'s root, as ProgramRun::runScript starts it, behind
// `wrapper` (UnableToOverrideModes) when one is given.
inline testsupport::ProcessResult RunScriptAs(const testsupport::ProgramRun& run, const QString& script,
                                              const QStringList& env, const QString& language,
                                              const QStringList& wrapper)
{
    if (wrapper.isEmpty())
        return run.runScript(script, env, language, {}, 180000);
    const QString file = run.path("script.txt");
    if (!testsupport::writeAll(file, script.toUtf8()))
        return {};
    return testsupport::runProgram(
        wrapper.front(),
        wrapper.mid(1) + QStringList{QStringLiteral(HXMWD_APP_PATH), QStringLiteral("--root"),
                                     run.path("root"), QStringLiteral("--lang"), language,
                                     QStringLiteral("--script"), file},
        QStringList{QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("HXMWD_MESSAGES=stderr"),
                    QStringLiteral("XDG_CONFIG_HOME=") + run.path("config"),
                    QStringLiteral("XDG_RUNTIME_DIR=") + run.path("runtime")} +
            env,
        {}, 180000);
}
#endif

} // namespace depthtest
