/*
 * A table view that behaves like an owner-drawn list control. XListItemModel wraps an XListData
 * store and turns its changes into Qt model signals; CXListCtrl offers a row and cell API with
 * integer success codes; XListDelegate paints text, image, check box, combo and progress cells
 * straight from the store. The control handles clicks itself: check cells toggle and notify the
 * parent, and a combo button opens a CXComboList drop-down whose messages arrive in OnKoraMessage
 * and are acted on through 50 ms one-shot timers. SetRedraw(false) puts the model into bulk mode,
 * where changes gather under one model reset until SetRedraw(true). With a row source set, rows
 * come from the source and InsertRow and DeleteRow refuse.
 */
#include "mainframe/ui/xlistctrl.h"

#include "base/registeredmessage.h"
#include "base/windowtimers.h"
#include "mainframe/ui/xcombolist.h"
#include "mainframe/ui/xheaderctrl.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QHelpEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <qdrawutil.h>

// Only warnings are logged by default; the debug lines below show only when this category is
// enabled.
Q_LOGGING_CATEGORY(lcXListCtrl, "hxmwd.xlistctrl", QtWarningMsg)

namespace
{

// Every row has this fixed height in pixels.
constexpr int kRowHeight = 22;
// The button timer repeats while a combo is in use; the cancel, commit and preview timers are
// one-shots started by drop-down messages.
constexpr int kTimerButton = 1, kTimerCancel = 2, kTimerCommit = 3, kTimerPreview = 4;

} // namespace

// A tick drawn as seven 3-pixel vertical strokes, one per column from x to x + 6; the stroke tops
// go down to y + 4 at the third column and back up to y at the last.
void DrawCheckMark(QPainter& painter, int x, int y, const QColor& colour)
{
    static const int dy[7] = {2, 3, 4, 3, 2, 1, 0};
    painter.save();
    painter.setPen(colour);
    for (int i = 0; i < 7; ++i)
        painter.drawLine(x + i, y + dy[i], x + i, y + dy[i] + 2);
    painter.restore();
}

// --- model ---

int XListItemModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent has no children.
    return parent.isValid() ? 0 : m_data.RowCount();
}

int XListItemModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_data.ColumnCount();
}

QVariant XListItemModel::data(const QModelIndex& index, int role) const
{
    // Cell gives null outside the table, and every role is then empty.
    const XListCell* cell = m_data.Cell(index.row(), index.column());
    if (!cell)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cell->text;
    case Qt::ToolTipRole:
        // Tooltips are cut to 80 characters; an empty one gives no tooltip at all.
        return cell->toolTip.isEmpty() ? QVariant() : QVariant(cell->toolTip.left(80));
    case Qt::ForegroundRole:
        // fromRgb ignores the top byte, so stored colours always come out opaque.
        return QColor::fromRgb(QRgb(cell->textColour));
    case Qt::BackgroundRole:
        return QColor::fromRgb(QRgb(cell->backColour));
    default:
        return {};
    }
}

QVariant XListItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const XListColumn* column = orientation == Qt::Horizontal ? m_data.Column(section) : nullptr;
    if (!column)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return column->heading;
    case Qt::TextAlignmentRole:
        // Left and Right map directly; any other alignment is centred.
        return int(column->align == XListAlign::Left    ? Qt::AlignLeft
                   : column->align == XListAlign::Right ? Qt::AlignRight
                                                        : Qt::AlignHCenter);
    case XHeaderImageRole:
        // The header reads this index through XHeaderImageRole to pick its check image.
        return column->checkImage;
    default:
        return {};
    }
}

Qt::ItemFlags XListItemModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

int XListItemModel::InsertColumn(int col, const QString& heading, XListAlign align)
{
    // A negative column is refused with -1; a larger one is appended: with 3 columns, col 10
    // inserts at 3.
    if (col < 0)
        return -1;
    const int at = std::min(col, m_data.ColumnCount());
    beginInsertColumns({}, at, at);
    const int result = m_data.InsertColumn(at, heading, align);
    endInsertColumns();
    return result;
}

bool XListItemModel::DeleteColumn(int col)
{
    if (!m_data.Column(col))
        return false;
    beginRemoveColumns({}, col, col);
    m_data.DeleteColumn(col);
    endRemoveColumns();
    return true;
}

int XListItemModel::InsertRow(int row, const QString& text, XListColour textColour, XListColour backColour)
{
    // With a row source set, rows are not the model's own, so inserting is refused.
    if (row < 0 || m_data.RowSource())
        return -1;
    const int at = std::min(row, m_data.RowCount());
    // In bulk mode the reset opened by BeginBulk already covers this change, so no insert signals
    // are sent.
    if (m_bulk)
        return m_data.InsertRow(at, text, textColour, backColour);
    beginInsertRows({}, at, at);
    const int result = m_data.InsertRow(at, text, textColour, backColour);
    endInsertRows();
    return result;
}

