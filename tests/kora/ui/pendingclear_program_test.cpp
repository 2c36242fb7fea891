// A clear at File>New that could not empty Depth.dat, finished by a later start:
// a start stopped after it took the old records away, but before it dropped the
// mark, leaves a file that holds only the new job's records, and the start after
// it keeps them without a word; a file that still holds an old record is said to
// have changed and is left alone.
#include "nodisplay.h"
#include "store/depthrecords.h"
#include "testsupport.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

class PendingDepthClear : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }

    QString Root() const { return m_home.filePath(QStringLiteral("root")); }
    QString Data(const char* name) const { return Root() + QStringLiteral("/Data/") + QLatin1String(name); }
    QString ComDat(const char* name) const
    {
        return Root() + QStringLiteral("/com_dat/") + QLatin1String(name);
    }

    static QByteArray Records(const QDateTime& from, float depth, int count)
    {
        QByteArray bytes;
        for (int i = 0; i < count; ++i) {
            const DepthData d{KoraDateTime::FromQDateTime(from.addSecs(i)), depth + static_cast<float>(i),
                              0.0f, 1};
            const std::vector<std::uint8_t> r = DepthRecords::Encode(d);
            bytes.append(reinterpret_cast<const char*>(r.data()), static_cast<qsizetype>(r.size()));
        }
        return bytes;
    }

    testsupport::ProcessResult Start(const char* language, const QStringList& args = {},
                                     const QStringList& env = {})
    {
        return nodisplay::Run(Root(), m_home.path(),
                              QStringList{QStringLiteral("--lang"), QLatin1String(language)} + args, env,
                              testsupport::withoutFileModeOverride);
    }

    // A root whose job a.dat was left by File>New for b.dat with the clear, while
    // Depth.dat (holding oldJob) could not be written: the mark lists it. The mark's bytes.
    QByteArray LeaveClearPending(const char* language, const QByteArray& oldJob)
    {
        QDir(Root()).removeRecursively();
        auto r =
            Start(language, {},
                  {QStringLiteral("HXMWD_FILE_DIALOG=") + Data("a.dat"), QStringLiteral("HXMWD_ANSWERS=no")});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        const QString depth = ComDat("Depth.dat");
        EXPECT_TRUE(testsupport::writeAll(depth, oldJob));
        EXPECT_TRUE(QFile::setPermissions(depth, QFileDevice::ReadOwner));
        const QString script = m_home.filePath(QStringLiteral("new.txt"));
        EXPECT_TRUE(testsupport::writeAll(script, "command 57600\nquit\n"));
        r = Start(
            language, {QStringLiteral("--script"), script},
            {QStringLiteral("HXMWD_FILE_DIALOG=") + Data("b.dat"), QStringLiteral("HXMWD_ANSWERS=yes,yes")});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_TRUE(r.err.contains(language[0] == '1' ? "could not all be cleared (Depth.dat)"
                                                      : "未能全部清空（Depth.dat）"))
            << r.err.constData();
        EXPECT_TRUE(QFile::setPermissions(depth, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        return testsupport::readAll(ComDat("NewJobClear.pending"));
    }

    QTemporaryDir m_home;
};

TEST_F(PendingDepthClear, AStartStoppedAfterTheOldRecordsWentSaysNothingAndKeepsTheNewJobs)
{
    const QString depth = ComDat("Depth.dat");
    const QString mark = ComDat("NewJobClear.pending");
    const QByteArray oldJob = Records(QDateTime(QDate(2024, 3, 1), QTime(10, 0)), 1000.0f, 40);
    for (const char* language : {"1", "0"}) {
        SCOPED_TRACE(language);
        const bool english = language[0] == '1';
        const QByteArray pending = LeaveClearPending(language, oldJob);
        ASSERT_FALSE(pending.isEmpty());

        // The new job runs and appends its records behind the old job's.
        const QByteArray newJob = Records(QDateTime::currentDateTime().addSecs(2), 2000.0f, 5);
        ASSERT_TRUE(testsupport::writeAll(depth, oldJob + newJob));
        auto r = Start(language);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(nodisplay::Messages(r.err).size(), 1) << r.err.constData(); // the continue question
        EXPECT_EQ(testsupport::readAll(depth), newJob);
        EXPECT_FALSE(QFile::exists(mark));

        // That start stopped before it dropped the mark: the next finds the file already cleared.
        ASSERT_TRUE(testsupport::writeAll(mark, pending));
        r = Start(language);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(nodisplay::Messages(r.err).size(), 1) << r.err.constData();
        EXPECT_FALSE(r.err.contains("Depth.dat")) << r.err.constData();
        EXPECT_EQ(testsupport::readAll(depth), newJob);
        EXPECT_FALSE(QFile::exists(mark));

        // A file that holds a record older than the clear did change: it is said and left alone.
        const QByteArray mixed = oldJob.right(24) + newJob;
        ASSERT_TRUE(testsupport::writeAll(depth, mixed));
        ASSERT_TRUE(testsupport::writeAll(mark, pending));
        r = Start(language);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_TRUE(r.err.contains(english ? "Depth.dat changed after the clear failed"
                                           : "Depth.dat在清空失败后已改变"))
            << r.err.constData();
        EXPECT_EQ(testsupport::readAll(depth), mixed);
    }
}

// A clear over many bytes says what the start is doing before it does it, as a
// message without a display; then the old records go and the new job's stay.
TEST_F(PendingDepthClear, AStartThatClearsManyBytesSaysSoFirst)
{
    const QByteArray oldJob = Records(QDateTime(QDate(2024, 3, 1), QTime(10, 0)), 1000.0f, 60000);
    const struct {
        const char* language;
        const char* doing;
    } cases[] = {
        {"1",
         "MSG\ten\tinfo\tClearing what is left of the previous job's decoded and depth data (2 MB); please "
         "wait..."},
        {"0", "MSG\tzh\tinfo\t正在清除先前工作剩余的解码及井深数据（2 MB），请稍候……"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_FALSE(LeaveClearPending(c.language, oldJob).isEmpty());
        const QByteArray newJob = Records(QDateTime::currentDateTime().addSecs(2), 2000.0f, 5);
        ASSERT_TRUE(testsupport::writeAll(ComDat("Depth.dat"), oldJob + newJob));
        const auto r = Start(c.language);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QStringList messages = nodisplay::Messages(r.err);
        ASSERT_EQ(messages.size(), 2) << r.err.constData();
        EXPECT_EQ(messages[0], QString::fromUtf8(c.doing));
        EXPECT_EQ(testsupport::readAll(ComDat("Depth.dat")), newJob);
        EXPECT_FALSE(QFile::exists(ComDat("NewJobClear.pending")));
    }
}

} // namespace
