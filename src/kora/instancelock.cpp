#include "kora/instancelock.h"
#include "kora/startup.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString& LockFolder()
{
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

bool InstanceLock::Acquire(int waitMs)
{
    if (IsHeld())
        return true;
    m_lock = std::make_unique<QLockFile>(LockPath());
    m_lock->setStaleLockTime(0); // stale only when its process is gone
    if (m_lock->tryLock(waitMs))
        return true;
    m_lock.reset();
    return false;
}

void InstanceLock::Release()
{
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}
