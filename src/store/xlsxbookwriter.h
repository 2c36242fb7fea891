#pragma once
// Writes an .xlsx workbook sheet by sheet, each sheet row by row in order.
// Constant-memory mode keeps only the current row of a sheet in memory
// (a sheet of a million rows goes straight to a temporary file).
#include "store/spreadsheetcell.h"

#include <QString>
#include <string_view>

struct lxw_workbook;
struct lxw_worksheet;

class XlsxBookWriter {
public:
    XlsxBookWriter(const QString& path, bool constantMemory, bool zip64);
    ~XlsxBookWriter();
    XlsxBookWriter(const XlsxBookWriter&) = delete;
    XlsxBookWriter& operator=(const XlsxBookWriter&) = delete;

    // Starts a new sheet; rows written after this go to it.
    bool AddSheet(const QString& name);
    // Cells of row `row` (0-based) as text; empty cells are left blank.
    bool WriteTextCell(std::uint32_t row, std::uint32_t column, std::string_view text);
    // A cell kept from another workbook, with its kind.
    bool WriteCell(std::uint32_t row, std::uint32_t column, const SheetCell& cell);
    // Writes the package; false when it could not be written completely.
    bool Close();
    const QString& ErrorText() const { return m_error; }

private:
    bool Check(int error);

    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    std::string m_cell; // NUL-terminated copy of the cell being written
    QString m_error;
};
