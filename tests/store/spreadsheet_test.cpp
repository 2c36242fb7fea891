/*
 * Tests CSpreadSheet's reading and writing of .xlsx workbooks, legacy .xls files and delimited
 * text files, each inside a temporary folder. Results are checked both through CSpreadSheet and
 * through openpyxl, which the system Python interpreter runs from small scripts. The helpers build
 * packages, dump cells as "type:value" strings, or diff zip entries, and hand their results back
 * as JSON. The usual order in a test is: construct on a path with a sheet name (a delimiter for
 * text files), check the open status, call BeginTransaction, add headers and then rows, Commit,
 * and finally reopen or dump the file. Cases that set memory limits, environment variables or
 * permissions run in a child process, so those settings stay out of the test runner.
 */
#include "../depth/sidefilecases.h"
#include "base/binaryfile.h"
#include "filesizelimit.h"
#include "memorylimit.h"
#include "store/spreadsheet.h"
#include "store/spreadsheetcell.h"
#include "store/xlsxbookwriter.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <malloc.h>

namespace {

// A fixed interpreter path: every openpyxl-based check needs python3 with openpyxl installed
// there. Without it, RunPython's exit-code expectation fails.
const QString kPython = QStringLiteral("/usr/bin/python3");

// Runs a Python snippet with openpyxl; its standard output is returned.
QByteArray RunPython(const QString& script, const QStringList& args = {})
{
    // With -c, Python runs the script text and receives the extra arguments as sys.argv[1:], which
    // is how the scripts read sys.argv[1] and beyond.
    QStringList all{QStringLiteral("-c"), script};
    all += args;
    const auto r = testsupport::runProgram(kPython, all);
    // EXPECT rather than ASSERT: a failing script records its standard error but still returns
    // whatever it printed. That output is usually empty and parses to an empty JSON object further
    // on.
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
    // Output that is not valid JSON gives a null document, whose object() is empty. Later lookups
    // then yield empty lists and the comparisons fail rather than crash. None is dumped as "", so
    // an empty cell differs from a text cell " ", which reads "str: ".
    return QJsonDocument::fromJson(RunPython(script, {path})).object();
}

// Non-string elements become empty strings, and a value that is not an array gives an empty list.
QStringList Strings(const QJsonValue& v)
{
    QStringList out;
    for (const auto& e : v.toArray())
        out.append(e.toString());
    return out;
}

// Any row that fails to read is still pushed, with whatever ReadRow left in it, so the row count
// of the result always equals GetTotalRows.
std::vector<QStringList> ReadAllRows(CSpreadSheet& sheet)
{
    // As the importers do: row 1 by the current row, then every row by number.
    std::vector<QStringList> rows;
    // GetTotalRows is asked again on every pass. Rows 1..N are read, and a sheet with no rows
    // returns an empty vector.
    for (long i = 1; i <= sheet.GetTotalRows(); ++i) {
        QStringList cells;
        // Row 1 is requested as 0, so the result matches only if a freshly opened sheet's current
        // row is its first row.
        EXPECT_TRUE(sheet.ReadRow(cells, i == 1 ? 0 : i)) << i;
        rows.push_back(cells);
    }
    return rows;
}

// Writes a small package by hand: one sheet "Data" whose <sheetData> holds
// what the Python expression argv[2] makes; argv[3] is the workbook's namespace.
const QString kHandPackage = QStringLiteral(R"(
import sys, zipfile
path, body, ns = sys.argv[1], eval(sys.argv[2]), sys.argv[3]
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>')
    z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % rel)
    z.writestr("xl/workbook.xml", '<?xml version="1.0"?><workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>' % (ns, rel))
    z.writestr("xl/_rels/workbook.xml.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/></Relationships>' % rel)
    z.writestr("xl/worksheets/sheet1.xml", '<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>' + body + '</sheetData></worksheet>')
)");
// The usual main namespace, passed to kHandPackage as argv[3].
// RefusesACommitThatWouldLoseOtherSheets passes a different one to get a workbook the writer will
// not touch.
const QString kMainNamespace = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");

// Which entries of two packages differ: {"changed", "added", "removed"} (names)
// and "text": {name: [before, after]} for each changed entry other than sheets.
QJsonObject ComparePackages(const QString& before, const QString& after)
{
    // Entries are compared as bytes. Only the changed entries outside worksheets are decoded as
    // UTF-8 into "text", so a changed non-text part outside worksheets would make the script fail.
    return QJsonDocument::fromJson(RunPython(QStringLiteral(R"(
import json, sys, zipfile
a, b = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])
ea = {n: a.read(n) for n in a.namelist()}
eb = {n: b.read(n) for n in b.namelist()}
changed = sorted(n for n in ea if n in eb and ea[n] != eb[n])
print(json.dumps({"changed": changed, "added": sorted(n for n in eb if n not in ea),
                  "removed": sorted(n for n in ea if n not in eb),
                  "text": {n: [ea[n].decode(), eb[n].decode()] for n in changed if "worksheets" not in n}}))
)"),
                                               {before, after}))
        .object();
}

// Every entry of a package but its creation time, for comparing two exports.
QJsonObject PackageEntries(const QString& path)
{
    // Each entry is decoded as UTF-8 and keyed by name. QJsonObject keeps its keys sorted, so
    // comparing keys() compares the two entry sets regardless of zip order.
    return QJsonDocument::fromJson(RunPython(QStringLiteral(R"(
import json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(json.dumps({n: z.read(n).decode() for n in z.namelist() if n != "docProps/core.xml"}))
)"),
                                               {path}))
        .object();
}

// Bytes the allocator hands out now (0 where the allocator cannot tell).
std::size_t HeapInUse()
{
    // mallinfo2 reports size_t fields, so large heaps do not wrap as mallinfo's int fields can.
    // uordblks is the total of allocated bytes.
    return mallinfo2().uordblks;
}

// Eight column titles, used both as the exported header and as the first row expected from the
// legacy .xls fixture.
const QStringList kGammaTitles{"序号", "时间", "井深", "gamma脉冲计数", "gamma API", "采样周期", "状态", "有效位"};

// Each test gets a fresh QTemporaryDir, which is removed with the fixture. Path() only joins a
// name into it and creates nothing.
class SpreadSheetTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// Writes a workbook from scratch, adds a second sheet to it, and checks through openpyxl that
// every cell was stored as text.
TEST_F(SpreadSheetTest, ExportOpensInOpenpyxlWithTextCells)
{
    const QString file = Path("gamma.xlsx");
    {
        // The third argument asks for a backup. The file does not exist yet, so the status is
        // NoFile, but the object can still collect rows and write them.
        CSpreadSheet sheet(file, "gamma解码数据", true);
        EXPECT_EQ(sheet.GetOpenStatus(), CSpreadSheet::OpenStatus::NoFile);
        // Rows added after BeginTransaction are only held until Commit, which is what the
        // existence check below relies on.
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
        // The file now exists without this sheet, so the status is NoSheet. Committing adds the
        // sheet after the existing one instead of replacing the file.
        CSpreadSheet sheet(file, "gammaDecodeData", true);
        EXPECT_EQ(sheet.GetOpenStatus(), CSpreadSheet::OpenStatus::NoSheet);
        sheet.BeginTransaction();
        ASSERT_TRUE(sheet.AddHeaders({"Num", "Time"}));
        ASSERT_TRUE(sheet.AddRow({"0", "2026-12-13 08:30:00"}));
        ASSERT_TRUE(sheet.Commit()) << sheet.GetLastError().toStdString();
    }

    const QJsonObject book = DumpWithOpenpyxl(file);
    // Sheet order shows the new sheet was appended and the first one kept.
    EXPECT_EQ(Strings(book["sheets"]), QStringList({"gamma解码数据", "gammaDecodeData"}));
    const QJsonArray rows = book["cells"].toObject()["gamma解码数据"].toArray();
    // Three rows: the header and the two rows added.
    ASSERT_EQ(rows.size(), 3);
    QStringList titles;
    for (const auto& t : kGammaTitles)
        titles.append("str:" + t);
    EXPECT_EQ(Strings(rows[0]), titles);
    EXPECT_EQ(Strings(rows[1]), QStringList({"str:0", "str:2026-12-13 08:30:00", "str:1234.567", "str:88.5",
                                             "str:45.2", "str:20", "str:钻进", "str:TRUE"}));
    // The empty cell comes back as "" (openpyxl saw no value), whereas " " stays a text cell "str:
    // ".
    EXPECT_EQ(Strings(rows[2]), QStringList({"str:007", "str:a \"b\" <c> & 'd'", "", "str:1e3", "str: ", "str:-0",
                                             "str: 非钻进", "str:FALSE"}));
    // Index 1 is the second sheet's only data row, under its two-column header.
    EXPECT_EQ(Strings(book["cells"].toObject()["gammaDecodeData"].toArray()[1]),
              QStringList({"str:0", "str:2026-12-13 08:30:00"}));
}

