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

class CKoraApp;

namespace DepthSheets {
// A dialog's export button: the save dialog ("WORDS(*.xlsx)", ".xlsx" added to
// a name without a suffix), then `write` (path, language), then its failure or
// `done` shown. Cancel does nothing.
using Writer = std::function<std::optional<BilingualText>(const QString& path, int language)>;
void RunExport(CKoraApp& app, const BilingualText& filterWords, const Writer& write, const BilingualText& done);

// A dialog's import button: the open dialog ("WORDS(*.xlsx *.xls)"), then
// `read` (path, language). nullopt on Cancel or, after its message, when the
// workbook or sheet did not open: the caller then changes nothing.
template <class Row>
std::optional<std::vector<Row>> RunImport(CKoraApp& app, const BilingualText& filterWords,
                                          Import<Row> (*read)(const QString& path, int language));

// The chosen path of an import, or nullopt on Cancel; a failure is shown.
std::optional<QString> ChooseImport(CKoraApp& app, const BilingualText& filterWords);
bool ShowFailure(CKoraApp& app, const std::optional<BilingualText>& failure);
int Language(const CKoraApp& app);

template <class Row>
std::optional<std::vector<Row>> RunImport(CKoraApp& app, const BilingualText& filterWords,
                                          Import<Row> (*read)(const QString& path, int language))
{
    const std::optional<QString> path = ChooseImport(app, filterWords);
    if (!path)
        return std::nullopt;
    Import<Row> result = read(*path, Language(app));
    if (ShowFailure(app, result.failure))
        return std::nullopt;
    return std::move(result.rows);
}
} // namespace DepthSheets
