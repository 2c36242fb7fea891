// The strip chart rendered into its image: pixels where the geometry puts them.
#include "decode/ui/wavepanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Colours no two elements share, so that a pixel tells what drew it.
const QColor kBack(0, 0, 0);
const QColor kGrid(10, 20, 30);
const QColor kTrace1(0, 255, 0);
const QColor kTrace2(255, 0, 255);
// Range labels left of the plot are drawn in this colour too, and
// RangeLabelsAreRightAlignedLeftOfThePlot finds them by it.
const QColor kYAxis(255, 255, 0);
const QColor kXAxis(250, 200, 0);
const QColor kThreshold(0, 0, 255);

// A 400 x 200 panel with the waveform view's margins.
constexpr PanelRect kClient{0, 0, 400, 200};
// Edges inside the 400 x 200 client: the 45 columns on the left hold the range labels, and the
// client rows below 184 let the tests catch a trace that escapes the plot.
constexpr PanelRect kPlot{45, 2, 384, 184};

// Each element gets its own colour before Create builds the panel on the client and plot
// rectangles, so later pixel checks can tell the threshold, grid, axes and traces apart.
struct Panel : CWavePanel {
    explicit Panel(const PanelRect& plot = kPlot, const PanelRect& client = kClient)
    {
        SetBackColor(kBack);
        SetGridColor(kGrid);
        SetTrace1Color(kTrace1);
        SetTrace2Color(kTrace2);
        SetYAxisColor(kYAxis);
        SetXAxisColor(kXAxis);
        SetThresholdColor(kThreshold);
        Create(client, plot);
    }
    QColor At(int x, int y) const { return Image().pixelColor(x, y); }
    // Counts pixels of colour c in the half-open box [x0, x1) by [y0, y1), clipped to the image,
    // so a box that runs past an edge still counts only what lies inside, and an empty box gives
    // 0.
    int Count(const QColor& c, int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(Image().height(), y1); ++y)
            for (int x = std::max(0, x0); x < std::min(Image().width(), x1); ++x)
                n += At(x, y) == c;
        return n;
    }
    int CountAll(const QColor& c) const { return Count(c, 0, 0, Image().width(), Image().height()); }
};

// Expected height of v above the plot bottom in pixels, linear from min (0) to max (h) and rounded
// half up by trunc(+0.5): Offset(50, 0, 100, 182) is trunc(91.0 + 0.5) = 91. Below min, trunc
// rounds towards zero, so -0.7 + 0.5 becomes 0.
int Offset(double v, double min, double max, int h)
{
    return static_cast<int>(std::trunc(h * (v - min) / (max - min) + 0.5));
}

// The threshold must fill exactly one plot row across the full width and appear nowhere else,
// whether it sits mid-scale, on the minimum (offset 0, the bottom row) or on the maximum (offset
// h, the top edge).
TEST(WavePanel, ThresholdLineSitsOnItsRow)
{
    struct Case {
        double min, max;
        float threshold;
    };
    // 0.4 in 0..1000 is a tiny fraction of the height, so it rounds to offset 0 and shares the
    // bottom row with the -20 case.
    const Case cases[] = {{-20, 400, 181}, {0, 100, 50}, {-20, 400, -20}, {0, 10, 10}, {0, 1000, 0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " at " << c.threshold);
        Panel panel;
        panel.SetYRange(c.min, c.max, QString(), 10);
        panel.SetThreshold(c.threshold);
        panel.Render();
        // Rows grow downwards, so the offset is subtracted from the bottom edge.
        const int row = kPlot.bottom - Offset(c.threshold, c.min, c.max, kPlot.Height());
        EXPECT_EQ(panel.Count(kThreshold, kPlot.left, row, kPlot.right, row + 1), kPlot.Width()) << "row " << row;
        // The image-wide count rules out stray threshold pixels in the margins or on a second row.
        EXPECT_EQ(panel.CountAll(kThreshold), kPlot.Width());
    }
}

