#pragma once
// Small helpers shared by the test programs.
#include "base/decodedparam.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <vector>

namespace testsupport {

// Output and exit status of a child process. A run that did not start or did
// not end in time has exitCode -1 and says so at the end of err; what it wrote
// until it was killed is kept.
struct ProcessResult {
    int exitCode = -1;
    bool timedOut = false;
    QByteArray out;
    QByteArray err;
};

// Runs hxmwd-tool with the arguments, feeding stdinData to it.
ProcessResult runTool(const QStringList& args, const QByteArray& stdinData = {});
// Runs any program with the arguments and extra environment entries (NAME=VALUE);
// `child`, when given, is called in the child process just before the program starts.
ProcessResult runProgram(const QString& program, const QStringList& args,
                         const QStringList& env = {}, const QByteArray& stdinData = {},
                         int timeoutMs = 60000, const std::function<void()>& child = {});
// For `child` of runProgram, or in a forked child: the program, or the child,
// runs without the capabilities by which root writes what file modes forbid, so
// a read-only file or folder stops it as it stops a user. Nothing when not root.
void withoutFileModeOverride();
// What `work` gives, run in a forked child process after `setUp` (which changes
// only the child: limits, capabilities); "child failed" when it gave nothing.
QByteArray runInChild(const std::function<void()>& setUp, const std::function<QByteArray()>& work);

// Starts `hxmwd-tool simulate` with the arguments in process; the pty's path
// (its first line), or empty when it did not start.
QString startSimulator(QProcess& process, const QStringList& args);

// "0A 1B ..." -> bytes; spaces optional.
std::vector<std::uint8_t> fromHex(const char* hex);
QString toHex(const std::vector<std::uint8_t>& bytes);

#ifdef HXMWD_APP_PATH
// A scratch place for runs of the program under --script: its own config folder
// and a 0700 runtime folder, so parallel runs never share the single-instance lock.
class ProgramRun {
public:
    ProgramRun();
    bool isValid() const { return m_dir.isValid(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString path(const char* name) const { return path(QString::fromUtf8(name)); }
    // A serial device for a port no run here should open: nothing is there, and it
    // is inside the test's folder, so a stray connect touches no device of the machine.
    QString noPort() const { return path("no-port"); }
    // Writes the script and runs `hxmwd --root ROOT --lang LANGUAGE --script FILE`
    // offscreen with messages on stderr; env adds or overrides NAME=VALUE entries.
    // ROOT defaults to path("root"); `child` as for runProgram (limits of the run).
    ProcessResult runScript(const QString& script, const QStringList& env = {},
                            const QString& language = QStringLiteral("0"), const QString& root = {},
                            int timeoutMs = 120000, const std::function<void()>& child = {}) const;
    // The same program started in `process` and left running, for a test that reads
    // its output as it goes and ends it itself (SIGKILL at a point of the script).
    bool startScript(QProcess& process, const QString& script, const QStringList& env = {},
                     const QString& language = QStringLiteral("0")) const;

  private:
    QStringList scriptEnvironment(const QString& script) const;
    QTemporaryDir m_dir;
};

// The lines a script's `dump` wrote, without their "DUMP\t" mark.
QStringList scriptDumps(const ProcessResult& result);

// The decoded-data pane's row of a value, as its lists show it.
QString decodedRow(const DecodedParam& value, int language);

// Script lines that connect and go on once the frame's status pane shows the
// connection made on `port`; the script fails when it is not made in time.
QString connectScript(int language, const QString& port = QStringLiteral("COM1"));
#endif

QByteArray readAll(const QString& path);
bool writeAll(const QString& path, const QByteArray& data);
// A socket file at `path`, as a program that listened there leaves it: a node that
// is no regular file, made inside the test's folder.
bool makeSocket(const QString& path);

} // namespace testsupport
