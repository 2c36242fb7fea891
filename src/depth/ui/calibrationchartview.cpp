/*
 * Draws a calibration chart into an off-screen image and shows it in a widget.
 * PaintCalibrationChart paints a layout in a fixed order: white-filled frame with the axes, then
 * grid, the optional "0" label, and the curve last. The view makes a white image of its own size
 * at each paint, passes it to the Draw callback given at construction, and copies the result to
 * the screen.
 */
#include "depth/ui/calibrationchartview.h"

#include <QImage>
#include <QPainter>

namespace {
QColor Rgb(std::uint32_t rgb)
{
    // Splits a 0xRRGGBB value into its three bytes; for example, 0x336699 gives red 0x33, green
    // 0x66 and blue 0x99.
    return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}
} // namespace

void PaintCalibrationChart(QImage& image, const CalibrationChart::Layout& g)
{
    using namespace CalibrationChart;
    QPainter p(&image);
    const QPen frame(Rgb(kFrameColour), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(frame);
    p.setBrush(Qt::white);
    p.drawRect(g.frame);
    p.setBrush(Qt::NoBrush);
    p.drawLines(g.axes.data(), static_cast<int>(g.axes.size()));
    p.setPen(QPen(Rgb(kGridColour), 1));
    p.drawLines(g.grid.data(), static_cast<int>(g.grid.size()));
    if (g.zeroLabel) {
        QFont font;
        font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                          QStringLiteral("DejaVu Serif")});
        font.setPointSize(10);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(*g.zeroLabel, Qt::AlignCenter, QStringLiteral("0"));
    }
    // Antialiasing is turned on only after the frame, axes and grid are drawn, so those lines stay
    // sharp while the curve is smoothed.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Rgb(kCurveColour), 2));
    p.drawLines(g.curve.data(), static_cast<int>(g.curve.size()));
}

CalibrationChartView::CalibrationChartView(Draw draw, QWidget* parent)
    : QWidget(parent), m_draw(std::move(draw))
{}

void CalibrationChartView::paintEvent(QPaintEvent*)
{
    // A control with no area would give an empty image, so nothing is drawn.
    if (width() <= 0 || height() <= 0)
        return;
    QImage image(size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    m_draw(image);
    QPainter(this).drawImage(0, 0, image);
}
