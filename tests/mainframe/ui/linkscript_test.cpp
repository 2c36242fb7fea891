// The program against simulated devices on a pty, driven by a UI script:
// connect finds them, the display dialogs send and are acknowledged, the
// system settings reach the job file.
#include "testsupport.h"
#include "base/defaulttables.h"
#include "kora/koraapp.h"
#include "sim/signalgenerator.h"
#include "sim/wavewriter.h"
#include "store/decodelog.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <utility>
#include <gtest/gtest.h>

namespace {

// Fixture for the tests that run the program against simulated devices. Each test starts at most
// one simulator in m_sim on a pty and points a COM port variable at that pty; TearDown stops it,
// so a failed assertion does not leave the simulator running.
class LinkScript : public ::testing::Test {
protected:
    // Stops the simulator whether or not the test started it, then waits up to 10 s for it to exit
    // before the next test starts its own.
    void TearDown() override
    {
        m_sim.terminate();
        m_sim.waitForFinished(10000);
    }
    QString Path(const char* name) const { return m_run.path(name); }
    // Answers the first file dialog with job.dat and any later ones with moreFiles,
    // comma-separated. COM1 goes to the program's no-port value first, then portVariable names the
    // pty. When portVariable is COM2, COM1 stays on no port, so the test can tell which port was
    // really opened. The language is passed as its number.
    testsupport::ProcessResult Run(const QString& script, const QString& pty, int language,
                                   const QString& portVariable = QStringLiteral("HXMWD_PORT_COM1"),
                                   const QString& moreFiles = {})
    {
        return m_run.runScript(script,
                               {QStringLiteral("HXMWD_FILE_DIALOG=") + Path("job.dat") +
                                    (moreFiles.isEmpty() ? QString() : QLatin1Char(',') + moreFiles),
                                QStringLiteral("HXMWD_PORT_COM1=") + m_run.noPort(), portVariable + QLatin1Char('=') + pty},
                               QString::number(language));
    }

    testsupport::ProgramRun m_run;
    QProcess m_sim;
};

// One run connects, sends a display message, opens the settings dialog and disconnects. The
// simulator's request log then shows what reached the devices, and the message table shows what
// was stored.
TEST_F(LinkScript, ConnectFindsTheDevicesAndTheDisplayDialogsAreAcknowledged)
{
    // The simulator writes each request it reads to this file, one tab-separated line per request.
    const QString log = Path("requests.log");
    const QString pty = testsupport::startSimulator(
        m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe,display"), QStringLiteral("--log"), log});
    ASSERT_FALSE(pty.isEmpty());
    // The dumps come in script order: the connected status, the connect item's menu state, the
    // three SXMessage controls, then the status after the second connect. The message text holds
    // an apostrophe so the test can check how quotes are handled on screen, on the wire and in the
    // database.
    const auto r = Run(QStringLiteral("command 32862\n"
                                      "waitdump CMainFrame 130 60000 已连接COM1端口\n"
                                      "dump CMainFrame 130\n"
                                      "dump CMainFrame 32862\n"
                                      "command 32903\n"
                                      "waitfor SXMessage\n"
                                      "set SXMessage 1152 it's 停泵\n"
                                      "click SXMessage 1153\n"
                                      "click SXMessage 1176\n"
                                      "waitdump SXMessage 1176 30000 显示度盘\t1\t1\n"
                                      "dump SXMessage 1176\n"
                                      "dump SXMessage 1177\n"
                                      "dump SXMessage 1154\n"
                                      "close SXMessage\n"
                                      "command 32902\n"
                                      "waitfor SXSetting\n"
                                      "click SXSetting 1151\n"
                                      "close SXSetting\n"
                                      "command 32862\n"
                                      "dump CMainFrame 130\n"
                                      "quit\n"),
                       pty, 0);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Only DUMP lines reach stdout. Empty pieces are dropped, so indices follow the dump order in
    // the script.
    const QStringList out = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(out.size(), 6) << r.out.toStdString();
    EXPECT_EQ(out[0], QStringLiteral("DUMP\t已连接COM1端口"));
    EXPECT_TRUE(out[1].endsWith(QStringLiteral("\t1\t1"))) << out[1].toStdString(); // marked: disconnect
    EXPECT_TRUE(out[2].endsWith(QStringLiteral("\t1\t1"))) << out[2].toStdString(); // the dial page acknowledged
    EXPECT_TRUE(out[3].endsWith(QStringLiteral("\t0\t0"))) << out[3].toStdString(); // one group: auto display off
    // The apostrophe typed into the dialog shows up as a double quote in the dump.
    EXPECT_TRUE(out.contains(QStringLiteral("DUMP\tit\"s 停泵"))) << r.out.toStdString();
    EXPECT_EQ(out.last(), QStringLiteral("DUMP\t未连接"));
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("消息发送成功"))) << r.err.toStdString();

