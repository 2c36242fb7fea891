/*
 * Wraps either a caller's painter on screen or a printer whose painter it creates and owns. A
 * print calls StartDoc, then StartPage before each page, then EndDoc or AbortDoc. The destructor
 * ends and frees any painter it still owns.
 */
#include "print/ui/pagedevice.h"

#include "base/linkpath.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>

PageDevice::PageDevice(QPainter* painter, int dpiX, int dpiY) : m_painter(painter), m_dpiX(dpiX), m_dpiY(dpiY) {}

PageDevice::PageDevice(QPrinter* printer) : m_printer(printer)
{
    if (m_printer) {
        m_dpiX = m_printer->logicalDpiX();
        m_dpiY = m_printer->logicalDpiY();
    }
}

PageDevice::~PageDevice()
{
    if (m_ownPainter) {
        if (m_ownPainter->isActive())
            m_ownPainter->end();
        delete m_ownPainter;
    }
}

bool PageDevice::StartDoc(const QString& name)
{
    // Once a painter is owned, a further StartDoc fails; EndDoc does not release it, so a device
    // runs one document.
    if (!m_printer || m_ownPainter)
        return false;
    m_printer->setDocName(name);
    m_ownPainter = new QPainter;
    if (!m_ownPainter->begin(m_printer)) {
        delete m_ownPainter;
        m_ownPainter = nullptr;
        return false;
    }
    m_painter = m_ownPainter;
    // Reset so that the first StartPage of this document opens no new sheet.
    m_pagesStarted = 0;
    return true;
}

bool PageDevice::StartPage()
{
    if (!m_printer || !m_ownPainter)
        return false;
    // The first page is open once the document begins.
    if (m_pagesStarted++ == 0)
        return true;
    // Every later page asks the printer for a new sheet and returns whether it was given.
    return m_printer->newPage();
}

void PageDevice::EndDoc()
{
    if (m_ownPainter && m_ownPainter->isActive())
        m_ownPainter->end();
}

void PageDevice::AbortDoc()
{
    if (m_printer && m_ownPainter && m_ownPainter->isActive()) {
        const bool aborted = m_printer->abort();
        // The painter is ended whether or not the printer accepted the abort.
        m_ownPainter->end();
        // A file printer cannot abort: the pages so far would stand as the document.
        if (!aborted && !m_printer->outputFileName().isEmpty())
            QFile::remove(ResolveWritePath(m_printer->outputFileName()).file); // the pages, not a link to them
    }
}
