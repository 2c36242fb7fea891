/*
 * Moves the gamma list to and from workbooks and hands selected rows to printing. Export writes
 * list rows with values from their records. A whole-list export also stores the record count in
 * m_nGammaExportedCount and clears m_bGammaImportKept; GammaImportResult reads both on the next
 * import to append the records added since. An import reads and converts a sheet and asks before
 * shrinking the data. GammaReplace then empties table Gamma and reinserts the result in slices
 * inside one transaction, swapping the records in memory only after the commit.
 */
#include "gamma/gammalistexchange.h"

#include "gamma/gammahandoff.h"
#include "gamma/gammalistcommands.h"
#include "gamma/gammasheets.h"
#include "kora/koraapp.h"
#include "store/gammadatabase.h"

namespace {

// Bilingual titles handed to the workbook dialog, one for export and one for import.
const BilingualText kExportWords{QStringLiteral("导出选中数据"), QStringLiteral("Export selected data")};
const BilingualText kImportWords{QStringLiteral("导入选中数据"), QStringLiteral("Import Select Data")};

// Shared by both exports. The dialog runs first, so Cancel returns false before anything is
// written. The sheet's name follows which export it is and the interface language.
bool ExportRows(CKoraApp& app, const std::vector<GammaListSheetRow>& rows, GammaListSheet sheet)
{
    const std::optional<QString> path = ChooseWorkbook(app, true, kExportWords);
    if (!path)
        return false;
    const int language = app.m_nLanguage;
    const std::vector<GammaData>& records = app.m_vecGammaData;
    // Cells are produced row by row through the callback for indices 0 to rows.size() - 1. A row
    // whose record index lies past the records passes no record at all.
    return WriteNewWorkbook(app, *path, GammaListSheetName(sheet, language), GammaListSheetHeadings(language),
                            rows.size(), [&](std::size_t i) {
                                const GammaListSheetRow& row = rows[i];
                                // The row's own record gives its values and validity.
                                return GammaListSheetCells(
                                    row.texts, row.record < records.size() ? &records[row.record] : nullptr);
                            });
}

// The one error message shown when a replacement of table Gamma fails during import.
void ImportFailed(CKoraApp& app)
{
    app.ShowMessage({QStringLiteral("导入失败，gamma数据未改变!"),
                     QStringLiteral("Import failed! The gamma data was not changed.")},
                    MessageKind::Error);
}

} // namespace

// Arms the take-over only after the workbook was written; a cancelled or failed export leaves the
// previous bookkeeping as it was.
bool ExportGammaListAll(CKoraApp& app, const std::vector<GammaListSheetRow>& rows)
{
    if (!ExportRows(app, rows, GammaListSheet::All))
        return false;
    // Example: exported with 100 records, then 20 arrive. An import of a 95-record sheet then ends
    // with 95 plus the 20 records from index 100 onward, 115 in all.
    app.m_nGammaExportedCount = static_cast<int>(app.m_vecGammaData.size());
    // 0 lets the next import take those records over. StartGammaListImport sets it to 1 once an
    // import that took them over commits.
    app.m_bGammaImportKept = 0;
    return true;
}

bool ExportGammaListSelected(CKoraApp& app, const std::vector<GammaListSheetRow>& selected)
{
    // An empty selection shows its message and opens no dialog.
    if (selected.empty()) {
        app.ShowMessage({QStringLiteral("没有选择要导出的数据!"), QStringLiteral("Have not selected data to be exported!")});
        return false;
    }
    return ExportRows(app, selected, GammaListSheet::Selected);
}

// A pure function of its inputs, so the merge can be checked without the app. A negative
// exportedCount or a nonzero importKept disarms the take-over. With 100 exported and 100 or fewer
// current records, nothing is appended. takesOver may be null.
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

namespace {

// Rows inserted a slice: a few tenths of a second on the window's thread.
constexpr std::size_t kRowsPerSlice = 8192;

// A record's new row in table Gamma: its rowid, 0 when it could not be inserted (said once).
qint64 InsertRow(CKoraApp& app, const GammaData& g)
{
    return app.InsertGammaRecord(g.Time.Format("%Y-%m-%d %H:%M:%S"), g.Depth, g.Cnt, g.API, g.Sample,
                                 GammaStoredStateText(g.State, app.m_nLanguage), g.Validate);
}

// Table Gamma replaced by `records`, each keeping the rowid of its new row.
//
//   Begin+DeleteAll --Next*--> all inserted --Commit--> finished (records taken)
//        |                 \--insert failed--> rolled back
//        \--Cancel / let go unfinished--> rolled back, arrivals stored anew
class GammaReplace final : public SlicedWork {
public:
    // m_heldBefore is the number of records in memory when the work was made. Every record
    // appended after that index counts as an arrival during the replacement.
    GammaReplace(CKoraApp& app, std::vector<GammaData> records, std::function<void()> onDone)
        : m_app(app), m_records(std::move(records)), m_onDone(std::move(onDone)),
          m_heldBefore(app.m_vecGammaData.size())
    {
    }
    // Letting the work go mid-insert rolls the transaction back through Cancel. Once Ended, or if
    // never started, nothing is undone.
    ~GammaReplace() override
    {
        if (m_state == State::Inserting)
            Cancel();
    }

