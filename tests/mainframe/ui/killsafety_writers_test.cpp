// SIGKILL at random moments while a job's files are written: the job file's
// sections and probe history, the settings, the depth snapshot, Depth.dat, the
// gamma history file and GammaDecodeData.db. After each kill the readers take
// every file (whole files as they were before or after their write, the append
// logs as a prefix of what was appended) and the program starts on the root.
#include "storewritersloop/storewriters.h"
#include "killloop.h"
#include "testsupport.h"

#include "gamma/gammahistfile.h"
#include "store/depthrecords.h"
#include "store/gammadatabase.h"
#include "store/siderecords.h"

#include <QDir>
#include <QMap>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// Record i holds i in the field: an append log read whole, in order, without a gap.
template <class R, class F> void ExpectNumbered(const std::vector<R>& records, F R::*field, const char* what)
{
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].*field != static_cast<F>(i)) {
            ADD_FAILURE() << what << " " << i << " reads " << records[i].*field;
            return;
        }
}

class StoreWritersKill : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_run.isValid());
        const auto first = Start();
        ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
        ASSERT_TRUE(QFileInfo::exists(Job()));
        // What each turn leaves, written once each: the readers' outputs to compare with.
        for (int turn = 0; turn < 2; ++turn) {
            const auto wrote = testsupport::runProgram(QStringLiteral(HXMWD_STORE_WRITERS_LOOP),
                                                       {Root(), QStringLiteral("--state"), QString::number(turn)});
            ASSERT_EQ(wrote.exitCode, 0) << wrote.err.toStdString();
            m_jobOut[turn] = JobMembers();
            m_historyOut[turn] = testsupport::runTool({QStringLiteral("history"), Job()}).out;
        }
        ASSERT_EQ(m_jobOut[0].keys(), m_jobOut[1].keys());
        ASSERT_NE(m_jobOut[0], m_jobOut[1]);
        ASSERT_NE(m_historyOut[0], m_historyOut[1]);
    }

    QString Root() const { return m_run.path("root"); }
    QString Job() const { return m_run.path("root/job.dat"); }
    QString ComDat(const char* name) const { return Root() + QStringLiteral("/com_dat/") + QLatin1String(name); }

    // The program on the root: a start that continues the registered job, a dump, and quit.
    testsupport::ProcessResult Start() const
    {
        return m_run.runScript(QStringLiteral("dump CMainFrame 130\nquit\n"),
                               {QStringLiteral("HXMWD_FILE_DIALOG=") + Job(), QStringLiteral("HXMWD_PORT_COM1=/dev/null")});
    }

    // The lines of `hxmwd-tool job` by member (m_hookLoadCalib.Points[7].HookLoad is of m_hookLoadCalib).
    QMap<QByteArray, QByteArray> JobMembers() const
    {
        const auto r = testsupport::runTool({QStringLiteral("job"), Job()});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        QMap<QByteArray, QByteArray> members;
        for (const QByteArray& line : r.out.split('\n')) {
            qsizetype end = 0;
            while (end < line.size() && line[end] != '.' && line[end] != '[' && line[end] != '\t')
                ++end;
            members[line.left(end)] += line + '\n';
        }
        return members;
    }

    // Runs the loop until it has done `rounds` rounds, then kills it a random moment later.
    void KillDuringRounds(int rounds) const
    {
        const testsupport::KillResult r =
            testsupport::killAfterLines(QStringLiteral(HXMWD_STORE_WRITERS_LOOP), {Root()}, rounds, 40000);
        ASSERT_GE(r.linesSeen, rounds) << r.err.toStdString();
        EXPECT_TRUE(r.killed);
    }

    // Every file as the readers take it; the counts of the append logs, which only grow.
    void ExpectReadable(std::size_t& depthCount, std::size_t& rowCount) const
    {
        // The job file: each member as one turn or the other wrote it.
        const QMap<QByteArray, QByteArray> job = JobMembers();
        ASSERT_EQ(job.keys(), m_jobOut[0].keys());
        for (auto it = job.cbegin(); it != job.cend(); ++it)
            EXPECT_TRUE(it.value() == m_jobOut[0][it.key()] || it.value() == m_jobOut[1][it.key()])
                << it.value().left(2000).toStdString();
        const auto history = testsupport::runTool({QStringLiteral("history"), Job()});
        EXPECT_EQ(history.exitCode, 0) << history.err.toStdString();
        EXPECT_TRUE(history.out == m_historyOut[0] || history.out == m_historyOut[1]) << history.out.toStdString();

        // The settings: the job stays registered, with the time of one turn or the other.
        QSettings settings(Root() + QStringLiteral("/settings/my Application2/Settings.ini"), QSettings::IniFormat);
        EXPECT_EQ(settings.value(QStringLiteral("DatFilePathName")).toString(), Job());
        const QString time = settings.value(QStringLiteral("LastWorkTime")).toString();
        EXPECT_TRUE(time == storewriters::TurnValues(0).lastWorkTime || time == storewriters::TurnValues(1).lastWorkTime)
            << time.toStdString();

        // The depth snapshot: one turn's, whole.
        DepthSnapshot snapshot;
        ASSERT_TRUE(SideRecords::LoadDepthSnapshot(ComDat("DepthTempdata.dat"), snapshot).ok);
        const int turn = snapshot.Travel == storewriters::TurnValues(0).snapshot.Travel ? 0 : 1;
        const DepthSnapshot expected = storewriters::TurnValues(turn).snapshot;
        EXPECT_EQ(snapshot.Travel, expected.Travel);
        EXPECT_EQ(snapshot.BitDepth, expected.BitDepth);
        EXPECT_EQ(snapshot.Records.size(), expected.Records.size());

        // Depth.dat, an append log: records 0 .. n-1 in order, never fewer than before.
        std::vector<DepthData> depths;
        ASSERT_TRUE(DepthRecords::Load(ComDat("Depth.dat"), depths).ok);
        EXPECT_GE(depths.size(), depthCount);
        ExpectNumbered(depths, &DepthData::Depth, "Depth.dat record");
        depthCount = depths.size();

        // The gamma history: one turn's whole history, then a prefix of what that turn appends.
        std::vector<GammaData> gamma;
        ASSERT_TRUE(GammaHistFile::Load(ComDat("GammaHistData.dat"), gamma).ok);
        ASSERT_FALSE(gamma.empty());
        const storewriters::Turn t = storewriters::TurnValues(static_cast<int>(gamma[0].Cnt) / 1000);
        std::vector<GammaData> allowed = t.gammaBase;
        allowed.insert(allowed.end(), t.gammaAppended.begin(), t.gammaAppended.end());
        EXPECT_GE(gamma.size(), t.gammaBase.size());
        EXPECT_LE(gamma.size(), allowed.size());
        for (std::size_t i = 0; i < std::min(gamma.size(), allowed.size()); ++i)
            if (gamma[i].Cnt != allowed[i].Cnt || gamma[i].Depth != allowed[i].Depth) {
                ADD_FAILURE() << "gamma record " << i << " reads " << gamma[i].Cnt;
                break;
            }

        // GammaDecodeData.db: rows 0 .. n-1, never fewer than before.
        GammaDatabase db;
        std::vector<GammaDecodeData> rows;
        ASSERT_TRUE(db.Open(ComDat("GammaDecodeData.db")).ok);
        ASSERT_TRUE(db.Load(rows).ok);
        EXPECT_GE(rows.size(), rowCount);
        ExpectNumbered(rows, &GammaDecodeData::Sample, "gamma row");
        rowCount = rows.size();
    }

    testsupport::ProgramRun m_run;
    QMap<QByteArray, QByteArray> m_jobOut[2];
    QByteArray m_historyOut[2];
};

