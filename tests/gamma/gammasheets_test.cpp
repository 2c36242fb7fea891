// The gamma workbooks both ways, read back by openpyxl: the history manager's
// history and depth sheets, the text report and the print hand-off; the gamma
// list's sheets with the take-over of new records, and its print walk. Imports
// that cannot open their sheet change nothing.
#include "base/filechooser.h"
#include "base/gbk.h"
#include "base/recordingmessenger.h"
#include "gamma/gammahandoff.h"
#include "gamma/gammahistfile.h"
#include "gamma/gammahistmanager.h"
#include "gamma/gammalistexchange.h"
#include "gamma/gammalistrows.h"
#include "gamma/gammasheets.h"
#include "kora/slicedwork.h"
#include "gammafixture.h"
#include "kora/koraapp.h"
#include "openpyxlsheets.h"
#include "store/depthrecords.h"
#include "store/spreadsheet.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>

namespace {

using testsupport::readAll;
using testsupport::writeAll;

using FakeWindow = gammafixture::FakeHistWindow;

// Builds a test record from the fixture's probe reading at 60*k seconds with count 10.3+k, then
// sets API 5.5+k, MD 1000.5+k and TVD 990.125+k. For k=2 that gives time 00:02:00, count 12.3, MD
// 1002.5 and TVD 992.125. The history tests match these values against exported cells.
GammaData Merged(int k, int validate, int state)
{
    GammaData g = gammafixture::FromProbe(60 * k, 10.3f + static_cast<float>(k));
    g.API = 5.5f + static_cast<float>(k);
    g.Validate = validate;
    g.State = state;
    g.Depth = 1000.5f + static_cast<float>(k);
    g.TVD = 990.125f + static_cast<float>(k);
    return g;
}

// Each test gets a fresh temporary folder as its data root, a messenger that records every message
// and reply, and a manager attached to one fake window that fills both roles. The dialog is
// initialised before any handler is called.
class GammaSheetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // g_GammaHistTable is global and outlives the fixture, so rows left by an earlier test
        // would otherwise appear in this one.
        g_GammaHistTable.Clear();
        m_app.m_dataRoot = DataRoot(m_dir.path());
        // The depth file and the gamma database live under this root, so its folders must exist
        // before any export, import or Rewrite touches them.
        ASSERT_TRUE(m_app.m_dataRoot.EnsureFolders());
        m_app.SetMessenger(&m_messages);
        m_manager.Attach(&m_window, &m_window);
        m_manager.OnInitDialog();
    }
    void TearDown() override
    {
        g_GammaHistTable.Clear();
        // m_chooser is the last member declared, so it is destroyed before m_app. Clearing the
        // app's pointer here keeps the app from holding a chooser that no longer exists.
        m_app.SetFileChooser(nullptr);
    }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    // The next file dialogs answer these paths in order.
    void Answer(const QStringList& paths)
    {
        // Each call replaces the previous chooser, so a test that needs two dialogs (an export,
        // then an import) passes both paths in one call. The tests answer "cancel" to stand for a
        // dismissed dialog.
        m_chooser = std::make_unique<ScriptedFileChooser>(paths);
        m_app.SetFileChooser(m_chooser.get());
    }
    // Replaces the global table's contents and marks every record as shown. A test can lower
    // m_nShownRows afterwards to hide the tail.
    void Show(const std::vector<GammaData>& records)
    {
        g_GammaHistTable.Clear();
        for (const GammaData& g : records)
            g_GammaHistTable.Append(g);
        m_manager.m_nShownRows = static_cast<int>(records.size());
    }
    QString DepthFile() const { return m_app.m_dataRoot.ComDat(QStringLiteral("Depth.dat")); }
    // Returns an empty string when nothing was recorded, so tests can compare or search it without
    // checking the list first.
    QString LastMessage() const { return m_messages.Texts().isEmpty() ? QString() : m_messages.Texts().back(); }

    // The declaration order matters. m_dir must exist before SetUp builds paths from it, and m_app
    // and m_clock must be constructed before m_manager, which receives them in its initializer.
    QTemporaryDir m_dir;
    RecordingMessenger m_messages;
    CKoraApp m_app;
    FakeTimerClock m_clock;
    CGammaHistManager m_manager{m_app, m_clock};
    FakeWindow m_window;
    std::unique_ptr<ScriptedFileChooser> m_chooser;
};

// --- History sheet ---

TEST_F(GammaSheetsTest, HistorySheetRoundTripInEachLanguage)
{
    // One case per run language: the sheet name, the tab-joined headings and the first data row
    // that the export must write.
    struct Case {
        int language;
        const char* sheet;
        const char* headings;
        const char* firstRow;
    };
    const Case cases[] = {
        {0, "gamma历史数据", "有效\t序号\t时间\t状态\t测深\t垂深\tgamma脉冲计数\tgamma API\t采样周期",
         "FALSE\t0\t2010-01-01 00:00:00\t钻进\t1000.500\t990.125\t10.3\t5.5\t16"},
        {1, "gammaDataRecord", "Validate\tNum\tTime\tStatus\tMD\tTVD\tgamma CPS\tgamma API\tSample Interval",
         "FALSE\t0\t2010-01-01 00:00:00\tDrilling\t1000.500\t990.125\t10.3\t5.5\t16"},
    };
    // Both languages run in one fixture. The loop reclears the table before the import and clears
    // the messages at the end of each pass, so the second pass starts from the same state as the
    // first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        m_app.m_nLanguage = c.language;
        // Codes 0 to 3; states drilling, not drilling, none yet (its cell stays, empty).
        std::vector<GammaData> shown{Merged(0, 0, 1), Merged(1, 1, 2), Merged(2, 2, 3), Merged(3, 3, 1)};
        // The sample interval's int32 extremes must survive the sheet unchanged, with no clamping
        // or float rounding.
        shown[2].Sample = std::numeric_limits<std::int32_t>::max(); // the extremes come back as they are
        shown[3].Sample = std::numeric_limits<std::int32_t>::min();
        Show(shown);
        const QString book = Path(c.language ? "en.xlsx" : "zh.xlsx");
        // The export's save dialog and the import's open dialog both get the same workbook.
        Answer({book, book});
        m_manager.OnExportMerged();
        const QStringList rows = openpyxlsheets::Read(book);
        // openpyxlsheets::Read gives a "SHEET\tname" line first, then the heading row, then the
        // four records.
        ASSERT_EQ(rows.size(), 6);
        EXPECT_EQ(rows[0], QStringLiteral("SHEET\t") + QString::fromUtf8(c.sheet));
        EXPECT_EQ(rows[1], QString::fromUtf8(c.headings));
        // Merged(0,0,1) gives validate 0 written as FALSE, state 1 written as the drilling word,
        // MD and TVD with three decimals, count 10.3, API 5.5 and sample 16.
        EXPECT_EQ(rows[2], QString::fromUtf8(c.firstRow));
        // The filter's marks keep their codes, so they come back.
        EXPECT_TRUE(rows[4].startsWith(QStringLiteral("2\t2\t2010-01-01 00:02:00\t\t1002.500"))) << rows[4].toStdString();
        EXPECT_TRUE(rows[5].startsWith(QStringLiteral("3\t3\t"))) << rows[5].toStdString();
        EXPECT_TRUE(m_messages.Texts().isEmpty()); // no message on success

        // The table is emptied first, so any records present after the import can only have come
        // from the sheet.
        g_GammaHistTable.Clear();
        m_manager.OnImportMerged();
        EXPECT_EQ(m_manager.m_nShownRows, 4);
        EXPECT_EQ(m_window.rows, 4);
        ASSERT_EQ(m_manager.m_vecMergeGamma.size(), 4u);
        // Validity codes 0 to 3 come back unchanged. State 3 comes back as 0 because its empty
        // status cell reads as no state.
        const std::vector<int> validity{0, 1, 2, 3}, state{1, 2, 0, 1};
        for (std::size_t i = 0; i < 4; ++i) {
            const GammaData& g = *g_GammaHistTable.At(i);
            EXPECT_EQ(g.Validate, validity[i]) << i;
            EXPECT_EQ(g.State, state[i]) << i;
            EXPECT_EQ(g.Time, Merged(static_cast<int>(i), 0, 0).Time);
        }
        EXPECT_FLOAT_EQ(g_GammaHistTable.At(1)->Depth, 1001.5f);
        EXPECT_FLOAT_EQ(g_GammaHistTable.At(1)->TVD, 991.125f);
        // The count is compared exactly: 11.3f written as "11.3" must read back as the same float.
        EXPECT_EQ(g_GammaHistTable.At(1)->Cnt, 11.3f);
        EXPECT_EQ(g_GammaHistTable.At(1)->Sample, 16);
        EXPECT_EQ(g_GammaHistTable.At(2)->Sample, 2147483647);
        // The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit in
        // an int.
        EXPECT_EQ(g_GammaHistTable.At(3)->Sample, -2147483647 - 1);
        // After an import the print button is enabled and the marks become editable.
        EXPECT_TRUE(m_manager.IsButtonEnabled(IDC_PRINT_GAMMA));
        EXPECT_EQ(m_manager.m_bMarksEditable, 1);
        m_messages.Clear();
    }
}