    // Must succeed before Next does anything: it opens the transaction and empties table Gamma
    // inside it. On any failure the state stays Idle, so Next, Cancel and the destructor touch
    // nothing.
    bool Start()
    {
        GammaDatabase* db = m_app.m_pGammaConn.get();
        if (!db || !db->IsOpen()) {
            m_app.ReportStoreStatus(GammaDatabase::NotOpen());
            return false;
        }
        if (!m_app.ReportStoreStatus(db->Begin()))
            return false;
        // The delete runs inside the transaction, so rolling back restores the old rows.
        if (!m_app.DeleteAllGammaRecords()) {
            db->Rollback();
            return false;
        }
        m_state = State::Inserting;
        return true;
    }

    // Inserts up to kRowsPerSlice records per call and returns true while more remain. For
    // example, 20000 records take three calls, ending at 8192, 16384 and 20000; the last call
    // commits. Each record takes the rowid of its new row.
    bool Next(const ReadProgress& progress) override
    {
        if (m_state != State::Inserting)
            return false;
        if (!m_app.m_pGammaConn) {
            // The table was closed between slices, and its transaction with it.
            m_state = State::Ended;
            return false;
        }
        const std::size_t end = std::min(m_next + kRowsPerSlice, m_records.size());
        for (; m_next < end; ++m_next) {
            GammaData& g = m_records[m_next];
            g.RowId = InsertRow(m_app, g);
            // A failed insert ends the work: the rollback restores the old table, arrivals are
            // stored again, and the message shows once.
            if (g.RowId == 0) {
                RollBack();
                ImportFailed(m_app);
                return false;
            }
        }
        progress.Report(static_cast<qint64>(m_next), static_cast<qint64>(m_records.size()));
        if (m_next < m_records.size())
            return true;
        m_state = State::Ended;
        // The state is Ended before the commit, so neither Cancel nor the destructor rolls back
        // afterwards.
        if (!m_app.ReportStoreStatus(m_app.m_pGammaConn->Commit())) {
            // A failed commit rolled the transaction back, the arrivals' rows too.
            StoreArrivals();
            return false;
        }
        // Records that arrived meanwhile were stored in the transaction: they follow.
        std::vector<GammaData>& held = m_app.m_vecGammaData;
        // held.begin() + m_heldBefore is the first record that came during the replacement;
        // arrivals follow the imported records.
        if (held.size() > m_heldBefore)
            m_records.insert(m_records.end(), held.begin() + static_cast<std::ptrdiff_t>(m_heldBefore), held.end());
        // Memory takes the new records only after a successful commit, so every failure path
        // leaves m_vecGammaData as it was.
        held = std::move(m_records);
        m_changed = true;
        // onDone runs only on this path, after the commit.
        if (m_onDone)
            m_onDone();
        return false;
    }

    // Only an unfinished replacement is rolled back; Cancel before Start or after Ended does
    // nothing.
    void Cancel() override
    {
        if (m_state == State::Inserting)
            RollBack();
    }

    bool Changed() const override { return m_changed; }

private:
    enum class State { Idle, Inserting, Ended };

    // Sets Ended first, so Cancel and the destructor cannot roll back a second time. With the
    // connection gone, there is no transaction to roll back and no table to store into.
    void RollBack()
    {
        m_state = State::Ended;
        if (!m_app.m_pGammaConn)
            return;
        m_app.m_pGammaConn->Rollback();
        StoreArrivals();
    }
    // The rollback took the rows of records that arrived during the replacement too.
    void StoreArrivals()
    {
        std::vector<GammaData>& held = m_app.m_vecGammaData;
        // Each arrival gets the rowid of its new row, or 0 where its insert fails. The old table's
        // own rows came back with the rollback.
        for (std::size_t i = m_heldBefore; i < held.size(); ++i)
            held[i].RowId = InsertRow(m_app, held[i]);
    }

