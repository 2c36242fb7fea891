/* Preloaded (LD_PRELOAD) into a program a test runs, to make one file's calls
 * fail as on a full or failing disk. Nothing outside the test's folder is touched.
 *
 * HXMWD_FAIL_FILE names the file. A call fails when it acts on that file or on a
 * temporary of it in the same folder (a name that starts with the file's name,
 * as a journal's, or with "." and the file's name, as a temporary's):
 *   HXMWD_FAIL_CALL  open    an open that may write or create (open, openat, creat)
 *                    write   write, pwrite, writev on such a file
 *                    sync    fsync or fdatasync of such a file
 *                    dirsync fsync or fdatasync of the file's folder (any, there)
 *                    link    link or linkat onto such a name
 *                    rename  a rename onto the file itself
 *   HXMWD_FAIL_ERRNO ENOSPC (the default), EIO, or KILL: SIGKILL at the call.
 *   HXMWD_FAIL_SKIP  lets the first K matching calls of this process through.
 *   HXMWD_FAIL_WHILE a marker file: calls fail only while it exists. A number N
 *                    in it frees the "disk" by itself after N failures (the
 *                    marker is removed), so a script's steps need no one outside
 *                    to time the space coming back. Without it, calls always fail.
 *   HXMWD_FAIL_TAKEBACK a second marker: while it exists, a truncate of the file
 *                    (ftruncate, truncate) fails with EIO as well, so that a write
 *                    that failed cannot be taken back. It counts no failure.
 * While a file is named, the folder's unnamed temporaries (O_TMPFILE) are said
 * unsupported, so that each temporary has its name from its open on; for `link`
 * they stay, as only they are linked into place.
 *
 * The older form: a rename onto HXMWD_FAIL_RENAME_ONTO fails with ENOSPC while
 * HXMWD_FAIL_WHILE exists. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

enum Call { kOpen, kWrite, kSync, kDirSync, kLink, kRename, kNone };

/* The folder part of `path` (at most `size` - 1 bytes) and its last name. */
static const char* Split(const char* path, char* folder, size_t size)
{
    const char* slash = strrchr(path, '/');
    if (!slash) {
        snprintf(folder, size, ".");
        return path;
    }
    const size_t n = slash == path ? 1 : (size_t)(slash - path);
    snprintf(folder, size, "%.*s", (int)(n < size ? n : size - 1), path);
    return slash + 1;
}

/* One failed call counted down in the marker; it goes at 0. An empty marker stays. */
static void CountDown(const char* marker)
{
    FILE* f = fopen(marker, "r");
    if (!f)
        return;
    long left = 0;
    const int counted = fscanf(f, "%ld", &left) == 1;
    fclose(f);
    if (!counted)
        return;
    if (left <= 1) {
        unlink(marker);
        return;
    }
    f = fopen(marker, "w");
    if (f) {
        fprintf(f, "%ld\n", left - 1);
        fclose(f);
    }
}

static int SameFolder(const char* a, int dirfd, const char* b)
{
    struct stat sa;
    struct stat sb;
    if (stat(a, &sa) != 0 || fstatat(b[0] == '/' ? AT_FDCWD : dirfd, b, &sb, 0) != 0)
        return 0;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

/* Whether `path` (relative to `dirfd`) names `file` itself: its name, in its folder. */
static int SameFile(const char* file, int dirfd, const char* path)
{
    char fileFolder[4096];
    char pathFolder[4096];
    const char* own = Split(file, fileFolder, sizeof fileFolder);
    const char* name = Split(path, pathFolder, sizeof pathFolder);
    return strcmp(own, name) == 0 && SameFolder(fileFolder, dirfd, pathFolder);
}

/* The name an open descriptor was opened under, in `path`; NULL when unknown. */
static const char* FdPath(int fd, char* path, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, size - 1);
    if (n <= 0)
        return NULL;
    path[n] = '\0';
    return path;
}

static const char* FailFile(void)
{
    const char* file = getenv("HXMWD_FAIL_FILE");
    return file && *file ? file : NULL;
}

static enum Call FailCall(void)
{
    static const char* const names[] = {"open", "write", "sync", "dirsync", "link", "rename"};
    const char* call = getenv("HXMWD_FAIL_CALL");
    for (int i = 0; call && i < kNone; ++i)
        if (strcmp(call, names[i]) == 0)
            return (enum Call)i;
    return kNone;
}

/* Whether `name` is the file's own (`exact`) or also one of its temporaries. */
static int NameMatches(const char* own, const char* name, int exact)
{
    if (strcmp(own, name) == 0)
        return 1;
    if (exact)
        return 0;
    const size_t n = strlen(own);
    if (strncmp(name, own, n) == 0)
        return 1;
    return name[0] == '.' && strncmp(name + 1, own, n) == 0;
}