bool XListItemModel::DeleteRow(int row)
{
    if (!m_data.IsRow(row) || m_data.RowSource())
        return false;
    if (m_bulk) {
        m_data.DeleteRow(row);
        return true;
    }
    beginRemoveRows({}, row, row);
    m_data.DeleteRow(row);
    endRemoveRows();
    return true;
}

// In bulk mode the open reset covers the clearing as well.
void XListItemModel::DeleteAll()
{
    if (m_bulk) {
        m_data.DeleteAll();
        return;
    }
    beginResetModel();
    m_data.DeleteAll();
    endResetModel();
}

// The reset stays open until EndBulk; a second BeginBulk is ignored, so one EndBulk always closes
// it.
void XListItemModel::BeginBulk()
{
    if (m_bulk)
        return;
    beginResetModel();
    m_bulk = true;
}

void XListItemModel::EndBulk()
{
    if (!m_bulk)
        return;
    m_bulk = false;
    endResetModel();
}

// A new row source changes what the rows are, so the whole model is reset.
void XListItemModel::SetRowSource(const XListRowSource* source)
{
    beginResetModel();
    m_data.SetRowSource(source);
    endResetModel();
}

// The caller's change runs inside a reset, or directly in bulk mode.
void XListItemModel::ResetSourceRows(const std::function<void()>& change)
{
    if (m_bulk) {
        change();
        return;
    }
    beginResetModel();
    change();
    endResetModel();
}

// The insert range is taken from the row count before change runs: with 10 rows and count 3 it
// announces rows 10 to 12, so change has to append exactly count rows.
void XListItemModel::AppendSourceRows(int count, const std::function<void()>& change)
{
    if (m_bulk || count <= 0) {
        change();
        return;
    }
    const int first = m_data.RowCount();
    beginInsertRows({}, first, first + count - 1);
    change();
    endInsertRows();
}

// Cell signals are dropped in bulk mode; the reset at EndBulk refreshes everything.
void XListItemModel::CellChanged(int row, int col)
{
    if (m_bulk)
        return;
    const QModelIndex i = index(row, col);
    emit dataChanged(i, i);
}

void XListItemModel::RowChanged(int row)
{
    // A row change covers columns 0 to the last; with no columns nothing is sent.
    if (!m_bulk && m_data.ColumnCount() > 0)
        emit dataChanged(index(row, 0), index(row, m_data.ColumnCount() - 1));
}

// Header changes are sent even in bulk mode.
void XListItemModel::HeaderChanged(int col)
{
    emit headerDataChanged(Qt::Horizontal, col, col);
}

// --- list control ---

CXListCtrl::CXListCtrl(QWidget* parent, IWindowTimerSource* timers) : QTableView(parent)
{
    // Without a given timer source the control makes and owns one; m_timerSource is also handed to
    // each drop-down for its hover timer.
    if (!timers) {
        m_ownTimerSource = std::make_unique<QtWindowTimerSource>();
        timers = m_ownTimerSource.get();
    }
    m_timerSource = timers;
    m_timers = timers->Create([this](int id) { OnTimer(id); });
    // The model does not exist yet, so the default-colour step of ReadColours is skipped here;
    // InsertColumn does it for the first column.
    ReadColours();
    m_model = new XListItemModel(this);
    setModel(m_model);
    m_header = new CXHeaderCtrl(this);
    setHorizontalHeader(m_header);
    // The header gets the same model so it reads headings, alignment and check images from it.
    m_header->setModel(m_model);
    m_header->setDefaultAlignment(Qt::AlignCenter);
    m_header->setStretchLastSection(false);
    // Header clicks go to OnColumnClick, which handles columns with a header check image.
    connect(m_header, &QHeaderView::sectionClicked, this, &CXListCtrl::OnColumnClick);
    m_delegate = new XListDelegate(this);
    setItemDelegate(m_delegate);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // No built-in editors; combo cells are edited through the drop-down.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setShowGrid(false);
    setWordWrap(false);
    setMouseTracking(false);
}

CXListCtrl::~CXListCtrl()
{
    // The drop-down's hover timer comes from our timer source: it goes first.
    delete m_pListBox;
    m_pListBox = nullptr;
    // m_timers is reset here, so it is gone before any other member is destroyed, including an
    // owned timer source.
    m_timers.reset();
}

void CXListCtrl::ReadColours()
{
    const QPalette pal = palette();
    m_cr3DFace = pal.color(QPalette::Button);
    m_cr3DHighLight = pal.color(QPalette::Light);
    m_cr3DShadow = pal.color(QPalette::Dark);
    m_crBtnText = pal.color(QPalette::ButtonText);
    m_crGrayText = pal.color(QPalette::Disabled, QPalette::Text);
    m_crHighLight = pal.color(QPalette::Active, QPalette::Highlight);
    m_crHighLightText = pal.color(QPalette::Active, QPalette::HighlightedText);
    m_crWindow = pal.color(QPalette::Base);
    m_crWindowText = pal.color(QPalette::Text);
    // The store's default colours follow the palette.
    if (m_model)
        m_model->Data().SetDefaultColours(ColourRef(m_crWindowText), ColourRef(m_crWindow));
}

