#pragma once
// Where the depth panel's hook-load gauge puts everything in its area of W x H
// pixels, with the whole-number divisions of the drawing: a title band (the top
// tenth), a scale of 0..1000 kN with three columns whose bars grow downwards
// (total hook load, apparent hook load, weight on bit), and a legend band (the
// bottom three tenths) with each bar's name and value. Pure geometry; the panel
// paints it.
#include <QLine>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace HookLoadGauge {

// 0xRRGGBB
constexpr std::uint32_t kBackground = 0x482400;
constexpr std::uint32_t kLine = 0x818181;
constexpr std::uint32_t kTitleText = 0xFFFF00;
constexpr std::uint32_t kScaleText = 0x00FF00;
constexpr std::array<std::uint32_t, 3> kBarColours = {0xFF0000, 0x00FF00, 0x0000FF};
constexpr double kFullScale = 1000.0; // kN

struct Label {
    QRect rect;
    QString text;
};

struct Layout {
    QRect area;              // the whole gauge
    QRect title;             // the title's rectangle
    QRect scale;             // left, top, right, bottom of the scale area (right and bottom inclusive)
    std::vector<QLine> lines;
    std::vector<Label> scaleLabels; // 0 .. 1000, centred
    std::array<QRect, 3> bars;      // empty when the value is 0 or below
    std::array<QRect, 3> legendNames;  // left- and bottom-aligned
    std::array<Label, 3> legendValues; // centred, "%.1f", not clamped
};

// values: total hook load, apparent hook load, weight on bit (kN).
Layout Compute(int width, int height, const std::array<double, 3>& values);

} // namespace HookLoadGauge
