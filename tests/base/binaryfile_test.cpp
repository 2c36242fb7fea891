// Whole-file rewrites either replace the file whole or leave it as it was and
// say so, also when a write fails only as the last bytes reach the disk.
#include "base/binaryfile.h"
#include "kora/koraapp.h"
#include "base/recordingmessenger.h"
#include "store/spreadsheet.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::readAll;
using testsupport::writeAll;

namespace {

// Runs save in a child process whose files may not grow past limit bytes;
// SIGXFSZ is ignored there, so a write past the limit fails with EFBIG as on a
// full disk. The child's answer, or nullopt when the child did not get to give it.
std::optional<bool> SaveUnderFileSizeLimit(rlim_t limit, const std::function<bool()>& save)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSize{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
            ::_exit(3);
        ::_exit(save() ? 1 : 0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 1;
}

QByteArray Pattern(int size, char seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>(seed + i * 7);
    return b;
}

std::span<const std::uint8_t> Span(const QByteArray& b)
{
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), static_cast<std::size_t>(b.size())};
}

class WholeFileRewrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_app.m_dataRoot = DataRoot(m_dir.path());
        m_app.SetMessenger(&m_messages);
        ASSERT_TRUE(m_app.m_dataRoot.EnsureFolders());
    }
    // The file names in a folder, so that a temporary file left behind shows.
    static QStringList Names(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir m_dir;
    RecordingMessenger m_messages;
    CKoraApp m_app;
};

} // namespace

TEST_F(WholeFileRewrite, AFailedWriteKeepsTheOldFileAndFails)
{
    const QString zjdata = m_app.m_dataRoot.ComDat(QStringLiteral("ZJDATA.dat"));
    const QString text = m_dir.filePath(QStringLiteral("t.txt"));
    const QString plain = m_dir.filePath(QStringLiteral("plain.bin"));
    const QByteArray table = readAll(QStringLiteral(HXMWD_SOURCE_DIR "/tests/store/fixtures/stores/ZJDATA.dat"));
    ASSERT_EQ(table.size(), 120);
    // 40 rows of 36 bytes: longer than the limit below.
    std::vector<ZJTableCell> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back({1, QString::number(i + 1), 9.5f, 9.5f * float(i + 1), 1200.0f + 9.5f * float(i)});

    struct Case {
        const char* name;
        QString path;
        QByteArray before;
        rlim_t limit;
        std::function<bool()> save;
    } cases[] = {
        {"bytes larger than the limit", plain, Pattern(120, 1), 1024,
         [&] { return SaveFileAtomic(plain, Span(Pattern(2000, 2))).replaced; }},
        {"nothing may be written", plain, Pattern(120, 1), 0,
         [&] { return SaveFileAtomic(plain, Span(Pattern(10, 3))).replaced; }},
        {"drill-tool table", zjdata, table, 1024, [&] { return m_app.SaveDrillToolTable(rows, 86.5f, 0.5f); }},
        {"text sheet and its backup", text, QByteArray("a,b\r\n1,2\r\n"), 0,
         [&] {
             CSpreadSheet sheet(text, QStringLiteral(","), true);
             sheet.BeginTransaction();
             sheet.AddRow({QStringLiteral("3"), QStringLiteral("4")});
             return sheet.Commit();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeAll(c.path, c.before));
        const QStringList names = Names(QFileInfo(c.path).absolutePath());
        EXPECT_EQ(SaveUnderFileSizeLimit(c.limit, c.save), std::optional<bool>(false));
        EXPECT_EQ(readAll(c.path), c.before);
        // No cut backup beside it and no temporary file left behind.
        EXPECT_EQ(Names(QFileInfo(c.path).absolutePath()), names);
    }
}

TEST_F(WholeFileRewrite, ASaveWithinTheLimitReplacesTheFile)
{
    const QString path = m_dir.filePath(QStringLiteral("plain.bin"));
    ASSERT_TRUE(writeAll(path, Pattern(120, 1)));
    const QByteArray after = Pattern(1024, 5);
    EXPECT_EQ(SaveUnderFileSizeLimit(1024, [&] { return SaveFileAtomic(path, Span(after)).replaced; }),
              std::optional<bool>(true));
    EXPECT_EQ(readAll(path), after);

    const QString created = m_dir.filePath(QStringLiteral("new/deeper/file.bin"));
    EXPECT_TRUE(SaveFileAtomic(created, Span(after)));
    EXPECT_EQ(readAll(created), after);
}

namespace {

// A file that could not be read is said as what it is, never "can not find" for
// a file that is there; each odd file is made in the test's own folder.
TEST(UnreadableFile, SaysWhatIsThereInPlaceOfAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const BilingualText missing{QStringLiteral("找不到"), QStringLiteral("Can not find")};
    const QString regular = dir.filePath(QStringLiteral("Depth.dat"));
    ASSERT_TRUE(writeAll(regular, QByteArray(48, '\0')));
    const QString folder = dir.filePath(QStringLiteral("folder.dat"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = dir.filePath(QStringLiteral("fifo.dat"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.filePath(QStringLiteral("link.dat"));
    ASSERT_TRUE(QFile::link(fifo, link));
    const QString dangling = dir.filePath(QStringLiteral("dangling.dat"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")), dangling));

    const struct {
        QString path;
        bool notRegular;
    } cases[] = {
        {regular, false}, {dir.filePath(QStringLiteral("none.dat")), false}, {dangling, false},
        {folder, true},   {fifo, true},                                       {link, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const std::optional<BilingualText> why = UnreadableFileText(c.path);
        EXPECT_EQ(why.has_value(), c.notRegular);
        EXPECT_EQ(CannotOpenFileText(c.path, missing), c.notRegular ? NotRegularFileText(c.path) : missing);
    }
    EXPECT_EQ(DamagedFileText(regular).en, regular + QStringLiteral(" is damaged and was not read!"));
}

} // namespace

// A step is made durable only where a regular file is there to sync, also
// behind a link; a folder, a FIFO, a missing file or a link to nothing is refused,
// never opened for a sync that could block.
TEST(MakeDurable, SyncsARegularFileAlsoBehindALinkAndRefusesAnythingElse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Depth.dat"));
    ASSERT_TRUE(writeAll(file, QByteArray(24, 'x')));
    ASSERT_TRUE(QFile::link(file, dir.filePath(QStringLiteral("link.dat"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("none.dat")), dir.filePath(QStringLiteral("dangling.dat"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const struct {
        const char* name;
        bool durable;
    } cases[] = {{"Depth.dat", true},  {"link.dat", true}, {"none.dat", false},
                 {"dangling.dat", false}, {"folder", false}, {"fifo", false}};
    for (const auto& c : cases)
        EXPECT_EQ(MakeDurable(dir.filePath(QLatin1String(c.name))), c.durable) << c.name;
}
