// The decoded-data pane of the program against the simulated devices, read by
// a UI script: sampling lists the probe's values as the value log holds them,
// in the pane's formats and either language, stopping empties the list; the
// real-time test fills the survey panel.
#include "testsupport.h"
#include "base/defaulttables.h"
#include "base/paramcodes.h"
#include "kora/koraapp.h"
#include "mainframe/connectsequence.h"
#include "mainframe/decodedpane.h"
#include "sim/signalgenerator.h"
#include "sim/wavewriter.h"
#include "store/decodelog.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

class PaneScript : public ::testing::Test {
protected:
    void TearDown() override
    {
        m_sim.terminate();
        m_sim.waitForFinished(10000);
    }
    QString Path(const QString& name) const { return m_run.path(name); }

    // The script's dump lines, without their "DUMP" word.
    QStringList Run(const QString& script, const QString& pty, int language, const QString& root)
    {
        const auto r = m_run.runScript(script,
                                       {QStringLiteral("HXMWD_FILE_DIALOG=") + Path(QStringLiteral("job.dat")),
                                        QStringLiteral("HXMWD_PORT_COM1=") + pty},
                                       QString::number(language), root);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QStringList lines;
        for (const QString& line : QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << line.mid(5);
        return lines;
    }

    testsupport::ProgramRun m_run;
    QProcess m_sim;
};

// A dump of a list: "#<TAB>n", then n rows.
QStringList ListRows(const QStringList& lines, int at)
{
    if (at >= lines.size() || !lines[at].startsWith(QStringLiteral("#\t")))
        return {QStringLiteral("no list at %1").arg(at)};
    return lines.mid(at + 1, lines[at].mid(2).toInt());
}

// Telemetry frames for the probe to stream, after a quiet start: a survey
// frame, then a toolface frame. Returns the time the simulator needs to play it
// at one block each 10 ms, with two seconds to spare; 0 when it was not written.
// The values the frames carry are added to `expected` when given.
int WriteTelemetryWave(const QString& source, std::vector<DecodedParam>* expected = nullptr)
{
    CKoraApp app;
    app.InitSequenceTables();
    app.InitDecodeSettings();
    SignalGenerator gen(SignalOptions{}, app.m_decodeSettings, DefaultSequenceTables());
    const std::vector<float> survey{10.5f, 200.25f, 60.0f, 1.0f, 0.5f, 24.0f};
    const std::vector<float> toolfaces{0.0f, 45.0f, 90.0f, 180.0f, 270.0f, 359.0f, 12.0f, 100.0f};
    for (int type : {6, 4}) {
        const FramePlan plan = gen.PlanFrame(type, type == 6 ? survey : toolfaces);
        gen.QueueFrame(plan);
        if (expected)
            expected->insert(expected->end(), plan.Expected.begin(), plan.Expected.end());
    }
    std::vector<float> kPa(3000, 0.0f);
    const std::vector<float> frames = gen.GenerateAll(1000);
    kPa.insert(kPa.end(), frames.begin(), frames.end());
    if (!WriteWaveFile(source, app.m_decodeSettings, app.m_seqTables, WaveScale{400.0f, -20.0f, 181.0f}, kPa))
        return 0;
    return static_cast<int>((QFileInfo(source).size() - 0x1C02) / 70 * 10 + 2000);
}

TEST_F(PaneScript, SamplingListsTheLoggedValuesInBothLanguagesAndStoppingEmptiesTheList)
{
    const QString source = Path(QStringLiteral("source.mft"));
    std::vector<DecodedParam> expected;
    ASSERT_GT(WriteTelemetryWave(source, &expected), 0);
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        const QString root = Path(QStringLiteral("root%1").arg(language));
        const QString log = Path(QStringLiteral("requests%1.log").arg(language));
        const QString pty = testsupport::startSimulator(
            m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe,display"),
                    QStringLiteral("--block-period"), QStringLiteral("10"), QStringLiteral("--wave"), source,
                    QStringLiteral("--log"), log});
        ASSERT_FALSE(pty.isEmpty());
        // The list is read once it holds the stream's last value.
        const QStringList out = Run(QStringLiteral("command 32862\n"
                                                   "waitdump CMainFrame 130 60000 %1\n"
                                                   "command 32867\n"
                                                   "waitdump pane:0,3 1154 90000 %2\n"
                                                   "dump pane:0,3 1154\n"
                                                   "command 32867\n"
                                                   "dump pane:0,3 1154\n"
                                                   "quit\n")
                                        .arg(ConnectSequence::ConnectedText(language, QStringLiteral("COM1")),
                                             testsupport::decodedRow(expected.back(), language)),
                                    pty, language, root);
        m_sim.terminate();
        m_sim.waitForFinished(10000);

        std::vector<DecodeRecord> logged;
        DecodeLog::Load(root + QStringLiteral("/com_dat/DeCode.dat"), logged);
        ASSERT_EQ(logged.size(), expected.size());
        const QStringList rows = ListRows(out, 0);
        ASSERT_GE(rows.size(), 4);
        ASSERT_LE(static_cast<std::size_t>(rows.size()), logged.size());
        // The list holds the newest values, oldest first, as the log has them.
        const std::size_t first = logged.size() - static_cast<std::size_t>(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const DecodeRecord& v = logged[first + static_cast<std::size_t>(i)];
            const int code = ParamCodeOfValueName(v.Name);
            const QString expected = DecodedNameText(code, language) + QLatin1Char('\t') +
                                     DecodedValueText(code, static_cast<float>(v.Value)) + QLatin1Char('\t') +
                                     DecodedErrorText(static_cast<float>(v.Resolution));
            EXPECT_EQ(rows[i], expected) << i;
        }
        // The first frame's inclination, as the engineer reads it.
        if (rows.size() >= static_cast<qsizetype>(logged.size())) {
            EXPECT_TRUE(rows[0].startsWith(language == 0 ? QStringLiteral("井斜\t10.5") : QStringLiteral("Tilt\t10.5")))
                << rows[0].toStdString();
        }
        // Each value went on to the driller's display.
        const QStringList requests = QString::fromLatin1(testsupport::readAll(log)).split(QLatin1Char('\n'));
        EXPECT_GE(requests.filter(QRegularExpression(QStringLiteral("^40\t46\t12\t"))).size(), qsizetype(6))
            << requests.join(QLatin1Char('\n')).toStdString();

