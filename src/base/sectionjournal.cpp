#include "base/sectionjournal.h"

#include "base/binaryfile.h"
#include "base/bytecodec.h"
#include "base/linkpath.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Journal layout (little-endian): magic, version, device and inode of the file,
// offset, length, the section's bytes, then the SHA-256 of all before it.
constexpr char kMagic[8] = {'H', 'X', 'M', 'W', 'D', 'J', 'N', 'L'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderSize = 8 + 4 + 8 + 8 + 8 + 4;
constexpr std::size_t kHashSize = 32;
// The job file's sections lie before its probe history at 0xC800.
constexpr std::size_t kMaxSectionBytes = 0xC800;

SectionPwrite g_sectionPwrite = ::pwrite;

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

struct Journal {
    FileIdentity file;
    PendingSection section;
};

// Closes a descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now; false when the close reports a failed write.
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Writes all bytes at offset; returns how many were written before a failure.
std::size_t WriteAll(int fd, qint64 offset, std::span<const std::uint8_t> bytes,
                     SectionPwrite write = ::pwrite)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            write(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset) + done);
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

void PutU64(ByteWriter& w, std::uint64_t v)
{
    w.u32(static_cast<std::uint32_t>(v));
    w.u32(static_cast<std::uint32_t>(v >> 32));
}

std::uint64_t GetU64(ByteReader& r)
{
    const std::uint64_t low = r.u32();
    return low | static_cast<std::uint64_t>(r.u32()) << 32;
}

QByteArray Hash(std::span<const std::uint8_t> bytes)
{
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256);
}

