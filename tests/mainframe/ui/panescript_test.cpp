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

TEST_F(PaneScript, SamplingListsTheLoggedValuesInBothLanguagesAndStoppingEmptiesTheList)
{
    // Telemetry frames for the probe to stream, after a quiet start.
    const QString source = Path(QStringLiteral("source.mft"));
    std::vector<DecodedParam> expected;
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
            expected.insert(expected.end(), plan.Expected.begin(), plan.Expected.end());
        }
        std::vector<float> kPa(3000, 0.0f);
        const std::vector<float> frames = gen.GenerateAll(1000);
        kPa.insert(kPa.end(), frames.begin(), frames.end());
        ASSERT_TRUE(WriteWaveFile(source, app.m_decodeSettings, app.m_seqTables, WaveScale{400.0f, -20.0f, 181.0f}, kPa));
    }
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
