// Workbooks of the survey stations and the drill-string table: the sheet names
// and headings of both languages as openpyxl reads them, round trips, the
// refusal of an existing name and the imports that read nothing.
#include "depth/depthsheets.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Sheet names and every row as text, as openpyxl reads the workbook.
QJsonObject ReadWithOpenpyxl(const QString& path)
{
    // The script prints one JSON object: the workbook's sheet names and every row of its first
    // sheet, each cell turned into text and an empty cell into "", so the tests compare strings
    // whatever type openpyxl gives a cell.
    const QString script = QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(json.dumps({"sheets": wb.sheetnames,
                  "rows": [["" if v is None else str(v) for v in row] for row in wb.worksheets[0].iter_rows(values_only=True)]}))
)");
    // Runs python3 with the workbook path as sys.argv[1]. A failed run is reported, but the test
    // goes on. The empty output then parses to an empty object, so later checks fail on missing
    // keys instead of crashing.
    const auto r = testsupport::runProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out).object();
}

// Turns a JSON array into a string list. A value that is not an array gives an empty list, and an
// element that is not a string becomes an empty string.
QStringList Strings(const QJsonValue& v)
{
    QStringList out;
    for (const auto& e : v.toArray())
        out << e.toString();
    return out;
}

// The message each export is handed to return when its path already exists; the refusal test
// checks that this same text comes back.
const BilingualText kExists{QStringLiteral("请输入不同文件名!"), QStringLiteral("Please re-enter different file name!")};

class DepthSheetsTest : public ::testing::Test {
protected:
    // A file inside the fixture's own temporary folder, which goes away with the fixture, so every
    // test starts from an empty folder.
    QString Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir m_dir;
};

TEST_F(DepthSheetsTest, StationExportHasTheSheetAndHeadingsOfTheLanguage)
{
    struct Case {
        int language;
        const char* sheet;
        QStringList headings;
    } cases[] = {
        {0, "井深测斜数据", {QStringLiteral("测深"), QStringLiteral("井斜"), QStringLiteral("方位")}},
        {1, "Depth_MD_data", {QStringLiteral("MD"), QStringLiteral("Tilt"), QStringLiteral("Azimuth")}},
    };
    // The values are written with two decimals, so 1200.5 shows as "1200.50" and 181.3 as "181.30"
    // in the cells read back.
    const std::vector<CalcVeticalDepth> stations{{1200.5f, 3.25f, 181.3f}, {1230.0f, 4.0f, 182.0f}};
    for (const Case& c : cases) {
        const QString path = m_dir.filePath(QStringLiteral("stations%1.xlsx").arg(c.language));
        // An export returns no message on success, hence ASSERT_FALSE; a returned message means it
        // refused.
        ASSERT_FALSE(DepthSheets::ExportStations(path, stations, c.language, kExists));
        const QJsonObject book = ReadWithOpenpyxl(path);
        EXPECT_EQ(Strings(book["sheets"]), QStringList{QString::fromUtf8(c.sheet)});
        const QJsonArray rows = book["rows"].toArray();
        // One heading row, then one row per station.
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(Strings(rows[0]), c.headings);
        EXPECT_EQ(Strings(rows[1]), (QStringList{"1200.50", "3.25", "181.30"}));
        EXPECT_EQ(Strings(rows[2]), (QStringList{"1230.00", "4.00", "182.00"}));

        // The import uses the language of the export, because the sheet is looked up by that
        // language's name.
        const auto back = DepthSheets::ImportStations(path, c.language);
        ASSERT_FALSE(back.failure);
        ASSERT_EQ(back.rows.size(), 2u);
        EXPECT_FLOAT_EQ(back.rows[0].Azimuth, 181.3f);
        EXPECT_FLOAT_EQ(back.rows[1].MD, 1230.0f);
    }
}

