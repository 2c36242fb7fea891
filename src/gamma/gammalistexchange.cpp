#include "gamma/gammalistexchange.h"

#include "gamma/gammahandoff.h"
#include "gamma/gammalistcommands.h"
#include "gamma/gammasheets.h"
#include "kora/koraapp.h"
#include "store/gammadatabase.h"

namespace {

const BilingualText kExportWords{QStringLiteral("导出选中数据"), QStringLiteral("Export selected data")};
const BilingualText kImportWords{QStringLiteral("导入选中数据"), QStringLiteral("Import Select Data")};

bool ExportRows(CKoraApp& app, const std::vector<GammaListSheetRow>& rows, GammaListSheet sheet)
{
    const std::optional<QString> path = ChooseWorkbook(app, true, kExportWords);
    if (!path)
        return false;
    const int language = app.m_nLanguage;
    const std::vector<GammaData>& records = app.m_vecGammaData;
    return WriteNewWorkbook(app, *path, GammaListSheetName(sheet, language), GammaListSheetHeadings(language),
                            rows.size(), [&](std::size_t i) {
                                const GammaListSheetRow& row = rows[i];
                                // The row's own record gives its values and validity.
                                return GammaListSheetCells(
                                    row.texts, row.record < records.size() ? &records[row.record] : nullptr);
                            });
}

void ImportFailed(CKoraApp& app)
{
    app.ShowMessage({QStringLiteral("导入失败，gamma数据未改变!"),
                     QStringLiteral("Import failed! The gamma data was not changed.")},
                    MessageKind::Error);
}

} // namespace

bool ExportGammaListAll(CKoraApp& app, const std::vector<GammaListSheetRow>& rows)
{
    if (!ExportRows(app, rows, GammaListSheet::All))
        return false;
    app.m_nGammaExportedCount = static_cast<int>(app.m_vecGammaData.size());
    app.m_bGammaImportKept = 0;
    return true;
}

bool ExportGammaListSelected(CKoraApp& app, const std::vector<GammaListSheetRow>& selected)
{
    if (selected.empty()) {
        app.ShowMessage({QStringLiteral("没有选择要导出的数据!"), QStringLiteral("Have not selected data to be exported!")});
        return false;
    }
    return ExportRows(app, selected, GammaListSheet::Selected);
}

std::vector<GammaData> GammaImportResult(const std::vector<GammaData>& current, std::vector<GammaData> imported,
                                         int exportedCount, int importKept, bool* takesOver)
{
    // Positional: the records at or beyond the count of the last whole-list export.
    const bool take = importKept == 0 && exportedCount >= 0
                      && current.size() > static_cast<std::size_t>(exportedCount);
    if (take)
        imported.insert(imported.end(), current.begin() + exportedCount, current.end());
    if (takesOver)
        *takesOver = take;
    return imported;
}

bool ReplaceGammaRecords(CKoraApp& app, std::vector<GammaData> records)
{
    GammaDatabase* db = app.m_pGammaConn.get();
    if (!db || !db->IsOpen()) {
        app.ReportStoreStatus(GammaDatabase::NotOpen());
        return false;
    }
    if (!app.ReportStoreStatus(db->Begin()))
        return false;
    if (!app.DeleteAllGammaRecords()) {
        db->Rollback();
        return false;
    }
    const int language = app.m_nLanguage;
    for (GammaData& g : records) {
        g.RowId = app.InsertGammaRecord(g.Time.Format("%Y-%m-%d %H:%M:%S"), g.Depth, g.Cnt, g.API, g.Sample,
                                        GammaStoredStateText(g.State, language), g.Validate);
        if (g.RowId == 0) {
            db->Rollback();
            ImportFailed(app);
            return false;
        }
    }
    if (!app.ReportStoreStatus(db->Commit()))
        return false;
    app.m_vecGammaData = std::move(records);
    return true;
}

bool ImportGammaList(CKoraApp& app)
{
    const std::optional<QString> path = ChooseGammaListImport(app);
    return path && TakeGammaListImport(app, ReadGammaListSheet(*path, app.m_nLanguage));
}

std::optional<QString> ChooseGammaListImport(CKoraApp& app)
{
    return ChooseWorkbook(app, false, kImportWords);
}

SheetRecords<GammaData> ReadGammaListSheet(const QString& path, int language, const ReadProgress& progress)
{
    return ReadSheetRecords<GammaData>(
        path, GammaListSheetName(GammaListSheet::All, language),
        [language](const QStringList& cells) { return GammaListFromCells(cells, language); }, progress);
}

bool TakeGammaListImport(CKoraApp& app, SheetRecords<GammaData> sheet)
{
    const SheetReadResult& read = sheet.read;
    std::vector<GammaData>& imported = sheet.records;
    if (!ReportSheetOpened(app, read))
        return false;
    // Table Gamma never loses records unasked: none converted changes nothing, and
    // fewer records than it holds replace it only on a Yes.
    const BilingualText data{QStringLiteral("gamma数据"), QStringLiteral("gamma data")};
    const std::size_t converted = imported.size();
    if (RefuseWhenNothingConverted(app, data, converted, read.skipped))
        return false;
    bool takesOver = false;
    std::vector<GammaData> records =
        GammaImportResult(app.m_vecGammaData, std::move(imported), app.m_nGammaExportedCount,
                          app.m_bGammaImportKept, &takesOver);
    const auto held = static_cast<std::size_t>(std::max<qint64>(app.GammaRecordCount(), 0));
    if (!ConfirmFewerRecords(app, data, converted, read.skipped, records.size(),
                             std::max(held, app.m_vecGammaData.size())))
        return false;
    if (!ReplaceGammaRecords(app, std::move(records)))
        return false;
    if (takesOver)
        app.m_bGammaImportKept = 1;
    if (read.skipped > 0)
        app.ShowMessage(ImportDoneText({QStringLiteral("导入完成"), QStringLiteral("Import done")}, read.skipped));
    return true;
}

void SendGammaListToPrint(CKoraApp& app, const std::vector<GammaListSheetRow>& selected)
{
    std::vector<GammaPrintRow> rows;
    rows.reserve(selected.size());
    for (const GammaListSheetRow& row : selected) {
        GammaPrintRow p;
        // The print set takes the numbers as the cells show them.
        p.depth = row.texts[2].trimmed().toFloat();
        p.cnt = row.texts[3].trimmed().toFloat();
        p.api = row.texts[4].trimmed().toFloat();
        p.validate = row.record < app.m_vecGammaData.size() ? app.m_vecGammaData[row.record].Validate : 0;
        rows.push_back(p);
    }
    app.m_vecVerticalDepthStations.clear();
    app.LoadSurveyStations();
    app.SetGammaPrintSet(GammaPrintSetOfRows(rows, app.m_vecVerticalDepthStations, app.m_fGammaSensorOffset));
}
