/*
 * Hosts the gamma-record list pane. A CXListCtrl shows rows built by GammaListSource over the
 * application's m_vecGammaData. Each command id has a QAction, so a command can be enabled or
 * disabled and is dispatched the same way from the list's menu or by id. OnModelSet must run first
 * to create the list, the rows and the actions; OnInitialUpdate then adds the columns and fills
 * the list once. Commands change the records through the gamma helper functions and then refill,
 * patch or follow the rows, and each incoming record message appends one selected row.
 */
#include "mainframe/ui/gammalist.h"

#include "base/controlid.h"
#include "gamma/gammalistcommands.h"
#include "gamma/gammalistexchange.h"
#include "gamma/ui/checktable.h"
#include "gamma/ui/gammalistdialogs.h"
#include "kora/koraapp.h"
#include "kora/ui/readaside.h"
#include "mainframe/ui/dialdraw.h"
#include "mainframe/ui/xlistctrl.h"
#include "mainframe/xlistmodel.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QResizeEvent>
#include <algorithm>

namespace {

const QColor kWhite(255, 255, 255);

// Command ids shared by the list's menu and the actions' object names; the numbers serve only as
// identifiers.
enum : int {
    kMarkInvalid = 32930,
    kMarkValid = 32931,
    kMarkNonDrillingInvalid = 32932,
    kDeleteSelected = 32935,
    kShowValid = 32936,
    kShowInvalid = 32937,
    kComputeApi = 32938,
    kDepthSynthesis = 32939,
    kSortByTime = 32942,
    kSortByDepth = 32943,
    kScaleCoefficient = 32944,
    kCorrectionTables = 32945,
    kDeleteInvalid = 32966,
    kShowAll = 32967,
    kShowAllRecords = 32968,
    kClearList = 32973,
    kExportAll = 32949,
    kExportSelected = 32954,
    kImport = 32975,
    kSendToPrint = 32977,
};

// The commands this pane carries out, by menu or by id (32932, 32937 and 32945 no menu carries).
constexpr int kCommands[] = {kMarkInvalid,    kMarkValid,      kMarkNonDrillingInvalid, kDeleteSelected,
                             kShowValid,      kShowInvalid,    kComputeApi,             kDepthSynthesis,
                             kSortByTime,     kSortByDepth,    kScaleCoefficient,       kCorrectionTables,
                             kDeleteInvalid,  kShowAll,        kShowAllRecords,         kClearList,
                             kExportAll,      kExportSelected, kImport,                 kSendToPrint};

} // namespace

CGAMMALIST::CGAMMALIST(QWidget* parent) : KoraView(parent) {}

// Deleting a child widget removes it from this widget's children, so QWidget's own cleanup does
// not delete it a second time.
CGAMMALIST::~CGAMMALIST()
{
    // The list draws from the rows: it goes first.
    delete m_list;
}

std::vector<std::size_t> CGAMMALIST::RowRecords() const
{
    return m_rows ? m_rows->Records() : std::vector<std::size_t>{};
}

void CGAMMALIST::OnModelSet()
{
    m_list = WithControlId(new CXListCtrl(this), 1154);
    m_rows = std::make_unique<GammaListSource>(m_pApp->m_vecGammaData);
    m_list->SetRowSource(m_rows.get());
    m_list->SetLanguage(m_pApp->m_nLanguage);
    connect(m_list, &CXListCtrl::MenuCommand, this, &CGAMMALIST::OnListCommand);
    // Each action carries its id as both object name and data. Triggering it goes through
    // OnListCommand like a menu choice, which requires the action to be enabled.
    for (int id : kCommands) {
        auto* action = new QAction(this);
        action->setObjectName(QString::number(id));
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { OnListCommand(id); });
        m_actions[id] = action;
    }
    // This runs after the actions exist, because UpdateCommands looks them up by id.
    UpdateCommands();
}

void CGAMMALIST::OnInitialUpdate()
{
    // Runs only once, and only after OnModelSet has created the list; m_bInitialized blocks later
    // calls.
    if (!m_pApp || !m_list || m_bInitialized)
        return;
    m_list->setGeometry(rect());
    m_bInitialized = 1;
    m_list->setFont(PaintFont(PaintFace::Song, 9, false));
    m_list->SetFullRowSelect(true);
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Base, kWhite);
    m_list->setPalette(palette);
    int col = 0;
    // Columns are numbered in GammaListColumns order, with headings in the current language.
    for (const GammaListColumn& c : GammaListColumns())
        m_list->InsertColumn(col++, c.heading.For(m_pApp->m_nLanguage), XListAlign::Centre, c.width);
    Rebuild(GammaRebuild::InitialFill);
}

void CGAMMALIST::resizeEvent(QResizeEvent* event)
{
    KoraView::resizeEvent(event);
    if (m_bInitialized && m_list)
        m_list->setGeometry(rect());
}