TEST_F(GammaSheetsTest, HistoryImportReadsTheWordsOfEitherLanguageAndSkipsRowsThatDoNotConvert)
{
    // The run is in English. Of the eight hand-written rows, three convert. The first has sample
    // "16.9", truncated to 16. The second uses the Chinese drilling word. The third has "yes" for
    // validity, read as 0, and "UnDrilling", read as state 2.
    m_app.m_nLanguage = 1;
    const QString book = Path("hand.xlsx");
    openpyxlsheets::Write(book, QStringLiteral("gammaDataRecord"),
                      {QStringLiteral("Validate\tNum\tTime\tStatus\tMD\tTVD\tgamma CPS\tgamma API\tSample Interval"),
                       QStringLiteral("TRUE\t0\t2026-03-01 08:00:00\tDrilling\t10\t9\t1\t2\t16.9"),
                       QStringLiteral("TRUE\t1\t2026-03-01 08:00:04\t钻进\t11\t10\t1\t2\t16"),
                       QStringLiteral("yes\t2\t2026-03-01 08:00:08\tUnDrilling\t12\t11\t1\t2\t16"),
                       QStringLiteral("TRUE\t3\tyesterday\tDrilling\t13\t12\t1\t2\t16"),
                       QStringLiteral("TRUE\t4\t2026-13-01 08:00:16\tDrilling\t13\t12\t1\t2\t16"),
                       // Numbers no float holds are refused like any bad cell.
                       QStringLiteral("TRUE\t5\t2026-03-01 08:00:20\tDrilling\tinf\t12\t1\t2\t16"),
                       QStringLiteral("TRUE\t6\t2026-03-01 08:00:24\tDrilling\t13\t12\t1e39\t2\t16"),
                       QStringLiteral("TRUE\t7\t2026-03-01 08:00:28\tDrilling\t13\t12\t1\tnan\t16")});
    Answer({book});
    m_manager.OnImportMerged();
    // The other five rows are refused: an unreadable time, month 13, an "inf" MD, a "1e39" count
    // and a "nan" API. The closing message reports that count as "5 rows".
    ASSERT_EQ(m_manager.m_nShownRows, 3);
    EXPECT_EQ(g_GammaHistTable.At(0)->State, 1);
    EXPECT_EQ(g_GammaHistTable.At(0)->Sample, 16);
    EXPECT_EQ(g_GammaHistTable.At(1)->State, 1); // the other language's word
    EXPECT_EQ(g_GammaHistTable.At(2)->State, 2);
    EXPECT_EQ(g_GammaHistTable.At(2)->Validate, 0); // neither TRUE nor FALSE
    EXPECT_TRUE(LastMessage().contains(QStringLiteral("5 rows"))) << LastMessage().toStdString();
}

