// The depth panel's record interval and drill-string table driven by UI
// scripts: an interval out of range is refused with the dialog left open, and
// Calculate shows the walk over a stored table with an invalid row.
#include "store/siderecords.h"
#include "testsupport.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

class DepthDialogScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_run.isValid());
        // The first start makes the job file (kelly length 10 m).
        const auto first = Run(QStringLiteral("quit\n"));
        ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
        // The panel opens once the probe has answered the connect sequence.
        m_pty = testsupport::startSimulator(m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe")});
        ASSERT_FALSE(m_pty.isEmpty());
    }
    void TearDown() override
    {
        m_sim.terminate();
        m_sim.waitForFinished(10000);
    }
    testsupport::ProcessResult Run(const QString& script, const QString& language = QStringLiteral("0"))
    {
        return m_run.runScript(script,
                               {QStringLiteral("HXMWD_ANSWERS=yes,yes,yes,yes"),
                                QStringLiteral("HXMWD_FILE_DIALOG=") + m_run.path("root/job.dat"),
                                QStringLiteral("HXMWD_PORT_COM1=") + m_pty},
                               language);
    }
    static QString Open(int language = 0)
    {
        return testsupport::connectScript(language) +
               QStringLiteral("command 32972\nwaitfor CDepthcontrol\n");
    }

    testsupport::ProgramRun m_run;
    QProcess m_sim;
    QString m_pty;
};

TEST_F(DepthDialogScript, AnIntervalBeyondTheRangeIsRefusedWithTheDialogOpen)
{
    const auto r = Run(Open() + QStringLiteral("click CDepthcontrol 1068\n"
                                      "waitfor CInputDepthSaveJiange\n"
                                      "set CInputDepthSaveJiange 1128 0.2001\n"
                                      "click CInputDepthSaveJiange 1\n"
                                      "dump CInputDepthSaveJiange 1128\n"
                                      "set CInputDepthSaveJiange 1128 0.2\n"
                                      "click CInputDepthSaveJiange 1\n"
                                      "dump CDepthcontrol 1192\n"
                                      "quit\n"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("请输入一个在0.001和0.2之间的数字")))
        << r.err.toStdString();
    EXPECT_EQ(testsupport::scriptDumps(r), (QStringList{"0.2001", "0.200"}));
}

TEST_F(DepthDialogScript, CalculateShowsTheWalkAndDashesForTheInvalidRow)
{
    ASSERT_TRUE(SideRecords::SaveDrillToolTable(m_run.path("root/com_dat/ZJDATA.dat"),
                                                {{0, QStringLiteral("1"), 9.50f, 0.0f, 0.0f},
                                                 {2, QStringLiteral("2"), 9.60f, 0.0f, 0.0f},
                                                 {1, QStringLiteral("3"), 9.40f, 0.0f, 0.0f}},
                                                0.0f, 0.5f)
                    .ok);
    const auto r = Run(Open(1) + QStringLiteral("click CDepthcontrol 1079\n"
                                                "waitfor CZJTableDlg\n"
                                                "set CZJTableDlg 1128 50.00\n"
                                                "click CZJTableDlg 1240\n"
                                                "dump CZJTableDlg 1192\n"
                                                "quit\n"),
                       QStringLiteral("1"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("Drill computing has been done!")));
    EXPECT_EQ(testsupport::scriptDumps(r), (QStringList{"#\t3", "\t0\t1\t9.50\t59.50\t69.50",
                                                        "×\t1\t2\t9.60\t---\t---",
                                                        "√\t2\t3\t9.40\t68.90\t78.90"}));
}

} // namespace
