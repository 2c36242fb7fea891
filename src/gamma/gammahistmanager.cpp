/*
 * Runs the gamma history window's logic. A static rule table maps each event to buttons to enable
 * and disable, and every state change ends in Apply. A probe read-out moves from WaitingForCount
 * to Receiving as the announced count arrives, stores each record into g_GammaHistTable, and on
 * the last one writes the history file. A watchdog timer fails the read if no record arrived
 * between two ticks. File loads, merges, filtering and smoothing all go through StoreInTable,
 * which fills the table from slot 0 up to its capacity. m_nShownRows limits which rows the mark
 * commands may touch.
 */
#include "gamma/gammahistmanager.h"

#include "gamma/gammahistfile.h"
#include "gamma/gammamerge.h"
#include "kora/koraapp.h"

#include <algorithm>

using enum GammaHistEvent;

// Built once on first call; the row order matters only if two rows share an event.
const std::vector<GammaHistButtonRule>& GammaHistButtonRules()
{
    static const std::vector<GammaHistButtonRule> rules{
        {WindowCreated, {}, {1063, 1064, 1065, 1211, 1185}}, // 1182 by the running state, see OnInitDialog
        // A read-out replaces the table: what worked on the filtered rows waits for the next filter.
        {ReadStarted, {}, {1184, 1182, 1063, 1064, 1065, 1186, 1183, 1187, 1188, 1189, 1211}},
        {EmptyAnnounced, {1184, 1182, 1063, 1064, 1065, 1183}, {}},
        {LastRecordStored, {1185, 1184, 1182, 1064, 1183, 1186}, {}},
        {WatchdogFailure, {1184, 1182, 1186, 1063, 1064, 1065, 1183}, {}},
        {ClearRequested, {}, {1184, 1182, 1064, 1183}},
        {MemoryCleared, {1184, 1182, 1064, 1183}, {}},
        {FileLoadRequested, {}, {1063, 1064, 1065, 1188, 1189, 1187, 1211}},
        {FileLoaded, {1184, 1182, 1064, 1183}, {}},
        {MergeDone, {1063, 1065, 1066}, {1064, 1182, 1186}},
        {FilterDone, {1211, 1187, 1188, 1189}, {1064, 1065}},
        {SmoothDone, {1211}, {1187}},
        {MergedImportDone, {1211}, {}},
    };
    return rules;
}

const std::vector<std::pair<int, bool>>& GammaHistButtonsAtStart()
{
    // Pairs of button id and the enabled state the window starts with.
    static const std::vector<std::pair<int, bool>> buttons{
        {1182, true},  {1184, true},  {1186, true},  {1064, true},  {1065, true},
        {1187, false}, {1188, false}, {1189, false}, {1063, true},  {1066, true},
        {1067, true},  {1068, true},  {1185, true},  {1211, false}, {1183, true},
    };
    return buttons;
}

// The timer callback routes every timer id to OnTimer, which ignores all but the watchdog.
CGammaHistManager::CGammaHistManager(CKoraApp& app, IWindowTimerSource& timers)
    : m_app(app), m_timers(timers.Create([this](int id) { OnTimer(id); }))
{
}

void CGammaHistManager::Attach(IGammaHistView* view, IGammaHistLink* link)
{
    m_view = view;
    m_link = link;
}

QString CGammaHistManager::HistFilePath() const
{
    return m_app.m_dataRoot.ComDat(QStringLiteral("GammaHistData.dat"));
}

bool CGammaHistManager::IsButtonEnabled(int id) const
{
    // An id never set in the map counts as disabled.
    const auto it = m_buttons.find(id);
    return it != m_buttons.end() && it->second;
}

void CGammaHistManager::Apply(GammaHistEvent event)
{
    // Every row for the event is applied, with its enabled list before its disabled list, then the
    // view is told once.
    for (const GammaHistButtonRule& rule : GammaHistButtonRules()) {
        if (rule.event != event)
            continue;
        for (int id : rule.enabled)
            m_buttons[id] = true;
        for (int id : rule.disabled)
            m_buttons[id] = false;
    }
    if (m_view)
        m_view->ButtonsChanged();
}

void CGammaHistManager::ShowRows(int n)
{
    if (m_view)
        m_view->ShowRows(n);
}

void CGammaHistManager::SetStatus(const QString& text)
{
    if (m_view)
        m_view->SetStatusText(text);
}

void CGammaHistManager::SetProgress(int position)
{
    if (m_view)
        m_view->SetProgress(position);
}

QString CGammaHistManager::TotalText() const
{
    // Language 1 gives the English form; any other value gives the Chinese one.
    return m_app.m_nLanguage == 1 ? QStringLiteral("Total:%1").arg(m_nTotal) : QStringLiteral("%1组").arg(m_nTotal);
}