TEST_F(StoreWritersKill, EveryFileIsReadAndTheProgramStartsAfterAKillAtAnyMoment)
{
    // HXMWD_KILL_LOOPS sets the number of kills (a few by default, 50 for a soak).
    const int kills = qEnvironmentVariableIntValue("HXMWD_KILL_LOOPS") > 0 ? qEnvironmentVariableIntValue("HXMWD_KILL_LOOPS") : 3;
    std::size_t depthCount = 0;
    std::size_t rowCount = 0;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE(kill);
        KillDuringRounds(1 + kill % 3);
        ExpectReadable(depthCount, rowCount);
        if (HasFatalFailure())
            return;
        // Nothing a killed write left keeps the program from starting on the job with its settings.
        const auto start = Start();
        EXPECT_EQ(start.exitCode, 0) << start.err.toStdString();
        EXPECT_TRUE(start.err.contains("hxmwd: job file " + Job().toUtf8())) << start.err.toStdString();
        EXPECT_EQ(testsupport::scriptDumps(start).size(), 1) << start.out.toStdString();
        EXPECT_FALSE(start.err.contains("\terror\t")) << start.err.toStdString();
    }
    EXPECT_GT(depthCount, 0u);
    // What a kill left between a temporary's writing and its rename goes with the next write of its file.
    const auto wrote = testsupport::runProgram(QStringLiteral(HXMWD_STORE_WRITERS_LOOP), {Root(), QStringLiteral("--state"), QStringLiteral("0")});
    ASSERT_EQ(wrote.exitCode, 0) << wrote.err.toStdString();
    for (const QString& folder : {Root(), Root() + QStringLiteral("/com_dat")}) {
        const QStringList left = QDir(folder).entryList({QStringLiteral(".*.??????")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    }
}

// A kill in mid-append can leave a cut record at the end of an append log. Readers
// skip it; the next append must not put its records behind it, misaligned.
TEST(AppendAfterACutRecord, TheCutRecordGivesWayAndTheNewRecordsReadBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString depthFile = dir.filePath(QStringLiteral("Depth.dat"));
    const std::vector<DepthData> first = storewriters::DepthRecordsFrom(0, 2);
    ASSERT_TRUE(DepthRecords::Append(depthFile, first).ok);
    const QByteArray whole = testsupport::readAll(depthFile);
    ASSERT_TRUE(testsupport::writeAll(depthFile, whole + QByteArray(11, '\x7f')));
    ASSERT_TRUE(DepthRecords::Append(depthFile, storewriters::DepthRecordsFrom(2, 1)[0]).ok);
    ASSERT_TRUE(testsupport::writeAll(depthFile, testsupport::readAll(depthFile) + QByteArray(5, '\x7f')));
    ASSERT_TRUE(DepthRecords::Append(depthFile, storewriters::DepthRecordsFrom(3, 2)).ok);
    std::vector<DepthData> depths;
    ASSERT_TRUE(DepthRecords::Load(depthFile, depths).ok);
    ASSERT_EQ(depths.size(), 5u);
    for (std::size_t i = 0; i < depths.size(); ++i)
        EXPECT_EQ(depths[i].Depth, static_cast<float>(i));

    const QString gammaFile = dir.filePath(QStringLiteral("GammaHistData.dat"));
    const storewriters::Turn t = storewriters::TurnValues(0);
    ASSERT_TRUE(GammaHistFile::Replace(gammaFile, t.gammaAppended).ok);
    ASSERT_TRUE(testsupport::writeAll(gammaFile, testsupport::readAll(gammaFile) + QByteArray(17, '\x7f')));
    ASSERT_TRUE(GammaHistFile::Append(gammaFile, t.gammaBase).ok);
    std::vector<GammaData> gamma;
    ASSERT_TRUE(GammaHistFile::Load(gammaFile, gamma).ok);
    ASSERT_EQ(gamma.size(), t.gammaAppended.size() + t.gammaBase.size());
    EXPECT_EQ(gamma.back().Cnt, t.gammaBase.back().Cnt);
    EXPECT_EQ(gamma[t.gammaAppended.size()].Cnt, t.gammaBase.front().Cnt);
}

} // namespace
