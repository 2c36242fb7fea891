/*
 * Converts the depth side's survey stations and drill-string joints to and from single-sheet
 * workbooks, and runs the export and import buttons around that. Exports turn each record into a
 * row of texts and hand them to WriteNewSheet, which refuses a path that already exists and writes
 * the headings and rows in one transaction. Imports go through ReadSheet, which reads the sheet
 * named for the language with a row converter (StationFromCells or DrillRowFromCells). ReadSheet
 * then folds the reader's open failure and skip count into an Import. ImportDrillTableWhole also
 * builds the grid rows and the encoded file bytes after a usable read, reporting progress in three
 * stages.
 */
#include "depth/depthsheets.h"

#include "base/filechooser.h"
#include "kora/koraapp.h"
#include "kora/progressstage.h"
#include "kora/sheetimport.h"
#include "store/spreadsheet.h"

#include <QFileInfo>
#include <cmath>

namespace DepthSheets {

const BilingualText kStationSheet{QStringLiteral("井深测斜数据"), QStringLiteral("Depth_MD_data")};
const BilingualText kDrillSheet{QStringLiteral("钻具表"), QStringLiteral("DrillTable")};

namespace {

// A missing cell reads as an empty text, so a row shorter than the headings still reaches the
// converter instead of indexing past its end.
QString Cell(const QStringList& cells, int k)
{
    return k < cells.size() ? cells[k] : QString();
}

BilingualText Both(const QString& zh, const QString& en)
{
    return {zh, en};
}

// A new workbook holding one sheet: the headings, then the rows.
std::optional<BilingualText> WriteNewSheet(const QString& path, const BilingualText& sheet,
                                           const QStringList& headings, const std::vector<QStringList>& rows,
                                           int language, const BilingualText& exists)
{
    // An existing file is never opened or overwritten; the caller's `exists` text comes back
    // instead.
    if (QFileInfo::exists(path))
        return exists;
    CSpreadSheet book(path, sheet.For(language), true);
    book.BeginTransaction();
    book.AddHeaders(headings);
    for (const QStringList& row : rows)
        book.AddRow(row);
    // A failed commit gives the spreadsheet's own message, with message 0 used as the Chinese text
    // and message 1 as the English.
    if (!book.Commit())
        return Both(book.GetCommitMessage(0), book.GetCommitMessage(1));
    return std::nullopt;
}

// The rows under the heading row of the sheet named for the language; a row that
// does not convert is skipped and counted.
template <class Row, class Make>
Import<Row> ReadSheet(const QString& path, const BilingualText& sheet, int language, Make make,
                      const ReadProgress& progress)
{
    SheetRecords<Row> read = ReadSheetRecords<Row>(path, sheet.For(language), make, progress);
    Import<Row> result;
    result.rows = std::move(read.records);
    // Only a failure to open becomes `failure`; the rows that converted and the skip count pass on
    // regardless. A read in which every row was skipped is left for TakeImport or
    // ImportDrillTableWhole to judge.
    if (!read.read.opened)
        result.failure = read.read.message;
    result.skipped = read.read.skipped;
    return result;
}

} // namespace

QStringList StationHeadings(int language)
{
    // Language 0 gives the Chinese headings; any other value gives the English ones.
    return language == 0 ? QStringList{QStringLiteral("测深"), QStringLiteral("井斜"), QStringLiteral("方位")}
                         : QStringList{QStringLiteral("MD"), QStringLiteral("Tilt"), QStringLiteral("Azimuth")};
}

QStringList DrillHeadings(int language)
{
    return language == 0 ? QStringList{QStringLiteral("标志位"), QStringLiteral("钻具编号"), QStringLiteral("单根长"),
                                       QStringLiteral("钻具长"), QStringLiteral("方完深度")}
                         : QStringList{QStringLiteral("Flag"), QStringLiteral("Drill Number"),
                                       QStringLiteral("Single length"), QStringLiteral("Drill length"),
                                       QStringLiteral("Depth")};
}

QString TwoDecimals(float v)
{
    // The float is widened to double because a variadic argument takes double; for example,
    // 1234.567f prints as "1234.57".
    return QString::asprintf("%.2f", static_cast<double>(v));
}

std::optional<BilingualText> ExportStations(const QString& path, const std::vector<CalcVeticalDepth>& stations,
                                            int language, const BilingualText& exists)
{
    std::vector<QStringList> rows;
    rows.reserve(stations.size());
    for (const CalcVeticalDepth& s : stations)
        rows.push_back({TwoDecimals(s.MD), TwoDecimals(s.Inclination), TwoDecimals(s.Azimuth)});
    return WriteNewSheet(path, kStationSheet, StationHeadings(language), rows, language, exists);
}

std::optional<CalcVeticalDepth> StationFromCells(const QStringList& cells)
{
    const CalcVeticalDepth s{SheetCellFloat(Cell(cells, 0)), SheetCellFloat(Cell(cells, 1)),
                             SheetCellFloat(Cell(cells, 2))};
    // MD must lie within the well, while inclination and azimuth need only be finite, so a
    // non-finite parse of either drops the row.
    if (!WithinWell(s.MD) || !std::isfinite(s.Inclination) || !std::isfinite(s.Azimuth))
        return std::nullopt;
    return s;
}

Import<CalcVeticalDepth> ImportStations(const QString& path, int language, const ReadProgress& progress)
{
    return ReadSheet<CalcVeticalDepth>(path, kStationSheet, language, StationFromCells, progress);
}

std::optional<BilingualText> ExportDrillTable(const QString& path, const std::vector<ZJTableCell>& table,
                                              int language, const BilingualText& exists)
{
    std::vector<QStringList> rows;
    rows.reserve(table.size());
    for (const ZJTableCell& c : table)
        rows.push_back({QString::number(c.Flag), c.DrillNumber, TwoDecimals(c.SingleLength),
                        TwoDecimals(c.DrillLength), TwoDecimals(c.Depth)});
    return WriteNewSheet(path, kDrillSheet, DrillHeadings(language), rows, language, exists);
}

DrillTableImport ImportDrillTableWhole(const QString& path, int language, float bhaLength, float callTolerance,
                                       const ReadProgress& progress)
{
    // The sheet's read is most of the time; the grid's texts and the file's bytes the rest.
    constexpr int kReadShare = ReadProgress::kRange * 7 / 10;
    // The sheet read reports from 0 to seven tenths of kRange, the grid's report marks nine
    // tenths, and the encode marks the full range.
    constexpr int kGridShare = ReadProgress::kRange * 9 / 10;
    DrillTableImport out{ImportDrillTable(path, language, ProgressStage(progress, 0, kReadShare)), {}, {}};
    const Import<ZJTableCell>& sheet = out.sheet;
    // Grid and bytes are not built after an open failure, a non-empty sheet whose rows all failed
    // to convert, or a cancel; `out` then holds only the sheet result, with an empty grid and
    // file.
    if (sheet.failure || (sheet.rows.empty() && sheet.skipped > 0) || progress.Cancelled())
        return out;
    out.grid = ZJTableModel::RowsOf(sheet.rows);
    progress.Report(kGridShare, ReadProgress::kRange);
    // The encoded bytes combine the converted rows with the given BHA length and call tolerance.
    out.file = SideRecords::EncodeDrillToolTable(sheet.rows, bhaLength, callTolerance);
    progress.Report(ReadProgress::kRange, ReadProgress::kRange);
    return out;
}

std::optional<ZJTableCell> DrillRowFromCells(const QStringList& cells)
{
    // The flag is a state, 0 waiting, 1 used or 2 invalid; any other cell is no state.
    const std::optional<double> flag = SheetCellNumber(Cell(cells, 0));
    // The compare is exact, so a flag of 1.5, 3 or 1.0000001 drops the row, and the cast below is
    // exact for the three states left.
    if (!flag || !(*flag == 0.0 || *flag == 1.0 || *flag == 2.0))
        return std::nullopt;
    ZJTableCell c;
    c.Flag = static_cast<int>(*flag);
    c.DrillNumber = Cell(cells, 1);
    c.SingleLength = SheetCellFloat(Cell(cells, 2));
    c.DrillLength = SheetCellFloat(Cell(cells, 3));
    c.Depth = SheetCellFloat(Cell(cells, 4));
    // No joint, string or kelly-down depth is longer than a well.
    if (!WithinWell(c.SingleLength) || !WithinWell(c.DrillLength) || !WithinWell(c.Depth))
        return std::nullopt;
    return c;
}

Import<ZJTableCell> ImportDrillTable(const QString& path, int language, const ReadProgress& progress)
{
    return ReadSheet<ZJTableCell>(path, kDrillSheet, language, DrillRowFromCells, progress);
}

} // namespace DepthSheets

