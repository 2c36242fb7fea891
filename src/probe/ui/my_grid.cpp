/*
 * Shows sequence rows in a QStandardItemModel with index, name, digits, repeat and check columns.
 * The read-only form serves the fixed layouts; the editable form edits name, digits and repeat
 * through drop-down lists. Rows go in through SetRows and AppendRow and come back from Rows() as
 * SequenceGridRow values, with the index column taken from each row's position. CMy_Grid adds the
 * Insert and Delete keys: insertion is capped by InsertSequenceRow, and deletion asks first and
 * keeps at least one row.
 */
#include "probe/ui/my_grid.h"

#include "kora/koraapp.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

namespace
{

// kColumns is the column count; Rows() needs at least this many columns.
enum Column { kIndex, kName, kDigits, kRepeat, kCheck, kColumns };

// A cell picked from a fixed list: the list drops down as the editor opens and
// the pick is taken at once.
class ChoiceDelegate final : public QStyledItemDelegate
{
  public:
    ChoiceDelegate(QStringList choices, QObject* parent)
        : QStyledItemDelegate(parent), m_choices(std::move(choices))
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new QComboBox(parent);
        combo->addItems(m_choices);
        // Every choice fits in the list without scrolling.
        combo->setMaxVisibleItems(static_cast<int>(m_choices.size()));
        // activated fires on any pick, even of the current item, so the value is committed and the
        // editor closed at once; the const_cast is needed because createEditor is const while the
        // signals are not.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            auto* self = const_cast<ChoiceDelegate*>(this);
            emit self->commitData(combo);
            emit self->closeEditor(combo);
        });
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        // findText gives -1 for text that is not in the list, which leaves the combo with no
        // current item; setModelData then writes nothing.
        combo->setCurrentIndex(combo->findText(index.data().toString()));
        // The list opens as soon as editing starts, so one click edits a cell.
        combo->showPopup();
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const auto* combo = static_cast<QComboBox*>(editor);
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentText());
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }

  private:
    QStringList m_choices;
};

QStandardItem* Cell(const QString& text, bool editable)
{
    auto* item = new QStandardItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

SequenceGridView::SequenceGridView(int language, bool editable, QWidget* parent)
    : QTableView(parent), m_nLanguage(language), m_bEditable(editable), m_model(new QStandardItemModel(this))
{
    setModel(m_model);
    verticalHeader()->hide();
    // The dialog sizes both grids from this row height.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                   QAbstractItemView::EditKeyPressed
                             : QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::Box);
    if (editable) {
        // The list editors exist only in the editable form, which also is the only one with edit
        // triggers.
        setItemDelegateForColumn(kName, new ChoiceDelegate(ParamNameChoices(language), this));
        setItemDelegateForColumn(kDigits, new ChoiceDelegate(DigitChoices(), this));
        setItemDelegateForColumn(kRepeat, new ChoiceDelegate(RepeatChoices(), this));
    }
    CreateColumns();
}

void SequenceGridView::CreateColumns()
{
    const std::vector<GridColumn> columns = GridColumns(m_nLanguage);
    m_model->setColumnCount(static_cast<int>(columns.size()));
    int width = 0;
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        const GridColumn& column = columns[static_cast<std::size_t>(c)];
        m_model->setHeaderData(c, Qt::Horizontal, column.Heading);
        setColumnWidth(c, column.Width);
        width += column.Width;
    }
    horizontalHeader()->setStretchLastSection(true);
    // The minimum width is the column widths plus both frame edges plus 2; widths totalling 320
    // with a frame of 1 give 324.
    setMinimumWidth(width + 2 * frameWidth() + 2);
}

void SequenceGridView::ResetGrid()
{
    // Columns are removed as well, so Rows() returns nothing until CreateColumns runs again.
    m_model->setRowCount(0);
    m_model->setColumnCount(0);
}

void SequenceGridView::SetRows(const std::vector<SequenceGridRow>& rows)
{
    m_model->setRowCount(0);
    for (const SequenceGridRow& row : rows)
        AppendRow(row);
}

void SequenceGridView::AppendRow(const SequenceGridRow& row)
{
    // Only the check cell is plain text; it is not edited.
    m_model->appendRow({Cell(QString::number(m_model->rowCount()), false), Cell(row.Name, m_bEditable),
                        Cell(row.Digits, m_bEditable), Cell(row.Repeat, m_bEditable),
                        Cell(row.Check, false)});
}

std::vector<SequenceGridRow> SequenceGridView::Rows() const
{
    std::vector<SequenceGridRow> rows;
    if (m_model->columnCount() < kColumns)
        return rows;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const auto text = [&](int c) { return m_model->item(r, c)->text(); };
        rows.push_back({text(kName), text(kDigits), text(kRepeat), text(kCheck)});
    }
    return rows;
}

int SequenceGridView::RowCount() const
{
    return m_model->rowCount();
}

int SequenceGridView::SelectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    // Gives -1 when nothing is selected.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void SequenceGridView::SelectRow(int row)
{
    // A row out of range clears the selection instead.
    if (row >= 0 && row < m_model->rowCount())
        selectRow(row);
    else
        clearSelection();
}

void SequenceGridView::Renumber()
{
    // Brings the index column back in order after a removal.
    for (int r = 0; r < m_model->rowCount(); ++r)
        m_model->item(r, kIndex)->setText(QString::number(r));
}

CMy_Grid::CMy_Grid(CKoraApp& app, QWidget* parent)
    : SequenceGridView(app.m_nLanguage, true, parent), m_app(app)
{
}

void CMy_Grid::AddSequenceRow(const SequenceEntry& entry)
{
    AppendRow(SequenceRowOf(entry, m_nLanguage));
}

void CMy_Grid::AddDefaultRow()
{
    AppendRow(DefaultSequenceRow(m_nLanguage));
}

void CMy_Grid::OnInsert()
{
    // The insertion works on a copy of the rows; on success the grid is rebuilt from it, which
    // renumbers every row, and the selection returns to the same position.
    std::vector<SequenceGridRow> rows = Rows();
    const int selected = SelectedRow();
    // A false result means no more rows are allowed, and the grid is left unchanged.
    if (!InsertSequenceRow(rows, selected, m_nLanguage)) {
        m_app.ShowMessage(TooManyRowsMessage());
        return;
    }
    SetRows(rows);
    SelectRow(selected);
}

void CMy_Grid::OnDelete()
{
    const int selected = SelectedRow();
    // The last row cannot be deleted, and a selection is needed.
    if (RowCount() <= 1 || selected < 0)
        return;
    const BilingualText question{
        QStringLiteral("是否要删除第%1行可变序列数据？").arg(selected),
        QStringLiteral("Do you want to delete the %1 line variable data").arg(selected)};
    // The row is removed only on Yes.
    if (m_app.Ask(question, MessageKind::YesNo))
        m_model->removeRow(selected);
    Renumber();
}

void CMy_Grid::keyPressEvent(QKeyEvent* event)
{
    // An open editor takes no keys: its cells change by picking from the list.
    if (state() == QAbstractItemView::EditingState)
        return;
    // Insert and Delete are taken here; every other key gets the table's default handling.
    if (event->key() == Qt::Key_Insert) {
        OnInsert();
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        OnDelete();
        return;
    }
    QTableView::keyPressEvent(event);
}
