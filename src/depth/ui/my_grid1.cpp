/*
 * Shows calibration samples in a table view over its own QStandardItemModel, one row selected at a
 * time. SetColumns sets the header and clears the rows. Every row adder goes through CreateRow,
 * which puts the row index in column 0 and text in the remaining cells. Text and SetText pass over
 * cells that do not exist. The Insert and Delete keys act only when no cell editor is open, so
 * inside an editor they edit text as usual.
 */
#include "depth/ui/my_grid1.h"

#include "base/numbertext.h"
#include "kora/koraapp.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>

CMy_Grid1::CMy_Grid1(CKoraApp& app, QWidget* parent) : QTableView(parent), m_app(app)
{
    m_model = new QStandardItemModel(this);
    setModel(m_model);
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setFrameShape(QFrame::Box);
}

void CMy_Grid1::SetColumns(const std::vector<Column>& columns)
{
    // clear also removes the headers and every row, so each call starts the grid afresh.
    m_model->clear();
    m_model->setColumnCount(static_cast<int>(columns.size()));
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        m_model->setHorizontalHeaderItem(c, new QStandardItem(columns[c].heading.For(m_app.m_nLanguage)));
        setColumnWidth(c, columns[c].width);
    }
}

void CMy_Grid1::CreateRow(const QStringList& texts)
{
    QList<QStandardItem*> items;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        // Texts are matched to columns by position: a short list leaves the remaining cells empty,
        // and extra texts are dropped.
        auto* item = new QStandardItem(c < texts.size() ? texts[c] : QString());
        if (c == 0)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        items << item;
    }
    m_model->appendRow(items);
    scrollToBottom();
}

void CMy_Grid1::AddRow(float value, float sample)
{
    // RowCount before the append is the new row's index; the fourth row, for example, gets 3.
    CreateRow(
        {QString::number(RowCount()), RoundTripNumber(value, 3), RoundTripNumber(sample, 3)});
}

void CMy_Grid1::AddValueRow(float value)
{
    CreateRow({QString::number(RowCount()), RoundTripNumber(value, 3), QStringLiteral("0")});
}

void CMy_Grid1::AddEmptyRow()
{
    CreateRow({QString::number(RowCount()), QStringLiteral("0"), QStringLiteral("0")});
}

void CMy_Grid1::RemoveAll()
{
    m_model->removeRows(0, m_model->rowCount());
}

int CMy_Grid1::RowCount() const
{
    return m_model->rowCount();
}

QString CMy_Grid1::Text(int row, int column) const
{
    const QStandardItem* item = m_model->item(row, column);
    // A cell outside the grid reads as an empty string.
    return item ? item->text() : QString();
}

void CMy_Grid1::SetText(int row, int column, const QString& text)
{
    if (QStandardItem* item = m_model->item(row, column))
        item->setText(text);
}

void CMy_Grid1::CommitEdit()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    // Leaving the cell commits its editor; the selection comes back.
    const QModelIndex current = currentIndex();
    setCurrentIndex(QModelIndex());
    setCurrentIndex(current);
}

std::vector<std::array<QString, 2>> CMy_Grid1::ValueRows()
{
    CommitEdit();
    std::vector<std::array<QString, 2>> rows;
    for (int r = 0; r < RowCount(); ++r)
        rows.push_back({Text(r, 1), Text(r, 2)});
    return rows;
}

void CMy_Grid1::Renumber()
{
    for (int r = 0; r < RowCount(); ++r)
        SetText(r, 0, QString::number(r));
}

void CMy_Grid1::OnInsertKey()
{
    AddEmptyRow();
}

void CMy_Grid1::OnDeleteKey()
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // Nothing is removed when the grid has one row or none, or when nothing is selected.
    if (RowCount() <= 1 || selected.isEmpty())
        return;
    const int row = selected.first().row();
    // Asked in Chinese in either language, Yes/No, as the grid always has.
    if (m_app.Ask(BilingualText::ChineseOnly(QStringLiteral("是否要删除第%1行数据？").arg(row)),
                  MessageKind::YesNoDefaultNo))
        m_model->removeRow(row);
    // Column 0 is rewritten from 0, closing the gap a removed row leaves.
    Renumber();
}

void CMy_Grid1::keyPressEvent(QKeyEvent* event)
{
    // Insert and Delete are taken only outside editing.
    if (state() != QAbstractItemView::EditingState) {
        if (event->key() == Qt::Key_Insert) {
            OnInsertKey();
            return;
        }
        if (event->key() == Qt::Key_Delete) {
            OnDeleteKey();
            return;
        }
    }
    // Every other key, and any key during editing, goes on to QTableView.
    QTableView::keyPressEvent(event);
}
