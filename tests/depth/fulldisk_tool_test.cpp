// The disk fills just before 校正, through hxmwd-tool depth: a joint of 9.6 m from
// 1000 m drilled 0.45 m with its three records kept, then the rename onto
// DepthTempdata.dat fails with ENOSPC (a preloaded shim, switched on and off by a
// marker file in the test's folder). The correction is refused, says why and that
// nothing was corrected, and leaves the tool's state, the snapshot and Depth.dat
// as they were. Once there is space again, a correction in the same run, or after
// a restart with the joint typed again, writes each record once.
#include "failingtool.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

using namespace depthtest;

namespace {

enum class SpaceBack { InTheSameRun, AfterARestart };

class FullDiskTool : public ToolRootFixture {
protected:
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(HXMWD_FAIL_RENAME));
        env.insert(QStringLiteral("HXMWD_FAIL_RENAME_ONTO"), m_snapshot);
        env.insert(QStringLiteral("HXMWD_FAIL_WHILE"), Full());
        return env;
    }
    QString Full() const { return m_dir.filePath(QStringLiteral("disk-full")); }

    static QStringList Feed(QProcess& tool, const QStringList& lines) { return FeedLines(tool, lines); }
};

} // namespace

TEST_F(FullDiskTool, ACorrectionRefusedOnAFullDiskChangesNothingAndEachRecordIsWrittenOnce)
{
    const BilingualText said{
        QStringLiteral("MSG\tzh\terror\t无法创建深度临时存储文件!（磁盘已满）未校正：井深、深度记录和伽马深度均未改变。"),
        QStringLiteral("MSG\ten\terror\tCan not create the depth snapshot file! (the disk is full) Nothing was "
                       "corrected: the depths, the depth records and the gamma depths are as they were.")};
    const struct {
        int language;
        SpaceBack back;
    } cases[] = {{1, SpaceBack::AfterARestart}, {0, SpaceBack::AfterARestart}, {1, SpaceBack::InTheSameRun},
                 {0, SpaceBack::InTheSameRun}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language << (c.back == SpaceBack::AfterARestart
                                                                              ? ", space back after a restart"
                                                                              : ", space back in the same run"));
        ASSERT_TRUE(testsupport::writeAll(m_snapshot, {})); // a new job's: nothing kept, nothing to say
        QFile::remove(Full());
        std::vector<DepthData> old;
        for (int i = 0; i < 3; ++i)
            old.push_back({KoraDateTime::FromQDateTime(QDateTime(QDate(2026, 3, 1), QTime(7, 0, i))),
                           900.0f + 30.0f * static_cast<float>(i), 0.0f, 1});
        ASSERT_TRUE(DepthRecords::Rewrite(m_depth, old).ok);

        const QStringList language{QStringLiteral("--lang"), QString::number(c.language)};
        QProcess tool;
        tool.setProcessEnvironment(Environment());
        tool.start(QStringLiteral(HXMWD_TOOL_PATH), Args() + language);
        ASSERT_TRUE(tool.waitForStarted(30000));
        QStringList drill{"hole 1000", "bit 1000", "block 20", "joint 9.6", "override 1"};
        for (const int count : {10000, 10000, 9964, 9928, 9892})
            drill << QStringLiteral("%1\t%2").arg(count).arg(RawFor(600.0));
        drill << "override 0";
        const QStringList drilled = Feed(tool, drill);
        ASSERT_EQ(drilled.size(), drill.size());
        DepthSnapshot kept;
        ASSERT_TRUE(SideRecords::LoadDepthSnapshot(m_snapshot, kept).ok);
        ASSERT_EQ(kept.Records.size(), 3u);
        const QByteArray snapshotBefore = testsupport::readAll(m_snapshot);
        const QByteArray depthBefore = testsupport::readAll(m_depth);

        // The disk is full: 校正 is refused and changes nothing.
        ASSERT_TRUE(testsupport::writeAll(Full(), {}));
        const QStringList refused = Feed(tool, {QStringLiteral("correct")});
        ASSERT_EQ(refused.size(), 1);
        EXPECT_EQ(refused[0].toStdString(), drilled.last().toStdString());
        EXPECT_TRUE(testsupport::readAll(m_snapshot) == snapshotBefore);
        EXPECT_TRUE(testsupport::readAll(m_depth) == depthBefore);
        ASSERT_TRUE(QFile::remove(Full()));

        QString err;
        if (c.back == SpaceBack::InTheSameRun) {
            EXPECT_EQ(Feed(tool, {QStringLiteral("correct")}).size(), 1);
            tool.closeWriteChannel();
            ASSERT_TRUE(tool.waitForFinished(60000));
            err = QString::fromUtf8(tool.readAllStandardError());
        } else {
            tool.closeWriteChannel();
            ASSERT_TRUE(tool.waitForFinished(60000));
            err = QString::fromUtf8(tool.readAllStandardError());
            const auto next = testsupport::runProgram(QStringLiteral(HXMWD_TOOL_PATH), Args() + language, {},
                                                      "joint 9.6\ncorrect\n");
            ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
            err += QString::fromUtf8(next.err);
        }
        EXPECT_EQ(tool.exitCode(), 0);
        EXPECT_EQ(err.split(QLatin1Char('\n'), Qt::SkipEmptyParts), QStringList{said.For(c.language)});

        // The old records, then the joint's three once, stretched onto 1009.6 m.
        const std::vector<DepthData> records = DepthFile();
        ASSERT_EQ(records.size(), 6u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(records[i].Time, old[i].Time) << i;
            EXPECT_EQ(records[3 + i].Time, kept.Records[i].Time) << i;
        }
        EXPECT_EQ(ShownDepths(m_depth).mid(3), (QStringList{"1003.200", "1006.400", "1009.600"}));
        DepthSnapshot after;
        ASSERT_TRUE(SideRecords::LoadDepthSnapshot(m_snapshot, after).ok);
        EXPECT_NEAR(after.HoleDepth, 1009.6, 1e-3);
        EXPECT_TRUE(after.Records.empty());
        EXPECT_TRUE(after.Unwritten.empty());
    }
}
