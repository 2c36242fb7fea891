// The probe mode dialog in the running program against the simulated probe,
// driven by a UI script: 写入 stores job section 0 and sends the set-up in
// its order, and the frame keeps the probe commands off afterwards.
#include "base/defaulttables.h"
#include "base/deviceframe.h"
#include "link/commandframes.h"
#include "testsupport.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace
{

// The set-up requests in the simulator's log: command (decimal) and first data byte.
QStringList SetUpRequests(const QString& log)
{
    QStringList out;
    for (const QByteArray& line : testsupport::readAll(log).split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() < 4 || f[0] != "01")
            continue;
        if (f[2] == "18" || f[2] == "23")
            out << QString::fromLatin1(f[2] + ' ' + f[3].left(2));
        else if (f[2] == "20")
            out << QStringLiteral("20");
    }
    return out;
}

// The data of every work-parameter write (command 20) in the simulator's log, as it logs them.
QStringList WorkParameterWrites(const QString& log)
{
    QStringList out;
    for (const QByteArray& line : testsupport::readAll(log).split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() >= 4 && f[0] == "01" && f[2] == "20")
            out << QString::fromLatin1(f[3]);
    }
    return out;
}

// The 25 data bytes of the work parameters of these settings as the program sends them, as the log shows
// them.
QString WorkParametersHex(const DecodeSettings& s)
{
    CCommandFrames frames;
    frames.BuildWorkParameterFrame(s);
    const auto data = frames.m_frmWorkParameters.begin() + kFramePreambleSize + 4;
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(&*data), 25).toHex(' ').toUpper());
}

// The program connected to the simulated instrument and probe, its probe mode
// dialog driven by `steps` between opening and closing.
class ProbeModeScript : public ::testing::Test
{
  protected:
    testsupport::ProcessResult Run(const QStringList& simulatorOptions, const QString& steps,
                                   const QString& log = {})
    {
        EXPECT_TRUE(m_run.isValid());
        QProcess sim;
        const QString pty = testsupport::startSimulator(
            sim, QStringList{QStringLiteral("--devices"), QStringLiteral("instrument,probe"),
                             QStringLiteral("--log"), log.isEmpty() ? Log() : log} +
                     simulatorOptions);
        EXPECT_FALSE(pty.isEmpty());
        const auto r = m_run.runScript(
            testsupport::connectScript(0) +
                QStringLiteral("command 32883\n"
                               "waitfor CDialogTab\n") +
                steps +
                QStringLiteral("close CDialogTab\n"
                               "command 32862\n"
                               "quit\n"),
            {QStringLiteral("HXMWD_FILE_DIALOG=") + Job(), QStringLiteral("HXMWD_PORT_COM1=") + pty});
        sim.terminate();
        sim.waitForFinished(10000);
        return r;
    }
    QString Log() const { return m_run.path("requests.log"); }
    QString Job() const { return m_run.path("job.dat"); }

    testsupport::ProgramRun m_run;
};

