#pragma once
// Workbook exchange of the depth side's two lists: the survey stations of the
// survey-at-depth dialog and the drill-string table. An export writes a new
// workbook and never replaces a file of the chosen name; an import reads the
// sheet named for the interface language, header row skipped, and says why
// when the workbook or the sheet did not open, so that the caller changes
// nothing stored. Sheet names and headings follow the language, so a workbook
// reads back only in the language it was written in.
#include "base/bilingualtext.h"
#include "store/siderecords.h"

#include <QString>
#include <QStringList>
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
};

// nullopt when the workbook was written; else the message to show (`exists`
// for a file already there, which is left untouched).
std::optional<BilingualText> ExportStations(const QString& path, const std::vector<CalcVeticalDepth>& stations,
                                            int language, const BilingualText& exists);
Import<CalcVeticalDepth> ImportStations(const QString& path, int language);

std::optional<BilingualText> ExportDrillTable(const QString& path, const std::vector<ZJTableCell>& table,
                                              int language, const BilingualText& exists);
Import<ZJTableCell> ImportDrillTable(const QString& path, int language);

// A length or angle as the sheets and grids show it, "%.2f".
QString TwoDecimals(float v);
// A cell read as a whole number: "2", "2.0" and "2.7" give 2; no number gives 0.
int CellInteger(const QString& text);
// A cell read as a decimal number; no number gives 0.
float CellNumber(const QString& text);

} // namespace DepthSheets

class IFileChooser;

namespace DepthSheets {
// The workbook dialogs: an export offers "WORDS(*.xlsx)" and adds ".xlsx" to a
// name without a suffix; an import takes "WORDS(*.xlsx *.xls)". nullopt on Cancel.
std::optional<QString> ChooseExport(IFileChooser& chooser, const QString& filterWords);
std::optional<QString> ChooseImport(IFileChooser& chooser, const QString& filterWords);
} // namespace DepthSheets
