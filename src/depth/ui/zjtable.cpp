/*
 * A table view over its own ZJTableModel. Key, double-click and context-menu events are routed to
 * the On... handlers, which can also be called directly. Marks go to the grid rows and, through
 * each row's link, to the application's m_vecZJTable. The menu is built afresh for each right
 * click and destroyed once exec returns. Deleting a row asks the user first and changes only the
 * grid.
 */
#include "depth/ui/zjtable.h"

#include "base/bilingualtext.h"
#include "base/controlid.h"
#include "kora/koraapp.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <memory>

namespace {
struct MenuItem {
    int id;
    BilingualText text;
};
// The order of these entries is the order of the menu, and each action is named by its command id.
const MenuItem kMenu[] = {
    {CZJTable::kMarkInvalid, {QStringLiteral("将选中数据标记为无效"), QStringLiteral("Mark selected data as invalid")}},
    {CZJTable::kMarkValid, {QStringLiteral("将选中数据标记为有效"), QStringLiteral("Mark selected data as valid")}},
    {CZJTable::kMarkUsed, {QStringLiteral("将选中数据标记为已被调用"), QStringLiteral("Mark selected data as called")}},
    {CZJTable::kMarkWaiting,
     {QStringLiteral("将选中数据标记为等待调用"), QStringLiteral("Mark selected data as waiting for call")}},
    {CZJTable::kClearList, {QStringLiteral("清空列表数据"), QStringLiteral("Clear list data")}},
};
const BilingualText kMenuTitle{QStringLiteral("钻具表编辑"), QStringLiteral("Drill table edit")};
} // namespace

CZJTable::CZJTable(CKoraApp& app, QWidget* parent) : QTableView(parent), m_app(app)
{
    WithControlId(this, kPlaceholder);
    m_model.SetLanguage(m_app.m_nLanguage);
    setModel(&m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Any key opens the editor on an editable cell, which is why keyPressEvent must catch Insert
    // and Delete before the base view sees them.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->hide();
    for (int c = 0; c < ZJTableModel::kColumnCount; ++c)
        setColumnWidth(c, ZJTableModel::kWidths[static_cast<std::size_t>(c)]);
}

std::vector<int> CZJTable::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    // selectedRows gives the rows in no set order, so they are sorted here.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// --- Keys ---

void CZJTable::keyPressEvent(QKeyEvent* event)
{
    // While a cell editor is open, Insert and Delete belong to that editor; otherwise they are
    // handled here and never reach the base view.
    if (state() != QAbstractItemView::EditingState &&
        (event->key() == Qt::Key_Insert || event->key() == Qt::Key_Delete)) {
        OnKeyDown(event->key());
        return;
    }
    QTableView::keyPressEvent(event);
}

void CZJTable::OnKeyDown(int key)
{
    if (key == Qt::Key_Insert)
        m_model.AddEmptyRow();
    else if (key == Qt::Key_Delete)
        OnDelete();
}

void CZJTable::OnDelete()
{
    const QModelIndex current = currentIndex();
    // Deleting needs a current cell on a selected row. With an empty grid, or a current cell
    // outside the selection, nothing happens and no question is asked.
    if (m_model.rowCount() == 0 || !current.isValid() || !selectionModel()->isRowSelected(current.row(), {}))
        return;
    const int row = current.row();
    // The question names the 0-based grid row, the same number that Renumber writes into column 1.
    if (!m_app.Ask({QStringLiteral("是否要删除第%1行数据？").arg(row),
                    QStringLiteral("Do you want to delete the %1 line data?").arg(row)},
                   MessageKind::YesNo)) {
        // Whatever the answer, the numbers typed over column 1 are put right.
        m_model.Renumber();
        return;
    }
    // RemoveGridRow renumbers the rows that remain; m_vecZJTable keeps its row until the table is
    // saved.
    m_model.RemoveGridRow(row);
}

// --- Mouse ---

void CZJTable::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        OnLButtonDblClk(index.row());
    // The base handler still runs afterwards, so a double click on an editable cell also opens its
    // editor once the mark is toggled.
    QTableView::mouseDoubleClickEvent(event);
}

void CZJTable::OnLButtonDblClk(int row)
{
    m_model.ToggleInvalid(row, m_app.m_vecZJTable);
}

void CZJTable::contextMenuEvent(QContextMenuEvent* event)
{
    OnRButtonDown(event->globalPos());
}

QMenu* CZJTable::CreateEditMenu(QWidget* parent)
{
    const int lang = m_app.m_nLanguage;
    auto* menu = new QMenu(kMenuTitle.For(lang), parent);
    menu->setObjectName(QStringLiteral("243"));
    for (const MenuItem& item : kMenu) {
        QAction* action = menu->addAction(item.text.For(lang));
        action->setObjectName(QString::number(item.id));
        connect(action, &QAction::triggered, this, [this, id = item.id] { OnMenuCommand(id); });
    }
    return menu;
}

void CZJTable::OnRButtonDown(const QPoint& globalPos)
{
    // The menu, with its actions and their connections, is deleted as soon as exec returns.
    std::unique_ptr<QMenu> menu(CreateEditMenu(this));
    menu->exec(globalPos);
}

void CZJTable::OnMenuCommand(int id)
{
    std::vector<ZJTableCell>& table = m_app.m_vecZJTable;
    switch (id) {
    case kMarkInvalid:
        // The flags are 2 for invalid, 1 for used and 0 otherwise. Valid and waiting both write 0,
        // so they set the same mark.
        m_model.Mark(SelectedRows(), 2, table);
        break;
    case kMarkValid:
    case kMarkWaiting:
        m_model.Mark(SelectedRows(), 0, table);
        break;
    case kMarkUsed:
        m_model.Mark(SelectedRows(), 1, table);
        break;
    case kClearList:
        // This empties both the grid and the application's table; no file is written here.
        m_model.Clear();
        table.clear();
        break;
    default:
        break;
    }
}
