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
#include "store/jobfile.h"
#include "store/siderecords.h"

#include <QDir>
#include <QMap>
#include <QProcess>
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

// HXMWD_KILL_LOOPS sets the number of kills of a kill test (a few by default, more for a soak).
int Kills()
{
    const int set = qEnvironmentVariableIntValue("HXMWD_KILL_LOOPS");
    return set > 0 ? set : 3;
}

// A root whose job the program made at its first start.
class JobRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_run.isValid());
        const auto first = Start();
        ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
        ASSERT_TRUE(QFileInfo::exists(Job()));
    }

    QString Root() const { return m_run.path("root"); }
    QString Job() const { return m_run.path("root/job.dat"); }
    QString ComDat(const char* name) const { return Root() + QStringLiteral("/com_dat/") + QLatin1String(name); }

    // The program on the root: a start that continues the registered job, a dump, and quit.
    testsupport::ProcessResult Start() const
    {
        return m_run.runScript(QStringLiteral("dump CMainFrame 130\nquit\n"),
                               {QStringLiteral("HXMWD_FILE_DIALOG=") + Job(), QStringLiteral("HXMWD_PORT_COM1=") + m_run.noPort()});
    }
    // The start went to the end on the job, and said nothing was wrong.
    void ExpectStarted(const testsupport::ProcessResult& start) const
    {
        EXPECT_EQ(start.exitCode, 0) << start.err.toStdString();
        EXPECT_TRUE(start.err.contains("hxmwd: job file " + Job().toUtf8())) << start.err.toStdString();
        EXPECT_EQ(testsupport::scriptDumps(start).size(), 1) << start.out.toStdString();
        EXPECT_FALSE(start.err.contains("\terror\t")) << start.err.toStdString();
    }

    // The writers' loop on the root with the arguments after the root.
    testsupport::ProcessResult Writers(const QStringList& args) const
    {
        return testsupport::runProgram(QStringLiteral(HXMWD_STORE_WRITERS_LOOP), QStringList{Root()} + args);
    }

    testsupport::ProgramRun m_run;
};

class StoreWritersKill : public JobRoot {
protected:
    void SetUp() override
    {
        JobRoot::SetUp();
        if (HasFatalFailure())
            return;
        // What each turn leaves, written once each: the readers' outputs to compare with.
        for (int turn = 0; turn < 2; ++turn) {
            const auto wrote = Writers({QStringLiteral("--state"), QString::number(turn)});
            ASSERT_EQ(wrote.exitCode, 0) << wrote.err.toStdString();
            m_jobOut[turn] = JobMembers();
            m_historyOut[turn] = testsupport::runTool({QStringLiteral("history"), Job()}).out;
        }
        ASSERT_EQ(m_jobOut[0].keys(), m_jobOut[1].keys());
        ASSERT_NE(m_jobOut[0], m_jobOut[1]);
        ASSERT_NE(m_historyOut[0], m_historyOut[1]);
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

    QMap<QByteArray, QByteArray> m_jobOut[2];
    QByteArray m_historyOut[2];
};

TEST_F(StoreWritersKill, EveryFileIsReadAndTheProgramStartsAfterAKillAtAnyMoment)
{
    const int kills = Kills();
    std::size_t depthCount = 0;
    std::size_t rowCount = 0;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE(kill);
        KillDuringRounds(1 + kill % 3);
        ExpectReadable(depthCount, rowCount);
        if (HasFatalFailure())
            return;
        // Nothing a killed write left keeps the program from starting on the job with its settings.
        ExpectStarted(Start());
    }
    EXPECT_GT(depthCount, 0u);
    // What a kill left between a temporary's writing and its rename goes with the next write of its file.
    const auto wrote = Writers({QStringLiteral("--state"), QStringLiteral("0")});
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

// The hook-load section of 120 points or more crosses the page edge at 0x5000;
// written in place by one write, a kill could leave its first page new and the
// rest old, and the program would load the mix. These kills fall on the section
// writes alone: after each, the job file gives one calibration whole.
class HookLoadSectionKill : public JobRoot {
protected:
    void SetUp() override
    {
        JobRoot::SetUp();
        if (HasFatalFailure())
            return;
        for (int turn = 0; turn < 2; ++turn) {
            Write(turn);
            m_calib[turn] = HookLoadLines();
            ASSERT_TRUE(m_calib[turn].contains(turn == 0 ? "Points.size()\t300" : "Points.size()\t400"))
                << m_calib[turn].toStdString();
        }
    }

    void Write(int turn) const
    {
        const auto wrote = Writers({QStringLiteral("--hook-load"), QString::number(turn)});
        ASSERT_EQ(wrote.exitCode, 0) << wrote.err.toStdString();
    }
    // The lines of `hxmwd-tool job` that hold the current hook-load calibration.
    QByteArray HookLoadLines() const
    {
        const auto r = testsupport::runTool({QStringLiteral("job"), Job()});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        QByteArray lines;
        for (const QByteArray& line : r.out.split('\n'))
            if (line.startsWith("m_hookLoadCalib"))
                lines += line + '\n';
        return lines;
    }
    // Which turn's calibration the tool shows: 0, 1, or -1 for neither whole.
    int TurnShown() const
    {
        const QByteArray shown = HookLoadLines();
        return shown == m_calib[0] ? 0 : shown == m_calib[1] ? 1 : -1;
    }
    // The section's bytes on disk, turn's length of them.
    QByteArray SectionOnDisk(int turn) const
    {
        return testsupport::readAll(Job()).mid(JobFileLayout::kHookLoadOffset, Encoded(turn).size());
    }
    static QByteArray Encoded(int turn)
    {
        const std::vector<std::uint8_t> b =
            CalibrationRecords::Encode(storewriters::PageCrossingHookLoad(turn));
        return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
    }
    bool JournalLeft() const { return QFileInfo::exists(Root() + QStringLiteral("/.job.dat.journal")); }

