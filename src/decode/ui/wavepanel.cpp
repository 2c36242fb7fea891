#include "decode/ui/wavepanel.h"

#include <QPainter>
#include <algorithm>

namespace {

QRect ToQRect(const PanelRect& r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// Flat caps leave a line's end point out, as the drawing's coordinates expect.
QPen SolidPen(const QColor& c)
{
    QPen pen(c, 1, Qt::SolidLine, Qt::FlatCap);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

CWavePanel::CWavePanel()
{
    // A metric-compatible face where the drawing's face is missing.
    m_font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    m_font.setPixelSize(13); // a 15-pixel cell
    m_font.setBold(true);
}

void CWavePanel::Create(const PanelRect& client, const PanelRect& plot)
{
    m_rcPlotPrev = m_rcPlot;
    m_rcClient = client;
    m_rcPlot = plot;
    const auto w = static_cast<std::size_t>(std::max(0, plot.Width()));
    m_pixels1.assign(w, kEmptyOffset);
    m_pixels2.assign(w, kEmptyOffset);
    m_samples1.assign(w, kEmptySampleValue);
    m_samples2.assign(w, kEmptySampleValue);
    m_image = QImage(std::max(0, client.Width()), std::max(0, client.Height()), QImage::Format_RGB32);
    m_image.fill(m_crBack);
}

void CWavePanel::Rescale(std::vector<int>& pixels, const std::vector<float>& samples, int columns)
{
    const int w = static_cast<int>(pixels.size());
    const int h = m_rcPlot.Height();
    const bool placeable = CanPlace(m_yScale, h);
    for (int i = std::max(0, w - columns); i < w; ++i) {
        const auto k = static_cast<std::size_t>(i);
        pixels[k] = placeable ? PixelOffset(samples[k], m_yScale, h) : kMissingOffset;
    }
}

void CWavePanel::SetYRange(double minimum, double maximum, const QString& title, int divisions)
{
    m_yScale = MakeAxisScale(minimum, maximum, divisions, m_rcPlot.Height());
    m_strYTitle = title;
    const int columns = std::min(m_rcPlot.Width(), m_rcPlotPrev.Width());
    Rescale(m_pixels1, m_samples1, columns);
    Rescale(m_pixels2, m_samples2, columns);
    if (!m_image.isNull()) {
        QPainter p(&m_image);
        DrawYAxis(p);
    }
}

void CWavePanel::SetXRange(double minimum, double maximum, const QString& title, int divisions)
{
    m_xScale = MakeAxisScale(minimum, maximum, divisions, m_rcPlot.Width());
    m_strXTitle = title;
    if (!m_image.isNull()) {
        QPainter p(&m_image);
        DrawXAxis(p);
    }
}

void CWavePanel::SetData(const float* trace1, const float* trace2, int length)
{
    const int w = static_cast<int>(m_pixels1.size());
    if (w >= length)
        return;
    const int h = m_rcPlot.Height();
    const bool placeable = CanPlace(m_yScale, h);
    auto take = [&](const float* values, std::vector<int>& pixels, std::vector<float>& samples) {
        for (int i = 0; i < w; ++i) {
            const auto k = static_cast<std::size_t>(i);
            if (!values) {
                pixels[k] = kMissingOffset;
                continue;
            }
            samples[k] = values[length - w + i];
            pixels[k] = placeable ? PixelOffset(samples[k], m_yScale, h) : kMissingOffset;
        }
    };
    take(trace1, m_pixels1, m_samples1);
    take(trace2, m_pixels2, m_samples2);
}

void CWavePanel::DrawLabel(QPainter& p, const PanelRect& box, int flags, const QString& text, const QColor& colour)
{
    if (box.Width() <= 0 || box.Height() <= 0 || text.isEmpty())
        return;
    p.setFont(m_font);
    p.setPen(colour);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(m_crBack);
    p.drawText(ToQRect(box), flags | Qt::TextSingleLine, text);
    p.setBackgroundMode(Qt::TransparentMode);
}

void CWavePanel::DrawYAxis(QPainter& p)
{
    const PanelRect& plot = m_rcPlot;
    p.setPen(SolidPen(m_crYAxis));
    p.drawLine(plot.left, plot.top, plot.left, plot.bottom);
    const int flags = Qt::AlignRight | Qt::AlignTop;
    DrawLabel(p, MinimumLabelBox(plot), flags, QString::asprintf("%.0f", m_yScale.minimum), m_crYAxis);
    if (m_yScale.divisions > 0) {
        const double top = m_yScale.minimum + m_yScale.divisions * m_yScale.span / m_yScale.divisions;
        DrawLabel(p, MaximumLabelBox(plot, m_yScale), flags, QString::asprintf("%.0f", top), m_crYAxis);
    }
    DrawLabel(p, YTitleBox(plot), flags, m_strYTitle, m_crYAxis);
}

void CWavePanel::DrawXAxis(QPainter& p)
{
    const PanelRect& plot = m_rcPlot;
    p.setPen(SolidPen(m_crXAxis));
    p.drawLine(plot.left, plot.bottom, plot.right + 1, plot.bottom);
    if (m_xScale.divisions <= 0)
        return;
    for (const int j : {0, m_xScale.divisions}) {
        const double value = m_xScale.minimum + j * m_xScale.span / m_xScale.divisions;
        DrawLabel(p, XLabelBox(plot, m_xScale, j), Qt::AlignHCenter | Qt::AlignTop, QString::asprintf("%.0f", value),
                  m_crXAxis);
    }
}

void CWavePanel::Render()
{
    if (m_image.isNull())
        return;
    const PanelRect& plot = m_rcPlot;
    const int w = plot.Width();
    const int h = plot.Height();
    QPainter p(&m_image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // 1. Background.
    p.fillRect(m_image.rect(), m_crBack);
    // 2. Grid: dotted lines, the last of each direction solid.
    QPen dotted(m_crGrid, 1, Qt::DotLine, Qt::FlatCap);
    dotted.setCosmetic(true);
    const std::vector<int> rows = GridRows(plot, m_yScale);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        p.setPen(i + 1 < rows.size() ? dotted : SolidPen(m_crGrid));
        p.drawLine(plot.left, rows[i], plot.right, rows[i]);
    }
    const std::vector<int> columns = GridColumns(plot, m_xScale);
    for (std::size_t j = 0; j < columns.size(); ++j) {
        p.setPen(j + 1 < columns.size() ? dotted : SolidPen(m_crGrid));
        p.drawLine(columns[j], plot.top, columns[j], plot.bottom);
    }
    // 3. The first trace, on a scale that can place it.
    if (w > 0 && CanPlace(m_yScale, h)) {
        p.setPen(SolidPen(m_crTrace1));
        const std::vector<TraceStep> path = TracePath(plot, m_pixels1);
        QPoint at;
        for (const TraceStep& step : path) {
            const QPoint next(step.x, step.y);
            if (step.draw)
                p.drawLine(at, next);
            at = next;
        }
    }
    // 4. Nothing of the trace above or below the plot.
    p.fillRect(QRect(0, 0, m_image.width(), std::max(0, plot.top)), m_crBack);
    p.fillRect(QRect(0, plot.bottom + 1, m_image.width(), std::max(0, m_image.height() - plot.bottom - 1)), m_crBack);
    // 5, 6. Axes and their labels.
    DrawYAxis(p);
    DrawXAxis(p);
    // 7. The threshold line.
    if (w > 0) {
        if (const auto row = ThresholdRow(plot, m_yScale, m_fThreshold)) {
            p.setPen(SolidPen(m_crThreshold));
            p.drawLine(plot.left, *row, plot.right, *row);
        }
    }
}

void CWavePanel::Draw(QPainter& target)
{
    Render();
    target.drawImage(QPoint(0, 0), m_image);
}
