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
    const QString script = QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(json.dumps({"sheets": wb.sheetnames,
                  "rows": [["" if v is None else str(v) for v in row] for row in wb.worksheets[0].iter_rows(values_only=True)]}))
)");
    const auto r = testsupport::runProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out).object();
}

QStringList Strings(const QJsonValue& v)
{
    QStringList out;
    for (const auto& e : v.toArray())
        out << e.toString();
    return out;
}

const BilingualText kExists{QStringLiteral("请输入不同文件名!"), QStringLiteral("Please re-enter different file name!")};

class DepthSheetsTest : public ::testing::Test {
protected:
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
    const std::vector<CalcVeticalDepth> stations{{1200.5f, 3.25f, 181.3f}, {1230.0f, 4.0f, 182.0f}};
    for (const Case& c : cases) {
        const QString path = m_dir.filePath(QStringLiteral("stations%1.xlsx").arg(c.language));
        ASSERT_FALSE(DepthSheets::ExportStations(path, stations, c.language, kExists));
        const QJsonObject book = ReadWithOpenpyxl(path);
        EXPECT_EQ(Strings(book["sheets"]), QStringList{QString::fromUtf8(c.sheet)});
        const QJsonArray rows = book["rows"].toArray();
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(Strings(rows[0]), c.headings);
        EXPECT_EQ(Strings(rows[1]), (QStringList{"1200.50", "3.25", "181.30"}));
        EXPECT_EQ(Strings(rows[2]), (QStringList{"1230.00", "4.00", "182.00"}));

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
    const auto refused = DepthSheets::ExportDrillTable(path, {{1, QStringLiteral("1"), 9.5f, 9.5f, 19.5f}}, 1, kExists);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, kExists);
    EXPECT_EQ(testsupport::readAll(path), QByteArray("not a workbook"));
}

TEST_F(DepthSheetsTest, DrillTableRoundTripKeepsFlagsNumbersAndLengths)
{
    const std::vector<ZJTableCell> table{{0, QStringLiteral("钻杆1号"), 9.5f, 59.5f, 69.5f},
                                         {1, QStringLiteral("A-2"), 9.25f, 68.75f, 78.75f},
                                         {2, QString(), 10.0f, 0.0f, 0.0f}};
    for (int language : {0, 1}) {
        const QString path = m_dir.filePath(QStringLiteral("drill%1.xlsx").arg(language));
        ASSERT_FALSE(DepthSheets::ExportDrillTable(path, table, language, kExists));
        const QJsonObject book = ReadWithOpenpyxl(path);
        EXPECT_EQ(Strings(book["sheets"]).value(0), DepthSheets::kDrillSheet.For(language));
        EXPECT_EQ(Strings(book["rows"].toArray()[0]), DepthSheets::DrillHeadings(language));
        EXPECT_EQ(Strings(book["rows"].toArray()[1]), (QStringList{"0", "钻杆1号", "9.50", "59.50", "69.50"}));
        const auto back = DepthSheets::ImportDrillTable(path, language);
        ASSERT_FALSE(back.failure);
        EXPECT_EQ(back.rows, table);
    }
}

TEST_F(DepthSheetsTest, ImportsThatReadNothingSayWhy)
{
    const QString english = Path("english.xlsx");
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
        EXPECT_TRUE(drill.failure->en.contains(QLatin1String(c.why))) << drill.failure->en.toStdString();
        EXPECT_FALSE(drill.failure->zh.isEmpty());
        EXPECT_TRUE(drill.rows.empty());
        EXPECT_TRUE(DepthSheets::ImportStations(c.path, 0).failure) << c.why;
    }
}

TEST_F(DepthSheetsTest, AHeaderOnlySheetGivesNoRows)
{
    const QString path = Path("empty.xlsx");
    ASSERT_FALSE(DepthSheets::ExportStations(path, {}, 0, kExists));
    const auto back = DepthSheets::ImportStations(path, 0);
    EXPECT_FALSE(back.failure);
    EXPECT_TRUE(back.rows.empty());
}

TEST(DepthSheetCells, FlagsAreWholeNumbersAndNoNumberGivesZero)
{
    const struct {
        const char* text;
        int integer;
        float number;
    } cases[] = {{"2", 2, 2.0f}, {"1.00", 1, 1.0f}, {" 2.7 ", 2, 2.7f}, {"", 0, 0.0f},
                 {"abc", 0, 0.0f}, {"---", 0, 0.0f}, {"1e40", 0, 0.0f}};
    for (const auto& c : cases) {
        EXPECT_EQ(DepthSheets::CellInteger(QString::fromUtf8(c.text)), c.integer) << c.text;
        EXPECT_FLOAT_EQ(DepthSheets::CellNumber(QString::fromUtf8(c.text)), c.number) << c.text;
    }
}

} // namespace
