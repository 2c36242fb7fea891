/*
 * Paints the title band above the gamma curve. Each paint rebuilds m_draw at the widget size with
 * the app's x range and language, then copies it to the window. A range change repaints it at
 * once.
 */
#include "gamma/ui/gammatitle.h"

#include "base/messages.h"
#include "gamma/gammaplot.h"
#include "kora/koraapp.h"

#include <QPainter>

GammaTitle::GammaTitle(QWidget* parent) : KoraView(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

qintptr GammaTitle::OnKoraMessage(unsigned msg, quintptr, qintptr)
{
    if (msg == WM_GAMMA_RANGE_CHANGED)
        repaint();
    return 0;
}

void GammaTitle::paintEvent(QPaintEvent*)
{
    if (!m_pApp)
        return;
    m_draw.Release();
    m_draw.Create(rect());
    m_draw.SetTitle(gammaplot::kScale, m_pApp->m_nGammaPlotXMin, m_pApp->m_nGammaPlotXMax);
    m_draw.PaintTitle(m_pApp->m_nLanguage);
    QPainter window(this);
    m_draw.CopyTo(window);
}
