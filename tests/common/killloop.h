#pragma once
// Kill tests: a victim program that writes in a loop and prints one line per
// write it has finished is killed with SIGKILL at a random moment.
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QThread>

#include <csignal>

namespace testsupport {

struct KillResult {
    int linesSeen = 0;   // finished writes the victim reported before the kill
    bool killed = false; // it was running until SIGKILL ended it
    QByteArray err;      // its stderr, to say why it stopped by itself
};

// Starts program, waits until it has printed `lines` lines, then kills it up to
// maxDelayUs microseconds later. The moment is random: a test judges only the files.
inline KillResult killAfterLines(const QString& program, const QStringList& args, int lines, int maxDelayUs)
{
    KillResult result;
    QProcess victim;
    victim.start(program, args);
    if (!victim.waitForStarted())
        return result;
    while (result.linesSeen < lines && victim.state() == QProcess::Running) {
        victim.waitForReadyRead(30000);
        result.linesSeen += static_cast<int>(victim.readAllStandardOutput().count('\n'));
    }
    QThread::usleep(QRandomGenerator::global()->bounded(maxDelayUs));
    ::kill(static_cast<pid_t>(victim.processId()), SIGKILL);
    victim.waitForFinished(30000);
    result.killed = victim.exitStatus() == QProcess::CrashExit;
    result.err = victim.readAllStandardError();
    return result;
}

} // namespace testsupport
