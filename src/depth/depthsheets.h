#pragma once
// Workbook exchange of the depth side's two lists: the survey stations of the
// survey-at-depth dialog and the drill-string table. An export writes a new
// workbook and never replaces a file of the chosen name; an import reads the
// sheet named for the interface language, header row skipped, skips and counts
// the rows that do not convert, and says why when the workbook or the sheet did
// not open or none of its rows converted, so that the caller changes nothing
// stored. Sheet names and headings follow the language, so a workbook
// reads back only in the language it was written in.
#include "base/bilingualtext.h"
#include "depth/zjtablemodel.h"
#include "kora/sheetimport.h"
#include "store/siderecords.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace DepthSheets {

extern const BilingualText kStationSheet; // "井深测斜数据" / "Depth_MD_data"
extern const BilingualText kDrillSheet;   // "钻具表" / "DrillTable"

// Headings in the language (0 Chinese, 1 English).
QStringList StationHeadings(int language);
QStringList DrillHeadings(int language);

// What an import read, or why it read nothing.
template <class Row> struct Import {
    std::vector<Row> rows;
    std::optional<BilingualText> failure;
    int skipped = 0; // rows that did not convert
};

// nullopt when the workbook was written; else the message to show (`exists`
// for a file already there, which is left untouched).
std::optional<BilingualText> ExportStations(const QString& path, const std::vector<CalcVeticalDepth>& stations,
                                            int language, const BilingualText& exists);
// Reads only the file: runs on any thread.
Import<CalcVeticalDepth> ImportStations(const QString& path, int language, const ReadProgress& progress = {});
// A station from its MD, inclination and azimuth cells; nullopt when a cell holds
// no number a float holds or the MD lies beyond the well either way.
std::optional<CalcVeticalDepth> StationFromCells(const QStringList& cells);

std::optional<BilingualText> ExportDrillTable(const QString& path, const std::vector<ZJTableCell>& table,
                                              int language, const BilingualText& exists);
Import<ZJTableCell> ImportDrillTable(const QString& path, int language, const ReadProgress& progress = {});
// A drill-table import read whole off the window: the table, the grid's rows of
// it and the bytes of ZJDATA.dat holding it with the BHA length and tolerance
// given, so that the window only takes them (a sheet of a million rows takes
// seconds to show and encode). The grid and bytes are made only for a read that
// TakeImport would take.
struct DrillTableImport {
    Import<ZJTableCell> sheet;
    std::vector<ZJTableModel::Row> grid;
    std::vector<std::uint8_t> file;
};
DrillTableImport ImportDrillTableWhole(const QString& path, int language, float bhaLength, float callTolerance,
                                       const ReadProgress& progress = {});
// A joint from its flag, number and three length cells; nullopt when the flag is
// no state (0, 1 or 2), a length cell holds no number a float holds, or a length
// lies beyond the well either way. The joint's number is text, kept as it is.
std::optional<ZJTableCell> DrillRowFromCells(const QStringList& cells);

// A length or angle as the sheets and grids show it, "%.2f".
QString TwoDecimals(float v);

} // namespace DepthSheets

class CKoraApp;

namespace DepthSheets {
// A dialog's export button: the save dialog ("WORDS(*.xlsx)", ".xlsx" added to
// a name without a suffix), then `write` (path, language), then its failure or
// `done` shown. Cancel does nothing.
using Writer = std::function<std::optional<BilingualText>(const QString& path, int language)>;
void RunExport(CKoraApp& app, const BilingualText& filterWords, const Writer& write, const BilingualText& done);

// A dialog's import button: the open dialog ("WORDS(*.xlsx *.xls)"), then the
// read of the chosen file (ImportStations, ImportDrillTable), then TakeImport.
// TakeImport gives nullopt, after its message, when the workbook or sheet did not
// open or the sheet has rows of which none converted (`data` names what is left
// unchanged): the caller then changes nothing. A sheet of headings only gives no rows.
template <class Row>
std::optional<Import<Row>> TakeImport(CKoraApp& app, const BilingualText& data, Import<Row> result);

// The chosen path of an import, or nullopt on Cancel; a failure is shown.
std::optional<QString> ChooseImport(CKoraApp& app, const BilingualText& filterWords);
bool ShowFailure(CKoraApp& app, const std::optional<BilingualText>& failure);

template <class Row>
std::optional<Import<Row>> TakeImport(CKoraApp& app, const BilingualText& data, Import<Row> result)
{
    if (ShowFailure(app, result.failure))
        return std::nullopt;
    if (result.skipped > 0 && RefuseWhenNothingConverted(app, data, result.rows.size(), result.skipped))
        return std::nullopt;
    return result;
}
} // namespace DepthSheets
