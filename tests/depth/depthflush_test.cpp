// The records kept since the last correction, through hxmwd-tool depth: Depth.dat's
// records tell nothing of them, whatever their times. An opening with Depth.dat's
// last record ahead of them (an import from a machine whose clock ran ahead), and
// a run on a clock set back an hour, keep every one; the next correction writes
// each once, in order. The correction's steps reach the disk in order: Depth.dat
// synced before the snapshot that records its records as written.
#include "depthfixture.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace depthtest;

namespace {

class DepthFlush : public ToolRootFixture {
protected:
    // Depth.dat: one record of the joints before, `aheadSecs` after now.
    void WriteDepthFileAhead(const QDateTime& now, qint64 aheadSecs) const
    {
        const std::vector<DepthData> before{{KoraDateTime::FromQDateTime(now.addSecs(aheadSecs)), 990.0f, 0.0f, 1}};
        ASSERT_TRUE(DepthRecords::Rewrite(m_depth, before).ok);
    }

    // Depth.dat after the first record holds exactly `expected`'s times, in order,
    // its depths rising; those depths.
    std::vector<float> ExpectWrittenOnceInOrder(const std::vector<DepthData>& expected) const
    {
        const std::vector<DepthData> records = DepthFile();
        std::vector<float> depths;
        EXPECT_EQ(records.size(), expected.size() + 1);
        for (std::size_t i = 0; i < expected.size() && i + 1 < records.size(); ++i) {
            EXPECT_EQ(records[i + 1].Time, expected[i].Time) << "record " << i + 1;
            if (i > 0) {
                EXPECT_LT(records[i].Depth, records[i + 1].Depth) << "record " << i + 1;
            }
            depths.push_back(records[i + 1].Depth);
        }
        return depths;
    }

    DepthSnapshot Snapshot() const
    {
        DepthSnapshot snap;
        EXPECT_TRUE(SideRecords::LoadDepthSnapshot(m_snapshot, snap).ok);
        return snap;
    }
};

// A reading at the snapshot's travel (0): nothing moves, the snapshot is written again.
const QStringList kStandStill{QStringLiteral("10000\t2000"), QStringLiteral("10000\t2000")};

} // namespace