// The hidden files a killed export leaves beside its workbook go at the next
// export into the folder; other hidden files stay.
TEST_F(SpreadSheetTest, AnExportRemovesTheTemporariesOfAKilledOne)
{
    // The removed names start with a dot, continue with an .xlsx file name and end in one or two
    // suffixes. This holds even for ".depth.xlsx", although only gamma.xlsx is exported.
    const QStringList stale{".gamma.xlsx.a1B2c3", ".gamma.xlsx.a1B2c3.Zz9Yy8", ".depth.xlsx.QwErTy"};
    // Kept: a hidden name with no suffix, a hidden non-.xlsx name with a suffix, and an .xlsx name
    // with a suffix that is not hidden.
    const QStringList kept{".profile", ".notes.txt.abcdef", "depth.xlsx.QwErTy"};
    // Each file gets the same short content; only its name decides whether it is removed.
    for (const QString& name : stale + kept)
        ASSERT_TRUE(testsupport::writeAll(Path(name), "left over"));
    CSpreadSheet sheet(Path("gamma.xlsx"), "Sheet1", true);
    sheet.BeginTransaction();
    ASSERT_TRUE(sheet.AddHeaders({"A"}));
    ASSERT_TRUE(sheet.Commit()) << sheet.GetLastError().toStdString();
    // The clean-up happens as part of the commit of an unrelated export.
    for (const QString& name : stale)
        EXPECT_FALSE(QFile::exists(Path(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFile::exists(Path(name))) << name.toStdString();
    EXPECT_TRUE(QFile::exists(Path("gamma.xlsx")));
}

// Builds a workbook with openpyxl whose values are ints, floats, bools, None, text and a datetime,
// and reads it back through CSpreadSheet.
TEST_F(SpreadSheetTest, ImportsOpenpyxlWorkbookRowByRow)
{
    const QString file = Path("made.xlsx");
    // "Notes" is the first sheet, so DrillTable must be found by name. Row 4 is never written, and
    // C5 gets the float 0.1 + 0.2, which Python prints as 0.30000000000000004.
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
    // "drilltable" in lower case finds "DrillTable".
    ASSERT_EQ(sheet.GetOpenStatus(), CSpreadSheet::OpenStatus::Opened) << sheet.GetLastError().toStdString();
    // The int 1 reads "1", True reads "TRUE", None reads "", the datetime reads in yyyy-MM-dd
    // hh:mm:ss form, the missing row 4 reads as five empty cells (the header's width), and the
    // float sum reads "0.3". Short rows are padded to five cells.
    const std::vector<QStringList> expected{
        {"Flag", "Drill Number", "Single length", "Drill length", "Depth"},
        {"1", "DP-01", "9.5", "59.5", "1234.567"},
        {"TRUE", "  padded  ", "", "x\"y", "2026-12-13 08:30:20"},
        {"", "", "", "", ""},
        {"钻进", "", "0.3", "", ""},
    };
    // Five rows: the skipped row 4 counts, because row 5 follows it.
    EXPECT_EQ(sheet.GetTotalRows(), 5);
    EXPECT_EQ(ReadAllRows(sheet), expected);
}

TEST_F(SpreadSheetTest, ImportsLegacyXlsRowByRow)
{
    // A checked-in fixture found through the source-tree macro. It is only read here, and its
    // bytes are compared before and after.
    const QString fixture = QStringLiteral(HXMWD_SOURCE_DIR "/tests/store/fixtures/legacy.xls");
    const QByteArray before = testsupport::readAll(fixture);
    {
        CSpreadSheet sheet(fixture, "gamma解码数据", true);
        ASSERT_EQ(sheet.GetOpenStatus(), CSpreadSheet::OpenStatus::Opened) << sheet.GetLastError().toStdString();
        // The fourth row is entirely empty, and row 5 has only its first and last cells filled.
        const std::vector<QStringList> expected{
            kGammaTitles,
            {"0", "2026-12-13 08:30:00", "1234.567", "88.5", "45.2", "20", "钻进", "TRUE"},
            {"1", "2026-12-13 08:30:20", "1234.75", "", "", "20", " 非钻进", "FALSE"},
            {"", "", "", "", "", "", "", ""},
            {"3", "", "", "", "", "", "", "TRUE"},
        };
        EXPECT_EQ(ReadAllRows(sheet), expected);
    }
    // Opening with backup and reading, with no commit, must leave the .xls byte for byte as it
    // was.
    EXPECT_EQ(testsupport::readAll(fixture), before) << "reading with backup on left the workbook as it was";
    // Opened without backup. Row 2 is read directly by number, without reading row 1 first.
    CSpreadSheet drill(fixture, "DrillTable", false);
    QStringList cells;
    ASSERT_TRUE(drill.ReadRow(cells, 2));
    // Numbers here come back with two decimals ("9.50"), unlike the openpyxl workbook above where
    // 9.5 read as "9.5".
    EXPECT_EQ(cells, QStringList({"1", "DP-01", "9.50", "59.50", "69.50"}));
}

// A plain TEST with no temporary folder: it only reads a checked-in fixture.
TEST(SpreadSheet, ReadsHandWrittenPackages)
{
    // Stored parts, an absolute relationship target, a namespace prefix, rich
    // text with a phonetic run, date styles, cells without references.
    const QString file = QStringLiteral(HXMWD_SOURCE_DIR "/tests/store/fixtures/prefixed.xlsx");
    // Each case names a sheet and every row expected from it. Sheet1's rows are seven cells wide,
    // and S2 holds a single cell.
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
        // Opened without backup so the fixture is never written.
        CSpreadSheet sheet(file, c.sheet, false);
        ASSERT_TRUE(sheet.IsOpen()) << c.sheet.toStdString();
        EXPECT_EQ(ReadAllRows(sheet), c.rows) << c.sheet.toStdString();
    }
}

// For each file it cannot open, checks the status, both messages, empty reads, and that the file
// stays as it was.
TEST_F(SpreadSheetTest, RefusesWhatItCannotOpenAndLeavesTheFileAlone)
{
    // A valid book made by an export, used as the source for the NoSheet case and for the
    // truncated copy.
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
    // The first 200 bytes of a valid workbook, so the file looks like a zip at first but is cut
    // short.
    testsupport::writeAll(truncated, testsupport::readAll(book).left(200));
    const QString legacy = Path("damaged.xls");
    // The first 1024 bytes of the legacy fixture.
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
        // For the missing file, readAll gives empty bytes, which the last two checks use to
        // require that it still does not exist.
        const QByteArray before = testsupport::readAll(c.file);
        {
            CSpreadSheet sheet(c.file, c.sheet, true);
            EXPECT_EQ(sheet.GetOpenStatus(), c.status);
            EXPECT_FALSE(sheet.IsOpen());
            // Message 0 must say something, and message 1 must name the file, by its file name
            // only.
            EXPECT_FALSE(sheet.GetOpenMessage(0).isEmpty());
            EXPECT_TRUE(sheet.GetOpenMessage(1).contains(QFileInfo(c.file).fileName()));
            EXPECT_EQ(sheet.GetTotalRows(), 0);
            QStringList cells;
            EXPECT_FALSE(sheet.ReadRow(cells, 0));
            // Only an unreadable file is offered a commit here; the commit must fail instead of
            // replacing the damaged content with just a header.
            if (c.status == CSpreadSheet::OpenStatus::Unreadable) {
                // A workbook it could not read is never replaced by what it holds.
                sheet.BeginTransaction();
                sheet.AddHeaders({"Flag"});
                EXPECT_FALSE(sheet.Commit());
            }
        }
        EXPECT_EQ(testsupport::readAll(c.file), before);
        // True only where a file existed before: opening "none.xlsx" must not create it.
        EXPECT_EQ(QFile::exists(c.file), !before.isEmpty());
    }
    // Four files: book, garbage, truncated and damaged. none.xlsx was not made, and no temporary
    // remains.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4) << "no temporary file is left";
}

