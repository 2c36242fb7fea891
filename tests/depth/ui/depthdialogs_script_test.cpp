// The depth panel's record interval, drill-string table and sheet imports
// driven by UI scripts: an interval out of range is refused with the dialog left
// open; Calculate shows the walk over a stored table with an invalid row; the
// survey stations of "记录测斜数据" and the drill-string table skip and count
// the rows whose number cells hold text, nothing, NaN or a number beyond the
// well, and a sheet of which no row converts is refused and changes no file.
#include "../../gamma/openpyxlsheets.h"
#include "depth/depthsheets.h"
#include "store/siderecords.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Each test gets its own program run and simulator. SetUp makes the job file with one start that
// only quits, then starts the simulator whose pty every later Run passes as COM1.
class DepthDialogScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An invalid run aborts SetUp, and with it the test, before the program or simulator is
        // started.
        ASSERT_TRUE(m_run.isValid());
        // The first start makes the job file (kelly length 10 m).
        const auto first = Run(QStringLiteral("quit\n"));
        // A non-zero exit from the first start fails SetUp with the program's stderr shown, so
        // later tests never run without a job file.
        ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
        // The panel opens once the probe has answered the connect sequence.
        m_pty = testsupport::startSimulator(m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe")});
        // An empty pty means the simulator gave no port; Run would then hand the program an empty
        // COM1 and the panel could not connect.
        ASSERT_FALSE(m_pty.isEmpty());
    }
    void TearDown() override
    {
        // The simulator is stopped after every test so each test's SetUp starts a fresh one.
        m_sim.terminate();
        // Waiting up to ten seconds keeps a finished simulator from outliving its test.
        m_sim.waitForFinished(10000);
    }
    // `files` answer the file dialogs in order; the first start's is the job file's.
    testsupport::ProcessResult Run(const QString& script, const QString& language = QStringLiteral("0"),
                                   const QStringList& files = {})
    {
        // The four "yes" answers cover the program's confirmation prompts. With no files given,
        // every file dialog answers with the job file's path. Otherwise the paths are joined by
        // commas and consumed in the order the script opens dialogs.
        return m_run.runScript(
            script,
            {QStringLiteral("HXMWD_ANSWERS=yes,yes,yes,yes"),
             QStringLiteral("HXMWD_FILE_DIALOG=") +
                 (files.isEmpty() ? m_run.path("root/job.dat") : files.join(QLatin1Char(','))),
             QStringLiteral("HXMWD_PORT_COM1=") + m_pty},
            language);
    }
    // The name is appended as it stands to the com_dat folder under the run's root.
    QString ComDat(const char* name) const { return m_run.path("root/com_dat/") + QLatin1String(name); }
    // Every script starts with the connect sequence in the given language, then command 32972 and
    // a wait until the depth panel CDepthcontrol exists.
    static QString Open(int language = 0)
    {
        return testsupport::connectScript(language) +
               QStringLiteral("command 32972\nwaitfor CDepthcontrol\n");
    }

    // Owns the program under test and its root folder; path() resolves names inside that root.
    testsupport::ProgramRun m_run;
    // The simulator process; it must live until TearDown so the program can talk to it for the
    // whole script.
    QProcess m_sim;
    // The pty name read from the simulator at start, passed to the program as COM1.
    QString m_pty;
};

// 0.2001 is just above the upper bound 0.2. The first OK is refused with the range message, and
// the dump of edit 1128 still reads "0.2001", which shows the dialog stayed open. 0.2 is then
// accepted, and the panel's field 1192 shows it with three decimals as "0.200".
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
    // Dumps come back in script order: the refused text first, then the panel value.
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
    // Language 1 is used so the completion message is checked in English; "#\t3" in the dump is
    // the row count of the stored table.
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

// Builds a sheet as tab-separated text lines for WriteTyped, with the headings joined by tabs as
// the first line and the rows following unchanged.
QStringList Rows(const QStringList& headings, const QStringList& rows)
{
    return QStringList{headings.join(u'\t')} + rows;
}