bool CXListCtrl::event(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        qCDebug(lcXListCtrl, "in CXListCtrl::OnSysColorChange");
        ReadColours();
    }
    return QTableView::event(event);
}

QColor CXListCtrl::Colour(XListColour value) const
{
    // The top byte is dropped: 0xFF336699 gives the colour 336699.
    return QColor::fromRgb(QRgb(value & 0xFFFFFFu));
}

XListColour CXListCtrl::ColourRef(const QColor& colour)
{
    // An invalid QColor maps to kXListDefaultColour.
    return colour.isValid() ? XListColour(colour.rgb() & 0xFFFFFFu) : kXListDefaultColour;
}

int CXListCtrl::InsertColumn(int col, const QString& heading, XListAlign align, int width)
{
    // The first column brings the store its default colours.
    const bool first = m_model->Data().ColumnCount() == 0;
    if (first)
        m_model->Data().SetDefaultColours(ColourRef(m_crWindowText), ColourRef(m_crWindow));
    const int at = m_model->InsertColumn(col, heading, align);
    // A negative width, or a refused insert, leaves Qt's default width.
    if (at >= 0 && width >= 0) {
        // Never narrower than its heading: a width chosen for one language may cut the other's.
        const int headingWidth =
            m_header->fontMetrics().horizontalAdvance(heading.trimmed()) + 2 * m_header->Spacing() + 4;
        setColumnWidth(at, std::max(width, headingWidth));
    }
    return at;
}

int CXListCtrl::DeleteColumn(int col)
{
    return m_model->DeleteColumn(col) ? 1 : 0;
}

int CXListCtrl::GetColumnCount() const
{
    return m_model->Data().ColumnCount();
}

int CXListCtrl::GetItemCount() const
{
    return m_model->Data().RowCount();
}

int CXListCtrl::InsertItem(int row, const QString& text, const QColor& textColour, const QColor& backColour)
{
    // Default colours are refreshed on each insert so new rows follow the current palette.
    m_model->Data().SetDefaultColours(ColourRef(m_crWindowText), ColourRef(m_crWindow));
    return m_model->InsertRow(row, text, ColourRef(textColour), ColourRef(backColour));
}

int CXListCtrl::InsertItem(int row, const QString& text)
{
    return InsertItem(row, text, m_crWindowText, m_crWindow);
}

int CXListCtrl::InsertItem(const Item& item)
{
    const int row = InsertItem(item.row, item.text);
    // The image goes to column 0 only after a successful insert.
    if (row >= 0)
        m_model->Data().SetImage(row, 0, item.image);
    return row;
}

int CXListCtrl::SetItemText(int row, int col, const QString& text, const QColor& textColour,
                            const QColor& backColour)
{
    if (!m_model->Data().SetTextAndColours(row, col, text, ColourRef(textColour), ColourRef(backColour)))
        return 0;
    RedrawCell(row, col);
    return 1;
}

int CXListCtrl::SetItemText(int row, int col, const QString& text)
{
    if (!m_model->Data().SetText(row, col, text))
        return 0;
    RedrawCell(row, col);
    return 1;
}

QString CXListCtrl::GetItemText(int row, int col) const
{
    return m_model->Data().Text(row, col);
}

int CXListCtrl::SetItem(const Item& item)
{
    // The cell has to exist; text and image are then set together without checking their results.
    if (!m_model->Data().IsCell(item.row, item.col))
        return 0;
    m_model->Data().SetText(item.row, item.col, item.text);
    m_model->Data().SetImage(item.row, item.col, item.image);
    RedrawCell(item.row, item.col);
    return 1;
}

int CXListCtrl::SetCellImage(int row, int col, int image)
{
    if (!m_model->Data().SetImage(row, col, image))
        return 0;
    RedrawCell(row, col);
    return 1;
}

int CXListCtrl::DeleteItem(int row)
{
    // The drop-down of the row being deleted is closed first.
    if (row == m_nComboItem && m_pListBox)
        DestroyDropDown();
    return m_model->DeleteRow(row) ? 1 : 0;
}

int CXListCtrl::DeleteAllItems()
{
    // The drop-down is always closed, and the call always returns 1.
    DestroyDropDown();
    m_model->DeleteAll();
    return 1;
}

int CXListCtrl::SelectItem(int row)
{
    if (!m_model->Data().IsRow(row))
        return 0;
    const QModelIndex index = m_model->index(row, 0);
    // Select without Clear adds the row to any rows already selected.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return 1;
}

int CXListCtrl::GetSelectedRow() const
{
    int first = -1;
    // The smallest selected row, whatever the selection order; -1 when nothing is selected.
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}