    // The clock frames (the handshake's, then the dialog's) carry the PC's date;
    // the simulator logs the dialog's once it has read it.
    const QDate today = QDate::currentDate();
    // Builds the date as the frames carry it: year low byte, year high byte, month, day, each as
    // two uppercase hex digits. For 2025-03-14 that is 0x07E9, so "E9 07 03 0E".
    const QByteArray date = QStringLiteral("%1 %2 %3 %4")
                                .arg(today.year() & 0xFF, 2, 16, QLatin1Char('0'))
                                .arg(today.year() >> 8, 2, 16, QLatin1Char('0'))
                                .arg(today.month(), 2, 16, QLatin1Char('0'))
                                .arg(today.day(), 2, 16, QLatin1Char('0'))
                                .toUpper()
                                .toLatin1();
    // Counts clock requests (lines starting 40, 46, 7) that contain today's date. Each matching
    // line adds its bool as 0 or 1.
    auto clocks = [&date](const QByteArray& requests) {
        int n = 0;
        for (const QByteArray& line : requests.split('\n'))
            n += line.startsWith("40\t46\t7\t") && line.contains(date);
        return n;
    };
    QByteArray requests = testsupport::readAll(log);
    // The simulator may log the dialog's clock frame after the program has already exited. The log
    // is reread every 50 ms for up to 30 s until both clock frames appear.
    for (QDeadlineTimer deadline(30000); clocks(requests) < 2 && !deadline.hasExpired();
         requests = testsupport::readAll(log))
        QThread::msleep(50);
    EXPECT_EQ(clocks(requests), 2) << requests.toStdString();
    // The text went to the display in GBK, with the quote replaced.
    EXPECT_TRUE(requests.contains(QByteArray("69 74 22 73 20 CD A3 B1 C3"))) << requests.toStdString();
    // And it is saved in the message table.
    const auto saved = testsupport::runProgram(QStringLiteral("sqlite3"),
                                               {Path("root/Message.db"), QStringLiteral("select message from SXMessage")});
    EXPECT_EQ(saved.out.trimmed(), QStringLiteral("it\"s 停泵").toUtf8());
}