// Stations-mixed has six rows, of which only 1200.5 and 1230 convert. The other four are text, an
// empty cell, nan and 3.4e38, hence "4 rows". Drill-mixed has seven rows, of which only 钻杆1号 and E
// convert. A, B, C, D and F fail on a number cell, hence "5 rows". Each "none" sheet has two rows,
// both failing, and its import is refused.
TEST_F(DepthDialogScript, RowsThatDoNotConvertAreSkippedAndASheetOfNoneChangesNothing)
{
    // The four messages one language must show, in the order the imports run.
    struct Case {
        int language;
        const char* stationsDone;
        const char* stationsRefused;
        const char* drillDone;
        const char* drillRefused;
    };
    const Case cases[] = {
        {0, "导入更新成功!（4行无法转换，未导入）",
         "工作表中没有可转换的测斜数据（2行无法转换），测斜数据未更改！",
         "钻具表已导入更新成功!（5行无法转换，未导入）",
         "工作表中没有可转换的钻具表（2行无法转换），钻具表未更改！"},
        {1, "Import success! (4 rows could not be converted and were skipped)",
         "No row converted; the survey stations are unchanged (2 rows skipped).",
         "Import the drill table successfully ! (5 rows could not be converted and were skipped)",
         "No row converted; the drill table rows are unchanged (2 rows skipped)."},
    };
    // What the good rows make, written as the program writes them.
    const std::vector<CalcVeticalDepth> stations{{1200.5f, 3.25f, 181.3f}, {1230.0f, 4.0f, 182.0f}};
    // The grid the mixed drill import should leave, walked from 50 m. For example, E gives 59.5 +
    // 9.25 = 68.75 and then 68.75 + 10 = 78.75.
    const std::vector<ZJTableCell> table{{0, QStringLiteral("钻杆1号"), 9.5f, 59.5f, 69.5f},
                                         {1, QStringLiteral("E"), 9.25f, 68.75f, 78.75f}};
    // The expected files are written by the same SideRecords calls the program uses, so the byte
    // comparison below checks content and not format.
    const QString expectedStations = m_run.path(QStringLiteral("expected-stations.dat"));
    const QString expectedDrill = m_run.path(QStringLiteral("expected-zjdata.dat"));
    ASSERT_TRUE(SideRecords::CreateVerticalDepthFile(expectedStations).ok);
    for (const CalcVeticalDepth& s : stations)
        ASSERT_TRUE(SideRecords::AppendSurveyStation(expectedStations, s).ok);
    // The 50.0f start matches the walk in the table above.
    ASSERT_TRUE(SideRecords::SaveDrillToolTable(expectedDrill, table, 50.0f, 0.5f).ok);

    // Each language starts from freshly stored files, so the second pass does not depend on what
    // the first one imported.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Stored before: one station and a table of three joints.
        ASSERT_TRUE(SideRecords::CreateVerticalDepthFile(ComDat("ParamOfVeticalDepth.dat")).ok);
        ASSERT_TRUE(
            SideRecords::AppendSurveyStation(ComDat("ParamOfVeticalDepth.dat"), {100.0f, 1.0f, 2.0f}).ok);
        ASSERT_TRUE(SideRecords::SaveDrillToolTable(ComDat("ZJDATA.dat"),
                                                    {{0, QStringLiteral("1"), 9.0f, 59.0f, 69.0f},
                                                     {0, QStringLiteral("2"), 9.0f, 68.0f, 78.0f},
                                                     {1, QStringLiteral("3"), 9.0f, 77.0f, 87.0f}},
                                                    50.0f, 0.5f)
                        .ok);

        // Sheet and file names carry the language so the two passes never read each other's
        // sheets.
        const QString lang = QString::number(c.language);
        // The sheet names and headings come from DepthSheets per language, so each import finds
        // the sheet it looks for.
        const QString stationSheet = DepthSheets::kStationSheet.For(c.language);
        const QString drillSheet = DepthSheets::kDrillSheet.For(c.language);
        const QStringList stationHeadings = DepthSheets::StationHeadings(c.language);
        const QStringList drillHeadings = DepthSheets::DrillHeadings(c.language);
        const QString stationsMixed = m_run.path(QStringLiteral("stations-mixed%1.xlsx").arg(lang));
        const QString stationsNone = m_run.path(QStringLiteral("stations-none%1.xlsx").arg(lang));
        const QString drillMixed = m_run.path(QStringLiteral("drill-mixed%1.xlsx").arg(lang));
        const QString drillNone = m_run.path(QStringLiteral("drill-none%1.xlsx").arg(lang));
        // Each mixed sheet must be imported before its "none" sheet. The files list below answers
        // the dialogs in exactly this order.
        ASSERT_TRUE(openpyxlsheets::WriteTyped(
            stationsMixed, stationSheet,
            Rows(stationHeadings, {"1200.5\t3.25\t181.3", "abc\t3\t181", "{empty}\t3\t181", "nan\t3\t181",
                                   "3.4e38\t3\t181", "1230\t4\t182"})));
        ASSERT_TRUE(openpyxlsheets::WriteTyped(
            stationsNone, stationSheet, Rows(stationHeadings, {"abc\t3\t181", "{time}12:00\t3\t181"})));
        ASSERT_TRUE(openpyxlsheets::WriteTyped(
            drillMixed, drillSheet,
            Rows(drillHeadings, {"0\t钻杆1号\t9.50\t59.50\t69.50", "1\tA\tabc\t68.75\t78.75",
                                 "0\tB\t9.4\t{empty}\t78.9", "0\tC\t9.4\t68.9\tNaN", "2\tD\t3.4e38\t0\t0",
                                 "{empty}\tF\t9.3\t1\t2", "1\tE\t9.25\t68.75\t78.75"})));
        ASSERT_TRUE(openpyxlsheets::WriteTyped(
            drillNone, drillSheet, Rows(drillHeadings, {"0\tA\t9,5\t1\t2", "{bool}TRUE\tB\t9.5\t1\t2"})));

        // Each dialog imports the sheet with skipped rows, then the sheet of none: the
        // files end as the first import wrote them, the grid shows its two joints.
        const auto r = Run(Open(c.language) + QStringLiteral("click CDepthcontrol 1234\n"
                                                             "waitfor CRedressDepth\n"
                                                             "click CRedressDepth 4\n"
                                                             "click CRedressDepth 4\n"
                                                             "click CRedressDepth 2\n"
                                                             "click CDepthcontrol 1079\n"
                                                             "waitfor CZJTableDlg\n"
                                                             "click CZJTableDlg 1239\n"
                                                             "click CZJTableDlg 1239\n"
                                                             "dump CZJTableDlg 1192\n"
                                                             "quit\n"),
                           lang, {stationsMixed, stationsNone, drillMixed, drillNone});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString err = QString::fromUtf8(r.err);
        // The strings are UTF-8 literals, so they are converted before searching stderr; a missing
        // message prints itself and all of stderr.
        for (const char* said : {c.stationsDone, c.stationsRefused, c.drillDone, c.drillRefused})
            EXPECT_TRUE(err.contains(QString::fromUtf8(said))) << said << "\n" << err.toStdString();
        // Only the two converted joints are left: the refused sheet kept the first import's grid
        // rather than the three stored joints.
        EXPECT_EQ(testsupport::scriptDumps(r),
                  (QStringList{"#\t2", "\t0\t钻杆1号\t9.50\t59.50\t69.50", "√\t1\tE\t9.25\t68.75\t78.75"}));
        // Whole-file byte equality shows that the refused import did not touch the stations file.
        EXPECT_EQ(testsupport::readAll(ComDat("ParamOfVeticalDepth.dat")),
                  testsupport::readAll(expectedStations));
        EXPECT_EQ(testsupport::readAll(ComDat("ZJDATA.dat")), testsupport::readAll(expectedDrill));
    }
}

} // namespace

