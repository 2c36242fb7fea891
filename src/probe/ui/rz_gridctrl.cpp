/*
 * HistoGridModel shows one of three history tables chosen by mode, with a row count the caller
 * sets, and builds each cell's text only when the view asks for it, from the record, the viewer's
 * display switches and the system settings. CRZ_GridCtrl owns the model, fixes row heights and
 * turns off editing and sorting. It sets column widths for the language whenever the header
 * changes, and turns left and right clicks into messages that carry the number parsed from column
 * 1 of the row.
 */
#include "probe/ui/rz_gridctrl.h"

#include "base/typednumber.h"
#include "kora/koraapp.h"
#include "probe/histostate.h"

#include <QHeaderView>
#include <QMouseEvent>

HistoGridModel::HistoGridModel(CKoraApp& app, HistoViewerState& state, FixedTable<HistoRecord>& full,
                               FixedTable<HistoRecord>& view, FixedTable<HistoRecord>& points, QObject* parent)
    : QAbstractTableModel(parent)
    , m_app(app)
    , m_state(state)
    , m_full(full)
    , m_view(view)
    , m_points(points)
    , m_columns(HistoColumns())
{
}

FixedTable<HistoRecord>& HistoGridModel::TableOf(HistoGridMode mode) const
{
    // View and Selected have their own tables; every other mode reads the full table, and
    // HistoRowShown decides which of its records that mode shows.
    switch (mode) {
    case HistoGridMode::View:
        return m_view;
    case HistoGridMode::Selected:
        return m_points;
    default:
        return m_full;
    }
}

void HistoGridModel::Show(HistoGridMode mode, int rows)
{
    beginResetModel();
    m_mode = mode;
    // A negative count becomes 0. The model reset makes the view drop every cached row and ask
    // again.
    m_rows = std::max(rows, 0);
    endResetModel();
}

void HistoGridModel::SetColumns(const std::array<HistoColumn, kHistoColumnCount>& columns)
{
    m_columns = columns;
    // The signal covers every column, and the view has it connected to ApplyColumnWidths, so new
    // columns also get their widths.
    emit headerDataChanged(Qt::Horizontal, 0, kHistoColumnCount - 1);
}

int HistoGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int HistoGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kHistoColumnCount;
}

QVariant HistoGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    // Rows past the table's records get null from At and stay empty, as do records HistoRowShown
    // rejects for the mode.
    HistoRecord* rec = TableOf(m_mode).At(static_cast<std::size_t>(index.row()));
    if (!rec || !HistoRowShown(m_mode, *rec))
        return {};
    // The row index is passed as well, so a cell's text may depend on its position.
    return HistoCellText(*rec, index.row(), index.column(), m_state.Switches, m_app.m_systemSettings);
}

QVariant HistoGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= kHistoColumnCount)
        return {};
    return m_columns[static_cast<std::size_t>(section)].title.For(m_app.m_nLanguage);
}

CRZ_GridCtrl::CRZ_GridCtrl(CKoraApp& app, HistoGridModel* model, QWidget* parent)
    : QTableView(parent), m_app(app), m_model(model)
{
    // The view takes ownership, so the model is deleted with the grid.
    m_model->setParent(this);
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setWordWrap(false);
    setFrameShape(QFrame::Box);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionsClickable(false);
    // One fixed height for every row: the view then never measures rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font's line height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    ApplyColumnWidths();
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, &CRZ_GridCtrl::ApplyColumnWidths);
    connect(this, &QAbstractItemView::clicked, this, &CRZ_GridCtrl::OnLeftClick);
}

void CRZ_GridCtrl::ApplyColumnWidths()
{
    // Language 1 takes the English widths; any other value takes the Chinese ones.
    const bool english = m_app.m_nLanguage == 1;
    for (int c = 0; c < kHistoColumnCount; ++c) {
        const HistoColumn& col = m_model->Columns()[static_cast<std::size_t>(c)];
        setColumnWidth(c, english ? col.widthEn : col.widthZh);
    }
}

std::optional<int> CRZ_GridCtrl::RowNumber(int row) const
{
    // Reads column 1's display text through the model and parses it with TypedInteger; an empty
    // cell gives no number, and then no message is sent.
    return TypedInteger(m_model->index(row, 1).data().toString());
}

void CRZ_GridCtrl::OnLeftClick(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // The row is selected before the number is read, so the highlight follows the click even on a
    // row that yields no number.
    selectRow(index.row());
    // The viewer only: the gamma history manager's rows are its own.
    if (const std::optional<int> number = RowNumber(index.row()))
        SendKoraMessage(m_app.m_hProbeHistoWnd, WM_GRID_ROW_SELECTED, static_cast<quintptr>(*number));
}

void CRZ_GridCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // A right click on a cell moves the current index there first. A right click off the cells
    // reselects and reports the row that was current before. Every button still reaches the base
    // handler afterwards.
    if (event->button() == Qt::RightButton) {
        const QModelIndex at = indexAt(event->position().toPoint());
        if (at.isValid())
            setCurrentIndex(at);
        const QModelIndex current = currentIndex();
        if (current.isValid()) {
            selectRow(current.row());
            if (const std::optional<int> number = RowNumber(current.row()))
                SendKoraMessage(m_app.m_hProbeHistoWnd, WM_GRID_ROW_RIGHTCLICK,
                                static_cast<quintptr>(*number));
        }
    }
    QTableView::mouseReleaseEvent(event);
}