void CGammaHistManager::Message(const char* zh, const char* en)
{
    m_app.ShowMessage({QString::fromUtf8(zh), QString::fromUtf8(en)});
}

namespace {
// Overwrites slot i, or appends when Set reports failure, so filling from slot 0 upward extends a
// table that is shorter than the records.
void PutSlot(std::size_t i, const GammaData& g)
{
    if (!g_GammaHistTable.Set(i, g))
        g_GammaHistTable.Append(g);
}
} // namespace

int CGammaHistManager::StoreInTable(std::span<const GammaData> records)
{
    // With a capacity of C and C + 5 records, the first C are stored and the message reports 5
    // dropped.
    const std::size_t n = std::min(records.size(), g_GammaHistTable.Capacity());
    for (std::size_t i = 0; i < n; ++i)
        PutSlot(i, records[i]);
    if (n < records.size())
        m_app.ShowMessage({QStringLiteral("表中只能保存前%1组数据，其余%2组未保存。").arg(n).arg(records.size() - n),
                           QStringLiteral("Only the first %1 records fit the table; the other %2 were dropped.")
                               .arg(n)
                               .arg(records.size() - n)});
    return static_cast<int>(n);
}

void CGammaHistManager::ZeroLeadingSlots()
{
    // Resets at most kZeroedSlots existing slots to a default GammaData without shrinking the
    // table. This clears slots that earlier, longer results left behind the new ones.
    const std::size_t n = std::min(kZeroedSlots, g_GammaHistTable.Size());
    for (std::size_t i = 0; i < n; ++i)
        g_GammaHistTable.Set(i, GammaData{});
}

// --- Window ---

void CGammaHistManager::OnInitDialog()
{
    // A new window: its controls as the resource makes them.
    for (const auto& [id, enabled] : GammaHistButtonsAtStart())
        m_buttons[id] = enabled;
    SetStatus({});
    SetProgress(0);
    ShowRows(0);
    // Set after the start table and left alone by the WindowCreated rule: read-out is enabled only
    // when none of the four app flags equals 1.
    m_buttons[IDC_READ_MEMORY] = m_app.m_bSampling != 1 && m_app.m_bRealTimeTest != 1 && m_app.m_bDepthCtrlOpen != 1
                                 && m_app.m_bProbeHistoOpen != 1;
    Apply(WindowCreated);
    m_bMarksEditable = 0;
}

void CGammaHistManager::OnClose(bool closeButton)
{
    m_app.m_bGammaHistOpen = 0;
    // Killing the watchdog here stops it from firing against a closed window.
    m_timers->Kill(kWatchdogTimer); // the window's timer goes with the window
    ShowRows(0);
    if (closeButton)
        m_bMarksEditable = 0;
}

// --- Read-out ---

void CGammaHistManager::OnReadMemory()
{
    SetProgress(0);
    ShowRows(0);
    // Counters are cleared before the request goes out so that incoming count and record messages
    // start from zero.
    m_nReceived = 0;
    m_nTotal = 0;
    m_nShownRows = 0; // the rows of the last merge go with the table
    m_bReadComplete = 0;
    m_state = ReadState::WaitingForCount;
    Apply(ReadStarted);
    if (m_link)
        m_link->ReadGammaMemory();
    // Each tick compares m_nReceived with the value seen at the previous tick.
    m_timers->Start(kWatchdogTimer, kWatchdogMs);
    m_bMarksEditable = 0;
}

void CGammaHistManager::OnHistoryCount(int count)
{
    // A count arriving when no read-out is waiting for one, such as a duplicate, is ignored.
    if (m_state != ReadState::WaitingForCount)
        return;
    // A negative count is treated as 0, which takes the empty path below.
    m_nTotal = std::max(count, 0);
    SetStatus(TotalText());
    if (m_nTotal != 0) {
        m_bMarksEditable = 0;
        m_state = ReadState::Receiving;
        return;
    }
    m_state = ReadState::Idle;
    Message("历史数据为空!", "History Record is Empty!");
    m_timers->Kill(kWatchdogTimer);
    Apply(EmptyAnnounced);
}

void CGammaHistManager::OnGammaHistoryRecord(const GammaData& record)
{
    // Only a read-out that is receiving stores, and no more than it announced.
    if (m_state != ReadState::Receiving || m_nReceived >= m_nTotal)
        return;
    SetStatus(QStringLiteral("%1/%2").arg(m_nReceived + 1).arg(m_nTotal));
    // Records past the table's capacity are counted but not stored, so progress and completion
    // still follow the announced total.
    if (static_cast<std::size_t>(m_nReceived) < g_GammaHistTable.Capacity()) {
        GammaData g = record;
        // Every received record is stored as valid, whatever flag it arrived with.
        g.Validate = kGammaValid;
        PutSlot(static_cast<std::size_t>(m_nReceived), g);
    }
    m_nReceived += 1;
    // m_nTotal is nonzero whenever the state is Receiving. For example, 50 of 200 gives 50/200 ×
    // 200 = 50, and 50 of 400 gives 25.
    SetProgress(static_cast<int>(static_cast<double>(m_nReceived) / m_nTotal * kProgressRange));
    if (m_nReceived == m_nTotal)
        CompleteReadOut();
}

