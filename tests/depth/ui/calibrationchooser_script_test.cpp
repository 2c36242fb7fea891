// The hook-load calibration chooser through the program: deleting a record of
// the history, then leaving the chooser and the calibration dialog, changes
// the history only. The job file's current calibration stays byte for byte,
// and the depth panel still polls the depth unit with it.
#include "../depthfixture.h"
#include "store/calibrationrecords.h"
#include "testsupport.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace depthtest;

namespace {

// The lines of `hxmwd-tool job` that hold the current hook-load calibration.
QByteArray HookLoadSection(const QString& job)
{
    const auto r = testsupport::runTool({QStringLiteral("job"), job});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QByteArray out;
    for (const QByteArray& line : r.out.split('\n'))
        if (line.startsWith("m_hookLoadCalib") || line.startsWith("HookLoad"))
            out += line + '\n';
    return out;
}

// Depth-unit sensor reads in the simulator's request log.
int DepthReads(const QString& log)
{
    int n = 0;
    for (const QByteArray& line : testsupport::readAll(log).split('\n'))
        n += line.startsWith("41\t46\t1\t") || line == "41\t46\t1" ? 1 : 0;
    return n;
}

TEST(CalibrationChooserScript, DeleteThenCancelAndCloseLeavesTheCurrentCalibrationAndThePanelPolling)
{
    testsupport::ProgramRun run;
    ASSERT_TRUE(run.isValid());
    const QString job = run.path("root/job.dat");
    const QStringList firstEnv{QStringLiteral("HXMWD_FILE_DIALOG=") + job,
                               QStringLiteral("HXMWD_PORT_COM1=") + run.noPort()};
    ASSERT_EQ(run.runScript(QStringLiteral("quit\n"), firstEnv).exitCode, 0);

    // A fresh job's team "0" on the current calibration and on both history records,
    // so a delete that matched by team would take the current one with it.
    HookLoadBiaoDing older;
    older.TeamNo = QStringLiteral("0");
    older.WellNo = QStringLiteral("W-1");
    older.Range = 900.0f;
    older.Points = {{0.0f, 0.0f}, {400.0f, 4100.0f}, {800.0f, 8300.0f}};
    HookLoadBiaoDing newer = older;
    newer.WellNo = QStringLiteral("W-2");
    newer.Points = {{0.0f, 10.0f}, {500.0f, 5000.0f}};
    {
        RecordingMessenger messages;
        CKoraApp app;
        app.SetMessenger(&messages);
        app.m_dataRoot = DataRoot(run.path("root"));
        app.SetDataFilePath(job);
        ASSERT_TRUE(app.LoadDepthInitParams());
        ASSERT_TRUE(SaveExampleSetup(app));
        // As a fresh job holds it once the dialog has shown it, and with points.
        app.m_hookLoadCalib.TeamNo = QStringLiteral("0");
        app.m_hookLoadCalib.WellNo = QStringLiteral("0");
        app.m_hookLoadCalib.Range = 900.0f;
        app.m_hookLoadCalib.UnderloadLimit = 180.0f;
        app.m_hookLoadCalib.OverloadLimit = 720.0f;
        app.m_hookLoadCalib.Points = {{0.0f, 0.0f}, {300.0f, 3000.0f}, {1000.0f, 10000.0f}};
        ASSERT_TRUE(app.SaveHookLoadCalibration());
        ASSERT_TRUE(app.CreateHookLoadCalibrationFile(older));
        ASSERT_TRUE(app.AppendHookLoadCalibration(newer));
    }
    const QByteArray before = HookLoadSection(job);
    ASSERT_TRUE(before.contains("1000")) << before.toStdString();

    ASSERT_TRUE(testsupport::writeAll(run.path("readings.txt"), QByteArray("10000\t2500\n")));
    QProcess sim;
    const QString log = run.path("requests.log");
    const QString pty = testsupport::startSimulator(
        sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe,depth"), QStringLiteral("--depth-readings"),
              run.path("readings.txt"), QStringLiteral("--log"), log});
    ASSERT_FALSE(pty.isEmpty());
    // The panel reads only while 读深度 runs, so every depth read in the log comes after the chooser.
    const auto r = run.runScript(QStringLiteral("command 32862\n"
                                                "waitdump CMainFrame 130 60000 已连接COM1端口\n"
                                                "command 32972\n"
                                                "waitfor CDepthcontrol\n"
                                                "click CDepthcontrol 1064\n"
                                                "waitfor CHookLoadBiaoDing\n"
                                                "click CHookLoadBiaoDing 1065\n"
                                                "waitfor CChooseBiaoDingData\n"
                                                "dump CChooseBiaoDingData 1154\n"
                                                "select CChooseBiaoDingData 1154 0\n"
                                                "click CChooseBiaoDingData 1205\n"
                                                "dump CChooseBiaoDingData 1154\n"
                                                "click CChooseBiaoDingData 2\n"
                                                "click CHookLoadBiaoDing 2\n"
                                                "click CDepthcontrol 1070\n"
                                                "waitdump CDepthcontrol 1200 60000 10000\n"
                                                "click CDepthcontrol 1070\n"
                                                "quit\n"),
                                 {QStringLiteral("HXMWD_ANSWERS=yes,yes,yes,yes,yes"),
                                  QStringLiteral("HXMWD_FILE_DIALOG=") + job, QStringLiteral("HXMWD_PORT_COM1=") + pty},
                                 QStringLiteral("0"), {}, 180000);
    sim.terminate();
    sim.waitForFinished(10000);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const QStringList dumps = testsupport::scriptDumps(r);
    ASSERT_GE(dumps.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("确定要删除选中的数据吗?"))) << r.err.toStdString();

    // The job's current calibration as it was; the history lost its first record only.
    EXPECT_EQ(HookLoadSection(job).toStdString(), before.toStdString());
    std::vector<HookLoadBiaoDing> history;
    ASSERT_TRUE(CalibrationRecords::LoadHookLoadList(run.path("root/com_dat/GouzaiBiaoding.dat"), history).ok);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].WellNo, newer.WellNo);
    EXPECT_EQ(history[0].Points, newer.Points);
    // And the panel still asks the depth unit for its readings.
    EXPECT_GT(DepthReads(log), 0) << testsupport::readAll(log).toStdString();
}

