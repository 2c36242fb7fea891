/*
 * Draws the latest real-time survey record as rows of label and value into the tab control's own
 * image. While m_bHasData is 1, the control paints that image over the page area below the tab
 * strip. DrawSurveyData rebuilds the image and the rows whole; paintEvent only copies the image;
 * DumpRows returns the rows last built.
 */
#include "mainframe/ui/mytab.h"
#include "base/controlid.h"
#include "kora/koraapp.h"

#include <QPainter>

namespace {
// Below the tab strip, as the panel is shown.
const QPoint kPanelOrigin(2, 23);
} // namespace

CMyTab::CMyTab(CKoraApp& app, QWidget* parent) : QTabWidget(parent), m_app(app)
{
    WithControlId(this, 1046);
}

void CMyTab::DrawSurveyData(quintptr, SurveyRecord* record)
{
    SystemSettings settings;
    m_app.GetSystemSettings(&settings);
    // With no data or a null record, the earlier image and rows are kept.
    if (m_bHasData != 1 || !record)
        return;
    const int w = width();
    const int h = height();
    // At least 1×1, so a zero-sized widget still gets a valid image.
    m_image = QImage(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    m_image.fill(Qt::white);
    m_rows = SurveyPanelRows(m_app.m_nRealTimeType, *record, settings,
                             GammaScaleOf(m_app),
                             m_app.m_nLanguage);
    if (!m_rows.empty()) {
        QPainter p(&m_image);
        QFont font(QStringLiteral("WenQuanYi Micro Hei")); // the CJK face pinned for the whole program
        font.setPointSize(13);
        p.setFont(font);
        p.setPen(Qt::black);
        const QFontMetrics metrics(font);
        for (std::size_t k = 0; k < m_rows.size(); ++k) {
            // Each row sits one row height below the last, with its baseline at top plus the
            // font's ascent; the value is drawn at the row's own x.
            const int top = static_cast<int>(k) * kSurveyPanelRowHeight;
            p.drawText(0, top + metrics.ascent(), m_rows[k].label);
            p.drawText(m_rows[k].x, top + metrics.ascent(), m_rows[k].value);
        }
    }
    update();
}

QStringList CMyTab::DumpRows() const
{
    QStringList out;
    for (const SurveyPanelRow& r : m_rows)
        out += r.label + QLatin1Char('\t') + r.value;
    return out;
}

void CMyTab::paintEvent(QPaintEvent* event)
{
    QTabWidget::paintEvent(event);
    // The pane hides its lists while the survey shows; the panel then covers the page area.
    if (m_bHasData == 1 && !m_image.isNull()) {
        QPainter p(this);
        // White from the panel origin to the widget's size hides the page beneath before the image
        // is drawn.
        p.fillRect(QRect(kPanelOrigin, size()), Qt::white);
        p.drawImage(kPanelOrigin, m_image);
    }
}
