/*
 * Paints the decoded-data table report: one page in the preview, or every page through
 * PrintDocument. DrawPage takes its positions from DecodeReport::Layout and draws the title, the
 * heading row, the page's records and a footer. It reads only that page's records from the table.
 * ReportFont sizes both paths' fonts in device pixels for the given point size.
 */
#include "print/decodereport.h"
#include "print/ui/pagerun.h"
#include "print/ui/reportpages.h"

#include "kora/koraapp.h"

#include <QDate>
#include <QPainter>
#include <algorithm>

namespace {

// QRect's bottom-right corner is inclusive, so the exclusive right and bottom edges step back one
// pixel; a Box from 0 to 10 gives a rectangle 10 pixels wide.
QRect Rect(int left, int top, int right, int bottom) { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }
QRect Rect(const DecodeReport::Box& b) { return Rect(b.Left, b.Top, b.Right, b.Bottom); }

// A text wider than its cell (an English name in a column sized for Chinese) is
// drawn smaller rather than cut.
void DrawFitted(QPainter& p, const QRect& cell, int flags, const QString& text)
{
    const int wide = p.fontMetrics().horizontalAdvance(text);
    // A cell of zero or negative width is drawn as it is, so the scaling below never divides into
    // a cell with no room.
    if (wide <= cell.width() || cell.width() <= 0) {
        p.drawText(cell, flags, text);
        return;
    }
    const QFont kept = p.font();
    QFont smaller = kept;
    // The size is scaled by cell width over text width. For example, 20 px text 150 px wide in a
    // 100 px cell becomes 13 px, and never less than 1.
    smaller.setPixelSize(std::max(1, kept.pixelSize() * cell.width() / wide));
    p.setFont(smaller);
    p.drawText(cell, flags, text);
    // Restored so that the next cell starts from the full size.
    p.setFont(kept);
}

void DrawPage(QPainter& p, const PageDevice& device, const DecodeReportTable& table, int page, int pageCount,
              bool screen)
{
    using namespace DecodeReport;
    const int language = theApp.m_nLanguage;
    const PageLayout l = Layout(page, device.PixelsPerMmX(), device.PixelsPerMmY(), screen);
    // Restored at the end, so the caller's font survives the page.
    const QFont previous = p.font();
    p.setPen(QPen(Qt::black, 1));
    // Only the first page carries the title.
    if (page == 1) {
        p.setFont(ReportFont(device, 14));
        p.drawText(Rect(l.Title), Qt::AlignCenter | Qt::TextSingleLine, Title(language));
    }
    p.setFont(ReportFont(device, 10));

    // Heading row.
    const Box& head = l.Heading;
    p.drawLine(head.Left, head.Top, head.Right, head.Top);
    const Row headings = Headings(language);
    int cellLeft = l.Left;
    // Each heading cell runs from the previous column's right edge to its own, the first from the
    // table's left edge.
    for (int c = 0; c < kColumns; ++c) {
        DrawFitted(p, Rect(cellLeft, head.Top, l.Right[c], head.Bottom), Qt::AlignCenter | Qt::TextSingleLine,
                   headings[c]);
        cellLeft = l.Right[c];
    }
    // Separators stand only between columns; the table's outer sides are drawn once, after all
    // rows.
    for (int c = 0; c < kColumns - 1; ++c)
        p.drawLine(l.Right[c], head.Top, l.Right[c], head.Bottom);
    p.drawLine(head.Left, head.Bottom, head.Right, head.Bottom);

    // Data rows: only the records of this page are read.
    const int rows = RowsDrawn(page, table.m_nRecordCount);
    const int first = FirstIndex(page);
    const std::vector<DecodeRecord> records = table.Records(first, rows);
    for (int r = 0; r < rows; ++r) {
        const Box row = RowBox(l, r);
        // first + r is the record's index in the whole table, not on the page.
        const Row cells = Cells(records[static_cast<std::size_t>(r)], first + r, language);
        int boundary = l.Left;
        for (int c = 0; c < kColumns; ++c) {
            // Data cells are inset from their left boundary and left-aligned, unlike the centred
            // headings.
            DrawFitted(p, Rect(boundary + l.Inset, row.Top, l.Right[c], row.Bottom),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, cells[c]);
            boundary = l.Right[c];
        }
        p.drawLine(row.Left, row.Bottom, row.Right, row.Bottom);
        for (int c = 0; c < kColumns - 1; ++c)
            p.drawLine(l.Right[c], row.Top, l.Right[c], row.Bottom);
    }
    // The box after the last drawn row is the footer, so the outer sides stop at its top and a
    // short last page gets a short frame.
    const Box footer = RowBox(l, rows);
    p.drawLine(head.Left, l.TableTop, head.Left, footer.Top);
    p.drawLine(head.Right, l.TableTop, head.Right, footer.Top);
    const QRect foot = Rect(footer);
    // The date and the page number share the footer box, one aligned left and one right.
    p.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               DateText(language, QDate::currentDate()));
    p.drawText(foot, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, PageText(language, page, pageCount));
    p.setFont(previous);
}

} // namespace

QFont ReportFont(const PageDevice& device, double points)
{
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei")});
    // Kept at one pixel or more, since QFont does not accept a pixel size of zero or below.
    font.setPixelSize(std::max(1, device.FontPixels(points)));
    font.setWeight(QFont::Normal);
    return font;
}

void DrawDecodeReportPage(PageDevice& device, PrintJob job)
{
    if (!device.HasDevice())
        return;
    // In the preview the first page's screen border is filled white with a 2-pixel pen, then the
    // shared table's page is drawn over it.
    if (job.bPrinting == 0) {
        QPainter& p = *device.Painter();
        const auto border = DecodeReport::Layout(1, device.PixelsPerMmX(), device.PixelsPerMmY(), true).Border;
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::white);
        p.drawRect(Rect(border));
        p.setBrush(Qt::NoBrush);
        DrawPage(p, device, g_DecodeReport(), job.nCurPage, job.nPageCount, true);
        return;
    }
    // The table as the print began (its open file shared): the windows keep
    // answering while it runs, and a new load meanwhile does not change it.
    const DecodeReportTable table = g_DecodeReport();
    const int count = job.nPageCount;
    PrintDocument(device, DecodeReport::Title(theApp.m_nLanguage), count, DecodeReport::PagesQuestion(count),
                  [&](int index) { DrawPage(*device.Painter(), device, table, index + 1, count, false); });
}