TEST_F(DepthSheetsTest, AnExistingNameIsRefusedAndLeftUntouched)
{
    const QString path = Path("there.xlsx");
    ASSERT_TRUE(testsupport::writeAll(path, "not a workbook"));
    // A drill-table export onto a path that already holds other bytes must return the given
    // message and leave those bytes as they were.
    const auto refused = DepthSheets::ExportDrillTable(path, {{1, QStringLiteral("1"), 9.5f, 9.5f, 19.5f}}, 1, kExists);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, kExists);
    EXPECT_EQ(testsupport::readAll(path), QByteArray("not a workbook"));
}

TEST_F(DepthSheetsTest, DrillTableRoundTripKeepsFlagsNumbersAndLengths)
{
    // Flags 0, 1 and 2, a number in Chinese, an empty number and zero lengths, so the round trip
    // also covers empty text and zeros.
    const std::vector<ZJTableCell> table{{0, QStringLiteral("钻杆1号"), 9.5f, 59.5f, 69.5f},
                                         {1, QStringLiteral("A-2"), 9.25f, 68.75f, 78.75f},
                                         {2, QString(), 10.0f, 0.0f, 0.0f}};
    for (int language : {0, 1}) {
        const QString path = m_dir.filePath(QStringLiteral("drill%1.xlsx").arg(language));
        ASSERT_FALSE(DepthSheets::ExportDrillTable(path, table, language, kExists));
        const QJsonObject book = ReadWithOpenpyxl(path);
        // The expected sheet name and headings come from DepthSheets' own tables, so each
        // language's writer is held to them.
        EXPECT_EQ(Strings(book["sheets"]).value(0), DepthSheets::kDrillSheet.For(language));
        EXPECT_EQ(Strings(book["rows"].toArray()[0]), DepthSheets::DrillHeadings(language));
        EXPECT_EQ(Strings(book["rows"].toArray()[1]), (QStringList{"0", "钻杆1号", "9.50", "59.50", "69.50"}));
        const auto back = DepthSheets::ImportDrillTable(path, language);
        ASSERT_FALSE(back.failure);
        // Every field of every row must come back equal, including the empty number of the third
        // row.
        EXPECT_EQ(back.rows, table);
    }
}

TEST_F(DepthSheetsTest, ImportsThatReadNothingSayWhy)
{
    const QString english = Path("english.xlsx");
    // An empty table written in English (language 1); the imports below read in language 0 and so
    // find no sheet of their name.
    ASSERT_FALSE(DepthSheets::ExportDrillTable(english, {}, 1, kExists));
    ASSERT_TRUE(testsupport::writeAll(Path("broken.xlsx"), "PK\x03\x04 broken"));
    struct Case {
        QString path;
        const char* why;
    } cases[] = {
        {english, "has no sheet"},              // written in English, read in Chinese
        {Path("broken.xlsx"), "cannot be read"},
        {Path("missing.xlsx"), "does not exist"},
    };
    for (const Case& c : cases) {
        const auto drill = DepthSheets::ImportDrillTable(c.path, 0);
        ASSERT_TRUE(drill.failure) << c.why;
        // Only the English text is checked for the reason; the Chinese text must merely be
        // present.
        EXPECT_TRUE(drill.failure->en.contains(QLatin1String(c.why))) << drill.failure->en.toStdString();
        EXPECT_FALSE(drill.failure->zh.isEmpty());
        EXPECT_TRUE(drill.rows.empty());
        // The station import fails on the same three files.
        EXPECT_TRUE(DepthSheets::ImportStations(c.path, 0).failure) << c.why;
    }
}

TEST_F(DepthSheetsTest, AHeaderOnlySheetGivesNoRows)
{
    const QString path = Path("empty.xlsx");
    // With no stations the sheet holds only its headings; reading it succeeds with no rows instead
    // of failing.
    ASSERT_FALSE(DepthSheets::ExportStations(path, {}, 0, kExists));
    const auto back = DepthSheets::ImportStations(path, 0);
    EXPECT_FALSE(back.failure);
    EXPECT_TRUE(back.rows.empty());
}

