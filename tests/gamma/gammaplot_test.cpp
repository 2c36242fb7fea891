// Geometry of the gamma curve panes: the depth grid and its labels, the API
// polyline of the valid records, the scroll height and the title band.
#include "gamma/gammaplot.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace gammaplot;

namespace {

// With kW at 400 the plot runs from x = 100 to 400, so ten grid columns sit 30 px apart, as the
// column test checks.
constexpr int kW = 400; // W4 = 100
constexpr int kH = 300;

// Validate defaults to 1 for a valid record; the curve cases pass 0, 2 or 3 to build invalid ones.
// Cnt is set to twice the API only so that the record is filled.
GammaData Record(float depth, float api, int validate = 1)
{
    GammaData g;
    g.Validate = validate;
    g.Depth = depth;
    g.API = api;
    g.Cnt = 2 * api;
    return g;
}

// Each grid row must be horizontal and span from the depth column's edge (x = 100) to the right
// edge. The returned y values keep the layout's order, so the cases also check the order of the
// rows.
std::vector<double> Ys(const std::vector<QLineF>& lines)
{
    std::vector<double> ys;
    for (const QLineF& l : lines) {
        EXPECT_EQ(l.y1(), l.y2());
        EXPECT_EQ(l.x1(), 100.0);
        EXPECT_EQ(l.x2(), double(kW));
        ys.push_back(l.y1());
    }
    return ys;
}

QStringList LabelTexts(const GridLayout& g)
{
    QStringList texts;
    for (const TextBox& t : g.labels)
        texts << t.text;
    return texts;
}

// One pixel is 0.2 m, so a row every 25 px is 5 m and every fifth row (125 px, 25 m) is solid and
// labelled. At top 10 the counter starts at r = 10, so the first row falls at 15 px.
TEST(GammaPlotGrid, RowLinesAndLabelsFollowTheRowCounter)
{
    struct Case {
        float top;
        std::vector<double> dashed;
        std::vector<double> solid;
        QStringList labels;
        std::vector<double> labelYs; // centres
    } cases[] = {
        // Top 0: "0" at the top, lines every 25 px from 25, the fifth solid with "25".
        {0.0f,
         {25, 50, 75, 100, 125, 150, 175, 200, 225, 250, 275},
         {125, 250},
         {"0", "25", "50"},
         {0, 125, 250}},
        // Top 10 m (r = 10): first line at 15 (13 m), the fifth (115) labelled "33".
        {10.0f, {15, 40, 65, 90, 115, 140, 165, 190, 215, 240, 265, 290}, {115, 240}, {"33", "58"}, {115, 240}},
        // Top 50 (r = 0 again): "50" at the top; the rows' depths come from
        // their pixels, so 75 m is labelled "75" (0.2 m summed in single
        // precision gives 74.99986).
        {50.0f,
         {25, 50, 75, 100, 125, 150, 175, 200, 225, 250, 275},
         {125, 250},
         {"50", "75", "100"},
         {0, 125, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        // kGridColumns only feeds the vertical columns; the rows and labels come from the top
        // depth and the pane height.
        const GridLayout g = LayOutGrid(kW, kH, kGridColumns, c.top);
        EXPECT_EQ(g.topDepth, c.top);
        EXPECT_EQ(Ys(g.dashedRows), c.dashed);
        EXPECT_EQ(Ys(g.solidRows), c.solid);
        EXPECT_EQ(LabelTexts(g), c.labels);
        std::vector<double> centres;
        for (const TextBox& t : g.labels) {
            // Each label box is 50 × 12 and ends at x = 100, so its right edge meets the depth
            // axis; only its y changes from row to row.
            EXPECT_EQ(t.rect, QRectF(100 - 50, t.rect.y(), 50, 12));
            centres.push_back(t.rect.center().y());
        }
        EXPECT_EQ(centres, c.labelYs);
        // The 300 pixel rows cover 299 steps of 0.2 m, so top 0 gives a bottom depth of 59.8.
        EXPECT_FLOAT_EQ(g.bottomDepth, c.top + 299 * 0.2f);
    }
    // Deep in a tall pane the labels stay on whole metres.
    const GridLayout tall = LayOutGrid(kW, 900, kGridColumns, 0.0f);
    EXPECT_EQ(LabelTexts(tall), (QStringList{"0", "25", "50", "75", "100", "125", "150", "175"}));
}

TEST(GammaPlotGrid, ColumnsStartAtTheDepthColumnAndStopShortOfTheRightEdge)
{
    const GridLayout g = LayOutGrid(kW, kH, kGridColumns, 0.0f);
    EXPECT_EQ(g.axis, QLineF(100, 0, 100, kH));
    ASSERT_EQ(g.columns.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(g.columns[i], QLineF(100 + 30 * i, 0, 100 + 30 * i, kH)) << i;
}

TEST(GammaPlotCurve, DrawsValidRecordsInsideTheWindowFromTheirPredecessor)
{
    const GridLayout g = LayOutGrid(kW, kH, kGridColumns, 0.0f);
    // 300 / 59.8 ≈ 5.017 px per metre, so a depth of d maps to d × 5.017, measured from top 0.
    const float yPerMetre = kH / (g.bottomDepth - g.topDepth); // ~5 px
    auto y = [&](float depth) { return double(yPerMetre * depth); };
    struct Case {
        const char* name;
        std::vector<GammaData> records;
        std::vector<QLineF> segments;
    } cases[] = {
        {"range 100..300 spans the plot", {Record(10, 100), Record(20, 300)}, {QLineF(100, y(10), kW, y(20))}},
        {"a single record draws nothing", {Record(10, 200)}, {}},
        {"an invalid first record draws nothing and leads no line",
         {Record(5, 150, 0), Record(10, 100), Record(20, 300)},
         {QLineF(100, y(10), kW, y(20))}},
        {"invalid records in between are skipped",
         {Record(10, 100), Record(12, 250, 2), Record(14, 250, 3), Record(20, 300)},
         {QLineF(100, y(10), kW, y(20))}},
        {"below the bottom: no line; the next record inside starts from it",
         {Record(10, 100), Record(80, 200), Record(20, 300)},
         {QLineF(kW / 2 + 50, y(80), kW, y(20))}},
        {"above the top is outside too", {Record(-5, 100), Record(-1, 300)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The segments are checked within 1e-4 rather than for equality, because y comes from
        // float arithmetic.
        const auto s = CurveSegments(c.records, kW, kH, 100, 300, g.topDepth, g.bottomDepth);
        ASSERT_EQ(s.size(), c.segments.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            EXPECT_NEAR(s[i].x1(), c.segments[i].x1(), 1e-4);
            EXPECT_NEAR(s[i].y1(), c.segments[i].y1(), 1e-4);
            EXPECT_NEAR(s[i].x2(), c.segments[i].x2(), 1e-4);
            EXPECT_NEAR(s[i].y2(), c.segments[i].y2(), 1e-4);
        }
    }
    // With no records there is no predecessor, so there are no segments at all.
    EXPECT_TRUE(CurveSegments({}, kW, kH, 0, 300, 0, 59.8f).empty());
}

TEST(GammaPlotScroll, TrackIsTheClientOrTheLastDepthPlusAMargin)
{
    struct Case {
        std::vector<GammaData> records;
        int total;
    } cases[] = {
        {{}, kH},
        {{Record(50, 0)}, kH},             // 250 px fit
        {{Record(100.7f, 0, 0)}, 550},     // any validity; whole metres x 5 + 50
        {{Record(200, 0), Record(59.9f, 0)}, kH}, // the last record counts, not the deepest
        {{Record(60, 0)}, 350},            // 300 is not more than 300
    };
    // Only the total height varies across the cases; the width, the page height and the 25 px line
    // step stay fixed. 50 m (250 + 50 = 300) and 59.9 m still give the client height, while 60 m
    // gives 60 × 5 + 50 = 350.
    for (const Case& c : cases) {
        const ScrollSizes s = CurveScrollSizes(kW, kH, c.records);
        EXPECT_EQ(s.totalHeight, c.total);
        EXPECT_EQ(s.totalWidth, kW);
        EXPECT_EQ(s.pageHeight, kH);
        EXPECT_EQ(s.lineHeight, 25);
    }
    // 52 px × 0.2 m per px = 10.4 m.
    EXPECT_FLOAT_EQ(TopDepthAt(52), 10.4f);
}

TEST(GammaPlotTitle, BandTextsInBothLanguages)
{
    // Language 0 gives the Chinese band texts and language 1 the English ones; the numbers and
    // "API" are the same in both.
    for (int language : {0, 1}) {
        const TitleLayout t = LayOutTitle(kW, 80, kScale, 50, 250, language);
        QStringList texts;
        for (const TextBox& b : t.texts)
            texts << b.text;
        EXPECT_EQ(texts, (QStringList{language == 0 ? "测深（米）" : "MD(m)", "1:500", "50",
                                      language == 0 ? "伽马API" : "Gamma API", "250", "50", "API", "250"}));
        // The depth title fills the 100 px depth column at y 20; the two range rows over the plot
        // sit at y 18 and 40, and the API line at y 36 lies between them.
        EXPECT_EQ(t.texts[0].rect, QRectF(0, 20, 100, 20));
        EXPECT_EQ(t.texts[2].rect, QRectF(100, 18, 300, 18));
        EXPECT_EQ(t.texts[5].rect, QRectF(100, 40, 300, 18));
        EXPECT_EQ(t.apiLine, QLineF(100, 36, kW, 36));
    }
}

} // namespace