// A merged-data import of which no row converts leaves the shown records, their
// marks and the working set as they were, and says why.
TEST_F(GammaSheetsTest, HistoryImportWithNoRowThatConvertsKeepsTheWorkingSetAndItsMarks)
{
    struct Case {
        int language;
        QStringList rows;
        const char* message;
    };
    // Both cases use the English heading row; only the sheet name follows the run language. A
    // heading with no data gives "0 rows skipped". The Chinese case has "abc" as MD and a decimal
    // comma as count, so it reports 2.
    const QString heading = GammaHistSheetHeadings(1).join(QLatin1Char('\t'));
    const Case cases[] = {
        {1, {heading}, "No row converted; the gamma data are unchanged (0 rows skipped)."},
        {0,
         {heading, QStringLiteral("TRUE\t0\t2026-03-01 08:00:00\t钻进\tabc\t9\t1\t2\t16"),
          QStringLiteral("TRUE\t1\t2026-03-01 08:00:04\t钻进\t10\t9\t12,5\t2\t16")},
         "工作表中没有可转换的gamma数据（2行无法转换），gamma数据未更改！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        m_app.m_nLanguage = c.language;
        const QString book = Path(c.language ? "none-en.xlsx" : "none-zh.xlsx");
        ASSERT_TRUE(openpyxlsheets::Write(book, GammaHistSheetName(c.language), c.rows));
        const std::vector<GammaData> shown{Merged(0, 1, 1), Merged(1, 2, 1), Merged(2, 0, 1)};
        Show(shown);
        // A working set that differs from the shown records, so the test can check that a failed
        // import touches neither.
        m_manager.m_vecMergeGamma = {Merged(5, 1, 1)};
        m_messages.Clear();
        Answer({book});
        m_manager.OnImportMerged();
        EXPECT_EQ(m_manager.m_nShownRows, 3);
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(GammaHistFile::Encode(*g_GammaHistTable.At(i)), GammaHistFile::Encode(shown[i])) << i;
        ASSERT_EQ(m_manager.m_vecMergeGamma.size(), 1u);
        EXPECT_EQ(m_manager.m_vecMergeGamma[0].Cnt, Merged(5, 1, 1).Cnt);
        // Exactly one message, and it is an error; no question or success text is added.
        ASSERT_EQ(m_messages.Entries().size(), 1u);
        EXPECT_EQ(m_messages.Entries()[0].kind, MessageKind::Error);
        EXPECT_EQ(LastMessage(), QString::fromUtf8(c.message));
    }
}

TEST_F(GammaSheetsTest, CancelledImportStillEnablesPrintAndMarks)
{
    // A cancelled open dialog still enables print and mark editing and adds no message.
    Answer({QStringLiteral("cancel")});
    m_manager.OnImportMerged();
    EXPECT_TRUE(m_manager.IsButtonEnabled(IDC_PRINT_GAMMA));
    EXPECT_EQ(m_manager.m_bMarksEditable, 1);
    EXPECT_TRUE(m_messages.Texts().isEmpty());
}

// The number cells as the sheets have always had them: the fewest decimals that
// read back as the same float, an exact half rounded away from zero, no sign on
// a zero; and cells read back as before, whatever form a hand-edited sheet gives,
// except that a cell holding no number is no longer read as 0.
TEST(GammaSheetCells, NumbersAreWrittenAndReadAsBefore)
{
    struct Written {
        float value;
        const char* depth; // three decimals at least
        const char* count; // one at least
    };
    // Depths are written with at least three decimals and counts with at least one, using the
    // fewest digits that read back as the same float. For example, 44327.3125 lies halfway at the
    // third decimal and is written as 44327.313, and -0.0 is written without a sign.
    const Written written[] = {
        {1000.5f, "1000.500", "1000.5"},
        {57.34f, "57.340", "57.34"},
        {44327.3125f, "44327.313", "44327.313"},       // half-way at three decimals
        {-736038.5625f, "-736038.563", "-736038.56"},  // the same below zero
        {2774.65625f, "2774.6563", "2774.6563"},       // half-way at four
        {0.125f, "0.125", "0.125"},
        {-0.0f, "0.000", "0.0"},
        {3.4028235e38f, "340282346638528859811704183484516925440.000", "340282346638528859811704183484516925440.0"},
    };
    for (const Written& w : written) {
        SCOPED_TRACE(w.depth);
        GammaData g;
        g.Time = KoraDateTime::FromParts(2026, 3, 1, 8, 0, 0);
        g.Depth = g.TVD = g.Cnt = g.API = w.value;
        // In the history row, cells 4 and 5 are MD and TVD, and cells 6 and 7 are count and API;
        // all four are given the same value here.
        const QStringList cells = GammaHistSheetCells(g, 0, 1);
        EXPECT_EQ(cells[4].toStdString(), w.depth);
        EXPECT_EQ(cells[5].toStdString(), w.depth);
        EXPECT_EQ(cells[6].toStdString(), w.count);
        EXPECT_EQ(cells[7].toStdString(), w.count);
        // Depths come back within the well, beyond it the row is refused; counts whatever their size.
        const bool inWell = std::fabs(w.value) <= kWellLimitM;
        const std::optional<GammaData> back = GammaHistFromCells(cells, 1);
        ASSERT_EQ(back.has_value(), inWell);
        if (back) {
            EXPECT_EQ(back->Depth, w.value);
        }
        QStringList counts = cells;
        // The depth cells are zeroed so that the count and API check runs for every value,
        // including those whose depth would make the row refuse.
        counts[4] = counts[5] = QStringLiteral("0");
        const std::optional<GammaData> count = GammaHistFromCells(counts, 1);
        ASSERT_TRUE(count.has_value());
        EXPECT_EQ(count->Cnt, w.value);
        EXPECT_EQ(count->API, w.value);
    }

    struct Read {
        const char* cell; // as the count and as the sample interval
        bool taken;
        float count;
        int sample;
    };
    // Each cell is read both as a count (a float) and as a sample interval (an int, truncated
    // toward zero). For example, "-16.9" gives -16.9f and -16. "2147483647" becomes the float
    // 2147483648.0f but the int stays exact.
    const Read read[] = {
        {"16.9", true, 16.9f, 16},
        {"-16.9", true, -16.9f, -16},
        {" 12.5 ", true, 12.5f, 12},
        {"0012.50", true, 12.5f, 12},
        {"12.3456789012345678901234567", true, 12.345679f, 12},
        {"1.", true, 1.0f, 1},
        {".5", true, 0.5f, 0},
        {"+1.5", true, 1.5f, 1},
        {"1e3", true, 1000.0f, 1000},
        {"2147483647", true, 2147483648.0f, 2147483647}, // every int comes back
        {"-2147483648", true, -2147483648.0f, std::numeric_limits<int>::min()},
        {"1e-400", true, 0.0f, 0},      // a number below a double's range
        {"2147483648", false, 0.0f, 0}, // no int holds it
        // A cell that holds no number makes its row one that does not convert.
        {"1,5", false, 0.0f, 0},
        {"", false, 0.0f, 0},
        {"abc", false, 0.0f, 0},
        {"12:00:00", false, 0.0f, 0}, // a time cell, as the readers give it
        {"TRUE", false, 0.0f, 0},     // a boolean cell
        {"1e39", false, 0.0f, 0},     // no float holds it
        {"-inf", false, 0.0f, 0},
        {"nan", false, 0.0f, 0},
    };
    // The same cell goes into both the count (index 6) and the sample interval (index 8); every
    // other cell holds a value that converts.
    const auto readBack = [](const char* cell) {
        const QString c = QString::fromLatin1(cell);
        return GammaHistFromCells({QStringLiteral("TRUE"), QStringLiteral("0"),
                                   QStringLiteral("2026-03-01 08:00:00"), QStringLiteral("Drilling"),
                                   QStringLiteral("0"), QStringLiteral("0"), c, QStringLiteral("0"), c},
                                  1);
    };
    for (const Read& r : read) {
        SCOPED_TRACE(r.cell);
        const std::optional<GammaData> g = readBack(r.cell);
        ASSERT_EQ(g.has_value(), r.taken);
        if (g) {
            EXPECT_EQ(g->Cnt, r.count);
            EXPECT_EQ(g->Sample, r.sample);
        }
    }
    // -0 compares equal to 0, so only signbit shows that the count keeps its negative zero.
    EXPECT_TRUE(std::signbit(readBack("-0")->Cnt));
}

// Each number cell of each sheet: a row whose cell holds no number (text, nothing,
// a time, a boolean, a decimal comma) does not convert; only the depth sheet's
// TVD, which the export writes as 0 and the merge makes anew, may be empty. A
// depth cell (MD or TVD) that is not finite or lies beyond 20,000 m either way,
// which the print would refuse, does not convert either; a count that large does.
TEST(GammaSheetCells, ARowWhoseNumberCellHoldsNoNumberOrADepthBeyondTheWellDoesNotConvert)
{
    // One entry per sheet: a row that converts, the indices of its number columns, which of those
    // are depths, and the reader to call. The depth sheet is read with language 0, the others with
    // 1.
    const QString time = QStringLiteral("2026-03-01 08:00:00");
    const struct {
        const char* sheet;
        QStringList good;
        std::vector<int> numberColumns;
        std::vector<int> depthColumns;
        // In the list sheet, column 2 is the depth, 3 and 4 are count and API, and 5 is the int
        // sample interval.
        std::function<bool(const QStringList&)> converts;
    } sheets[] = {
        {"history",
         {QStringLiteral("TRUE"), QStringLiteral("0"), time, QStringLiteral("Drilling"), QStringLiteral("10"),
          QStringLiteral("9"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("16")},
         {4, 5, 6, 7, 8},
         {4, 5},
         [](const QStringList& c) { return GammaHistFromCells(c, 1).has_value(); }},
        {"depth",
         {time, QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("钻进")},
         {1, 2},
         {1, 2},
         [](const QStringList& c) { return DepthFromCells(c, 0).has_value(); }},
        {"list",
         {QStringLiteral("0"), time, QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("2"),
          QStringLiteral("16"), QStringLiteral("Drilling"), QStringLiteral("TRUE")},
         {2, 3, 4, 5},
         {2},
         [](const QStringList& c) { return GammaListFromCells(c, 1).has_value(); }},
    };
    // Text, empty, blank, times, a boolean word and a decimal comma; none of these counts as a
    // number.
    const char* const noNumber[] = {"abc", "", " ", "12:00", "12:00:00", "TRUE", "12,5"};
    const struct {
        const char* cell;
        bool depth;    // converts as a depth
        bool notDepth; // converts in a number column that is no depth
    } extremes[] = {
        {"20000", true, true},    {"-20000", true, true},    {"19999.99", true, true},
        {"20000.5", false, true}, {"-20000.5", false, true}, {"3.4e38", false, true},
        {"-3.4e38", false, true}, {"nan", false, false},     {"inf", false, false},
    };
    for (const auto& sheet : sheets) {
        SCOPED_TRACE(sheet.sheet);
        EXPECT_TRUE(sheet.converts(sheet.good));
        for (int column : sheet.numberColumns) {
            for (const char* cell : noNumber) {
                SCOPED_TRACE(testing::Message() << "column " << column << " '" << cell << "'");
                QStringList cells = sheet.good;
                cells[column] = QString::fromLatin1(cell);
                // Only the depth sheet's TVD column (index 2) accepts a cell that is empty after
                // trimming, as in the blank " " case. Every other combination must fail.
                const bool emptyTvd =
                    QByteArray(sheet.sheet) == "depth" && column == 2 && QByteArray(cell).trimmed().isEmpty();
                EXPECT_EQ(sheet.converts(cells), emptyTvd);
            }
            const bool depth = std::ranges::find(sheet.depthColumns, column) != sheet.depthColumns.end();
            // On the history and list sheets the last number column is the int sample interval.
            // Its bounds are covered by the int cases above, so the float extremes are skipped
            // there.
            const bool interval = QByteArray(sheet.sheet) != "depth" && column == sheet.numberColumns.back();
            for (const auto& e : extremes) {
                if (interval)
                    continue; // an int column: its own bounds
                SCOPED_TRACE(testing::Message() << "column " << column << " '" << e.cell << "'");
                QStringList cells = sheet.good;
                cells[column] = QString::fromLatin1(e.cell);
                // For example, "20000.5" is refused in a depth column but accepted as a count,
                // while "nan" and "inf" are refused in both.
                EXPECT_EQ(sheet.converts(cells), depth ? e.depth : e.notDepth);
            }
        }
    }
    // An empty TVD cell converts and reads as 0.
    const std::optional<DepthData> d =
        DepthFromCells({time, QStringLiteral("10"), QString(), QStringLiteral("钻进")}, 0);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->TVD, 0.0f);
}

// --- Depth sheet ---

// The state cell of a depth sheet in either run's language: the drilling word of
// either language (and the list's "Drill in") is drilling, every other word 0.
TEST(GammaSheetCells, DepthStateReadsTheDrillingWordOfEitherLanguage)
{
    // Only the exact words match after trimming. Lower-case "drilling" gives 0, as do the
    // non-drilling words and an empty cell. The language loop shows that the result does not
    // depend on the run language.
    const struct {
        const char* cell;
        int state;
    } cases[] = {{"钻进", 1},   {"Drilling", 1},   {" Drilling ", 1}, {"Drill in", 1},
                 {"非钻进", 0}, {"UnDrilling", 0}, {"", 0},           {"drilling", 0}};
    for (int language : {0, 1})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << language << " '" << c.cell << "'");
            const std::optional<DepthData> d =
                DepthFromCells({QStringLiteral("2026-03-01 08:00:00"), QStringLiteral("10"),
                                QStringLiteral("0"), QString::fromUtf8(c.cell)},
                               language);
            ASSERT_TRUE(d.has_value());
            EXPECT_EQ(d->State, c.state);
        }
}

