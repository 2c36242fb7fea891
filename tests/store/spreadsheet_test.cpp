#include "store/spreadsheet.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

// Runs a Python snippet with openpyxl; its standard output is returned.
QByteArray RunPython(const QString& script, const QStringList& args = {})
{
    QStringList all{QStringLiteral("-c"), script};
    all += args;
    const auto r = testsupport::runProgram(kPython, all);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.out;
}

// Every sheet of a workbook as openpyxl sees it: {"sheets": [names],
// "cells": {name: [[ "type:value", ... ], ...]}}.
QJsonObject DumpWithOpenpyxl(const QString& path)
{
    const QString script = QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames, "cells": {}}
for ws in wb.worksheets:
    out["cells"][ws.title] = [[("%s:%s" % (type(v).__name__, v)) if v is not None else "" for v in row]
                              for row in ws.iter_rows(values_only=True)]
print(json.dumps(out))
)");
    return QJsonDocument::fromJson(RunPython(script, {path})).object();
}

QStringList Strings(const QJsonValue& v)
{
    QStringList out;
    for (const auto& e : v.toArray())
        out.append(e.toString());
    return out;
}

std::vector<QStringList> ReadAllRows(CSpreadSheet& sheet)
{
    // As the importers do: row 1 by the current row, then every row by number.
    std::vector<QStringList> rows;
    for (long i = 1; i <= sheet.GetTotalRows(); ++i) {
        QStringList cells;
        EXPECT_TRUE(sheet.ReadRow(cells, i == 1 ? 0 : i)) << i;
        rows.push_back(cells);
    }
    return rows;
}

const QStringList kGammaTitles{"序号", "时间", "井深", "gamma脉冲计数", "gamma API", "采样周期", "状态", "有效位"};

class SpreadSheetTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(SpreadSheetTest, ExportOpensInOpenpyxlWithTextCells)
{
    const QString file = Path("gamma.xlsx");
    {
        CSpreadSheet sheet(file, "gamma解码数据", true);
        EXPECT_EQ(sheet.GetOpenStatus(), CSpreadSheet::OpenStatus::NoFile);
        sheet.BeginTransaction();
        ASSERT_TRUE(sheet.AddHeaders(kGammaTitles));
        ASSERT_TRUE(sheet.AddRow({"0", "2026-12-13 08:30:00", "1234.567", "88.5", "45.2", "20", "钻进", "TRUE"}));
        // Cells that look like numbers, quotes, markup and an empty cell stay text.
        ASSERT_TRUE(sheet.AddRow({"007", "a \"b\" <c> & 'd'", "", "1e3", " ", "-0", " 非钻进", "FALSE"}));
        EXPECT_FALSE(QFile::exists(file)) << "nothing is written before the commit";
        ASSERT_TRUE(sheet.Commit()) << sheet.GetLastError().toStdString();
    }
    // The other language's sheet goes into the same workbook beside it.
    {
        CSpreadSheet sheet(file, "gammaDecodeData", true);
        EXPECT_EQ(sheet.GetOpenStatus(), CSpreadSheet::OpenStatus::NoSheet);
        sheet.BeginTransaction();
        ASSERT_TRUE(sheet.AddHeaders({"Num", "Time"}));
        ASSERT_TRUE(sheet.AddRow({"0", "2026-12-13 08:30:00"}));
        ASSERT_TRUE(sheet.Commit()) << sheet.GetLastError().toStdString();
    }

    const QJsonObject book = DumpWithOpenpyxl(file);
    EXPECT_EQ(Strings(book["sheets"]), QStringList({"gamma解码数据", "gammaDecodeData"}));
    const QJsonArray rows = book["cells"].toObject()["gamma解码数据"].toArray();
    ASSERT_EQ(rows.size(), 3);
    QStringList titles;
    for (const auto& t : kGammaTitles)
        titles.append("str:" + t);
    EXPECT_EQ(Strings(rows[0]), titles);
    EXPECT_EQ(Strings(rows[1]), QStringList({"str:0", "str:2026-12-13 08:30:00", "str:1234.567", "str:88.5",
                                             "str:45.2", "str:20", "str:钻进", "str:TRUE"}));
    EXPECT_EQ(Strings(rows[2]), QStringList({"str:007", "str:a \"b\" <c> & 'd'", "", "str:1e3", "str: ", "str:-0",
                                             "str: 非钻进", "str:FALSE"}));
    EXPECT_EQ(Strings(book["cells"].toObject()["gammaDecodeData"].toArray()[1]),
              QStringList({"str:0", "str:2026-12-13 08:30:00"}));
}