namespace {

// A survey-station export to a text sheet and an import whose stations file
// cannot be written (each path runs through the job file, which is no folder):
// both failures are said in the window's language alone, with why.
TEST_F(DepthDialogScript, StationWriteFailuresAreSaidInTheWindowsLanguageWithWhy)
{
    // The job file is a plain file, so any path that continues below it cannot be created.
    const QString job = m_run.path("root/job.dat");
    const QString stations = ComDat("ParamOfVeticalDepth.dat");
    // The export target lies under the job file; writing it must fail with the "not a folder"
    // reason.
    const QString sheet = job + QStringLiteral("/stations.txt");
    // Per language: the exact export message, the start of the import message, and a word of the
    // other language.
    const struct {
        int language;
        QString exportFailed;
        QString importFailed;
        const char* other; // a word of the other language, which the message must not hold
    } cases[] = {
        {0,
         QStringLiteral("写入文件 stations.txt 失败（%1的路径中有不是文件夹的一项），未生成文件！").arg(sheet),
         QStringLiteral("垂深计算参数文件无法写入！"), "folder"},
        {1,
         QStringLiteral("Writing the file stations.txt failed (a part of the path %1 is not a folder); no file was "
                        "made.")
             .arg(sheet),
         QStringLiteral("Can not write the hang depth calculation data file!"), "文件夹"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const QString lang = QString::number(c.language);
        const QString good = m_run.path(QStringLiteral("stations%1.xlsx").arg(lang));
        ASSERT_TRUE(openpyxlsheets::WriteTyped(good, DepthSheets::kStationSheet.For(c.language),
                                               Rows(DepthSheets::StationHeadings(c.language), {"1230\t4\t182"})));
        // The stored file is removed first because QFile::link does not replace an existing name.
        QFile::remove(stations);
        // The stations file becomes a link to a path under the job file, so opening it for writing
        // fails too.
        ASSERT_TRUE(QFile::link(job + QStringLiteral("/ParamOfVeticalDepth.dat"), stations));
        // Button 3 exports to the sheet path and button 4 imports the good sheet; the files list
        // answers the two dialogs in that order.
        const auto r = Run(Open(c.language) + QStringLiteral("click CDepthcontrol 1234\n"
                                                             "waitfor CRedressDepth\n"
                                                             "click CRedressDepth 3\n"
                                                             "click CRedressDepth 4\n"
                                                             "click CRedressDepth 2\n"
                                                             "quit\n"),
                           lang, {sheet, good});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QString exported, imported;
        // Only lines starting "MSG\t" are shown messages. The text is everything after the third
        // tab, taken whole with its own tabs kept.
        for (const QString& line : QString::fromUtf8(r.err).split(QLatin1Char('\n'))) {
            const QString text = line.section(QLatin1Char('\t'), 3);
            if (!line.startsWith(QStringLiteral("MSG\t")))
                continue;
            // If several messages name stations.txt, the last one is kept.
            if (text.contains(QStringLiteral("stations.txt")))
                exported = text;
            // The import message is matched by its start because its tail holds the failing path.
            if (text.startsWith(c.importFailed))
                imported = text;
        }
        EXPECT_EQ(exported, c.exportFailed) << r.err.toStdString();
        ASSERT_FALSE(imported.isEmpty()) << r.err.toStdString();
        // The message must name the stations path it could not write.
        EXPECT_TRUE(imported.contains(stations)) << imported.toStdString(); // why: the path it could not write
        EXPECT_FALSE(imported.contains(QString::fromUtf8(c.other))) << imported.toStdString();
        // Nothing was written: the import stops at the stations file.
        EXPECT_FALSE(QFileInfo::exists(sheet));
        // Neither language's success text may appear, since the import failed before anything was
        // written.
        EXPECT_FALSE(r.err.contains("Import success!") || r.err.contains("导入更新成功!"));
    }
}

} // namespace

namespace {

// Drum parameters, calibration hook loads and the panel's total hook load beyond
// anything the instrument can mean ("3e38", "1e30", below zero) are refused with a
// word naming the field and the bound; what was applied before stays stored, and
// no value the job file holds is not finite.
TEST_F(DepthDialogScript, CalibrationNumbersBeyondWhatTheyCanMeanAreRefused)
{
    // Each case gives the dialog, the edit that gets the bad value, the button that applies it,
    // and the exact refusal in each language.
    const struct {
        const char* dialog;
        int edit;
        const char* typed;
        const char* apply;
        const char* zh;
        const char* en;
    } cases[] = {
        {"CJCBDCSF", 1128, "3e38", "1", "钢丝绳直径d：“3e38”不在0到100毫米之间",
         "Rope diameter d: \"3e38\" is not from 0 to 100 mm"},
        {"CJCBDCSF", 1131, "3e38", "1064", "外层周长L1：“3e38”不在0到20000毫米之间",
         "Outer layer circumference L1: \"3e38\" is not from 0 to 20000 mm"},
        {"CJCBDCSF", 1128, "1e30", "1", "钢丝绳直径d：“1e30”不在0到100毫米之间",
         "Rope diameter d: \"1e30\" is not from 0 to 100 mm"},
        {"CJCBDCSF", 1130, "1e30", "1", "每层总匝数N：“1e30”不在0到1000匝之间",
         "Turns per layer N: \"1e30\" is not from 0 to 1000 turns"},
        {"CJCBDCSF", 1129, "-1", "1", "外层匝数N1：“-1”不在0到1000匝之间",
         "Outer layer turns N1: \"-1\" is not from 0 to 1000 turns"},
        {"CJCBDCSF", 1132, "1e30", "1", "有效绳数K：“1e30”不在0到100之间", "Effective lines K: \"1e30\" is not from 0 to 100;"},
        {"CHookLoadBiaoDing", 1130, "1e30", "1204", "量程：“1e30”不在0到20000千牛之间",
         "Range: \"1e30\" is not from 0 to 20000 kN"},
        {"CHookLoadBiaoDing", 1132, "-5", "1204", "过载门限：“-5”不在0到20000千牛之间",
         "Overload threshold: \"-5\" is not from 0 to 20000 kN"},
        {"CDepthcontrol", 1130, "3e38", "1072", "总钩载：“3e38”不在0到20000千牛之间",
         "Total hook: \"3e38\" is not from 0 to 20000 kN"},
    };
    // Reads the stored job values back through the tool as text, one tab-separated name and value
    // per line.
    const auto jobValues = [&] {
        const auto r = testsupport::runTool({QStringLiteral("job"), m_run.path("root/job.dat")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QString::fromUtf8(r.out);
    };
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        // A drum that is applied first: d 28 mm, N1 12, N 40, L1 2000 mm, K 10.
        QString script = Open(language) + QStringLiteral("click CDepthcontrol 1065\n"
                                                         "waitfor CJCBDCSF\n"
                                                         "set CJCBDCSF 1128 28\n"
                                                         "set CJCBDCSF 1129 12\n"
                                                         "set CJCBDCSF 1130 40\n"
                                                         "set CJCBDCSF 1131 2000\n"
                                                         "set CJCBDCSF 1132 10\n"
                                                         "click CJCBDCSF 1\n");
        // Tracks which dialog is open. The drum dialog is open after the first apply, and the
        // panel itself needs no opening.
        QString open = QStringLiteral("CJCBDCSF");
        for (const auto& c : cases) {
            const QString dialog = QLatin1String(c.dialog);
            // On a change of dialog the previous one is closed. Only the hook load dialog has to
            // be opened, from the panel's button 1064.
            if (dialog != open) {
                script += QStringLiteral("close %1\n").arg(open);
                if (dialog == QLatin1String("CHookLoadBiaoDing"))
                    script += QStringLiteral("click CDepthcontrol 1064\nwaitfor CHookLoadBiaoDing\n");
                open = dialog;
            }
            // After each refused apply the field is set back to a value inside every bound here:
            // 28 for the drum, 100 for the others. The next case is then refused only for its own
            // field.
            script += QStringLiteral("set %1 %2 %3\nclick %1 %4\nset %1 %2 %5\n")
                          .arg(dialog)
                          .arg(c.edit)
                          .arg(QLatin1String(c.typed), QLatin1String(c.apply),
                               dialog == QLatin1String("CJCBDCSF") ? QStringLiteral("28") : QStringLiteral("100"));
        }
        const auto r = Run(script + QStringLiteral("quit\n"), QString::number(language));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString err = QString::fromUtf8(r.err);
        // A count of exactly one per message shows each refusal came once, and from its own case.
        for (const auto& c : cases)
            EXPECT_EQ(err.count(QString::fromUtf8(language ? c.en : c.zh)), 1)
                << (language ? c.en : c.zh) << "\n" << r.err.toStdString();
        const QString job = jobValues();
        // Text "inf" or "nan" anywhere in the job values would mean a refused number still got
        // into the file.
        EXPECT_FALSE(job.contains(QLatin1String("inf")) || job.contains(QLatin1String("nan"))) << job.toStdString();
        EXPECT_TRUE(job.contains(QStringLiteral("m_winchCalib.RopeDiameter\t28\n"))) << job.toStdString();
        // A stored layer value derived from the applied drum; its exact text shows the drum state
        // survived every refused apply.
        EXPECT_TRUE(job.contains(QStringLiteral("m_winchCalib.LayerCircumference[9]\t3371.23"))) << job.toStdString();
    }
}

} // namespace

namespace {

// A Cancel on the bar of the survey-station import of a large text sheet: nothing
// is applied, whether it came inside the read or as it ended; the stations file is
// as it was and no success is said.
TEST_F(DepthDialogScript, ACancelOnTheImportBarChangesNothing)
{
    // One stored station gives the file known bytes to compare with after the cancel.
    ASSERT_TRUE(SideRecords::CreateVerticalDepthFile(ComDat("ParamOfVeticalDepth.dat")).ok);
    ASSERT_TRUE(SideRecords::AppendSurveyStation(ComDat("ParamOfVeticalDepth.dat"), {100.0f, 1.0f, 2.0f}).ok);
    const QByteArray before = testsupport::readAll(ComDat("ParamOfVeticalDepth.dat"));
    // A text sheet's cells are joined by the sheet's name; far more than is read in place.
    const QByteArray sep = DepthSheets::kStationSheet.For(1).toUtf8();
    // 200000 rows keep the read running long enough for the Cancel to land while the bar is still
    // shown.
    QByteArray text = "MD" + sep + "Tilt" + sep + "Azimuth\n";
    for (int i = 0; i < 200000; ++i)
        text += QByteArray::number(1000.0 + i * 0.01, 'f', 2) + sep + "3.25" + sep + "181.5\n";
    const QString sheet = m_run.path(QStringLiteral("stations.csv"));
    ASSERT_TRUE(testsupport::writeAll(sheet, text));
    // Button 2 of the progress bar cancels it. The wait after the bar is gone gives a late apply
    // time to show up before quitting.
    const auto r = Run(Open(1) + QStringLiteral("click CDepthcontrol 1234\n"
                                                "waitfor CRedressDepth\n"
                                                "click CRedressDepth 4\n"
                                                "waitfor SheetImportProgress\n"
                                                "click SheetImportProgress 2\n"
                                                "waitgone SheetImportProgress\n"
                                                "wait 1500\n"
                                                "quit\n"),
                       QStringLiteral("1"), {sheet});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(QString::fromUtf8(r.err).contains(QStringLiteral("Import success!"))) << r.err.toStdString();
    // Equal bytes show that nothing was applied, whether the cancel came during the read or as it
    // ended.
    EXPECT_EQ(testsupport::readAll(ComDat("ParamOfVeticalDepth.dat")), before);
}

} // namespace
