/*
 * A table model of six text columns over Row values. Each Row holds its cell texts and the index
 * of the m_vecZJTable entry it shows, or kNoTableRow when it shows none. Edits change only the
 * texts. Mark and ToggleInvalid write a flag to both the grid row and its linked table entry.
 * TableFromGrid and Calculate turn the texts back into a table and relink each row to its new
 * position. The state column shows "√" for used, "×" for invalid and nothing otherwise, and only
 * these methods change it.
 */
#include "depth/zjtablemodel.h"

#include "base/bilingualtext.h"
#include "base/numbertext.h"
#include "depth/depthsheets.h"
#include "depth/typedentries.h"

namespace {
const QString kUsed = QStringLiteral("√");
const QString kInvalid = QStringLiteral("×");
const QString kNotComputed = QStringLiteral("---");

const BilingualText kHeadings[] = {
    {QStringLiteral("状态"), QStringLiteral("State")},
    {QStringLiteral("序号"), QStringLiteral("No.")},
    {QStringLiteral("单根编号"), QStringLiteral("Single number")},
    {QStringLiteral("单根长(米)"), QStringLiteral("Single length(m)")},
    {QStringLiteral("钻具长(米)"), QStringLiteral("Drill length(m)")},
    {QStringLiteral("方完井深(米)"), QStringLiteral("Depth(m)")},
};
} // namespace

QString ZJTableModel::StateText(int flag)
{
    // Any flag other than 1 or 2, 0 included, shows as empty text. FlagOf maps unknown text back
    // to 0, so a flag outside 0 to 2 does not survive the round trip.
    return flag == 1 ? kUsed : flag == 2 ? kInvalid : QString();
}

int ZJTableModel::FlagOf(const QString& stateText)
{
    return stateText == kUsed ? 1 : stateText == kInvalid ? 2 : 0;
}

int ZJTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ZJTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ZJTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_rows[static_cast<std::size_t>(index.row())].cells[static_cast<std::size_t>(index.column())];
}

bool ZJTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The state column is refused here as it is in flags, and the value is stored as text without
    // any check; LengthRefusal checks the lengths later.
    if (!index.isValid() || role != Qt::EditRole || index.column() == kState || index.row() >= rowCount())
        return false;
    m_rows[static_cast<std::size_t>(index.row())].cells[static_cast<std::size_t>(index.column())] = value.toString();
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags ZJTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return index.column() == kState ? base : base | Qt::ItemIsEditable;
}

QVariant ZJTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return kHeadings[section].For(m_language);
}

void ZJTableModel::SetLanguage(int language)
{
    m_language = language;
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

std::vector<ZJTableModel::Row> ZJTableModel::RowsOf(const std::vector<ZJTableCell>& table)
{
    std::vector<Row> rows;
    rows.reserve(table.size());
    // On a fresh load, grid row k shows table row k and is numbered k.
    for (std::size_t k = 0; k < table.size(); ++k)
        rows.push_back(RowOf(table[k], static_cast<int>(k), static_cast<int>(k)));
    return rows;
}

void ZJTableModel::Load(std::vector<Row> rows)
{
    // One reset for the whole table: a row inserted at a time keeps the view busy for seconds.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

ZJTableModel::Row ZJTableModel::RowOf(const ZJTableCell& cell, int gridRow, int tableRow)
{
    // Stored lengths with more digits show them, so Save gives the table back unchanged.
    return {{StateText(cell.Flag), QString::number(gridRow), cell.DrillNumber, RoundTripNumber(cell.SingleLength, 2),
             RoundTripNumber(cell.DrillLength, 2), RoundTripNumber(cell.Depth, 2)},
            tableRow};
}

void ZJTableModel::AddRow(const ZJTableCell& cell, int tableRow)
{
    const int r = rowCount();
    beginInsertRows({}, r, r);
    // The new row is numbered with its own grid position r.
    m_rows.push_back(RowOf(cell, r, tableRow));
    endInsertRows();
}

void ZJTableModel::AddEmptyRow()
{
    const int r = rowCount();
    const QString zero = QStringLiteral("0.0");
    beginInsertRows({}, r, r);
    // An empty row starts valid, with no drill number, zero lengths and no table row. Mark
    // therefore skips it until Save or Calculate links it.
    m_rows.push_back({{QString(), QString::number(r), QString(), zero, zero, zero}, kNoTableRow});
    endInsertRows();
}

void ZJTableModel::RemoveGridRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    // The rows after the removed one shift down by one. Removing row 2 of 5 makes the old rows 3
    // and 4 read 2 and 3.
    Renumber();
}

void ZJTableModel::Renumber()
{
    for (std::size_t k = 0; k < m_rows.size(); ++k)
        m_rows[k].cells[kIndex] = QString::number(k);
    // The guard avoids building index(-1, ...) when the grid is empty.
    if (!m_rows.empty())
        emit dataChanged(index(0, kIndex), index(rowCount() - 1, kIndex));
}

void ZJTableModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

QString ZJTableModel::Text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= kColumnCount)
        return {};
    return m_rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)];
}

int ZJTableModel::TableRowOf(int row) const
{
    return row < 0 || row >= rowCount() ? kNoTableRow : m_rows[static_cast<std::size_t>(row)].tableRow;
}

void ZJTableModel::RowChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

