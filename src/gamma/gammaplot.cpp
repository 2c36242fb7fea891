#include "gamma/gammaplot.h"

#include "gamma/gammamerge.h"

#include <cmath>

namespace gammaplot {

namespace {
constexpr int kLeft = 0x1, kRight = 0x2, kHCenter = 0x4, kVCenter = 0x80; // Qt::Alignment values
constexpr int kCentred = kHCenter | kVCenter;
constexpr int kTotalMargin = 50; // px below the last record
} // namespace

ScrollSizes CurveScrollSizes(int width, int height, const std::vector<GammaData>& records)
{
    const float last = records.empty() ? 0.0f : records.back().Depth;
    ScrollSizes s;
    s.totalWidth = width;
    s.pageHeight = height;
    s.totalHeight = height > last * kPixelsPerMetre
        ? height
        : static_cast<int>(last) * kPixelsPerMetre + kTotalMargin;
    return s;
}

TitleLayout LayOutTitle(int width, int height, int scale, int xMin, int xMax, int language)
{
    const double w = width, h = height, w4 = PlotLeft(width);
    TitleLayout t;
    t.whiteLines = {QLineF(0, h, w, h), QLineF(w4, 0, w4, h)};
    const double apiY = h / 2 - 4;
    t.apiLine = QLineF(w4, apiY, w, apiY);
    t.texts.push_back({QRectF(0, h / 4, w4, h / 4),
                       language == 0 ? QStringLiteral("测深（米）") : QStringLiteral("MD(m)"), kCentred});
    t.texts.push_back({QRectF(0, h / 2, w4, h / 4), QStringLiteral("1:%1").arg(scale), kCentred});
    const QRectF upper(w4, apiY / 2, w - w4, apiY / 2);
    const QRectF lower(w4, h / 2, w - w4, apiY / 2);
    const QString low = QString::number(xMin), high = QString::number(xMax);
    t.texts.push_back({upper, low, kLeft | kVCenter});
    t.texts.push_back({upper, language == 0 ? QStringLiteral("伽马API") : QStringLiteral("Gamma API"), kCentred});
    t.texts.push_back({upper, high, kRight | kVCenter});
    t.texts.push_back({lower, low, kLeft | kVCenter});
    t.texts.push_back({lower, QStringLiteral("API"), kCentred});
    t.texts.push_back({lower, high, kRight | kVCenter});
    return t;
}

GridLayout LayOutGrid(int width, int height, int columns, float topDepth)
{
    GridLayout g;
    const int w4 = PlotLeft(width);
    const int w8 = width / 8;
    g.topDepth = topDepth;
    g.axis = QLineF(w4, 0, w4, height);
    const double step = static_cast<double>(width - w4) / columns;
    for (int i = 0; i < columns; ++i)
        g.columns.emplace_back(w4 + i * step, 0, w4 + i * step, height);
    auto label = [&](float y, int metres) {
        g.labels.push_back({QRectF(w4 - w8, y - 6, w8, 12), QString::number(metres), kCentred});
    };

    // The row counter runs in single precision, pixel row by pixel row, as the
    // track was always drawn: row lines stay where they were. The depth of a
    // row is worked out from its pixel (5 px a metre): summing 0.2 m steps in
    // single precision drifted below whole metres and labelled 75 m as "74".
    auto depthAt = [topDepth](float y) { return topDepth + y / static_cast<double>(kPixelsPerMetre); };
    const int r = static_cast<int>(topDepth) % kRowsPerLine;
    float y, c;
    if (r != 0) {
        y = static_cast<float>(r);
        c = topDepth + static_cast<float>(r);
    } else {
        label(0.0f, static_cast<int>(topDepth));
        y = kRowsPerLine;
        c = topDepth + kRowsPerLine;
    }
    int k = 1;
    while (y < height) {
        if (static_cast<int>(c) % kRowsPerLine == 0) {
            if (k == kLinesPerLabel) {
                g.solidRows.emplace_back(w4, y, width, y);
                label(y, static_cast<int>(depthAt(y)));
                k = 0;
            }
            g.dashedRows.emplace_back(w4, y, width, y);
            ++k;
        }
        y += 1.0f;
        c += 1.0f;
    }
    // The depth of the last pixel row the loop passed.
    g.bottomDepth = static_cast<float>(depthAt(y - 1.0f));
    return g;
}

std::vector<QLineF> CurveSegments(const std::vector<GammaData>& records, int width, int height, int xMin, int xMax,
                                  float topDepth, float bottomDepth)
{
    std::vector<QLineF> segments;
    if (records.empty() || xMax == xMin)
        return segments;
    const int w4 = PlotLeft(width);
    const double scale = (width / 4.0) * 3.0 / (xMax - xMin);
    const float yScale = static_cast<float>(height) / (bottomDepth - topDepth);
    auto point = [&](const GammaData& g) {
        return QPointF(w4 + scale * (g.API - xMin), static_cast<double>(yScale * (g.Depth - topDepth)));
    };
    // Records outside the window cost a comparison; only the points of drawn
    // segments are worked out.
    const GammaData* previous = nullptr;
    for (const GammaData& g : records) {
        if (g.Validate != kGammaValid)
            continue;
        if (previous && topDepth <= g.Depth && g.Depth <= bottomDepth)
            segments.emplace_back(point(*previous), point(g));
        previous = &g;
    }
    return segments;
}

} // namespace gammaplot
