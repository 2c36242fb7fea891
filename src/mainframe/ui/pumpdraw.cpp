/*
 * Draws a pump pressure gauge into an offscreen image. Init sizes the image to the client
 * rectangle and remembers the window. DrawScale paints the 0–40 MPa scale, and Draw also adds the
 * value text and a filled bar. Show asks the window to repaint, and Present copies the image.
 * After Release, the drawing calls do nothing until Init runs again.
 */
#include "mainframe/ui/pumpdraw.h"

#include "mainframe/ui/dialdraw.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVarLengthArray>
#include <cmath>

namespace
{

QPen SolidPen(const QColor& c, double width)
{
    return QPen(c, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

void TextAt(QPainter& p, double x, double y, const QString& text)
{
    // The large box keeps the text from clipping while aligning it at its top-left point.
    p.drawText(QRectF(x, y, 4000.0, 4000.0), Qt::AlignLeft | Qt::AlignTop, text);
}

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlue(0, 0, 255);

} // namespace

PumpDraw::PumpDraw(CKoraApp& app) : m_app(app)
{
}

PumpDraw::~PumpDraw() = default;

void PumpDraw::Init(const QRect& rc, QWidget* window)
{
    // The client rectangle is moved to the origin, matching the image's own coordinates.
    m_rcClient = QRect(0, 0, rc.width(), rc.height());
    m_rcArea = QRectF(0, 0, rc.width(), rc.height());
    m_pWindow = window;
    // At least 1×1, so a zero-sized client area still gives a valid image.
    m_pBitmap = std::make_unique<QImage>(qMax(1, rc.width()), qMax(1, rc.height()),
                                         QImage::Format_ARGB32_Premultiplied);
    SetCanvasDpi(*m_pBitmap);
    m_pBitmap->fill(QColor(235, 234, 231));
}

void PumpDraw::Release()
{
    m_pBitmap.reset();
    m_pWindow = nullptr;
}

void PumpDraw::Present(QPainter& painter) const
{
    if (m_pBitmap)
        painter.drawImage(QPointF(0, 0), *m_pBitmap);
}

void PumpDraw::Show()
{
    if (m_pWindow)
        m_pWindow->update();
}

void PumpDraw::DrawScale()
{
    if (!m_pBitmap)
        return;
    {
        QPainter p(m_pBitmap.get());
        PaintScale(p);
    }
    Show();
}

void PumpDraw::PaintScale(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const float w = m_rcArea.width();
    const float h = m_rcArea.height();
    const float bar = BarWidth();

    p.setPen(QColor(0, 128, 255));
    p.setFont(PaintFont(PaintFace::Song, 11, true));
    TextAt(p, 2, h / 30, m_app.m_nLanguage == 1 ? QStringLiteral("Press(MPa)") : QStringLiteral("泵压(MPa)"));

    p.setPen(SolidPen(Qt::black, 1.0));
    p.drawLine(QPointF(0, 7 * h / 8), QPointF(w, 7 * h / 8));

    const float top = ScaleTop();
    const float bottom = ScaleBottom();
    // Pixels per MPa over a 40 MPa span. Example: top 20 and bottom 420 give a step of 10, so
    // y(30) is 120.
    m_fStep = (bottom - top) / 40.0f;
    const auto y = [&](float mpa) { return bottom - mpa * m_fStep; };

    // The same three bands on both sides of the bar.
    for (float x : {8.0f, 11.0f + bar}) {
        p.setPen(SolidPen(kRed, 4.0));
        p.drawLine(QPointF(x, top), QPointF(x, y(30)));
        p.setPen(SolidPen(kGreen, 4.0));
        p.drawLine(QPointF(x, y(30)), QPointF(x, y(10)));
        p.setPen(SolidPen(kBlue, 4.0));
        p.drawLine(QPointF(x, y(10)), QPointF(x, bottom));
    }
    p.setPen(SolidPen(Qt::black, 1.0));
    p.drawLine(QPointF(11, top), QPointF(8 + bar, top));
    p.drawLine(QPointF(11, bottom), QPointF(8 + bar, bottom));

    const float tickX = 13 + bar;
    QVarLengthArray<QLineF, 41> ticks;
    // 41 ticks, one per MPa; each tenth is 7 px long and the rest are 5 px.
    for (int mpa = 0; mpa <= 40; ++mpa)
        ticks.append(QLineF(tickX, y(mpa), tickX + (mpa % 10 == 0 ? 7 : 5), y(mpa)));
    p.drawLines(ticks.constData(), int(ticks.size()));
    // 15 pixels: the original sized these labels in canvas units.
    p.setFont(PaintFont(PaintFace::Song, 15 * 72.0 / 96.0, false));
    for (int mpa = 0; mpa <= 40; mpa += 10)
        TextAt(p, 20 + bar, y(mpa) - 5, QString::number(mpa));
}

void PumpDraw::Draw(float pressureMpa)
{
    if (!m_pBitmap)
        return;
    // Each call repaints everything; PaintScale sets m_fStep before the bar uses it.
    m_pBitmap->fill(LiveBackground());
    {
        QPainter p(m_pBitmap.get());
        PaintScale(p);
        // A NaN or infinite pressure leaves only the scale and the background.
        if (std::isfinite(pressureMpa)) {
            const float h = m_rcArea.height();
            const float bar = BarWidth();
            m_ptText = QPointF(2, 7 * h / 8 + 25);
            p.setPen(Qt::black);
            p.setFont(PaintFont(PaintFace::Song, 25, false));
            TextAt(p, m_ptText.x(), m_ptText.y(), QString::number(pressureMpa, 'f', 3));

            // White at x = 10 to the band colour at 8 + 3w/7; the bar runs on
            // 3 px past that, where the shade starts again from white.
            const QColor colour = pressureMpa <= 10.0f ? kBlue : (pressureMpa <= 30.0f ? kGreen : kRed);
            QLinearGradient shade(QPointF(10, 0), QPointF(8 + bar, 0));
            shade.setColorAt(0.0, Qt::white);
            shade.setColorAt(1.0, colour);
            shade.setSpread(QGradient::RepeatSpread);
            const float top = ScaleBottom() - pressureMpa * m_fStep;
            const float height = ScaleBottom() - top;
            // Zero or negative pressure gives no bar; a pressure above 40 MPa runs the bar above
            // the scale's top.
            if (height > 0.0f) {
                p.fillRect(QRectF(11, top, bar, height), shade);
            }
        }
    }
    Show();
}