void ZJTableModel::Mark(const std::vector<int>& gridRows, int flag, std::vector<ZJTableCell>& table)
{
    for (int r : gridRows) {
        const int t = TableRowOf(r);
        // A grid row with no link, or a link beyond the table's size, is skipped, and its state
        // text stays as it was.
        if (t < 0 || static_cast<std::size_t>(t) >= table.size())
            continue;
        m_rows[static_cast<std::size_t>(r)].cells[kState] = StateText(flag);
        table[static_cast<std::size_t>(t)].Flag = flag;
        RowChanged(r);
    }
}

void ZJTableModel::ToggleInvalid(int row, std::vector<ZJTableCell>& table)
{
    if (row < 0 || row >= rowCount())
        return;
    QString& state = m_rows[static_cast<std::size_t>(row)].cells[kState];
    // Invalid becomes 0 and anything else, used included, becomes 2. A used row that is
    // double-clicked twice ends up valid, not used.
    const int flag = state == kInvalid ? 0 : 2;
    state = StateText(flag);
    const int t = TableRowOf(row);
    // The grid row changes even when it has no linked table row.
    if (t >= 0 && static_cast<std::size_t>(t) < table.size())
        table[static_cast<std::size_t>(t)].Flag = flag;
    RowChanged(row);
}

std::optional<BilingualText> ZJTableModel::LengthRefusal(bool forCalculate) const
{
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const Row& row = m_rows[r];
        // For Calculate, invalid rows are skipped entirely. Because kSingle comes first, the break
        // below leaves only the single length checked.
        if (forCalculate && FlagOf(row.cells[kState]) == 2)
            continue;
        for (const int c : {kSingle, kDrill, kDepth}) {
            if (forCalculate && c != kSingle)
                break;
            const QString& text = row.cells[static_cast<std::size_t>(c)];
            // "---" is accepted only in the drill length and depth columns, where Calculate writes
            // it for invalid rows; a single length of "---" is refused.
            if (c != kSingle && text.trimmed() == kNotComputed)
                continue;
            // Lengths and depths, as the table's import takes them.
            BilingualText refusal;
            // The first cell that fails stops the check, and its refusal names that cell's heading
            // and grid row.
            if (!TypedEntries::Depth({TypedEntries::CellField(kHeadings[c], static_cast<int>(r)), text}, &refusal))
                return refusal;
        }
    }
    return std::nullopt;
}

ZJTableCell ZJTableModel::CellOf(const Row& row) const
{
    ZJTableCell cell;
    cell.Flag = FlagOf(row.cells[kState]);
    cell.DrillNumber = row.cells[kNumber];
    // Checked by LengthRefusal first; "---" is 0.
    cell.SingleLength = TypedFloat(row.cells[kSingle]).value_or(0.0f);
    cell.DrillLength = TypedFloat(row.cells[kDrill]).value_or(0.0f);
    cell.Depth = TypedFloat(row.cells[kDepth]).value_or(0.0f);
    return cell;
}

std::vector<ZJTableCell> ZJTableModel::TableFromGrid()
{
    std::vector<ZJTableCell> table;
    table.reserve(m_rows.size());
    for (Row& row : m_rows) {
        // Every grid row is kept, so each one is relinked to a table index equal to its grid row.
        row.tableRow = static_cast<int>(table.size());
        table.push_back(CellOf(row));
    }
    return table;
}

std::vector<ZJTableCell> ZJTableModel::Calculate(float bhaLength, float kellyLength)
{
    std::vector<ZJTableCell> table;
    for (Row& row : m_rows) {
        ZJTableCell cell;
        cell.Flag = FlagOf(row.cells[kState]);
        // An invalid row is left out of the table, unlinked, and shows "---" in its computed
        // columns.
        if (cell.Flag == 2) {
            row.cells[kDrill] = kNotComputed;
            row.cells[kDepth] = kNotComputed;
            row.tableRow = kNoTableRow;
            continue;
        }
        cell.DrillNumber = row.cells[kNumber];
        cell.SingleLength = TypedFloat(row.cells[kSingle]).value_or(0.0f);
        // The first valid row's drill length is its single length plus the BHA length, and its
        // depth adds the kelly length. Each later row adds its single length to the previous row's
        // drill length and depth. With BHA 100, kelly 10 and singles 9.5 and 9.6, the two rows
        // come to 109.5 and 119.5, then 119.1 and 129.1.
        if (table.empty()) {
            cell.DrillLength = cell.SingleLength + bhaLength;
            cell.Depth = cell.DrillLength + kellyLength;
        } else {
            cell.DrillLength = cell.SingleLength + table.back().DrillLength;
            cell.Depth = table.back().Depth + cell.SingleLength;
        }
        // The texts are rounded to two decimals, but the next row adds to the unrounded floats in
        // the table.
        row.cells[kDrill] = DepthSheets::TwoDecimals(cell.DrillLength);
        row.cells[kDepth] = DepthSheets::TwoDecimals(cell.Depth);
        // The link is the row's position in the new table, which leaves out invalid rows, so grid
        // row 3 may link to table row 2.
        row.tableRow = static_cast<int>(table.size());
        table.push_back(cell);
    }
    // A single dataChanged covers the whole grid, since Calculate may have rewritten any row.
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
    return table;
}