    CKoraApp& m_app;
    std::vector<GammaData> m_records;
    std::function<void()> m_onDone;
    std::size_t m_heldBefore;
    std::size_t m_next = 0;
    State m_state = State::Idle;
    bool m_changed = false;
};

} // namespace

// The synchronous form, with no completion callback: all slices run here. The work is destroyed on
// return, so a replacement that stops while still inserting is rolled back by its destructor.
bool ReplaceGammaRecords(CKoraApp& app, std::vector<GammaData> records)
{
    GammaReplace replace(app, std::move(records), {});
    return replace.Start() && RunAllSlices(replace);
}

// Cancel in the dialog returns false without reading; otherwise the read and the replacement both
// run on this thread.
bool ImportGammaList(CKoraApp& app)
{
    const std::optional<QString> path = ChooseGammaListImport(app);
    return path && TakeGammaListImport(app, ReadGammaListSheet(*path, app.m_nLanguage));
}

std::optional<QString> ChooseGammaListImport(CKoraApp& app)
{
    return ChooseWorkbook(app, false, kImportWords);
}

// Reads the All sheet by its language-specific name and converts each row with GammaListFromCells;
// it touches no app state.
SheetRecords<GammaData> ReadGammaListSheet(const QString& path, int language, const ReadProgress& progress)
{
    return ReadSheetRecords<GammaData>(
        path, GammaListSheetName(GammaListSheet::All, language),
        [language](const QStringList& cells) { return GammaListFromCells(cells, language); }, progress);
}

bool TakeGammaListImport(CKoraApp& app, SheetRecords<GammaData> sheet)
{
    const std::unique_ptr<SlicedWork> work = StartGammaListImport(app, std::move(sheet));
    return work && RunAllSlices(*work);
}

std::unique_ptr<SlicedWork> StartGammaListImport(CKoraApp& app, SheetRecords<GammaData> sheet)
{
    const SheetReadResult& read = sheet.read;
    std::vector<GammaData>& imported = sheet.records;
    if (!ReportSheetOpened(app, read))
        return nullptr;
    // Table Gamma never loses records unasked: none converted changes nothing, and
    // fewer records than it holds replace it only on a Yes.
    const BilingualText data{QStringLiteral("gamma数据"), QStringLiteral("gamma data")};
    const std::size_t converted = imported.size();
    if (RefuseWhenNothingConverted(app, data, converted, read.skipped))
        return nullptr;
    bool takesOver = false;
    std::vector<GammaData> records =
        GammaImportResult(app.m_vecGammaData, std::move(imported), app.m_nGammaExportedCount,
                          app.m_bGammaImportKept, &takesOver);
    // A negative count from the table is taken as 0. The larger of the table's and memory's counts
    // is what the import would shrink from, so either one holding more triggers the question.
    const auto held = static_cast<std::size_t>(std::max<qint64>(app.GammaRecordCount(), 0));
    if (!ConfirmFewerRecords(app, data, converted, read.skipped, records.size(),
                             std::max(held, app.m_vecGammaData.size())))
        return nullptr;
    // skipped is copied because the sheet is gone by the time onDone runs. app is captured by
    // reference and must outlive the work.
    const int skipped = read.skipped;
    auto replace = std::make_unique<GammaReplace>(app, std::move(records), [&app, takesOver, skipped] {
        // The take-over is recorded only after a commit, so a failed or cancelled import leaves it
        // armed for the next try.
        if (takesOver)
            app.m_bGammaImportKept = 1;
        if (skipped > 0)
            app.ShowMessage(ImportDoneText({QStringLiteral("导入完成"), QStringLiteral("Import done")}, skipped));
    });
    // A failed Start returns nullptr. The work's destructor then does nothing, since it never
    // began inserting.
    if (!replace->Start())
        return nullptr;
    return replace;
}

// Row texts 2, 3 and 4 are the list's depth, count and API cells. A cell that does not parse
// becomes 0.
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
        // A row whose record index lies past the records prints as invalid (0).
        p.validate = row.record < app.m_vecGammaData.size() ? app.m_vecGammaData[row.record].Validate : 0;
        rows.push_back(p);
    }
    // The stations are cleared and loaded anew before the print set is built from them.
    app.m_vecVerticalDepthStations.clear();
    app.LoadSurveyStations();
    app.SetGammaPrintSet(GammaPrintSetOfRows(rows, app.m_vecVerticalDepthStations, app.m_fGammaSensorOffset));
}