TEST_F(DepthFlush, KeptRecordsSurviveAnOpeningWithDepthFilesLastRecordAhead)
{
    const QDateTime now = QDateTime::currentDateTime();
    std::vector<DepthData> kept;
    for (int i = 1; i <= 3; ++i)
        kept.push_back({KoraDateTime::FromQDateTime(now.addSecs(-40 + 10 * i)), 1000.0f + 3.0f * i, 0.0f, 1});
    for (const qint64 ahead : {qint64{60}, qint64{3600}, qint64{86400}}) {
        SCOPED_TRACE(ahead);
        WriteDepthFileAhead(now, ahead);
        WriteJointSnapshot(1009.3f, kept);
        // Opened twice, the snapshot written by each: the records stay.
        for (int run = 0; run < 2; ++run) {
            const auto r = RunTool(kStandStill);
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_EQ(Snapshot().Records.size(), 3u);
        }
        // The single of 9.5 m corrected: 0.2 m left, the 9.3 m drilled stretched onto 9.5 m.
        const auto r = RunTool({QStringLiteral("joint 9.5"), QStringLiteral("correct")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const std::vector<float> depths = ExpectWrittenOnceInOrder(kept);
        ASSERT_EQ(depths.size(), 3u);
        EXPECT_NEAR(depths[2], 1000.0 + 9.0 * 9.5 / 9.3, 1e-3);
        EXPECT_TRUE(Snapshot().Records.empty());
        EXPECT_TRUE(Snapshot().Unwritten.empty());
    }
}

// The joint's records of a run, then the clock set back an hour, then the records
// of the next run: stamped an hour before the first ones and before Depth.dat's
// last record. Each is written once, in order, as they were drilled, at the depths
// the same runs give without the set-back.
TEST_F(DepthFlush, ARunOnAClockSetBackAnHourWritesEveryRecordOnceInOrder)
{
    const QStringList firstRun{QStringLiteral("joint 9.6"), QStringLiteral("override 1"),
                               QStringLiteral("10000\t2000"), QStringLiteral("10000\t2000"),
                               QStringLiteral("9964\t2000"),  QStringLiteral("9928\t2000"),
                               QStringLiteral("9892\t2000")};
    // The next start takes its first reading as its baseline.
    const QStringList nextRun{QStringLiteral("override 1"), QStringLiteral("9892\t2000"), QStringLiteral("9856\t2000"),
                              QStringLiteral("9820\t2000"), QStringLiteral("correct")};
    std::vector<std::vector<float>> outcomes;
    for (const qint64 setBack : {qint64{0}, qint64{3600}}) {
        SCOPED_TRACE(setBack);
        const QDateTime now = QDateTime::currentDateTime();
        // The last flush before the clock went back.
        WriteDepthFileAhead(now, setBack - 60);
        WriteJointSnapshot(1000.0f, {});
        // The first run's records, as a clock an hour ahead stamped them.
        auto r = RunTool(firstRun);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        DepthSnapshot snap = Snapshot();
        const std::size_t firstRecords = snap.Records.size();
        ASSERT_GE(firstRecords, 2u);
        for (DepthData& d : snap.Records)
            d.Time = KoraDateTime::FromQDateTime(d.Time.ToQDateTime().addSecs(setBack));
        ASSERT_TRUE(SideRecords::SaveDepthSnapshot(m_snapshot, snap).ok);
        std::vector<DepthData> drilled = snap.Records;

        r = RunTool(nextRun);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The next run's records, stamped by the clock set back, follow the first ones.
        const std::vector<DepthData> records = DepthFile();
        ASSERT_GT(records.size(), 1 + firstRecords);
        drilled.insert(drilled.end(), records.begin() + 1 + static_cast<std::ptrdiff_t>(firstRecords), records.end());
        outcomes.push_back(ExpectWrittenOnceInOrder(drilled));
        EXPECT_NEAR(Snapshot().HoleDepth, 1009.6, 1e-3);
    }
    EXPECT_EQ(outcomes[0], outcomes[1]);
}

// Each step of the correction's flush is on the disk before the next records it as
// done, seen in the system calls: the snapshot that notes the records as not yet
// written, then the append to Depth.dat, Depth.dat synced, and only then the
// snapshot that takes them off.
TEST_F(DepthFlush, DepthFileIsSyncedBeforeTheSnapshotThatRecordsItAsWritten)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    ASSERT_FALSE(strace.isEmpty()) << "strace is installed by scripts/install-deps.sh";
    const QDateTime now = QDateTime::currentDateTime();
    WriteDepthFileAhead(now, -600);
    std::vector<DepthData> kept;
    for (int i = 1; i <= 3; ++i)
        kept.push_back({KoraDateTime::FromQDateTime(now.addSecs(-40 + 10 * i)), 1000.0f + 3.0f * i, 0.0f, 1});
    WriteJointSnapshot(1009.3f, kept);
    const QString trace = m_dir.filePath(QStringLiteral("trace.txt"));
    // The leak checker of a sanitizer build cannot run under ptrace; the other tests check leaks.
    const QString asan = QString::fromLocal8Bit(qgetenv("ASAN_OPTIONS"));
    const QString noLeakCheck =
        QStringLiteral("ASAN_OPTIONS=") + (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0");
    const auto r = RunTool({QStringLiteral("joint 9.5"), QStringLiteral("correct")},
                           {strace, QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-E"), noLeakCheck,
                            QStringLiteral("-o"), trace,
                            QStringLiteral("-e"),
                            QStringLiteral("trace=write,pwrite64,fsync,fdatasync,rename,renameat,renameat2")});
    if (r.exitCode != 0 && r.err.contains("PTRACE"))
        GTEST_SKIP() << "tracing is not permitted here: " << r.err.toStdString();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_EQ(DepthFile().size(), 4u);

    // The steps, in the order they were made.
    const QString depth = QFileInfo(m_depth).canonicalFilePath();
    const QString comDat = QFileInfo(m_depth).canonicalPath();
    const QString snapshot = comDat + QStringLiteral("/DepthTempdata.dat");
    QStringList steps;
    for (const QString& line : QString::fromUtf8(testsupport::readAll(trace)).split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("write(")) && line.contains(QLatin1Char('<') + depth + QLatin1Char('>')))
            steps << QStringLiteral("append");
        else if (line.contains(QStringLiteral("fdatasync(")) && line.contains(QLatin1Char('<') + depth + QLatin1Char('>')))
            steps << QStringLiteral("sync Depth.dat");
        else if (line.contains(QStringLiteral("fsync(")) && line.contains(QLatin1Char('<') + comDat + QLatin1Char('>')))
            steps << QStringLiteral("sync com_dat");
        else if (line.contains(QStringLiteral("rename")) && line.contains(QStringLiteral("\"") + snapshot + QStringLiteral("\"")))
            steps << QStringLiteral("snapshot");
    }
    // Around the append: the noting snapshot and its folder synced, the append and
    // its file synced, then the snapshot that clears the records.
    const qsizetype append = steps.indexOf(QStringLiteral("append"));
    ASSERT_GE(append, 2) << steps.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(steps.mid(append - 2, 6),
              (QStringList{QStringLiteral("snapshot"), QStringLiteral("sync com_dat"), QStringLiteral("append"),
                           QStringLiteral("sync Depth.dat"), QStringLiteral("sync com_dat"),
                           QStringLiteral("snapshot")}))
        << steps.join(QStringLiteral(", ")).toStdString();
}
