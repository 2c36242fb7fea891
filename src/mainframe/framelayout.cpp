/*
 * Computes the main frame's pane sizes from the client area: the top row's height, the four
 * top-row column widths for a view mode, and the gamma column's two heights, each truncated to
 * whole pixels.
 */
#include "mainframe/framelayout.h"

#include <algorithm>

int TopRowHeight(int clientHeight)
{
    return std::max(kMinRowHeight, static_cast<int>(clientHeight * 0.7));
}

std::array<int, kTopColumns> TopColumnWidths(int viewMode, int clientWidth, int barWidth)
{
    std::array<int, kTopColumns> widths{};
    if (viewMode == kGammaViewMode) {
        widths = {static_cast<int>(clientWidth * 0.06), static_cast<int>(clientWidth * 0.27),
                  static_cast<int>(clientWidth * 0.4), 0};
    } else {
        widths = {0, 0, static_cast<int>(clientWidth * 0.65), 0};
    }
    int shown = 1; // the last column is always shown
    int used = 0;
    for (int i = 0; i < kTopColumns - 1; ++i) {
        used += widths[static_cast<std::size_t>(i)];
        if (widths[static_cast<std::size_t>(i)] > 0)
            ++shown;
    }
    // The last column takes the remainder after the other columns and one bar per shown column
    // beside it; e.g. width 1000, bar 4 in gamma mode gives 60, 270, 400 and 1000 - 730 - 3*4 =
    // 258.
    widths[kTopColumns - 1] = std::max(0, clientWidth - used - (shown - 1) * barWidth);
    return widths;
}

std::array<int, 2> GammaColumnHeights(int clientWidth)
{
    return {static_cast<int>(clientWidth * 0.65 / 8), static_cast<int>(clientWidth * 0.65 * 7 / 8)};
}
