#pragma once
// One running program per user: a lock file in the user's runtime folder.
// A lock left by a process that died is taken over.
#include <QLockFile>
#include <QString>
#include <memory>

class InstanceLock {
public:
    // Takes the lock, waiting up to waitMs for a process that is ending
    // (the old process of a restart); false when another instance holds it.
    bool Acquire(int waitMs = 0);
    void Release();
    bool IsHeld() const { return m_lock && m_lock->isLocked(); }

    static QString LockPath();

private:
    std::unique_ptr<QLockFile> m_lock;
};
