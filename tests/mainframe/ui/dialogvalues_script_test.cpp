// Dialogs that show stored numbers, driven by UI scripts over a job whose values
// have more digits than the dialogs' usual formats: OK with nothing changed
// leaves the job file, the drill-string table and the settings byte for byte;
// a changed field still stores what was typed.
#include "store/jobfile.h"
#include "store/siderecords.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// What a dialog's command needs before it is enabled.
enum class Needs { Start, Connection, DepthPanel };

struct DialogCase {
    const char* name;
    Needs needs;
    const char* script; // opens the dialog and takes it with OK as it opened
    const char* typed;  // the same with one field changed
    const char* stored; // the job's line for what was typed
};

// Pane commands reach the gamma list once the gamma view is up (32926).
const DialogCase kCases[] = {
    {"system settings", Needs::Start,
     "command 32881\nwaitfor Systemset\nclick Systemset 1100\n",
     "command 32881\nwaitfor Systemset\nset Systemset 1088 -5.3\nclick Systemset 1100\n",
     "m_systemSettings.ToolOffset\t-5.3"},
    {"gamma set-up", Needs::Connection,
     "command 32959\nwaitfor CGammaSetup\nclick CGammaSetup 1\n",
     "command 32959\nwaitfor CGammaSetup\nset CGammaSetup 1129 1.23\nclick CGammaSetup 1\n",
     "m_fGammaScaleDiv\t1.23"},
    {"gamma scale coefficient", Needs::Start,
     "command 32926\ncommand 32944\nwaitfor CBLXIK\nclick CBLXIK 1\n",
     "command 32926\ncommand 32944\nwaitfor CBLXIK\nset CBLXIK 1128 0.125\nclick CBLXIK 1\n",
     "m_fGammaScaleMul\t0.125"},
    {"record interval", Needs::DepthPanel,
     "click CDepthcontrol 1068\nwaitfor CInputDepthSaveJiange\nclick CInputDepthSaveJiange 1\n",
     "click CDepthcontrol 1068\nwaitfor CInputDepthSaveJiange\nset CInputDepthSaveJiange 1128 0.013\n"
     "click CInputDepthSaveJiange 1\n",
     "m_fDepthSaveInterval\t0.013"},
    {"survey at depth", Needs::DepthPanel,
     "click CDepthcontrol 1234\nwaitfor CRedressDepth\nclick CRedressDepth 1\n",
     "click CDepthcontrol 1234\nwaitfor CRedressDepth\nset CRedressDepth 1235 7.65\nclick CRedressDepth 1\n",
     "m_fProbeToBit\t7.65"},
    {"drill-string table", Needs::DepthPanel,
     "click CDepthcontrol 1079\nwaitfor CZJTableDlg\nclick CZJTableDlg 1\nclose CZJTableDlg\n",
     "click CDepthcontrol 1079\nwaitfor CZJTableDlg\nset CZJTableDlg 1128 50.5\nclick CZJTableDlg 1\n"
     "close CZJTableDlg\n",
     nullptr},
};

