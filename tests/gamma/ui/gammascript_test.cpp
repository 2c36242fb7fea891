// The program against the simulated gamma probe, driven by UI scripts: the
// gamma settings refuse out-of-range entries and send nothing for them, and
// the calibration's fit stores its coefficients only for a set that
// determines the cubic, and says how many rows of the sheet it skipped.
#include "../openpyxlsheets.h"
#include "store/jobfile.h"
#include "testsupport.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Fixture for driving the built program with a UI script against one simulator process. The
// program's files (job.dat, workbooks, the simulator log) live in the run's directory and are
// reached through Path.
class GammaScript : public ::testing::Test {
protected:
    // Stops the simulator after each test so its pty and request log are released before the next
    // test starts one. It waits up to ten seconds for the process to exit.
    void TearDown() override
    {
        m_sim.terminate();
        m_sim.waitForFinished(10000);
    }
    QString Path(const char* name) const { return m_run.path(name); }
    // Runs a script with COM1 pointed at the simulator's pty. The file-dialog variable is a
    // comma-separated list that the program takes in order. job.dat always answers the first
    // dialog, and any extra files (such as workbooks) answer the later ones, one per dialog.
    testsupport::ProcessResult Run(const QString& script, const QString& pty, const QString& files = {})
    {
        QString dialog = Path("job.dat");
        if (!files.isEmpty())
            dialog += QLatin1Char(',') + files;
        return m_run.runScript(script,
                               {QStringLiteral("HXMWD_FILE_DIALOG=") + dialog, QStringLiteral("HXMWD_PORT_COM1=") + pty});
    }
    // Starts the simulator with instrument, gamma and probe devices and has it write each request
    // it receives to requests.log. It returns the pty name, or an empty name if the start failed;
    // every test asserts against that before running a script.
    QString StartSimulator()
    {
        return testsupport::startSimulator(m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,gamma,probe"),
                                                   QStringLiteral("--log"), Path("requests.log")});
    }
    // Keeps the log lines that start with prefix. For example, "01\t47\t8\t" keeps only the
    // requests to address 01, sub-address 47, command 8. This lets a test see exactly which writes
    // reached the probe, and how many.
    QStringList Logged(const char* prefix) const
    {
        QStringList lines;
        for (const QByteArray& line : testsupport::readAll(Path("requests.log")).split('\n'))
            if (line.startsWith(prefix))
                lines << QString::fromLatin1(line);
        return lines;
    }
    // Runs the job tool on job.dat and keeps only its GammaFitCoefficients.c lines. A stored fit
    // gives four lines, c0 to c3, in the tool's order. A fit that was never stored gives a
    // different count, which the callers assert against.
    QStringList FitSection() const
    {
        const auto r = testsupport::runTool({QStringLiteral("job"), Path("job.dat")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QStringList c;
        for (const QString& line : QString::fromUtf8(r.out).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("GammaFitCoefficients.c")))
                c << line;
        return c;
    }

    testsupport::ProgramRun m_run;
    QProcess m_sim;
};