int CXListCtrl::EnableRow(int row, int enabled)
{
    if (!m_model->Data().EnableRow(row, enabled))
        return 0;
    // The whole row is repainted because the enabled state changes the colours of all its cells.
    m_model->RowChanged(row);
    return 1;
}

int CXListCtrl::IsRowEnabled(int row) const
{
    return m_model->Data().IsRowEnabled(row);
}

int CXListCtrl::SetCellBold(int row, int col, int bold)
{
    if (!m_model->Data().SetBold(row, col, bold))
        return 0;
    RedrawCell(row, col);
    return 1;
}

int CXListCtrl::IsCellBold(int row, int col) const
{
    return m_model->Data().IsBold(row, col);
}

int CXListCtrl::SetCellCheck(int row, int col, int state)
{
    if (!m_model->Data().SetCheck(row, col, state))
        return 0;
    RedrawCell(row, col);
    // The column's header is refreshed as well as the cell.
    m_model->HeaderChanged(col);
    return 1;
}

int CXListCtrl::GetCellCheck(int row, int col) const
{
    return m_model->Data().Check(row, col);
}

int CXListCtrl::CountCheckedCells(int col) const
{
    return m_model->Data().CountChecked(col);
}

int CXListCtrl::SetCellCombo(int row, int col, int enable, const QStringList* strings, int rows, int initial)
{
    if (!m_model->Data().SetCombo(row, col, enable, strings, rows, initial))
        return 0;
    RedrawCell(row, col);
    return 1;
}

int CXListCtrl::ShowCellProgress(int row, int col, int showText, const QString& format)
{
    if (!m_model->Data().ShowProgress(row, col, showText, format))
        return 0;
    RedrawCell(row, col);
    return 1;
}

int CXListCtrl::HideCellProgress(int row, int col)
{
    if (!m_model->Data().HideProgress(row, col))
        return 0;
    RedrawCell(row, col);
    return 1;
}

int CXListCtrl::SetCellProgressPercent(int row, int col, int percent)
{
    if (!m_model->Data().SetProgressPercent(row, col, percent))
        return 0;
    RedrawCell(row, col);
    return 1;
}

int CXListCtrl::SetCellToolTip(int row, int col, const QString& text)
{
    return m_model->Data().SetToolTip(row, col, text) ? 1 : 0;
}

QString CXListCtrl::GetCellToolTip(int row, int col) const
{
    return m_model->Data().ToolTip(row, col);
}

void CXListCtrl::ClearToolTips()
{
    m_model->Data().ClearToolTips();
}

quint32 CXListCtrl::GetRowData(int row) const
{
    return m_model->Data().RowData(row);
}

int CXListCtrl::SetRowData(int row, quint32 value)
{
    return m_model->Data().SetRowData(row, value) ? 1 : 0;
}

int CXListCtrl::GetHeaderCheckImage(int col) const
{
    return m_model->Data().HeaderCheckImage(col);
}

int CXListCtrl::SetHeaderCheckImage(int col, int image)
{
    if (!m_model->Data().SetHeaderCheckImage(col, image))
        return 0;
    m_model->HeaderChanged(col);
    return 1;
}

void CXListCtrl::SetRedraw(bool on)
{
    // false opens bulk mode; true closes it with one reset.
    if (on)
        m_model->EndBulk();
    else
        m_model->BeginBulk();
}

void CXListCtrl::SetRowSource(const XListRowSource* source)
{
    // The drop-down is closed before its rows can change underneath it.
    DestroyDropDown();
    m_model->SetRowSource(source);
}

void CXListCtrl::ResetSourceRows(const std::function<void()>& change)
{
    DestroyDropDown();
    m_model->ResetSourceRows(change);
}

void CXListCtrl::AppendSourceRows(int count, const std::function<void()>& change)
{
    // Appending leaves the indexes of existing rows unchanged, and the drop-down is left open.
    m_model->AppendSourceRows(count, change);
}

void CXListCtrl::SourceRowChanged(int row)
{
    if (m_model->Data().IsRow(row))
        m_model->RowChanged(row);
}

void CXListCtrl::RedrawCell(int row, int col)
{
    // Cells outside the table are ignored.
    if (m_model->Data().IsCell(row, col))
        m_model->CellChanged(row, col);
}

void CXListCtrl::SetFullRowSelect(bool on)
{
    m_bFullRowSelect = on;
    viewport()->update();
}

void CXListCtrl::SetShowSelectionAlways(bool on)
{
    m_bShowSelAlways = on;
    viewport()->update();
}

void CXListCtrl::SetImageList(const QList<QPixmap>& images)
{
    m_images = images;
    viewport()->update();
}

QRect CXListCtrl::CellRect(int row, int col) const
{
    return visualRect(m_model->index(row, col));
}

// A square at the right end of the cell inset by 2 pixels: cell (0,0,100,22) gives inner
// (2,2,96,18) and a button 18 x 18 at x = 80.
QRect CXListCtrl::ComboButtonRect(const QRect& cell)
{
    const QRect inner = cell.adjusted(2, 2, -2, -2);
    const int side = inner.height();
    return QRect(inner.right() + 1 - side, inner.top(), side, side);
}

