/*
 * Edits the app's in-memory gamma records together with their rows in the Gamma database table:
 * marking validity, recomputing API, deleting chosen or invalid records and shifting depths. Each
 * such command opens a GammaEdit, changes m_vecGammaData, writes each row through CKoraApp, and
 * then commits. A failed write or commit rolls back the transaction and restores the copy of the
 * vector taken at the start. Index lists are sorted, deduplicated and clipped to the vector size
 * first. Sorting changes memory only, and IndexAfterRemoval maps an index past a sorted removal
 * list.
 */
#include "gamma/gammalistcommands.h"

#include "kora/koraapp.h"
#include "store/gammadatabase.h"

#include <algorithm>
#include <cmath>

namespace {

// One command's change to the records and table Gamma: all of it or none.
// The records are kept as they were until Commit; a failed statement or
// commit, or leaving without Commit, rolls the table back and puts them back.
class GammaEdit
{
  public:
    // The copy is taken before any change. A transaction is opened only if the connection exists,
    // is open and Begin succeeds; without one, Undo restores memory only.
    explicit GammaEdit(CKoraApp& app) : m_app(app), m_before(app.m_vecGammaData)
    {
        GammaDatabase* db = m_app.m_pGammaConn.get();
        m_inTransaction = db && db->IsOpen() && db->Begin().ok;
    }
    // Leaving a command early without Commit undoes it here.
    ~GammaEdit()
    {
        if (!m_done)
            Undo();
    }
    GammaEdit(const GammaEdit&) = delete;
    GammaEdit& operator=(const GammaEdit&) = delete;

    // A record that never reached the table (its insert failed) has no row to change.
    bool Update(const GammaData& g)
    {
        // RowId 0 counts as success, so such a record changes in memory only.
        if (g.RowId == 0)
            return true;
        GammaDecodeData row;
        row.Time = g.Time;
        row.Depth = g.Depth;
        row.Cnt = g.Cnt;
        row.API = g.API;
        row.Sample = g.Sample;
        // The state is stored as text in the app's current language.
        row.State = GammaStoredStateText(g.State, m_app.m_nLanguage);
        row.Validate = g.Validate;
        return Check(m_app.UpdateGammaRecord(g.RowId, row));
    }
    bool UpdateDepth(const GammaData& g) { return g.RowId == 0 || Check(m_app.UpdateGammaDepth(g.RowId, g.Depth)); }
    bool Delete(const GammaData& g) { return g.RowId == 0 || Check(m_app.DeleteGammaRecord(g.RowId)); }

    bool Commit()
    {
        // After a failed write, Check has already undone the edit, so Commit just reports false.
        if (m_failed)
            return false;
        if (m_inTransaction) {
            // A failed commit is shown, then rolled back and the records restored.
            if (const StoreStatus committed = m_app.m_pGammaConn->Commit(); !committed.ok) {
                m_app.ShowMessage(committed.message, MessageKind::Error);
                Undo();
                return false;
            }
        }
        m_done = true;
        return true;
    }

  private:
    // The store shows the failure; the rest of the command does not run.
    bool Check(bool ok)
    {
        // Only the first failure undoes; later results are passed through unchanged.
        if (!ok && !m_failed) {
            m_failed = true;
            Undo();
        }
        return ok;
    }
    void Undo()
    {
        // m_done makes Undo run at most once and keeps a committed edit from being rolled back by
        // the destructor.
        if (m_done)
            return;
        m_done = true;
        if (m_inTransaction && m_app.m_pGammaConn)
            m_app.m_pGammaConn->Rollback();
        // m_before is moved out, so it is empty afterwards; the m_done guard keeps it from being
        // used again.
        m_app.m_vecGammaData = std::move(m_before);
    }

    CKoraApp& m_app;
    std::vector<GammaData> m_before;
    bool m_inTransaction = false;
    bool m_failed = false;
    bool m_done = false;
};

// For example, {5, 2, 5, 9} with size 6 becomes {2, 5}: sorted, the duplicate 5 removed, and 9 cut
// as out of range.
std::vector<std::size_t> SortedUnique(std::vector<std::size_t> v, std::size_t size)
{
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    v.erase(std::lower_bound(v.begin(), v.end(), size), v.end());
    return v;
}

// Removes the records at the sorted indices from memory and their rows from the table.
bool RemoveRecords(CKoraApp& app, const std::vector<std::size_t>& removed)
{
    GammaEdit edit(app);
    std::vector<GammaData>& records = app.m_vecGammaData;
    // Every row is deleted before memory changes, so an early return leaves the vector as it was.
    for (std::size_t i : removed)
        if (!edit.Delete(records[i]))
            return false;
    std::vector<GammaData> kept;
    kept.reserve(records.size() - removed.size());
    auto next = removed.begin();
    // A single pass that relies on removed being sorted and unique. For example, records 0 to 4
    // with removed {1, 3} keep 0, 2 and 4.
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (next != removed.end() && *next == i)
            ++next;
        else
            kept.push_back(records[i]);
    }
    records = std::move(kept);
    return edit.Commit();
}

} // namespace

