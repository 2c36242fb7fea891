/*
 * Lays out the hook-load gauge in whole pixels from the area's width and height. The title band
 * takes the top tenth, the scale runs from 10 px below it to 10 px above seven tenths, and the
 * legend takes the rest. The scale gets eleven labelled lines for 0..1000, minor ticks when the
 * step allows, two column dividers and one downward bar per value. The legend splits its band into
 * three rows, each with a 15 px name strip above the value text.
 */
#include "depth/hookloadgauge.h"

#include <algorithm>
#include <cmath>

namespace HookLoadGauge {

Layout Compute(int width, int height, const std::array<double, 3>& values)
{
    Layout g;
    const int w = width;
    const int h = height;
    const int tenth = h / 10;
    g.area = QRect(0, 0, w, h);
    g.title = QRect(0, 0, w, tenth);
    g.lines.emplace_back(0, tenth, w, tenth);

    const int left = 30;
    const int top = tenth + 10;
    const int right = w - 10;
    const int bottom = 7 * tenth - 10;
    g.scale = QRect(QPoint(left, top), QPoint(right, bottom));
    g.lines.emplace_back(0, 7 * tenth, w, 7 * tenth);
    g.lines.emplace_back(left, top, left, bottom);
    g.lines.emplace_back(right, top, right, bottom);

    const int step = (bottom - top) / 10;
    // Minor ticks are drawn only when a step is at least 10 px, because a smaller step gives a
    // tick of 0.
    const int tick = step / 10;
    for (int i = 0; i <= 10; ++i) {
        const int y = top + i * step;
        g.lines.emplace_back(25, y, right, y);
        g.scaleLabels.push_back({QRect(QPoint(0, y - 5), QPoint(24, y + 4)), QString::number(i * 100)});
        if (i < 10 && tick > 0)
            for (int j = 1; j < 10; ++j)
                g.lines.emplace_back(28, y + j * tick, 30, y + j * tick);
    }

    const int column = (right - left) / 3;
    g.lines.emplace_back(left + column, top, left + column, bottom);
    g.lines.emplace_back(left + 2 * column, top, left + 2 * column, bottom);

    // With a 120 x 300 area: tenth 30, top 40, bottom 200, column 26 and 0.16 px per kN, so 500 kN
    // gives y1 120 and a bar covering y 42..119.
    const double perKn = (bottom - top) / kFullScale;
    for (std::size_t k = 0; k < 3; ++k) {
        const double value = std::clamp(values[k], 0.0, kFullScale);
        const int x0 = left + static_cast<int>(k) * column + 2;
        const int x1 = left + static_cast<int>(k + 1) * column - 1; // exclusive
        const int y0 = top + 2;
        // A value of 0 or below gives y1 equal to top, which is not past y0, so the bar is left
        // empty.
        const int y1 = static_cast<int>(top + perKn * value);      // exclusive
        g.bars[k] = (y1 > y0 && x1 > x0) ? QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)) : QRect();
    }

    const int bandTop = 7 * tenth;
    const int band = h - bandTop;
    const int starts[4] = {bandTop, bandTop + band / 3, bandTop + 2 * band / 3, h};
    for (std::size_t k = 0; k < 3; ++k) {
        const int start = starts[k];
        g.legendNames[k] = QRect(0, start, w, 15);
        // The text shows the unclamped value, so 1200 kN prints "1200.0" while its bar stops at
        // full scale.
        g.legendValues[k] = {QRect(QPoint(0, start + 15), QPoint(w - 1, starts[k + 1] - 1)),
                             QString::asprintf("%.1f", values[k])};
    }
    return g;
}

} // namespace HookLoadGauge
