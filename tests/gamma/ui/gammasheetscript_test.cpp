// The gamma workbooks through the program: the gamma list's export, the
// refusal of an existing name, the print hand-off and the import; the history
// manager's merge, export, import and print hand-off. The workbooks are read
// back by openpyxl.
#include "testsupport.h"
#include "../gammafixture.h"
#include "../openpyxlsheets.h"
#include "gamma/gammahistfile.h"
#include "kora/koraapp.h"
#include "store/depthrecords.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using testsupport::readAll;

// Fixture shared by the three tests below: one ProgramRun whose directory holds every root,
// workbook and job file that a test makes, with helpers that build a data root and start the
// program on it.
class GammaSheetScript : public ::testing::Test {
protected:
    // Resolves a name inside the run's directory. Each language case passes its own name, so the
    // second case never reads the first case's files.
    QString Path(const char* name) const { return m_run.path(name); }
    // Three probe records a minute apart, depth points near each, and three real-time records.
    void PrepareRoot(const QString& root)
    {
        std::vector<GammaData> log(3);
        // With k from 0 to 2 the counts become 100, 101 and 102 and the depths 500, 501 and 502.
        // The merged workbook's first record is later checked for 500.000.
        for (int k = 0; k < 3; ++k) {
            log[static_cast<std::size_t>(k)].Cnt = 100.0f + static_cast<float>(k);
            log[static_cast<std::size_t>(k)].Depth = 500.0f + static_cast<float>(k);
        }
        // The probe history must exist in the root before the program starts, because the history
        // manager merges it with the depth points.
        ASSERT_TRUE(gammafixture::WriteGammaHistory(root, log));
        // An in-process app opened on the same root writes the real-time records straight into the
        // gamma database, ahead of the scripted run.
        CKoraApp app;
        app.m_dataRoot = DataRoot(root);
        ASSERT_TRUE(app.OpenGammaDatabase());
        // Three times four seconds apart, each with count 100, coefficients 10 and 20, and
        // interval 16. The list export's first row is checked against exactly these values. A zero
        // return is treated as a failed insert.
        for (const char* t : {"2026-03-01 08:00:01", "2026-03-01 08:00:05", "2026-03-01 08:00:09"})
            ASSERT_NE(app.InsertGammaRecord(QString::fromLatin1(t), 100.0f, 10.0f, 20.0f, 16, QStringLiteral("钻进"), 1),
                      0);
    }

    // A script run in `root`, the file dialogs answered in order, then the questions.
    testsupport::ProcessResult Run(const QString& script, const QStringList& dialogs, const char* answers,
                                   int language, const QString& root)
    {
        // Joins the dialog answers with commas into one variable and passes the answers as given,
        // so each dialog or question takes the next entry in order. The language index goes in as
        // its decimal string.
        return m_run.runScript(script,
                               {QStringLiteral("HXMWD_FILE_DIALOG=") + dialogs.join(QLatin1Char(',')),
                                QStringLiteral("HXMWD_ANSWERS=") + QLatin1String(answers)},
                               QString::number(language), root);
    }

    testsupport::ProgramRun m_run;
};

