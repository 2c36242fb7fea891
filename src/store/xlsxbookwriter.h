#pragma once
// Writes an .xlsx workbook with libxlsxwriter, sheet by sheet, each sheet row
// by row in order (constant-memory mode: only the current row is held).
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

struct lxw_workbook;
struct lxw_worksheet;

class XlsxBookWriter {
public:
    explicit XlsxBookWriter(const QString& path);
    ~XlsxBookWriter();
    XlsxBookWriter(const XlsxBookWriter&) = delete;
    XlsxBookWriter& operator=(const XlsxBookWriter&) = delete;

    // Starts a new sheet; cells written after this go to it.
    bool AddSheet(const QString& name);
    // A text cell of row `row` (0-based); empty text leaves the cell blank.
    bool WriteTextCell(std::uint32_t row, std::uint32_t column, std::string_view text);
    // Writes the package; false when it could not be written completely.
    bool Close();
    const QString& ErrorText() const { return m_error; }

private:
    bool Check(int error);

    QByteArray m_tmpdir; // the temporary folder, for the library's parts
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    std::string m_cell; // NUL-terminated copy of the cell being written
    QString m_error;
};