// Exports into a sheet that already has rows, checks that other sheets keep their types, and
// checks that a backup sheet is made once.
TEST_F(SpreadSheetTest, ExportingAgainAppendsToTheSheetAndKeepsABackup)
{
    const QString file = Path("again.xlsx");
    // "Notes" holds text, an int, a float and a bool; the dump below checks that the commit keeps
    // each type.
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
    // "Flag" is already in the existing header row, so adding the same headers fails with the
    // duplicate message, trailing newline included.
    EXPECT_FALSE(sheet.AddHeaders({"Flag", "Drill Number"}));
    EXPECT_EQ(sheet.GetLastError(), "Duplicate header row field:Flag\n");
    // The row is accepted anyway, because the sheet already has its header.
    ASSERT_TRUE(sheet.AddRow({"2", "DP-02"}));
    ASSERT_TRUE(sheet.Commit());
    // A second commit does not overwrite the backup with the new rows.
    ASSERT_TRUE(sheet.AddRow({"0", "DP-03"}));

    const QJsonObject book = DumpWithOpenpyxl(file);
    // The backup sheet is appended after the existing sheets under a fixed name.
    EXPECT_EQ(Strings(book["sheets"]), QStringList({"Notes", "DrillTable", "CSpreadSheetBackup"}));
    const QJsonObject cells = book["cells"].toObject();
    // The untouched sheet keeps int, float and bool values; only the target sheet's cells are
    // rewritten as text.
    EXPECT_EQ(Strings(cells["Notes"].toArray()[0]), QStringList({"str:kept", "int:42", "float:1.5", "bool:True"}));
    const QJsonArray drill = cells["DrillTable"].toArray();
    ASSERT_EQ(drill.size(), 4);
    EXPECT_EQ(Strings(drill[2]), QStringList({"str:2", "str:DP-02"}));
    EXPECT_EQ(Strings(drill[3]), QStringList({"str:0", "str:DP-03"}));
    const QJsonArray backup = cells["CSpreadSheetBackup"].toArray();
    ASSERT_EQ(backup.size(), 2);
    EXPECT_EQ(Strings(backup[1]), QStringList({"str:1", "str:DP-01"}));

    // Exporting once more keeps the first backup.
    {
        // A new object with backup asked again. Its AddRow, outside a transaction, writes at once,
        // and the backup sheet must not be taken anew.
        CSpreadSheet again(file, "DrillTable", true);
        ASSERT_TRUE(again.IsOpen());
        ASSERT_TRUE(again.AddRow({"3", "DP-04"}));
    }
    const QJsonObject later = DumpWithOpenpyxl(file)["cells"].toObject();
    EXPECT_EQ(later["DrillTable"].toArray().size(), 5);
    // The backup still holds the header and DP-01 only, not the rows added since.
    EXPECT_EQ(later["CSpreadSheetBackup"].toArray(), backup);
}

// Checks the header and row rules and the row numbering for a workbook that does not exist yet.
TEST_F(SpreadSheetTest, WorkbookRowRules)
{
    const QString file = Path("RULES.XLS"); // an upper-case name is a workbook too
    CSpreadSheet sheet(file, "DrillTable", false);
    sheet.BeginTransaction();
    // Rows need a header first; the message is checked verbatim.
    EXPECT_FALSE(sheet.AddRow({"1"}));
    EXPECT_EQ(sheet.GetLastError(), "No header row. Add header row first\n");
    // Duplicates inside the list itself are refused too, not only duplicates against an existing
    // header.
    EXPECT_FALSE(sheet.AddHeaders({"a", "b", "a"}));
    EXPECT_EQ(sheet.GetLastError(), "Duplicate header row field:a\n");
    ASSERT_TRUE(sheet.AddHeaders({"a", "b", "c"}));
    // Four cells against three fields is refused, while fewer cells are padded.
    EXPECT_FALSE(sheet.AddRow({"1", "2", "3", "4"}));
    EXPECT_EQ(sheet.GetLastError(), "Number of columns to be added cannot be greater than the number of fields\n");
    ASSERT_TRUE(sheet.AddRow({"1", "2"}));
    // Row 5 while the sheet has rows 1 and 2: rows 3 and 4 are made as gap rows.
    ASSERT_TRUE(sheet.AddRow({"x", "y", "z"}, 5));
    // Inserting at 2 shifts {"1","2"} to row 3, the gap rows to 4 and 5, and x,y,z to 6.
    ASSERT_TRUE(sheet.AddRow({"i"}, 2));                // inserted before row 2
    // Row 3 is now the shifted {"1","2"}, which r,s,t replaces. The result is a,b,c / i / r,s,t /
    // gap / gap / x,y,z.
    ASSERT_TRUE(sheet.AddRow({"r", "s", "t"}, 3, true)); // replaces the old row 2
    // One past the last row a sheet can hold is refused.
    EXPECT_FALSE(sheet.AddRow({"late"}, CSpreadSheet::kMaxRows + 1));
    ASSERT_TRUE(sheet.Commit());

    CSpreadSheet back(file, "DrillTable", false);
    // Gap rows hold a single space in every column, whereas the short inserted row is padded with
    // empty cells.
    const std::vector<QStringList> expected{
        {"a", "b", "c"}, {"i", "", ""}, {"r", "s", "t"}, {" ", " ", " "}, {" ", " ", " "}, {"x", "y", "z"},
    };
    EXPECT_EQ(ReadAllRows(back), expected);
    QStringList cells;
    // Six rows in all, so row 7 fails with the message checked next.
    EXPECT_FALSE(back.ReadRow(cells, 7));
    EXPECT_EQ(back.GetLastError(), "Desired row is greater than total number of rows in spreadsheet\n");
    // Reading on from the current row stops after the last one.
    ASSERT_TRUE(back.ReadRow(cells, 6));
    EXPECT_FALSE(back.ReadRow(cells));
}

