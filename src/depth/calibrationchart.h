#pragma once
// Where the calibration dialogs draw in their picture of W x H pixels, with the
// whole-number divisions of the drawing: a white frame, the two axes 20 pixels
// in from the left and the bottom, a 20 x 20 grid over the plot area and, for
// the hook-load calibration, the curve through its points in their order. The
// first and the last point are the ends of both axes; where they share a value,
// the points' lowest and highest are (one value throughout: mid-axis). Pure geometry; the
// dialogs paint it.
#include <QLine>
#include <QRect>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct GouazaiData;

namespace CalibrationChart {

constexpr int kMargin = 20;                      // the axes' distance from the left and the bottom
constexpr int kCells = 20;                       // grid cells along each axis
constexpr std::uint32_t kFrameColour = 0x000000; // frame and axes, 2 px
constexpr std::uint32_t kGridColour = 0xC0C0C0;  // 1 px
constexpr std::uint32_t kCurveColour = 0xFF0000; // 2 px

struct Layout {
    QRect frame; // (0, 0)-(W+2, H+2), white inside
    QRect plot;  // (20, 0)-(W, H-20), edges exclusive
    std::vector<QLine> axes;
    std::vector<QLine> grid;
    std::optional<QRect> zeroLabel; // "0" at the origin, with at least one point
    std::vector<QLineF> curve;      // through every point; none with fewer than two
};

// The frame, axes and grid alone (the tape method's chart).
Layout Compute(int width, int height);
// With the hook-load curve of `points`.
Layout Compute(int width, int height, std::span<const GouazaiData> points);

} // namespace CalibrationChart