template <class L> void Put(QFile& job, const typename L::Record& record)
{
    const std::vector<std::uint8_t> bytes = EncodeSection<L>(record);
    ASSERT_TRUE(job.seek(L::kOffset));
    ASSERT_EQ(job.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
}

class DialogValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_run.isValid());
        const auto first = Run(QStringLiteral("quit\n"));
        ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
        QFile job(Job());
        ASSERT_TRUE(job.open(QIODevice::ReadWrite));
        Put<SystemSettingsLayout>(job, {1234.5, 12.25, 1.125, -5.25, 3.14159, 1, 0});
        Put<GammaParamsLayout>(job, {1.23456f, 1.2345f, 0.123456f, 0, 12.3456f, 5, 7.654321f, 30, 60});
        Put<DepthInitParamsLayout>(job, {0.0125f, 1, 0.0f, 0.0f, 10.125f, 0.255f, 0.0f, 0.0f, 20.0f, 160.0f, 1});
        job.close();
        ASSERT_TRUE(SideRecords::SaveDrillToolTable(m_run.path("root/com_dat/ZJDATA.dat"),
                                                    {{0, QStringLiteral("1"), 9.125f, 21.6255f, 31.7505f},
                                                     {0, QStringLiteral("2"), 9.6875f, 31.313f, 41.438f}},
                                                    12.5005f, 0.3125f)
                        .ok);
    }
    void TearDown() override
    {
        if (m_sim.state() != QProcess::NotRunning) {
            m_sim.terminate();
            m_sim.waitForFinished(10000);
        }
    }
    QString Job() const { return m_run.path("root/Data/job.dat"); }
    testsupport::ProcessResult Run(const QString& script, const QString& language = QStringLiteral("0"))
    {
        // Unanswered questions take their defaults: the job goes on, its data are not cleared.
        QStringList env{QStringLiteral("HXMWD_FILE_DIALOG=") + Job()};
        // Connected, the quit also answers Yes to leaving the depth panel.
        if (!m_pty.isEmpty())
            env << QStringLiteral("HXMWD_PORT_COM1=") + m_pty << QStringLiteral("HXMWD_ANSWERS=yes,yes,yes");
        return m_run.runScript(script, env, language);
    }
    static bool Connected(const DialogCase& c) { return c.needs != Needs::Start; }
    // Runs the cases' scripts in one program: those that need the probe after one
    // connect, the panel's once it is open.
    testsupport::ProcessResult RunCases(bool connected, const char* DialogCase::*script)
    {
        QString body;
        if (connected) {
            if (m_pty.isEmpty())
                m_pty = testsupport::startSimulator(m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe")});
            EXPECT_FALSE(m_pty.isEmpty());
            body = testsupport::connectScript(0);
        }
        bool panel = false;
        for (const DialogCase& c : kCases) {
            if (Connected(c) != connected)
                continue;
            if (c.needs == Needs::DepthPanel && !panel) {
                body += QStringLiteral("command 32972\nwaitfor CDepthcontrol\n");
                panel = true;
            }
            body += QString::fromUtf8(c.*script);
        }
        return Run(body + QStringLiteral("quit\n"));
    }
    QByteArray JobLines() const { return testsupport::runTool({QStringLiteral("job"), Job()}).out; }
    QByteArray Stored(const char* name) const { return testsupport::readAll(m_run.path(name)); }

    testsupport::ProgramRun m_run;
    QProcess m_sim;
    QString m_pty;
};

TEST_F(DialogValues, OkOnAnUntouchedDialogKeepsEveryStoredValueAndATypedOneIsStored)
{
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "dialogs that need the probe" : "dialogs of a start");
        const QByteArray job = Stored("root/Data/job.dat");
        const QByteArray lines = JobLines();
        const QByteArray table = Stored("root/com_dat/ZJDATA.dat");
        const QByteArray settings = Stored("root/settings/my Application2/Settings.ini");
        const auto untouched = RunCases(connected, &DialogCase::script);
        ASSERT_EQ(untouched.exitCode, 0) << untouched.err.toStdString();
        EXPECT_EQ(JobLines(), lines); // names the field that moved
        EXPECT_EQ(Stored("root/Data/job.dat"), job);
        EXPECT_EQ(Stored("root/com_dat/ZJDATA.dat"), table);
        EXPECT_EQ(Stored("root/settings/my Application2/Settings.ini"), settings);

        const auto typed = RunCases(connected, &DialogCase::typed);
        ASSERT_EQ(typed.exitCode, 0) << typed.err.toStdString();
        const QByteArray after = JobLines();
        for (const DialogCase& c : kCases) {
            if (Connected(c) != connected || !c.stored)
                continue;
            EXPECT_TRUE(after.contains(QByteArray(c.stored) + '\n')) << c.name << "\n" << after.toStdString();
        }
    }
    // The table's typed BHA length went in with the untouched rows.
    std::vector<ZJTableCell> rows;
    float bha = 0.0f;
    float tolerance = 0.0f;
    ASSERT_TRUE(SideRecords::LoadDrillToolTable(m_run.path("root/com_dat/ZJDATA.dat"), rows, bha, tolerance).ok);
    EXPECT_EQ(bha, 50.5f);
    EXPECT_EQ(tolerance, 0.3125f);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].DrillLength, 21.6255f);
    EXPECT_EQ(rows[1].Depth, 41.438f);
}

} // namespace