// Trace of the refusals: interval 11 on 1067 and 61 on OK give the two (12 ~ 60) messages. Divisor
// 0.005 on OK gives the (0.01 ~ 10.0) one, and timing 0 on 1065 gives the (1 ~ 10000) one. OK with
// distance abc gives the not-a-number one. The accepted steps are interval 30.7 on 1067, timing
// 10000 and 60 on 1065, and the final OK with 1130 at 2.
TEST_F(GammaScript, SettingsRefuseOutOfRangeEntriesAndSendNothingForThem)
{
    const QString pty = StartSimulator();
    ASSERT_FALSE(pty.isEmpty());
    const auto r = Run(testsupport::connectScript(0) +
                           QStringLiteral("command 32959\n"
                                          "waitfor CGammaSetup\n"
                                          "set CGammaSetup 1133 11\n"
                                          "click CGammaSetup 1067\n"
                                          "set CGammaSetup 1133 61\n"
                                          "click CGammaSetup 1\n"
                                          "set CGammaSetup 1133 20\n"
                                          "set CGammaSetup 1129 0.005\n"
                                          "click CGammaSetup 1\n"
                                          "set CGammaSetup 1129 10\n"
                                          "set CGammaSetup 1130 abc\n"
                                          "set CGammaSetup 1131 0\n"
                                          "set CGammaSetup 1132 60\n"
                                          "click CGammaSetup 1065\n"
                                          "set CGammaSetup 1133 30.7\n"
                                          "click CGammaSetup 1067\n"
                                          "wait 1000\n" // the probe's answer shows only as a message
                                          "set CGammaSetup 1131 10000\n"
                                          "click CGammaSetup 1065\n"
                                          "wait 1000\n"
                                          "set CGammaSetup 1131 100\n"
                                          "set CGammaSetup 1133 12\n"
                                          "click CGammaSetup 1\n" // the distance "abc" is refused
                                          "set CGammaSetup 1130 2\n"
                                          "click CGammaSetup 1\n"
                                          "wait 200\n"
                                          "command 32862\n"
                                          "quit\n"),
                       pty);
    // The program writes its messages to stderr, so the counts below are taken from r.err.
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString err = QString::fromUtf8(r.err);
    // OK checks the interval edit again, which is why 61 entered before OK is the second of these
    // two messages.
    EXPECT_EQ(err.count(QStringLiteral("设定采样间隔超出范围!（12 ~ 60）")), 2) << r.err.toStdString();
    EXPECT_EQ(err.count(QStringLiteral("输入设定值超过范围，请重新设定！（0.01 ~ 10.0）")), 1);
    EXPECT_EQ(err.count(QStringLiteral("输入设定值超过范围，请重新设定！（1 ~ 10000）")), 1);
    EXPECT_EQ(err.count(QStringLiteral("与钻头相距(米)：“abc”不是数字，请重新输入！")), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("设定采样间隔时间成功!")));
    EXPECT_TRUE(err.contains(QStringLiteral("设定成功")));
    // Only the accepted writes reached the probe: 30.7 as the byte 30, and the one timing.
    EXPECT_EQ(Logged("01\t47\t8\t"), QStringList{"01\t47\t8\t1E"});
    // 10000 is 0x2710, sent low byte first as 10 27, followed by 60 as 3C and a 00. The refused
    // timing 0 left no line.
    EXPECT_EQ(Logged("01\t47\t5\t"), QStringList{"01\t47\t5\t10 27 3C 00"});

    // The job keeps what the final OK took: divisor 10 from 1129 and interval 12 from the last
    // 1133 entry, not the 30 sent to the probe earlier.
    const auto job = testsupport::runTool({QStringLiteral("job"), Path("job.dat")});
    ASSERT_EQ(job.exitCode, 0) << job.err.toStdString();
    const QString members = QString::fromUtf8(job.out);
    EXPECT_TRUE(members.contains(QStringLiteral("m_fGammaScaleDiv\t10"))) << job.out.toStdString();
    EXPECT_TRUE(members.contains(QStringLiteral("m_nGammaSampleInterval\t12")));
}