TEST_F(GammaSheetScript, ListAndManagerWorkbooksInEachLanguage)
{
    // Per-language expectations: the sheet names the two exports write and the two messages the
    // run must print.
    struct Case {
        int language;
        const char* listSheet;
        const char* mergedSheet;
        const char* refusal;
        const char* sent;
    };
    // Index 0 is the Chinese run and 1 the English run, matching the language number handed to the
    // program.
    const Case cases[] = {
        {0, "gamma解码数据", "gamma历史数据", "请输入不同文件名!", "已发送到打印!"},
        {1, "gammaDecodeData", "gammaDataRecord", "Please re-enter different file name!", "Sent to Print!"},
    };
    // Bytes that the second export must leave untouched when it is refused the existing name.
    const QByteArray takenBefore("a workbook of someone else");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const QString list = Path(c.language ? "list-en.xlsx" : "list-zh.xlsx");
        const QString merged = Path(c.language ? "merged-en.xlsx" : "merged-zh.xlsx");
        const QString taken = Path("taken.xlsx");
        const QString root = Path(c.language ? "root-en" : "root-zh");
        // Each language gets a fresh root with the same three probe and three real-time records,
        // so both cases expect the same counts.
        PrepareRoot(root);
        ASSERT_TRUE(testsupport::writeAll(taken, takenBefore));
        // Each root keeps its own settings: each language's run is a first start with its own job file.
        const QStringList dialogs{Path(c.language ? "job-en.dat" : "job-zh.dat"), list, taken, merged, merged, list};
        // The `%1` in the waitdump step is filled with the language's own button text, so the wait
        // matches in either language. The two "no" answers go to the questions in the order they
        // are asked.
        const auto r = m_run.runScript(QStringLiteral("command 32926\n"
                                                      "command 32949\n"
                                                      "command 32949\n"
                                                      "select pane:0,2 1154 1\n"
                                                      "command 32977\n"
                                                      "command 32962\n"
                                                      "waitfor CGAMMAHISTODATA\n"
                                                      "click CGAMMAHISTODATA 1186\n"
                                                      "click CGAMMAHISTODATA 1064\n"
                                                      "click CGAMMAHISTODATA 1063\n"
                                                      "click CGAMMAHISTODATA 1066\n"
                                                      "waitdump CGAMMAHISTODATA 1066 60000 %1\t1\t0\n"
                                                      "dump CGAMMAHISTODATA 1\n"
                                                      "click CGAMMAHISTODATA 1211\n"
                                                      "close CGAMMAHISTODATA\n"
                                                      "command 32975\n"
                                                      "dump pane:0,2 1154\n"
                                                      "quit\n")
                                           .arg(c.language ? QStringLiteral("Read Merged Data")
                                                           : QStringLiteral("读井深合成数据")),
                                       {QStringLiteral("HXMWD_FILE_DIALOG=") + dialogs.join(QLatin1Char(',')),
                                        QStringLiteral("HXMWD_ANSWERS=no,no")},
                                       QString::number(c.language), root);
        // Nothing is read back unless the program exited with 0. stderr is shown on failure
        // because it carries the program's messages.
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString err = QString::fromUtf8(r.err);

        const QStringList listRows = openpyxlsheets::Read(list);
        // The five lines are the SHEET line, the row before the records, and the three records. So
        // index 2 is the first record and index 4 the last.
        ASSERT_EQ(listRows.size(), 5) << listRows.join(u'\n').toStdString();
        EXPECT_EQ(listRows[0], QStringLiteral("SHEET\t") + QString::fromUtf8(c.listSheet));
        // The first record is numbered 0. The count is printed with three decimals and the
        // coefficients with one; the status after the interval is not checked.
        EXPECT_TRUE(listRows[2].startsWith(QStringLiteral("0\t2026-03-01 08:00:01\t100.000\t10.0\t20.0\t16\t")))
            << listRows[2].toStdString();
        // The last column of a record is its validation flag, written as the boolean TRUE.
        EXPECT_TRUE(listRows[4].endsWith(QStringLiteral("\tTRUE")));
        // The refusal text proves that the second export stopped at the existing name, and the
        // unchanged bytes prove that nothing was written over it.
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.refusal))) << err.toStdString();
        EXPECT_EQ(readAll(taken), takenBefore);

        const QStringList mergedRows = openpyxlsheets::Read(merged);
        ASSERT_EQ(mergedRows.size(), 5) << mergedRows.join(u'\n').toStdString();
        EXPECT_EQ(mergedRows[0], QStringLiteral("SHEET\t") + QString::fromUtf8(c.mergedSheet));
        // The merged sheet starts each record with its validation flag and number. The depth
        // 500.000 is the first probe record's depth, formatted with three decimals.
        EXPECT_TRUE(mergedRows[2].startsWith(QStringLiteral("TRUE\t0\t2010-01-01 01:00:00\t")))
            << mergedRows[2].toStdString();
        EXPECT_TRUE(mergedRows[2].contains(QStringLiteral("\t500.000\t"))) << mergedRows[2].toStdString();
        // The print hand-off is shown only by this message in stderr.
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.sent))) << err.toStdString();

        // The manager shows the imported records; the list its own, read back.
        const QStringList dumps = testsupport::scriptDumps(r);
        // At least two dump lines are needed: the manager's record count and the list rows.
        ASSERT_GE(dumps.size(), 2) << r.out.toStdString();
        EXPECT_EQ(dumps[0], QStringLiteral("#\t3"));
        // The prefix matches the three times 08:00:01, 08:00:05 and 08:00:09, so exactly the three
        // imported records must appear in the list's dump.
        EXPECT_EQ(dumps.filter(QStringLiteral("2026-03-01 08:00:0")).size(), 3) << r.out.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("Import failed"))) << err.toStdString();
    }
}

