// No writer replaces or writes into anything but a regular file. A rename over a
// name replaces whatever the name holds: with a store file linked to a device
// node, a whole-file save once put a regular file in the device's place. The
// FIFO and the socket here stand for any such node; both are made in the test's
// own folder.
#include "base/binaryfile.h"
#include "base/messages_files.h"
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "probe/historyfile.h"
#include "store/storefiles.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kind of node at path, not following a link: S_IFIFO, S_IFSOCK, S_IFLNK...
mode_t TypeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

std::span<const std::uint8_t> Span(const std::vector<std::uint8_t>& v)
{
    return v;
}

class WriteTargets : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_app.m_dataRoot = DataRoot(m_dir.filePath(QStringLiteral("root")));
        m_app.SetMessenger(&m_messages);
        ASSERT_TRUE(m_app.m_dataRoot.EnsureFolders());
        m_app.SetDataFilePath(m_app.m_dataRoot.Data(QStringLiteral("job.dat")));
        ASSERT_EQ(::mkfifo(QFile::encodeName(Fifo()).constData(), 0600), 0);
        ASSERT_TRUE(testsupport::makeSocket(Socket()));
    }
    QString Fifo() const { return m_dir.filePath(QStringLiteral("fifo")); }
    QString Socket() const { return m_dir.filePath(QStringLiteral("socket")); }
    // Every name in the folders a writer may touch: a temporary left behind shows.
    QStringList Names() const
    {
        QStringList names;
        for (const QString& folder :
             {m_dir.path(), m_app.m_dataRoot.ComDat(QString()), m_app.m_dataRoot.Data(QString())})
            for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                              | QDir::NoDotAndDotDot))
                names << folder + QLatin1Char('/') + name;
        return names;
    }

    QTemporaryDir m_dir;
    RecordingMessenger m_messages;
    CKoraApp m_app;
};

// A store's refusal: its own words, then that the path is no regular file.
BilingualText NotRegular(const QString& path, const StoreStatus& failed)
{
    return WithReason(failed.message, WriteReason(path, 0));
}

TEST_F(WriteTargets, EverySaveThroughALinkToAFifoOrASocketIsRefusedAndLeavesThemAsTheyWere)
{
    const std::vector<std::uint8_t> bytes(48, 0x5A);
    const StoreStatus cannot = StoreStatus::Fail(QStringLiteral("不能打开"), QStringLiteral("cannot open"));
    const StoreStatus failed = StoreStatus::Fail(QStringLiteral("写入失败"), QStringLiteral("write failed"));
    const QString plain = m_dir.filePath(QStringLiteral("store.dat"));
    const QString snapshot = m_app.m_dataRoot.ComDat(QStringLiteral("DepthTempdata.dat"));
    const QString depthLog = m_app.m_dataRoot.ComDat(QStringLiteral("Depth.dat"));
    const QString job = m_app.m_strDataFilePath;
    // The link's name, the write, and whether it was refused as its kind refuses:
    // the store writers with their write error (a whole-file save has only its
    // cannot-create one), the application's writers with their own message shown.
    const struct {
        const char* name;
        QString link;
        std::function<bool()> refused;
        bool shown;
    } writers[] = {
        {"whole-file save", plain, [&] { return !SaveFileAtomic(plain, Span(bytes)); }, false},
        {"tail replacement", plain, [&] { return !ReplaceFileTail(plain, 16, Span(bytes)); }, false},
        {"section write", plain, [&] { return !WriteSection(plain, 8, Span(bytes)); }, false},
        {"append", plain, [&] { return !AppendToFile(plain, Span(bytes)); }, false},
        {"store whole-file save", plain,
         [&] { return StoreFiles::Rewrite(plain, bytes, cannot).message == NotRegular(plain, cannot); }, false},
        {"store section write", plain,
         [&] { return StoreFiles::WriteSection(plain, 8, bytes, cannot, failed).message == NotRegular(plain, failed); },
         false},
        {"store append", plain,
         [&] { return StoreFiles::Append(plain, bytes, cannot, failed, 24).message == NotRegular(plain, failed); },
         false},
        {"depth snapshot", snapshot, [&] { return !m_app.SaveDepthTempData(DepthSnapshot{}); }, true},
        {"Depth.dat append", depthLog, [&] { return !m_app.AppendDepthRecord(DepthData{}); }, true},
        {"job file section", job, [&] { return !m_app.SaveHookLoadCalibration(); }, true},
        {"job file history", job, [&] { return !SaveHistorySection(job, {}).ok; }, false},
    };
    const struct {
        const char* name;
        QString node;
        mode_t type;
    } targets[] = {{"FIFO", Fifo(), S_IFIFO}, {"socket", Socket(), S_IFSOCK}};
    for (const auto& t : targets) {
        for (const auto& w : writers) {
            SCOPED_TRACE(std::string(t.name) + ", " + w.name);
            ASSERT_TRUE(QFile::link(t.node, w.link));
            const QStringList before = Names();
            m_messages.Clear();
            EXPECT_TRUE(w.refused());
            EXPECT_EQ(m_messages.Entries().size(), w.shown ? 1u : 0u)
                << m_messages.Texts().join(u'\n').toStdString();
            // The node is what it was, the link still leads to it, and nothing was left beside either.
            EXPECT_EQ(TypeOf(t.node), t.type);
            EXPECT_EQ(TypeOf(w.link), mode_t{S_IFLNK});
            EXPECT_EQ(QFileInfo(w.link).symLinkTarget(), t.node);
            EXPECT_EQ(Names(), before);
            ASSERT_TRUE(QFile::remove(w.link));
        }
    }
    // Named by themselves, not through a link, they are refused the same.
    for (const QString& node : {Fifo(), Socket()}) {
        EXPECT_FALSE(SaveFileAtomic(node, Span(bytes)));
        EXPECT_FALSE(WriteSection(node, 0, Span(bytes)));
        EXPECT_FALSE(AppendToFile(node, Span(bytes)));
    }
    EXPECT_EQ(TypeOf(Fifo()), mode_t{S_IFIFO});
    EXPECT_EQ(TypeOf(Socket()), mode_t{S_IFSOCK});
}

} // namespace