// The port chosen is the one connected; the link test counts the probe's answers.
TEST_F(LinkScript, ChosenPortConnectsAndTheLinkTestCountsAnswers)
{
    // A simulator with no display, only the instrument and the probe.
    const QString pty =
        testsupport::startSimulator(m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe")});
    ASSERT_FALSE(pty.isEmpty());
    // Chooses the port at index 1 in PortSelect and confirms, then connects. It opens the link
    // test, starts it and waits until control 1141 reads 1. It dumps both counters, then stops the
    // test.
    const auto r = Run(QStringLiteral("command 32920\n"
                                      "waitfor PortSelect\n"
                                      "set PortSelect 1134 1\n"
                                      "click PortSelect 1\n"
                                      "command 32862\n"
                                      "waitdump CMainFrame 130 60000 Connected COM2\n"
                                      "dump CMainFrame 130\n"
                                      "command 32889\n"
                                      "waitfor CCommunicationTest\n"
                                      "click CCommunicationTest 1139\n"
                                      "waitdump CCommunicationTest 1141 60000 1\n"
                                      "dump CCommunicationTest 1141\n"
                                      "dump CCommunicationTest 1143\n"
                                      "click CCommunicationTest 1140\n"
                                      "quit\n"),
                       pty, 1, QStringLiteral("HXMWD_PORT_COM2"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList out = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Exactly three dumps: the status, then the two link-test controls.
    ASSERT_EQ(out.size(), 3) << r.out.toStdString();
    EXPECT_EQ(out[0], QStringLiteral("DUMP\tConnected COM2"));
    // The field after the first tab is the answer count. It only has to be at least one, since the
    // number of trials depends on timing.
    EXPECT_GE(out[1].section(QLatin1Char('\t'), 1).toInt(), 1) << out[1].toStdString(); // a trial every 450 ms
    // Control 1143 must read exactly zero.
    EXPECT_EQ(out[2], QStringLiteral("DUMP\t0"));
}

// Sampling against the simulated probe while recording, and a disconnect
// while it runs: the recording holds the probe's samples, the stop request
// goes out and the panes reset.
TEST_F(LinkScript, RecordingWhileSamplingThenDisconnectStopsTheProbe)
{
    // The probe answers every 200 ms with the two given sample values. The recording path is the
    // second file dialog's answer.
    const QString log = Path("requests.log");
    const QString recording = Path("rec.mft");
    const QString pty = testsupport::startSimulator(
        m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe"), QStringLiteral("--log"), log,
                QStringLiteral("--block-period"), QStringLiteral("200"), QStringLiteral("--samples"),
                QStringLiteral("1677722,3355443")});
    ASSERT_FALSE(pty.isEmpty());
    // The script connects, starts sampling (32867) and recording (32911), then waits until the
    // pump timer in pane 134 reaches three seconds. It then disconnects while sampling is still
    // on. The closing dumps show the status and the reset pane.
    const auto r = Run(QStringLiteral("command 32862\n"
                                      "waitdump CMainFrame 130 60000 Connected COM1\n"
                                      "command 32867\n"
                                      "command 32911\n"
                                      "waitdump CMainFrame 134 60000 Open pump：00:00:03\n"
                                      "dump CMainFrame 134\n"
                                      "dump CMainFrame 32867\n"
                                      "command 32862\n"
                                      "waitdump CMainFrame 130 30000 Not Connect\n"
                                      "dump CMainFrame 130\n"
                                      "dump CMainFrame 134\n"
                                      "quit\n"),
                       pty, 1, QStringLiteral("HXMWD_PORT_COM1"), recording);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList out = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Four dumps: the pump timer, the sampling item's state, then the status and the pane after
    // the disconnect.
    ASSERT_EQ(out.size(), 4) << r.out.toStdString();
    EXPECT_TRUE(out[0].contains(QStringLiteral("pump：00:00:0"))) << out[0].toStdString();
    EXPECT_TRUE(out[1].endsWith(QStringLiteral("\t1\t1"))) << out[1].toStdString();
    EXPECT_EQ(out[2], QStringLiteral("DUMP\tNot Connect"));
    EXPECT_EQ(out[3], QStringLiteral("DUMP\tStatus： --:--:--"));
    const QByteArray requests = testsupport::readAll(log);
    EXPECT_TRUE(requests.contains("E0\t00\t2\t\n")) << requests.toStdString();   // start
    EXPECT_TRUE(requests.contains("E0\t00\t2\t00\n")) << requests.toStdString(); // stop, before the link closed

    // The header, then one line a block from line 1, the samples as volts.
    const QByteArray wave = testsupport::readAll(recording);
    // The recording starts with a 0x1C00-byte header and two more bytes. After that come text
    // lines numbered from 1, each ending in a carriage return that the split on newline leaves in
    // place.
    ASSERT_GT(wave.size(), 0x1C00 + 2);
    const QList<QByteArray> lines = wave.mid(0x1C00 + 2).split('\n');
    ASSERT_GE(lines.size(), 5) << wave.mid(0x1C00).toStdString();
    // The first block holds the probe's two samples, alternating five times, in volts with three
    // decimals.
    EXPECT_EQ(lines[0], QByteArray("1\t\t1.000\t2.000\t1.000\t2.000\t1.000\t2.000\t1.000\t2.000\t1.000\t2.000\t\r"));
    EXPECT_TRUE(lines[1].startsWith("2\t\t1.000\t2.000\t"));
}

// The real-time test on a plain directional channel reads the compensation
// table first (its progress dialog closes by itself), then polls.
TEST_F(LinkScript, RealTimeTestReadsTheTableThenPolls)
{
    // The plain simulator with request logging, so the order of the table read and the polls can
    // be checked.
    const QString log = Path("requests.log");
    const QString pty = testsupport::startSimulator(
        m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe"), QStringLiteral("--log"), log});
    ASSERT_FALSE(pty.isEmpty());
    // Starts the probe real-time test and waits until pane 0,3 control 1046 shows a tilt of 0.00.
    // That means the table was read and a poll was answered.
    const auto r = Run(QStringLiteral("command 32862\n"
                                      "waitdump CMainFrame 130 60000 Connected COM1\n"
                                      "command 32886\n"
                                      "waitdump pane:0,3 1046 60000 Tilt：\t0.00\n"
                                      "wait 1500\n" // for the next poll, on the frame's own 1 s timer
                                      "dump CMainFrame 32886\n"
                                      "command 32886\n"
                                      "dump CMainFrame 32886\n"
                                      "quit\n"),
                       pty, 1);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList out = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(out.size(), 2) << r.out.toStdString();
    // While the test runs, its menu item reads "Stop probe test", enabled and marked. The second
    // 32886 turns it back, enabled and unmarked.
    EXPECT_EQ(out[0], QStringLiteral("DUMP\tStop probe test\t1\t1"));
    EXPECT_EQ(out[1], QStringLiteral("DUMP\tProbe real-time test\t1\t0"));
    // The table's request (49) comes before the first poll (25), and the poll repeats.
    const QStringList requests = QString::fromLatin1(testsupport::readAll(log)).split(QLatin1Char('\n'));
    // QStringList::indexOf with a regular expression needs the whole line to match, hence the
    // trailing ".*". It returns -1 when no line matches, which the assertions below catch.
    const int table = static_cast<int>(requests.indexOf(QRegularExpression(QStringLiteral("^01\t46\t49\t.*"))));
    const int firstPoll = static_cast<int>(requests.indexOf(QRegularExpression(QStringLiteral("^01\t46\t25\t.*"))));
    ASSERT_GE(table, 0);
    ASSERT_GT(firstPoll, table);
    // filter needs only a partial match, so this pattern is prefix-anchored alone. Two or more
    // lines mean the poll repeated on the timer.
    EXPECT_GE(requests.filter(QRegularExpression(QStringLiteral("^01\t46\t25\t"))).size(), 2);
}

// Encoded values streamed by the simulated probe while sampling and recording:
// the value log holds them, and the recording decodes to the same values.
TEST_F(LinkScript, SampledValuesReachTheLogAndTheRecordingDecodesTheSame)
{
    // A recording of telemetry frames for the probe to stream: quiet first.
    const QString source = Path("source.mft");
    std::vector<DecodedParam> expected;
    {
        // The application object is used here only to set up the sequence tables and decode
        // settings that the generator and the wave writer need.
        CKoraApp app;
        app.InitSequenceTables();
        app.InitDecodeSettings();
        SignalGenerator gen(SignalOptions{}, app.m_decodeSettings, DefaultSequenceTables());
        const std::vector<float> survey{10.5f, 200.25f, 60.0f, 1.0f, 0.5f, 24.0f};
        // The last survey ends on a value of its own: the script waits until the pane lists it.
        const std::vector<float> lastSurvey{12.25f, 150.5f, 61.0f, 1.5f, 0.25f, 31.0f};
        const std::vector<float> toolfaces{0.0f, 45.0f, 90.0f, 180.0f, 270.0f, 359.0f, 12.0f, 100.0f};
        // Each pair is a frame type and its values. The frames are queued in this order, and
        // expected collects each plan's decoded values in the same order.
        const std::pair<int, const std::vector<float>*> stream[] = {
            {6, &survey}, {5, &toolfaces}, {4, &toolfaces}, {6, &lastSurvey}};
        for (const auto& [type, values] : stream) {
            const FramePlan plan = gen.PlanFrame(type, *values);
            gen.QueueFrame(plan);
            expected.insert(expected.end(), plan.Expected.begin(), plan.Expected.end());
        }
        // Zero samples go first, so the program has started recording before the first frame
        // arrives.
        std::vector<float> kPa(3000, 0.0f); // quiet while the recording starts
        const std::vector<float> frames = gen.GenerateAll(1000);
        kPa.insert(kPa.end(), frames.begin(), frames.end());
        ASSERT_TRUE(WriteWaveFile(source, app.m_decodeSettings, app.m_seqTables, WaveScale{400.0f, -20.0f, 181.0f}, kPa));
    }
    // Checks the source with the tool's decoder before the program is involved. If the source did
    // not decode to every planned value, the later count checks could not point at the program.
    const long lines = testsupport::runTool({QStringLiteral("decode"), source}).out.count('\n');
    ASSERT_EQ(lines, static_cast<long>(expected.size()));
    const QString recording = Path("rec.mft");
    const QString pty = testsupport::startSimulator(
        m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe"), QStringLiteral("--block-period"),
                QStringLiteral("10"), QStringLiteral("--wave"), source});
    ASSERT_FALSE(pty.isEmpty());
    // Sampling stops once the pane lists the stream's last value.
    const auto run = Run(QStringLiteral("command 32862\n"
                                        "waitdump CMainFrame 130 60000 Connected COM1\n"
                                        "command 32867\n"
                                        "command 32911\n"
                                        "waitdump pane:0,3 1154 90000 %1\n"
                                        "command 32867\n" // sampling stops first: the recording ends with the process
                                        "quit\n")
                             .arg(testsupport::decodedRow(expected.back(), 1)),
                         pty, 1, QStringLiteral("HXMWD_PORT_COM1"), recording);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    std::vector<DecodeRecord> logged;
    // The load result is not checked here. A failed or short load shows up as a size mismatch on
    // the next line.
    DecodeLog::Load(Path("root/com_dat/DeCode.dat"), logged);
    ASSERT_EQ(logged.size(), expected.size());
    for (std::size_t i = 0; i < logged.size(); ++i)
        EXPECT_NEAR(logged[i].Value, expected[i].Value, std::max(1e-3, double(expected[i].Resolution))) << i;
    const auto decoded = testsupport::runTool({QStringLiteral("decode"), recording});
    // The recording must decode to as many lines as the program logged values.
    EXPECT_EQ(decoded.out.count('\n'), static_cast<qsizetype>(logged.size())) << decoded.out.toStdString();
}

// The cable pulled while sampling: the program says once that the line is
// lost, shows itself disconnected, and connects again (here to the devices on
// the other port) without a restart.
TEST_F(LinkScript, APulledCableIsToldOnceAndConnectWorksAgain)
{
    // A second simulator on the spare port stays up for both languages. It is a local process, so
    // it is stopped by hand at the end.
    QProcess other;
    const QString spare =
        testsupport::startSimulator(other, {QStringLiteral("--devices"), QStringLiteral("instrument,probe")});
    ASSERT_FALSE(spare.isEmpty());
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        // Each language gets a fresh simulator on COM1, since the previous one hung up. The first
        // pass stops a process that was never started.
        m_sim.terminate();
        m_sim.waitForFinished(10000);
        // This simulator hangs up when it reads the request E0, 00, 2, the one sampling sends as
        // it starts.
        const QString pulled = testsupport::startSimulator(
            m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe"), QStringLiteral("--hang-up-on"),
                    QStringLiteral("E0,00,2")});
        ASSERT_FALSE(pulled.isEmpty());
        const bool zh = language == 0;
        const QString lost =
            zh ? QStringLiteral("与COM1端口的连接已中断") : QStringLiteral("Line lost on COM1");
        // Connects on COM1, starts sampling and waits for the lost-line status. It dumps the
        // status and both menu items, switches to COM2 through PortSelect, and connects there in
        // the same process.
        const auto r = m_run.runScript(
            testsupport::connectScript(language) +
                QStringLiteral("dump CMainFrame 130\n"
                               "command 32867\n" // sampling: the cable goes with its start
                               "waitdump CMainFrame 130 10000 %1\n"
                               "dump CMainFrame 130\n"
                               "dump CMainFrame 32862\n"
                               "dump CMainFrame 32867\n"
                               "command 32920\n"
                               "waitfor PortSelect\n"
                               "set PortSelect 1134 1\n"
                               "click PortSelect 1\n")
                    .arg(lost) +
                testsupport::connectScript(language, QStringLiteral("COM2")) +
                QStringLiteral("dump CMainFrame 130\n"
                               "quit\n"),
            {QStringLiteral("HXMWD_FILE_DIALOG=") + Path("job.dat"),
             QStringLiteral("HXMWD_PORT_COM1=") + pulled, QStringLiteral("HXMWD_PORT_COM2=") + spare},
            QString::number(language));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList out = testsupport::scriptDumps(r);
        // Five dumps: COM1 connected, the lost status, the connect item, the sampling item, and
        // COM2 connected.
        ASSERT_EQ(out.size(), 5) << r.out.toStdString();
        EXPECT_EQ(out[0], zh ? QStringLiteral("已连接COM1端口") : QStringLiteral("Connected COM1"));
        EXPECT_EQ(out[1], lost);
        EXPECT_TRUE(out[2].endsWith(QStringLiteral("\t1\t0"))) << out[2].toStdString(); // enabled, not marked
        EXPECT_TRUE(out[3].endsWith(QStringLiteral("\t0\t0"))) << out[3].toStdString(); // sampling off
        EXPECT_EQ(out[4], zh ? QStringLiteral("已连接COM2端口") : QStringLiteral("Connected COM2"));
        const QString err = QString::fromUtf8(r.err);
        const QString told = zh ? QStringLiteral("与COM1端口的连接已中断，请检查电缆后重新连接!")
                                : QStringLiteral("The line on COM1 was lost. Check the cable, then connect again!");
        // The lost-line message must appear exactly once in stderr, not once for each failed read
        // or write.
        EXPECT_EQ(err.count(told), 1) << r.err.toStdString();
    }
    other.terminate();
    other.waitForFinished(10000);
}