// 查表 fills the coefficient edit; Cancel of the settings drops it, so the next
// save of the gamma section (leaving the calibration) keeps the divisor; OK takes it.
TEST_F(GammaScript, ALookedUpCoefficientIsTakenOnlyByOk)
{
    const QString pty = StartSimulator();
    ASSERT_FALSE(pty.isEmpty());
    // Shared steps: open the settings, open the table with 1180, set its 1134 and 1136 to 1, dump
    // the table's 1128 and take it with OK. Then dump the settings' 1129 to see what arrived
    // there.
    const QString lookUp = QStringLiteral("command 32959\n"
                                          "waitfor CGammaSetup\n"
                                          "click CGammaSetup 1180\n"
                                          "waitfor CCheckTable\n"
                                          "set CCheckTable 1134 1\n"
                                          "set CCheckTable 1136 1\n"
                                          "dump CCheckTable 1128\n"
                                          "click CCheckTable 1\n"
                                          "dump CGammaSetup 1129\n");
    // First run: Cancel the settings with 2, then open and close the calibration so the gamma
    // section is saved again. If Cancel kept the looked-up value, that save would store it.
    const auto r = Run(testsupport::connectScript(0) + lookUp +
                           QStringLiteral("click CGammaSetup 2\n"
                                          "command 32963\n"
                                          "waitfor CGammaBiaoding\n"
                                          "close CGammaBiaoding\n"
                                          "wait 200\n"
                                          "command 32862\n"
                                          "quit\n"),
                       pty);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList shown = testsupport::scriptDumps(r);
    ASSERT_EQ(shown.size(), 2) << r.out.toStdString();
    EXPECT_EQ(shown[1], shown[0]); // the table's coefficient, in the settings' edit
    // The looked-up value must differ from the divisor the job holds, or the checks below could
    // not tell Cancel from OK.
    EXPECT_NE(shown[0], QStringLiteral("0.50"));
    // Reads the divisor from the job tool's member listing. It returns an empty string when the
    // line is missing, and an empty string fails both comparisons.
    const auto divisor = [this] {
        const auto job = testsupport::runTool({QStringLiteral("job"), Path("job.dat")});
        EXPECT_EQ(job.exitCode, 0) << job.err.toStdString();
        for (const QString& line : QString::fromUtf8(job.out).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("m_fGammaScaleDiv\t")))
                return line.section(QLatin1Char('\t'), 1);
        return QString();
    };
    EXPECT_EQ(divisor(), QStringLiteral("0.5"));

    // Second run on the same pty and job.dat, with the same look-up ended by OK instead of Cancel.
    const auto ok = Run(testsupport::connectScript(0) + lookUp +
                            QStringLiteral("click CGammaSetup 1\n"
                                           "wait 200\n"
                                           "command 32862\n"
                                           "quit\n"),
                        pty);
    ASSERT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    // The edit shows two decimals while the tool may print fewer, so the values are compared as
    // floats rather than as text.
    EXPECT_FLOAT_EQ(divisor().toFloat(), shown[0].toFloat());
}

TEST_F(GammaScript, FitStoresOnlyADeterminedCubic)
{
    // square.xlsx has a heading row, then API = 0.001 × count². For example, count 300 gives 90.
    // The fit's c2 must therefore be 0.001.
    ASSERT_TRUE(openpyxlsheets::Write(Path("square.xlsx"), QStringLiteral("Sheet1"),
                                      {"count\tAPI", "100\t10", "200\t40", "300\t90", "400\t160"}));
    // three.xlsx repeats count 300, which leaves three distinct counts. That is too few to
    // determine the four coefficients of a cubic.
    ASSERT_TRUE(openpyxlsheets::Write(Path("three.xlsx"), QStringLiteral("Sheet1"),
                                      {"100\t10", "200\t40", "300\t90", "300\t95"}));
    // close.xlsx has four distinct counts only 0.01 apart near 100000. The fit's system is
    // expected to be reported as singular and refused.
    ASSERT_TRUE(openpyxlsheets::Write(Path("close.xlsx"), QStringLiteral("Sheet1"),
                                      {"100000\t10", "100000.01\t40", "100000.02\t90", "100000.03\t160"}));
    // other.xlsx has only a sheet named Data, so reading Sheet1 fails, and the error is expected
    // to mention Sheet1.
    ASSERT_TRUE(openpyxlsheets::Write(Path("other.xlsx"), QStringLiteral("Data"), {"100\t10"}));
    const QString pty = StartSimulator();
    ASSERT_FALSE(pty.isEmpty());
    // Each click on 1067 takes the next workbook from the dialog list after job.dat. The first
    // click fits square.xlsx, and the first dump shows its equation. The next three clicks take
    // the three refused workbooks, and the second dump must still match the first.
    const auto r = Run(testsupport::connectScript(0) + QStringLiteral("command 32963\n"
                                                                      "waitfor CGammaBiaoding\n"
                                                                      "click CGammaBiaoding 1067\n"
                                                                      "dump CGammaBiaoding 1192\n"
                                                                      "click CGammaBiaoding 1067\n"
                                                                      "click CGammaBiaoding 1067\n"
                                                                      "click CGammaBiaoding 1067\n"
                                                                      "dump CGammaBiaoding 1192\n"
                                                                      "close CGammaBiaoding\n"
                                                                      "command 32862\n"
                                                                      "quit\n"),
                       pty,
                       {Path("square.xlsx") + "," + Path("three.xlsx") + "," + Path("close.xlsx") + "," +
                        Path("other.xlsx")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList dumps = testsupport::scriptDumps(r);
    ASSERT_EQ(dumps.size(), 2) << r.out.toStdString() << r.err.toStdString();
    // The equation shows each coefficient to six decimals, so c2 appears as 0.001000.
    EXPECT_TRUE(dumps[0].contains(QStringLiteral("+0.001000X^2+"))) << dumps[0].toStdString();
    EXPECT_TRUE(dumps[0].endsWith(QStringLiteral("(X为gamma计数)")));
    EXPECT_EQ(dumps[1], dumps[0]) << "a refused fit leaves the equation shown";
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.contains(QStringLiteral("不同的伽马计数少于4个"))) << r.err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("矩阵奇异")));
    EXPECT_TRUE(err.contains(QStringLiteral("Sheet1")));
    // Only the square fit stored coefficients, so the job holds exactly four, with c2 at 0.001.
    const QStringList c = FitSection();
    ASSERT_EQ(c.size(), 4) << c.join('|').toStdString();
    EXPECT_EQ(c[2], QStringLiteral("GammaFitCoefficients.c2\t0.001"));
}

