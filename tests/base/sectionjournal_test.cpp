// A section write cut at a page edge by a kill leaves its journal: every reader
// sees the new section whole, and whatever writes the file next (or the start
// of the program) finishes it on disk first. A journal that is not the file's
// own any more is dropped, never applied.
#include "base/binaryfile.h"
#include "base/sectionjournal.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::readAll;
using testsupport::writeAll;

namespace {

constexpr qint64 kSection = 0x4C00; // crosses the page edge at 0x5000
constexpr qint64 kPageEdge = 0x5000;
constexpr int kSectionSize = 3268; // a hook-load calibration of 400 points

QByteArray Pattern(int size, int seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>(seed + i * 13 + i / 251);
    return b;
}

std::span<const std::uint8_t> Span(const QByteArray& b)
{
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), static_cast<std::size_t>(b.size())};
}

// Writes to the page edge, then dies there as a killed writer does.
ssize_t WriteToThePageEdgeAndDie(int fd, const void* buffer, std::size_t n, off_t offset)
{
    const auto first = static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(n), 4096 - offset % 4096));
    const ssize_t written = ::pwrite(fd, buffer, first, offset);
    if (first < n)
        std::raise(SIGKILL);
    return written;
}

// Writes to the page edge and fails there, as on a full disk; every later write
// fails at once, so that the old bytes cannot be put back either.
ssize_t WriteToThePageEdgeThenFailEveryWrite(int fd, const void* buffer, std::size_t n, off_t offset)
{
    static bool failing = false;
    if (failing) {
        errno = ENOSPC;
        return -1;
    }
    failing = true;
    const auto first = static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(n), 4096 - offset % 4096));
    return ::pwrite(fd, buffer, first, offset);
}

// Runs write in a child process; true when the child was killed in it.
bool KilledIn(const std::function<void()>& write)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        write();
        ::_exit(0);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class SectionJournal : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString File() const { return m_dir.filePath(QStringLiteral("job.dat")); }
    QString Journal() const { return m_dir.filePath(QStringLiteral(".job.dat.journal")); }
    // The file holds `before`; a write of the new section into it is cut at the page edge.
    void LeaveACutWrite(const QByteArray& before)
    {
        ASSERT_TRUE(writeAll(File(), before));
        ASSERT_TRUE(KilledIn([this] {
            SetSectionPwriteForTests(WriteToThePageEdgeAndDie);
            WriteSection(File(), kSection, Span(m_new));
        }));
        // Torn on disk: the new bytes stop at the page edge.
        const QByteArray torn = readAll(File());
        ASSERT_EQ(torn.mid(kSection, kPageEdge - kSection), m_new.left(kPageEdge - kSection));
        ASSERT_EQ(torn.mid(kPageEdge), before.mid(kPageEdge));
        ASSERT_TRUE(QFileInfo::exists(Journal()));
    }
    // What the file holds once the section is written whole into `before`.
    QByteArray Finished(const QByteArray& before) const
    {
        QByteArray after = before;
        if (after.size() < kSection + m_new.size())
            after.resize(kSection + m_new.size(), 0);
        after.replace(kSection, m_new.size(), m_new);
        return after;
    }
    static QByteArray ReadThrough(const QString& path)
    {
        BinaryFile f;
        if (!f.Open(path, BinaryFile::Mode::Read))
            return "not opened";
        const std::vector<std::uint8_t> all = f.ReadAll();
        const QByteArray bytes(reinterpret_cast<const char*>(all.data()), static_cast<qsizetype>(all.size()));
        return f.Size() == bytes.size() ? bytes : "size differs";
    }

    QTemporaryDir m_dir;
    const QByteArray m_new = Pattern(kSectionSize, 7);
};

