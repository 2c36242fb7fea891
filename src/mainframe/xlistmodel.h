#pragma once
// The extended list's rows: one record of attributes per cell, kept with its
// row, the header items with their check images, and the rules every
// operation follows (out-of-range calls do nothing and answer 0, -1 or an
// empty text). No widgets: the list control draws from here.
#include "base/bilingualtext.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// 0x00RRGGBB; kXListDefaultColour (the old -1) stands for the list's default.
using XListColour = std::uint32_t;
constexpr XListColour kXListDefaultColour = 0xFFFFFFFFu;

struct XListCell {
    QString text;
    int enabled = 1; // row state; only column 0's counts
    int bold = 0;
    int image = -1; // index in the small image list, -1 none
    QString toolTip;
    int combo = 0;
    int comboOpen = 0;
    const QStringList* comboStrings = nullptr; // owned by the caller
    int comboRows = 10;
    int comboInitial = 0;
    XListColour textColour = 0x000000;
    XListColour backColour = 0xFFFFFF;
    int progress = 0;
    int progressPercent = 0;
    QString progressFormat; // one integer; empty: "%d%%"
    int progressShowText = 1;
    int check = -1;            // -1 none, 0 unchecked, 1 checked
    std::uint32_t rowData = 0; // column 0's record only
};

enum class XListAlign { Left, Right, Centre };

struct XListColumn {
    QString heading;
    XListAlign align = XListAlign::Left;
    int checkImage = 0; // 0 none, 1 unchecked, 2 checked
};

// The bar's text: the first integer conversion of format ("%d", "%3d", "%-d",
// "%i") takes percent, "%%" gives "%"; anything else stays as written, so a
// caller's format never reaches printf.
QString FormatProgressText(const QString& format, int percent);

// Rows whose cells are made when they are drawn or read: a list of many rows
// keeps a few bytes a row with its owner instead of a record a cell here. Such
// rows take no attribute changes through the list (no check box, combo, bold,
// image or tool tip); the owner changes its rows and tells the list.
class XListRowSource
{
  public:
    virtual ~XListRowSource() = default;
    virtual int RowCount() const = 0;
    virtual QString Text(int row, int col) const = 0;
    virtual XListColour TextColour(int row) const = 0;
    virtual XListColour BackColour(int row) const = 0;
};

class XListData
{
  public:
    // The rows from `source` (not owned; null: the rows kept here, which are dropped).
    void SetRowSource(const XListRowSource* source);
    const XListRowSource* RowSource() const { return m_source; }

    void SetDefaultColours(XListColour text, XListColour back);
    XListColour DefaultTextColour() const { return m_defaultText; }
    XListColour DefaultBackColour() const { return m_defaultBack; }

    int ColumnCount() const { return int(m_columns.size()); }
    int RowCount() const { return m_source ? m_source->RowCount() : int(m_rows.size()); }
    bool IsRow(int row) const { return row >= 0 && row < RowCount(); }
    bool IsCell(int row, int col) const { return IsRow(row) && col >= 0 && col < ColumnCount(); }

    // Header items; the rows' records follow. Index of the new column, -1 when col < 0.
    int InsertColumn(int col, const QString& heading, XListAlign align);
    bool DeleteColumn(int col);
    const XListColumn* Column(int col) const;

    // Rows past the end are appended; the new index, -1 when row < 0.
    // Column 0 gets the colours (kXListDefaultColour: the default).
    int InsertRow(int row, const QString& text, XListColour textColour, XListColour backColour);
    bool DeleteRow(int row);
    void DeleteAll();

    // Null for a row of a source: its cells change through the source.
    XListCell* Cell(int row, int col);
    // A source's cell is made anew; the pointer holds until the next call.
    const XListCell* Cell(int row, int col) const;

    // Out of range: false and nothing changes. A null text keeps the cell's.
    bool SetText(int row, int col, const QString& text);
    bool SetTextAndColours(int row, int col, const QString& text, XListColour textColour,
                           XListColour backColour);
    QString Text(int row, int col) const;

    bool EnableRow(int row, int enabled);
    int IsRowEnabled(int row) const; // 0 when out of range
    bool SetBold(int row, int col, int bold);
    int IsBold(int row, int col) const;
    bool SetImage(int row, int col, int image);

    // state -1, 0 or 1; the column's header image follows (UpdateHeaderCheck).
    bool SetCheck(int row, int col, int state);
    int Check(int row, int col) const; // -1 out of range or no check box
    int CountChecked(int col) const;
    // A click on a check-box cell: flips 0 and 1 and updates the header image.
    // False when the cell has no check box (or the row is disabled).
    bool ClickCheck(int row, int col);
    // With a header check image: 1 becomes 2, others 1; every check box of the
    // column becomes checked when the image was 1, else unchecked. The rows
    // changed; empty without a header check image.
    std::vector<int> ColumnClick(int col);
    // Header image 2 when every row's cell is checked, else 1; untouched at 0.
    void UpdateHeaderCheck(int col);

    // strings may be null; rows is at least 1; an initial outside strings becomes 0.
    bool SetCombo(int row, int col, int enable, const QStringList* strings, int rows, int initial);
    bool ShowProgress(int row, int col, int showText, const QString& format);
    bool HideProgress(int row, int col);
    bool SetProgressPercent(int row, int col, int percent); // kept within 0..100

    bool SetToolTip(int row, int col, const QString& text);
    QString ToolTip(int row, int col) const;
    void ClearToolTips();

    std::uint32_t RowData(int row) const; // 0 when out of range
    bool SetRowData(int row, std::uint32_t value);

    int HeaderCheckImage(int col) const; // -1 out of range
    bool SetHeaderCheckImage(int col, int image);

  private:
    std::vector<XListColumn> m_columns;
    std::vector<std::vector<XListCell>> m_rows;
    const XListRowSource* m_source = nullptr;
    mutable XListCell m_made;
    XListColour m_defaultText = 0x000000;
    XListColour m_defaultBack = 0xFFFFFF;
};

// The right button's menu of the gamma data list: 218 in the all-rows view,
// else 219. Entries with id 0 are separators.
struct XListMenuEntry {
    int id;
    BilingualText text;
};
int XListMenuId(int allRowsView);
BilingualText XListMenuTitle(int menuId);
// Empty for any other menu id.
const std::vector<XListMenuEntry>& XListMenuEntries(int menuId);
