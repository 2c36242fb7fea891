/*
 * Shows the page in a scroll area, sized from millimetres at the widget's logical dpi, with the
 * gamma strip's length taken from the app's gamma data. Each paint fills the dirty area with the
 * checkerboard. It then calls the page painter through a PageDevice whose painter is translated to
 * the page's corner and clipped. Print calls the same painter on a chosen printer.
 */
#include "print/ui/preview.h"

#include "kora/koraapp.h"
#include "print/previewpaging.h"
#include "print/ui/printerchoice.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace {

// The 8 x 8 checkerboard of grey and black pixels around the page.
QBrush Checkerboard()
{
    QImage tile(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tile.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(128, 128, 128));
    return QBrush(QPixmap::fromImage(tile));
}

} // namespace

CPreView::CPreView(CKoraApp& app, QWidget* parent) : QAbstractScrollArea(parent), m_app(app)
{
    setObjectName(QStringLiteral("CPreView"));
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(kLineStep);
    verticalScrollBar()->setSingleStep(kLineStep);
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
    SetWheelLines(QGuiApplication::styleHints()->wheelScrollLines());
    RecomputePage();
}

void CPreView::SetPrintJob(PagePainter painter, const PrintJob& job)
{
    m_pPainter = painter;
    m_job = job;
    // SetPage later changes these two without touching m_job; paint and print take them from here.
    m_nPageCount = job.nPageCount;
    m_nCurPage = job.nCurPage;
}

void CPreView::SetWheelLines(int lines)
{
    m_nWheelStep = PreviewPaging::WheelStep(lines);
    m_nWheelAccum = 0;
}

void CPreView::SetPage(int pageCount, int curPage)
{
    m_nPageCount = pageCount;
    m_nCurPage = curPage;
}

void CPreView::RecomputePage()
{
    const int dpiX = logicalDpiX();
    const int dpiY = logicalDpiY();
    m_nPageWidth = PreviewPaging::MmToPixels(dpiX, PreviewPaging::kPageWidthMm);
    if (m_app.m_bGammaPrintReady == 1) {
        const auto strip = PreviewPaging::StripOf(m_app.m_vecGammaPrint, m_app.m_bGammaPrintByMd == 1,
                                                  m_app.m_fGammaPrintScaleInv);
        // The strip's length is cut to whole millimetres before conversion, so 412.7 mm becomes
        // 412.
        m_nPageHeight = PreviewPaging::MmToPixels(dpiY, static_cast<int>(strip.LengthMm));
    } else {
        m_nPageHeight = PreviewPaging::MmToPixels(dpiY, PreviewPaging::kPageHeightMm);
    }
    UpdateScrollRanges();
    viewport()->update();
}

void CPreView::UpdateScrollRanges()
{
    // The page plus half an inch on each side; the last position shows its end.
    const QSize client = viewport()->size();
    // For a page 1000 px tall at 96 dpi in a 700 px client, the range ends at 1096 - 700 + 1 =
    // 397. There the page's corner is at 48 - 397 = -349, so its last row is 650 and the half inch
    // below it stays in view.
    const int vMax = m_nPageHeight + logicalDpiY();
    const int hMax = m_nPageWidth + logicalDpiX();
    verticalScrollBar()->setPageStep(client.height());
    horizontalScrollBar()->setPageStep(client.width());
    verticalScrollBar()->setRange(0, std::max(0, vMax - client.height() + 1));
    horizontalScrollBar()->setRange(0, std::max(0, hMax - client.width() + 1));
    // Every recompute and every resize returns the view to the top-left corner.
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void CPreView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRanges();
    viewport()->update();
}

void CPreView::scrollContentsBy(int, int) { viewport()->update(); }

void CPreView::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    static const QBrush checkerboard = Checkerboard();
    p.fillRect(event->rect(), checkerboard);
    const int dpiX = logicalDpiX();
    const int dpiY = logicalDpiY();
    // The page's corner sits half an inch in from the content's corner; scrolling moves it up and
    // left.
    const QPoint corner(dpiX / 2 - horizontalScrollBar()->value(), dpiY / 2 - verticalScrollBar()->value());
    const QRect page(corner, QSize(m_nPageWidth, m_nPageHeight));
    const QRect visible = page.intersected(event->rect());
    // Without a painter, or when the dirty area misses the page, only the checkerboard is drawn;
    // otherwise the painter lays out from (0, 0) at the page's corner.
    if (!m_pPainter || visible.isEmpty())
        return;
    p.setClipRect(visible);
    p.translate(corner);
    PageDevice device(&p, dpiX, dpiY);
    PrintJob job = m_job;
    job.bPrinting = 0;
    job.nCurPage = m_nCurPage;
    job.nPageCount = m_nPageCount;
    m_pPainter(device, job);
}

void CPreView::wheelEvent(QWheelEvent* event)
{
    if (m_nWheelStep == 0) {
        event->accept();
        return;
    }
    // The remainder is kept between events, so small deltas add up. With a step of 40, a delta of
    // 120 moves the view three lines (45 px) up, and a delta of 30 moves nothing until more
    // arrives. A step of 0 swallows the wheel.
    m_nWheelAccum += event->angleDelta().y();
    QScrollBar* bar = verticalScrollBar();
    while (m_nWheelAccum >= m_nWheelStep) {
        bar->setValue(bar->value() - kLineStep);
        m_nWheelAccum -= m_nWheelStep;
    }
    while (m_nWheelAccum <= -m_nWheelStep) {
        bar->setValue(bar->value() + kLineStep);
        m_nWheelAccum += m_nWheelStep;
    }
    event->accept();
}

void CPreView::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    // A declined printer choice, or no page painter, prints nothing. The job carries the screen's
    // current page and count with bPrinting set.
    if (!ChoosePrinter(m_app, printer, this))
        return;
    PageDevice device(&printer);
    PrintJob job = m_job;
    job.bPrinting = 1;
    job.nCurPage = m_nCurPage;
    job.nPageCount = m_nPageCount;
    if (m_pPainter)
        m_pPainter(device, job);
}
