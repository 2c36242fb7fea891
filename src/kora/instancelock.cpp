/*
 * Keeps a single-instance lock with QLockFile at a fixed file name. The file goes in the folder
 * given to SetInstanceLockFolder, or else in the runtime location, or failing that the temp
 * folder. Acquire builds a fresh QLockFile for each attempt and keeps it only when the lock is
 * taken. Release unlocks it and drops it.
 */
#include "kora/instancelock.h"
#include "kora/startup.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString& LockFolder()
{
    // An empty folder means the default location is used.
    static QString folder;
    return folder;
}

} // namespace

void SetInstanceLockFolder(const QString& folder) { LockFolder() = folder; }

QString InstanceLock::LockPath()
{
    if (!LockFolder().isEmpty())
        return LockFolder() + QStringLiteral("/hxmwd.lock");
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/hxmwd.lock");
}

QLockFile::LockError InstanceLock::Acquire(int waitMs)
{
    // While the lock is held, Acquire makes no second lock file.
    if (IsHeld())
        return QLockFile::NoError;
    m_lock = std::make_unique<QLockFile>(LockPath());
    m_lock->setStaleLockTime(0); // stale only when its process is gone
    if (m_lock->tryLock(waitMs))
        return QLockFile::NoError;
    const QLockFile::LockError error = m_lock->error();
    // Dropping the failed lock keeps IsHeld false and lets the next Acquire start anew.
    m_lock.reset();
    return error;
}

void InstanceLock::Release()
{
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}
