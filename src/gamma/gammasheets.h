#pragma once
// The gamma workbooks: the history sheet and the depth sheet of the history
// manager, the list sheets of the gamma list, their cells both ways, and the
// steps every export and import shares (the file dialog, the refusal of an
// existing name, a read that converts every row before anything changes).
// Every cell is text; numbers are written in the C locale.
#include "base/bilingualtext.h"
#include "base/records.h"
#include "kora/sheetimport.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <span>

class CKoraApp;

// "%Y-%m-%d %H:%M:%S" (also with '/' between the date's parts, or a date alone) to a
// date-time; nullopt for a text that is no date.
std::optional<KoraDateTime> ParseSheetTime(const QString& text);

// --- History sheet: nine columns, written by 1063, read by 1066 ---
QString GammaHistSheetName(int language);
QStringList GammaHistSheetHeadings(int language);
// The state cell is always written (empty for a state other than 1 or 2), so no cell moves.
// Validity "TRUE"/"FALSE", or the filter's code 2 or 3; numbers with the digits they
// need. A state reads in the words of either language.
QStringList GammaHistSheetCells(const GammaData& g, int index, int language);
// nullopt for a row that does not convert: fewer than nine cells, a time that is no
// date, a number cell that holds no number a float (an int for the interval) holds,
// or a depth beyond kWellLimitM either way.
std::optional<GammaData> GammaHistFromCells(const QStringList& cells, int language);

// --- Depth sheet: four columns, written by 1067, read by 1068 ---
QString DepthSheetName(int language);
QStringList DepthSheetHeadings(int language);
QStringList DepthSheetCells(const DepthData& d, int language); // TVD written as "0.000"
// nullopt for a row that does not convert, as GammaHistFromCells; an empty TVD cell reads as 0.
// The state is 1 for the drilling word of either language, else 0.
std::optional<DepthData> DepthFromCells(const QStringList& cells, int language);

// --- List sheets: eight columns, written by 32949 and 32954, read by 32975 ---
enum class GammaListSheet { All, Selected };
QString GammaListSheetName(GammaListSheet sheet, int language);
QStringList GammaListSheetHeadings(int language);
// The seven texts the row shows, with depth, count and API as exact as the record
// holds them, then the validity: "TRUE" (1), "FALSE" (0), or the filter's code 2 or 3.
// No record: "FALSE".
QStringList GammaListSheetCells(const std::array<QString, 7>& texts, const GammaData* record);
// Time, depth, count, API, interval, state and validity by position; TVD 0. nullopt for
// a row that does not convert, as GammaHistFromCells (eight cells at least).
std::optional<GammaData> GammaListFromCells(const QStringList& cells, int language);

// --- Shared steps ---
// The file dialog of a workbook export (pattern "*.xlsx") or import ("*.xlsx *.xls");
// `words` are the filter's words of each language. nullopt when cancelled.
std::optional<QString> ChooseWorkbook(CKoraApp& app, bool save, const BilingualText& words);

// Writes a new workbook of one sheet: headings, then rowCount rows from rowAt.
// An existing file of the name is refused with its message and left alone; a
// failed write is shown. Returns whether the workbook was written.
bool WriteNewWorkbook(CKoraApp& app, const QString& path, const QString& sheet, const QStringList& headings,
                      std::size_t rowCount, const std::function<QStringList(std::size_t)>& rowAt);

// Fewer records than are held (`records` of them, `converted` from the sheet) replace
// them only on a Yes to a question that counts them; it defaults to No.
bool ConfirmFewerRecords(CKoraApp& app, const BilingualText& data, std::size_t converted, int skipped,
                         std::size_t records, std::size_t held);