void CXListCtrl::SendToParent(int message, int row, int col)
{
    // Row and column travel as the two message parameters to the parent object.
    SendKoraMessage(parent(), unsigned(message), quintptr(row), qintptr(col));
}

void CXListCtrl::mousePressEvent(QMouseEvent* event)
{
    // Left and right presses go to the control's own handlers; other buttons get the default
    // handling.
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event);
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(event);
    else
        QTableView::mousePressEvent(event);
}

void CXListCtrl::OnLButtonDown(QMouseEvent* event)
{
    qCDebug(lcXListCtrl, "in CXListCtrl::OnLButtonDown");
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos.y());
    XListData& data = m_model->Data();
    // A press below the last row cancels an open drop-down and is then handled as usual.
    if (row < 0) {
        if (m_pListBox)
            CancelEdit();
        QTableView::mousePressEvent(event);
        return;
    }
    // Presses on disabled rows, or rows without a column 0 cell, are swallowed before any
    // selection change.
    if (!data.Cell(row, 0) || !data.IsRowEnabled(row))
        return; // a grey row takes no clicks at all
    const int col = columnAt(pos.x());
    XListCell* cell = col >= 0 ? data.Cell(row, col) : nullptr;
    // check is -1 for a cell without a check box; a check cell toggles, repaints, tells the parent
    // and refreshes the header.
    if (cell && cell->check != -1) {
        data.ClickCheck(row, col);
        RedrawCell(row, col);
        SendToParent(WM_XLISTCTRL_CHECKBOX_CLICKED, row, col);
        m_model->HeaderChanged(col);
    } else if (cell && cell->combo) {
        // Any open drop-down closes first; a new one opens only when the press hits the button
        // square, and a press elsewhere in a combo cell just selects the row.
        DestroyDropDown();
        const QRect button = ComboButtonRect(CellRect(row, col));
        if (button.contains(pos)) {
            cell->comboOpen = 1;
            m_bComboButtonDown = 1;
            m_nComboItem = row;
            m_nComboSubItem = col;
            m_rectComboButton = button;
            RedrawCell(row, col);
            OpenDropDown();
            // Every 100 ms the button timer checks whether the cursor left the held button.
            m_timers->Start(kTimerButton, 100);
        }
    } else if (m_pListBox) {
        CancelEdit();
    }
    // The default handling runs afterwards so the row selection follows the click.
    QTableView::mousePressEvent(event);
}

void CXListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing the mouse pops the combo button back up; the drop-down stays open.
    if (m_bComboButtonDown)
        ReleaseComboButton();
    QTableView::mouseReleaseEvent(event);
}

void CXListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    // Moves are accepted and dropped, so dragging never extends the selection.
    event->accept(); // no drag selection
}

void CXListCtrl::ReleaseComboButton()
{
    if (XListCell* cell = m_model->Data().Cell(m_nComboItem, m_nComboSubItem)) {
        cell->comboOpen = 0;
        RedrawCell(m_nComboItem, m_nComboSubItem);
    }
    m_bComboButtonDown = 0;
    m_rectComboButton = QRect();
}

void CXListCtrl::OnColumnClick(int col)
{
    // Only columns with a header check image above 0 react; ColumnClick gives the rows whose cells
    // it changed.
    if (m_model->Data().HeaderCheckImage(col) <= 0)
        return;
    const std::vector<int> rows = m_model->Data().ColumnClick(col);
    m_model->HeaderChanged(col);
    for (int row : rows)
        RedrawCell(row, col);
}

void CXListCtrl::OnRButtonDown(QMouseEvent* event)
{
    // A fresh menu each time: UpdateMenuCommands, empty in this class, can adjust it, exec blocks
    // until it closes, and the unique_ptr deletes it afterwards.
    std::unique_ptr<QMenu> menu = BuildPopupMenu();
    UpdateMenuCommands(*menu);
    menu->exec(event->globalPosition().toPoint());
}

void CXListCtrl::UpdateMenuCommands(QMenu&)
{
}

std::unique_ptr<QMenu> CXListCtrl::BuildPopupMenu() const
{
    // The menu id depends on m_bAllRowsView and is stored as the menu's object name.
    const int menuId = XListMenuId(m_bAllRowsView);
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QString::number(menuId));
    menu->setTitle(XListMenuTitle(menuId).For(m_nLanguage));
    // The action handlers emit a signal on this control from a const method, hence the const_cast.
    auto* self = const_cast<CXListCtrl*>(this);
    for (const XListMenuEntry& entry : XListMenuEntries(menuId)) {
        // Entry id 0 stands for a separator.
        if (entry.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(entry.text.For(m_nLanguage));
        action->setObjectName(QString::number(entry.id));
        action->setData(entry.id);
        const int id = entry.id;
        connect(action, &QAction::triggered, self, [self, id] { emit self->MenuCommand(id); });
    }
    return menu;
}

