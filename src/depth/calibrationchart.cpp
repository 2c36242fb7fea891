#include "depth/calibrationchart.h"

#include "store/calibrationrecords.h"

namespace CalibrationChart {

Layout Compute(int width, int height)
{
    Layout g;
    g.frame = QRect(QPoint(0, 0), QPoint(width + 1, height + 1));
    g.plot = QRect(QPoint(kMargin, 0), QPoint(width - 1, height - kMargin - 1));
    const int left = kMargin;
    const int top = 0;
    const int right = width;
    const int bottom = height - kMargin;
    g.axes = {QLine(left, top, left, bottom), QLine(left, bottom, right, bottom)};
    const int cellHeight = (bottom - top) / kCells;
    const int cellWidth = (right - left) / kCells;
    for (int k = 1; k <= kCells; ++k) {
        g.grid.emplace_back(left + 2, top + k * cellHeight, right, top + k * cellHeight);
        g.grid.emplace_back(left + k * cellWidth, top, left + k * cellWidth, bottom - 2);
    }
    return g;
}

Layout Compute(int width, int height, std::span<const GouazaiData> points)
{
    Layout g = Compute(width, height);
    if (points.empty())
        return g;
    g.zeroLabel = QRect(QPoint(0, height - kMargin), QPoint(kMargin - 1, height - 1));
    const double plotWidth = width - kMargin;
    const double plotHeight = height - kMargin;
    const GouazaiData& first = points.front();
    const GouazaiData& last = points.back();
    const double rawSpan = static_cast<double>(last.SampleValue) - first.SampleValue;
    const double loadSpan = static_cast<double>(last.HookLoad) - first.HookLoad;
    // Ends on one sample value or one load give no scale: nothing to draw.
    if (rawSpan == 0.0 || loadSpan == 0.0)
        return g;
    const double sx = plotWidth / rawSpan;
    const double sy = plotHeight / loadSpan;
    auto at = [&](const GouazaiData& p) {
        return QPointF((p.SampleValue - first.SampleValue) * sx + kMargin,
                       plotHeight - (p.HookLoad - first.HookLoad) * sy);
    };
    for (std::size_t i = 1; i < points.size(); ++i)
        g.curve.emplace_back(at(points[i - 1]), at(points[i]));
    return g;
}

} // namespace CalibrationChart
