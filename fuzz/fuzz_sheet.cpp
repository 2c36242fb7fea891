// Spreadsheet readers and the workbook commit over arbitrary file contents:
// the bytes go to a workbook name (read as .xlsx or legacy .xls by their first
// bytes) and to a delimited text name; every sheet and every row is read, then
// a row is added to the first sheet and committed. Nothing may crash or hang,
// and a commit that succeeds leaves a workbook that reads back what was written.
#include "store/spreadsheet.h"
#include "store/spreadsheetsource.h"
#include "fuzzscratch.h"

#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool WriteFile(const QString& path, const std::uint8_t* data, std::size_t size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) == static_cast<qint64>(size);
}

void ReadAll(CSpreadSheet& sheet)
{
    QStringList cells;
    for (long i = 1; i <= sheet.GetTotalRows(); ++i)
        if (!sheet.ReadRow(cells, i == 1 ? 0 : i))
            __builtin_trap(); // every counted row must be readable
}

// Adds a row to `sheet` of the workbook and commits; when the commit says it
// wrote the file, the row must read back.
void CommitRow(const QString& book, const QString& sheetName)
{
    const QStringList row{QStringLiteral("fuzz"), QStringLiteral("a&<b>_x0041_")};
    long rowNumber = 0;
    {
        CSpreadSheet sheet(book, sheetName, true);
        if (sheet.GetOpenStatus() == CSpreadSheet::OpenStatus::Unreadable)
            return;
        sheet.BeginTransaction();
        if (!sheet.IsOpen() || sheet.GetTotalRows() == 0)
            sheet.AddHeaders({QStringLiteral("h1"), QStringLiteral("h2")}, true);
        if (!sheet.AddRow(row) || !sheet.Commit())
            return;
        rowNumber = sheet.GetTotalRows();
    }
    CSpreadSheet back(book, sheetName, false);
    QStringList cells;
    if (!back.IsOpen() || back.GetTotalRows() != rowNumber || !back.ReadRow(cells, rowNumber) || cells.mid(0, 2) != row)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString book = FuzzScratchFile("input.xlsx");
    const QString text = FuzzScratchFile("input.txt");
    if (!WriteFile(book, data, size) || !WriteFile(text, data, size))
        return 0;

    SpreadSheetSource source;
    QString first;
    if (source.Open(book) == SpreadSheetSource::Status::Opened) {
        for (std::size_t i = 0; i < source.SheetNames().size(); ++i) {
            source.ReadSheet(i, [](std::uint32_t row, const std::vector<SheetCell>& cells) {
                if (row >= kSheetMaxRows || cells.size() > kSheetMaxColumns)
                    __builtin_trap();
                for (std::size_t c = 0; c < cells.size(); ++c)
                    if (cells[c].column >= kSheetMaxColumns || cells[c].text.empty()
                        || (c > 0 && cells[c].column <= cells[c - 1].column))
                        __builtin_trap();
                return true;
            });
        }
        if (!source.SheetNames().empty()) {
            first = QString::fromStdString(source.SheetNames().front());
            CSpreadSheet sheet(book, first, false);
            ReadAll(sheet);
        }
    }
    CSpreadSheet delimited(text, QStringLiteral(","), false);
    ReadAll(delimited);

    // The package editor: a row into the first sheet (replacing it, with a
    // backup) and into a new one. Other formats are refused before any
    // writing, and reading them costs a process each.
    if (SpreadSheetSource::Probe(book) != SpreadSheetSource::Format::Xlsx)
        return 0;
    CommitRow(book, first.isEmpty() ? QStringLiteral("Fuzz") : first);
    if (WriteFile(book, data, size))
        CommitRow(book, QStringLiteral("Added"));
    return 0;
}
