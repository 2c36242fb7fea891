#include "mainframe/ui/showview.h"

#include "kora/koraapp.h"

#include <QPainter>

CShowView::CShowView(QWidget* parent) : KoraView(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_repaint.setSingleShot(true);
    m_repaint.setInterval(kRepaintMs);
    connect(&m_repaint, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

CShowView::~CShowView()
{
    if (m_pApp)
        m_logic.CopyOut(*m_pApp);
}

void CShowView::OnModelSet()
{
    m_logic.CopyIn(*m_pApp);
    m_dial = std::make_unique<DialDraw>(*m_pApp);
    m_dial->Init(rect(), this);
    Draw();
}

void CShowView::Draw()
{
    if (m_dial)
        m_dial->Update(m_logic.m_toolfaces, m_logic.m_inclination, m_logic.m_azimuth, m_logic.m_pressure,
                       m_logic.m_kinds);
}

qintptr CShowView::OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam)
{
    if (!m_pApp)
        return 0;
    switch (msg) {
    case WM_SURVEY_RECORD:
        // The record is the link's own: the dial reduces it in place for the pane after it.
        if (auto* record = const_cast<SurveyRecord*>(KoraLParam<WM_SURVEY_RECORD>(lParam)))
            m_logic.OnSurveyRecord(*m_pApp, *record);
        break;
    case WM_DECODED_VALUE:
        if (const DecodedParam* param = KoraWParam<WM_DECODED_VALUE>(wParam))
            m_logic.OnDecodedValue(*m_pApp, *param, KoraLParam<WM_DECODED_VALUE>(lParam));
        break;
    case WM_RESET_DISPLAYS:
        m_logic.OnResetDisplays(*m_pApp);
        break;
    default:
        return 0;
    }
    if (!m_repaint.isActive())
        m_repaint.start();
    return 0;
}

void CShowView::resizeEvent(QResizeEvent* event)
{
    KoraView::resizeEvent(event);
    if (m_dial) {
        m_dial->Init(rect(), this);
        Draw();
    }
}

void CShowView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(235, 233, 231));
    if (!m_dial)
        return;
    // The picture again from the values and the settings of this moment; no
    // repaint is asked for from inside the paint.
    m_dial->SetWindow(nullptr);
    Draw();
    m_dial->SetWindow(this);
    m_dial->Present(p);
}

QStringList CShowView::DumpRows()
{
    if (!m_dial)
        return {};
    grab(); // a paint, as the screen would get it
    const QStringList& t = m_dial->InfoTexts();
    if (t.size() != 4)
        return {};
    return {t[0] + QLatin1Char('\t') + t[1], t[2] + QLatin1Char('\t') + t[3]};
}