// The CXListCtrl_Decode version does nothing with a right press, so no menu appears.
void CXListCtrl_Decode::OnRButtonDown(QMouseEvent*)
{
}

bool CXListCtrl::viewportEvent(QEvent* event)
{
    // Tooltip events are handled entirely here; with tooltips off they are swallowed.
    if (event->type() == QEvent::ToolTip) {
        if (!m_bToolTips)
            return true;
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        qCDebug(lcXListCtrl, "in CToolTipListCtrl::OnToolHitTest: %d,%d", index.row(), index.column());
        if (index.isValid()) {
            // The logged id is row * 1000 + column + 1: row 2, column 3 gives 2004.
            qCDebug(lcXListCtrl, "in CXListCtrl::OnToolTipText: id=%d",
                    index.row() * 1000 + index.column() + 1);
            const QString text = GetCellToolTip(index.row(), index.column()).left(80);
            if (!text.isEmpty()) {
                // The cell rectangle is passed as the tooltip's area, so it hides once the cursor
                // leaves the cell; with no text any shown tooltip is hidden.
                QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
                return true;
            }
        }
        QToolTip::hideText();
        return true;
    }
    return QTableView::viewportEvent(event);
}

// --- combo editing ---

void CXListCtrl::OpenDropDown()
{
    // Nothing happens when the cell is gone or a drop-down is already open.
    const XListCell* cell = m_model->Data().Cell(m_nComboItem, m_nComboSubItem);
    if (!cell || m_pListBox)
        return;
    const QRect rc = CellRect(m_nComboItem, m_nComboSubItem);
    // The drop-down is a top-level window, so it is placed in global coordinates just below the
    // cell's bottom edge.
    const QPoint topLeft = viewport()->mapToGlobal(QPoint(rc.left(), rc.bottom()));
    // Height is the cell height less 2 times comboRows: a 22-pixel cell with 5 rows gives 100;
    // Activate later trims it to whole list rows.
    const int height = std::max(1, (rc.height() - 2) * cell->comboRows);
    m_rectComboList = QRect(topLeft, QSize(std::max(1, rc.width() - 1), height));
    // This control is both the drop-down's message target and its parent.
    m_pListBox = new CXComboList(this, *m_timerSource, this);
    m_pListBox->setGeometry(m_rectComboList);
    m_strInitialString.clear();
    // The font is taken once, at the first opening; later font changes do not reach the drop-down.
    if (!m_bFontCreated) {
        m_ListboxFont = font();
        m_bFontCreated = true;
    }
    m_pListBox->setFont(m_ListboxFont);
    m_pListBox->ListBox()->setFont(m_ListboxFont);
    QListWidget* box = m_pListBox->ListBox();
    // Empty strings are skipped, so list positions can differ from positions in comboStrings.
    if (cell->comboStrings)
        for (const QString& s : *cell->comboStrings)
            if (!s.isEmpty())
                box->addItem(s);
    int selection = 0;
    const QString text = cell->text;
    // An empty cell takes the first string as its text; otherwise the matching string is selected,
    // and with no match row 0 is.
    if (text.isEmpty()) {
        if (box->count() > 0)
            m_model->Data().SetText(m_nComboItem, m_nComboSubItem, box->item(0)->text());
    } else {
        for (int i = 0; i < box->count(); ++i)
            if (box->item(i)->text() == text) {
                selection = i;
                break;
            }
    }
    if (box->count() > 0) {
        box->setCurrentRow(selection);
        // The initial string is what Escape puts back; it stays empty when the list is empty.
        m_strInitialString = box->item(selection)->text();
    }
    m_pListBox->show();
    // The scroll bar is 11 pixels wide.
    m_pListBox->Activate(11);
}

void CXListCtrl::DestroyDropDown()
{
    if (!m_pListBox)
        return;
    CXComboList* box = m_pListBox;
    // The pointer is cleared first so later calls see no drop-down, and the widget is deleted from
    // the event loop rather than at once.
    m_pListBox = nullptr;
    box->hide();
    box->deleteLater();
}

void CXListCtrl::CancelEdit()
{
    // Cancelling takes the same path as Escape in the drop-down: the text is put back at once and
    // the drop-down closes 50 ms later.
    OnKoraMessage(unsigned(WM_XCOMBOLIST_VK_ESCAPE), 0, 0);
}