namespace DepthSheets {

bool ShowFailure(CKoraApp& app, const std::optional<BilingualText>& failure)
{
    // Returns true exactly when a message was shown, so callers stop on true.
    if (failure)
        app.ShowMessage(*failure, MessageKind::Error);
    return failure.has_value();
}

void RunExport(CKoraApp& app, const BilingualText& filterWords, const Writer& write, const BilingualText& done)
{
    FileDialogRequest request;
    request.Save = true;
    request.Filter = filterWords.For(app.m_nLanguage) + QStringLiteral("(*.xlsx)");
    request.DefaultSuffix = QStringLiteral("xlsx");
    const std::optional<QString> chosen = app.FileChooser().Choose(request);
    if (!chosen)
        return;
    // `done` is shown only when the writer returns nullopt; otherwise the writer's message is
    // shown as an error.
    if (!ShowFailure(app, write(WithDefaultSuffix(*chosen, request.DefaultSuffix), app.m_nLanguage)))
        app.ShowMessage(done);
}

std::optional<QString> ChooseImport(CKoraApp& app, const BilingualText& filterWords)
{
    FileDialogRequest request;
    request.Save = false;
    // The open dialog also offers .xls files, which the save dialog never writes.
    request.Filter = filterWords.For(app.m_nLanguage) + QStringLiteral("(*.xlsx *.xls)");
    request.DefaultSuffix = QStringLiteral("xlsx");
    return app.FileChooser().Choose(request);
}

} // namespace DepthSheets