TEST_F(SpreadSheetTest, ImportsOpenpyxlWorkbookRowByRow)
{
    const QString file = Path("made.xlsx");
    RunPython(QStringLiteral(R"(
import datetime, sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Notes"
ws["A1"] = "other"
ws = wb.create_sheet("DrillTable")
ws.append(["Flag", "Drill Number", "Single length", "Drill length", "Depth"])
ws.append([1, "DP-01", 9.5, 59.5, 1234.567])
ws.append([True, "  padded  ", None, "x\"y", datetime.datetime(2026, 12, 13, 8, 30, 20)])
ws["A5"] = "钻进"  # row 4 is left out
ws["C5"] = 0.1 + 0.2
wb.save(sys.argv[1])
)"),
              {file});

    // The sheet name is matched as the spreadsheet programs match it.
    CSpreadSheet sheet(file, "drilltable", true);
    ASSERT_EQ(sheet.GetOpenStatus(), CSpreadSheet::OpenStatus::Opened) << sheet.GetLastError().toStdString();
    const std::vector<QStringList> expected{
        {"Flag", "Drill Number", "Single length", "Drill length", "Depth"},
        {"1", "DP-01", "9.5", "59.5", "1234.567"},
        {"TRUE", "  padded  ", "", "x\"y", "2026-12-13 08:30:20"},
        {"", "", "", "", ""},
        {"钻进", "", "0.3", "", ""},
    };
    EXPECT_EQ(sheet.GetTotalRows(), 5);
    EXPECT_EQ(ReadAllRows(sheet), expected);
}

TEST_F(SpreadSheetTest, ImportsLegacyXlsRowByRow)
{
    const QString fixture = QStringLiteral(HXMWD_SOURCE_DIR "/tests/store/fixtures/legacy.xls");
    const QByteArray before = testsupport::readAll(fixture);
    {
        CSpreadSheet sheet(fixture, "gamma解码数据", true);
        ASSERT_EQ(sheet.GetOpenStatus(), CSpreadSheet::OpenStatus::Opened) << sheet.GetLastError().toStdString();
        const std::vector<QStringList> expected{
            kGammaTitles,
            {"0", "2026-12-13 08:30:00", "1234.567", "88.5", "45.2", "20", "钻进", "TRUE"},
            {"1", "2026-12-13 08:30:20", "1234.75", "", "", "20", " 非钻进", "FALSE"},
            {"", "", "", "", "", "", "", ""},
            {"3", "", "", "", "", "", "", "TRUE"},
        };
        EXPECT_EQ(ReadAllRows(sheet), expected);
    }
    EXPECT_EQ(testsupport::readAll(fixture), before) << "reading with backup on left the workbook as it was";

    // A commit into a legacy workbook keeps its sheets and writes the .xlsx format.
    const QString copy = Path("copy.xls");
    ASSERT_TRUE(QFile::copy(fixture, copy));
    {
        CSpreadSheet sheet(copy, "Depth_Data", true);
        sheet.BeginTransaction();
        ASSERT_TRUE(sheet.AddHeaders({"Time", "MD"}));
        ASSERT_TRUE(sheet.AddRow({"2026-12-13 08:30:00", "12.000"}));
        ASSERT_TRUE(sheet.Commit()) << sheet.GetLastError().toStdString();
    }
    CSpreadSheet drill(copy, "DrillTable", false);
    ASSERT_TRUE(drill.IsOpen());
    QStringList cells;
    ASSERT_TRUE(drill.ReadRow(cells, 2));
    EXPECT_EQ(cells, QStringList({"1", "DP-01", "9.50", "59.50", "69.50"}));
    CSpreadSheet depth(copy, "Depth_Data", false);
    ASSERT_TRUE(depth.ReadRow(cells, 2));
    EXPECT_EQ(cells, QStringList({"2026-12-13 08:30:00", "12.000"}));
}

TEST(SpreadSheet, ReadsHandWrittenPackages)
{
    // Stored parts, an absolute relationship target, a namespace prefix, rich
    // text with a phonetic run, date styles, cells without references.
    const QString file = QStringLiteral(HXMWD_SOURCE_DIR "/tests/store/fixtures/prefixed.xlsx");
    const struct {
        QString sheet;
        std::vector<QStringList> rows;
    } cases[] = {
        {"Sheet1",
         {{"Time", "a b", "", "", "", "", ""},
          {"", "", "", "", "", "", ""},
          {"2026-12-13 12:00:00", "", "TRUE", "<x>", "", "f", "2023-03-15"}}},
        {"S2", {{"1.5"}}},
    };
    for (const auto& c : cases) {
        CSpreadSheet sheet(file, c.sheet, false);
        ASSERT_TRUE(sheet.IsOpen()) << c.sheet.toStdString();
        EXPECT_EQ(ReadAllRows(sheet), c.rows) << c.sheet.toStdString();
    }
}