qintptr CXListCtrl::OnKoraMessage(unsigned msg, quintptr, qintptr)
{
    const int m = int(msg);
    if (m == WM_XCOMBOLIST_VK_RETURN || m == WM_XCOMBOLIST_LBUTTONUP) {
        qCDebug(lcXListCtrl, m == WM_XCOMBOLIST_VK_RETURN ? "in CXListCtrl::OnComboReturn"
                                                          : "in CXListCtrl::OnComboLButtonUp");
        // Return and a click act alike: the button timer stops re-activating the drop-down and the
        // selection is committed 50 ms later.
        m_timers->Kill(kTimerButton);
        m_timers->StartSingleShot(kTimerCommit, 50);
    } else if (m == WM_XCOMBOLIST_VK_ESCAPE) {
        m_timers->Kill(kTimerButton);
        m_timers->StartSingleShot(kTimerCancel, 50);
        // The initial text is put back at once; the drop-down closes when the cancel timer fires.
        if (m_model->Data().SetText(m_nComboItem, m_nComboSubItem, m_strInitialString))
            RedrawCell(m_nComboItem, m_nComboSubItem);
    } else if (m == WM_XCOMBOLIST_KEYDOWN) {
        // A moving key previews the new selection 50 ms later, after the list box has moved its
        // current row.
        m_timers->StartSingleShot(kTimerPreview, 50);
    }
    return 0;
}

void CXListCtrl::OnTimer(int id)
{
    // Text of the drop-down's current item; false when there is no drop-down or no current item.
    auto selectedText = [this](QString& text) {
        if (!m_pListBox || !m_pListBox->ListBox()->currentItem())
            return false;
        text = m_pListBox->ListBox()->currentItem()->text();
        return true;
    };
    switch (id) {
    case kTimerButton:
        // While the button is held it is released once the cursor leaves it; afterwards the timer
        // keeps re-focusing the drop-down and stops itself once there is none.
        if (m_bComboButtonDown) {
            const QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
            if (!m_rectComboButton.contains(pos))
                ReleaseComboButton();
        } else if (m_pListBox) {
            m_pListBox->Activate(11);
        } else {
            m_timers->Kill(kTimerButton);
        }
        break;
    case kTimerCancel:
        m_timers->Kill(kTimerCancel);
        DestroyDropDown();
        break;
    case kTimerCommit: {
        m_timers->Kill(kTimerCommit);
        QString text;
        if (selectedText(text)) {
            // The text goes through SetItemText so the cell repaints, and the parent gets the row
            // and column; without a current item the drop-down just closes.
            SetItemText(m_nComboItem, m_nComboSubItem, text);
            SendToParent(WM_XLISTCTRL_COMBO_SELECTION, m_nComboItem, m_nComboSubItem);
        }
        DestroyDropDown();
        break;
    }
    case kTimerPreview: {
        m_timers->Kill(kTimerPreview);
        QString text;
        // A preview writes the text but leaves the drop-down open; Escape later puts the initial
        // string back.
        if (selectedText(text))
            SetItemText(m_nComboItem, m_nComboSubItem, text);
        break;
    }
    default:
        break;
    }
}

// --- drawing ---

void XListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    // The delegate reads the list's private members (model, colours, images) directly.
    const CXListCtrl& list = *m_list;
    const XListData& data = m_list->m_model->Data();
    const int row = index.row(), col = index.column();
    const XListCell* cell = data.Cell(row, col);
    const QRect rc = option.rect;
    // Only existing cells of disabled rows count as disabled; their text turns grey.
    const bool disabled = cell && !data.IsRowEnabled(row);
    QColor text = cell ? list.Colour(cell->textColour) : list.m_crWindowText;
    QColor back = cell ? list.Colour(cell->backColour) : list.m_crWindow;
    if (disabled)
        text = list.m_crGrayText;
    const bool rowSelected = list.selectionModel() && list.selectionModel()->isRowSelected(row, {});
    // Selection colours of text, image and check-box cells.
    QColor selText = text, selBack = back;
    // Selection colours apply to every column with full-row select, otherwise only to column 0.
    // With focus they are the highlight colours, without focus the face colour if the selection is
    // shown always, and otherwise the cell's own colours.
    if (rowSelected && (list.m_bFullRowSelect || col == 0)) {
        if (list.hasFocus()) {
            selText = list.m_crHighLightText;
            selBack = list.m_crHighLight;
        } else if (list.m_bShowSelAlways) {
            selText = list.m_crWindowText;
            selBack = list.m_cr3DFace;
        }
    }
    painter->save();
    painter->setClipRect(rc);
    const QString cellText = cell ? cell->text : QString();
    QFont font = option.font;
    // Bold cells get a bold copy of the view's font.
    if (cell && cell->bold)
        font.setBold(true);
    painter->setFont(font);

    // Progress cells ignore the selection colours.
    if (cell && cell->progress) {
        painter->fillRect(rc, back);
        const QRect frame = rc.adjusted(0, 0, -1, -1);
        painter->setPen(list.m_cr3DShadow);
        painter->drawRect(frame);
        const QRect inside = frame.adjusted(1, 1, 0, 0);
        painter->fillRect(inside, QColor(224, 224, 224));
        painter->setPen(Qt::black);
        painter->drawLine(inside.topLeft(), inside.topRight());
        painter->drawLine(inside.topLeft(), inside.bottomLeft());
        const QRect barArea = inside.adjusted(1, 1, -1, -1);
        // Bar width is inside width times percent over 100 in whole pixels: 80 wide at 45 percent
        // gives 36; intersecting with barArea keeps it inside the frame.
        const QRect bar(barArea.left(), barArea.top(), inside.width() * cell->progressPercent / 100,
                        barArea.height());
        painter->fillRect(bar.intersected(barArea), list.m_crHighLight);
        // The label is drawn twice: in the background colour clipped to the bar, and in the text
        // colour clipped to the rest, so it reads on both parts.
        if (cell->progressShowText) {
            const QString label = FormatProgressText(cell->progressFormat, cell->progressPercent);
            painter->save();
            painter->setClipRect(bar.intersected(barArea));
            painter->setPen(back);
            painter->drawText(inside, Qt::AlignCenter | Qt::TextSingleLine, label);
            painter->setClipRect(
                QRect(bar.right() + 1, inside.top(), inside.width(), inside.height()).intersected(rc));
            painter->setPen(text);
            painter->drawText(inside, Qt::AlignCenter | Qt::TextSingleLine, label);
            painter->restore();
        }
    } else if (cell && cell->combo && rowSelected) {
        // An empty combo cell takes the string at comboInitial as its stored text when that index
        // is in range.
        if (cellText.isEmpty() && cell->comboStrings && cell->comboInitial >= 0 &&
            cell->comboInitial < cell->comboStrings->size())
            m_list->m_model->Data().Cell(row, col)->text = cell->comboStrings->at(cell->comboInitial);
        painter->fillRect(rc, back);
        const QRect frame = rc.adjusted(0, 0, -1, -1);
        painter->setPen(list.m_cr3DShadow);
        painter->drawRect(frame);
        painter->fillRect(frame.adjusted(1, 1, 0, 0), QColor(255, 255, 255));
        const QRect button = CXListCtrl::ComboButtonRect(rc);
        painter->setPen(disabled ? list.m_crGrayText : list.m_crWindowText);
        painter->drawText(rc.adjusted(2, 0, -button.width() - 2, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, cell->text);
        int shift = 0;
        // An open combo draws a flat pressed button and shifts the arrow 1 pixel down and right;
        // otherwise the button is raised.
        if (cell->comboOpen) {
            painter->fillRect(button, list.m_cr3DFace);
            painter->setPen(list.m_cr3DShadow);
            painter->drawRect(button.adjusted(0, 0, -1, -1));
            shift = 1;
        } else {
            qDrawShadePanel(painter, button, list.palette(), false, 1, nullptr);
            painter->fillRect(button.adjusted(1, 1, -1, -1), list.m_cr3DFace);
        }
        painter->setPen(list.m_crBtnText);
        const int cx = button.center().x() + shift, cy = button.center().y() - 1 + shift;
        for (int k = 0; k < 3; ++k)
            painter->drawLine(cx - 2 + k, cy + k, cx + 2 - k, cy + k);
    } else if (cell && cell->check != -1) {
        painter->fillRect(rc, selBack);
        const int side = rc.height() - 1;
        // The box side is the row height less 1 (21 for a 22-pixel row); it is centred when the
        // cell has no text, otherwise 9 pixels from the left with the text 4 pixels after it.
        const int x = cellText.isEmpty() ? rc.left() + (rc.width() - side) / 2 : rc.left() + 9;
        const QRect box(x, rc.top(), side, side);
        painter->fillRect(box, list.m_crWindow);
        qDrawShadePanel(painter, box, list.palette(), true, 1, nullptr);
        if (cell->check == 1)
            DrawCheckMark(*painter, box.left() + (side - 7) / 2, box.top() + (side - 5) / 2,
                          disabled ? list.m_crGrayText : QColor(Qt::black));
        if (!cellText.isEmpty()) {
            painter->setPen(selText);
            painter->drawText(QRect(box.right() + 1 + 4, rc.top(), rc.right() - box.right() - 4, rc.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, cellText);
        }
    } else {
        painter->fillRect(rc, selBack);
        QRect textRect = rc;
        const int spacing = list.m_header ? list.m_header->Spacing() : 6;
        // An image index outside the image list draws nothing, and the text then keeps the full
        // width.
        if (cell && cell->image >= 0 && cell->image < list.m_images.size()) {
            const QPixmap& pm = list.m_images[cell->image];
            painter->drawPixmap(rc.left() + spacing, rc.top() + (rc.height() - pm.height()) / 2, pm);
            textRect.setLeft(rc.left() + spacing + pm.width());
        }
        if (!cellText.isEmpty()) {
            const XListColumn* column = data.Column(col);
            // The column's alignment decides; a missing column gives left alignment.
            const Qt::Alignment align = !column || column->align == XListAlign::Left ? Qt::AlignLeft
                                        : column->align == XListAlign::Right         ? Qt::AlignRight
                                                                                     : Qt::AlignHCenter;
            painter->setPen(selText);
            painter->drawText(textRect, align | Qt::AlignVCenter | Qt::TextSingleLine, cellText);
        }
    }
    painter->restore();
}