// A heading, then seven rows, three of them no number ("1,5", "6,5", "0x10"):
// the fit of the four others is stored, and the program and the tool say how
// many rows they skipped, the heading not among them, as the workbook imports
// do, in the window's language.
TEST_F(GammaScript, FitSaysHowManyRowsItSkipped)
{
    // Removing the three non-numbers leaves 100, 200, 300 and 400 with 10, 40, 90 and 160, the
    // same points as square.xlsx. The same c2 of 0.001 is therefore expected.
    ASSERT_TRUE(openpyxlsheets::Write(Path("seven.xlsx"), QStringLiteral("Sheet1"),
                                      {"伽马计数\tAPI", "100\t10", "1,5\t20", "200\t40", "6,5\t30", "300\t90", "0x10\t50",
                                       "400\t160"}));
    const QString pty = StartSimulator();
    ASSERT_FALSE(pty.isEmpty());
    // Language 0 runs first, then language 1. Both use the same pty and job.dat, so the second run
    // finds the job from the first.
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        // runScript's third argument passes the language to the program as text.
        const auto r = m_run.runScript(testsupport::connectScript(language) +
                                           QStringLiteral("command 32963\n"
                                                          "waitfor CGammaBiaoding\n"
                                                          "click CGammaBiaoding 1067\n"
                                                          "dump CGammaBiaoding 1192\n"
                                                          "close CGammaBiaoding\n"
                                                          "command 32862\n"
                                                          "quit\n"),
                                       // The second start continues the first one's job: only the sheet is chosen.
                                       {QStringLiteral("HXMWD_FILE_DIALOG=") +
                                            (language ? QString() : Path("job.dat") + QLatin1Char(',')) +
                                            Path("seven.xlsx"),
                                        QStringLiteral("HXMWD_PORT_COM1=") + pty},
                                       QString::number(language));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The skip count is 3, one for each non-number. The heading row is read past and is not
        // counted.
        const QString said = language ? QStringLiteral("The parameters were calculated (3 rows could not be "
                                                       "converted and were skipped)")
                                      : QStringLiteral("参数计算完成（3行无法转换，未导入）");
        // The message must appear exactly once per run, in that run's language.
        EXPECT_EQ(QString::fromUtf8(r.err).count(said), 1) << r.err.toStdString();
        const QStringList dumps = testsupport::scriptDumps(r);
        ASSERT_EQ(dumps.size(), 1) << r.out.toStdString();
        EXPECT_TRUE(dumps[0].contains(QStringLiteral("+0.001000X^2+"))) << dumps[0].toStdString();
        // The second run stores the fit again, so the job still holds exactly four coefficients.
        const QStringList c = FitSection();
        ASSERT_EQ(c.size(), 4) << c.join('|').toStdString();
        EXPECT_EQ(c[2], QStringLiteral("GammaFitCoefficients.c2\t0.001"));
    }
    // The fit tool reads the same workbook outside the program. It must give the same equation and
    // report the skipped rows in English.
    const auto tool = testsupport::runTool({QStringLiteral("fit"), Path("seven.xlsx")});
    ASSERT_EQ(tool.exitCode, 0) << tool.err.toStdString();
    EXPECT_TRUE(tool.out.contains("+0.001000X^2+")) << tool.out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(tool.err).contains(
        QStringLiteral("The parameters were calculated (3 rows could not be converted and were skipped)")))
        << tool.err.toStdString();
}