qintptr CGAMMALIST::OnKoraMessage(unsigned msg, quintptr wParam, qintptr)
{
    // Messages that arrive before OnModelSet are dropped.
    if (!m_list)
        return 0;
    if (msg == WM_GAMMA_RECORD) {
        if (const GammaData* record = KoraWParam<WM_GAMMA_RECORD>(wParam))
            OnGammaRecord(*record);
    } else if (msg == WM_REFRESH_GAMMA_LIST) {
        Rebuild(GammaRebuild::Refresh);
    }
    return 0;
}

void CGAMMALIST::Rebuild(GammaRebuild rebuild)
{
    m_list->ResetSourceRows([&] { m_rows->Fill(rebuild, m_pApp->m_nLanguage); });
}

void CGAMMALIST::OnGammaRecord(const GammaData& record)
{
    // Only drilling records are listed; the decoded road sends no other.
    if (record.State != 1 || m_pApp->m_vecGammaData.empty())
        return;
    // The road has just appended the record it announces.
    const std::size_t index = m_pApp->m_vecGammaData.size() - 1;
    // The row count is read before the append, so it is the new row's index: with 10 rows, the new
    // one is row 10.
    const int row = m_list->GetItemCount();
    m_list->AppendSourceRows(1, [&] { m_rows->Append(index, m_pApp->m_nLanguage); });
    // Selected and current, joining the rows already selected, and not scrolled to.
    const QModelIndex at = m_list->model()->index(row, 0);
    QItemSelectionModel* selection = m_list->selectionModel();
    // Select adds to the existing selection, and NoUpdate moves the current index without changing
    // the selection.
    selection->select(at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
}

std::vector<std::size_t> CGAMMALIST::SelectedRecords() const
{
    std::vector<std::size_t> records;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows()) {
        // Selected rows beyond the source's count add no record.
        if (index.row() < m_rows->RowCount())
            records.push_back(m_rows->Record(index.row()));
    }
    return records;
}

void CGAMMALIST::SetView(int all, int valid, int invalid)
{
    m_list->m_bAllRowsView = all;
    m_list->m_bValidOnlyView = valid;
    m_list->m_bInvalidOnlyView = invalid;
    UpdateCommands();
}

void CGAMMALIST::UpdateCommands()
{
    // Marking addresses records by row: only while every record has its row.
    const bool allRows = m_list->m_bAllRowsView == 1 && !m_list->m_bValidOnlyView && !m_list->m_bInvalidOnlyView;
    for (int id : {kMarkInvalid, kMarkValid})
        if (m_actions[id])
            m_actions[id]->setEnabled(allRows);
}

bool CGAMMALIST::AskDelete()
{
    return m_pApp->Ask({QStringLiteral("删除操作不可以逆，是否继续"), QStringLiteral("The operate can not reverse, continue?")},
                       MessageKind::YesNoDefaultNo);
}

