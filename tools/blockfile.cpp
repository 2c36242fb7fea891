/*
 * Reads a compensation block file with POSIX calls and returns either its bytes or a message
 * saying what is wrong. The file is opened without blocking, then checked by fstat to be a regular
 * file of exactly the block's size before any byte is read. One spare byte is read so that a file
 * that grew or shrank after the check is also refused. All the work after the open runs inside one
 * lambda, so the descriptor is closed on every path.
 */
#include "blockfile.h"
#include "decode/compensationblock.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The expected size comes first and the size found second, so a 2000-byte file gives "PATH: a
// compensation block is kSize bytes, not 2000".
QString WrongSize(const QString& path, qint64 size)
{
    return QStringLiteral("%1: a compensation block is %2 bytes, not %3")
        .arg(path)
        .arg(CompensationBlock::kSize)
        .arg(size);
}

} // namespace

std::variant<std::vector<std::uint8_t>, QString> ReadBlockFile(const QString& path)
{
    // The lambda reads errno when it is called, so it must be called right after the failing open,
    // fstat or read.
    auto failed = [&] {
        return QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    };
    // Non-blocking, so that opening a FIFO without a writer returns at once.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed();
    // Every early return inside this lambda still reaches the close below.
    const auto result = [&]() -> std::variant<std::vector<std::uint8_t>, QString> {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return failed();
        if (!S_ISREG(st.st_mode))
            return QStringLiteral("%1 is not a regular file").arg(path);
        if (st.st_size != static_cast<off_t>(CompensationBlock::kSize))
            return WrongSize(path, st.st_size);
        // One byte more than the block shows a file that grew meanwhile.
        std::vector<std::uint8_t> bytes(CompensationBlock::kSize + 1);
        std::size_t got = 0;
        // read may return fewer bytes than asked, so it loops: EINTR retries, and 0 ends the loop
        // at end of file.
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return failed();
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        // got is kSize + 1 when the file grew and less when it shrank, and that count is what the
        // message reports.
        if (got != CompensationBlock::kSize)
            return WrongSize(path, static_cast<qint64>(got));
        // Drops the spare byte before the block is returned.
        bytes.resize(got);
        return bytes;
    }();
    ::close(fd);
    return result;
}