// The simulated gamma probe calls itself "G0815", no number. Read in the
// information dialog and in the calibration, it is shown there and said to be
// no whole number from 0 to 65535; the job keeps its probe number 777, which the calibration's close and
// the print settings show and store, in either language.
TEST_F(GammaScript, AProbeNumberThatIsNoNumberIsShownAndTheJobKeepsItsOwn)
{
    const QString pty = StartSimulator();
    ASSERT_FALSE(pty.isEmpty());
    // A run that only quits creates job.dat, which the test then edits.
    const auto first = Run(QStringLiteral("quit\n"), pty);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    QByteArray job = testsupport::readAll(Path("job.dat"));
    // Makes sure the file reaches past the gamma section's end before that section is read in
    // place below.
    ASSERT_GE(job.size(), JobFileLayout::kGammaParamsOffset + qint64(JobFileLayout::kGammaParamsSize));
    GammaParams g{};
    const auto* section = reinterpret_cast<const std::uint8_t*>(job.constData()) + JobFileLayout::kGammaParamsOffset;
    // Decode, set ProbeNumber to 777, re-encode and write the bytes back at the same offset. The
    // rest of the job stays as the program wrote it.
    ASSERT_TRUE(DecodeGammaParams({section, JobFileLayout::kGammaParamsSize}, g).Ok);
    g.ProbeNumber = 777;
    const std::vector<std::uint8_t> bytes = EncodeGammaParams(g);
    job.replace(JobFileLayout::kGammaParamsOffset, qsizetype(bytes.size()),
                QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    ASSERT_TRUE(testsupport::writeAll(Path("job.dat"), job));

    const struct {
        int language;
        QString said;
    } cases[] = {
        {0, QStringLiteral("探管的编号“G0815”不是0到65535之间的整数，作业的伽马管编号仍为777！")},
        {1, QStringLiteral("The probe's number \"G0815\" is not a whole number from 0 to 65535; the job keeps its "
                           "probe number 777!")},
    };
    // Each language reads the probe information, then the calibration's probe number via 1188,
    // then opens the print settings. The job file carries over from the first language to the
    // second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const auto r = m_run.runScript(testsupport::connectScript(c.language) +
                                           QStringLiteral("command 32960\n"
                                                          "waitfor CGammaInfo\n"
                                                          "click CGammaInfo 1\n"
                                                          "waitdump CGammaInfo 1243 10000 G0815\n"
                                                          "close CGammaInfo\n"
                                                          "command 32963\n"
                                                          "waitfor CGammaBiaoding\n"
                                                          "click CGammaBiaoding 1188\n"
                                                          "waitdump CGammaBiaoding 1128 10000 G0815\n"
                                                          "close CGammaBiaoding\n"
                                                          "command 32991\n"
                                                          "waitfor GammaPrintSet\n"
                                                          "dump GammaPrintSet 1229\n"
                                                          "click GammaPrintSet 1\n"
                                                          "command 32862\n"
                                                          "quit\n"),
                                       {QStringLiteral("HXMWD_PORT_COM1=") + pty}, QString::number(c.language));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The warning appears twice per run, once from the information dialog and once from the
        // calibration.
        EXPECT_EQ(QString::fromUtf8(r.err).count(c.said), 2) << r.err.toStdString();
        const QStringList dumps = testsupport::scriptDumps(r);
        ASSERT_FALSE(dumps.isEmpty()) << r.out.toStdString();
        // The last dump is the print settings' 1229, which must show the job's own 777 rather than
        // the probe's G0815.
        EXPECT_EQ(dumps.last(), QStringLiteral("777"));
        const auto tool = testsupport::runTool({QStringLiteral("job"), Path("job.dat")});
        // The newlines on both sides make this a whole-line match, so a longer value such as 7770
        // would not pass.
        EXPECT_TRUE(tool.out.contains("\nm_strGammaProbeNumber\t777\n")) << tool.out.toStdString();
    }
}

} // namespace