TEST_F(GammaSheetsTest, DepthSheetWritesZeroTvdAndReadsStatesBackAsOneAndZero)
{
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        m_app.m_nLanguage = language;
        // Two records differ only in time and state. State 2 is written as the non-drilling word
        // and read back as 0. The held TVD of 1200 is written as 0.000.
        std::vector<DepthData> depth(2);
        depth[0].Time = KoraDateTime::FromParts(2026, 3, 1, 8, 0, 0);
        depth[0].Depth = 1234.5678f;
        depth[0].TVD = 1200.0f;
        depth[0].State = 1;
        depth[1] = depth[0];
        depth[1].Time = KoraDateTime::FromParts(2026, 3, 1, 8, 0, 12);
        depth[1].State = 2;
        // The export reads the depth file, so it is written first through DepthRecords.
        ASSERT_TRUE(DepthRecords::Rewrite(DepthFile(), depth).ok);
        const QString book = Path(language ? "depth-en.xlsx" : "depth-zh.xlsx");
        Answer({book, book});
        m_manager.OnExportDepth();
        EXPECT_EQ(LastMessage(), language ? QStringLiteral("Export success!") : QStringLiteral("导出成功!"));
        const QStringList rows = openpyxlsheets::Read(book);
        ASSERT_EQ(rows.size(), 4);
        if (language) {
            EXPECT_EQ(rows[0], QStringLiteral("SHEET\tDepth_Data"));
            EXPECT_EQ(rows[1], QStringLiteral("Time\tMD\tTVD\tStatus"));
            // 1234.5678f is written with three decimals as 1234.568, which is why the read-back
            // uses FLOAT_EQ rather than an exact match.
            EXPECT_EQ(rows[2], QStringLiteral("2026-03-01 08:00:00\t1234.568\t0.000\tDrilling"));
            EXPECT_EQ(rows[3], QStringLiteral("2026-03-01 08:00:12\t1234.568\t0.000\tUnDrilling"));
        } else {
            EXPECT_EQ(rows[0], QStringLiteral("SHEET\t井深数据"));
            EXPECT_EQ(rows[1], QStringLiteral("时间\t测深\t垂深\t状态"));
            EXPECT_EQ(rows[3], QStringLiteral("2026-03-01 08:00:12\t1234.568\t0.000\t非钻进"));
        }
        // The read makes Depth.dat's bytes too (off the window when read aside): the records' own.
        const CGammaHistManager::DepthSheetRead read = CGammaHistManager::ReadDepthSheet(book, language);
        ASSERT_EQ(read.sheet.records.size(), 2u);
        EXPECT_EQ(read.file, DepthRecords::Encode(read.sheet.records));
        // The import takes the second scripted answer, the same workbook, and replaces the depth
        // file.
        m_manager.OnImportDepth();
        EXPECT_EQ(LastMessage(), language ? QStringLiteral("Import success!") : QStringLiteral("导入更新成功！"));
        std::vector<DepthData> back;
        ASSERT_TRUE(DepthRecords::Load(DepthFile(), back).ok);
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(back[0].State, 1);
        EXPECT_EQ(back[1].State, 0);
        EXPECT_EQ(back[1].TVD, 0.0f);
        EXPECT_FLOAT_EQ(back[0].Depth, 1234.568f);
        EXPECT_EQ(back[1].Time, depth[1].Time);
    }
}

// An import that takes no row never empties the depth file: whatever the sheet
// holds, the file stays as it was and the engineer is told so.
TEST_F(GammaSheetsTest, DepthImportThatTakesNoRowChangesNothingAndSaysSo)
{
    const QString heading = QStringLiteral("时间\t测深\t垂深\t状态");
    QStringList badRows{heading}, blank{heading}, nonFinite{heading};
    // Fifty rows with an unreadable time. Each is counted as skipped, and the message reports 50.
    for (int i = 0; i < 50; ++i)
        badRows << QStringLiteral("not a time\t%1\t0\t钻进").arg(i);
    // Rows of spaces are not passed over silently: each of the 20 counts as a row that did not
    // convert.
    for (int i = 0; i < 20; ++i)
        blank << QStringLiteral(" \t \t \t ");
    for (const char* v : {"inf", "-inf", "1e39", "nan"})
        nonFinite << QStringLiteral("2026-03-01 08:00:00\t%1\t0\t钻进").arg(QLatin1String(v));
    // MD cells that hold no number, in every row: 200 rows once imported at MD 0.
    QStringList noNumber{heading};
    // The minute and second come from i (for example i=75 gives 08:01:15). The MD cell cycles
    // through five forms that are not numbers, so all 200 rows are refused.
    for (int i = 0; i < 200; ++i)
        noNumber << QStringLiteral("2026-03-01 08:%1:%2\t%3\t0\t钻进")
                        .arg(i / 60, 2, 10, QLatin1Char('0'))
                        .arg(i % 60, 2, 10, QLatin1Char('0'))
                        .arg(QLatin1String(std::array{"abc", "", "12:00", "TRUE", "12,5"}[i % 5]));
    const struct {
        const char* name;
        QStringList rows;
        int skipped;
    } cases[] = {{"header-only", {heading}, 0},
                 {"bad-rows", badRows, 50},
                 {"blank", blank, 20},
                 {"non-finite", nonFinite, 4},
                 {"no-number", noNumber, 200}};
    // Fixed filler bytes are compared byte for byte after each import, so any rewrite of the file,
    // even with the same records, would show.
    const QByteArray before = QByteArray(48, '\1');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeAll(DepthFile(), before));
        const QString book = Path(c.name) + QStringLiteral(".xlsx");
        ASSERT_TRUE(openpyxlsheets::Write(book, QStringLiteral("井深数据"), c.rows));
        m_messages.Clear();
        Answer({book});
        m_manager.OnImportDepth();
        EXPECT_EQ(readAll(DepthFile()), before);
        ASSERT_EQ(m_messages.Entries().size(), 1u);
        EXPECT_EQ(m_messages.Entries()[0].kind, MessageKind::Error);
        EXPECT_EQ(LastMessage(), QStringLiteral("工作表中没有可转换的井深数据（%1行无法转换），井深数据未更改！").arg(c.skipped));
    }
}