bool LessByTime(const GammaData& a, const GammaData& b)
{
    return a.Time.m_dt < b.Time.m_dt;
}

bool LessByDepth(const GammaData& a, const GammaData& b)
{
    return a.Depth < b.Depth;
}

QString GammaStoredStateText(int state, int language)
{
    // State 1 is drilling and every other value is not. Language 0 gives Chinese and any other
    // value gives English.
    if (state == 1)
        return language == 0 ? QStringLiteral("钻进") : QStringLiteral("Drilling");
    return language == 0 ? QStringLiteral("非钻进") : QStringLiteral("UnDrilling");
}

bool MarkGammaRecords(CKoraApp& app, const std::vector<std::size_t>& records, int validate)
{
    GammaEdit edit(app);
    for (std::size_t i : SortedUnique(records, app.m_vecGammaData.size())) {
        GammaData& g = app.m_vecGammaData[i];
        g.Validate = validate;
        if (!edit.Update(g))
            return false;
    }
    return edit.Commit();
}

float ComputedApi(float count, float mul, float div)
{
    // A zero or non-finite divisor gives 0 instead of dividing.
    if (div == 0.0f || !std::isfinite(div))
        return 0.0f;
    // Multiplied first and divided in extended precision; rounded to float once.
    const auto api = static_cast<float>(static_cast<long double>(count) * mul / div);
    // For example, count 100, mul 3 and div 2 give 150; an overflow to infinity or a NaN gives 0.
    return std::isfinite(api) ? api : 0.0f;
}

bool ComputeGammaApi(CKoraApp& app, const std::vector<std::size_t>& records)
{
    GammaEdit edit(app);
    for (std::size_t i : SortedUnique(records, app.m_vecGammaData.size())) {
        GammaData& g = app.m_vecGammaData[i];
        g.API = ComputedApi(g.Cnt, app.m_fGammaScaleMul, app.m_fGammaScaleDiv);
        if (!edit.Update(g))
            return false;
    }
    return edit.Commit();
}

bool DeleteGammaRecords(CKoraApp& app, std::vector<std::size_t> records)
{
    return RemoveRecords(app, SortedUnique(std::move(records), app.m_vecGammaData.size()));
}

bool DeleteInvalidGammaRecords(CKoraApp& app)
{
    std::vector<std::size_t> invalid;
    // Any Validate other than 1 is removed. The indices are already ascending and unique, as
    // RemoveRecords needs.
    for (std::size_t i = 0; i < app.m_vecGammaData.size(); ++i)
        if (app.m_vecGammaData[i].Validate != 1)
            invalid.push_back(i);
    return RemoveRecords(app, invalid);
}

bool ShiftGammaDepths(CKoraApp& app, float distance)
{
    GammaEdit edit(app);
    for (GammaData& g : app.m_vecGammaData) {
        // For example, a depth of 1000 shifted by 2.5 becomes 997.5; a negative distance moves
        // records deeper.
        g.Depth = g.Depth - distance;
        if (!edit.UpdateDepth(g))
            return false;
    }
    return edit.Commit();
}

void SortGammaRecords(CKoraApp& app, bool byTime)
{
    // The stable sort keeps records with equal keys in their previous order. Nothing is written to
    // the database.
    std::stable_sort(app.m_vecGammaData.begin(), app.m_vecGammaData.end(), byTime ? LessByTime : LessByDepth);
}

std::optional<std::size_t> IndexAfterRemoval(std::size_t index, const std::vector<std::size_t>& removed)
{
    // Needs removed to be sorted. With removed {1, 3}: index 4 maps to 2, index 2 maps to 1, and
    // index 3 gives nullopt because it was removed.
    const auto at = std::lower_bound(removed.begin(), removed.end(), index);
    if (at != removed.end() && *at == index)
        return std::nullopt;
    return index - static_cast<std::size_t>(at - removed.begin());
}