        EXPECT_EQ(ListRows(out, static_cast<int>(rows.size()) + 1), QStringList{}) << "stopping empties the list";
    }
}

// The display answers every frame, the pump pressure's after each block too;
// still every decoded value reaches it, in order, with its display index and
// its value, besides the pump pressure (index 2).
TEST_F(PaneScript, EveryDecodedValueReachesTheDrillersDisplay)
{
    const QString source = Path(QStringLiteral("source.mft"));
    std::vector<DecodedParam> expected;
    ASSERT_GT(WriteTelemetryWave(source, &expected), 0);
    const QString root = Path(QStringLiteral("root"));
    const QString log = Path(QStringLiteral("requests.log"));
    const QString pty = testsupport::startSimulator(
        m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe,display"), QStringLiteral("--block-period"),
                QStringLiteral("10"), QStringLiteral("--wave"), source, QStringLiteral("--log"), log});
    ASSERT_FALSE(pty.isEmpty());
    // Stopped a few blocks after the list holds the stream's last value, which
    // goes to the display at the next transmit step.
    Run(QStringLiteral("command 32862\n"
                       "waitdump CMainFrame 130 60000 %1\n"
                       "command 32867\n"
                       "waitdump pane:0,3 1154 90000 %2\n"
                       "wait 3000\n"
                       "command 32867\n"
                       "quit\n")
            .arg(ConnectSequence::ConnectedText(0, QStringLiteral("COM1")), testsupport::decodedRow(expected.back(), 0)),
        pty, 0, root);
    m_sim.terminate();
    m_sim.waitForFinished(10000);

    std::vector<DecodeRecord> logged;
    DecodeLog::Load(root + QStringLiteral("/com_dat/DeCode.dat"), logged);
    ASSERT_GE(logged.size(), 6u);

    // The value frames sent, once each (a resend carries the same counter), without the pump pressure.
    struct Sent {
        int counter;
        int index;
        float value;
    };
    std::vector<Sent> sent;
    int pumpFrames = 0;
    for (const QByteArray& line : testsupport::readAll(log).split('\n')) {
        if (!line.startsWith("40\t46\t12\t"))
            continue;
        const QByteArray data = QByteArray::fromHex(line.mid(9).replace(' ', ""));
        ASSERT_EQ(data.size(), 6) << line.toStdString();
        float value = 0.0f;
        std::memcpy(&value, data.constData() + 2, sizeof value);
        const Sent s{static_cast<std::uint8_t>(data[0]), static_cast<std::uint8_t>(data[1]), value};
        if (s.index == 2)
            ++pumpFrames;
        else if (sent.empty() || sent.back().counter != s.counter)
            sent.push_back(s);
    }
    EXPECT_GT(pumpFrames, 0);
    // Each logged value, in order, among the frames sent (a resend may carry a new counter).
    std::size_t at = 0;
    for (std::size_t i = 0; i < logged.size(); ++i) {
        const QString name = logged[i].Name;
        const bool angle = name == QStringLiteral("方位") || name.endsWith(QStringLiteral("工具面"));
        const double expected = angle ? std::fmod(logged[i].Value + 3600.0, 360.0) : logged[i].Value;
        while (at < sent.size() &&
               !(sent[at].index == GetDisplayIndex(name) && std::fabs(sent[at].value - expected) < 1e-3))
            ++at;
        ASSERT_LT(at, sent.size()) << "value " << i << " (" << name.toStdString() << " " << expected
                                   << ") never reached the display";
        ++at;
    }
}

TEST_F(PaneScript, TheRealTimeTestFillsTheSurveyPanel)
{
    const QString pty = testsupport::startSimulator(
        m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe"), QStringLiteral("--packet-type"),
                QStringLiteral("1")});
    ASSERT_FALSE(pty.isEmpty());
    const QStringList out = Run(QStringLiteral("command 32862\n"
                                               "waitdump CMainFrame 130 60000 Connected COM1\n"
                                               "command 32886\n"
                                               "wait 2500\n"
                                               "dump pane:0,3 1046\n"
                                               "select pane:0,3 1046 0\n"
                                               "dump pane:0,3 1154\n"
                                               "command 32886\n"
                                               "quit\n"),
                                pty, 1, Path(QStringLiteral("root")));
    const QStringList panel = ListRows(out, 0);
    ASSERT_GE(panel.size(), 8) << out.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(panel[0].startsWith(QStringLiteral("Tilt：\t"))) << panel[0].toStdString();
    EXPECT_TRUE(panel[1].startsWith(QStringLiteral("Tilt(near):\t"))) << panel[1].toStdString();
    for (const QString& row : panel)
        EXPECT_FALSE(row.section(QLatin1Char('\t'), 1).isEmpty()) << row.toStdString();
    EXPECT_EQ(ListRows(out, static_cast<int>(panel.size()) + 1), QStringList{}) << "no decoded values meanwhile";
}

} // namespace
