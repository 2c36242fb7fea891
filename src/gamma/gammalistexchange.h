#pragma once
// The gamma list's workbook exchange and print hand-off on the job's gamma
// records (CKoraApp::m_vecGammaData, table Gamma): export of all or of the
// selected rows, the import with the take-over of the records added since
// the last whole-list export, and the selected rows as the print set.
#include "base/records.h"
#include "kora/sheetimport.h"
#include "kora/slicedwork.h"

#include <QString>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class CKoraApp;

// One list row: the seven texts it shows and the record it shows.
struct GammaListSheetRow {
    std::array<QString, 7> texts;
    std::size_t record = 0;
};

// 32949: every row to a new workbook; once written, the take-over is armed
// (m_nGammaExportedCount = the number of records, m_bGammaImportKept = 0).
bool ExportGammaListAll(CKoraApp& app, const std::vector<GammaListSheetRow>& rows);
// 32954: the selected rows; the bookkeeping stays. No row: its message.
bool ExportGammaListSelected(CKoraApp& app, const std::vector<GammaListSheetRow>& selected);

// The records an import ends with: the sheet's, then those taken over.
std::vector<GammaData> GammaImportResult(const std::vector<GammaData>& current, std::vector<GammaData> imported,
                                         int exportedCount, int importKept, bool* takesOver);
// Replaces the records and the rows of table Gamma with `records` in one
// transaction, each keeping the rowid of its new row; on any failure nothing changes.
bool ReplaceGammaRecords(CKoraApp& app, std::vector<GammaData> records);
// 32975: the dialog, the sheet read and converted whole, then the replacement.
// A workbook or sheet that does not open, or a sheet of which no row converts,
// changes nothing; fewer records than the table holds replace it only on a Yes
// (default No). True when the records changed.
bool ImportGammaList(CKoraApp& app);
// The same in three steps, for a window that reads the sheet elsewhere: the
// workbook chosen (nullopt on Cancel), the read (a plain function of the file,
// on any thread), and what it gave; a read that is dropped changes nothing.
std::optional<QString> ChooseGammaListImport(CKoraApp& app);
SheetRecords<GammaData> ReadGammaListSheet(const QString& path, int language,
                                           const ReadProgress& progress = {});
bool TakeGammaListImport(CKoraApp& app, SheetRecords<GammaData> read);
// TakeGammaListImport for a window: the checks and the question now, then the
// replacement of table Gamma as work in slices (nullptr when nothing is to
// change). The table's rows go in one transaction over every slice: Cancel, or
// the work let go unfinished, rolls it back, and records that arrived meanwhile
// are stored anew; they follow the imported ones when it finishes.
std::unique_ptr<SlicedWork> StartGammaListImport(CKoraApp& app, SheetRecords<GammaData> read);

// 32977: the print set of the selected rows, TVD along the survey stations
// (loaded anew) and the sensor offset; m_bGammaPrintReady = 1 in any case.
void SendGammaListToPrint(CKoraApp& app, const std::vector<GammaListSheetRow>& selected);
