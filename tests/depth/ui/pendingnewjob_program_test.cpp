// File>New with clearing through the program, the depth panel open on a snapshot
// whose joint records Depth.dat did not take yet (a 校正 whose append failed): they
// are the old job's, written to its Depth.dat before the clear; the new job's
// Depth.dat never holds them, also after its first start of reading.
#include "../depthfixture.h"
#include "store/depthrecords.h"
#include "store/siderecords.h"
#include "testsupport.h"

#include <QDateTime>
#include <QProcess>
#include <gtest/gtest.h>

using namespace depthtest;

namespace {

KoraDateTime At(int seconds)
{
    return KoraDateTime::FromQDateTime(QDateTime(QDate(2026, 3, 1), QTime(7, 0)).addSecs(seconds));
}

} // namespace

TEST(PendingNewJobProgram, TheOldJobsPendingRecordsNeverGoIntoTheNewJob)
{
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        testsupport::ProgramRun run;
        ASSERT_TRUE(run.isValid());
        const QString job = run.path("root/Data/job.dat");
        ASSERT_EQ(run.runScript(QStringLiteral("quit\n"), {QStringLiteral("HXMWD_FILE_DIALOG=") + job,
                                                           QStringLiteral("HXMWD_PORT_COM1=") + run.noPort()})
                      .exitCode,
                  0);
        const QString depth = run.path("root/com_dat/Depth.dat");
        {
            RecordingMessenger messages;
            CKoraApp app;
            app.SetMessenger(&messages);
            app.m_dataRoot = DataRoot(run.path("root"));
            app.SetDataFilePath(job);
            ASSERT_TRUE(SaveExampleSetup(app));
            ASSERT_TRUE(DepthRecords::Rewrite(depth, std::vector<DepthData>{{At(-100), 990.0f, 0.0f, 1}}).ok);
            DepthState s = ExampleJoint();
            s.JointLength = 0.0f;
            s.HoleDepth = s.BitDepth = 1009.6f;
            DepthSnapshot snap = MakeDepthSnapshot(s, 0.0, 1009.6f, {});
            snap.Unwritten = {{At(1), 1003.2f, 0.0f, 1}, {At(2), 1006.4f, 0.0f, 1}, {At(3), 1009.6f, 0.0f, 1}};
            snap.UnwrittenAt = DepthRecords::WholeRecordsEnd(depth);
            snap.Job = job;
            ASSERT_TRUE(app.SaveDepthTempData(snap));
        }

        QProcess sim;
        const QString pty = testsupport::startSimulator(
            sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe,depth")});
        ASSERT_FALSE(pty.isEmpty());
        // The panel opened while connected, then Disconnect (File>New is refused while
        // connected), File>New, Read and Stop: the start of reading flushes what it holds.
        const auto r = run.runScript(testsupport::connectScript(language) +
                                         QStringLiteral("command 32972\n"
                                                        "waitfor CDepthcontrol\n"
                                                        "command 32862\n"
                                                        "command 57600\n"
                                                        "click CDepthcontrol 1070\n"
                                                        "click CDepthcontrol 1070\n"
                                                        "quit\n"),
                                     {QStringLiteral("HXMWD_ANSWERS=yes,yes,yes,yes,yes"),
                                      QStringLiteral("HXMWD_FILE_DIALOG=") + run.path("root/Data/job2.dat"),
                                      QStringLiteral("HXMWD_PORT_COM1=") + pty},
                                     QString::number(language), {}, 180000);
        sim.terminate();
        sim.waitForFinished(10000);
        ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        // Written to the old job's file, nothing dropped; the clear emptied it for the new job.
        EXPECT_FALSE(QString::fromUtf8(r.err).contains(language == 0
                                                           ? QStringLiteral("3条未写入深度文件的深度记录")
                                                           : QStringLiteral("3 depth records not yet in")))
            << r.err.toStdString();
        EXPECT_EQ(ShownDepths(depth), QStringList{}) << r.err.toStdString();
    }
}