// The gamma list's import through the program, in each language: a sheet of
// which no row converts (a number cell holding text, nothing, a time, a decimal
// comma or a boolean) and a sheet of headings only are refused; one good row and
// two bad ones replace the seven records only on a Yes to a question that counts
// them. Table Gamma stays as it was until then; its intervals, the largest and the
// smallest an int holds, are shown and kept as they are.
TEST_F(GammaSheetScript, ListImportRefusesSheetsWithoutNumbersAndAsksBeforeFewerRecords)
{
    // Per-language sheet name, drilling word and the four messages. Their counts (5, 0, 1 of 2, 7)
    // follow from the three workbooks built below.
    struct Case {
        int language;
        const char* sheet;
        const char* drilling;
        const char* refusedNoNumber;
        const char* refusedHeadingOnly;
        const char* question;
        const char* done;
    };
    const Case cases[] = {
        {0, "gamma解码数据", "钻进", "工作表中没有可转换的gamma数据（5行无法转换），gamma数据未更改！",
         "工作表中没有可转换的gamma数据（0行无法转换），gamma数据未更改！",
         "工作表中1行可导入，2行无法转换；现有gamma数据有7条记录。是否用1条记录替换现有gamma数据？",
         "导入完成（2行无法转换，未导入）"},
        {1, "gammaDecodeData", "Drilling", "No row converted; the gamma data are unchanged (5 rows skipped).",
         "No row converted; the gamma data are unchanged (0 rows skipped).",
         "1 rows of the sheet can be imported and 2 rows could not be converted; the gamma data hold 7 "
         "records. "
         "Replace them with the 1 records?",
         "Import done (2 rows could not be converted and were skipped)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const QString root = Path(c.language ? "list-root-en" : "list-root-zh");
        const QString comDat = root + QStringLiteral("/com_dat/");
        ASSERT_TRUE(QDir().mkpath(comDat));
        {
            // The braces end the app before the table is read and before the program under test
            // opens the same database.
            CKoraApp app;
            app.m_dataRoot = DataRoot(root);
            ASSERT_TRUE(app.OpenGammaDatabase());
            for (int k = 0; k < 7; ++k) {
                // Records 5 and 6 carry the largest and smallest int. The smallest is written as
                // -2147483647 - 1 because 2147483648 does not fit an int literal of that type.
                const int sample = k == 5 ? 2147483647 : k == 6 ? -2147483647 - 1 : 16;
                // Seven records at 08:00:00 to 08:00:06, with counts 100 to 106 and the drilling
                // status.
                ASSERT_NE(app.InsertGammaRecord(QStringLiteral("2026-03-01 08:00:0%1").arg(k), 100.0f + k,
                                                10.0f, 20.0f, sample, QStringLiteral("钻进"), 1),
                          0);
            }
        }
        const QString db = comDat + QStringLiteral("GammaDecodeData.db");
        // Reads the table with the sqlite3 tool, including rowid. A replaced table then differs
        // even if its values match, and an untouched one compares byte for byte.
        const auto table = [&db] {
            return testsupport::runProgram(QStringLiteral("sqlite3"),
                                           {db, QStringLiteral("SELECT rowid, * FROM Gamma")})
                .out;
        };
        const QByteArray tableBefore = table();

        const QString sheet = QString::fromUtf8(c.sheet);
        const QString heading =
            QStringLiteral("Num\tTime\tDepth\tgamma CPS\tgamma API\tSample Interval\tStatus\tValidation");
        // `.arg(k)` fills both `%1` places, the number and the last digit of the seconds; the
        // multi-argument `.arg` then fills `%2` to `%6`. For example, k = 1 gives "1\t2026-03-02
        // 09:00:01\t…".
        const auto row = [&](int k, const char* depth, const char* cps, const char* api, const char* sample) {
            return QStringLiteral("%1\t2026-03-02 09:00:0%1\t%2\t%3\t%4\t%5\t%6\tTRUE")
                .arg(k)
                .arg(QLatin1String(depth), QLatin1String(cps), QLatin1String(api), QLatin1String(sample),
                     QString::fromUtf8(c.drilling));
        };
        const QString noNumber = Path(c.language ? "nonumber-en.xlsx" : "nonumber-zh.xlsx");
        // Each of the five rows has exactly one bad cell: text as depth, an empty depth, a time as
        // count, a decimal comma as API, and a boolean as interval. That makes the "5 rows" of the
        // refusal.
        ASSERT_TRUE(openpyxlsheets::WriteTyped(
            noNumber, sheet,
            {heading, row(0, "abc", "10", "20", "16"), row(1, "{empty}", "10", "20", "16"),
             row(2, "100", "{time}12:00", "20", "16"), row(3, "100", "10", "12,5", "16"),
             row(4, "100", "10", "20", "{bool}TRUE")}));
        const QString headingOnly = Path(c.language ? "heading-en.xlsx" : "heading-zh.xlsx");
        // Only the heading and no record, which gives the "0 rows" refusal.
        ASSERT_TRUE(openpyxlsheets::WriteTyped(headingOnly, sheet, {heading}));
        const QString mixed = Path(c.language ? "mixed-en.xlsx" : "mixed-zh.xlsx");
        // Rows 0 and 2 fail (a time-like text as depth, letters as count). Row 1 is good and
        // carries the largest int as its interval. That makes the one good row and two bad rows of
        // the question.
        ASSERT_TRUE(openpyxlsheets::WriteTyped(mixed, sheet,
                                               {heading, row(0, "12:00", "10", "20", "16"),
                                                row(1, "250.5", "10", "20", "2147483647"),
                                                row(2, "100", "abc", "20", "16")}));

        // Three imports between two dumps of the list. Both dumps must show the seven original
        // records.
        const QString script = QStringLiteral("command 32926\n"
                                              "dump pane:0,2 1154\n"
                                              "command 32975\n"
                                              "command 32975\n"
                                              "command 32975\n"
                                              "dump pane:0,2 1154\n"
                                              "quit\n");
        // Refused twice, then No to the question (the first is the start's question whether
        // to clear the stores): the list and the table as they were.
        const auto refused = Run(
            script, {Path(c.language ? "list-job-en.dat" : "list-job-zh.dat"), noNumber, headingOnly, mixed},
            "no,no", c.language, root);
        // The run must exit cleanly before its stderr and the table are compared.
        ASSERT_EQ(refused.exitCode, 0) << refused.err.toStdString();
        const QString err = QString::fromUtf8(refused.err);
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.refusedNoNumber))) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.refusedHeadingOnly))) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.question))) << err.toStdString();
        EXPECT_FALSE(err.contains(QString::fromUtf8(c.done))) << err.toStdString();
        // The table is compared byte for byte, so a rewrite with new rowids would also fail here.
        EXPECT_EQ(table(), tableBefore);
        const QStringList dumps = testsupport::scriptDumps(refused);
        // Each dump gives the heading plus seven rows, and there are two dumps.
        ASSERT_EQ(dumps.size(), 2 * 8) << refused.out.toStdString(); // a heading and seven rows, twice
        // Offsets 0 and 8 start the two dumps; row k sits at offset k + 1. Section 5 is the
        // sample-interval column (Num, Time, Depth, CPS, API, interval).
        for (int at : {0, 8}) {
            EXPECT_EQ(dumps[at + 6].section(QLatin1Char('\t'), 5, 5), QStringLiteral("2147483647"))
                << dumps[at + 6].toStdString();
            EXPECT_EQ(dumps[at + 7].section(QLatin1Char('\t'), 5, 5), QStringLiteral("-2147483648"))
                << dumps[at + 7].toStdString();
        }

        // Yes to the last job, then to the question: the one good row, its interval as it was.
        const auto replaced = m_run.runScript(
            QStringLiteral("command 32926\ncommand 32975\ndump pane:0,2 1154\nquit\n"),
            {QStringLiteral("HXMWD_FILE_DIALOG=") + mixed, QStringLiteral("HXMWD_ANSWERS=yes,yes")},
            QString::number(c.language), root);
        // This run has only the mixed workbook as its dialog answer, and both questions get Yes.
        ASSERT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(replaced.err).contains(QString::fromUtf8(c.done)))
            << replaced.err.toStdString();
        const QStringList rows = testsupport::scriptDumps(replaced);
        // The heading and the single imported row.
        ASSERT_EQ(rows.size(), 2) << replaced.out.toStdString();
        // The good row is renumbered 0, keeps its time 09:00:01 and shows depth 250.5 as 250.500.
        // Its interval survives as the largest int.
        EXPECT_TRUE(rows[1].startsWith(QStringLiteral("0\t2026-03-02 09:00:01\t250.500\t")))
            << rows[1].toStdString();
        EXPECT_EQ(rows[1].section(QLatin1Char('\t'), 5, 5), QStringLiteral("2147483647"));
        const QByteArray after = table();
        // One output line from sqlite3 means one row in Gamma. sqlite3 separates values with '|',
        // so the match reads depth, count, API and interval.
        EXPECT_EQ(after.count('\n'), 1) << after.toStdString();
        EXPECT_TRUE(after.contains("|250.5|10.0|20.0|2147483647|")) << after.toStdString();
    }
}