void CGammaHistManager::CompleteReadOut()
{
    // m_bReadComplete = 1 lets the watchdog stop without reporting a failure once the count stops
    // changing.
    m_nReceived = 0;
    m_bReadComplete = 1;
    m_state = ReadState::Complete;
    const std::size_t kept = std::min(static_cast<std::size_t>(m_nTotal), g_GammaHistTable.Capacity());
    ShowRows(static_cast<int>(kept));
    SetStatus(TotalText());
    // The file is replaced with only the kept leading slots, and this happens before the
    // dropped-records message.
    const StoreStatus written = GammaHistFile::Replace(HistFilePath(), g_GammaHistTable.Items().first(kept));
    if (kept < static_cast<std::size_t>(m_nTotal))
        m_app.ShowMessage(
            {QStringLiteral("探管报告%1组数据，表中只保存了前%2组，%3组未保存。").arg(m_nTotal).arg(kept).arg(m_nTotal - kept),
             QStringLiteral("The probe announced %1 records; the first %2 were kept and %3 were dropped.")
                 .arg(m_nTotal)
                 .arg(kept)
                 .arg(m_nTotal - kept)});
    // The success message appears only when ReportStoreStatus returns true for the write.
    if (m_app.ReportStoreStatus(written))
        Message("读取历史数据成功！", "Read History Records Success!");
    Apply(LastRecordStored);
}

void CGammaHistManager::OnTimer(int id)
{
    if (id != kWatchdogTimer)
        return;
    // If the count has not moved between two ticks, the timer stops. That is a failure unless the
    // read-out completed, which covers both a count that never arrived and records that stopped
    // coming.
    const int count = m_nReceived;
    if (count == m_nLastTickCount) {
        m_timers->Kill(kWatchdogTimer);
        if (m_bReadComplete != 1) {
            m_nReceived = 0;
            m_nTotal = 0;
            m_state = ReadState::Failed;
            Message("通讯失败，请重新读取！", "Communication Error! Please try again!");
            Apply(WatchdogFailure);
            if (m_link)
                m_link->ClearReceiveBuffer();
        }
    }
    m_nLastTickCount = count;
}

// --- Probe memory ---

void CGammaHistManager::OnClearMemory()
{
    // Answering no returns before any state or button changes; the clearing is confirmed later by
    // OnMemoryCleared.
    if (!m_app.Ask({QStringLiteral("清空gamma探管存储器中的全部历史数据吗？清空后不能恢复。"),
                    QStringLiteral("Clear all history records in the gamma probe memory? They cannot be restored.")},
                   MessageKind::YesNoDefaultNo))
        return;
    SetStatus({});
    Apply(ClearRequested);
    m_nReceived = 0;
    m_nTotal = 0;
    SetProgress(0);
    if (m_link)
        m_link->ClearGammaMemory();
}

void CGammaHistManager::OnMemoryCleared()
{
    Apply(MemoryCleared);
    ShowRows(0);
    Message("清空历史数据成功！", "Clear History Records Success!");
    m_bMarksEditable = 0;
}

// --- History file ---

void CGammaHistManager::OnReadFile()
{
    // The in-place read is simply the two halves run back to back.
    BeginReadFile();
    std::vector<GammaData> records;
    const StoreStatus status = GammaHistFile::Load(HistFilePath(), records);
    EndReadFile(status, std::move(records));
}

void CGammaHistManager::BeginReadFile()
{
    Apply(FileLoadRequested);
    // The merge records are cleared before the read, so a failed or empty read leaves them empty.
    m_vecMergeGamma.clear();
}

void CGammaHistManager::EndReadFile(const StoreStatus& status, std::vector<GammaData> records)
{
    m_vecMergeGamma = std::move(records);
    m_app.ReportStoreStatus(status);
    // An empty result is reported after the store status and changes neither the table nor the
    // buttons, so the FileLoadRequested disables remain.
    if (m_vecMergeGamma.empty()) {
        Message("Gamma数据为空!", "Gamma data is empty!");
        return;
    }
    // With m_nShownRows at 0, MarkRows can touch no row until a merge, filter or smoothing sets it
    // again.
    m_nShownRows = 0; // the file's records replace the table's
    ShowRows(StoreInTable(m_vecMergeGamma));
    Apply(FileLoaded);
    m_bMarksEditable = 0;
}

// --- Marks ---

