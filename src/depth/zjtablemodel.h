#pragma once
// The rows of the drill-string table's grid (dialog 242) as the engineer edits
// them: six text columns, and for each row the row of the application's table
// (m_vecZJTable) that it shows, if any. A mark (menu or double click) goes to
// that table row; rows inserted since the last save, load, import or
// calculation show none and mark nothing in the table. Deleting a grid row
// leaves the table alone and the other rows keep the table rows they show.
//
// Save turns the grid into the table; Calculate walks it with the BHA and kelly
// lengths, writes the lengths and depths back into the grid and gives the
// table of the waiting and used rows. UI thread only.
#include "store/siderecords.h"

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <optional>
#include <vector>

// No Q_OBJECT: the core libraries run no moc, and the model adds no signals.
class ZJTableModel final : public QAbstractTableModel {
public:
    enum Column { kState, kIndex, kNumber, kSingle, kDrill, kDepth, kColumnCount };
    static constexpr int kNoTableRow = -1;

    explicit ZJTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // The state column's text of a flag: "" waiting, "√" used, "×" invalid.
    static QString StateText(int flag);
    // The flag of a state text: 1 for "√", 2 for "×", 0 for anything else.
    static int FlagOf(const QString& stateText);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Column headings in the language (0 Chinese, 1 English), and their widths.
    void SetLanguage(int language);
    static constexpr std::array<int, kColumnCount> kWidths{50, 50, 100, 100, 100, 100};

    // A grid row: its cell texts and the table row it shows.
    struct Row {
        std::array<QString, kColumnCount> cells;
        int tableRow = kNoTableRow;
    };
    // One row per table row, each showing its table row. Runs on any thread: the
    // texts of a large table take seconds.
    static std::vector<Row> RowsOf(const std::vector<ZJTableCell>& table);
    // The grid becomes `rows`, in one reset.
    void Load(std::vector<Row> rows);
    void Load(const std::vector<ZJTableCell>& table) { Load(RowsOf(table)); }
    // A row of a table cell ("%.2f" lengths) showing table row `tableRow`.
    void AddRow(const ZJTableCell& cell, int tableRow);
    // Empty state and number, "0.0" lengths; it shows no table row.
    void AddEmptyRow();
    // Removes a grid row and numbers the rest 0 .. n-1; the table is not changed.
    void RemoveGridRow(int row);
    // Column 1 of every row rewritten with its position 0 .. n-1 (it is editable).
    void Renumber();
    void Clear();

    QString Text(int row, int column) const;
    // The table row a grid row shows, or kNoTableRow.
    int TableRowOf(int row) const;

    // Sets the state of each grid row that shows a row of `table`, and that row's Flag.
    void Mark(const std::vector<int>& gridRows, int flag, std::vector<ZJTableCell>& table);
    // The double click: "×" becomes empty, anything else "×"; the table row shown follows.
    void ToggleInvalid(int row, std::vector<ZJTableCell>& table);

    // The first length cell that holds no number, or one beyond any well, as its
    // refusal, or nothing. Save
    // reads every row's three lengths ("---", Calculate's mark of a row left out,
    // reads as 0); Calculate only the single length of every row not invalid.
    std::optional<BilingualText> LengthRefusal(bool forCalculate) const;
    // Save: the table as the grid has it, every row; afterwards grid row k shows table row k.
    std::vector<ZJTableCell> TableFromGrid();
    // Calculate: invalid rows get "---" and are left out; the others get their
    // cumulative string length and kelly-down depth. Returns the new table;
    // afterwards each such grid row shows its row of it.
    std::vector<ZJTableCell> Calculate(float bhaLength, float kellyLength);

private:
    static Row RowOf(const ZJTableCell& cell, int gridRow, int tableRow);
    ZJTableCell CellOf(const Row& row) const;
    void RowChanged(int row);

    std::vector<Row> m_rows;
    int m_language = 0;
};