TEST_F(SectionJournal, ACutWriteReadsWholeAndIsFinishedByTheNextWriteOfTheFile)
{
    const QByteArray whole = Pattern(0x6000, 1);          // the old section lies within the file
    const QByteArray shorter = whole.left(kSection + 92); // the write was extending the file
    const QByteArray system = Pattern(48, 3);
    const QByteArray history = Pattern(4 + 192 * 2, 5);
    const struct {
        const char* what;
        QByteArray before;
        std::function<bool()> next;
        std::function<QByteArray(QByteArray)> after; // of the finished file
        bool finishedOnDisk;
    } cases[] = {
        {"a reader, the file whole", whole, [] { return true; }, [](QByteArray b) { return b; }, false},
        {"a reader, the file ending in the section", shorter, [] { return true; },
         [](QByteArray b) { return b; }, false},
        {"the start of the program", whole, [this] { return FinishSectionWrite(File()); },
         [](QByteArray b) { return b; }, true},
        {"a write of another section", shorter,
         [this, &system] { return WriteSection(File(), 0x1400, Span(system)); },
         [&system](QByteArray b) { return b.replace(0x1400, system.size(), system); }, true},
        {"a write of the history behind the sections", whole,
         [this, &history] { return ReplaceFileTail(File(), 0xC800, Span(history)).replaced; },
         [&history](QByteArray b) {
             b.resize(0xC800, 0);
             return b + history;
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LeaveACutWrite(c.before);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(c.next());
        const QByteArray expected = c.after(Finished(c.before));
        EXPECT_EQ(ReadThrough(File()), expected);
        if (c.finishedOnDisk) {
            EXPECT_EQ(readAll(File()), expected);
            EXPECT_FALSE(QFileInfo::exists(Journal()));
        }
        QFile::remove(Journal());
    }
}

TEST_F(SectionJournal, AJournalThatIsNoLongerTheFilesOwnIsDroppedNotApplied)
{
    const QByteArray before = Pattern(0x6000, 1);
    const QByteArray other = Pattern(0x6000, 9);
    const struct {
        const char* what;
        std::function<void()> change;
        std::optional<QByteArray> file; // what the file then holds and keeps; nullopt: as the cut left it
    } cases[] = {
        {"another file renamed over it",
         [&] {
             const QString copy = m_dir.filePath(QStringLiteral("copy.dat"));
             ASSERT_TRUE(writeAll(copy, other));
             ASSERT_EQ(
                 std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(File()).constData()), 0);
         },
         other},
        {"the file emptied in its place", [&] { ASSERT_TRUE(QFile::resize(File(), 0)); }, QByteArray()},
        {"a byte of the journal changed",
         [&] {
             QByteArray j = readAll(Journal());
             j[60] = static_cast<char>(j[60] ^ 1);
             ASSERT_TRUE(writeAll(Journal(), j));
         },
         std::nullopt},
        {"the journal cut short",
         [&] { ASSERT_TRUE(QFile::resize(Journal(), QFileInfo(Journal()).size() - 1)); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LeaveACutWrite(before);
        if (HasFatalFailure())
            return;
        const QByteArray torn = readAll(File());
        c.change();
        const QByteArray file = c.file.value_or(torn);
        EXPECT_EQ(ReadThrough(File()), file);
        EXPECT_TRUE(FinishSectionWrite(File()));
        EXPECT_EQ(readAll(File()), file);
        EXPECT_FALSE(QFileInfo::exists(Journal()));
    }
}

TEST_F(SectionJournal, AFailedWriteIsTakenBackAndLeavesNoJournalBehind)
{
    const QByteArray before = Pattern(kSection + 100, 1);
    ASSERT_TRUE(writeAll(File(), before));
    // The journal fits under the limit; the section, which extends the file, does not.
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(kSection + 1000), static_cast<rlim_t>(kSection + 1000)};
        ::_exit(::setrlimit(RLIMIT_FSIZE, &limit) == 0 && !WriteSection(File(), kSection, Span(m_new)) ? 0
                                                                                                       : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readAll(File()), before);
    EXPECT_FALSE(QFileInfo::exists(Journal()));
}

// A write that fails and cannot be taken back either keeps its journal: what
// every reader sees, and what the next write or start leaves, is the new section,
// never the torn bytes, and the caller is told it counts as written.
TEST_F(SectionJournal, AFailedWriteThatCannotBeTakenBackIsFinishedFromItsJournal)
{
    const QByteArray before = Pattern(kSection + kSectionSize + 100, 1);
    ASSERT_TRUE(writeAll(File(), before));
    const pid_t pid = ::fork();
    if (pid == 0) {
        SetSectionPwriteForTests(WriteToThePageEdgeThenFailEveryWrite);
        int error = 0;
        const SectionWriteResult result = WriteSectionJournaled(File(), kSection, Span(m_new), &error);
        ::_exit(result == SectionWriteResult::Journaled && error == ENOSPC ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_NE(readAll(File()), before) << "the failing write should have left torn bytes";
    EXPECT_TRUE(QFileInfo::exists(Journal()));
    EXPECT_EQ(ReadThrough(File()), Finished(before));
    EXPECT_TRUE(FinishSectionWrite(File()));
    EXPECT_EQ(readAll(File()), Finished(before));
    EXPECT_FALSE(QFileInfo::exists(Journal()));
}

} // namespace
