#pragma once
// Reads the worksheets of an .xlsx workbook (an OOXML zip package).
// A sheet part is inflated and scanned in one pass, row by row, without
// building it in memory: reading costs time in proportion to the part's size
// and memory in proportion to the largest row's cells. Shared strings are
// kept as one block of text; the small parts (workbook, relationships,
// styles) are parsed whole.
#include "base/bilingualtext.h"
#include "store/librarywords.h"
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
    // Streams worksheet `index` to the sink; false on a malformed sheet, a
    // row or cell beyond the limits, or when the sink stops.
    bool ReadSheet(std::size_t index, const SheetRowSink& sink);
    const QString& ErrorText() const { return m_error; }
    // Why it failed in the window's languages: the reader's own reasons and the
    // scanner's words in both (LibraryWords), the file's words as they are.
    BilingualText Reason() const { return m_reason.en == m_error ? m_reason : LibraryWords(m_error); }

    // Text of shared string `index` (valid until the next Open).
    bool SharedString(std::size_t index, std::string& out) const;
    // 0 not a date, 1 date, 2 time, 3 date and time, for cell style `style`.
    std::uint8_t DateKind(unsigned style) const { return style < m_dateStyle.size() ? m_dateStyle[style] : 0; }
    bool Date1904() const { return m_date1904; }

private:
    struct Package;
    bool ReadPart(const std::string& name, std::string& out);
    bool ReadSharedStrings(const std::string& part);
    bool Fail(const BilingualText& reason);

    std::unique_ptr<Package> m_package;
    std::vector<std::string> m_sheetNames;
    std::vector<std::string> m_sheetParts; // zip entry of each worksheet
    std::string m_sharedText;              // every shared string, back to back
    std::vector<std::size_t> m_sharedEnds; // end of each shared string in m_sharedText
    std::vector<std::uint8_t> m_dateStyle; // per cell style: 0 none, 1 date, 2 time, 3 date and time
    bool m_date1904 = false;
    QString m_error;
    BilingualText m_reason; // set with m_error where the reason is the reader's own
};