FileIdentity IdentityOf(const struct stat& st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::vector<std::uint8_t> EncodeJournal(const FileIdentity& file, qint64 offset,
                                        std::span<const std::uint8_t> bytes)
{
    ByteWriter w(kHeaderSize + bytes.size() + kHashSize);
    w.bytes({reinterpret_cast<const std::uint8_t*>(kMagic), sizeof kMagic});
    w.u32(kVersion);
    PutU64(w, file.device);
    PutU64(w, file.inode);
    PutU64(w, static_cast<std::uint64_t>(offset));
    w.u32(static_cast<std::uint32_t>(bytes.size()));
    w.bytes(bytes);
    const QByteArray hash = Hash(w.data());
    w.bytes({reinterpret_cast<const std::uint8_t*>(hash.constData()), static_cast<std::size_t>(hash.size())});
    return w.take();
}

// The journal whole and as it was written; nullopt for none, a damaged one or a stranger.
std::optional<Journal> ReadJournal(const QString& journalPath)
{
    // Read with QFile, not BinaryFile: a journal has no journal of its own.
    QFile f(journalPath);
    if (!QFileInfo(journalPath).isFile()
        || f.size() > static_cast<qint64>(kHeaderSize + kMaxSectionBytes + kHashSize)
        || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray raw = f.readAll();
    const std::span<const std::uint8_t> all(reinterpret_cast<const std::uint8_t*>(raw.constData()),
                                            static_cast<std::size_t>(raw.size()));
    if (all.size() < kHeaderSize + kHashSize)
        return std::nullopt;
    ByteReader r(all);
    const auto magic = r.bytes(sizeof kMagic);
    if (!std::equal(magic.begin(), magic.end(), reinterpret_cast<const std::uint8_t*>(kMagic))
        || r.u32() != kVersion)
        return std::nullopt;
    Journal j;
    j.file.device = GetU64(r);
    j.file.inode = GetU64(r);
    j.section.offset = static_cast<qint64>(GetU64(r));
    const std::uint32_t length = r.u32();
    if (length > kMaxSectionBytes || all.size() != kHeaderSize + length + kHashSize || j.section.offset < 0)
        return std::nullopt;
    const auto bytes = r.bytes(length);
    const auto hash = r.bytes(kHashSize);
    const QByteArray expected = Hash(all.first(kHeaderSize + length));
    if (r.failed() || QByteArrayView(hash.data(), static_cast<qsizetype>(hash.size())) != expected)
        return std::nullopt;
    j.section.bytes.assign(bytes.begin(), bytes.end());
    return j;
}

// Whether a journal finishes this file's write: written for this very file, and
// the write had begun to reach it. A file emptied in its place since, or one whose
// write never got to the section, keeps what it holds, old and whole.
bool Applies(const Journal& j, const struct stat& st)
{
    const FileIdentity file = IdentityOf(st);
    return j.file.device == file.device && j.file.inode == file.inode && st.st_size > j.section.offset;
}

enum class Finish { NonePending, Applied, Dropped, Failed };

// Finishes the journal's write on the open file, or drops a journal that is not its own.
Finish FinishOn(const QString& journalPath, int fd)
{
    const QFileInfo info(journalPath);
    if (!info.exists() && !info.isSymLink())
        return Finish::NonePending;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return Finish::Failed;
    const std::optional<Journal> j = ReadJournal(journalPath);
    if (!j || !Applies(*j, st))
        return QFile::remove(journalPath) ? Finish::Dropped : Finish::Failed;
    // Written again whole: the write it finishes may itself have been cut anywhere.
    if (WriteAll(fd, j->section.offset, j->section.bytes) != j->section.bytes.size() || ::fdatasync(fd) != 0)
        return Finish::Failed;
    return QFile::remove(journalPath) ? Finish::Applied : Finish::Failed;
}

} // namespace

QString SectionJournalPath(const QString& path)
{
    // Beside the file a link names, so that every name of the file finds its journal.
    const QString target = ResolveWritePath(path).file;
    const QFileInfo file(target.isEmpty() ? QFileInfo(path).absoluteFilePath() : target);
    return file.absolutePath() + QStringLiteral("/.") + file.fileName() + QStringLiteral(".journal");
}

qint64 PendingSection::SizeAfter(qint64 size) const
{
    return std::max(size, offset + static_cast<qint64>(bytes.size()));
}

void PendingSection::Overlay(qint64 size, qint64 from, std::size_t n, std::vector<std::uint8_t>& got) const
{
    if (from < 0)
        return;
    const qint64 want = std::clamp<qint64>(SizeAfter(size) - from, 0, static_cast<qint64>(n));
    // Bytes between the old end of the file and the section read as zero, as after the write.
    if (static_cast<qint64>(got.size()) < want)
        got.resize(static_cast<std::size_t>(want), 0);
    const qint64 begin = std::max(from, offset);
    const qint64 end = std::min(from + want, offset + static_cast<qint64>(bytes.size()));
    if (begin < end)
        std::copy(bytes.begin() + (begin - offset), bytes.begin() + (end - offset),
                  got.begin() + (begin - from));
}

std::optional<PendingSection> PendingSectionOf(const QString& path, int fd)
{
    const QString journalPath = SectionJournalPath(path);
    if (!QFileInfo::exists(journalPath))
        return std::nullopt;
    struct stat st {};
    const std::optional<Journal> j = ReadJournal(journalPath);
    if (!j || ::fstat(fd, &st) != 0 || !Applies(*j, st))
        return std::nullopt;
    return j->section;
}

SectionWriteResult WriteSectionJournaled(const QString& path, qint64 offset,
                                         std::span<const std::uint8_t> bytes, int* error)
{
    using R = SectionWriteResult;
    // The errno of the step that failed, taken before anything else can change it.
    const auto failed = [error](int cause) {
        if (error)
            *error = cause;
        return R::Failed;
    };
    if (offset < 0 || bytes.size() > kMaxSectionBytes)
        return failed(0);
    // A FIFO or device is never opened for writing: it could block, or be a machine's device.
    if (IsNonRegularFile(path))
        return R::NotRegular;
    Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        return errno == ENOENT || errno == ENOTDIR ? R::Missing : R::NotWritable;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return failed(errno);
    if (!S_ISREG(st.st_mode))
        return R::NotRegular;
    // An earlier write a kill cut short is finished first: this journal takes its place.
    const QString journal = SectionJournalPath(path);
    errno = 0;
    if (FinishOn(journal, fd.get()) == Finish::Failed || ::fstat(fd.get(), &st) != 0)
        return failed(errno);
    // A journal in place counts, a sync after it failing or not: every reader finds it.
    if (const FileReplacement journaled = SaveFileAtomic(journal, EncodeJournal(IdentityOf(st), offset, bytes));
        !journaled.replaced)
        return failed(journaled.error);
    // What the section's bytes hold now, so that a write cut short (file size
    // limit, full disk) can be taken back and the file stays as it was.
    const qint64 oldSize = st.st_size;
    const auto held =
        static_cast<std::size_t>(std::clamp<qint64>(oldSize - offset, 0, static_cast<qint64>(bytes.size())));
    errno = 0;
    const std::vector<std::uint8_t> old = ReadAt(fd.get(), offset, held);
    bool ok = old.size() == held;
    std::size_t written = 0;
    if (ok) {
        written = WriteAll(fd.get(), offset, bytes, g_sectionPwrite);
        ok = written == bytes.size() && ::fdatasync(fd.get()) == 0;
    }
    int cause = ok ? 0 : errno;
    if (!ok) {
        // Only bytes already written need their old value back; no new space is taken.
        const std::size_t back = std::min(written, old.size());
        const bool takenBack = WriteAll(fd.get(), offset, std::span(old).first(back), g_sectionPwrite) == back &&
                               ::ftruncate(fd.get(), static_cast<off_t>(oldSize)) == 0 &&
                               ::fdatasync(fd.get()) == 0;
        if (!takenBack) {
            // Neither whole nor as it was: the journal stays, so that every reader
            // finds the new bytes and the next write or start finishes them.
            if (error)
                *error = cause;
            return R::Journaled;
        }
    }
    // Written or taken back: the journal has done its work. A kill before this
    // line leaves it, and the new bytes are written again from it.
    QFile::remove(journal);
    if (!fd.Close() && ok) {
        ok = false;
        cause = errno;
    }
    return ok ? R::Written : failed(cause);
}

bool FinishSectionWrite(const QString& path)
{
    const QString journal = SectionJournalPath(path);
    if (!QFileInfo::exists(journal) && !QFileInfo(journal).isSymLink())
        return true;
    if (IsNonRegularFile(path))
        return false;
    Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return FinishOn(journal, fd.get()) != Finish::Failed;
}

void SetSectionPwriteForTests(SectionPwrite write)
{
    g_sectionPwrite = write ? write : ::pwrite;
}