void CGAMMALIST::OnListCommand(int id)
{
    if (!m_pApp || !m_list)
        return;
    // A command runs only if its action exists and is enabled, so marking is refused in filtered
    // views even when it is sent by id.
    if (auto it = m_actions.find(id); it == m_actions.end() || !it->second || !it->second->isEnabled())
        return;
    switch (id) {
    case kCorrectionTables: {
        // Releases any mouse grab the list holds before the modal table dialog opens.
        m_list->releaseMouse();
        CCheckTable tables(*m_pApp, this);
        tables.exec();
        break;
    }
    case kMarkInvalid:
    case kMarkValid:
    case kMarkNonDrillingInvalid: {
        std::vector<int> rows;
        // Non-drilling marking scans every source row for records whose State is not 1, ignoring
        // the selection.
        if (id == kMarkNonDrillingInvalid) {
            for (int r = 0; r < m_rows->RowCount(); ++r)
                if (m_pApp->m_vecGammaData[m_rows->Record(r)].State != 1)
                    rows.push_back(r);
        } else {
            for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
                rows.push_back(index.row());
        }
        std::vector<std::size_t> records;
        for (int r : rows)
            records.push_back(m_rows->Record(r));
        // Only kMarkValid validates; both invalid-marking commands pass 0.
        const int validate = id == kMarkValid ? 1 : 0;
        // If the store fails, the rows stay as they were. Otherwise each row's invalid flag
        // becomes !validate, and only that row is redrawn.
        if (!MarkGammaRecords(*m_pApp, records, validate))
            return;
        for (int r : rows) {
            m_rows->SetInvalid(r, !validate);
            m_list->SourceRowChanged(r);
        }
        break;
    }
    case kDeleteSelected:
        DeleteSelected();
        break;
    case kDeleteInvalid:
        DeleteInvalid();
        break;
    case kShowValid:
        SetView(0, 1, 0);
        Rebuild(GammaRebuild::ShowValid);
        break;
    case kShowInvalid:
        SetView(0, 0, 1);
        Rebuild(GammaRebuild::ShowInvalid);
        break;
    case kShowAll:
    case kShowAllRecords:
        SetView(1, 0, 0);
        Rebuild(GammaRebuild::ShowAll);
        break;
    case kComputeApi: {
        // The selection is read before SetView and Rebuild refill the rows, because after the
        // refill the row numbers may no longer match.
        const std::vector<std::size_t> records = SelectedRecords();
        SetView(1, 0, 0);
        ComputeGammaApi(*m_pApp, records);
        Rebuild(GammaRebuild::ComputeApi);
        break;
    }
    case kDepthSynthesis:
        DepthSynthesis();
        break;
    case kScaleCoefficient:
        ScaleCoefficient();
        break;
    case kSortByTime:
    case kSortByDepth:
        // true sorts by time and false by depth; afterwards the view returns to all records.
        SortGammaRecords(*m_pApp, id == kSortByTime);
        SetView(1, 0, 0);
        Rebuild(GammaRebuild::ShowAll);
        break;
    case kClearList:
        m_list->ResetSourceRows([&] { m_rows->Clear(); });
        break;
    case kExportAll:
        ExportGammaListAll(*m_pApp, SheetRows(false));
        break;
    case kExportSelected:
        ExportGammaListSelected(*m_pApp, SheetRows(true));
        break;
    case kImport:
        // The rows go into table Gamma in slices under a bar: its connection lives on this thread.
        ReadSheetWithProgress<SheetRecords<GammaData>>(
            this, *m_pApp, ChooseGammaListImport(*m_pApp), &ReadGammaListSheet,
            [this](SheetRecords<GammaData> read) {
                // The list is refilled only when the import's finish callback reports a change.
                RunImportInSlices(this, m_pApp->m_nLanguage, StartGammaListImport(*m_pApp, std::move(read)),
                                  [this](bool changed) {
                                      if (changed)
                                          Rebuild(GammaRebuild::Import);
                                  });
            });
        break;
    case kSendToPrint:
        SendGammaListToPrint(*m_pApp, SheetRows(true));
        break;
    default:
        break;
    }
}

std::vector<GammaListSheetRow> CGAMMALIST::SheetRows(bool selectedOnly) const
{
    std::vector<int> rows;
    if (selectedOnly) {
        for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
            rows.push_back(index.row());
        // selectedRows gives no guaranteed order; sorting exports rows in list order, so rows 7
        // and 2 come out as 2, then 7.
        std::sort(rows.begin(), rows.end());
    } else {
        for (int r = 0; r < m_list->GetItemCount(); ++r)
            rows.push_back(r);
    }
    std::vector<GammaListSheetRow> out;
    out.reserve(rows.size());
    for (int r : rows) {
        GammaListSheetRow row;
        for (int col = 0; col < kGammaListColumns; ++col)
            row.texts[static_cast<std::size_t>(col)] = m_list->GetItemText(r, col);
        // A row without a source record gets m_vecGammaData.size(), one past the last index, as
        // its record number.
        row.record = r < m_rows->RowCount() ? m_rows->Record(r) : m_pApp->m_vecGammaData.size();
        out.push_back(std::move(row));
    }
    return out;
}

void CGAMMALIST::DeleteSelected()
{
    if (!AskDelete())
        return;
    std::vector<std::size_t> removed = SelectedRecords();
    // With nothing selected, or when the delete fails, the rows are left alone.
    if (removed.empty() || !DeleteGammaRecords(*m_pApp, removed))
        return;
    // The record numbers are sorted and deduplicated before the rows follow the removal; for
    // example, {5, 2, 5} becomes {2, 5}.
    std::sort(removed.begin(), removed.end());
    removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
    // Rows keep their number cells; the rows of removed records go, the others follow their records.
    m_list->ResetSourceRows([&] { m_rows->FollowRemoval(removed); });
}

void CGAMMALIST::DeleteInvalid()
{
    if (!AskDelete())
        return;
    DeleteInvalidGammaRecords(*m_pApp);
    // The records are deleted first, then the rows are refilled from what remains.
    Rebuild(GammaRebuild::DeleteInvalid);
}

void CGAMMALIST::DepthSynthesis()
{
    CInputDistance dialog(*m_pApp, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The depths shift only when the dialog is accepted, and the list is then refilled in Import
    // mode.
    ShiftGammaDepths(*m_pApp, dialog.m_fDistance);
    Rebuild(GammaRebuild::Import);
}

void CGAMMALIST::ScaleCoefficient()
{
    CBLXIK dialog(*m_pApp, this);
    // The coefficient dialog's result is not used, and the list is not refilled.
    dialog.exec();
}
