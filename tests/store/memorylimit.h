#pragma once
// For testsupport::runInChild: the child may map only `more` bytes beyond what
// it has mapped already, so work that would hold a big file in memory fails
// there (the child then gives nothing) instead of passing unnoticed.
#include <QFile>
#include <QList>
#include <sys/resource.h>
#include <unistd.h>

inline void LimitMemoryToMore(rlim_t more)
{
#if defined(__SANITIZE_ADDRESS__)
    (void)more; // the address sanitizer's own allocator needs room no limit of this kind leaves
    return;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    (void)more;
    return;
#endif
#endif
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return;
    const rlim_t pages = statm.readLine().split(' ').front().toULongLong();
    const rlim_t limit = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + more;
    const rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_AS, &rl);
}
