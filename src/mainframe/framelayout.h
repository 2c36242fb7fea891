#pragma once
// Proportions of the main frame's panes, from the client size. Every product
// is truncated to whole pixels.
#include <array>

enum FrameViewMode { kGammaViewMode = 1, kDialViewMode = 2 };

constexpr int kTopColumns = 4;
constexpr int kMinRowHeight = 2;

// Height of the top row: 0.7 h, at least 2.
int TopRowHeight(int clientHeight);

// Widths of the four top-row columns. Gamma mode: 0.06 w, 0.27 w, 0.4 w;
// dial mode: 0, 0, 0.65 w. The last column takes what the others and the bars
// between the shown columns (barWidth each) leave, never less than 0.
std::array<int, kTopColumns> TopColumnWidths(int viewMode, int clientWidth, int barWidth);

// Heights of the gamma column's title and curve as created: 0.65 w / 8 and 0.65 w × 7 / 8.
std::array<int, 2> GammaColumnHeights(int clientWidth);
