/*
 * Carries out the history viewer's file buttons on three caller-owned record tables and shared
 * viewer state. Each operation asks the chooser for a path where needed, calls the store readers
 * or writers, and packs the outcome into a HistoFileStep through Done, Failed, Written and
 * ShowRead. The window then applies that step. Reads fill a temporary vector and Replace a table
 * only after success, then update the counts in HistoViewerState.
 */
#include "probe/histofileops.h"

#include "probe/gbktextwriter.h"
#include "probe/historyfile.h"
#include "probe/histotracker.h"

#include <QFile>
#include <algorithm>

namespace {
// A success: changed is set and the message is given.
HistoFileStep Done(BilingualText message)
{
    HistoFileStep step;
    step.changed = true;
    step.message = std::move(message);
    return step;
}

// Keeps fields the caller already set on the step, such as the cleared grid, and adds the failure.
HistoFileStep Failed(HistoFileStep step, const StoreStatus& status)
{
    step.changed = true;
    step.message = status.message;
    step.failed = true;
    return step;
}

// The status converts to true on success.
HistoFileStep Written(const StoreStatus& status, BilingualText success)
{
    return status ? Done(std::move(success)) : Failed({}, status);
}

// A list read whole: the count in 1077 and the grid showing it.
void ShowRead(HistoFileStep& step, HistoGridMode grid, int rows, HistoEvent event, BilingualText message)
{
    // Fills the total label, the grid source, its row count and the event whose enabling the
    // window applies.
    step.totalText = HistoTotalText(rows);
    step.grid = grid;
    step.rows = rows;
    step.event = event;
    step.message = std::move(message);
}

FileDialogRequest Request(bool save, const char* zh, const char* en, const char* suffix, int language)
{
    FileDialogRequest r;
    r.Save = save;
    // Language 0 selects the Chinese filter text.
    r.Filter = language == 0 ? QString::fromUtf8(zh) : QString::fromUtf8(en);
    r.DefaultSuffix = QString::fromLatin1(suffix);
    return r;
}

void CheckAllBoxes(HistoFileStep& step, HistoViewerState& state)
{
    step.checkAllBoxes = true;
    step.clearGrid = true;
    // The display switches go back to their default value, which the checked boxes show.
    state.Switches = HistoDisplaySwitches{};
}
} // namespace

FileDialogRequest HistoTextDialog(int language)
{
    return Request(true, "数据文件 (*.txt)", "Data Files (*.txt)", "txt", language);
}

FileDialogRequest MultiPointSaveDialog(int language)
{
    return Request(true, "数据文件 (*.DAT)", "Data Files (*.DAT)", "DAT", language);
}

FileDialogRequest MultiPointOpenDialog(int language)
{
    return Request(false, "Dat文件 (*.DAT)", "Data Files (*.DAT)", "DAT", language);
}

HistoFileOps::HistoFileOps(HistoViewerState& state, FixedTable<HistoRecord>& full, FixedTable<HistoRecord>& view,
                           FixedTable<HistoRecord>& points)
    : m_state(state), m_full(full), m_view(view), m_points(points)
{
}

// Any mode other than View and Selected means the full list.
FixedTable<HistoRecord>& HistoFileOps::TableOf(HistoGridMode mode)
{
    switch (mode) {
    case HistoGridMode::View:
        return m_view;
    case HistoGridMode::Selected:
        return m_points;
    default:
        return m_full;
    }
}

std::span<HistoRecord> HistoFileOps::Head(FixedTable<HistoRecord>& table, int n)
{
    const std::span<HistoRecord> all = table.Items();
    // A negative n gives an empty span; an n above the table's size is capped at that size.
    return all.first(std::min(all.size(), static_cast<std::size_t>(std::max(n, 0))));
}

void HistoFileOps::Replace(FixedTable<HistoRecord>& table, std::vector<HistoRecord>&& records)
{
    table.Clear();
    for (HistoRecord& rec : records)
        table.Append(std::move(rec)); // the readers refuse more than the table holds
}

HistoFileStep HistoFileOps::SaveFile(const QString& jobFile)
{
    // Only the first m_nTotal records are saved.
    const StoreStatus status = SaveHistorySection(jobFile, Head(m_full, m_state.m_nTotal));
    return Written(status, {QStringLiteral("保存文件成功!"), QStringLiteral("Save file success!")});
}

