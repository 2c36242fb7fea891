#pragma once
// One running program per user: a lock file in the user's runtime folder.
// A lock left by a process that died is taken over.
#include <QLockFile>
#include <QString>
#include <memory>

class InstanceLock {
public:
    // Takes the lock, waiting up to waitMs for a process that is ending
    // (the old process of a restart). NoError when taken; LockFailedError when
    // another instance holds it; PermissionError or UnknownError when the lock
    // file cannot be made (its folder may not be written, the disk is full).
    QLockFile::LockError Acquire(int waitMs = 0);
    void Release();
    bool IsHeld() const { return m_lock && m_lock->isLocked(); }

    static QString LockPath();

private:
    std::unique_ptr<QLockFile> m_lock;
};
