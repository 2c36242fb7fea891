// The hook-load calibration end to end: the program against the simulated
// depth unit on a pty, the dialog opened from the depth panel by a UI script,
// sampling the unit's hook-load value once a second.
#include "testsupport.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Drives the real program through a UI script against the simulator, then checks what the script
// dumped from the hook-load calibration dialog.
TEST(CalibrationScript, SamplingShowsTheDepthUnitsHookLoadValue)
{
    testsupport::ProgramRun run;
    ASSERT_TRUE(run.isValid());
    // The simulator answers depth requests from this file; 3210 is the value the dialog's sampled
    // readout and the dumped row are later expected to show.
    ASSERT_TRUE(testsupport::writeAll(run.path("readings.txt"), QByteArray("10000\t3210\n")));
    QProcess sim;
    const QString pty = testsupport::startSimulator(
        sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe,depth"),
              QStringLiteral("--depth-readings"), run.path("readings.txt")});
    ASSERT_FALSE(pty.isEmpty());
    // The script runs in language 1, opens the depth panel, opens the hook-load dialog and starts
    // sampling. It waits up to 30 s for control 1203 to show 3210 before it dumps anything, so the
    // check does not race the once-a-second sampling.
    const auto r = run.runScript(testsupport::connectScript(1) +
                                     QStringLiteral("command 32972\n"
                                                    "waitfor CDepthcontrol\n"
                                                    "click CDepthcontrol 1064\n"
                                                    "waitfor CHookLoadBiaoDing\n"
                                                    "click CHookLoadBiaoDing 1066\n"
                                                    "waitdump CHookLoadBiaoDing 1203 30000 3210\n"
                                                    "dump CHookLoadBiaoDing 1203\n"
                                                    "click CHookLoadBiaoDing 1063\n"
                                                    "dump CHookLoadBiaoDing 1192\n"
                                                    "click CHookLoadBiaoDing 2\n"
                                                    "wait 300\n"
                                                    "quit\n"),
                                 {QStringLiteral("HXMWD_ANSWERS=yes,yes,yes,yes"),
                                  QStringLiteral("HXMWD_FILE_DIALOG=") + run.path("root/job.dat"),
                                  QStringLiteral("HXMWD_PORT_COM1=") + pty},
                                 QStringLiteral("1"), {}, 180000);
    // The simulator is stopped before the asserts, so a failing assert cannot leave it running.
    sim.terminate();
    sim.waitForFinished(10000);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList dumps = testsupport::scriptDumps(r);
    // The dumps are matched by position, so their order must follow the script's dump commands.
    ASSERT_EQ(dumps.size(), 3) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(dumps[0], QStringLiteral("3210"));
    EXPECT_EQ(dumps[1], QStringLiteral("#\t1"));
    // The sampled 3210 ends up in the last column of the row shown by control 1192.
    EXPECT_EQ(dumps[2], QStringLiteral("0\t0.000\t3210.000"));
}

} // namespace
