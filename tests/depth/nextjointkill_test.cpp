// SIGKILL around the automatic next joint's writes, through hxmwd-tool depth, which
// runs the depth engine on a job's files: the snapshot holds a joint of 9.5 m from
// 1000 m drilled to 1009.3 m, the drill-string table its single used and the next
// one waiting at the kelly-down depth the correction leaves. The next joint is
// taken and the tool killed 0 to 0.75 ms after the snapshot that takes the joint
// lands, or after ZJDATA.dat does. The next start drills 0.45 m and corrects: the
// files then read as after a run that was not killed.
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

ino_t InodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? st.st_ino : 0;
}

enum class Aim { Snapshot, Table };

// What a run leaves that the no-kill run must match: the table's bytes, the
// snapshot's state, and Depth.dat's depths and states in order (their times are
// the clock's).
struct Outcome {
    QByteArray table;
    DepthSnapshot snapshot;
    std::vector<std::pair<float, int>> records;
};

class NextJointKill : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString Root(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    static QString ComDat(const QString& root, const char* name)
    {
        return root + QStringLiteral("/com_dat/") + QLatin1String(name);
    }
    static QStringList Args(const QString& root)
    {
        return {QStringLiteral("depth"), QStringLiteral("--root"), root, QStringLiteral("--job"),
                root + QStringLiteral("/Data/job.dat")};
    }

    // The example job, the joint's snapshot and the table, under `root`.
    static void Seed(const QString& root)
    {
        RecordingMessenger messages;
        CKoraApp app;
        app.SetMessenger(&messages);
        app.m_dataRoot = DataRoot(root);
        ASSERT_TRUE(app.m_dataRoot.EnsureFolders());
        const QString job = app.m_dataRoot.Data(QStringLiteral("job.dat"));
        ASSERT_TRUE(testsupport::writeAll(job, QByteArray(0x8000, '\0')));
        app.SetDataFilePath(job);
        app.m_fHookLoadPerMeter = 0.26f;
        ASSERT_TRUE(SaveExampleSetup(app));

        const DepthState s = ExampleJoint();
        const QDateTime now = QDateTime::currentDateTime();
        std::vector<DepthData> kept;
        for (int i = 1; i <= 3; ++i)
            kept.push_back({KoraDateTime::FromQDateTime(now.addSecs(-100 + i)), 1000.0f + 3.1f * static_cast<float>(i),
                            0.0f, 1});
        ASSERT_TRUE(app.SaveDepthTempData(MakeDepthSnapshot(s, 0.0, 1000.0f, kept)));
        // Block 4.8 and bit 1009.5 after the correction: kelly down at 1014.3, the second row's.
        ASSERT_TRUE(app.SaveDrillToolTable({{1, QStringLiteral("1"), 9.5f, 9.5f, 1004.8f},
                                            {0, QStringLiteral("2"), 9.6f, 19.1f, 1014.3f},
                                            {0, QStringLiteral("3"), 9.4f, 28.5f, 1023.7f}},
                                           30.0f, 0.5f));
    }

    // The next joint taken, the tool killed `delayUs` after the aimed file is
    // replaced; without an aim the tool ends by itself. False when the aimed
    // file never changed.
    static bool NextJoint(const QString& root, std::optional<Aim> aim, int delayUs)
    {
        const QByteArray input = "joint 9.5\nnextjoint\n";
        if (!aim) {
            const auto r = testsupport::runTool(Args(root), input);
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            return true;
        }
        const QString snapshot = ComDat(root, "DepthTempdata.dat");
        const QString table = ComDat(root, "ZJDATA.dat");
        const ino_t tableBefore = InodeOf(table);
        QProcess p;
        p.start(QStringLiteral(HXMWD_TOOL_PATH), Args(root));
        if (!p.waitForStarted(30000))
            return false;
        // The input stays open: the tool waits for more after the next joint.
        p.write(input);
        p.waitForBytesWritten(30000);
        QElapsedTimer limit;
        limit.start();
        bool landed = false;
        for (int look = 0; !landed && limit.elapsed() < 60000; ++look) {
            if (look % 200 == 0 && p.waitForFinished(0))
                break;
            if (*aim == Aim::Table) {
                landed = InodeOf(table) != tableBefore;
            } else {
                DepthSnapshot s;
                landed = SideRecords::LoadDepthSnapshot(snapshot, s).ok && s.JointLength == 9.6f;
            }
        }
        if (landed && delayUs > 0)
            QThread::usleep(static_cast<unsigned long>(delayUs));
        p.kill();
        p.waitForFinished(30000);
        return landed;
    }

    // The next start: 0.45 m drilled with drilling forced, then the joint corrected.
    static void DrillAndCorrect(const QString& root)
    {
        QStringList lines{QStringLiteral("override 1")};
        for (const int count : {10000, 10000, 9964, 9928, 9892})
            lines << QStringLiteral("%1\t%2").arg(count).arg(RawFor(200.0));
        lines << QStringLiteral("correct");
        const auto r = testsupport::runTool(Args(root), (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    }

    static Outcome Read(const QString& root)
    {
        Outcome o;
        o.table = testsupport::readAll(ComDat(root, "ZJDATA.dat"));
        EXPECT_TRUE(SideRecords::LoadDepthSnapshot(ComDat(root, "DepthTempdata.dat"), o.snapshot).ok);
        std::vector<DepthData> records;
        EXPECT_TRUE(DepthRecords::Load(ComDat(root, "Depth.dat"), records).ok);
        for (const DepthData& d : records)
            o.records.emplace_back(d.Depth, d.State);
        return o;
    }

    QTemporaryDir m_dir;
};

int Kills()
{
    const int n = qEnvironmentVariableIntValue("HXMWD_KILL_LOOPS");
    return n > 0 ? n : 20;
}

} // namespace

TEST_F(NextJointKill, AKillAroundTheNextJointsWritesLeavesWhatARunWithoutOneLeaves)
{
    const QString reference = Root("reference");
    Seed(reference);
    NextJoint(reference, std::nullopt, 0);
    DrillAndCorrect(reference);
    const Outcome expected = Read(reference);
    // The joint taken from the table and corrected: 1009.5 m and 9.6 m on.
    EXPECT_NEAR(expected.snapshot.HoleDepth, 1019.1, 1e-3);
    ASSERT_EQ(expected.records.size(), 6u);

    const int kills = Kills();
    int landed = 0;
    int between = 0;
    for (int k = 0; k < kills; ++k) {
        const Aim aim = k % 2 == 0 ? Aim::Snapshot : Aim::Table;
        const int delayUs = (k / 2 % 4) * 250; // 0, 0.25, 0.5 and 0.75 ms
        SCOPED_TRACE(QStringLiteral("killed %1 us after %2")
                         .arg(delayUs)
                         .arg(aim == Aim::Snapshot ? "the snapshot" : "ZJDATA.dat")
                         .toStdString());
        const QString root = Root("kill") + QString::number(k);
        Seed(root);
        landed += NextJoint(root, aim, delayUs) ? 1 : 0;
        // Killed with the joint taken and its rows not yet let go: the table marked or not.
        DepthSnapshot left;
        if (SideRecords::LoadDepthSnapshot(ComDat(root, "DepthTempdata.dat"), left).ok && left.NextJointRows > 0)
            ++between;
        DrillAndCorrect(root);

        const Outcome o = Read(root);
        EXPECT_EQ(o.table, expected.table);
        EXPECT_EQ(o.records, expected.records);
        const DepthSnapshot& s = o.snapshot;
        const DepthSnapshot& e = expected.snapshot;
        for (float DepthSnapshot::*m : {&DepthSnapshot::RefHookLoad, &DepthSnapshot::HookLoad,
                                        &DepthSnapshot::BlockHeight, &DepthSnapshot::KellyIn,
                                        &DepthSnapshot::JointLength, &DepthSnapshot::BitDepth,
                                        &DepthSnapshot::HoleDepth, &DepthSnapshot::JointValue2,
                                        &DepthSnapshot::HoleDepthMark})
            EXPECT_EQ(s.*m, e.*m);
        EXPECT_TRUE(s.Records.empty());
        EXPECT_EQ(s.NextJointRows, 0);
    }
    // Every kill came after the write it was aimed at.
    EXPECT_EQ(landed, kills);
    std::fprintf(stderr, "%d of %d kills between the snapshot that takes the joint and the one that lets its rows go\n",
                 between, kills);
}
