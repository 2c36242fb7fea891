/*
 * Paints the gamma panes into GammaDraw's image: Paint and PaintTitle go through Render, which
 * clears to the brown background and draws with antialiasing, and every position comes from
 * gammaplot's layout functions. Create must run first; without an image Render draws nothing.
 * SetTitle's scale and x range feed the title, and the x range also places the curve; SetGrid's
 * columns feed the grid. In Paint the grid is drawn before the curves because DrawGrid stores the
 * top and bottom depth it laid out, and DrawCurves maps the records between them. CopyTo then puts
 * the finished image on the pane.
 */
#include "gamma/ui/gammadraw.h"

#include "gamma/gammaplot.h"

#include <QPainter>

using namespace gammaplot;

namespace {

const QColor kBackground(74, 36, 0);
const QColor kWhite(255, 255, 255);
const QColor kApi(187, 253, 77);
const QColor kYellow(255, 255, 0);
const QColor kGrey(200, 200, 200);
constexpr double kTextPoints = 10.0;
constexpr double kScreenDpi = 96.0; // the pictures were laid out in the pixels of a 96 dpi screen

// "宋体" is the pinned CJK family, "Times New Roman" its metric-compatible faces.
QFont TextFont(bool song)
{
    QFont font;
    // The serif list is tried in order, ending with the CJK family for characters the serif faces
    // lack.
    font.setFamilies(song ? QStringList{QStringLiteral("WenQuanYi Micro Hei")}
                          : QStringList{QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                                        QStringLiteral("DejaVu Serif"), QStringLiteral("WenQuanYi Micro Hei")});
    // A fixed pixel size: 10 pt × 96 / 72 = 13.33, rounded to 13 px, whatever the real screen's
    // dpi.
    font.setPixelSize(qRound(kTextPoints * kScreenDpi / 72.0));
    return font;
}

QPen Pen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine)
{
    // Flat caps and miter joins end each line exactly at its end points.
    QPen pen(colour, width, style, Qt::FlatCap, Qt::MiterJoin);
    if (style == Qt::CustomDashLine)
        pen.setDashPattern({5, 5});
    return pen;
}

void DrawTexts(QPainter& p, const std::vector<TextBox>& texts)
{
    for (const TextBox& t : texts)
        p.drawText(t.rect, t.align, t.text);
}

} // namespace

void GammaDraw::Create(const QRect& rect)
{
    // The pane's position is dropped; image and pane share the origin, which CopyTo relies on.
    m_rcPane = QRect(0, 0, rect.width(), rect.height());
    // A zero size is raised to 1×1, so the image is never null; a 0×200 pane gets a 1×200 image.
    m_image = QImage(m_rcPane.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
}

void GammaDraw::Release()
{
    m_image = QImage();
}

void GammaDraw::SetTitle(int scale, int xMin, int xMax)
{
    m_nScale = scale;
    m_nXMin = xMin;
    m_nXMax = xMax;
}

void GammaDraw::SetGrid(int columns, int labelSpacing)
{
    m_nColumns = columns;
    m_nLabelSpacing = labelSpacing;
    // Every new grid starts again with a row step of 1.
    m_nRowStep = 1;
}

template <class Drawing> void GammaDraw::Render(Drawing drawing)
{
    if (m_image.isNull())
        return;
    m_image.fill(kBackground);
    QPainter p(&m_image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawing(p);
}

void GammaDraw::Paint(float topDepth, const std::vector<GammaData>& records)
{
    Render([&](QPainter& p) {
        DrawGrid(p, topDepth);
        DrawCurves(p, records);
    });
}

void GammaDraw::PaintTitle(int language)
{
    Render([&](QPainter& p) { DrawTitle(p, language); });
}

void GammaDraw::CopyTo(QPainter& window) const
{
    // The same rectangle is source and target, so each image pixel lands on the pane pixel at the
    // same place.
    if (!m_image.isNull())
        window.drawImage(QRectF(m_rcPane), m_image, QRectF(m_rcPane));
}

void GammaDraw::DrawTitle(QPainter& p, int language)
{
    const TitleLayout t = LayOutTitle(m_rcPane.width(), m_rcPane.height(), m_nScale, m_nXMin, m_nXMax, language);
    p.setPen(Pen(kWhite, 2));
    for (const QLineF& line : t.whiteLines)
        p.drawLine(line);
    p.setPen(Pen(kApi, 2));
    p.drawLine(t.apiLine);
    p.setFont(TextFont(true));
    p.setPen(kYellow);
    DrawTexts(p, t.texts);
}

void GammaDraw::DrawGrid(QPainter& p, float topDepth)
{
    const GridLayout g = LayOutGrid(m_rcPane.width(), m_rcPane.height(), m_nColumns, topDepth);
    p.setPen(Pen(kGrey, 2));
    p.drawLine(g.axis);
    p.setPen(Pen(kGrey, 1));
    p.drawLines(g.columns.data(), static_cast<int>(g.columns.size()));
    p.drawLines(g.solidRows.data(), static_cast<int>(g.solidRows.size()));
    p.setPen(Pen(kGrey, 1, Qt::CustomDashLine));
    p.drawLines(g.dashedRows.data(), static_cast<int>(g.dashedRows.size()));
    p.setFont(TextFont(false));
    p.setPen(kYellow);
    DrawTexts(p, g.labels);
    // Kept for DrawCurves, which maps the records' depths between these two values.
    m_fTopDepth = g.topDepth;
    m_fBottomDepth = g.bottomDepth;
}

void GammaDraw::DrawCurves(QPainter& p, const std::vector<GammaData>& records)
{
    // The curve's x range is the one SetTitle set for the title band, so curve and scale agree.
    const std::vector<QLineF> segments =
        CurveSegments(records, m_rcPane.width(), m_rcPane.height(), m_nXMin, m_nXMax, m_fTopDepth, m_fBottomDepth);
    p.setPen(Pen(kApi, 1));
    p.drawLines(segments.data(), static_cast<int>(segments.size()));
}