/* The call fails now: the skip and the marker agree. Counts the failure. */
static int FailsNow(void)
{
    static long seen = 0;
    const char* marker = getenv("HXMWD_FAIL_WHILE");
    if (marker && *marker && access(marker, F_OK) != 0)
        return 0;
    const char* skip = getenv("HXMWD_FAIL_SKIP");
    if (skip && __atomic_fetch_add(&seen, 1, __ATOMIC_SEQ_CST) < atol(skip))
        return 0;
    if (marker && *marker)
        CountDown(marker);
    return 1;
}

/* Sets errno for a failing call, or ends the process there. */
static void Fail(void)
{
    const char* kind = getenv("HXMWD_FAIL_ERRNO");
    if (kind && strcmp(kind, "KILL") == 0)
        raise(SIGKILL);
    errno = kind && strcmp(kind, "EIO") == 0 ? EIO : ENOSPC;
}

/* True when `call` on `path` (relative to `dirfd`) is to fail now. */
static int PathRefused(enum Call call, int dirfd, const char* path)
{
    const char* file = FailFile();
    if (!file || !path || FailCall() != call)
        return 0;
    char fileFolder[4096];
    char pathFolder[4096];
    const char* own = Split(file, fileFolder, sizeof fileFolder);
    const char* name = Split(path, pathFolder, sizeof pathFolder);
    if (!NameMatches(own, name, call == kRename) || !SameFolder(fileFolder, dirfd, pathFolder))
        return 0;
    return FailsNow();
}

/* The same for a call on an open descriptor, by the name it was opened under. */
static int FdRefused(enum Call call, int fd)
{
    const char* file = FailFile();
    const enum Call wanted = FailCall();
    if (!file || fd < 0 || (wanted != call && !(call == kSync && wanted == kDirSync)))
        return 0;
    struct stat st;
    if (fstat(fd, &st) != 0)
        return 0;
    char fileFolder[4096];
    (void)Split(file, fileFolder, sizeof fileFolder);
    if (S_ISDIR(st.st_mode)) {
        struct stat folder;
        if (wanted != kDirSync || stat(fileFolder, &folder) != 0 || folder.st_dev != st.st_dev
            || folder.st_ino != st.st_ino)
            return 0;
        return FailsNow();
    }
    if (wanted != call)
        return 0;
    char path[4096];
    return FdPath(fd, path, sizeof path) && PathRefused(call, AT_FDCWD, path);
}

static int OldRenameRefused(int dirfd, const char* path)
{
    const char* onto = getenv("HXMWD_FAIL_RENAME_ONTO");
    const char* marker = getenv("HXMWD_FAIL_WHILE");
    if (!onto || !marker || !path || access(marker, F_OK) != 0 || !SameFile(onto, dirfd, path))
        return 0;
    CountDown(marker);
    errno = ENOSPC;
    return 1;
}

static int RenameRefused(int dirfd, const char* path)
{
    if (OldRenameRefused(dirfd, path))
        return 1;
    if (!PathRefused(kRename, dirfd, path))
        return 0;
    Fail();
    return 1;
}

/* An open that may write: its refusal, or an unnamed temporary said unsupported. */
static int OpenRefused(int dirfd, const char* path, int flags)
{
    const char* file = FailFile();
    if (!file || !path)
        return 0;
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        if (FailCall() == kLink)
            return 0;
        char fileFolder[4096];
        Split(file, fileFolder, sizeof fileFolder);
        if (!SameFolder(fileFolder, dirfd, path))
            return 0;
        errno = EOPNOTSUPP;
        return 1;
    }
    if ((flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) == 0 || !PathRefused(kOpen, dirfd, path))
        return 0;
    Fail();
    return 1;
}

static void* Next(const char* name)
{
    return dlsym(RTLD_NEXT, name);
}

/* The mode argument of an open that takes one. */
#define OPEN_MODE(flags, last)                                                                                         \
    mode_t mode = 0;                                                                                                   \
    if ((flags) & (O_CREAT | O_TMPFILE)) {                                                                             \
        va_list ap;                                                                                                    \
        va_start(ap, last);                                                                                            \
        mode = (mode_t)va_arg(ap, int);                                                                                \
        va_end(ap);                                                                                                    \
    }

#define OPEN_AT(name, dirfd, path, flags)                                                                              \
    if (OpenRefused(dirfd, path, flags))                                                                               \
        return -1;                                                                                                     \
    int (*next)(int, const char*, int, ...) = (int (*)(int, const char*, int, ...))Next(name);                         \
    return next ? next(dirfd, path, flags, mode) : -1;

#define OPEN_CWD(name, path, flags)                                                                                    \
    if (OpenRefused(AT_FDCWD, path, flags))                                                                            \
        return -1;                                                                                                     \
    int (*next)(const char*, int, ...) = (int (*)(const char*, int, ...))Next(name);                                   \
    return next ? next(path, flags, mode) : -1;

