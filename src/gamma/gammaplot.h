#pragma once
// Geometry of the gamma curve panes of the main window: the title band (depth
// heading, scale, x-axis range) and the depth track (5 px a metre), worked out
// here in pane pixels so that one painter draws it and tests can read it.
// The plot area is the strip from x = W/4 (integer division) to x = W; the
// depth column is left of it.
#include "base/records.h"

#include <QLineF>
#include <QRectF>
#include <QString>
#include <vector>

namespace gammaplot {

constexpr int kPixelsPerMetre = 5;
constexpr int kLineStep = 25;      // px, one scroll line
constexpr int kScale = 500;        // the band's "1:500"
constexpr int kGridColumns = 10;
constexpr int kLabelSpacing = 50;
constexpr int kRowsPerLine = 25;   // px between row lines
constexpr int kLinesPerLabel = 5;  // every fifth row line is solid and labelled

inline int PlotLeft(int width) { return width / 4; }

struct TextBox {
    QRectF rect;
    QString text;
    int align = 0; // Qt::Alignment bits
};

// Scroll sizes of the depth track.
struct ScrollSizes {
    int totalWidth = 0;
    int totalHeight = 0;
    int pageHeight = 0;
    int lineHeight = kLineStep;
};
// The track is as high as the client, or as the last record's whole metres
// (any validity) at 5 px a metre plus 50 px when that is not less.
ScrollSizes CurveScrollSizes(int width, int height, const std::vector<GammaData>& records);
// The depth at the top of the track for a vertical scroll position in pixels.
inline float TopDepthAt(int scrollPixels) { return static_cast<float>(scrollPixels / 5.0); }

struct TitleLayout {
    std::vector<QLineF> whiteLines; // 2 px
    QLineF apiLine;                 // 2 px, API colour
    std::vector<TextBox> texts;
};
TitleLayout LayOutTitle(int width, int height, int scale, int xMin, int xMax, int language);

struct GridLayout {
    QLineF axis;                     // 2 px solid
    std::vector<QLineF> columns;     // 1 px solid
    std::vector<QLineF> solidRows;   // 1 px solid (the labelled row lines)
    std::vector<QLineF> dashedRows;  // 1 px dashed, every row line
    std::vector<TextBox> labels;     // whole metres, centred left of the plot
    float topDepth = 0.0f;
    float bottomDepth = 0.0f;
};
// Row lines fall where the row counter (top depth + pixel row) is a multiple
// of 25, counted in single precision as the track has always drawn them.
GridLayout LayOutGrid(int width, int height, int columns, float topDepth);

// The API polyline of the valid records: one segment to each valid record
// whose depth lies in [top, bottom], from the valid record before it (which may
// lie outside). Only those records' points are worked out.
std::vector<QLineF> CurveSegments(const std::vector<GammaData>& records, int width, int height, int xMin, int xMax,
                                  float topDepth, float bottomDepth);

} // namespace gammaplot
