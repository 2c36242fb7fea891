#pragma once
// Small helpers shared by the test programs.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace testsupport {

// Output and exit status of a child process.
struct ProcessResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs hxmwd-tool with the arguments, feeding stdinData to it.
ProcessResult runTool(const QStringList& args, const QByteArray& stdinData = {});
// Runs any program with the arguments and extra environment entries (NAME=VALUE).
ProcessResult runProgram(const QString& program, const QStringList& args,
                         const QStringList& env = {}, const QByteArray& stdinData = {},
                         int timeoutMs = 60000);

// Starts `hxmwd-tool simulate` with the arguments in process; the pty's path
// (its first line), or empty when it did not start.
QString startSimulator(QProcess& process, const QStringList& args);

// "0A 1B ..." -> bytes; spaces optional.
std::vector<std::uint8_t> fromHex(const char* hex);
QString toHex(const std::vector<std::uint8_t>& bytes);

QByteArray readAll(const QString& path);
bool writeAll(const QString& path, const QByteArray& data);

} // namespace testsupport