// A depth sheet made in the other language's run keeps every state: its drilling
// word is drilling, its other word 0, as in its own run. Depths that are not
// finite or lie beyond the 20,000 m the print lays out are skipped and counted,
// in the depth sheet and in the gamma list's sheet, the other rows imported.
TEST_F(GammaSheetScript, DepthSheetOfTheOtherLanguageKeepsItsStatesAndDepthsBeyondTheWellAreSkipped)
{
    // The status words come from the other language, so the test shows that both languages' words
    // are recognised.
    struct Case {
        int language;
        const char* depthSheet;
        const char* listSheet;
        const char* drilling;    // of the other language
        const char* notDrilling; // of the other language
        const char* depthDone;
        const char* listDone;
    };
    const Case cases[] = {
        {0, "井深数据", "gamma解码数据", "Drilling", "UnDrilling", "导入更新成功！（3行无法转换，未导入）",
         "导入完成（2行无法转换，未导入）"},
        {1, "Depth_Data", "gammaDecodeData", "钻进", "非钻进",
         "Import success! (3 rows could not be converted and were skipped)",
         "Import done (2 rows could not be converted and were skipped)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const QString root = Path(c.language ? "beyond-root-en" : "beyond-root-zh");
        // The program's store directory is created beforehand, and later Depth.dat is read from
        // it.
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/com_dat")));
        const QString drilling = QString::fromUtf8(c.drilling);
        const QString depthBook = Path(c.language ? "beyond-depth-en.xlsx" : "beyond-depth-zh.xlsx");
        // Six depth rows: 3.4e38 is finite but beyond 20,000, nan is not finite, and -20000.5 lies
        // beyond. Those three are skipped. 100.5, 101.5 and exactly 20000 are kept.
        ASSERT_TRUE(openpyxlsheets::Write(
            depthBook, QString::fromUtf8(c.depthSheet),
            {QStringLiteral("Time\tMD\tTVD\tStatus"),
             QStringLiteral("2026-03-01 08:00:00\t100.5\t0.000\t") + drilling,
             QStringLiteral("2026-03-01 08:00:10\t101.5\t0.000\t") + QString::fromUtf8(c.notDrilling),
             QStringLiteral("2026-03-01 08:00:20\t3.4e38\t0.000\t") + drilling,
             QStringLiteral("2026-03-01 08:00:30\tnan\t0.000\t") + drilling,
             QStringLiteral("2026-03-01 08:00:40\t-20000.5\t0.000\t") + drilling,
             QStringLiteral("2026-03-01 08:00:50\t20000\t0.000\t") + drilling}));
        const QString listBook = Path(c.language ? "beyond-list-en.xlsx" : "beyond-list-zh.xlsx");
        // Same `%1` reuse as the list rows of the previous test. Depths 3.4e38 and nan are
        // skipped, which makes the "2 rows" message, and 250.5 is imported.
        const auto listRow = [&](int k, const char* depth) {
            return QStringLiteral("%1\t2026-03-02 09:00:0%1\t%2\t10\t20\t16\t%3\tTRUE")
                .arg(k)
                .arg(QLatin1String(depth), drilling);
        };
        ASSERT_TRUE(openpyxlsheets::Write(
            listBook, QString::fromUtf8(c.listSheet),
            {QStringLiteral("Num\tTime\tDepth\tgamma CPS\tgamma API\tSample Interval\tStatus\tValidation"),
             listRow(0, "3.4e38"), listRow(1, "250.5"), listRow(2, "nan")}));

        // Dialog answers in order: the job file, then the list workbook, then the depth workbook.
        // The `%1` in the waitdump step is the depth import button's text in the run's language.
        const auto r =
            Run(QStringLiteral("command 32926\n"
                               "command 32975\n"
                               "dump pane:0,2 1154\n"
                               "command 32962\n"
                               "waitfor CGAMMAHISTODATA\n"
                               "click CGAMMAHISTODATA 1068\n"
                               "waitdump CGAMMAHISTODATA 1068 60000 %1\t1\t0\n"
                               "close CGAMMAHISTODATA\n"
                               "quit\n")
                    .arg(c.language == 0 ? QStringLiteral("井深数据导入") : QStringLiteral("Import Depth Data")),
                {Path(c.language ? "beyond-job-en.dat" : "beyond-job-zh.dat"), listBook, depthBook}, "no,no",
                c.language, root);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString err = QString::fromUtf8(r.err);
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.depthDone))) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.listDone))) << err.toStdString();

        std::vector<DepthData> depth;
        // Reads back the stored depth records directly, without going through the program.
        ASSERT_TRUE(DepthRecords::Load(root + QStringLiteral("/com_dat/Depth.dat"), depth).ok);
        ASSERT_EQ(depth.size(), 3u);
        // Expected records in sheet order. Drilling maps to state 1 and the other word to 0; 20000
        // is kept as the inclusive limit.
        const struct {
            float md;
            int state;
        } kept[] = {{100.5f, 1}, {101.5f, 0}, {20000.0f, 1}};
        for (std::size_t i = 0; i < depth.size(); ++i) {
            // Exact float comparison holds because 100.5, 101.5 and 20000 are exactly
            // representable as float.
            EXPECT_EQ(depth[i].Depth, kept[i].md) << i;
            EXPECT_EQ(depth[i].State, kept[i].state) << i;
        }

        const QStringList rows = testsupport::scriptDumps(r);
        // The list's dump after the import must show one record, numbered 0, with the 250.5 depth.
        ASSERT_EQ(rows.size(), 2) << r.out.toStdString(); // the heading and the one row in the well
        EXPECT_TRUE(rows[1].startsWith(QStringLiteral("0\t2026-03-02 09:00:01\t250.500\t")))
            << rows[1].toStdString();
    }
}

} // namespace
