#include "base/binaryfile.h"

#include "base/linkpath.h"
#include "base/temporaryfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

bool BinaryFile::Open(const QString& path, Mode mode)
{
    Close();
    m_file.setFileName(path);
    // A FIFO or device would block the opening thread or never end; only regular
    // files (or, to be created, none) are opened.
    if (IsNonRegularFile(path))
        return false;
    switch (mode) {
    case Mode::Read:
        if (!m_file.open(QIODevice::ReadOnly))
            return false;
        if (auto pending = PendingSectionOf(path, m_file.handle()))
            m_pending = std::make_unique<const PendingSection>(std::move(*pending));
        return true;
    case Mode::WriteExisting:
        return m_file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
    case Mode::CreateReplace:
        return m_file.open(QIODevice::ReadWrite | QIODevice::Truncate);
    case Mode::Append: {
        // The folder made is the one of the file a link names, there or not.
        const WritePath target = ResolveWritePath(path);
        if (target.refused)
            return false;
        QDir().mkpath(QFileInfo(target.file).absolutePath());
        // Unbuffered: a write cut short shows in its own count, and nothing
        // buffered is written later behind the appender's back.
        return m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }
    }
    return false;
}

std::optional<std::vector<std::uint8_t>> BinaryFile::ReadAt(qint64 offset, std::size_t n)
{
    auto v = ReadUpTo(offset, n);
    if (v.size() != n)
        return std::nullopt;
    return v;
}

std::vector<std::uint8_t> BinaryFile::ReadUpTo(qint64 offset, std::size_t n)
{
    std::vector<std::uint8_t> v;
    if (!m_file.isOpen() || offset < 0 || !m_file.seek(offset))
        return v;
    const qint64 avail = std::max<qint64>(0, m_file.size() - offset);
    v.resize(static_cast<std::size_t>(std::min<qint64>(avail, static_cast<qint64>(n))));
    const qint64 got = m_file.read(reinterpret_cast<char*>(v.data()), static_cast<qint64>(v.size()));
    v.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    if (m_pending)
        m_pending->Overlay(m_file.size(), offset, n, v);
    return v;
}

std::vector<std::uint8_t> BinaryFile::ReadAll()
{
    return ReadUpTo(0, static_cast<std::size_t>(std::max<qint64>(0, Size())));
}

bool BinaryFile::WriteAt(qint64 offset, std::span<const std::uint8_t> bytes)
{
    if (!m_file.isOpen() || offset < 0 || !m_file.seek(offset))
        return false;
    return m_file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()))
        == static_cast<qint64>(bytes.size());
}

bool BinaryFile::Append(std::span<const std::uint8_t> bytes)
{
    if (!m_file.isOpen())
        return false;
    return m_file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()))
        == static_cast<qint64>(bytes.size());
}

bool IsNonRegularFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isFile();
}

BilingualText NotRegularFileText(const QString& path)
{
    return {QStringLiteral("%1不是普通文件！").arg(path), QStringLiteral("%1 is not a regular file!").arg(path)};
}

std::optional<BilingualText> UnreadableFileText(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return info.isSymLink() ? UnfollowableLinkReadText(path) : std::nullopt;
    if (!info.isFile())
        return NotRegularFileText(path);
    if (!info.isReadable())
        return BilingualText{QStringLiteral("%1不能读取（没有读取权限）！").arg(path),
                             QStringLiteral("%1 can not be read (no permission to read it)!").arg(path)};
    return std::nullopt;
}

BilingualText CannotOpenFileText(const QString& path, const BilingualText& missing)
{
    return UnreadableFileText(path).value_or(missing);
}

BilingualText DamagedFileText(const QString& path)
{
    return {QStringLiteral("%1已损坏，没有读取！").arg(path), QStringLiteral("%1 is damaged and was not read!").arg(path)};
}

bool IsUnwritableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isWritable();
}

BilingualText NotWritableFileText(const QString& path)
{
    return {QStringLiteral("%1不能写入（文件只读或没有写入权限）！").arg(path),
            QStringLiteral("%1 can not be written (the file is read-only or may not be written)!").arg(path)};
}

namespace
{
struct ErrnoWords {
    int error;
    const char* zh;
    const char* en;
};
// The errnos a file write can meet, in the engineer's words.
constexpr ErrnoWords kWriteErrors[] = {
    {ENOSPC, "磁盘已满", "the disk is full"},
    {EDQUOT, "超出磁盘配额", "the disk quota is used up"},
    {EFBIG, "超出文件大小限制", "the file size limit is reached"},
    {EACCES, "只读或没有写入权限", "read-only, or no permission to write"},
    {EPERM, "只读或没有写入权限", "read-only, or no permission to write"},
    {EROFS, "文件系统只读", "the file system is read-only"},
    {EIO, "磁盘读写错误", "an input/output error of the disk"},
    {ENOMEM, "内存不足", "out of memory"},
    {EMFILE, "打开的文件过多", "too many open files"},
    {ENFILE, "打开的文件过多", "too many open files"},
    {ENAMETOOLONG, "文件名过长", "the file name is too long"},
    {ELOOP, "符号链接层数过多", "too many levels of symbolic links"},
    {ENOENT, "文件或文件夹不存在", "no such file or folder"},
    {ENOTDIR, "路径中有不是文件夹的一项", "a part of the path is not a folder"},
    {EISDIR, "是文件夹", "it is a folder"},
    {EEXIST, "文件已存在", "the file exists already"},
    {EXDEV, "不能跨文件系统改名", "a rename cannot cross file systems"},
    {EBUSY, "文件正被占用", "the file is busy"},
    {ETXTBSY, "文件是正在运行的程序", "the file is a program that is running"},
};
} // namespace