int open(const char* path, int flags, ...)
{
    OPEN_MODE(flags, flags)
    OPEN_CWD("open", path, flags)
}

int open64(const char* path, int flags, ...)
{
    OPEN_MODE(flags, flags)
    OPEN_CWD("open64", path, flags)
}

int openat(int dirfd, const char* path, int flags, ...)
{
    OPEN_MODE(flags, flags)
    OPEN_AT("openat", dirfd, path, flags)
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    OPEN_MODE(flags, flags)
    OPEN_AT("openat64", dirfd, path, flags)
}

int __open_2(const char* path, int flags)
{
    const mode_t mode = 0;
    OPEN_CWD("open", path, flags)
}

int __open64_2(const char* path, int flags)
{
    const mode_t mode = 0;
    OPEN_CWD("open64", path, flags)
}

int creat(const char* path, mode_t mode)
{
    return open(path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

int creat64(const char* path, mode_t mode)
{
    return open64(path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

#define ON_FD(call, fd, type, name, params, args)                                                                      \
    if (FdRefused(call, fd)) {                                                                                         \
        Fail();                                                                                                        \
        return -1;                                                                                                     \
    }                                                                                                                  \
    type(*next) params = (type(*) params)Next(name);                                                                   \
    return next ? next args : -1;

ssize_t write(int fd, const void* buf, size_t n)
{
    ON_FD(kWrite, fd, ssize_t, "write", (int, const void*, size_t), (fd, buf, n))
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at)
{
    ON_FD(kWrite, fd, ssize_t, "pwrite", (int, const void*, size_t, off_t), (fd, buf, n, at))
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t at)
{
    ON_FD(kWrite, fd, ssize_t, "pwrite64", (int, const void*, size_t, off64_t), (fd, buf, n, at))
}

ssize_t writev(int fd, const struct iovec* iov, int count)
{
    ON_FD(kWrite, fd, ssize_t, "writev", (int, const struct iovec*, int), (fd, iov, count))
}

int fsync(int fd)
{
    ON_FD(kSync, fd, int, "fsync", (int), (fd))
}

int fdatasync(int fd)
{
    ON_FD(kSync, fd, int, "fdatasync", (int), (fd))
}

int link(const char* from, const char* to)
{
    if (PathRefused(kLink, AT_FDCWD, to)) {
        Fail();
        return -1;
    }
    int (*next)(const char*, const char*) = (int (*)(const char*, const char*))Next("link");
    return next ? next(from, to) : -1;
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    if (PathRefused(kLink, toDir, to)) {
        Fail();
        return -1;
    }
    int (*next)(int, const char*, int, const char*, int) = (int (*)(int, const char*, int, const char*, int))Next("linkat");
    return next ? next(fromDir, from, toDir, to, flags) : -1;
}

int rename(const char* from, const char* to)
{
    if (RenameRefused(AT_FDCWD, to))
        return -1;
    int (*next)(const char*, const char*) = (int (*)(const char*, const char*))Next("rename");
    return next ? next(from, to) : -1;
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    if (RenameRefused(toDir, to))
        return -1;
    int (*next)(int, const char*, int, const char*) = (int (*)(int, const char*, int, const char*))Next("renameat");
    return next ? next(fromDir, from, toDir, to) : -1;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    if (RenameRefused(toDir, to))
        return -1;
    int (*next)(int, const char*, int, const char*, unsigned int) =
        (int (*)(int, const char*, int, const char*, unsigned int))Next("renameat2");
    return next ? next(fromDir, from, toDir, to, flags) : -1;
}

/* A take-back of the file refused while its marker exists. */
static int TruncateRefused(int fd, const char* path)
{
    const char* marker = getenv("HXMWD_FAIL_TAKEBACK");
    const char* file = FailFile();
    if (!marker || !*marker || !file || access(marker, F_OK) != 0)
        return 0;
    char named[4096];
    if (!path)
        path = FdPath(fd, named, sizeof named);
    if (!path || !SameFile(file, AT_FDCWD, path))
        return 0;
    errno = EIO;
    return 1;
}

int ftruncate(int fd, off_t size)
{
    if (TruncateRefused(fd, NULL))
        return -1;
    int (*next)(int, off_t) = (int (*)(int, off_t))Next("ftruncate");
    return next ? next(fd, size) : -1;
}

int ftruncate64(int fd, off64_t size)
{
    if (TruncateRefused(fd, NULL))
        return -1;
    int (*next)(int, off64_t) = (int (*)(int, off64_t))Next("ftruncate64");
    return next ? next(fd, size) : -1;
}

int truncate(const char* path, off_t size)
{
    if (TruncateRefused(-1, path))
        return -1;
    int (*next)(const char*, off_t) = (int (*)(const char*, off_t))Next("truncate");
    return next ? next(path, size) : -1;
}