// Fewer records than the file holds replace it only after a question that counts them.
TEST_F(GammaSheetsTest, DepthImportOfFewerRecordsAsksWithTheCountsFirst)
{
    m_app.m_nLanguage = 1;
    // The file holds five records, at seconds 0 to 4 with MD 100 to 104. The sheet has three rows,
    // one with an "inf" MD. So two rows import and one is skipped, giving 2 against 5.
    std::vector<DepthData> held(5);
    for (std::size_t i = 0; i < held.size(); ++i) {
        held[i].Time = KoraDateTime::FromParts(2026, 3, 1, 8, 0, static_cast<int>(i));
        held[i].Depth = 100.0f + static_cast<float>(i);
    }
    ASSERT_TRUE(DepthRecords::Rewrite(DepthFile(), held).ok);
    const QByteArray before = readAll(DepthFile());
    const QString book = Path("fewer.xlsx");
    ASSERT_TRUE(openpyxlsheets::Write(book, QStringLiteral("Depth_Data"),
                                      {QStringLiteral("Time\tMD\tTVD\tStatus"),
                                       QStringLiteral("2026-03-02 08:00:00\t200\t0\tDrilling"),
                                       QStringLiteral("2026-03-02 08:00:05\t201\t0\tDrilling"),
                                       QStringLiteral("2026-03-02 08:00:10\tinf\t0\tDrilling")}));
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        m_messages.Clear();
        // The scripted reply answers the question that the import asks before it replaces the
        // file.
        m_messages.AddAnswer(yes);
        Answer({book});
        m_manager.OnImportDepth();
        ASSERT_GE(m_messages.Entries().size(), 1u);
        EXPECT_EQ(m_messages.Entries()[0].kind, MessageKind::YesNoDefaultNo);
        EXPECT_EQ(m_messages.Texts()[0],
                  QStringLiteral("2 rows of the sheet can be imported and 1 rows could not be converted; the depth "
                                 "data hold 5 records. Replace them with the 2 records?"));
        std::vector<DepthData> now;
        ASSERT_TRUE(DepthRecords::Load(DepthFile(), now).ok);
        // On No, the file is byte-identical and the question is the only message. On Yes, the two
        // sheet records replace the five and a success message follows the question.
        if (!yes) {
            EXPECT_EQ(readAll(DepthFile()), before);
            EXPECT_EQ(m_messages.Entries().size(), 1u);
        } else {
            ASSERT_EQ(now.size(), 2u);
            EXPECT_FLOAT_EQ(now[1].Depth, 201.0f);
            EXPECT_TRUE(LastMessage().startsWith(QStringLiteral("Import success!"))) << LastMessage().toStdString();
        }
    }
}

// --- Imports that cannot open their sheet, exports onto an existing name ---

TEST_F(GammaSheetsTest, ImportsThatCannotOpenTheirSheetChangeNothing)
{
    // A workbook written in English, a cut one, text named .xlsx, no file at all.
    const QString english = Path("english.xlsx");
    // This workbook's English sheet name is not the sheet this run's imports look for. It joins
    // the cut copy, the plain text and the absent path as a book that cannot be opened.
    openpyxlsheets::Write(english, QStringLiteral("Depth_Data"), {QStringLiteral("Time\tMD\tTVD\tStatus"),
                                                              QStringLiteral("2026-03-01 08:00:00\t1\t0\tDrilling")});
    const QString cut = Path("cut.xlsx");
    // The first 300 bytes of a real workbook make a truncated archive.
    ASSERT_TRUE(writeAll(cut, readAll(english).left(300)));
    const QString text = Path("text.xlsx");
    ASSERT_TRUE(writeAll(text, "not a workbook\n"));
    const QString missing = Path("missing.xlsx");

    const QByteArray depthBefore = QByteArray(72, '\7');
    ASSERT_TRUE(writeAll(DepthFile(), depthBefore));
    Show({Merged(0, 1, 1), Merged(1, 1, 1)});
    // For each book, the depth import leaves the file and adds one message naming the file. The
    // merged import then takes the second answer, keeps both shown records and adds the second
    // message.
    for (const QString& book : {english, cut, text, missing}) {
        SCOPED_TRACE(book.toStdString());
        m_messages.Clear();
        Answer({book, book});
        m_manager.OnImportDepth();
        EXPECT_EQ(readAll(DepthFile()), depthBefore);
        ASSERT_EQ(m_messages.Texts().size(), 1);
        EXPECT_NE(LastMessage(), QStringLiteral("导入更新成功！"));
        EXPECT_TRUE(LastMessage().contains(QFileInfo(book).fileName())) << LastMessage().toStdString();
        m_manager.OnImportMerged();
        EXPECT_EQ(m_manager.m_nShownRows, 2);
        EXPECT_EQ(g_GammaHistTable.At(1)->Depth, Merged(1, 1, 1).Depth);
        EXPECT_EQ(m_messages.Texts().size(), 2);
    }
}

TEST_F(GammaSheetsTest, ExportsRefuseAnExistingNameAndLeaveItAlone)
{
    const QString taken = Path("taken.xlsx");
    const QByteArray before("someone's workbook");
    ASSERT_TRUE(writeAll(taken, before));
    Show({Merged(0, 1, 1)});
    ASSERT_TRUE(writeAll(DepthFile(), QByteArray(24, '\0')));
    for (int language : {0, 1}) {
        m_app.m_nLanguage = language;
        // Both exports are answered with the existing file's name. Each must refuse with the same
        // message and leave the file's bytes unchanged.
        Answer({taken, taken});
        m_messages.Clear();
        m_manager.OnExportMerged();
        m_manager.OnExportDepth();
        const QString refusal =
            language ? QStringLiteral("Please re-enter different file name!") : QStringLiteral("请输入不同文件名!");
        EXPECT_EQ(m_messages.Texts(), QStringList({refusal, refusal}));
        EXPECT_EQ(readAll(taken), before);
    }
    // The dialogs: the Parts' filter words with the workbook patterns.
    ASSERT_EQ(m_chooser->Requests().size(), 2u);
    EXPECT_EQ(m_chooser->Requests()[0].Filter, QStringLiteral("Export selected data(*.xlsx)"));
    EXPECT_EQ(m_chooser->Requests()[1].Filter, QStringLiteral("Export Depth Data(*.xlsx)"));
    EXPECT_EQ(m_chooser->Requests()[0].DefaultSuffix, QStringLiteral("xlsx"));
    // A dismissed import dialog is enough to inspect its request: an open dialog, not a save, that
    // also lists .xls.
    Answer({QStringLiteral("cancel")});
    m_manager.OnImportDepth();
    EXPECT_EQ(m_chooser->Requests()[0].Filter, QStringLiteral("Import Depth Data(*.xlsx *.xls)"));
    EXPECT_FALSE(m_chooser->Requests()[0].Save);
}

// --- Text report and print hand-off ---

TEST_F(GammaSheetsTest, TextReportPrintsTheLastReadOutInGbkWithCrLf)
{
    // The read-out sequence: a memory read, a count of 3, then three probe records at 0, 4 and 8
    // seconds with counts 100 to 102.
    m_manager.OnReadMemory();
    m_manager.OnHistoryCount(3);
    for (int k = 0; k < 3; ++k)
        m_manager.OnGammaHistoryRecord(gammafixture::FromProbe(4 * k, 100.0f + static_cast<float>(k)));
    // A filter afterwards leaves zeroed slots in the table: the report still prints the read-out.
    m_manager.OnFilter();
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        m_app.m_nLanguage = language;
        const QString report = Path(language ? "report-en.txt" : "report-zh.txt");
        Answer({report});
        m_messages.Clear();
        m_manager.OnSaveReport();
        EXPECT_EQ(LastMessage(), language ? QStringLiteral("Save success!") : QStringLiteral("保存成功！"));
        const QByteArray bytes = readAll(report);
        ASSERT_TRUE(bytes.endsWith("\r\n"));
        // The final "\n" is removed, so splitting gives exactly seven lines: title, blank,
        // headings, rule and three records. Each line keeps its "\r".
        const QList<QByteArray> lines = bytes.chopped(1).split('\n');
        ASSERT_EQ(lines.size(), 7);
        for (const QByteArray& line : lines)
            EXPECT_TRUE(line.endsWith('\r'));
        const auto text = [&](int i) {
            const QByteArray l = lines[i].chopped(1);
            // Each line is decoded from GBK before it is compared with the expected text.
            return FromGbk({reinterpret_cast<const std::uint8_t*>(l.data()), static_cast<std::size_t>(l.size())});
        };
        // The title starts with the chosen path, followed by the language's title text.
        EXPECT_EQ(text(0), report + (language ? QStringLiteral("Gamma History data record           source：gamma "
                                                               "undergrand record ")
                                              : QStringLiteral("伽马历史数据记录表            数据来源：伽马井下记录")));
        EXPECT_EQ(text(1), QString());
        EXPECT_EQ(text(2), language ? QStringLiteral("NO.     Time       Gamma-counter  Sampling period")
                                    : QStringLiteral("序号     时间        伽马计数     采样周期"));
        EXPECT_EQ(text(3), QString(86, QLatin1Char('=')));
        EXPECT_EQ(text(4), QStringLiteral("0   2010-01-01 00:00:00   100.0  16"));
        EXPECT_EQ(text(6), QStringLiteral("2   2010-01-01 00:00:08   102.0  16"));
    }
    // A file that cannot be written says so.
    ASSERT_TRUE(writeAll(m_dir.filePath(QStringLiteral("a-file")), QByteArray("x")));
    Answer({m_dir.filePath(QStringLiteral("a-file/report.txt"))});
    m_messages.Clear();
    m_manager.OnSaveReport();
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_EQ(m_messages.Entries()[0].kind, MessageKind::Error);
    // Nor is a FIFO a link names replaced by the report.
    const QString fifo = m_dir.filePath(QStringLiteral("fifo"));
    const QString link = m_dir.filePath(QStringLiteral("report-link.txt"));
    // The chosen path is a symbolic link to a FIFO. Saving must fail with an error and leave both
    // in place: the FIFO is still a FIFO and the link still points to it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, link));
    Answer({link});
    m_messages.Clear();
    m_manager.OnSaveReport();
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_EQ(m_messages.Entries()[0].kind, MessageKind::Error);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), fifo);
}

