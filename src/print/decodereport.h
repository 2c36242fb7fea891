#pragma once
// The decoded-data report: the kept table of DeCode.dat, the texts of a row and
// the page layout in device pixels (A4, 34 rows on page 1, 35 after).
#include "base/bilingualtext.h"
#include "store/decodelog.h"
#include "store/storestatus.h"

#include <QDate>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class BinaryFile;

// The records the report prints: the log as the last load opened it, kept open
// for the whole run, and a page reads only its own rows from it. So a log at its
// cap opens at once, a page costs the same whatever the log's length, and memory
// holds a page, not the log. A load that cannot open the file leaves the previous
// table, whose open file still reads as it was loaded even when the log has
// since been removed or replaced. Used on the window thread only.
struct DecodeReportTable {
    std::shared_ptr<BinaryFile> File;
    int m_nRecordCount = 0;
    DecodeRecord Record(int index) const;
    // Records first .. first + count - 1 (within the table) in one read; a record
    // the file no longer holds (cut short since the load) comes back empty.
    std::vector<DecodeRecord> Records(int first, int count) const;
};
DecodeReportTable& g_DecodeReport();

// Opens DeCode.dat as the table: its whole records are counted, not read; on
// failure the table stays as it was. The status carries the message (missing
// file, too large) or the notice (ignored tail).
StoreStatus LoadDecodeReport(const QString& path, DecodeReportTable& table);

namespace DecodeReport {

constexpr int kColumns = 8;
using Row = std::array<QString, kColumns>;

QString Title(int language);
QString DateText(int language, const QDate& date);
QString PageText(int language, int page, int pageCount);
// Asked before a print of very many pages.
BilingualText PagesQuestion(int pages);
Row Headings(int language);
// Column 1 shows the record's index k; English names translated.
Row Cells(const DecodeRecord& record, int index, int language);

// Records on page p (1-based): first index and row count.
int FirstIndex(int page);
int RowsOn(int page);

// A rectangle as the page is drawn: right and bottom are the edges' pixels.
struct Box {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const Box&, const Box&) = default;
};

// Where everything of one page lies, in whole device pixels.
struct PageLayout {
    Box Title;                      // page 1 only
    Box Border;                     // the screen page's edge
    Box Heading;
    std::array<int, kColumns> Right; // right edges of the cells; the last is the table's
    int Left = 0;
    int Inset = 0;                  // text distance from a cell's left boundary
    int FirstRowTop = 0;
    int RowStep = 0;                // h truncated
    int RowHeight = 0;              // first row's bottom - top
    int TableTop = 0;
};
// px, py: device pixels a millimetre; screen: the title from whole pixels a mm.
PageLayout Layout(int page, double px, double py, bool screen);
// Rows drawn on `page` of a table of `records`.
int RowsDrawn(int page, int records);
// The rectangle of row r (0-based) on the page; r == rows drawn is the footer.
Box RowBox(const PageLayout& layout, int r);

} // namespace DecodeReport