// With four Y and five X divisions, the inner grid rows are dotted: more than a fifth of the row
// is lit, but not nearly all of it.
TEST(WavePanel, GridIsDottedButForItsLastLinesAndAxesAreSolid)
{
    Panel panel;
    panel.SetYRange(-20, 400, QString(), 4);
    panel.SetXRange(0, 100, QString(), 5);
    // Keeps the threshold off the plot so it cannot cover grid pixels.
    panel.SetThreshold(-1000.0f); // below the plot
    panel.Render();
    const double py = kPlot.Height() / 4.0;
    for (int i = 1; i < 4; ++i) { // row 0 is the X axis
        const int y = kPlot.bottom - static_cast<int>(i * py + 0.5);
        // Counting starts one column right of the Y axis, so the axis pixel stays out of the row.
        const int grid = panel.Count(kGrid, kPlot.left + 1, y, kPlot.right, y + 1);
        EXPECT_GT(grid, kPlot.Width() / 5) << y;
        EXPECT_LT(grid, kPlot.Width() - 2) << y;
    }
    const int last = kPlot.bottom - static_cast<int>(4 * py + 0.5);
    // The top grid line is solid from one past the axis to the last plot column: Width() - 1
    // pixels.
    EXPECT_EQ(panel.Count(kGrid, kPlot.left + 1, last, kPlot.right, last + 1), kPlot.Width() - 1);
    // 5 * (W / 5.0) + 0.5 truncates back to W, so this is the column W pixels right of the left
    // edge, the last vertical grid line.
    const int lastColumn = kPlot.left + static_cast<int>(5 * (kPlot.Width() / 5.0) + 0.5);
    // Up to two rows of that column may hold another colour.
    EXPECT_GE(panel.Count(kGrid, lastColumn, kPlot.top, lastColumn + 1, kPlot.bottom), kPlot.Height() - 2);

    EXPECT_EQ(panel.Count(kYAxis, kPlot.left, kPlot.top, kPlot.left + 1, kPlot.bottom), kPlot.Height());
    // The X axis row runs from left to right inclusive, one pixel more than the width.
    EXPECT_EQ(panel.Count(kXAxis, kPlot.left, kPlot.bottom, kPlot.right + 1, kPlot.bottom + 1), kPlot.Width() + 1);
}

TEST(WavePanel, TraceFollowsTheSamplesAndBreaksAtAGap)
{
    Panel panel;
    panel.SetYRange(0, 100, QString(), 10);
    panel.SetThreshold(-1000.0f);
    const int w = kPlot.Width();
    // Five values more than columns: only the newest Width() values are kept, so sample 5 + gap
    // lands in column gap.
    std::vector<float> samples(static_cast<std::size_t>(w + 5));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 50.0f; // a flat line at half height
    const int gap = 100;
    samples[static_cast<std::size_t>(5 + gap)] = -1000.0f; // far below: a gap
    panel.SetData(samples.data(), nullptr, static_cast<int>(samples.size()));
    panel.Render();
    const int y = kPlot.bottom - Offset(50, 0, 100, kPlot.Height());
    // Each line leaves its end point to the next one: the point before the gap
    // and the last point stay undrawn, as do the gap's column.
    for (const int column : {1, 10, gap - 2, gap + 1, w - 2}) // column 0 is the axis
        EXPECT_EQ(panel.At(kPlot.left + column, y), kTrace1) << column;
    for (const int column : {gap - 1, gap, w - 1})
        EXPECT_EQ(panel.Count(kTrace1, kPlot.left + column, kPlot.top, kPlot.left + column + 1, kPlot.bottom + 1), 0)
            << column;
    // Every trace pixel in the plot lies on row y, so no segment runs down towards the -1000
    // sample.
    EXPECT_EQ(panel.Count(kTrace1, kPlot.left, kPlot.top, kPlot.right, kPlot.bottom + 1),
              panel.Count(kTrace1, kPlot.left, y, kPlot.right, y + 1));
}

// Samples alternate between 50 and 500, so segments leave the 0..100 scale through the top. They
// must be cut at the top row, and the second array, though given, must stay undrawn.
TEST(WavePanel, TraceAboveTheMaximumIsCutAtThePlotTopAndTheSecondTraceNeverShows)
{
    Panel panel;
    panel.SetYRange(0, 100, QString(), 10);
    panel.SetThreshold(-1000.0f);
    // One value more than columns, the fewest SetData accepts.
    const int n = kPlot.Width() + 1;
    std::vector<float> first(static_cast<std::size_t>(n), 500.0f);
    std::vector<float> second(static_cast<std::size_t>(n), 50.0f);
    for (int i = 0; i < n; i += 2)
        first[static_cast<std::size_t>(i)] = 50.0f; // up and down through the top
    panel.SetData(first.data(), second.data(), n);
    panel.Render();
    // The cut segments end on the top row, so some of its pixels are lit.
    EXPECT_GT(panel.Count(kTrace1, kPlot.left, kPlot.top, kPlot.right, kPlot.top + 1), 0);
    EXPECT_EQ(panel.Count(kTrace1, 0, 0, kClient.right, kPlot.top), 0);
    EXPECT_EQ(panel.Count(kTrace1, 0, kPlot.bottom + 1, kClient.right, kClient.bottom), 0);
    EXPECT_EQ(panel.CountAll(kTrace2), 0);
    // The second array is still stored as pixel offsets although it is never drawn.
    EXPECT_EQ(panel.m_pixels2[0], Offset(50, 0, 100, kPlot.Height())); // kept and scaled all the same
}