// Reads a file that mixes quoting and line ends, then extends a short text file past its end.
TEST_F(SpreadSheetTest, DelimitedTextRows)
{
    const QString file = Path("table.csv");
    // Quoted and unquoted fields, LF and CRLF line ends, and a field of non-ASCII bytes that the
    // reader must decode into the expected text.
    testsupport::writeAll(file, "\"a\",\"b\"\r\na,b\n\"a\"\r\n\"x\",\"\xd6\xd0\xce\xc4\",\"z\"\r\n");
    {
        // For a text file, the sheet-name argument carries the field delimiter.
        CSpreadSheet sheet(file, ",", true);
        ASSERT_TRUE(sheet.IsOpen());
        // Quoted and unquoted fields read the same.
        const std::vector<QStringList> expected{{"a", "b"}, {"a", "b"}, {"a"}, {"x", "中文", "z"}};
        EXPECT_EQ(ReadAllRows(sheet), expected);
        // Opening with backup writes the file as read beside it.
        EXPECT_EQ(testsupport::readAll(file + ".bak"),
                  QByteArray("\"a\",\"b\"\r\na,b\r\n\"a\"\r\n\"x\",\"\xd6\xd0\xce\xc4\",\"z\"\r\n"));
    }

    // Row 5 on a sheet of 2 rows and 3 columns adds two rows of empty cells.
    const QString small = Path("small.txt");
    // A semicolon-delimited file with a header and one row, opened without backup.
    testsupport::writeAll(small, "\"h1\";\"h2\";\"h3\"\r\n\"1\";\"2\";\"3\"\r\n");
    CSpreadSheet sheet(small, ";", false);
    // Outside a transaction the row is written at once. The gap rows 3 and 4 get one empty quoted
    // field per header column, while row 5 gets only its own single field.
    ASSERT_TRUE(sheet.AddRow({"5"}, 5));
    EXPECT_EQ(sheet.GetTotalRows(), 5);
    EXPECT_EQ(testsupport::readAll(small),
              "\"h1\";\"h2\";\"h3\"\r\n\"1\";\"2\";\"3\"\r\n\"\";\"\";\"\"\r\n\"\";\"\";\"\"\r\n\"5\"\r\n");
}

// A text sheet holds what a workbook's sheet can. Beyond that it is refused with
// a message in each language, in bounded memory, and left as it is (no backup).
TEST_F(SpreadSheetTest, TextSheetsBeyondWhatASheetHoldsAreRefused)
{
    // resize on a new file makes a sparse file of that size, so the big cases cost no disk and are
    // all zero bytes.
    const auto sized = [this](const char* name, qint64 bytes) {
        QFile f(Path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(bytes)); // sparse: costs no disk
        return f.fileName();
    };
    // 2 << 30 is 2147483648 bytes, far beyond the text cap named in the message.
    const QString big = sized("big.csv", qint64{2} << 30);
    // One byte past kSheetMaxTextBytes, which the messages give as 536870912.
    const QString overCap = sized("over.txt", static_cast<qint64>(kSheetMaxTextBytes) + 1);
    // Zero bytes with no newline, so the whole file is one line, three bytes longer than the row
    // cap of 16777216.
    const QString longLine = sized("line.csv", static_cast<qint64>(kSheetMaxRowBytes) + 3);
    const QString manyRows = Path("rows.csv");
    // kMaxRows + 1 newlines give 1048577 empty lines, one past the 1048576 rows a sheet holds.
    ASSERT_TRUE(testsupport::writeAll(manyRows, QByteArray(CSpreadSheet::kMaxRows + 1, '\n')));
    const struct {
        QString file;
        QString zh;
        QString en;
    } cases[] = {
        {big, "有2147483648字节，超过此类文件最多可容纳的536870912字节，未读取！",
         "holds 2147483648 bytes, more than the 536870912 bytes this file can hold; it was not read!"},
        {overCap, "有536870913字节", "holds 536870913 bytes"},
        {longLine, "中有一行超过一行最多可容纳的16777216字节，未读取！",
         "holds more than the 16777216 bytes a row can hold; it was not read!"},
        {manyRows, "超过工作表最多可容纳的1048576行，未读取！",
         "holds more than the 1048576 rows a sheet can hold; it was not read!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // The child first calls LimitMemoryToMore with 256 MiB (256u << 20), so reading a whole 2
        // GiB file into memory would fail there instead of passing.
        const QByteArray said = testsupport::runInChild(
            [] { LimitMemoryToMore(256u << 20); },
            [&] {
                CSpreadSheet sheet(c.file, ",", true);
                // The status number and both messages, joined by newlines. The parent's split into
                // exactly three parts therefore requires that neither message contains a newline.
                return QStringList{QString::number(static_cast<int>(sheet.GetOpenStatus())),
                                   sheet.GetOpenMessage(0), sheet.GetOpenMessage(1)}
                    .join(QLatin1Char('\n'))
                    .toUtf8();
            });
        const QStringList lines = QString::fromUtf8(said).split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 3) << said.toStdString();
        EXPECT_EQ(lines[0].toInt(), static_cast<int>(CSpreadSheet::OpenStatus::Unreadable));
        // The message must name the file by its native path, not only by its file name.
        EXPECT_TRUE(lines[1].contains(c.zh) && lines[1].contains(QDir::toNativeSeparators(c.file)))
            << lines[1].toStdString();
        EXPECT_TRUE(lines[2].contains(c.en)) << lines[2].toStdString();
        // A refused file gets no .bak.
        EXPECT_FALSE(QFile::exists(c.file + ".bak"));
    }
}

// A text file of exactly kMaxRows rows is accepted, read to its last row, and copied byte for byte
// as its backup.
TEST_F(SpreadSheetTest, AFullTextSheetIsReadAndWrittenBackAsItsBackup)
{
    const QString full = Path("full.csv");
    QByteArray rows;
    // Every row is already quoted and ends in CRLF, the form the backup is written in, so the
    // backup can equal the input exactly.
    for (long r = 1; r <= CSpreadSheet::kMaxRows; ++r)
        rows += "\"" + QByteArray::number(r) + "\"\r\n";
    ASSERT_TRUE(testsupport::writeAll(full, rows));
    CSpreadSheet sheet(full, ",", true);
    ASSERT_TRUE(sheet.IsOpen()) << sheet.GetOpenMessage(1).toStdString();
    EXPECT_EQ(sheet.GetTotalRows(), CSpreadSheet::kMaxRows);
    QStringList cells;
    ASSERT_TRUE(sheet.ReadRow(cells, CSpreadSheet::kMaxRows));
    // The last row holds its own number, so kMaxRows is 1048576 here.
    EXPECT_EQ(cells, QStringList{"1048576"});
    EXPECT_TRUE(testsupport::readAll(full + ".bak") == rows);
    // A text sheet takes no row beyond those, as a workbook does not.
    EXPECT_FALSE(sheet.AddRow({"more"}));
}