TEST_F(GammaSheetsTest, PrintHandOffTakesTheValidShownRecords)
{
    // Five records, of which four are shown. Only validity 1 goes to print: k=0 and k=3 qualify,
    // k=1 (0) and k=2 (2) do not, and k=4 is hidden.
    Show({Merged(0, 1, 1), Merged(1, 0, 1), Merged(2, 2, 1), Merged(3, 1, 2), Merged(4, 1, 1)});
    m_manager.m_nShownRows = 4; // the fifth is not shown
    m_app.m_nLanguage = 1;
    m_manager.OnPrintGamma();
    ASSERT_EQ(m_app.m_vecGammaPrint.size(), 2u);
    EXPECT_EQ(m_app.m_vecGammaPrint[1].Depth, Merged(3, 1, 2).Depth);
    EXPECT_EQ(m_app.m_vecGammaPrint[1].TVD, Merged(3, 1, 2).TVD);
    EXPECT_EQ(m_app.m_vecGammaPrint[1].API, Merged(3, 1, 2).API);
    // The hand-off fills MD, TVD and API from the record but leaves State at 0, even though record
    // 3 is non-drilling.
    EXPECT_EQ(m_app.m_vecGammaPrint[1].State, 0); // not filled
    EXPECT_EQ(m_app.m_bGammaPrintReady, 1);
    EXPECT_EQ(LastMessage(), QStringLiteral("Sent to Print!"));
    // None valid: an empty set, still handed over.
    Show({Merged(0, 0, 1), Merged(1, 3, 1)});
    // Validities 0 and 3 give an empty set. It is still handed over, so the ready flag reset to 0
    // here must be set to 1 again.
    m_app.m_bGammaPrintReady = 0;
    m_app.m_nLanguage = 0;
    m_manager.OnPrintGamma();
    EXPECT_TRUE(m_app.m_vecGammaPrint.empty());
    EXPECT_EQ(m_app.m_bGammaPrintReady, 1);
    EXPECT_EQ(LastMessage(), QStringLiteral("已发送到打印!"));
}

// --- Gamma list ---

class GammaListSheetsTest : public GammaSheetsTest {
protected:
    // The list tests also need the gamma database open, which SetUp asserts.
    void SetUp() override
    {
        GammaSheetsTest::SetUp();
        ASSERT_TRUE(m_app.OpenGammaDatabase());
    }
    // A real-time record: inserted into table Gamma and appended.
    void Add(int k, int validate = 1)
    {
        // A real-time record with TVD 0 is inserted with its time formatted as text and the
        // drilling word. Its nonzero row id links it to its table row.
        GammaData g = Merged(k, validate, 1);
        g.TVD = 0.0f;
        g.RowId = m_app.InsertGammaRecord(g.Time.Format("%Y-%m-%d %H:%M:%S"), g.Depth, g.Cnt, g.API, g.Sample,
                                          QStringLiteral("钻进"), g.Validate);
        ASSERT_NE(g.RowId, 0);
        m_app.m_vecGammaData.push_back(g);
    }
    // Builds sheet rows from the list's rows with every record shown, pairing each row's texts
    // with its own record.
    std::vector<GammaListSheetRow> Rows() const
    {
        std::vector<GammaListSheetRow> out;
        for (const GammaListRow& r : GammaListRows(m_app.m_vecGammaData, GammaRebuild::ShowAll, m_app.m_nLanguage)) {
            GammaListSheetRow row;
            row.texts = r.texts;
            row.record = r.record;
            out.push_back(row);
        }
        return out;
    }
    std::vector<double> Counts() const
    {
        std::vector<double> c;
        for (const GammaData& g : m_app.m_vecGammaData)
            c.push_back(g.Cnt);
        return c;
    }
    // Table Gamma as sqlite3 reads it: "rowid|Cnt" per row.
    QString Table() const
    {
        // Runs the sqlite3 program on the gamma database. Each output line is pipe-separated, with
        // the row id first; the tests compare against that id.
        const auto r = testsupport::runProgram(
            QStringLiteral("sqlite3"), {m_app.m_dataRoot.ComDat(QStringLiteral("GammaDecodeData.db")),
                                        QStringLiteral("SELECT rowid, Time, Depth, Cnt, Validate FROM Gamma")});
        return QString::fromUtf8(r.out);
    }
};

TEST_F(GammaListSheetsTest, ImportTakesOverTheRecordsAddedSinceTheLastExportOnce)
{
    for (int k = 0; k < 4; ++k)
        Add(k);
    const QString book = Path("list.xlsx");
    Answer({book, book, book});
    // Nothing exported since start-up: nothing is taken over.
    ASSERT_TRUE(ExportGammaListAll(m_app, Rows()));
    EXPECT_EQ(m_app.m_nGammaExportedCount, 4);
    EXPECT_EQ(m_app.m_bGammaImportKept, 0);
    // These three records (counts 20.3 to 22.3) arrive after the export.
    for (int k = 10; k < 13; ++k)
        Add(k);
    // The import gives the four sheet rows plus the three added since the export, seven in all, in
    // that order, and sets the take-over flag.
    ASSERT_TRUE(ImportGammaList(m_app));
    const std::vector<double> withNew{10.3, 11.3, 12.3, 13.3, 20.3, 21.3, 22.3};
    ASSERT_EQ(m_app.m_vecGammaData.size(), withNew.size());
    for (std::size_t i = 0; i < withNew.size(); ++i)
        EXPECT_FLOAT_EQ(m_app.m_vecGammaData[i].Cnt, static_cast<float>(withNew[i])) << i;
    EXPECT_EQ(m_app.m_bGammaImportKept, 1);
    // Each record carries its own new row.
    QStringList table = Table().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(table.size(), 7);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_TRUE(table[static_cast<int>(i)].startsWith(QString::number(m_app.m_vecGammaData[i].RowId) + u'|'));
    EXPECT_TRUE(table[0].contains(QStringLiteral("|2010-01-01 00:00:00|1000.5|10.3|1"))) << table[0].toStdString();
    // The same file again: the imported rows only, fewer than the table holds, on a Yes.
    m_messages.AddAnswer(true);
    ASSERT_TRUE(ImportGammaList(m_app));
    EXPECT_EQ(m_app.m_vecGammaData.size(), 4u);
    EXPECT_EQ(Table().count(QLatin1Char('\n')), 4);
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_EQ(m_messages.Entries()[0].kind, MessageKind::YesNoDefaultNo);
    m_messages.Clear();
    // A fresh start: no export, nothing taken over.
    m_app.m_nGammaExportedCount = 0;
    m_app.m_bGammaImportKept = 1;
    Add(20);
    Answer({book});
    m_messages.AddAnswer(true);
    ASSERT_TRUE(ImportGammaList(m_app));
    EXPECT_EQ(m_app.m_vecGammaData.size(), 4u);
    EXPECT_EQ(
        m_messages.Texts(),
        QStringList{QStringLiteral(
            "工作表中4行可导入，0行无法转换；现有gamma数据有5条记录。是否用4条记录替换现有gamma数据？")});
}