TEST_F(SpreadSheetTest, RefusesWhatItCannotOpenAndLeavesTheFileAlone)
{
    const QString book = Path("book.xlsx");
    {
        CSpreadSheet sheet(book, "DrillTable", true);
        sheet.BeginTransaction();
        sheet.AddHeaders({"Flag", "Drill Number"});
        sheet.AddRow({"1", "DP-01"});
        ASSERT_TRUE(sheet.Commit());
    }
    const QString garbage = Path("garbage.xlsx");
    testsupport::writeAll(garbage, "this is no workbook");
    const QString truncated = Path("truncated.xlsx");
    testsupport::writeAll(truncated, testsupport::readAll(book).left(200));
    const QString legacy = Path("damaged.xls");
    testsupport::writeAll(legacy, testsupport::readAll(HXMWD_SOURCE_DIR "/tests/store/fixtures/legacy.xls").left(1024));

    const struct {
        QString file;
        QString sheet;
        CSpreadSheet::OpenStatus status;
    } cases[] = {
        {book, "钻具表", CSpreadSheet::OpenStatus::NoSheet},
        {Path("none.xlsx"), "DrillTable", CSpreadSheet::OpenStatus::NoFile},
        {garbage, "DrillTable", CSpreadSheet::OpenStatus::Unreadable},
        {truncated, "DrillTable", CSpreadSheet::OpenStatus::Unreadable},
        {legacy, "DrillTable", CSpreadSheet::OpenStatus::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QByteArray before = testsupport::readAll(c.file);
        {
            CSpreadSheet sheet(c.file, c.sheet, true);
            EXPECT_EQ(sheet.GetOpenStatus(), c.status);
            EXPECT_FALSE(sheet.IsOpen());
            EXPECT_FALSE(sheet.GetOpenMessage(0).isEmpty());
            EXPECT_TRUE(sheet.GetOpenMessage(1).contains(QFileInfo(c.file).fileName()));
            EXPECT_EQ(sheet.GetTotalRows(), 0);
            QStringList cells;
            EXPECT_FALSE(sheet.ReadRow(cells, 0));
            if (c.status == CSpreadSheet::OpenStatus::Unreadable) {
                // A workbook it could not read is never replaced by what it holds.
                sheet.BeginTransaction();
                sheet.AddHeaders({"Flag"});
                EXPECT_FALSE(sheet.Commit());
            }
        }
        EXPECT_EQ(testsupport::readAll(c.file), before);
        EXPECT_EQ(QFile::exists(c.file), !before.isEmpty());
    }
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4) << "no temporary file is left";
}

TEST_F(SpreadSheetTest, ExportingAgainAppendsToTheSheetAndKeepsABackup)
{
    const QString file = Path("again.xlsx");
    RunPython(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Notes"
ws.append(["kept", 42, 1.5, True])
ws = wb.create_sheet("DrillTable")
ws.append(["Flag", "Drill Number"])
ws.append(["1", "DP-01"])
wb.save(sys.argv[1])
)"),
              {file});

    CSpreadSheet sheet(file, "DrillTable", true);
    ASSERT_TRUE(sheet.IsOpen());
    sheet.BeginTransaction();
    EXPECT_FALSE(sheet.AddHeaders({"Flag", "Drill Number"}));
    EXPECT_EQ(sheet.GetLastError(), "Duplicate header row field:Flag\n");
    ASSERT_TRUE(sheet.AddRow({"2", "DP-02"}));
    ASSERT_TRUE(sheet.Commit());
    // A second commit does not overwrite the backup with the new rows.
    ASSERT_TRUE(sheet.AddRow({"0", "DP-03"}));

    const QJsonObject book = DumpWithOpenpyxl(file);
    EXPECT_EQ(Strings(book["sheets"]), QStringList({"Notes", "DrillTable", "CSpreadSheetBackup"}));
    const QJsonObject cells = book["cells"].toObject();
    EXPECT_EQ(Strings(cells["Notes"].toArray()[0]), QStringList({"str:kept", "int:42", "float:1.5", "bool:True"}));
    const QJsonArray drill = cells["DrillTable"].toArray();
    ASSERT_EQ(drill.size(), 4);
    EXPECT_EQ(Strings(drill[2]), QStringList({"str:2", "str:DP-02"}));
    EXPECT_EQ(Strings(drill[3]), QStringList({"str:0", "str:DP-03"}));
    const QJsonArray backup = cells["CSpreadSheetBackup"].toArray();
    ASSERT_EQ(backup.size(), 2);
    EXPECT_EQ(Strings(backup[1]), QStringList({"str:1", "str:DP-01"}));
}

