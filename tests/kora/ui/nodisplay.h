#pragma once
// The program as a new user starts it on a machine without a display: no Qt
// platform, no message or dialog hooks unless a test adds them.
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <functional>

namespace nodisplay
{

// The environment of such a start; `home` stands in for the user's own folders,
// which a run on a given root must not use. `extra` adds NAME=VALUE entries.
inline QProcessEnvironment Environment(const QString& home, const QStringList& extra = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "HXMWD_MESSAGES",
                             "HXMWD_ANSWERS", "HXMWD_FILE_DIALOG", "HXMWD_ROOT", "HXMWD_RESTARTED"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    QDir().mkpath(home + QStringLiteral("/runtime"));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const QString& e : extra)
        env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
    return env;
}

// A start on `root` that quits once it is up, or at the end of its --script, or
// ends by itself; `limits` runs in the child before the program (a file-size
// limit, for one).
inline testsupport::ProcessResult Run(const QString& root, const QString& home, const QStringList& args = {},
                                      const QStringList& env = {}, const std::function<void()>& limits = {})
{
    QProcess p;
    p.setProcessEnvironment(Environment(home, env));
    if (limits)
        p.setChildProcessModifier(limits);
    QStringList all{QStringLiteral("--root"), root};
    if (!args.contains(QStringLiteral("--script")))
        all << QStringLiteral("--quit-after-start");
    p.start(QStringLiteral(HXMWD_APP_PATH), all + args);
    testsupport::ProcessResult r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.timedOut = true;
    } else {
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The lines of message boxes a run printed.
inline QStringList Messages(const QByteArray& err)
{
    QStringList lines;
    for (const QByteArray& line : err.split('\n'))
        if (line.startsWith("MSG\t"))
            lines << QString::fromUtf8(line);
    return lines;
}

// A start that runs until SIGTERM.
class RunningProgram
{
  public:
    RunningProgram(const QString& root, const QString& home)
    {
        m_process.setProcessEnvironment(Environment(home));
        m_process.start(QStringLiteral(HXMWD_APP_PATH), {QStringLiteral("--root"), root});
    }
    // Waits for the line naming the job file; its path, or empty when the program ended first.
    QString JobFile()
    {
        static const QByteArray mark("hxmwd: job file ");
        while (!m_err.contains(mark) || !m_err.mid(m_err.indexOf(mark)).contains('\n')) {
            if (m_process.state() == QProcess::NotRunning)
                return {};
            m_process.waitForReadyRead(1000);
            m_err += m_process.readAllStandardError();
        }
        const QByteArray rest = m_err.mid(m_err.indexOf(mark) + mark.size());
        return QString::fromLocal8Bit(rest.left(rest.indexOf('\n')));
    }
    // SIGTERM, then the exit status; -1 for a crash or a hang.
    int Terminate()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(60000)) {
            m_process.kill();
            m_process.waitForFinished();
            return -1;
        }
        m_err += m_process.readAllStandardError();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    const QByteArray& Err() const { return m_err; }

  private:
    QProcess m_process;
    QByteArray m_err;
};

} // namespace nodisplay
