// Section 0 of the job file as the probe mode dialog writes and reads it.
#include "base/defaulttables.h"
#include "base/gbk.h"
#include "probe/probemodefile.h"
#include "store/probemodeblock.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each test gets a fresh temporary directory holding job.dat: 4096 bytes of 0x5A. Any byte the
// save does not own keeps that value and can be told apart. The settings start from the defaults
// with ConfigSet set to 1.
class ProbeModeFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("job.dat"));
        // The file is longer than the section, so the test can check that the bytes after
        // ProbeModeBlock::kSize come back exactly as written here.
        ASSERT_TRUE(testsupport::writeAll(m_path, QByteArray(4096, '\x5A')));
        m_settings = DefaultDecodeSettings();
        m_settings.ConfigSet = 1;
        m_tables = DefaultSequenceTables();
    }

    QTemporaryDir m_dir;
    QString m_path;
    DecodeSettings m_settings;
    SequenceTables m_tables;
};

TEST_F(ProbeModeFile, FullWidthTextsRoundTripWithoutANul)
{
    // Table 1, entry 0 is used so that its offset in the file depends on the size of a whole table
    // ahead of it.
    SequenceEntry& e = m_tables[1].Entries[0];
    e.Verify = QStringLiteral("None");
    // Ten two-byte GBK characters fill the 20 bytes compared below, so the name reaches the end of
    // that span with no terminating zero after it.
    e.Name = QStringLiteral("井斜井斜井斜井斜井斜"); // 20 bytes
    const StoreStatus saved = SaveProbeModeBlock(m_path, m_settings, m_tables);
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(saved.message.zh, QStringLiteral("写入PC机成功!"));
    EXPECT_EQ(saved.message.en, QStringLiteral("Write to pc success!"));

    const QByteArray file = testsupport::readAll(m_path);
    // Table 1's first entry starts after the settings and one whole table. Its name starts at the
    // entry's first byte, and its verify text starts 32 bytes in.
    const qsizetype entry = ProbeModeBlock::kSettingsSize + ProbeModeBlock::kTableSize;
    EXPECT_EQ(file.mid(entry + 32, 4), QByteArray("None"));
    const auto gbk = ToGbk(e.Name);
    ASSERT_EQ(gbk.size(), 20u);
    EXPECT_EQ(file.mid(entry, 20), QByteArray(reinterpret_cast<const char*>(gbk.data()), 20));
    // Past the section the file is as it was.
    EXPECT_EQ(file.mid(ProbeModeBlock::kSize), QByteArray(4096 - ProbeModeBlock::kSize, '\x5A'));

    // The targets start zeroed, so every value checked afterwards must have come from the file.
    DecodeSettings s{};
    SequenceTables t{};
    const ProbeModeLoad loaded = LoadProbeModeBlock(m_path, s, t);
    ASSERT_EQ(loaded.result, ProbeModeLoad::Result::Loaded);
    EXPECT_EQ(loaded.message.zh, QStringLiteral("读取PC机成功!"));
    EXPECT_EQ(t[1].Entries[0].Verify, QStringLiteral("None"));
    EXPECT_EQ(t[1].Entries[0].Name, e.Name);
    // Table 0 was saved from the default tables, so its default verify text "否" is what comes
    // back.
    EXPECT_EQ(t[0].Entries[0].Verify, QStringLiteral("否"));
    EXPECT_EQ(s.PumpOnWait, m_settings.PumpOnWait);
    EXPECT_EQ(t[2].Count, m_tables[2].Count);
}

// A missing file fails with a message. An all-zero file counts as a section never written: it
// gives NotHeld and an empty message. In both cases the settings and tables passed in must keep
// their values.
TEST_F(ProbeModeFile, LoadChangesNothingUnlessTheWholeSetUpIsHeld)
{
    const DecodeSettings before = m_settings;
    const struct {
        const char* name;
        QString path;
        ProbeModeLoad::Result result;
        QString message;
    } cases[] = {
        {"no such file", m_dir.filePath("missing.dat"), ProbeModeLoad::Result::Failed,
         QStringLiteral("Can't find user profile!")},
        {"section 0 never written", [&] {
             const QString p = m_dir.filePath("empty.dat");
             // The zero-filled file has the same length as a real job file, so only the content
             // decides that the section is not held.
             testsupport::writeAll(p, QByteArray(4096, '\0'));
             return p;
         }(), ProbeModeLoad::Result::NotHeld, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeSettings s = before;
        SequenceTables t = m_tables;
        const ProbeModeLoad r = LoadProbeModeBlock(c.path, s, t);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.message.en, c.message);
        EXPECT_EQ(s.PumpOnWait, before.PumpOnWait);
        EXPECT_EQ(t[0].Count, m_tables[0].Count);
    }
}

// A missing file is refused before anything is written, so the save must not create it.
TEST_F(ProbeModeFile, AFailedWriteSaysSoAndLeavesSectionZeroByteForByte)
{
    // Never created.
    const QString missing = m_dir.filePath("missing.dat");
    const StoreStatus none = SaveProbeModeBlock(missing, m_settings, m_tables);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.message.zh, QStringLiteral("找不到当前数据文件!"));
    EXPECT_FALSE(QFile::exists(missing));

    // A file shorter than the section under a size limit: the write breaks off.
    const QString shortFile = m_dir.filePath("short.dat");
    const QByteArray held(1000, '\x33');
    ASSERT_TRUE(testsupport::writeAll(shortFile, held));
    // The fork confines the size limit and the ignored signal to the child. The child can only
    // report through its exit code, so the parent checks that code and then the file's bytes.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN); // EFBIG instead of the end of the process
        // The limit equals the file's current 1000 bytes, so any write that would grow the file to
        // hold the section fails.
        const rlimit rl{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        // The child calls _exit, so it returns no gtest result and does not run the parent's exit
        // handlers; 0 means the expected failure and message were seen.
        const StoreStatus r = SaveProbeModeBlock(shortFile, m_settings, m_tables);
        // The failure, and why.
        ::_exit(!r.ok && r.message.zh == QStringLiteral("写入文件异常!（超出文件大小限制）") ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // After the failed save, the short file still holds exactly its original 1000 bytes of 0x33.
    EXPECT_EQ(testsupport::readAll(shortFile), held);
}

} // namespace