std::optional<BilingualText> WriteErrorText(int error)
{
    if (error == 0)
        return std::nullopt;
    for (const ErrnoWords& w : kWriteErrors)
        if (w.error == error)
            return BilingualText{QString::fromUtf8(w.zh), QString::fromUtf8(w.en)};
    // An errno without words of its own: the system's, and its number, in both.
    const QString system = QStringLiteral("%1, errno %2").arg(QString::fromLocal8Bit(std::strerror(error))).arg(error);
    return BilingualText{system, system};
}

FileReplacement SaveFileAtomic(const QString& path, std::span<const std::uint8_t> bytes)
{
    return SaveFileAtomicWith(path, [bytes](QIODevice& out) {
        return out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
    });
}

namespace
{
// The errno a failed call left; EIO when it left none (a Qt call that failed without one).
int FailureErrno()
{
    return errno != 0 ? errno : EIO;
}
} // namespace

FileReplacement SaveFileAtomicWith(const QString& path, const std::function<bool(QIODevice& out)>& write)
{
    // A device node, FIFO, socket or folder is never replaced by a regular file.
    if (IsNonRegularFile(path))
        return {};
    // A link is written through, its file there or not: that file is replaced or
    // made, the link stays. One that cannot be followed is left, nothing written.
    const WritePath target = ResolveWritePath(path);
    if (target.refused)
        return {};
    const QFileInfo info(target.file);
    // A read-only file stays as it is, though its folder would let a rename replace it.
    if (info.exists() && !info.isWritable())
        return {false, EACCES};
    QDir().mkpath(info.absolutePath());
    RemoveStaleTemporaries(info);
    QTemporaryFile temp(TemporaryTemplateFor(info));
    errno = 0;
    if (!temp.open())
        return {false, FailureErrno()};
    // Every byte reaches the temporary before it may take the file's place.
    errno = 0;
    if (!write(temp) || !temp.flush())
        return {false, FailureErrno()};
    // Names the temporary only now, written whole: a temporary without a name is
    // linked into the folder here, which a full disk can refuse.
    errno = 0;
    const QString tempPath = temp.fileName();
    const int linkError = errno;
    if (!TemporaryIsNamed(tempPath, info))
        return {false, linkError != 0 ? linkError : EIO};
    const FileReplacement replaced = ReplaceWithTemporary(tempPath, info.absoluteFilePath());
    if (replaced.replaced)
        temp.setAutoRemove(false);
    return replaced;
}

FileReplacement ReplaceFileTail(const QString& path, qint64 offset, std::span<const std::uint8_t> bytes)
{
    // The new file is another file: a journal of the old one would no longer apply.
    errno = 0;
    if (!FinishSectionWrite(path))
        return {false, FailureErrno()};
    BinaryFile f;
    errno = 0;
    if (offset < 0 || !f.Open(path, BinaryFile::Mode::Read))
        return {false, offset < 0 ? EINVAL : FailureErrno()};
    std::vector<std::uint8_t> whole = f.ReadUpTo(0, static_cast<std::size_t>(offset));
    // What could not be read is not replaced by zeros.
    if (static_cast<qint64>(whole.size()) != std::min(f.Size(), offset))
        return {false, FailureErrno()};
    f.Close();
    whole.resize(static_cast<std::size_t>(offset), 0);
    whole.insert(whole.end(), bytes.begin(), bytes.end());
    return SaveFileAtomic(path, whole);
}

bool WriteSection(const QString& path, qint64 offset, std::span<const std::uint8_t> bytes)
{
    const SectionWriteResult result = WriteSectionJournaled(path, offset, bytes);
    return result == SectionWriteResult::Written || result == SectionWriteResult::Journaled;
}

std::optional<std::vector<std::uint8_t>> ReadSection(const QString& path, qint64 offset, std::size_t n)
{
    BinaryFile f;
    if (!f.Open(path, BinaryFile::Mode::Read))
        return std::nullopt;
    return f.ReadAt(offset, n);
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const QString& path)
{
    BinaryFile f;
    if (!f.Open(path, BinaryFile::Mode::Read))
        return std::nullopt;
    return f.ReadAll();
}

bool AppendToFile(const QString& path, std::span<const std::uint8_t> bytes)
{
    BinaryFile f;
    if (!f.Open(path, BinaryFile::Mode::Append) || !f.Append(bytes) || !f.Flush())
        return false;
    f.Close();
    return MakeDurable(path);
}

namespace
{
// fsync of what `path` names, opened read only (a folder too); EINTR retried.
bool SyncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | flags);
    if (fd < 0)
        return false;
    int r;
    do
        r = (flags & O_DIRECTORY) ? ::fsync(fd) : ::fdatasync(fd);
    while (r != 0 && errno == EINTR);
    const int cause = errno;
    ::close(fd);
    errno = cause;
    return r == 0;
}
} // namespace

bool MakeDurable(const QString& path)
{
    // The file a link names, and that file's folder: that is where the bytes and the entry are.
    const WritePath target = ResolveWritePath(path);
    const QString file = target.refused || target.file.isEmpty() ? path : target.file;
    if (IsNonRegularFile(file))
        return false;
    const bool bytes = SyncPath(file, O_NONBLOCK);
    const int first = errno;
    const bool entry = SyncPath(QFileInfo(file).absolutePath(), O_DIRECTORY);
    if (!bytes)
        errno = first;
    return bytes && entry;
}
