// SIGKILL just after a correction's flush has appended to Depth.dat, through
// hxmwd-tool depth, which runs the depth engine on a job's files: the snapshot
// holds a joint's records measured and not yet corrected, the correction flushes
// them, and the tool is killed 0 to 2 ms after Depth.dat grows. Each kill is
// followed by a start that drills a new joint and corrects it. Depth.dat then
// holds every record once, in order, and no depth runs backwards; so also when
// the clock was set back an hour within the joint, its later records stamped
// before its earlier ones.
// HXMWD_KILL_LOOPS sets the number of kills (20 by default).
#include "depthfixture.h"
#include "store/depthrecords.h"
#include "store/siderecords.h"
#include "testsupport.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <sys/stat.h>

using namespace depthtest;

namespace {

constexpr int kKeptRecords = 400; // the joint's records: a flush of ~10 kB
constexpr int kOldRecords = 3;    // Depth.dat's records before the joint

qint64 SizeOf(const QString& path)
{
    struct stat st {};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? static_cast<qint64>(st.st_size) : -1;
}

class FlushKill : public ToolRootFixture {
protected:
    // Depth.dat with a few records of the joints before; the snapshot of a joint
    // from 1000 m drilled to 1009.3 m with its records kept. With `setBackAt`, the
    // clock went back an hour before that record of the joint.
    void Seed(const QDateTime& now, int setBackAt = kKeptRecords + 1)
    {
        std::vector<DepthData> old;
        for (int i = 0; i < kOldRecords; ++i)
            old.push_back({KoraDateTime::FromQDateTime(now.addSecs(-3000 + i)), 900.0f + 30.0f * static_cast<float>(i),
                           0.0f, 1});
        ASSERT_TRUE(DepthRecords::Rewrite(m_depth, old).ok);
        m_joint.clear();
        for (int i = 1; i <= kKeptRecords; ++i)
            m_joint.push_back({KoraDateTime::FromQDateTime(
                                   now.addMSecs(-2000000 + i * 1000LL - (i >= setBackAt ? 3600000LL : 0))),
                               1000.0f + 9.3f * static_cast<float>(i) / kKeptRecords, 0.0f, 1});
        WriteJointSnapshot(1009.3f, m_joint);
    }

    // The single of 9.5 m entered and corrected (0.2 m left), the tool killed
    // `delayUs` after Depth.dat grows. False when it never grew.
    bool CorrectAndKill(int delayUs) const
    {
        const qint64 before = SizeOf(m_depth);
        QProcess p;
        p.start(QStringLiteral(HXMWD_TOOL_PATH), Args());
        if (!p.waitForStarted(30000))
            return false;
        // The input stays open: the tool waits for more after the correction.
        p.write("joint 9.5\ncorrect\n");
        QElapsedTimer limit;
        limit.start();
        bool grown = false;
        for (int look = 0; limit.elapsed() < 60000; ++look) {
            if (SizeOf(m_depth) > before) {
                grown = true;
                break;
            }
            if (look % 200 == 0 && p.waitForFinished(0))
                break;
        }
        if (grown && delayUs > 0)
            QThread::usleep(static_cast<unsigned long>(delayUs));
        p.kill();
        p.waitForFinished(30000);
        return grown;
    }

    // The next start: a joint of 9.6 m, 0.45 m drilled with drilling forced, corrected.
    void NextJoint() const
    {
        QStringList lines{QStringLiteral("joint 9.6"), QStringLiteral("override 1")};
        for (const int count : {10000, 10000, 9964, 9928, 9892})
            lines << QStringLiteral("%1\t%2").arg(count).arg(RawFor(200.0));
        lines << QStringLiteral("correct");
        const auto r = RunTool(lines);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    }

    std::vector<DepthData> m_joint;
};

int Kills()
{
    const int n = qEnvironmentVariableIntValue("HXMWD_KILL_LOOPS");
    return n > 0 ? n : 20;
}

} // namespace

TEST_F(FlushKill, AKillJustAfterTheAppendNeverWritesARecordTwiceNorRunsADepthBackwards)
{
    const int kills = Kills();
    int landed = 0;
    for (const bool setBack : {false, true}) {
        for (int k = 0; k < kills; ++k) {
            const int delayUs = (k % 5) * 500; // 0, 0.5, 1, 1.5 and 2 ms
            SCOPED_TRACE(QStringLiteral("killed %1 us after the append%2")
                             .arg(delayUs)
                             .arg(setBack ? QStringLiteral(", the clock set back an hour within the joint") : QString())
                             .toStdString());
            const QDateTime now = QDateTime::currentDateTime();
            Seed(now, setBack ? kKeptRecords / 2 : kKeptRecords + 1);
            landed += CorrectAndKill(delayUs) ? 1 : 0;
            NextJoint();

            // The old records, the joint's once and in their order, then the next joint's.
            std::vector<DepthData> records;
            ASSERT_TRUE(DepthRecords::Load(m_depth, records).ok);
            ASSERT_GT(records.size(), static_cast<std::size_t>(kOldRecords + kKeptRecords));
            for (int i = 0; i < kKeptRecords; ++i)
                ASSERT_EQ(records[kOldRecords + i].Time, m_joint[i].Time) << "record " << kOldRecords + i;
            const KoraDateTime jointEnd = KoraDateTime::FromQDateTime(now.addSecs(-1000));
            for (std::size_t i = 1; i < records.size(); ++i) {
                // The next joint's readings come faster than the clock's millisecond
                // here: two of its records may share a time, never go back in time.
                if (i > static_cast<std::size_t>(kOldRecords + kKeptRecords)) {
                    EXPECT_LE(records[i - 1].Time.m_dt, records[i].Time.m_dt) << "record " << i;
                    EXPECT_GT(records[i].Time.m_dt, jointEnd.m_dt) << "record " << i;
                }
                EXPECT_LE(records[i - 1].Depth, records[i].Depth) << "record " << i;
            }
            // The next joint ends on its corrected hole: 1009.5 m and 9.6 m on.
            DepthSnapshot snap;
            ASSERT_TRUE(SideRecords::LoadDepthSnapshot(m_snapshot, snap).ok);
            EXPECT_NEAR(snap.HoleDepth, 1019.1, 1e-3);
            EXPECT_TRUE(snap.Unwritten.empty());
        }
    }
    // Every kill landed after the append, the moment this is about.
    EXPECT_EQ(landed, 2 * kills);
}
