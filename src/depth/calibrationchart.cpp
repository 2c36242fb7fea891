#include "depth/calibrationchart.h"

#include "store/calibrationrecords.h"

#include <algorithm>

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

namespace {

// One axis's mapping, value -> pixels from the axis's start.
struct AxisScale {
    double origin = 0.0;
    double scale = 0.0;
    double offset = 0.0;
    double operator()(double value) const { return (value - origin) * scale + offset; }
};

// The ends of the axis are the first and the last point's values. Ends on one value
// would give no scale: then the points' lowest and highest value are the ends, and
// points all on one value sit in the middle of the axis.
template <typename Value>
AxisScale ScaleFor(std::span<const GouazaiData> points, Value value, double length)
{
    const double first = value(points.front());
    const double span = value(points.back()) - first;
    if (span != 0.0)
        return {first, length / span, 0.0};
    double low = first;
    double high = first;
    for (const GouazaiData& p : points) {
        low = std::min(low, static_cast<double>(value(p)));
        high = std::max(high, static_cast<double>(value(p)));
    }
    if (high > low)
        return {low, length / (high - low), 0.0};
    return {low, 0.0, length / 2.0};
}

} // namespace

Layout Compute(int width, int height, std::span<const GouazaiData> points)
{
    Layout g = Compute(width, height);
    if (points.empty())
        return g;
    g.zeroLabel = QRect(QPoint(0, height - kMargin), QPoint(kMargin - 1, height - 1));
    const double plotWidth = width - kMargin;
    const double plotHeight = height - kMargin;
    const AxisScale x = ScaleFor(points, [](const GouazaiData& p) { return double(p.SampleValue); }, plotWidth);
    const AxisScale y = ScaleFor(points, [](const GouazaiData& p) { return double(p.HookLoad); }, plotHeight);
    auto at = [&](const GouazaiData& p) { return QPointF(x(p.SampleValue) + kMargin, plotHeight - y(p.HookLoad)); };
    for (std::size_t i = 1; i < points.size(); ++i)
        g.curve.emplace_back(at(points[i - 1]), at(points[i]));
    return g;
}

} // namespace CalibrationChart
