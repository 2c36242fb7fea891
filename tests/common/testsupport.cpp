/*
 * Helpers that tests use to run programs and inspect their results. runProgram starts a program
 * with extra environment entries and optional stdin, and collects its exit code, stdout and stderr
 * under a timeout; runTool, runScript and startScript all build on it or on its environment.
 * ProgramRun writes the script to script.txt and points the configuration and runtime folders into
 * its own folder through scriptEnvironment, so runScript and startScript share one setup. The rest
 * are small utilities: a forked child that reports back over a pipe, dropping root's
 * file-permission override, hex conversion, whole-file reading and writing, and creating a Unix
 * socket file.
 */
#include "testsupport.h"

#ifdef HXMWD_APP_PATH
#include "mainframe/connectsequence.h"
#include "mainframe/decodedpane.h"
#endif

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {
// This process's environment with the NAME=VALUE entries added or replaced.
QProcessEnvironment environmentWith(const QStringList& env)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& kv : env) {
        const auto eq = kv.indexOf('=');
        // An entry with no '=' or with an empty name is skipped; an empty value is kept, so "A="
        // sets A to "". Later entries replace earlier ones, so the caller's env given after a base
        // list overrides it.
        if (eq > 0)
            e.insert(kv.left(eq), kv.mid(eq + 1));
    }
    return e;
}
} // namespace

ProcessResult runProgram(const QString& program, const QStringList& args, const QStringList& env,
                         const QByteArray& stdinData, int timeoutMs, const std::function<void()>& child)
{
    QProcess p;
    // The modifier runs in the forked child before exec, so it can change the child's privileges
    // without touching the test process.
    if (child)
        p.setChildProcessModifier(child);
    p.setProcessEnvironment(environmentWith(env));
    p.start(program, args);
    ProcessResult r;
    if (!p.waitForStarted(10000)) {
        r.err = QStringLiteral("%1 did not start: %2\n").arg(program, p.errorString()).toLocal8Bit();
        return r;
    }
    if (!stdinData.isEmpty())
        p.write(stdinData);
    // Closing the write channel gives the program end-of-file on stdin, so a program that reads
    // stdin does not wait forever.
    p.closeWriteChannel();
    // On timeout the program is killed, but whatever it printed so far is kept and a note with the
    // timeout is appended to err.
    if (!p.waitForFinished(timeoutMs)) {
        // What it wrote until then tells where it hung.
        p.kill();
        p.waitForFinished(5000);
        r.timedOut = true;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError() +
                QStringLiteral("\n%1 killed after %2 ms\n").arg(program).arg(timeoutMs).toLocal8Bit();
        return r;
    }
    // An exit by a signal, such as a crash or SIGKILL, is reported as -1 whatever exitCode() says.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

void withoutFileModeOverride()
{
    // Only root holds these overrides, so any other user returns at once.
    if (::geteuid() != 0)
        return;
    // Version 3 uses two data words for 64 capability bits, so cap / 32 picks the word and cap %
    // 32 the bit. For example, CAP_DAC_READ_SEARCH (2) clears bit value 4 in data[0].
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    const bool got = ::syscall(SYS_capget, &header, data) == 0;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        // Out of the bounding set, it is not granted again when a program starts;
        // out of the permitted set too, this process (a forked child) has it no
        // more, also where access() checks as root.
        ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
        const std::uint32_t bit = 1u << (cap % 32);
        data[cap / 32].effective &= ~bit;
        data[cap / 32].permitted &= ~bit;
        data[cap / 32].inheritable &= ~bit;
    }
    // If capget failed, data is still all zero, and writing it back would clear every capability.
    if (got)
        ::syscall(SYS_capset, &header, data);
}

QByteArray runInChild(const std::function<void()>& setUp, const std::function<QByteArray()>& work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "child failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        setUp();
        const QByteArray said = work();
        // A short write counts as a failure, and the child then exits with 1.
        const bool sent = ::write(fds[1], said.constData(), static_cast<std::size_t>(said.size())) == said.size();
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    // The parent closed its copy of the write end first, so read() returns 0 once the child exits
    // and the loop ends.
    QByteArray said;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // "child failed" also covers a nonzero exit and empty output, so work must return something
    // non-empty to be told apart from a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && !said.isEmpty() ? said : QByteArray("child failed");
}

