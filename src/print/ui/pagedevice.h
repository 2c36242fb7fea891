#pragma once
// The surface a page painter draws on: the preview's pane (one page, already
// begun, translated to the page's corner and clipped to what is visible) or a
// printer, on which the painter runs the whole document itself.
#include "print/printjob.h"

#include <QString>
#include <cmath>

class QPainter;
class QPrinter;

class PageDevice {
public:
    // Screen: an active painter and the dots per inch it paints at.
    PageDevice(QPainter* painter, int dpiX, int dpiY);
    // Printer: nothing is begun until StartDoc.
    explicit PageDevice(QPrinter* printer);
    ~PageDevice();
    PageDevice(const PageDevice&) = delete;
    PageDevice& operator=(const PageDevice&) = delete;

    // False for a printer that could not be made: the painter then does nothing.
    bool HasDevice() const { return m_painter || m_printer; }
    bool IsPrinter() const { return m_printer != nullptr; }
    QPainter* Painter() const { return m_painter; }
    int DpiX() const { return m_dpiX; }
    int DpiY() const { return m_dpiY; }
    double PixelsPerMmX() const { return m_dpiX * 10 / 254.0; }
    double PixelsPerMmY() const { return m_dpiY * 10 / 254.0; }
    // Font height in pixels for a size in points, rounded to the nearest pixel
    // (14 points at 96 dpi: 19 pixels).
    int FontPixels(double points) const { return static_cast<int>(std::lround(points * m_dpiY / 72.0)); }

    // Document functions of a printer; false when the document or page cannot start.
    bool StartDoc(const QString& name);
    bool StartPage();
    void EndPage() {}
    void EndDoc();
    void AbortDoc();

private:
    QPainter* m_painter = nullptr;
    QPrinter* m_printer = nullptr;
    QPainter* m_ownPainter = nullptr; // the printer's, while a document runs
    int m_dpiX = 96;
    int m_dpiY = 96;
    int m_pagesStarted = 0;
};

// A report page: lays out in millimetres on the device it is given; on a
// printer it prints the whole document, on screen page job.nCurPage.
using PagePainter = void (*)(PageDevice& device, PrintJob job);
