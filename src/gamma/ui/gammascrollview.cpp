/*
 * Drives the scrolled gamma depth track. OnUpdate sizes the vertical bar from the client size and
 * m_vecGammaData, and OnScroll turns the bar's value into the top depth. Each paint redraws the
 * whole track into m_draw from that depth and the app's x range, then copies it to the widget.
 * Gamma record and range messages rerun the sizing and repaint at once.
 */
#include "gamma/ui/gammascrollview.h"

#include "base/messages.h"
#include "kora/koraapp.h"

#include <QPainter>
#include <QScrollBar>
#include <algorithm>

CGAMMAScrollView::CGAMMAScrollView(QWidget* parent) : KoraView(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_bar = new QScrollBar(Qt::Vertical, this);
    m_bar->setObjectName(QStringLiteral("vscroll"));
    m_bar->hide();
    connect(m_bar, &QScrollBar::valueChanged, this, &CGAMMAScrollView::OnScroll);
}

qintptr CGAMMAScrollView::OnKoraMessage(unsigned msg, quintptr, qintptr)
{
    if (msg == WM_GAMMA_RECORD || msg == WM_GAMMA_RANGE_CHANGED) {
        // repaint() paints synchronously, so the new record or range is on screen before the
        // message handler returns, unlike update().
        OnUpdate();
        repaint();
    }
    return 0;
}

QRect CGAMMAScrollView::ClientRect() const
{
    // The client excludes the bar only while it shows, so when the bar is hidden the curve gets
    // the full width.
    const int bar = !m_bar->isHidden() ? m_bar->sizeHint().width() : 0;
    return QRect(0, 0, std::max(0, width() - bar), height());
}

void CGAMMAScrollView::OnUpdate()
{
    if (!m_pApp)
        return;
    const QRect client = ClientRect();
    const gammaplot::ScrollSizes s = gammaplot::CurveScrollSizes(client.width(), client.height(), m_pApp->m_vecGammaData);
    // For example, a total of 1000 and a page of 400 give a range of 600; a total of 300 gives 0,
    // and the bar is then hidden below.
    const int range = std::max(0, s.totalHeight - s.pageHeight);
    m_bar->setRange(0, range);
    m_bar->setPageStep(s.pageHeight);
    m_bar->setSingleStep(s.lineHeight);
    m_bar->setGeometry(width() - m_bar->sizeHint().width(), 0, m_bar->sizeHint().width(), height());
    // The bar shows only while the track is higher than the pane.
    if (m_bar->isHidden() == (range > 0))
        m_bar->setVisible(range > 0);
}

void CGAMMAScrollView::OnScroll(int position)
{
    m_fTopDepth = gammaplot::TopDepthAt(position);
    // OnScroll only stores the depth and schedules a paint; the drawing itself happens in
    // paintEvent.
    update();
}

void CGAMMAScrollView::resizeEvent(QResizeEvent*)
{
    OnUpdate();
}

void CGAMMAScrollView::paintEvent(QPaintEvent*)
{
    if (!m_pApp)
        return;
    // Every drawing is made anew at the current client size.
    m_draw.Release();
    m_draw.Create(ClientRect());
    m_draw.SetTitle(gammaplot::kScale, m_pApp->m_nGammaPlotXMin, m_pApp->m_nGammaPlotXMax);
    m_draw.SetGrid(gammaplot::kGridColumns, gammaplot::kLabelSpacing);
    m_draw.Paint(m_fTopDepth, m_pApp->m_vecGammaData);
    QPainter window(this);
    m_draw.CopyTo(window);
}