HistoFileStep HistoFileOps::ReadFile(const QString& jobFile)
{
    HistoFileStep step;
    step.changed = true;
    // Done before the read, so boxes and grid are reset even when the read fails.
    CheckAllBoxes(step, m_state);
    std::vector<HistoRecord> records;
    // The capacity passed here bounds what the reader returns, so Replace fits the table.
    const StoreStatus status = LoadHistorySection(jobFile, m_full.Capacity(), records);
    if (!status) {
        if (QFile::exists(jobFile)) // not for a job file that could not be found
            m_state.m_nSource = 1;
        return Failed(step, status);
    }
    Replace(m_full, std::move(records));
    m_state.m_nTotal = static_cast<int>(m_full.Size());
    m_state.m_nSource = 1;
    // A damaged section read in part says so instead of success.
    ShowRead(step, HistoGridMode::All, m_state.m_nTotal, HistoEvent::JobFileRead,
             status.HasNotice() ? status.notice
                                : BilingualText{QStringLiteral("读取文件成功!"), QStringLiteral("Read file success!")});
    return step;
}

HistoFileStep HistoFileOps::ExportAll(IFileChooser& chooser, const HistoryExportView& view)
{
    const std::optional<QString> path = chooser.Choose(HistoTextDialog(view.language));
    // A cancelled dialog returns the default step, with changed false.
    if (!path)
        return {};
    FixedTable<HistoRecord>& table = TableOf(view.mode);
    const bool fullList = &table == &m_full;
    // For the full list the rows are also capped by m_nTotal; the other tables are capped by their
    // size through Head.
    const int rows = fullList ? std::min(view.rows, m_state.m_nTotal) : view.rows;
    const StoreStatus status = SaveTextExport(*path, HistoryTableText(*path, Head(table, rows), view));
    return Written(status, {QStringLiteral("记录已保存！"), QStringLiteral("Data record success!")});
}

HistoFileStep HistoFileOps::ExportMultiPoint(IFileChooser& chooser, PointSeparator separator,
                                             const SystemSettings& settings, int language)
{
    const std::optional<QString> path = chooser.Choose(HistoTextDialog(language));
    if (!path)
        return {};
    const StoreStatus status =
        SaveTextExport(*path, MultiPointText(Head(m_points, m_state.m_nPointCount), separator, m_state.Switches, settings));
    return Written(status, {QStringLiteral("多点数据记录已保存!"), QStringLiteral("Multi-point data record saved!")});
}

HistoFileStep HistoFileOps::SaveMultiPoint(IFileChooser& chooser, int language)
{
    const std::optional<QString> path = chooser.Choose(MultiPointSaveDialog(language));
    if (!path)
        return {};
    // Saves the first m_nViewCount records of the view table.
    const StoreStatus status = SaveMultiPointFile(*path, Head(m_view, m_state.m_nViewCount));
    return Written(status, {QStringLiteral("保存文件成功!"), QStringLiteral("Save data file success!")});
}

HistoFileStep HistoFileOps::ReadMultiPoint(IFileChooser& chooser, int language)
{
    HistoFileStep step;
    step.changed = true;
    m_state.m_nSource = 2;
    // Set before the dialog, so a cancel still leaves the viewer in the file's source and view
    // state.
    m_state.m_nViewState = 5;
    CheckAllBoxes(step, m_state);
    const std::optional<QString> path = chooser.Choose(MultiPointOpenDialog(language));
    if (!path)
        return step;
    std::vector<HistoRecord> records;
    const StoreStatus status = LoadMultiPointFile(*path, m_view.Capacity(), records);
    if (!status)
        return Failed(step, status);
    Replace(m_view, std::move(records));
    m_state.m_nViewCount = static_cast<int>(m_view.Size());
    // Counts the loaded records whose Selected flag is non-zero.
    m_state.m_nPointCount = static_cast<int>(
        std::count_if(m_view.begin(), m_view.end(), [](const HistoRecord& r) { return r.Selected != 0; }));
    ShowRead(step, HistoGridMode::View, m_state.m_nViewCount, HistoEvent::PointsFileRead,
             {QStringLiteral("读取多点数据成功!"), QStringLiteral("Read muti-point data success!")});
    return step;
}