// Closing the depth panel while the chooser shows above a calibration dialog (a
// script's close; the window's own input is blocked then): the dialogs above it
// end, the panel goes, and the program goes on, opens the panel again and ends
// normally. The chooser of the hook-load dialog (its member) in Chinese, that of
// the drawworks dialog (on its stack) in English.
TEST(CalibrationChooserScript, ClosingThePanelUnderTheChooserEndsTheDialogsAndTheProgramGoesOn)
{
    const struct {
        const char* language;
        const char* button;
        const char* dialog;
        const char* load;
    } cases[] = {{"0", "1064", "CHookLoadBiaoDing", "1065"}, {"1", "1065", "CJCBDCSF", "1063"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        testsupport::ProgramRun run;
        ASSERT_TRUE(run.isValid());
        QProcess sim;
        const QString pty = testsupport::startSimulator(
            sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe,depth")});
        ASSERT_FALSE(pty.isEmpty());
        const QString script =
            testsupport::connectScript(QString::fromLatin1(c.language).toInt()) +
            QStringLiteral("command 32972\n"
                           "waitfor CDepthcontrol\n"
                           "click CDepthcontrol %1\n"
                           "waitfor %2\n"
                           "click %2 %3\n"
                           "waitfor CChooseBiaoDingData\n"
                           "close CDepthcontrol\n"
                           "waitgone CDepthcontrol 60000\n"
                           "command 32972\n"
                           "waitfor CDepthcontrol\n"
                           "dump CDepthcontrol 1210\n"
                           "quit\n")
                .arg(QLatin1String(c.button), QLatin1String(c.dialog), QLatin1String(c.load));
        // The new job's clear, the panel's closing question, the frame's with the panel open.
        const auto r = run.runScript(script,
                                     {QStringLiteral("HXMWD_ANSWERS=yes,yes,yes"),
                                      QStringLiteral("HXMWD_FILE_DIALOG=") + run.path("root/job.dat"),
                                      QStringLiteral("HXMWD_PORT_COM1=") + pty},
                                     QString::fromLatin1(c.language), {}, 180000);
        sim.terminate();
        sim.waitForFinished(10000);
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        EXPECT_EQ(testsupport::scriptDumps(r).size(), 1) << r.out.toStdString() << r.err.toStdString();
        // The panel's close was asked and agreed once, and its snapshot written.
        const QString asked = QString::fromLatin1(c.language) == QLatin1String("0")
                                  ? QStringLiteral("是否决定退出井深控制系统?")
                                  : QStringLiteral("Exit depth control system?");
        EXPECT_EQ(QString::fromUtf8(r.err).count(QLatin1Char('\t') + asked + QLatin1Char('\n')), 1)
            << r.err.toStdString();
        EXPECT_TRUE(QFileInfo(run.path("root/com_dat/DepthTempdata.dat")).isFile());
    }
}

} // namespace