// Exactly Width() values are too few, so both traces are blanked. With one more value, trace 1
// takes the newest Width() values, and a null second array gets a different marker.
TEST(WavePanel, SetDataNeedsMoreValuesThanColumnsAndAMissingArrayBlanksItsTrace)
{
    Panel panel;
    panel.SetYRange(0, 100, QString(), 10);
    const int w = kPlot.Width();
    std::vector<float> values(static_cast<std::size_t>(w), 50.0f);
    panel.SetData(values.data(), values.data(), w);
    EXPECT_EQ(panel.m_pixels1, std::vector<int>(static_cast<std::size_t>(w), kEmptyOffset));
    EXPECT_EQ(panel.m_samples1, std::vector<float>(static_cast<std::size_t>(w), kEmptySampleValue));

    values.push_back(100.0f); // one more: the last W values, the newest in the last column
    panel.SetData(values.data(), nullptr, w + 1);
    // The newest value, 100, is the scale maximum and lands in the last column at offset Height().
    EXPECT_EQ(panel.m_pixels1.back(), kPlot.Height());
    // The oldest value was dropped, so the first column holds the next one, 50.
    EXPECT_EQ(panel.m_samples1.front(), 50.0f);
    // A null array marks every column with kMissingOffset rather than kEmptyOffset.
    EXPECT_EQ(panel.m_pixels2, std::vector<int>(static_cast<std::size_t>(w), kMissingOffset));
}

// Labels in the Y axis colour end 6 to 12 columns short of the axis, both near the bottom edge and
// near the top edge.
TEST(WavePanel, RangeLabelsAreRightAlignedLeftOfThePlot)
{
    Panel panel;
    panel.SetYRange(-20, 400, QString(), 10);
    panel.SetThreshold(-1000.0f);
    panel.Render();
    // Rightmost column left of the plot that holds a Y axis coloured pixel in rows [y0, y1), or -1
    // if there is none.
    auto rightmost = [&](int y0, int y1) {
        int right = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < kPlot.left; ++x)
                if (panel.At(x, y) == kYAxis)
                    right = std::max(right, x);
        return right;
    };
    for (const auto& [top, bottom] : {std::pair{kPlot.bottom - 14, kPlot.bottom + 2}, std::pair{kPlot.top - 2, kPlot.top + 14}}) {
        // kPlot.top - 2 is row 0 here, and the clamp keeps the band from starting at a negative
        // row.
        const int right = rightmost(std::max(0, top), bottom);
        EXPECT_LT(right, kPlot.left - 5);
        EXPECT_GE(right, kPlot.left - 12);
    }
}

// Scales and plots that would divide by zero, or samples far out of range:
// background and axes, no trace and no threshold line.
TEST(WavePanel, DegeneratePanelsDrawNoTraceAndNoThreshold)
{
    struct Case {
        const char* name;
        PanelRect plot;
        double min, max;
        int divisions;
    };
    // Each case leaves one divisor zero or non-finite: the Y span (equal or infinite ends), the
    // plot width or height (zero, or negative when inverted), or the division count.
    const Case cases[] = {
        {"zero span", kPlot, 100, 100, 10},
        {"no divisions", kPlot, 0, 100, 0},
        {"no width", {45, 2, 45, 184}, 0, 100, 10},
        {"no height", {45, 184, 384, 184}, 0, 100, 10},
        {"inverted", {384, 184, 45, 2}, 0, 100, 10},
        {"infinite span", kPlot, -HUGE_VAL, HUGE_VAL, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Panel panel(c.plot);
        panel.SetYRange(c.min, c.max, QStringLiteral("kPa"), c.divisions);
        panel.SetXRange(0, 100, QString(), c.divisions);
        panel.SetThreshold(50.0f);
        // An inverted plot's width is negative. Clamping it to 0 keeps the vector size valid, and
        // w + 1 values still give SetData one more value than columns.
        const int w = std::max(0, c.plot.Width());
        std::vector<float> values(static_cast<std::size_t>(w + 1), 50.0f);
        panel.SetData(values.data(), values.data(), w + 1);
        panel.Render();
        if (c.min != c.max && std::isfinite(c.max - c.min) && c.plot.Height() > 0 && w > 0)
            continue; // only the divisions are missing: the trace and threshold draw
        EXPECT_EQ(panel.CountAll(kTrace1), 0);
        EXPECT_EQ(panel.CountAll(kThreshold), 0);
    }

    // Huge and non-finite samples place far away or as gaps, never overflow.
    Panel panel;
    panel.SetYRange(0, 100, QString(), 10);
    // The extremes go to indices 10 to 50, ten apart, each flanked by ordinary 50s, so segments
    // run to and from every one.
    const float extremes[] = {1e30f, -1e30f, HUGE_VALF, -HUGE_VALF, NAN};
    std::vector<float> values(static_cast<std::size_t>(kPlot.Width() + 1), 50.0f);
    for (std::size_t i = 0; i < std::size(extremes); ++i)
        values[10 + 10 * i] = extremes[i];
    panel.SetData(values.data(), nullptr, static_cast<int>(values.size()));
    panel.Render();
    // Whatever the extremes map to, no pixel of trace 1 may leave the plot above or below.
    EXPECT_EQ(panel.Count(kTrace1, 0, 0, kClient.right, kPlot.top), 0);
    EXPECT_EQ(panel.Count(kTrace1, 0, kPlot.bottom + 1, kClient.right, kClient.bottom), 0);
}

} // namespace