// A large import fills table Gamma a slice at a time, so that the window can turn
// its event loop between slices. A record that arrives between slices is kept:
// behind the imported ones when the import finishes, and stored anew when Cancel
// takes the import back, which leaves the records and the table as they were.
TEST_F(GammaListSheetsTest, ALargeImportGoesInSlicesAndCancelChangesNothing)
{
    for (int k = 0; k < 3; ++k)
        Add(k);
    // Twenty thousand records with counts cycling over 50 values. The lambda makes a new set for
    // each pass because each import takes its own.
    const auto sheet = [] {
        SheetRecords<GammaData> read;
        read.read.opened = true;
        for (int k = 0; k < 20000; ++k)
            read.records.push_back(Merged(100 + k % 50, 1, 1));
        return read;
    };
    // Each record has its own row, and the table no other.
    const auto rowsMatchTable = [this] {
        std::vector<qint64> table, records;
        for (const QString& row : Table().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            table.push_back(row.section(u'|', 0, 0).toLongLong());
        for (const GammaData& g : m_app.m_vecGammaData)
            records.push_back(g.RowId);
        std::sort(records.begin(), records.end());
        EXPECT_EQ(table, records);
    };
    const std::vector<double> before = Counts();

    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "finished");
        std::unique_ptr<SlicedWork> work = StartGammaListImport(m_app, sheet());
        ASSERT_TRUE(work);
        int slices = 0;
        // After the first slice a record arrives. On the cancel pass, Cancel comes after the
        // second slice.
        while (work->Next(ReadProgress())) {
            if (++slices == 1)
                Add(7); // arrives while the rows go in
            if (cancel && slices == 2) {
                work->Cancel();
                break;
            }
        }
        EXPECT_GE(slices, 2);
        // Once the work has ended, Next returns false. Changed reports true only when the import
        // finished.
        EXPECT_FALSE(work->Next(ReadProgress())); // nothing more once ended
        EXPECT_EQ(work->Changed(), !cancel);
        work.reset();
        if (cancel) {
            // After Cancel, the records are those from before plus the one that arrived between
            // slices, which was stored anew.
            std::vector<double> kept = before;
            kept.push_back(m_app.m_vecGammaData.back().Cnt);
            EXPECT_EQ(Counts(), kept);
        } else {
            // When finished, the 20000 imported records come first and the record that arrived
            // between slices comes last.
            ASSERT_EQ(m_app.m_vecGammaData.size(), 20001u);
            EXPECT_FLOAT_EQ(m_app.m_vecGammaData.front().Cnt, Merged(100, 1, 1).Cnt);
            EXPECT_FLOAT_EQ(m_app.m_vecGammaData.back().Cnt, Merged(7, 1, 1).Cnt);
        }
        rowsMatchTable();
    }
    // Neither pass asks a question or reports anything.
    EXPECT_TRUE(m_messages.Entries().empty()) << m_messages.Texts().join(u'\n').toStdString();
}

// Work let go before it ended (the window closed under it) is taken back as Cancel takes it.
TEST_F(GammaListSheetsTest, AnImportLetGoUnfinishedChangesNothing)
{
    for (int k = 0; k < 3; ++k)
        Add(k);
    const std::vector<double> before = Counts();
    const QString table = Table();
    SheetRecords<GammaData> read;
    read.read.opened = true;
    read.records.assign(20000, Merged(9, 1, 1));
    // The work is released after one slice without Cancel, and must restore both the records and
    // the table text exactly.
    std::unique_ptr<SlicedWork> work = StartGammaListImport(m_app, std::move(read));
    ASSERT_TRUE(work && work->Next(ReadProgress()));
    work.reset();
    EXPECT_EQ(Counts(), before);
    EXPECT_EQ(Table(), table);
}

TEST_F(GammaListSheetsTest, SheetsByLanguageAndValidityFromEachRowsOwnRecord)
{
    // Two records of the same second, one valid and one not.
    Add(0, 1);
    Add(1, 0);
    // The two records share one second, so each row's validity must come from its own record, not
    // from a match on time.
    m_app.m_vecGammaData[1].Time = m_app.m_vecGammaData[0].Time;
    struct Case {
        int language;
        GammaListSheet sheet;
        const char* name;
        const char* headings;
    };
    const Case cases[] = {
        {0, GammaListSheet::All, "gamma解码数据", "序号\t时间\t井深\tgamma脉冲计数\tgamma API\t采样周期\t状态\t有效位"},
        {1, GammaListSheet::All, "gammaDecodeData", "Num\tTime\tDepth\tgamma CPS\tgamma API\tSample Interval\tStatus\tValidation"},
        {0, GammaListSheet::Selected, "gamma历史数据", nullptr},
        {1, GammaListSheet::Selected, "gammaHistoryData", nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app.m_nLanguage = c.language;
        // Path takes a C string, so the numbered file name goes through UTF-8.
        const QString book = Path(QStringLiteral("sheet%1.xlsx").arg(n++).toUtf8().constData());
        Answer({book});
        if (c.sheet == GammaListSheet::All)
            ASSERT_TRUE(ExportGammaListAll(m_app, Rows()));
        else
            ASSERT_TRUE(ExportGammaListSelected(m_app, Rows()));
        const QStringList rows = openpyxlsheets::Read(book);
        ASSERT_EQ(rows.size(), 4);
        EXPECT_EQ(rows[0], QStringLiteral("SHEET\t") + QString::fromUtf8(c.name));
        if (c.headings) {
            EXPECT_EQ(rows[1], QString::fromUtf8(c.headings));
        }
        // The first record is valid and the second is not; this holds for both the full and the
        // selected sheet, in either language.
        EXPECT_TRUE(rows[2].endsWith(QStringLiteral("\tTRUE"))) << rows[2].toStdString();
        EXPECT_TRUE(rows[3].endsWith(QStringLiteral("\tFALSE"))) << rows[3].toStdString();
    }
    // The selected-rows export keeps the bookkeeping; with no row it says so.
    m_app.m_nGammaExportedCount = 7;
    Answer({Path("none.xlsx")});
    EXPECT_FALSE(ExportGammaListSelected(m_app, {}));
    EXPECT_EQ(LastMessage(), QStringLiteral("Have not selected data to be exported!"));
    EXPECT_EQ(m_app.m_nGammaExportedCount, 7);
}

// Export, then import, gives back every field of every row in both languages:
// the filter's marks, the states the list shows and counts finer than it shows.
TEST_F(GammaListSheetsTest, ExportThenImportGivesBackEveryField)
{
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        // Records, table and bookkeeping are reset each pass, so the import after the export takes
        // nothing over.
        m_app.m_vecGammaData.clear();
        ASSERT_TRUE(m_app.DeleteAllGammaRecords());
        m_app.m_nGammaExportedCount = 0;
        m_app.m_bGammaImportKept = 0;
        m_app.m_nLanguage = language;
        for (int k = 0; k < 4; ++k)
            Add(k, k); // validity codes 0 to 3
        // A count finer than the list shows, an API, a non-drilling state and the int32 extremes
        // all have to survive the round trip.
        m_app.m_vecGammaData[1].Cnt = 57.34f;
        m_app.m_vecGammaData[2].API = 123.456f;
        m_app.m_vecGammaData[3].State = 2;
        m_app.m_vecGammaData[0].Sample = std::numeric_limits<std::int32_t>::max();
        m_app.m_vecGammaData[1].Sample = std::numeric_limits<std::int32_t>::min();
        const std::vector<GammaData> before = m_app.m_vecGammaData;
        const QString book = Path(language ? "round_en.xlsx" : "round_zh.xlsx");
        Answer({book, book});
        ASSERT_TRUE(ExportGammaListAll(m_app, Rows()));
        ASSERT_TRUE(ImportGammaList(m_app));
        ASSERT_EQ(m_app.m_vecGammaData.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            const GammaData& a = before[i];
            const GammaData& b = m_app.m_vecGammaData[i];
            EXPECT_EQ(b.Validate, a.Validate) << i;
            EXPECT_EQ(b.State, a.State) << i;
            EXPECT_EQ(b.Time, a.Time) << i;
            EXPECT_EQ(b.Depth, a.Depth) << i;
            EXPECT_EQ(b.Cnt, a.Cnt) << i;
            EXPECT_EQ(b.API, a.API) << i;
            EXPECT_EQ(b.Sample, a.Sample) << i;
        }
        // The table stores the count as "57.34", not as a longer form from widening the float.
        EXPECT_TRUE(Table().contains(QStringLiteral("|57.34|"))) << Table().toStdString();
        // Table Gamma holds the intervals as they are, and gives them back so.
        std::vector<GammaDecodeData> rows;
        ASSERT_TRUE(m_app.LoadGammaRecords(&rows));
        ASSERT_EQ(rows.size(), before.size());
        EXPECT_EQ(rows[0].WholeSample(), 2147483647);
        EXPECT_EQ(rows[1].WholeSample(), -2147483647 - 1);
    }
}

