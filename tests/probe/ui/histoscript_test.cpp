// The probe history viewer against the simulated probe on a pty, driven by a
// UI script: command 32884 reads the coefficient file first, the viewer reads
// the probe's memory, and the grid shows each record's survey as the survey
// computation gives it for the simulated counts and coefficient block.
#include "testsupport.h"
#include "surveyfixture.h"

#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Fixture for both tests. SetUp writes the coefficient block and derives the counts,
// StartSimulator hands both to the simulator, Run drives the UI against its pty, and ToolSurvey
// computes the expected survey from the same inputs.
class HistoScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        const CompensationBlock block = surveyfixture::IdealBlock();
        const auto bytes = block.Bytes();
        // The block must exist before StartSimulator or ToolSurvey run, since both pass this path
        // on. A failed write stops the test here.
        ASSERT_TRUE(testsupport::writeAll(Path("block.bin"), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                                         qsizetype(bytes.size()))));
        // One sample feeds both the simulator and the tool, so the shown values and the expected
        // ones come from identical counts and temperature.
        const SurveyRawSample raw = surveyfixture::ForwardSample({30.0, 200.0, 45.0, 60.0}, 0.5);
        for (auto c : raw.Counts)
            m_counts << QString::number(c);
        // Kept in the raw units: the simulator and column 13 get a tenth of it, so a raw 250
        // becomes "25" on the command line and "25.0" in the grid, while ToolSurvey passes the raw
        // number.
        m_temperature = raw.Temperature;
    }
    void TearDown() override
    {
        m_sim.terminate();
        // Waits up to 10000 ms for the terminated simulator to exit before the fixture goes.
        m_sim.waitForFinished(10000);
    }
    QString Path(const char* name) const { return m_run.path(name); }
    QString StartSimulator(const QStringList& extra)
    {
        // The caller's arguments go after the fixed ones. The tests treat an empty returned pty
        // path as a failed start.
        return testsupport::startSimulator(
            m_sim, QStringList{QStringLiteral("--devices"), QStringLiteral("instrument,probe"),
                               QStringLiteral("--counts"), m_counts.join(QLatin1Char(',')),
                               QStringLiteral("--temperature"), QString::number(m_temperature / 10.0),
                               QStringLiteral("--compensation"), Path("block.bin")} +
                       extra);
    }
    testsupport::ProcessResult Run(const QString& readOut, const QString& pty)
    {
        // The caller's steps run only after the viewer has appeared (a wait of up to 60000 ms).
        // They are followed by closing the viewer, command 32862 and quit. The two environment
        // entries hand the program the job file path and the simulator's pty.
        return m_run.runScript(testsupport::connectScript(0) +
                                   QStringLiteral("command 32884\n"
                                                  "waitfor CDiaglogShowHisto 60000\n") +
                                   readOut + QStringLiteral("close CDiaglogShowHisto\ncommand 32862\nquit\n"),
                               {QStringLiteral("HXMWD_FILE_DIALOG=") + Path("job.dat"),
                                QStringLiteral("HXMWD_PORT_COM1=") + pty});
    }
    // FIELD -> value of `hxmwd-tool survey` on the simulated counts and block.
    QMap<QString, double> ToolSurvey() const
    {
        // The arguments are the block path, each count in order, then the raw temperature.
        const auto r = testsupport::runTool(QStringList{QStringLiteral("survey"), Path("block.bin")} + m_counts +
                                            QStringList{QString::number(m_temperature)});
        QMap<QString, double> fields;
        for (const QString& line : QString::fromUtf8(r.out).split(QLatin1Char('\n'))) {
            const QStringList cells = line.split(QLatin1Char('\t'));
            // Lines that are not exactly one name and one value, such as the trailing empty line,
            // are skipped. A repeated name keeps its last value.
            if (cells.size() == 2)
                fields[cells[0]] = cells[1].toDouble();
        }
        return fields;
    }

    testsupport::ProgramRun m_run;
    QProcess m_sim;
    QStringList m_counts;
    double m_temperature = 0;
};

