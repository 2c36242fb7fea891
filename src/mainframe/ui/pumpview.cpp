/*
 * Keeps the gauge painter sized to the pane and fed with the pump pressure from decoded-value
 * messages. The pressure is also stored on the application in MPa and kPa. A reset message zeroes
 * several application readings and redraws the gauge at zero. The painter exists only once a model
 * is set, so layout and messages do nothing before that.
 */
#include "mainframe/ui/pumpview.h"

#include "kora/koraapp.h"
#include "mainframe/pressjzlogic.h"

#include <QPainter>

CpumpView::CpumpView(QWidget* parent) : KoraView(parent)
{
    // paintEvent fills the whole rectangle before presenting the image, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CpumpView::OnModelSet()
{
    // A second model set replaces the painter, which is then rebuilt at the current size by
    // Layout.
    m_painter = std::make_unique<PumpDraw>(*m_pApp);
    Layout();
}

void CpumpView::Layout()
{
    if (!m_painter)
        return;
    // Init makes a new image of the new size, so the scale and the current pressure must both be
    // drawn again.
    m_painter->Init(rect(), this);
    m_painter->DrawScale();
    m_painter->Draw(static_cast<float>(m_dPressure));
}

qintptr CpumpView::OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam)
{
    if (!m_pApp || !m_painter)
        return 0;
    CKoraApp& a = *m_pApp;
    if (msg == WM_DECODED_VALUE) {
        const DecodedParam* param = KoraWParam<WM_DECODED_VALUE>(wParam);
        const double p = PumpPressureMpa(a, KoraLParam<WM_DECODED_VALUE>(lParam));
        m_dPressure = p;
        a.m_dPumpPressureMPa = p;
        // For example, 2.5 MPa is stored as 2500 kPa.
        a.m_dPumpPressureKPa = p * 1000.0;
        // A block that carries a value updates the pressure without a redraw.
        if (param == nullptr || param->ParamId == 0)
            m_painter->Draw(static_cast<float>(p));
    } else if (msg == WM_RESET_DISPLAYS) {
        a.m_dInclination = a.m_dDialPressure = a.m_dAzimuth = 0.0;
        a.m_dToolfaceHistory.fill(0.0);
        a.m_nToolfaceKind.fill(1);
        m_dPressure = 0.0;
        m_painter->Draw(0.0f);
    }
    return 0;
}

void CpumpView::resizeEvent(QResizeEvent* event)
{
    KoraView::resizeEvent(event);
    Layout();
}

void CpumpView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The image covers only the top-left corner, so the rest of the pane shows this colour.
    p.fillRect(rect(), QColor(235, 233, 231));
    if (m_painter)
        m_painter->Present(p);
}