// A commit that cannot write its file (writes past the size limit fail as on a
// full disk) says why in the chosen language, not in a writer library's words,
// and says the old file is left only where there was one; nothing else is left.
TEST_F(SpreadSheetTest, ACommitThatCannotWriteSaysWhyAndWhetherAnOldFileStays)
{
    // Four runs: a workbook and a text file, each written as a new file and over an existing one.
    for (const char* name : {"book.xlsx", "text.csv"}) {
        for (const bool old : {false, true}) {
            SCOPED_TRACE(std::string(name) + (old ? " over an old file" : " as a new file"));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString file = dir.filePath(QLatin1String(name));
            if (old) {
                // A one-header file committed first, so the failing commit has an old file to
                // leave alone.
                CSpreadSheet first(file, file.endsWith(".xlsx") ? QStringLiteral("Data") : QStringLiteral(","), false);
                first.BeginTransaction();
                ASSERT_TRUE(first.AddHeaders({"kept"}) && first.Commit());
            }
            const QByteArray before = old ? testsupport::readAll(file) : QByteArray();
            CSpreadSheet sheet(file, file.endsWith(".xlsx") ? QStringLiteral("Data") : QStringLiteral(","), false);
            sheet.BeginTransaction();
            ASSERT_TRUE(sheet.AddHeaders({"MD", "Tilt", "Azimuth"}, true));
            // 20000 rows: row r holds 1000 + r * 0.25 with two decimals, so r = 3 gives "1000.75".
            // That is far more than the 8192-byte limit allows.
            for (int r = 0; r < 20000; ++r)
                ASSERT_TRUE(sheet.AddRow({QString::number(1000.0 + r * 0.25, 'f', 2), "3.50", "181.25"}));
            {
                // The limit holds only inside this scope; it is lifted before the checks, so the
                // file reads below are unaffected.
                const FileSizeLimit full(8192);
                EXPECT_FALSE(sheet.Commit());
            }
            // The message differs by whether an old file existed: it is kept as it was, or no file
            // was made.
            const QString zh = old ? QStringLiteral("写入文件 %1 失败（超出文件大小限制），原文件保持原样！")
                                   : QStringLiteral("写入文件 %1 失败（超出文件大小限制），未生成文件！");
            const QString en = old ? QStringLiteral("Writing the file %1 failed (the file size limit is reached); the "
                                                    "old file is left as it was.")
                                   : QStringLiteral("Writing the file %1 failed (the file size limit is reached); no "
                                                    "file was made.");
            // The messages name the file by its file name, not its full path.
            EXPECT_EQ(sheet.GetCommitMessage(0), zh.arg(QLatin1String(name)));
            EXPECT_EQ(sheet.GetCommitMessage(1), en.arg(QLatin1String(name)));
            EXPECT_EQ(QFile::exists(file), old);
            if (old)
                EXPECT_EQ(testsupport::readAll(file), before);
            // The folder holds only the old file, or nothing at all: no temporary or partial file
            // remains.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                      old ? 1 : 0);
        }
    }
}

