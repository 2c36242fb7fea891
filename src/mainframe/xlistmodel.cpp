/*
 * Keeps the extended list's columns and rows as plain data. Each kept row is a vector of cell
 * records whose first record also carries the row's enabled state and row data. A column's header
 * check image follows its cells' check boxes. After SetRowSource, rows come from an outside source
 * instead: their cells are built on demand into one mutable scratch record, and the non-const Cell
 * returns null, so every setter refuses such rows. Progress-text formatting and the gamma list's
 * context-menu tables sit alongside.
 */
#include "mainframe/xlistmodel.h"

#include <algorithm>
#include <utility>

// Example: format "%3d%%" with percent 7: '%' reads no flags, width 3 and 'd', giving "  7"; then
// "%%" adds "%", for "  7%".
QString FormatProgressText(const QString& format, int percent)
{
    const QString fmt = format.isEmpty() ? QStringLiteral("%d%%") : format;
    QString out;
    // Only the first conversion takes percent; a second "%d" is copied as written.
    bool used = false;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        const QChar ch = fmt[i];
        if (ch != QLatin1Char('%')) {
            out += ch;
            continue;
        }
        if (i + 1 < fmt.size() && fmt[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // %[-0]width d|i
        qsizetype j = i + 1;
        bool left = false, zero = false;
        // Flags may repeat and mix in any order; any '-' sets left, any '0' sets zero.
        while (j < fmt.size() && (fmt[j] == QLatin1Char('-') || fmt[j] == QLatin1Char('0'))) {
            left = left || fmt[j] == QLatin1Char('-');
            zero = zero || fmt[j] == QLatin1Char('0');
            ++j;
        }
        int width = 0;
        // Digits stop being read once width reaches 100, so width stays below 1000. For "%1000d",
        // j stops on the last '0', which is not a conversion letter, and the whole spec is copied
        // literally.
        while (j < fmt.size() && fmt[j].isDigit() && width < 100)
            width = width * 10 + fmt[j++].digitValue();
        if (!used && j < fmt.size() && (fmt[j] == QLatin1Char('d') || fmt[j] == QLatin1Char('i'))) {
            QString number = QString::number(percent);
            // Left justification pads with spaces on the right and ignores the zero flag, so
            // "%-04d" with 5 gives "5   ".
            if (left)
                number = number.leftJustified(width, QLatin1Char(' '));
            else
                number = number.rightJustified(width, zero ? QLatin1Char('0') : QLatin1Char(' '));
            out += number;
            used = true;
            // i lands on the conversion letter and the loop's ++i steps past it.
            i = j;
            continue;
        }
        // An unsupported or unfinished spec emits only the '%'; its flags and digits are copied
        // one by one on later passes.
        out += ch;
    }
    return out;
}

void XListData::SetDefaultColours(XListColour text, XListColour back)
{
    m_defaultText = text;
    m_defaultBack = back;
}

int XListData::InsertColumn(int col, const QString& heading, XListAlign align)
{
    if (col < 0)
        return -1;
    // A col past the end appends the column.
    col = std::min(col, ColumnCount());
    m_columns.insert(m_columns.begin() + col, XListColumn{heading, align, 0});
    // Rows made before the column get a record for it too (at least one per row).
    for (auto& cells : m_rows) {
        // A row made while there were no columns already holds one record, so the first column
        // added takes that record and inserts nothing.
        if (int(cells.size()) < ColumnCount()) {
            XListCell cell;
            cell.textColour = m_defaultText;
            cell.backColour = m_defaultBack;
            // The insert position is max(col, 1), clamped to the row's length, so index 0 with the
            // row's state stays first even for col 0; e.g. col 0 on a two-record row inserts at
            // index 1.
            cells.insert(cells.begin() + std::min<std::size_t>(std::max(col, 1), cells.size()), cell);
        }
    }
    return col;
}

bool XListData::DeleteColumn(int col)
{
    if (col < 0 || col >= ColumnCount())
        return false;
    m_columns.erase(m_columns.begin() + col);
    // A row with a single record keeps it, so every kept row holds at least one.
    for (auto& cells : m_rows)
        if (cells.size() > 1 && col < int(cells.size())) {
            // Copied before the erase because erasing index 0 shifts the next record into its
            // place.
            const XListCell first = cells[0];
            cells.erase(cells.begin() + col);
            if (col == 0) { // the row's state stays with column 0
                cells[0].enabled = first.enabled;
                cells[0].rowData = first.rowData;
            }
        }
    return true;
}

const XListColumn* XListData::Column(int col) const
{
    return col >= 0 && col < ColumnCount() ? &m_columns[std::size_t(col)] : nullptr;
}

int XListData::InsertRow(int row, const QString& text, XListColour textColour, XListColour backColour)
{
    // Rows of a source can't be inserted here.
    if (row < 0 || m_source)
        return -1;
    row = std::min(row, RowCount());
    XListCell cell;
    cell.textColour = m_defaultText;
    cell.backColour = m_defaultBack;
    // At least one record even with no columns, so EnableRow and SetRowData still have a column-0
    // record to use.
    std::vector<XListCell> cells(std::size_t(std::max(ColumnCount(), 1)), cell);
    cells[0].text = text.isNull() ? QString() : text;
    // The default is resolved now, so a later SetDefaultColours leaves existing rows' colours as
    // they are.
    cells[0].textColour = textColour == kXListDefaultColour ? m_defaultText : textColour;
    cells[0].backColour = backColour == kXListDefaultColour ? m_defaultBack : backColour;
    m_rows.insert(m_rows.begin() + row, std::move(cells));
    return row;
}

bool XListData::DeleteRow(int row)
{
    if (!IsRow(row) || m_source)
        return false;
    m_rows.erase(m_rows.begin() + row);
    return true;
}

void XListData::DeleteAll()
{
    // Only kept rows go; columns, header images and any source stay.
    m_rows.clear();
}

void XListData::SetRowSource(const XListRowSource* source)
{
    // Kept rows are dropped on every call, including one that passes null to leave a source.
    m_rows.clear();
    m_source = source;
}

XListCell* XListData::Cell(int row, int col)
{
    if (m_source)
        return nullptr;
    // Reuses the const overload's bounds checks; only kept rows get here, and their records belong
    // to this object.
    return const_cast<XListCell*>(std::as_const(*this).Cell(row, col));
}

const XListCell* XListData::Cell(int row, int col) const
{
    if (m_source) {
        if (!IsCell(row, col))
            return nullptr;
        // Every call overwrites the one scratch record, so a pointer returned earlier then shows
        // the latest cell.
        m_made = XListCell{};
        m_made.text = m_source->Text(row, col);
        const XListColour text = m_source->TextColour(row);
        const XListColour back = m_source->BackColour(row);
        m_made.textColour = text == kXListDefaultColour ? m_defaultText : text;
        m_made.backColour = back == kXListDefaultColour ? m_defaultBack : back;
        return &m_made;
    }
    // Checked against the row's own record count, so a row with fewer records than columns gives
    // null there.
    if (!IsRow(row) || col < 0 || col >= int(m_rows[std::size_t(row)].size()))
        return nullptr;
    return &m_rows[std::size_t(row)][std::size_t(col)];
}

bool XListData::SetText(int row, int col, const QString& text)
{
    // IsCell filters bad indexes; Cell can still return null for a source's row.
    XListCell* cell = IsCell(row, col) ? Cell(row, col) : nullptr;
    if (!cell)
        return false;
    // A null text keeps the cell's text but still counts as success.
    if (!text.isNull())
        cell->text = text;
    return true;
}

bool XListData::SetTextAndColours(int row, int col, const QString& text, XListColour textColour,
                                  XListColour backColour)
{
    XListCell* cell = IsCell(row, col) ? Cell(row, col) : nullptr;
    if (!cell)
        return false;
    if (!text.isNull())
        cell->text = text;
    cell->textColour = textColour == kXListDefaultColour ? m_defaultText : textColour;
    cell->backColour = backColour == kXListDefaultColour ? m_defaultBack : backColour;
    return true;
}

QString XListData::Text(int row, int col) const
{
    if (m_source)
        return IsCell(row, col) ? m_source->Text(row, col) : QString();
    const XListCell* cell = IsCell(row, col) ? Cell(row, col) : nullptr;
    return cell ? cell->text : QString();
}

bool XListData::EnableRow(int row, int enabled)
{
    // Cell(row, 0) rather than IsCell, so this works even with no columns, since a kept row always
    // has a first record.
    XListCell* cell = Cell(row, 0);
    if (!cell)
        return false;
    // Any int is stored, and IsRowEnabled returns it unchanged.
    cell->enabled = enabled;
    return true;
}

int XListData::IsRowEnabled(int row) const
{
    if (m_source)
        return IsRow(row) ? 1 : 0; // without making a cell: a caller may hold one
    const XListCell* cell = Cell(row, 0);
    return cell ? cell->enabled : 0;
}

bool XListData::SetBold(int row, int col, int bold)
{
    XListCell* cell = IsCell(row, col) ? Cell(row, col) : nullptr;
    if (!cell)
        return false;
    cell->bold = bold;
    return true;
}

int XListData::IsBold(int row, int col) const
{
    const XListCell* cell = IsCell(row, col) ? Cell(row, col) : nullptr;
    return cell ? cell->bold : 0;
}

bool XListData::SetImage(int row, int col, int image)
{
    XListCell* cell = IsCell(row, col) ? Cell(row, col) : nullptr;
    if (!cell)
        return false;
    cell->image = image;
    return true;
}

bool XListData::SetCheck(int row, int col, int state)
{
    XListCell* cell = IsCell(row, col) ? Cell(row, col) : nullptr;
    // Only -1, 0 and 1 are accepted; anything else changes nothing.
    if (!cell || state < -1 || state > 1)
        return false;
    cell->check = state;
    UpdateHeaderCheck(col);
    return true;
}

int XListData::Check(int row, int col) const
{
    const XListCell* cell = IsCell(row, col) ? Cell(row, col) : nullptr;
    return cell ? cell->check : -1;
}

int XListData::CountChecked(int col) const
{
    int n = 0;
    // For a source, every cell is built with check -1, so the count is 0.
    for (int r = 0; r < RowCount(); ++r)
        n += Check(r, col) == 1;
    return n;
}

bool XListData::ClickCheck(int row, int col)
{
    XListCell* cell = IsCell(row, col) ? Cell(row, col) : nullptr;
    // A disabled row ignores clicks, like a cell without a check box.
    if (!cell || cell->check == -1 || !IsRowEnabled(row))
        return false;
    cell->check = cell->check == 1 ? 0 : 1;
    UpdateHeaderCheck(col);
    return true;
}

void XListData::UpdateHeaderCheck(int col)
{
    if (col < 0 || col >= ColumnCount() || m_columns[std::size_t(col)].checkImage == 0)
        return;
    // With 3 rows and 3 checked the image becomes 2; with 2 checked, 1. A row without a check box
    // counts as unchecked, and with no rows 0 == 0 gives 2.
    m_columns[std::size_t(col)].checkImage = CountChecked(col) == RowCount() ? 2 : 1;
}

std::vector<int> XListData::ColumnClick(int col)
{
    std::vector<int> changed;
    if (col < 0 || col >= ColumnCount() || m_columns[std::size_t(col)].checkImage == 0)
        return changed;
    int& image = m_columns[std::size_t(col)].checkImage;
    // Images 0 never get here, so 1 becomes 2 and 2 becomes 1.
    const bool wasUnchecked = image == 1;
    image = wasUnchecked ? 2 : 1;
    for (int r = 0; r < RowCount(); ++r) {
        // Null for a source's rows, so a sourced list's column click changes no cells.
        XListCell* cell = Cell(r, col);
        // Rows without a check box are left alone and not reported.
        if (cell && cell->check != -1) {
            cell->check = wasUnchecked ? 1 : 0;
            changed.push_back(r);
        }
    }
    return changed;
}

bool XListData::SetCombo(int row, int col, int enable, const QStringList* strings, int rows, int initial)
{
    XListCell* cell = IsCell(row, col) ? Cell(row, col) : nullptr;
    if (!cell)
        return false;
    // Disabling keeps the stored strings, rows and initial index.
    cell->combo = enable;
    if (enable) {
        cell->comboStrings = strings;
        cell->comboRows = std::max(rows, 1);
        // E.g. 3 strings with initial 5 gives 0; a null list also gives 0.
        cell->comboInitial = strings && initial >= 0 && initial < strings->size() ? initial : 0;
        // The cell's text is replaced by the chosen string.
        if (strings && !strings->isEmpty())
            cell->text = strings->at(cell->comboInitial);
    }
    return true;
}

bool XListData::ShowProgress(int row, int col, int showText, const QString& format)
{
    XListCell* cell = IsCell(row, col) ? Cell(row, col) : nullptr;
    if (!cell)
        return false;
    // Each show starts the bar again at 0.
    cell->progress = 1;
    cell->progressPercent = 0;
    cell->progressShowText = showText;
    cell->progressFormat = format;
    return true;
}

bool XListData::HideProgress(int row, int col)
{
    XListCell* cell = IsCell(row, col) ? Cell(row, col) : nullptr;
    if (!cell)
        return false;
    cell->progress = 0;
    cell->progressPercent = 0;
    return true;
}

bool XListData::SetProgressPercent(int row, int col, int percent)
{
    XListCell* cell = IsCell(row, col) ? Cell(row, col) : nullptr;
    if (!cell)
        return false;
    // E.g. 150 is stored as 100 and -5 as 0; it is stored even while the bar is hidden.
    cell->progressPercent = std::clamp(percent, 0, 100);
    return true;
}

bool XListData::SetToolTip(int row, int col, const QString& text)
{
    XListCell* cell = IsCell(row, col) ? Cell(row, col) : nullptr;
    if (!cell)
        return false;
    cell->toolTip = text;
    return true;
}

QString XListData::ToolTip(int row, int col) const
{
    const XListCell* cell = IsCell(row, col) ? Cell(row, col) : nullptr;
    return cell ? cell->toolTip : QString();
}

void XListData::ClearToolTips()
{
    // Only kept rows hold tool tips, so a source's rows have none to clear.
    for (auto& cells : m_rows)
        for (auto& cell : cells)
            cell.toolTip.clear();
}

std::uint32_t XListData::RowData(int row) const
{
    // For a source, the const Cell builds a scratch record, so its rows report 0 (and so does any
    // row when there are no columns).
    const XListCell* cell = Cell(row, 0);
    return cell ? cell->rowData : 0;
}

bool XListData::SetRowData(int row, std::uint32_t value)
{
    // The non-const Cell is null for a source's rows, so this returns false for them.
    XListCell* cell = Cell(row, 0);
    if (!cell)
        return false;
    cell->rowData = value;
    return true;
}

int XListData::HeaderCheckImage(int col) const
{
    const XListColumn* column = Column(col);
    return column ? column->checkImage : -1;
}

bool XListData::SetHeaderCheckImage(int col, int image)
{
    // Setting 0 detaches the header, so UpdateHeaderCheck and ColumnClick leave the column alone.
    if (col < 0 || col >= ColumnCount() || image < 0 || image > 2)
        return false;
    m_columns[std::size_t(col)].checkImage = image;
    return true;
}

int XListMenuId(int allRowsView)
{
    // Only exactly 1 selects 218; any other value, 2 included, gives 219.
    return allRowsView == 1 ? 218 : 219;
}

BilingualText XListMenuTitle(int menuId)
{
    if (menuId == 218)
        return {QStringLiteral("Gamma 数据菜单"), QStringLiteral("Gamma Data Menu")};
    if (menuId == 219)
        return {QStringLiteral("显示"), QStringLiteral("View")};
    // Any other id gets empty texts.
    return {};
}

const std::vector<XListMenuEntry>& XListMenuEntries(int menuId)
{
    // Id 0 marks a separator in the tables below.
    static const XListMenuEntry separator{0, {}};
    static const std::vector<XListMenuEntry> menu218{
        {32930, {QStringLiteral("将选中行标记为无效"), QStringLiteral("Mark Selected Rows Invalid")}},
        {32931, {QStringLiteral("将选中行标记为有效"), QStringLiteral("Mark Selected Rows Valid")}},
        {32932, {QStringLiteral("将非钻进数据标记为无效"), QStringLiteral("Mark Non-drilling Data Invalid")}},
        {32977,
         {QStringLiteral("将选中数据发送至打印数据"), QStringLiteral("Send Selected Data to Print Data")}},
        separator,
        {32935, {QStringLiteral("删除选中数据"), QStringLiteral("Delete Selected Data")}},
        {32966, {QStringLiteral("删除无效数据"), QStringLiteral("Delete Invalid Data")}},
        {32973, {QStringLiteral("清空列表数据"), QStringLiteral("Clear List Data")}},
        separator,
        {32936, {QStringLiteral("显示有效数据"), QStringLiteral("Show Valid Data")}},
        {32937, {QStringLiteral("显示无效数据"), QStringLiteral("Show Invalid Data")}},
        {32967, {QStringLiteral("显示全部数据"), QStringLiteral("Show All Data")}},
        separator,
        {32938, {QStringLiteral("计算选中的数据..."), QStringLiteral("Compute Selected Data...")}},
        {32939, {QStringLiteral("井深合成..."), QStringLiteral("Depth Synthesis...")}},
        {32944, {QStringLiteral("修改比例系数..."), QStringLiteral("Change Scale Coefficient...")}},
        separator,
        {32942, {QStringLiteral("按时间升序排序"), QStringLiteral("Sort by Time Ascending")}},
        {32943, {QStringLiteral("按井深升序排序"), QStringLiteral("Sort by Depth Ascending")}},
        separator,
        {32949, {QStringLiteral("导出excel文件"), QStringLiteral("Export Excel File")}},
        {32954, {QStringLiteral("导出选中数据到excel文件"), QStringLiteral("Export Selected Data to Excel File")}},
        {32975, {QStringLiteral("导入excel数据"), QStringLiteral("Import Excel Data")}},
    };
    static const std::vector<XListMenuEntry> menu219{
        {32968, {QStringLiteral("显示全部数据"), QStringLiteral("Show All Data")}},
    };
    static const std::vector<XListMenuEntry> none;
    // Function-local statics are built once, so the returned reference stays valid for the
    // program's life; an unknown id gets the shared empty list.
    return menuId == 218 ? menu218 : menuId == 219 ? menu219 : none;
}