TEST_F(ProbeModeScript, WriteStoresTheJobAndSendsTheSetUpInOrder)
{
    const auto r = Run({}, QStringLiteral("dump CDialogTab 1094\n"
                                          "set CDialogTab 1075 66\n"
                                          "set CDialogTab 1057 1\n"
                                          "set CDialogTab 1057 0\n"
                                          "dump CDialogTab 1058\n"
                                          "click CDialogTab 1095\n"
                                          // the chain's success turns 写入 off
                                          "waitdump CDialogTab 1095 30000 写入\t0\t0\n"
                                          "dump CDialogTab 1095\n"
                                          "dump CMainFrame 32899\n"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList dumps = testsupport::scriptDumps(r);
    ASSERT_EQ(dumps.size(), 4) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(dumps[0], QStringLiteral("读取探管\t1\t0")) << "connected with the directional channel";
    EXPECT_EQ(dumps[1], QStringLiteral("旋转陀螺\t0\t0")) << "the flow switch off takes the gyro with it";
    EXPECT_EQ(dumps[2], QStringLiteral("写入\t0\t0")) << "off in the busy period";
    EXPECT_TRUE(dumps[3].endsWith(QStringLiteral("\t0\t0"))) << dumps[3].toStdString();

    const QString err = QString::fromUtf8(r.err);
    EXPECT_LT(err.indexOf(QStringLiteral("写入PC机成功!")),
              err.indexOf(QStringLiteral("写入探管，并一致化成功!")))
        << r.err.toStdString();
    EXPECT_GE(err.indexOf(QStringLiteral("写入PC机成功!")), 0);
    EXPECT_EQ(SetUpRequests(Log()), (QStringList{"18 04", "18 05", "18 06", "20", "23 02"}));

    const auto printed = testsupport::runTool({QStringLiteral("job"), Job()});
    ASSERT_EQ(printed.exitCode, 0) << printed.err.toStdString();
    const QStringList lines = QString::fromUtf8(printed.out).split('\n');
    for (const char* line :
         {"m_decodeSettings.ConfigSet\t1", "m_decodeSettings.PumpOnWait\t66",
          "m_decodeSettings.FlowSwitch\t0", "m_decodeSettings.RotatingGyro\t0",
          "m_seqTables[0].Entries[0].Name\t工具面", "m_seqTables[0].Entries[0].Verify\t否"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line << "\n" << printed.out.toStdString();
}

TEST_F(ProbeModeScript, AWrongModeEchoSaysSoAndLeavesTheButtonsOn)
{
    const auto r = Run({QStringLiteral("--wrong-echo"), QStringLiteral("23")},
                       QStringLiteral("click CDialogTab 1095\n"
                                      "wait 3000\n" // a failed chain changes no control
                                      "dump CDialogTab 1095\n"
                                      "dump CMainFrame 32899\n"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList dumps = testsupport::scriptDumps(r);
    ASSERT_EQ(dumps.size(), 2) << r.out.toStdString();
    EXPECT_EQ(dumps[0], QStringLiteral("写入\t1\t0"));
    EXPECT_TRUE(dumps[1].endsWith(QStringLiteral("\t1\t0"))) << "no busy period: " << dumps[1].toStdString();
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.contains(QStringLiteral("写入探管，并一致化失败!"))) << r.err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("写入探管，并一致化成功!")));
    EXPECT_EQ(SetUpRequests(Log()), (QStringList{"18 04", "18 05", "18 06", "20", "23 02"}));
}

// The toolface boxes show whole degrees. Read from a probe holding 6.5 ± 1.25
// and written untouched, the probe and the job get 6.5 ± 1.25 back; opened
// again on the stored values and written untouched, the job file stays byte
// for byte and the probe gets the same bytes.
TEST_F(ProbeModeScript, AnUntouchedWriteGivesBackTheFractionsReadAndStored)
{
    DecodeSettings held = DefaultDecodeSettings();
    held.ConfigSet = 1;
    held.ToolfaceThreshold = 6.5f;
    held.ToolfaceHysteresis = 1.25f;
    const QString expected = WorkParametersHex(held);

    const auto read = Run({QStringLiteral("--toolface-threshold"), QStringLiteral("6.5,1.25")},
                          QStringLiteral("click CDialogTab 1094\n"
                                         "waitdump CDialogTab 1088 30000 6\n"
                                         "dump CDialogTab 1089\n"
                                         "click CDialogTab 1095\n"
                                         "waitdump CDialogTab 1095 30000 写入\t0\t0\n"));
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_EQ(testsupport::scriptDumps(read), QStringList{QStringLiteral("1")}) << "whole degrees shown";
    EXPECT_TRUE(QString::fromUtf8(read.err).contains(QStringLiteral("读取探管成功!")))
        << read.err.toStdString();
    EXPECT_EQ(WorkParameterWrites(Log()), QStringList{expected}) << "the probe gets back what it held";
    const auto printed = testsupport::runTool({QStringLiteral("job"), Job()});
    ASSERT_EQ(printed.exitCode, 0) << printed.err.toStdString();
    const QStringList lines = QString::fromUtf8(printed.out).split('\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("m_decodeSettings.ToolfaceThreshold\t6.5")))
        << printed.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("m_decodeSettings.ToolfaceHysteresis\t1.25")));

    const QByteArray stored = testsupport::readAll(Job());
    const QString again = m_run.path("again.log");
    const auto reopened = Run({},
                              QStringLiteral("dump CDialogTab 1088\n"
                                             "click CDialogTab 1095\n"
                                             "waitdump CDialogTab 1095 30000 写入\t0\t0\n"),
                              again);
    ASSERT_EQ(reopened.exitCode, 0) << reopened.err.toStdString();
    EXPECT_EQ(testsupport::scriptDumps(reopened), QStringList{QStringLiteral("6")});
    EXPECT_TRUE(testsupport::readAll(Job()) == stored) << "the job file byte for byte";
    EXPECT_EQ(WorkParameterWrites(again), QStringList{expected});
}

} // namespace