TEST_F(SpreadSheetTest, WorkbookRowRules)
{
    const QString file = Path("RULES.XLS"); // an upper-case name is a workbook too
    CSpreadSheet sheet(file, "DrillTable", false);
    sheet.BeginTransaction();
    EXPECT_FALSE(sheet.AddRow({"1"}));
    EXPECT_EQ(sheet.GetLastError(), "No header row. Add header row first\n");
    EXPECT_FALSE(sheet.AddHeaders({"a", "b", "a"}));
    EXPECT_EQ(sheet.GetLastError(), "Duplicate header row field:a\n");
    ASSERT_TRUE(sheet.AddHeaders({"a", "b", "c"}));
    EXPECT_FALSE(sheet.AddRow({"1", "2", "3", "4"}));
    EXPECT_EQ(sheet.GetLastError(), "Number of columns to be added cannot be greater than the number of fields\n");
    ASSERT_TRUE(sheet.AddRow({"1", "2"}));
    ASSERT_TRUE(sheet.AddRow({"x", "y", "z"}, 5));
    ASSERT_TRUE(sheet.AddRow({"i"}, 2));                // inserted before row 2
    ASSERT_TRUE(sheet.AddRow({"r", "s", "t"}, 3, true)); // replaces the old row 2
    EXPECT_FALSE(sheet.AddRow({"late"}, CSpreadSheet::kMaxRows + 1));
    ASSERT_TRUE(sheet.Commit());

    CSpreadSheet back(file, "DrillTable", false);
    const std::vector<QStringList> expected{
        {"a", "b", "c"}, {"i", "", ""}, {"r", "s", "t"}, {" ", " ", " "}, {" ", " ", " "}, {"x", "y", "z"},
    };
    EXPECT_EQ(ReadAllRows(back), expected);
    QStringList cells;
    EXPECT_FALSE(back.ReadRow(cells, 7));
    EXPECT_EQ(back.GetLastError(), "Desired row is greater than total number of rows in spreadsheet\n");
    // Reading on from the current row stops after the last one.
    ASSERT_TRUE(back.ReadRow(cells, 6));
    EXPECT_FALSE(back.ReadRow(cells));
}

TEST_F(SpreadSheetTest, DelimitedTextRows)
{
    const QString file = Path("table.csv");
    testsupport::writeAll(file, "\"a\",\"b\"\r\na,b\n\"a\"\r\n\"x\",\"\xd6\xd0\xce\xc4\",\"z\"\r\n");
    {
        CSpreadSheet sheet(file, ",", true);
        ASSERT_TRUE(sheet.IsOpen());
        const std::vector<QStringList> expected{{"a", "b"}, {"a", "b"}, {"a"}, {"x", "中文", "z"}};
        EXPECT_EQ(ReadAllRows(sheet), expected);
        // Opening with backup writes the file as read beside it.
        EXPECT_EQ(testsupport::readAll(file + ".bak"),
                  QByteArray("\"a\",\"b\"\r\na,b\r\n\"a\"\r\n\"x\",\"\xd6\xd0\xce\xc4\",\"z\"\r\n"));
    }

    // Row 5 on a sheet of 2 rows and 3 columns adds two rows of empty cells.
    const QString small = Path("small.txt");
    testsupport::writeAll(small, "\"h1\";\"h2\";\"h3\"\r\n\"1\";\"2\";\"3\"\r\n");
    CSpreadSheet sheet(small, ";", false);
    ASSERT_TRUE(sheet.AddRow({"5"}, 5));
    EXPECT_EQ(sheet.GetTotalRows(), 5);
    EXPECT_EQ(testsupport::readAll(small),
              "\"h1\";\"h2\";\"h3\"\r\n\"1\";\"2\";\"3\"\r\n\"\";\"\";\"\"\r\n\"\";\"\";\"\"\r\n\"5\"\r\n");
}

} // namespace
