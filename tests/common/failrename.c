/* Preloaded (LD_PRELOAD) into a program a test runs: a rename onto the file
 * HXMWD_FAIL_RENAME_ONTO names fails with ENOSPC, as on a full disk, while the
 * file HXMWD_FAIL_WHILE names exists. The test makes and removes that marker in
 * its own folder to fill and free the "disk" while the program runs. A marker
 * holding a number N frees the disk by itself after N failed renames (it removes
 * the marker): a script's steps need no one outside to time the space coming
 * back. Nothing outside the test's folder is touched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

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

/* One failed rename counted down in the marker; it goes at 0. An empty marker stays. */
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

/* True when `path`, relative to `dirfd`, names the same folder entry as
 * HXMWD_FAIL_RENAME_ONTO (the same folder by device and inode, the same name)
 * and the marker exists. */
static int Refused(int dirfd, const char* path)
{
    const char* onto = getenv("HXMWD_FAIL_RENAME_ONTO");
    const char* marker = getenv("HXMWD_FAIL_WHILE");
    if (!onto || !marker || !path || access(marker, F_OK) != 0)
        return 0;
    char ontoFolder[4096];
    char pathFolder[4096];
    const char* ontoName = Split(onto, ontoFolder, sizeof ontoFolder);
    const char* pathName = Split(path, pathFolder, sizeof pathFolder);
    if (strcmp(ontoName, pathName) != 0)
        return 0;
    struct stat a;
    struct stat b;
    if (stat(ontoFolder, &a) != 0 || fstatat(path[0] == '/' ? AT_FDCWD : dirfd, pathFolder, &b, 0) != 0)
        return 0;
    if (a.st_dev != b.st_dev || a.st_ino != b.st_ino)
        return 0;
    CountDown(marker);
    return 1;
}

static void* Next(const char* name)
{
    return dlsym(RTLD_NEXT, name);
}

int rename(const char* from, const char* to)
{
    if (Refused(AT_FDCWD, to)) {
        errno = ENOSPC;
        return -1;
    }
    int (*next)(const char*, const char*) = (int (*)(const char*, const char*))Next("rename");
    return next ? next(from, to) : -1;
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    if (Refused(toDir, to)) {
        errno = ENOSPC;
        return -1;
    }
    int (*next)(int, const char*, int, const char*) = (int (*)(int, const char*, int, const char*))Next("renameat");
    return next ? next(fromDir, from, toDir, to) : -1;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    if (Refused(toDir, to)) {
        errno = ENOSPC;
        return -1;
    }
    int (*next)(int, const char*, int, const char*, unsigned int) =
        (int (*)(int, const char*, int, const char*, unsigned int))Next("renameat2");
    return next ? next(fromDir, from, toDir, to, flags) : -1;
}