TEST_F(GammaListSheetsTest, ImportReadsTheStatesTheListShowsAndSkipsRowsThatDoNotConvert)
{
    // Of the seven hand-written rows, three convert. "Drill in" and the Chinese word both read as
    // drilling. "yes" for validity reads as 0.
    m_app.m_nLanguage = 1;
    const QString book = Path("hand.xlsx");
    openpyxlsheets::Write(book, QStringLiteral("gammaDecodeData"),
                      {QStringLiteral("Num\tTime\tDepth\tgamma CPS\tgamma API\tSample Interval\tStatus\tValidation"),
                       QStringLiteral("0\t2026-03-01 08:00:00\t100.5\t12.345\t6.5\t16\tDrilling\tTRUE"),
                       QStringLiteral("1\t2026-03-01 08:00:04\t101.5\t12\t6\t16\tDrill in\tTRUE"),
                       QStringLiteral("2\t2026-03-01 08:00:08\t102.5\t12\t6\t16\t钻进\tyes"),
                       QStringLiteral("3\tnot a time\t103.5\t12\t6\t16\tDrilling\tTRUE"),
                       QStringLiteral("4\t2026-03-01 08:00:12\t-inf\t12\t6\t16\tDrilling\tTRUE"),
                       QStringLiteral("5\t2026-03-01 08:00:16\t104.5\tnan\t6\t16\tDrilling\tTRUE"),
                       QStringLiteral("6\t2026-03-01 08:00:20\t105.5\t12\t-1e39\t16\tDrilling\tTRUE")});
    Answer({book});
    ASSERT_TRUE(ImportGammaList(m_app));
    ASSERT_EQ(m_app.m_vecGammaData.size(), 3u);
    EXPECT_EQ(m_app.m_vecGammaData[0].State, 1);
    EXPECT_FLOAT_EQ(m_app.m_vecGammaData[0].Cnt, 12.345f);
    EXPECT_EQ(m_app.m_vecGammaData[1].State, 1); // "Drill in", as the English list shows drilling
    EXPECT_EQ(m_app.m_vecGammaData[2].State, 1);
    EXPECT_EQ(m_app.m_vecGammaData[2].Validate, 0);
    // Four rows are skipped: a bad time, a "-inf" depth, a "nan" count and a "-1e39" API.
    EXPECT_TRUE(LastMessage().contains(QStringLiteral("4 rows"))) << LastMessage().toStdString();
}

TEST_F(GammaListSheetsTest, AnImportThatCannotOpenItsSheetKeepsRecordsAndTable)
{
    for (int k = 0; k < 3; ++k)
        Add(k);
    const QString book = Path("zh.xlsx");
    Answer({book});
    // The workbook is exported in the default run language. The run then switches to English, so
    // its sheet name no longer matches, and a 200-byte cut copy is tried as well.
    ASSERT_TRUE(ExportGammaListAll(m_app, Rows())); // the Chinese sheet
    Add(5);
    const QString tableBefore = Table();
    const std::vector<double> countsBefore = Counts();
    m_app.m_nLanguage = 1;
    const QString cut = Path("cut.xlsx");
    ASSERT_TRUE(writeAll(cut, readAll(book).left(200)));
    for (const QString& path : {book, cut}) {
        Answer({path});
        m_messages.Clear();
        EXPECT_FALSE(ImportGammaList(m_app));
        EXPECT_EQ(Table(), tableBefore);
        EXPECT_EQ(Counts(), countsBefore);
        // Both imports fail with one error and change neither the table nor the records, so the
        // take-over of record 5 still waits.
        EXPECT_EQ(m_app.m_bGammaImportKept, 0); // the take-over still waits
        ASSERT_EQ(m_messages.Texts().size(), 1);
        EXPECT_EQ(m_messages.Entries()[0].kind, MessageKind::Error);
    }
}

TEST(GammaPrintWalk, TvdAlongTheStationsAtDepthLessOffset)
{
    const auto station = [](float md, float inc, float azi) {
        CalcVeticalDepth s;
        s.MD = md;
        s.Inclination = inc;
        s.Azimuth = azi;
        return s;
    };
    struct Case {
        const char* what;
        std::vector<CalcVeticalDepth> stations;
        float offset;
        float depth;
        float tvd;
    };
    // With no stations, TVD equals depth and the offset is not applied (150 stays 150). With one
    // vertical station, the depth less the offset is used (150 becomes 145).
    const Case cases[] = {
        {"no stations: TVD = depth", {}, 5.0f, 150.0f, 150.0f},
        {"one vertical station, before it", {station(100, 0, 0)}, 0.0f, 50.0f, 50.0f},
        {"one vertical station, beyond it", {station(100, 0, 0)}, 0.0f, 150.0f, 150.0f},
        {"offset before the station", {station(100, 0, 0)}, 5.0f, 50.0f, 45.0f},
        {"offset beyond the last station", {station(100, 0, 0)}, 5.0f, 150.0f, 145.0f},
        {"horizontal beyond the last station", {station(100, 0, 0), station(200, 90, 0)}, 0.0f, 300.0f,
         100.0f + 200.0f / 3.14159265f},
        {"stations out of order", {station(200, 90, 0), station(100, 0, 0)}, 0.0f, 300.0f,
         100.0f + 200.0f / 3.14159265f},
        {"two stations at one depth", {station(100, 0, 0), station(100, 0, 0)}, 0.0f, 150.0f, 150.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The count (7) and validity (1) in this one-row input must be carried into the output
        // unchanged.
        const GammaPrintRow row{c.depth, 7.0f, 3.0f, 1};
        const std::vector<GammaData> set = GammaPrintSetOfRows({&row, 1}, c.stations, c.offset);
        ASSERT_EQ(set.size(), 1u);
        EXPECT_NEAR(set[0].TVD, c.tvd, 0.01f);
        EXPECT_EQ(set[0].Depth, c.depth);
        EXPECT_EQ(set[0].Validate, 1);
        EXPECT_EQ(set[0].Cnt, 7.0f);
    }
}

TEST_F(GammaListSheetsTest, SendToPrintTakesTheCellsAndTheRowsOwnValidity)
{
    Add(0, 1);
    Add(1, 0);
    std::vector<GammaListSheetRow> rows = Rows();
    // The print must take the count from the row's shown cell, not from the record, while validity
    // still comes from the record.
    rows[1].texts[3] = QStringLiteral("99.5"); // as shown after a rebuild
    m_app.m_fGammaSensorOffset = 0.0f;
    SendGammaListToPrint(m_app, rows);
    ASSERT_EQ(m_app.m_vecGammaPrint.size(), 2u);
    EXPECT_EQ(m_app.m_vecGammaPrint[1].Cnt, 99.5f);
    EXPECT_EQ(m_app.m_vecGammaPrint[1].Validate, 0);
    // With no station file and an offset of 0, the TVD equals the depth.
    EXPECT_EQ(m_app.m_vecGammaPrint[0].TVD, m_app.m_vecGammaPrint[0].Depth); // no station file
    EXPECT_EQ(m_app.m_bGammaPrintReady, 1);
    m_app.m_bGammaPrintReady = 0;
    // An empty row list still hands over an empty set and sets the ready flag again.
    SendGammaListToPrint(m_app, {});
    EXPECT_TRUE(m_app.m_vecGammaPrint.empty());
    EXPECT_EQ(m_app.m_bGammaPrintReady, 1);
}

} // namespace
