#pragma once
// Where the strip chart puts things: pixel offsets of samples, grid lines, the
// trace's path, label boxes and the threshold row, for a plot rectangle in
// window coordinates (right and bottom exclusive: width = right - left). Plain
// arithmetic, so that the picture can be checked without painting it.
#include <optional>
#include <span>
#include <vector>

struct PanelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const PanelRect&) const = default;
};

struct AxisScale {
    int divisions = 0;
    double pixelsPerDivision = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    double span = 0.0;
};

// Offsets below this are gaps in the trace.
inline constexpr int kGapOffset = -100;
// A column never filled.
inline constexpr int kEmptyOffset = -100;
inline constexpr float kEmptySampleValue = -100.0f;
// A trace given no values.
inline constexpr int kMissingOffset = -10000;

// The scale of an axis of `length` pixels; pixels per division 0 for no divisions.
AxisScale MakeAxisScale(double minimum, double maximum, int divisions, int length);

// A scale that can place a value on `height` pixels: a finite, non-zero span
// and a plot of some height.
bool CanPlace(const AxisScale& scale, int height);

// trunc(height x (v - minimum) / span + 0.5), held to +-1,000,000 before it
// becomes an integer (a huge sample stays far off the plot, never overflows).
// Callers check CanPlace first; a NaN places as a gap.
int PixelOffset(double v, const AxisScale& scale, int height);

// Rows of the horizontal grid lines (i = 0 .. divisions, the last one solid)
// and columns of the vertical ones; empty without divisions.
std::vector<int> GridRows(const PanelRect& plot, const AxisScale& y);
std::vector<int> GridColumns(const PanelRect& plot, const AxisScale& x);

// One step of the trace: a line to the point, or a move without drawing.
struct TraceStep {
    bool draw = false;
    int x = 0;
    int y = 0;
    bool operator==(const TraceStep&) const = default;
};
// The first trace's path over the plot's columns: a move to column 0, then a
// line to each column; a gap column moves on to the next column's point, and a
// gap in the last column ends the trace.
std::vector<TraceStep> TracePath(const PanelRect& plot, std::span<const int> offsets);

// The threshold's row, or nothing when the scale cannot place it.
std::optional<int> ThresholdRow(const PanelRect& plot, const AxisScale& y, double threshold);

// Label boxes (left, top, right, bottom as the rectangles above).
PanelRect MinimumLabelBox(const PanelRect& plot);
PanelRect MaximumLabelBox(const PanelRect& plot, const AxisScale& y);
PanelRect YTitleBox(const PanelRect& plot);
// Around the X label of division j (0 or the last).
PanelRect XLabelBox(const PanelRect& plot, const AxisScale& x, int j);
