#pragma once
// Reads the worksheets of an .xlsx workbook (an OOXML zip package).
// Sheets are streamed row by row, so a sheet of a million rows needs memory
// for one chunk of its XML only; shared strings and styles are loaded whole.
#include "store/spreadsheetcell.h"

#include <QString>
#include <memory>
#include <string>
#include <vector>

class XlsxReader {
public:
    XlsxReader();
    ~XlsxReader();
    XlsxReader(const XlsxReader&) = delete;
    XlsxReader& operator=(const XlsxReader&) = delete;

    // Opens the package and reads its sheet list, shared strings and styles.
    bool Open(const QString& path);
    // Worksheet names (UTF-8) in workbook order.
    const std::vector<std::string>& SheetNames() const { return m_sheetNames; }
    // Streams worksheet `index` to the sink; false on a malformed sheet or when the sink stops.
    bool ReadSheet(std::size_t index, const SheetRowSink& sink);
    const QString& ErrorText() const { return m_error; }

private:
    struct Package;
    bool ReadPart(const std::string& name, std::string& out);
    bool Fail(const QString& text);
    bool ParseRows(const char* data, std::size_t size, std::uint32_t& nextRow, const SheetRowSink& sink);
    bool CellText(const void* cellNode, SheetCell& cell) const;

    std::unique_ptr<Package> m_package;
    std::vector<std::string> m_sheetNames;
    std::vector<std::string> m_sheetParts;  // zip entry of each worksheet
    std::vector<std::string> m_sharedStrings;
    std::vector<std::uint8_t> m_dateStyle;  // per cell style: 0 none, 1 date, 2 time, 3 date and time
    bool m_date1904 = false;
    std::vector<SheetCell> m_row;           // reused for every row
    QString m_error;
};