void CGammaHistManager::OnGridRowSelected(int index)
{
    // Marking works only after OnFilter sets m_bMarksEditable. Here the index is bounded only by
    // At returning null, not by m_nShownRows.
    if (m_bMarksEditable != 1 || index < 0)
        return;
    if (GammaData* g = g_GammaHistTable.At(static_cast<std::size_t>(index)))
        g->Validate = ToggledValidity(g->Validate);
    // Showing 0 rows and then the shown count makes the grid redraw with the toggled flag.
    ShowRows(0);
    ShowRows(m_nShownRows);
}

void CGammaHistManager::MarkRows(const std::vector<int>& rows, int validity)
{
    // Rows outside 0 to m_nShownRows - 1 are skipped silently.
    for (int row : rows)
        if (row >= 0 && row < m_nShownRows)
            if (GammaData* g = g_GammaHistTable.At(static_cast<std::size_t>(row)))
                g->Validate = validity;
    ShowRows(0);
    ShowRows(m_nShownRows);
}

void CGammaHistManager::OnMarkInvalid(const std::vector<int>& selectedRows)
{
    MarkRows(selectedRows, kGammaInvalid);
}

void CGammaHistManager::OnMarkValid(const std::vector<int>& selectedRows)
{
    MarkRows(selectedRows, kGammaValid);
}

// --- Merge, filter, smoothing ---

void CGammaHistManager::OnMerge()
{
    // The in-place merge reads the files that BeginMerge names and passes the run to EndMerge.
    EndMerge(MergeGammaFiles(BeginMerge()));
}

GammaMergeFiles CGammaHistManager::BeginMerge()
{
    // The depth records are read in pieces and not kept: the exports read them anew.
    m_vecMergeDepth = {};
    m_vecMergeGamma.clear();
    m_app.m_vecVerticalDepthStations.clear();
    // The depth file, the gamma history file and the vertical-depth stations file, in the order
    // EndMerge reports their statuses.
    return {DepthFilePath(), HistFilePath(),
            m_app.m_dataRoot.ComDat(QStringLiteral("ParamOfVeticalDepth.dat"))};
}

void CGammaHistManager::EndMerge(GammaMergeRun run)
{
    // The loaders' messages in the order the files are taken: depth, gamma, stations.
    m_app.ReportStoreStatus(run.depthStatus);
    // With no depth records, the merge stops before the gamma status is reported, and the stations
    // stay cleared from BeginMerge.
    if (run.depthRecords == 0) {
        m_app.ShowMessage(MergeDepthEmptyText());
        return;
    }
    m_app.ReportStoreStatus(run.gammaStatus);
    if (run.gamma.empty()) {
        m_app.ShowMessage(MergeGammaEmptyText());
        return;
    }
    m_app.ReportStoreStatus(run.stationsStatus);
    m_app.m_vecVerticalDepthStations = std::move(run.stations);
    m_vecMergeGamma = std::move(run.gamma);
    m_nShownRows = StoreInTable(m_vecMergeGamma);
    ShowRows(m_nShownRows);
    Apply(MergeDone);
    m_bMarksEditable = 0;
    // Stations are flagged as not loaded after every successful merge.
    m_bStationsLoaded = 0;
}

void CGammaHistManager::OnFilter()
{
    // Zeroing first means slots past the filtered count hold no leftover records from the merge.
    ZeroLeadingSlots();
    // The filter always starts from the full merge result, not from the table, so earlier marks
    // made in the table are not carried over.
    const std::vector<GammaData> kept = FilterValid(m_vecMergeGamma);
    m_nShownRows = StoreInTable(kept);
    ShowRows(m_nShownRows);
    Apply(FilterDone);
    // Filtering is the only step that makes the rows markable.
    m_bMarksEditable = 1;
}

void CGammaHistManager::OnSmooth()
{
    // The map entry changes without notifying the view; Apply(SmoothDone) below disables
    // IDC_SMOOTH as well and sends the notification.
    m_buttons[IDC_SMOOTH] = false;
    std::vector<GammaData> list;
    // Only valid records among the shown rows are smoothed; marked-invalid rows drop out of the
    // table here.
    for (int i = 0; i < m_nShownRows; ++i)
        if (const GammaData* g = g_GammaHistTable.At(static_cast<std::size_t>(i)); g && g->Validate == kGammaValid)
            list.push_back(*g);
    SmoothByDepth(list);
    ZeroLeadingSlots();
    m_nShownRows = StoreInTable(list);
    // A new print set, through the one setter so that no older smoothing comes
    // back over it; the print mode stays as it was until the hand-off (1211).
    const int ready = m_app.m_bGammaPrintReady;
    m_app.SetGammaPrintSet(std::move(list));
    // Restores the ready flag saved before the setter, whatever the setter did to it.
    m_app.m_bGammaPrintReady = ready;
    Apply(SmoothDone);
    ShowRows(m_nShownRows);
}