    QByteArray m_calib[2];
};

TEST_F(HookLoadSectionKill, AWriteCutAtThePageEdgeIsFinishedAndTheProgramUsesTheNewCalibration)
{
    Write(0);
    const auto cut = Writers({QStringLiteral("--cut-hook-load"), QStringLiteral("1")});
    ASSERT_EQ(cut.exitCode, -1) << "the writer was to die at the page edge: " << cut.err.toStdString();
    // On disk the section is torn: up to the page edge turn 1's bytes, after it turn 0's.
    constexpr int kFirstPage = 0x5000 - JobFileLayout::kHookLoadOffset;
    const QByteArray torn = SectionOnDisk(0);
    ASSERT_EQ(torn.left(kFirstPage), Encoded(1).left(kFirstPage));
    ASSERT_EQ(torn.mid(kFirstPage), Encoded(0).mid(kFirstPage));
    ASSERT_TRUE(JournalLeft());
    // Read, it is the new calibration whole.
    EXPECT_EQ(HookLoadLines(), m_calib[1]);

    // The program finishes the write as it starts, and its hook-load dialog shows every point.
    QProcess sim;
    const QString pty = testsupport::startSimulator(
        sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe,depth")});
    ASSERT_FALSE(pty.isEmpty());
    const auto r = m_run.runScript(testsupport::connectScript(0)
                                       + QStringLiteral("command 32972\n"
                                                        "waitfor CDepthcontrol\n"
                                                        "click CDepthcontrol 1064\n"
                                                        "waitfor CHookLoadBiaoDing\n"
                                                        "dump CHookLoadBiaoDing 1128\n"
                                                        "dump CHookLoadBiaoDing 1192\n"
                                                        "click CHookLoadBiaoDing 2\n"
                                                        "quit\n"),
                                   {QStringLiteral("HXMWD_ANSWERS=yes,yes,yes,yes"),
                                    QStringLiteral("HXMWD_FILE_DIALOG=") + Job(),
                                    QStringLiteral("HXMWD_PORT_COM1=") + pty},
                                   QStringLiteral("0"), {}, 180000);
    sim.terminate();
    sim.waitForFinished(10000);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList dumps = testsupport::scriptDumps(r);
    const HookLoadBiaoDing expected = storewriters::PageCrossingHookLoad(1);
    ASSERT_EQ(dumps.size(), 2 + 400) << r.out.toStdString();
    EXPECT_EQ(dumps[0], expected.TeamNo);
    EXPECT_EQ(dumps[1], QStringLiteral("#\t400"));
    for (int i = 0; i < 400; ++i) {
        const GouazaiData& p = expected.Points[static_cast<std::size_t>(i)];
        ASSERT_EQ(
            dumps[2 + i],
            QStringLiteral("%1\t%2\t%3").arg(i).arg(p.HookLoad, 0, 'f', 3).arg(p.SampleValue, 0, 'f', 3));
    }
    EXPECT_EQ(SectionOnDisk(1), Encoded(1));
    EXPECT_FALSE(JournalLeft());
}

TEST_F(HookLoadSectionKill, AfterAKillAtAnyMomentTheJobGivesOneCalibrationWholeAndTheProgramStartsWithIt)
{
    const int kills = Kills();
    int journals = 0; // kills that left a write to finish
    int torn = 0;     // of them, those whose section on disk was neither turn's
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE(kill);
        const testsupport::KillResult k =
            testsupport::killAfterLines(QStringLiteral(HXMWD_STORE_WRITERS_LOOP),
                                        {Root(), QStringLiteral("--hook-load-loop")}, 1 + kill % 3, 5000);
        ASSERT_GE(k.linesSeen, 1 + kill % 3) << k.err.toStdString();
        EXPECT_TRUE(k.killed);
        const bool journal = JournalLeft();
        journals += journal ? 1 : 0;
        torn += journal && SectionOnDisk(0) != Encoded(0) && SectionOnDisk(1) != Encoded(1) ? 1 : 0;

        const int shown = TurnShown();
        ASSERT_NE(shown, -1) << HookLoadLines().left(3000).toStdString();
        ExpectStarted(Start());
        // The program started with that calibration, now whole on disk.
        EXPECT_EQ(TurnShown(), shown);
        EXPECT_EQ(SectionOnDisk(shown), Encoded(shown));
        EXPECT_FALSE(JournalLeft());
        if (HasFatalFailure())
            return;
    }
    std::printf("%d kills: %d left a section write to finish, %d of them a torn section on disk\n", kills,
                journals, torn);
}

} // namespace