// An export whose temporary folder cannot take the new workbook's parts names that
// folder and why, as the imports do, not the file's disk; nothing is made.
TEST_F(SpreadSheetTest, AnExportWhoseTemporaryFolderCannotTakeItsPartsNamesThatFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString temporary = dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    // Read and execute only: the folder can be listed but nothing can be created in it.
    ASSERT_TRUE(QFile::setPermissions(temporary, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString file = dir.filePath(QStringLiteral("book.xlsx"));
    // Everything runs in a child, so the TMPDIR setting stays out of the test runner.
    const QByteArray said = testsupport::runInChild(testsupport::withoutFileModeOverride, [&] {
        qputenv("TMPDIR", QFile::encodeName(temporary));
        CSpreadSheet sheet(file, QStringLiteral("Data"), false);
        sheet.BeginTransaction();
        // Any step that succeeds, the commit above all, returns "committed", which makes the
        // comparison below fail.
        if (!sheet.AddHeaders({"MD", "Tilt"}, true) || !sheet.AddRow({"1000.00", "3.50"}) || sheet.Commit())
            return QByteArray("committed");
        return (sheet.GetCommitMessage(0) + QLatin1Char('\n') + sheet.GetCommitMessage(1)).toUtf8();
    });
    // Write permission is restored so the QTemporaryDir can remove the folder.
    ASSERT_TRUE(QFile::setPermissions(temporary, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner));
    // The temporary folder is named by its full path, the workbook by its file name.
    EXPECT_EQ(QString::fromUtf8(said),
              QStringLiteral("写入文件 book.xlsx 失败（临时文件夹%1无法存放工作簿的部件：只读或没有写入权限），未生成文件！\n"
                             "Writing the file book.xlsx failed (the temporary folder %1 cannot hold the workbook's "
                             "parts: read-only, or no permission to write); no file was made.")
                  .arg(temporary));
    EXPECT_FALSE(QFile::exists(file));
    // Only the temporary folder remains; no workbook or temporary sits beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("tmp")});
}

// What is no file is named for what it is, and never read: a FIFO would block.
TEST_F(SpreadSheetTest, ATextSheetThatIsNoFileIsNotRead)
{
    // Missing is skipped; every other spoil must be refused with exactly the text
    // UnreadableFileText gives for it.
    for (const depthtest::SpoilCase& c : depthtest::kSpoilCases) {
        if (c.spoil == depthtest::Spoil::Missing)
            continue;
        SCOPED_TRACE(c.name);
        const QString file = Path("sheet.csv");
        const QByteArray said = testsupport::runInChild(testsupport::withoutFileModeOverride, [&] {
            // An empty result means the spoil could not be set up, and it fails the expectation
            // below.
            if (!depthtest::SpoilFile(file, c.spoil, m_dir.path()))
                return QByteArray();
            const std::optional<BilingualText> why = UnreadableFileText(file);
            // "readable" means the spoil left an ordinary file, and it fails the expectation as
            // well.
            if (!why)
                return QByteArray("readable");
            CSpreadSheet sheet(file, ",", true);
            // "refused" needs three things: the Unreadable status, both messages equal to the
            // expected ones, and no .bak written.
            return QByteArray(sheet.GetOpenStatus() == CSpreadSheet::OpenStatus::Unreadable &&
                                      sheet.GetOpenMessage(0) == why->zh && sheet.GetOpenMessage(1) == why->en &&
                                      !QFileInfo::exists(file + ".bak")
                                  ? "refused"
                                  : "read");
        });
        EXPECT_EQ(said, "refused");
    }
}

// Commits into one sheet of a workbook, then checks that other sheets, styles and widths stay and
// that only the expected zip entries change.
TEST_F(SpreadSheetTest, CommitReplacesItsSheetAndCopiesEverythingElse)
{
    // Another sheet with a formula, bold text and a column width, and a
    // calculation chain as spreadsheet programs keep one.
    const QString made = Path("made.xlsx");
    // openpyxl builds the workbook, then the script rewrites the zip to add a calculation chain
    // part, its relationship and its content-type override.
    RunPython(QStringLiteral(R"py(
import sys, zipfile, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Notes"
ws["A1"], ws["A2"], ws["A3"] = 2, 3, "=SUM(A1:A2)"
ws["B1"] = "bold"
ws["B1"].font = Font(bold=True)
ws.column_dimensions["A"].width = 31
data = wb.create_sheet("Data")
data.append(["Flag", "Drill Number"])
data.append(["1", "DP-01"])
wb.save(sys.argv[1])
src = zipfile.ZipFile(sys.argv[1])
items = [(i, src.read(i.filename)) for i in src.infolist()]
src.close()
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for info, data in items:
        if info.filename == "xl/_rels/workbook.xml.rels":
            data = data.replace(b"</Relationships>", b'<Relationship Id="rId99" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/></Relationships>')
        if info.filename == "[Content_Types].xml":
            data = data.replace(b"</Types>", b'<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/></Types>')
        z.writestr(info, data)
    z.writestr("xl/calcChain.xml", '<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="A3" i="1"/></calcChain>')
)py"),
              {made});
    // The exact relationship inserted above, removed from the "before" text so it can be compared
    // with the committed text.
    const QByteArray calcRel = R"(<Relationship Id="rId99" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/>)";
    const QByteArray calcType = R"(<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/>)";
    // Prints what must survive the commit: sheet names, the formula, bold, column width, the Data
    // rows, and the backup rows if that sheet exists.
    const QString notesCheck = QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["Notes"]
print(json.dumps({"sheets": wb.sheetnames, "formula": ws["A3"].value, "bold": ws["B1"].font.b,
                  "width": ws.column_dimensions["A"].width,
                  "data": [[v for v in r] for r in wb["Data"].iter_rows(values_only=True)],
                  "backup": [[v for v in r] for r in wb["CSpreadSheetBackup"].iter_rows(values_only=True)]
                            if "CSpreadSheetBackup" in wb.sheetnames else []}))
)");

    struct Case {
        bool backup;
        QStringList added;
        QStringList changed;
        QStringList sheets;
    };
    // Without backup, only the content types, the workbook relationships and Data's part change.
    // With backup, workbook.xml also gains the new sheet and sheet3.xml is added.
    const Case cases[] = {
        {false, {}, {"[Content_Types].xml", "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet2.xml"}, {"Notes", "Data"}},
        {true,
         {"xl/worksheets/sheet3.xml"},
         {"[Content_Types].xml", "xl/_rels/workbook.xml.rels", "xl/workbook.xml", "xl/worksheets/sheet2.xml"},
         {"Notes", "Data", "CSpreadSheetBackup"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backup ? "with backup" : "without backup");
        const QString file = Path(c.backup ? "backup.xlsx" : "plain.xlsx");
        // Starts each case from a fresh copy of the same source.
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(made, file));
        {
            CSpreadSheet sheet(file, "Data", c.backup);
            ASSERT_TRUE(sheet.IsOpen());
            sheet.BeginTransaction();
            ASSERT_TRUE(sheet.AddRow({"2", "DP-02"}));
            ASSERT_TRUE(sheet.Commit()) << sheet.GetLastError().toStdString();
            // An empty message after a successful commit.
            EXPECT_TRUE(sheet.GetCommitMessage(1).isEmpty());
        }
        const QJsonObject diff = ComparePackages(made, file);
        // Both cases drop calcChain.xml.
        EXPECT_EQ(Strings(diff["removed"]), QStringList{"xl/calcChain.xml"});
        EXPECT_EQ(Strings(diff["added"]), c.added);
        EXPECT_EQ(Strings(diff["changed"]), c.changed);
        // The relationships and content types lose the calculation chain
        // and, with a backup, gain the new sheet; nothing else of them changes.
        const QJsonObject text = diff["text"].toObject();
        // For both text parts, "before" minus the calc chain line must equal "after", once the
        // backup's entry is taken out of "after".
        for (const auto& [part, removed] : {std::pair{"xl/_rels/workbook.xml.rels", calcRel}, {"[Content_Types].xml", calcType}}) {
            const QJsonArray pair = text[part].toArray();
            QByteArray before = pair[0].toString().toUtf8().replace(removed, "");
            QByteArray after = pair[1].toString().toUtf8();
            if (c.backup) {
                // The added element sits just before the closing root tag: in "...<X/></Types>",
                // closing is at "</Types>" and the "<" found before it starts "<X/>", which is
                // removed.
                const qsizetype closing = after.lastIndexOf("</");
                const qsizetype added = after.lastIndexOf("<", closing - 1);
                after.remove(added, closing - added);
            }
            EXPECT_EQ(after.toStdString(), before.toStdString()) << part;
        }

        const QJsonObject book = QJsonDocument::fromJson(RunPython(notesCheck, {file})).object();
        EXPECT_EQ(Strings(book["sheets"]), c.sheets);
        EXPECT_EQ(book["formula"].toString(), "=SUM(A1:A2)");
        EXPECT_TRUE(book["bold"].toBool());
        // openpyxl reads the width back as 31.0, so the exact float comparison holds.
        EXPECT_EQ(book["width"].toDouble(), 31.0);
        EXPECT_EQ(book["data"].toArray(),
                  QJsonDocument::fromJson(R"([["Flag","Drill Number"],["1","DP-01"],["2","DP-02"]])").array());
        if (c.backup) {
            EXPECT_EQ(book["backup"].toArray(),
                      QJsonDocument::fromJson(R"([["Flag","Drill Number"],["1","DP-01"]])").array());
        }
    }
}

// Commits into packages whose entry names differ only in case from the names their relationships
// use.
TEST_F(SpreadSheetTest, ACommitFindsEachPartWhateverTheCaseOfItsEntryName)
{
    // A package whose entry names differ in case from what its relationships and
    // content types name them, one part at a time; the zip lookups ignore case.
    const QString make = QStringLiteral(R"(
import sys, zipfile
path, workbook, rels, sheet, types, calc = sys.argv[1:]
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
pkg = "http://schemas.openxmlformats.org/package/2006/"
ct = "application/vnd.openxmlformats-officedocument.spreadsheetml."
def cell(r, c, t): return '<c r="%s%d" t="inlineStr"><is><t>%s</t></is></c>' % (c, r, t)
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr(types, '<Types xmlns="%scontent-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="%ssheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="%sworksheet+xml"/><Override PartName="/xl/calcChain.xml" ContentType="%scalcChain+xml"/></Types>' % (pkg, ct, ct, ct))
    z.writestr("_rels/.rels", '<Relationships xmlns="%srelationships"><Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % (pkg, rel))
    z.writestr(workbook, '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>' % (main, rel))
    z.writestr(rels, '<Relationships xmlns="%srelationships"><Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="%s/calcChain" Target="calcChain.xml"/></Relationships>' % (pkg, rel, rel))
    z.writestr(sheet, '<worksheet xmlns="%s"><sheetData><row r="1">%s%s</row><row r="2">%s%s</row></sheetData></worksheet>' % (main, cell(1, "A", "Flag"), cell(1, "B", "Name"), cell(2, "A", "1"), cell(2, "B", "DP-01")))
    z.writestr(calc, '<calcChain xmlns="%s"/>' % main)
)");
    // The entry names in lower case, and the content types as written.
    const QString entries = QStringLiteral(R"(
import json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = [n.lower() for n in z.namelist()]
types = [n for n in z.namelist() if n.lower() == "[content_types].xml"]
print(json.dumps({"names": names, "types": z.read(types[0]).decode() if len(types) == 1 else ""}))
)");
    const QStringList named{"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml",
                            "[Content_Types].xml", "xl/calcChain.xml"};
    const struct {
        // -1 keeps every name as written, giving the baseline case.
        int part; // which of `named` is spelt otherwise, or -1
        QString entry;
    } cases[] = {
        {-1, {}},
        {0, "XL/Workbook.xml"},
        {1, "xl/_rels/Workbook.xml.rels"},
        {2, "xl/Worksheets/Sheet1.xml"},
        {3, "[content_types].xml"},
        {4, "xl/CALCCHAIN.xml"},
    };
    const std::vector<QStringList> before{{"Flag", "Name"}, {"1", "DP-01"}};
    const std::vector<QStringList> after{{"Flag", "Name"}, {"1", "DP-01"}, {"2", "DP-02"}};
    for (const auto& c : cases) {
        QStringList names = named;
        if (c.part >= 0)
            names[c.part] = c.entry;
        SCOPED_TRACE(names.join(' ').toStdString());
        // Files are named case0..case5 from part + 1.
        const QString file = Path(QStringLiteral("case%1.xlsx").arg(c.part + 1));
        RunPython(make, QStringList{file} + names);
        {
            CSpreadSheet sheet(file, "Data", true);
            ASSERT_TRUE(sheet.IsOpen());
            sheet.BeginTransaction();
            ASSERT_TRUE(sheet.AddRow({"2", "DP-02"}));
            ASSERT_TRUE(sheet.Commit()) << sheet.GetLastError().toStdString();
        }
        CSpreadSheet data(file, "Data", false);
        // The data sheet has the new row, and the backup has the rows as they were before the
        // commit.
        EXPECT_EQ(ReadAllRows(data), after);
        CSpreadSheet backup(file, "CSpreadSheetBackup", false);
        EXPECT_EQ(ReadAllRows(backup), before);

        // Each part once; the calculation chain gone with its relationship and
        // content type; the backup sheet's part typed.
        const QJsonObject package = QJsonDocument::fromJson(RunPython(entries, {file})).object();
        // Names are lower-cased first, so a part written once under each spelling shows up as a
        // duplicate.
        QStringList lower = Strings(package["names"]);
        const qsizetype count = lower.size();
        lower.removeDuplicates();
        EXPECT_EQ(lower.size(), count);
        EXPECT_FALSE(lower.contains("xl/calcchain.xml"));
        const QString types = package["types"].toString();
        EXPECT_FALSE(types.contains("calcChain")) << types.toStdString();
        // The new backup sheet's part, sheet2, is given a content-type override.
        EXPECT_TRUE(types.contains(R"(PartName="/xl/worksheets/sheet2.xml")")) << types.toStdString();
    }
}

// Each file opens, but a commit into it would lose content, so it is refused with a reason in both
// languages.
TEST_F(SpreadSheetTest, RefusesACommitThatWouldLoseOtherSheets)
{
    const QString legacy = Path("old.xls");
    // A copy, so the checked-in fixture is never at risk.
    ASSERT_TRUE(QFile::copy(QStringLiteral(HXMWD_SOURCE_DIR "/tests/store/fixtures/legacy.xls"), legacy));
    const QString chart = Path("chart.xlsx");
    // A workbook whose sheet "Data" is a chart sheet, next to an ordinary sheet.
    RunPython(QStringLiteral(R"(
import sys, openpyxl
from openpyxl.chart import BarChart, Reference
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Notes"
ws["A1"] = 1
chart = BarChart()
chart.add_data(Reference(ws, min_col=1, min_row=1, max_row=1))
wb.create_chartsheet("Data").add_chart(chart)
wb.save(sys.argv[1])
)"),
              {chart});
    const QString strict = Path("strict.xlsx");
    // A hand-made package with one inline text cell "Flag" under a namespace other than
    // kMainNamespace.
    RunPython(kHandPackage,
              {strict, "'<row r=\"1\"><c t=\"inlineStr\"><is><t>Flag</t></is></c></row>'",
               "http://purl.oclc.org/ooxml/spreadsheetml/main"});

    const struct {
        QString file;
        QString sheet;
        QString reason; // in the English message
    } cases[] = {
        {legacy, "Depth_Data", ".xls"},
        {chart, "Data", "chart"},
        {strict, "Data", "transitional"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QByteArray before = testsupport::readAll(c.file);
        {
            CSpreadSheet sheet(c.file, c.sheet, true);
            // Either Opened or NoSheet is fine; only an unreadable file would stop the commit for
            // another reason.
            EXPECT_NE(sheet.GetOpenStatus(), CSpreadSheet::OpenStatus::Unreadable);
            sheet.BeginTransaction();
            // A sheet that did not open has no header, so one is added before the row.
            if (!sheet.IsOpen()) {
                ASSERT_TRUE(sheet.AddHeaders({"Flag"}));
            }
            ASSERT_TRUE(sheet.AddRow({"2"}));
            // The commit is refused for every case.
            EXPECT_FALSE(sheet.Commit());
            EXPECT_TRUE(sheet.GetCommitMessage(1).contains(c.reason)) << sheet.GetCommitMessage(1).toStdString();
            EXPECT_TRUE(sheet.GetCommitMessage(1).contains(QFileInfo(c.file).fileName()));
            EXPECT_TRUE(sheet.GetCommitMessage(0).contains(QStringLiteral("未写入")));
            // The writer's reason in Chinese too: no English words inside the Chinese sentence.
            EXPECT_FALSE(sheet.GetCommitMessage(0).contains(QRegularExpression(QStringLiteral("[A-Za-z]+ [A-Za-z]+"))))
                << sheet.GetCommitMessage(0).toStdString();
        }
        EXPECT_EQ(testsupport::readAll(c.file), before);
    }
    // Three files: the .xls copy, the chart book and the hand-made book.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3) << "no temporary file is left";
}

// Each package breaks one limit or one rule of order or nesting, and each must be refused as
// unreadable.
TEST_F(SpreadSheetTest, RowsAndCellsBeyondTheLimitsAreUnreadable)
{
    const struct {
        const char* what;
        const char* body; // Python expression for the <sheetData> content
    } cases[] = {
        {"row past the last row", R"('<row r="1048577"><c><v>1</v></c></row>')"},
        {"cell past column XFD", R"('<row r="1"><c r="XFE1"><v>1</v></c></row>')"},
        {"cell of 32,768 characters", R"('<row><c t="inlineStr"><is><t>' + 'x' * 32768 + '</t></is></c></row>')"},
        {"shared text too long", R"('<row><c><v>' + '9' * 140000 + '</v></c></row>')"},
        // 20 MB of text in one row, deflated to a few hundred KB.
        {"row of 20 MB", R"('<row>' + ('<c t="inlineStr"><is><t>' + 'x' * 20000 + '</t></is></c>') * 1000 + '</row>')"},
        {"rows out of order", R"('<row r="3"/><row r="2"/>')"},
        {"cells out of order", R"('<row><c r="C1"><v>1</v></c><c r="B1"><v>1</v></c></row>')"},
        {"cut short", R"('<row><c><v>1</v></c>')"},
        {"end tag not matching", R"('<row><c><v>1</c></v></row>')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same file name is rewritten for each case; the zip is opened with "w", which
        // replaces it.
        const QString file = Path("limits.xlsx");
        RunPython(kHandPackage, {file, QString::fromUtf8(c.body), kMainNamespace});
        // Backup is asked for, yet nothing may be written to an unreadable file.
        CSpreadSheet sheet(file, "Data", true);
        EXPECT_EQ(sheet.GetOpenStatus(), CSpreadSheet::OpenStatus::Unreadable);
        EXPECT_EQ(sheet.GetTotalRows(), 0);
        EXPECT_FALSE(sheet.GetOpenMessage(1).isEmpty());
        // The reader's reason in Chinese too: no English words inside the Chinese sentence.
        const QString zh = sheet.GetOpenMessage(0);
        // The reader's reason must be in Chinese too.
        EXPECT_FALSE(zh.contains(QRegularExpression(QStringLiteral("[A-Za-z]+ [A-Za-z]+")))) << zh.toStdString();
    }
}

// Reads a sheet whose only cells sit in the last column and checks that the heap grows with the
// cells, not the columns.
TEST_F(SpreadSheetTest, MemoryFollowsTheCellsNotTheirColumns)
{
    // One cell in the last column of each row: 3,000 rows that, joined
    // column by column, would take 49 MB.
    const QString file = Path("wide.xlsx");
    // Row i holds one cell "v<i>" at XFD, the 16384th column, for 3000 rows.
    RunPython(kHandPackage,
              {file,
               R"(''.join('<row r="%d"><c r="XFD%d" t="inlineStr"><is><t>v%d</t></is></c></row>' % (i, i, i) for i in range(1, 3001)))",
               kMainNamespace});
    const std::size_t before = HeapInUse();
    CSpreadSheet sheet(file, "Data", true);
    ASSERT_TRUE(sheet.IsOpen()) << sheet.GetOpenMessage(1).toStdString();
    // std::min keeps the unsigned difference from wrapping when the heap shrank: if the later
    // figure is smaller, the difference is 0. Growth must stay under 4 MiB.
    EXPECT_LT(HeapInUse() - std::min(before, HeapInUse()), 4u << 20);
    EXPECT_EQ(sheet.GetTotalRows(), 3000);
    QStringList cells;
    ASSERT_TRUE(sheet.ReadRow(cells, 3000));
    // A row read by number is expanded to all 16384 columns, so cell 0 is empty and the last cell
    // is "v3000".
    ASSERT_EQ(cells.size(), 16384);
    EXPECT_EQ(cells.back(), "v3000");
    EXPECT_TRUE(cells.front().isEmpty());
}

// Writes the same rows through CSpreadSheet and directly through XlsxBookWriter, requires
// identical packages, then reads everything back.
TEST_F(SpreadSheetTest, SheetPartIsWhatLibxlsxwriterWrites)
{
    // Cells that need escaping, white space kept, characters of every width,
    // control characters, empty cells and rows, and columns past Z.
    QStringList header;
    // 28 headers h0..h27, so the last columns are AA and AB.
    for (int c = 0; c < 28; ++c)
        header.append(QStringLiteral("h%1").arg(c));
    const std::vector<QStringList> rows{
        header,
        {" lead", "trail ", "\ttab", "line\nbreak", "a&b<c>d\"e'f", "\xe4\xb8\xad\xe6\x96\x87", "\xf0\x9f\x98\x80"},
        {QStringLiteral("\x01\x1f"), "x\x7f", "cr\r", "_x", "a_b", " ", "\n"},
        {"", "", ""},
        {"", "only the middle"},
        {QString(32767, QLatin1Char('x')), "last", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
         "", "", "", "", "", "", "", "", "AB"},
    };
    const QString ours = Path("ours.xlsx");
    const QString theirs = Path("theirs.xlsx");
    {
        CSpreadSheet sheet(ours, "T", false);
        sheet.BeginTransaction();
        ASSERT_TRUE(sheet.AddHeaders(rows.front()));
        for (std::size_t r = 1; r < rows.size(); ++r)
            ASSERT_TRUE(sheet.AddRow(rows[r]));
        // Row 9 while the sheet has 6 rows leaves gap rows 7 and 8.
        ASSERT_TRUE(sheet.AddRow({"after a gap"}, 9)); // rows 7 and 8 are filled with spaces
        ASSERT_TRUE(sheet.Commit()) << sheet.GetLastError().toStdString();
    }
    {
        // The reference is written cell by cell with zero-based row and column indices, empty
        // strings included.
        XlsxBookWriter book(theirs);
        ASSERT_TRUE(book.AddSheet("T"));
        auto write = [&book](std::uint32_t r, const QStringList& cells) {
            for (qsizetype c = 0; c < cells.size(); ++c)
                ASSERT_TRUE(book.WriteTextCell(r, static_cast<std::uint32_t>(c), cells[c].toStdString()));
        };
        for (std::size_t r = 0; r < rows.size(); ++r)
            write(static_cast<std::uint32_t>(r), rows[r]);
        // Zero-based rows 6 and 7 are sheet rows 7 and 8, each written as 28 spaces to match
        // CSpreadSheet's gap rows.
        for (std::uint32_t r = 6; r < 8; ++r)
            write(r, QStringList(28, " "));
        write(8, {"after a gap"});
        ASSERT_TRUE(book.Close()) << book.ErrorText().toStdString();
    }
    const QJsonObject a = PackageEntries(ours);
    const QJsonObject b = PackageEntries(theirs);
    // Same entries apart from core.xml, then the same text in each entry.
    EXPECT_EQ(a.keys(), b.keys());
    for (const QString& part : b.keys())
        EXPECT_EQ(a[part].toString().toStdString(), b[part].toString().toStdString()) << part.toStdString();

    // Read back, every cell is as written, including what libxlsxwriter
    // would have turned into something else (_xHHHH_ look-alikes, NUL).
    {
        CSpreadSheet sheet(ours, "T", false);
        sheet.BeginTransaction();
        // Strings that look like escape sequences, and a NUL, appended to the committed workbook
        // and expected back unchanged.
        ASSERT_TRUE(sheet.AddRow({"_x0041_", QString(QChar(0)) + "nul", "_X0041_x"}));
        ASSERT_TRUE(sheet.Commit());
    }
    CSpreadSheet back(ours, "T", false);
    std::vector<QStringList> expected;
    // Every row read back is padded with empty strings to the header's 28 columns.
    for (const QStringList& row : rows) {
        QStringList padded = row;
        while (padded.size() < 28)
            padded.append(QString());
        expected.push_back(padded);
    }
    expected.push_back(QStringList(28, " "));
    expected.push_back(QStringList(28, " "));
    // QStringList(28) holds 28 empty strings; only column 0 is filled.
    QStringList gap(28);
    gap[0] = "after a gap";
    expected.push_back(gap);
    QStringList tricky(28);
    tricky[0] = "_x0041_";
    tricky[1] = QString(QChar(0)) + "nul";
    tricky[2] = "_X0041_x";
    expected.push_back(tricky);
    EXPECT_EQ(ReadAllRows(back), expected);
}

// Edits a committed sheet inside a transaction and reads the uncommitted state by row number.
TEST_F(SpreadSheetTest, RowsReadCanBeReplacedInsertedAndAppended)
{
    const QString file = Path("edit.xlsx");
    {
        CSpreadSheet sheet(file, "S", false);
        sheet.BeginTransaction();
        ASSERT_TRUE(sheet.AddHeaders({"a", "b"}));
        for (int i = 2; i <= 5; ++i)
            ASSERT_TRUE(sheet.AddRow({QString::number(i), QStringLiteral("r%1").arg(i)}));
        ASSERT_TRUE(sheet.Commit());
    }
    CSpreadSheet sheet(file, "S", false);
    ASSERT_EQ(sheet.GetTotalRows(), 5);
    sheet.BeginTransaction();
    // Row 3 ("3","r3") is replaced, and the row count stays 5.
    ASSERT_TRUE(sheet.AddRow({"x", "replaced"}, 3, true));
    ASSERT_TRUE(sheet.AddRow({"6", "appended"}));
    // Reads every row by its number, row 1 included, so it does not depend on the current row the
    // way ReadAllRows does.
    auto byNumber = [&sheet] {
        std::vector<QStringList> rows;
        for (long i = 1; i <= sheet.GetTotalRows(); ++i) {
            QStringList cells;
            EXPECT_TRUE(sheet.ReadRow(cells, i)) << i;
            rows.push_back(cells);
        }
        return rows;
    };
    std::vector<QStringList> expected{{"a", "b"}, {"2", "r2"}, {"x", "replaced"}, {"4", "r4"}, {"5", "r5"}, {"6", "appended"}};
    EXPECT_EQ(byNumber(), expected);
    // An insertion moves every row into memory; reading and editing go on as before.
    ASSERT_TRUE(sheet.AddRow({"i", "inserted"}, 2));
    // Row 4 is therefore the row replaced earlier; in the expected list it is index 3 after the
    // insertion at index 1.
    ASSERT_TRUE(sheet.AddRow({"y", "replaced again"}, 4, true));
    expected.insert(expected.begin() + 1, {"i", "inserted"});
    expected[3] = {"y", "replaced again"};
    EXPECT_EQ(byNumber(), expected);
    ASSERT_TRUE(sheet.Commit());

    CSpreadSheet back(file, "S", false);
    // After the commit, a fresh object reads the same seven rows.
    EXPECT_EQ(ReadAllRows(back), expected);
}

} // namespace
