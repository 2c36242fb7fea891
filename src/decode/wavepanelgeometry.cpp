#include "decode/wavepanelgeometry.h"

#include <algorithm>
#include <cmath>

namespace {

int Trunc(double v)
{
    return static_cast<int>(std::clamp(v, -1.0e6, 1.0e6));
}

} // namespace

AxisScale MakeAxisScale(double minimum, double maximum, int divisions, int length)
{
    AxisScale s;
    s.divisions = divisions;
    s.minimum = minimum;
    s.maximum = maximum;
    s.span = maximum - minimum;
    s.pixelsPerDivision = divisions > 0 ? static_cast<double>(length) / divisions : 0.0;
    return s;
}

bool CanPlace(const AxisScale& scale, int height)
{
    return height > 0 && scale.span != 0.0 && std::isfinite(scale.span) && std::isfinite(scale.minimum);
}

int PixelOffset(double v, const AxisScale& scale, int height)
{
    const double offset = height * (v - scale.minimum) / scale.span + 0.5;
    if (std::isnan(offset))
        return kMissingOffset;
    return Trunc(offset);
}

std::vector<int> GridRows(const PanelRect& plot, const AxisScale& y)
{
    std::vector<int> rows;
    for (int i = 0; i <= y.divisions && y.divisions > 0; ++i)
        rows.push_back(plot.bottom - Trunc(i * y.pixelsPerDivision + 0.5));
    return rows;
}

std::vector<int> GridColumns(const PanelRect& plot, const AxisScale& x)
{
    std::vector<int> columns;
    for (int j = 0; j <= x.divisions && x.divisions > 0; ++j)
        columns.push_back(plot.left + Trunc(j * x.pixelsPerDivision + 0.5));
    return columns;
}

std::vector<TraceStep> TracePath(const PanelRect& plot, std::span<const int> offsets)
{
    std::vector<TraceStep> path;
    const int w = std::min<int>(plot.Width(), static_cast<int>(offsets.size()));
    if (w <= 0)
        return path;
    auto at = [&](int i) { return TraceStep{false, plot.left + i, plot.bottom - offsets[static_cast<std::size_t>(i)]}; };
    path.push_back(at(0));
    for (int i = 1; i < w; ++i) {
        if (offsets[static_cast<std::size_t>(i)] < kGapOffset) {
            if (i + 1 >= w)
                break;
            path.push_back(at(i + 1));
        } else {
            TraceStep step = at(i);
            step.draw = true;
            path.push_back(step);
        }
    }
    return path;
}

std::optional<int> ThresholdRow(const PanelRect& plot, const AxisScale& y, double threshold)
{
    if (!CanPlace(y, plot.Height()) || !std::isfinite(threshold))
        return std::nullopt;
    return plot.bottom - PixelOffset(threshold, y, plot.Height());
}

PanelRect MinimumLabelBox(const PanelRect& plot)
{
    return {0, plot.bottom - 14, plot.left - 5, plot.bottom + 2};
}

PanelRect MaximumLabelBox(const PanelRect& plot, const AxisScale& y)
{
    const int t = plot.bottom - Trunc(y.divisions * y.pixelsPerDivision);
    return {0, t - 2, plot.left - 5, t + 14};
}

PanelRect YTitleBox(const PanelRect& plot)
{
    return {0, plot.top - 25, plot.left - 5, plot.top - 10};
}

PanelRect XLabelBox(const PanelRect& plot, const AxisScale& x, int j)
{
    const double p = x.pixelsPerDivision;
    return {plot.left + Trunc(j * p - p - 15), plot.bottom + 1, plot.left + Trunc(j * p + p + 15), plot.bottom + 15};
}
