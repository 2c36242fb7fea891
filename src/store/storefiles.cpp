#include "store/storefiles.h"

#include "base/binaryfile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes all bytes at offset; returns how many were written before a failure.
std::size_t WriteAll(int fd, qint64 offset, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset) + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::vector<std::uint8_t> ReadAt(int fd, qint64 offset, std::size_t n)
{
    std::vector<std::uint8_t> v(n);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, v.data() + done, n - done, static_cast<off_t>(offset) + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    v.resize(done);
    return v;
}

} // namespace

StoreStatus StoreFiles::WriteSection(const QString& path, qint64 offset, std::span<const std::uint8_t> bytes,
                                     const StoreStatus& cannotOpen, const StoreStatus& writeError)
{
    if (offset < 0)
        return writeError;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return cannotOpen;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return cannotOpen;
    }
    // What the section's bytes hold now, so that a write cut short (file size
    // limit, full disk) can be taken back and the file stays as it was.
    const qint64 oldSize = st.st_size;
    const std::size_t held = static_cast<std::size_t>(
        std::clamp<qint64>(oldSize - offset, 0, static_cast<qint64>(bytes.size())));
    const std::vector<std::uint8_t> old = ReadAt(fd, offset, held);
    bool ok = old.size() == held;
    std::size_t written = 0;
    if (ok) {
        written = WriteAll(fd, offset, bytes);
        ok = written == bytes.size();
    }
    if (!ok) {
        // Only bytes already written need their old value back; no new space is taken.
        const std::size_t back = std::min(written, old.size());
        const bool restored = WriteAll(fd, offset, std::span(old).first(back)) == back
            && ::ftruncate(fd, static_cast<off_t>(oldSize)) == 0;
        (void)restored; // the write has failed either way
    }
    if (::close(fd) != 0)
        ok = false;
    return ok ? StoreStatus::Ok() : writeError;
}

std::optional<std::vector<std::uint8_t>> StoreFiles::ReadSection(const QString& path, qint64 offset,
                                                                 std::size_t n)
{
    BinaryFile f;
    if (!f.Open(path, BinaryFile::Mode::Read))
        return std::nullopt;
    return f.ReadUpTo(offset, n);
}

StoreStatus StoreFiles::Rewrite(const QString& path, std::span<const std::uint8_t> bytes,
                                const StoreStatus& cannotCreate)
{
    return SaveFileAtomic(path, bytes) ? StoreStatus::Ok() : cannotCreate;
}

StoreStatus StoreFiles::Append(const QString& path, std::span<const std::uint8_t> bytes,
                               const StoreStatus& cannotOpen, const StoreStatus& writeError, std::size_t recordSize)
{
    BinaryFile f;
    if (!f.Open(path, BinaryFile::Mode::Append))
        return cannotOpen;
    qint64 before = f.Size();
    const qint64 cut = recordSize > 0 ? before % static_cast<qint64>(recordSize) : 0;
    if (cut != 0) {
        before -= cut;
        if (!f.Resize(before))
            return writeError;
    }
    if (!f.Append(bytes) || !f.Flush()) {
        // Part of an append would leave a cut record that misaligns every later one.
        f.Resize(before);
        return writeError;
    }
    return StoreStatus::Ok();
}