TEST_F(LinkScript, SystemSettingsReachTheJobFile)
{
    // Types 700 into control 1083 and -3.25 into 1089, clicks 1103 and then 1100, and dumps the
    // system-settings menu item. No device is involved: the pty argument is the no-port value.
    const auto r = Run(QStringLiteral("command 32881\n"
                                      "waitfor Systemset\n"
                                      "set Systemset 1083 700\n"
                                      "set Systemset 1089 -3.25\n"
                                      "click Systemset 1103\n"
                                      "click Systemset 1100\n"
                                      "dump CMainFrame 32881\n"
                                      "quit\n"),
                       m_run.noPort(), 1);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("DUMP\t")) << r.out.toStdString();
    EXPECT_TRUE(r.out.trimmed().endsWith("\t1\t0")) << r.out.toStdString(); // closed: no longer marked
    // The tool's job dump lists each member with a tab before its value. The three lines checked
    // show that the dialog's values were written into job.dat.
    const auto job = testsupport::runTool({QStringLiteral("job"), Path("job.dat")});
    EXPECT_TRUE(job.out.contains("PumpThreshold\t700")) << job.out.toStdString();
    EXPECT_TRUE(job.out.contains("Declination\t-3.25")) << job.out.toStdString();
    EXPECT_TRUE(job.out.contains("CompensateToolface\t1")) << job.out.toStdString();
}

} // namespace