// What the workbook reader hands out for a time, a boolean or a missing cell is
// text too: none of them, nor words, a decimal comma or a number beyond a float
// or the well, makes a station or a joint.
TEST(DepthSheetCells, RowsConvertOnlyFromNumbers)
{
    // From these cases: a depth from -20000 to 20000 is taken, surrounding spaces and exponent
    // notation are accepted, and "20000.01", "-20001", a comma decimal, time or boolean text, nan,
    // inf, an out-of-range value and a short row are refused.
    const struct {
        QStringList cells;
        bool converts;
    } stations[] = {
        {{"1200.5", "3.25", "181.3"}, true},
        {{" -20000 ", "0", "0"}, true},
        {{"1.2e3", "-0", "359.99"}, true},
        {{"abc", "3", "181"}, false},
        {{"", "3", "181"}, false},
        {{"1200", "12:00:00", "181"}, false},
        {{"1200", "3", "TRUE"}, false},
        {{"1200,5", "3", "181"}, false},
        {{"nan", "3", "181"}, false},
        {{"3.4e38", "3", "181"}, false},
        {{"20000.01", "3", "181"}, false},
        {{"-20001", "3", "181"}, false},
        {{"1200", "inf", "181"}, false},
        {{"1200", "3", "1e39"}, false},
        {{"1200", "3"}, false}, // a missing cell
    };
    for (const auto& c : stations) {
        const std::optional<CalcVeticalDepth> s = DepthSheets::StationFromCells(c.cells);
        EXPECT_EQ(s.has_value(), c.converts) << c.cells.join(u'|').toStdString();
    }
    // An accepted station keeps the three cell values in their order.
    const auto s = DepthSheets::StationFromCells({"1200.5", "3.25", "181.3"});
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, (CalcVeticalDepth{1200.5f, 3.25f, 181.3f}));

    // From these cases: the flag must be a whole number from 0 to 2, and "1.0" counts as 1. The
    // number cell is kept as text even when it looks numeric, such as "12.5", and an empty one
    // stays empty. A missing, non-numeric or out-of-range length refuses the row.
    const struct {
        QStringList cells;
        std::optional<ZJTableCell> joint;
    } joints[] = {
        {{"0", "钻杆1号", "9.50", "59.50", "69.50"},
         ZJTableCell{0, QStringLiteral("钻杆1号"), 9.5f, 59.5f, 69.5f}},
        {{"1.0", "", "9.25", "68.75", "78.75"}, ZJTableCell{1, QString(), 9.25f, 68.75f, 78.75f}},
        {{"2", "12.5", "10", "0", "0"}, ZJTableCell{2, QStringLiteral("12.5"), 10.0f, 0.0f, 0.0f}},
        {{"", "A", "9.5", "59.5", "69.5"}, std::nullopt},  // no flag
        {{"√", "A", "9.5", "59.5", "69.5"}, std::nullopt}, // the grid's mark, not the sheet's
        {{"3", "A", "9.5", "59.5", "69.5"}, std::nullopt},
        {{"1.5", "A", "9.5", "59.5", "69.5"}, std::nullopt},
        {{"-1", "A", "9.5", "59.5", "69.5"}, std::nullopt},
        {{"0", "A", "---", "59.5", "69.5"}, std::nullopt},
        {{"0", "A", "9.5", "", "69.5"}, std::nullopt},
        {{"0", "A", "9.5", "59.5", "12:00:00"}, std::nullopt},
        {{"0", "A", "9,5", "59.5", "69.5"}, std::nullopt},
        {{"0", "A", "9.5", "FALSE", "69.5"}, std::nullopt},
        {{"0", "A", "9.5", "59.5", "NaN"}, std::nullopt},
        {{"0", "A", "9.5", "59.5", "3.4e38"}, std::nullopt},
        {{"0", "A", "9.5", "59.5"}, std::nullopt}, // a missing cell
    };
    // The result is compared as an optional, so a refused row must give nullopt and an accepted
    // one must match in every field.
    for (const auto& c : joints)
        EXPECT_EQ(DepthSheets::DrillRowFromCells(c.cells), c.joint) << c.cells.join(u'|').toStdString();
}

} // namespace