TEST_F(HistoScript, AReadOutShowsTheSurveysOfTheSimulatedRecords)
{
    const int n = 25;
    const QString pty = StartSimulator({QStringLiteral("--probe-history"), QString::number(n)});
    ASSERT_FALSE(pty.isEmpty());
    // The grid shows the records once the last has come.
    const auto r = Run(QStringLiteral("click CDiaglogShowHisto 1064\n"
                                      "waitdump CDiaglogShowHisto 1105 60000 #\t%1\n"
                                      "dump CDiaglogShowHisto 1077\n"
                                      "dump CDiaglogShowHisto 1062\n"
                                      "dump CDiaglogShowHisto 1105\n")
                           .arg(n),
                       pty);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList dumps = testsupport::scriptDumps(r);
    // The first three dumps are single values. The grid dump adds its header line "#\t25" and then
    // one line per record, so rows start at index 3.
    ASSERT_EQ(dumps.size(), 3 + n) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(dumps[0], QStringLiteral("%1组").arg(n));
    // The progress bar ends at 200, not 100, once the last record has come.
    EXPECT_EQ(dumps[1], QStringLiteral("200"));
    EXPECT_EQ(dumps[2], QStringLiteral("#\t%1").arg(n));

    const QMap<QString, double> s = ToolSurvey();
    // A missing field would read as 0 through value(), so the sample must first be shown to give a
    // valid survey.
    ASSERT_EQ(s.value(QStringLiteral("Valid")), 1.0);
    // A new job file has no offsets or declination: the compensated columns show the plain values.
    const std::pair<int, QString> columns[] = {
        {5, QString::number(s["Inclination"], 'f', 2)},  {7, QString::number(s["Azimuth"], 'f', 1)},
        {8, QString::number(s["GravityToolface"], 'f', 1)}, {9, QString::number(s["MagneticToolface"], 'f', 1)},
        {12, QString::number(s["Dip"], 'f', 1)},          {13, QString::number(m_temperature / 10.0, 'f', 1)},
        {15, QString::number(s["Axes[0]"], 'f', 4)},      {20, QString::number(s["Axes[5]"], 'f', 4)},
        {21, QString::number(s["Gt"], 'f', 4)},           {22, QString::number(s["Mt"], 'f', 4)},
    };
    for (int row = 0; row < n; ++row) {
        const QStringList cells = dumps[3 + row].split(QLatin1Char('\t'));
        ASSERT_EQ(cells.size(), 23) << row;
        EXPECT_EQ(cells[1], QString::number(row));
        // The pump alternates, on for even rows.
        EXPECT_EQ(cells[2], row % 2 == 0 ? QStringLiteral("开") : QStringLiteral("关")) << row;
        // Records lie 10 s apart from 08:00:00, so row 7 is 70 s, giving "08:01:10".
        EXPECT_EQ(cells[3], QStringLiteral("2012-05-06 08:%1:%2")
                                .arg(row * 10 / 60, 2, 10, QLatin1Char('0'))
                                .arg(row * 10 % 60, 2, 10, QLatin1Char('0')));
        // Every record carries the same sample, so each row expects the same survey columns.
        for (const auto& [column, text] : columns)
            EXPECT_EQ(cells[column], text) << "row " << row << " column " << column;
    }
}

// The probe announces more records than it sends: the watchdog fails the read.
TEST_F(HistoScript, AStalledReadOutFailsAfterTheWatchdog)
{
    // The probe announces 8 records but sends only 5, so the read never completes.
    const QString pty =
        StartSimulator({QStringLiteral("--probe-history"), QStringLiteral("5"), QStringLiteral("--probe-announce"),
                        QStringLiteral("8")});
    ASSERT_FALSE(pty.isEmpty());
    // 关闭 is off while the read runs and on again once it has ended.
    const auto r = Run(QStringLiteral("click CDiaglogShowHisto 1064\n"
                                      "waitdump CDiaglogShowHisto 1068 60000 关闭\t1\t0\n"
                                      "dump CDiaglogShowHisto 1077\n"
                                      "dump CDiaglogShowHisto 1105\n"
                                      "dump CDiaglogShowHisto 1068\n"),
                       pty);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The failure text is counted in stderr and must appear exactly once.
    EXPECT_EQ(QString::fromUtf8(r.err).count(QStringLiteral("通讯失败，请重新读取！")), 1) << r.err.toStdString();
    const QStringList dumps = testsupport::scriptDumps(r);
    ASSERT_EQ(dumps.size(), 3) << r.out.toStdString();
    // The label shows the announced 8, not the 5 received.
    EXPECT_EQ(dumps[0], QStringLiteral("8组"));
    EXPECT_EQ(dumps[1], QStringLiteral("#\t0")) << "no rows after a failed read";
    EXPECT_TRUE(dumps[2].endsWith(QStringLiteral("\t1\t0"))) << dumps[2].toStdString(); // 关闭 enabled again
}

} // namespace