ProcessResult runTool(const QStringList& args, const QByteArray& stdinData)
{
    return runProgram(QStringLiteral(HXMWD_TOOL_PATH), args, {}, stdinData);
}

// Returns the simulator's first stdout line, trimmed, and leaves the process running; returns
// empty if it did not start or printed nothing within 60 s of any wait.
QString startSimulator(QProcess& process, const QStringList& args)
{
    process.start(QStringLiteral(HXMWD_TOOL_PATH), QStringList{QStringLiteral("simulate")} + args);
    if (!process.waitForStarted(10000))
        return {};
    while (!process.canReadLine())
        if (!process.waitForReadyRead(60000))
            return {};
    return QString::fromLocal8Bit(process.readLine().trimmed());
}

#ifdef HXMWD_APP_PATH
ProgramRun::ProgramRun()
{
    QDir().mkpath(path("runtime"));
    // The runtime folder gets mode 0700, the owner-only access expected of XDG_RUNTIME_DIR.
    QFile::setPermissions(path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

ProcessResult ProgramRun::runScript(const QString& script, const QStringList& env, const QString& language,
                                    const QString& root, int timeoutMs,
                                    const std::function<void()>& child) const
{
    const QStringList base = scriptEnvironment(script);
    // An empty base means script.txt could not be written, and a default ProcessResult is returned
    // without running anything.
    if (base.isEmpty())
        return {};
    return runProgram(QStringLiteral(HXMWD_APP_PATH),
                      {QStringLiteral("--root"), root.isEmpty() ? path("root") : root,
                       QStringLiteral("--lang"), language, QStringLiteral("--script"), path("script.txt")},
                      base + env, {}, timeoutMs, child);
}

QStringList ProgramRun::scriptEnvironment(const QString& script) const
{
    if (!writeAll(path("script.txt"), script.toUtf8()))
        return {};
    return {QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("HXMWD_MESSAGES=stderr"),
            QStringLiteral("XDG_CONFIG_HOME=") + path("config"), QStringLiteral("XDG_RUNTIME_DIR=") + path("runtime")};
}

bool ProgramRun::startScript(QProcess& process, const QString& script, const QStringList& env,
                             const QString& language) const
{
    const QStringList base = scriptEnvironment(script);
    if (base.isEmpty())
        return false;
    process.setProcessEnvironment(environmentWith(base + env));
    process.start(QStringLiteral(HXMWD_APP_PATH), {QStringLiteral("--root"), path("root"), QStringLiteral("--lang"),
                                                   language, QStringLiteral("--script"), path("script.txt")});
    return process.waitForStarted(30000);
}

QStringList scriptDumps(const ProcessResult& result)
{
    QStringList dumps;
    for (const QString& line : QString::fromUtf8(result.out).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("DUMP\t")))
            dumps += line.mid(5);
    return dumps;
}

QString decodedRow(const DecodedParam& value, int language)
{
    return DecodedNameText(value.ParamId, language) + QLatin1Char('\t') +
           DecodedValueText(value.ParamId, value.Value) + QLatin1Char('\t') +
           DecodedErrorText(value.Resolution);
}

QString connectScript(int language, const QString& port)
{
    // The connect sequence takes about 12.5 s; a loaded machine may need several times that.
    return QStringLiteral("command 32862\nwaitdump CMainFrame 130 60000 %1\n")
        .arg(ConnectSequence::ConnectedText(language, port));
}
#endif

std::vector<std::uint8_t> fromHex(const char* hex)
{
    // Spaces are removed before decoding, so "0A 1b" gives {0x0A, 0x1B}.
    const QByteArray b = QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
    return {b.begin(), b.end()};
}

QString toHex(const std::vector<std::uint8_t>& bytes)
{
    QString s;
    // Bytes are joined with single spaces, so {0x0A, 0xFF} gives "0A FF", the form fromHex reads
    // back.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            s += ' ';
        s += QString::asprintf("%02X", bytes[i]);
    }
    return s;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // An unreadable file and an empty file both give an empty array.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Returns true only when every byte was accepted; the file is truncated even when the write
    // fails.
    return f.write(data) == data.size();
}

bool makeSocket(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    // The name needs room for its terminating zero, which the zero-initialized address supplies
    // after the copy.
    if (static_cast<std::size_t>(name.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::copy(name.begin(), name.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // bind() creates the socket file, which stays on disk after the descriptor is closed, with
    // nothing listening on it. bind() fails if the path already exists.
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

} // namespace testsupport
