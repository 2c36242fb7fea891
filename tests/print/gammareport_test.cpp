// The gamma trend report's layout: depths, strip length and pages, the header
// and legend arrangements, the depth grid, the curves through every record,
// and the settings and depths refused before anything is drawn.
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "print/gammareport.h"
#include "print/previewpaging.h"
#include "print/reportlaunch.h"

#include <QTemporaryDir>
#include <algorithm>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <map>
#include <set>

namespace {

using namespace GammaReport;

// 254 dpi: 10 pixels a millimetre, so boxes read in tenths of a millimetre.
const Geometry kTenth = GeometryOf(10.0, 10.0);

GammaData At(float md, float api = 100.0f, float cnt = 50.0f, int validate = 1)
{
    GammaData g;
    g.Validate = validate;
    g.Depth = md;
    g.TVD = md * 0.5f;
    g.API = api;
    g.Cnt = cnt;
    return g;
}

// Records at the measured depths given, their TVD `tvdBelow` metres less.
std::vector<GammaData> AtDepths(const std::vector<float>& depths, float tvdBelow)
{
    std::vector<GammaData> records;
    for (const float d : depths) {
        GammaData g = At(d);
        g.TVD = d - tvdBelow;
        records.push_back(g);
    }
    return records;
}

const Label* Find(const Drawing& d, const QString& text)
{
    for (const Label& l : d.Labels)
        if (l.Text == text)
            return &l;
    return nullptr;
}

int Count(const Drawing& d, const QString& text)
{
    return static_cast<int>(std::count_if(d.Labels.begin(), d.Labels.end(), [&](const Label& l) { return l.Text == text; }));
}

TEST(GammaReportStrip, DepthsLengthAndPages)
{
    // Pages at 10 pixels a millimetre: one while the frame ends within the first sheet.
    const struct {
        float first, last, scaleInv;
        int s, e;
        double length;
        int frameBottom, pages;
    } cases[] = {
        {1234.5f, 1456.2f, 0.002f, 1230, 1460, 507.0, 491, 2},
        {1234.5f, 1460.0f, 0.002f, 1230, 1470, 527.0, 511, 2},
        {100.0f, 150.0f, 0.002f, 100, 160, 167.0, 151, 1},
        {0.5f, 105.0f, 0.002f, 0, 110, 267.0, 251, 1}, // 250..313 mm: one sheet, closed at the log's end
        {0.5f, 115.0f, 0.002f, 0, 120, 287.0, 271, 1},
        {0.5f, 199.0f, 0.001f, 0, 200, 247.0, 231, 1},
        {0.5f, 209.0f, 0.001f, 0, 210, 257.0, 241, 1},
        {1000.0f, 1610.0f, 0.002f, 1000, 1620, 1287.0, 1271, 5},
        {-3.5f, 20.0f, 0.002f, -10, 30, 127.0, 111, 1}, // above the surface: the decade above it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        Settings s;
        s.ScaleInv = c.scaleInv;
        const Strip strip = StripOf({At(c.first), At(c.last)}, s);
        EXPECT_EQ(strip.S, c.s);
        EXPECT_EQ(strip.E, c.e);
        EXPECT_NEAR(strip.LengthMm, c.length, 1e-3);
        EXPECT_EQ(StripFrameBottomMm(strip), c.frameBottom);
        const std::vector<Page> pages = PagesOf(kTenth, s, strip);
        ASSERT_EQ(static_cast<int>(pages.size()), c.pages);
        EXPECT_EQ(StripTrackBottom(kTenth, strip) - pages.back().Offset,
                  10 * (c.frameBottom - 297 * (c.pages - 1)));
    }
}

// The strip spans the least to the greatest depth whatever the order: an up-dip
// lateral by TVD, a set whose MD decreases, one deepest in the middle; every
// valid record lies inside the plot.
TEST(GammaReportStrip, SpansTheLeastToTheGreatestDepthInAnyOrder)
{
    const struct {
        const char* name;
        bool byMd;
        std::vector<float> depths;
        int s, e;
    } cases[] = {
        {"up-dip by TVD", false, {1321.0f, 1320.2f, 1319.1f, 1318.0f, 1317.0f}, 1310, 1330},
        {"MD decreasing", true, {1300.0f, 1290.0f, 1270.0f, 1250.0f}, 1250, 1310},
        {"TVD deepest in the middle", false, {1500.0f, 1515.0f, 1530.0f, 1521.0f, 1512.0f}, 1500, 1540},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.ByMd = c.byMd;
        const std::vector<GammaData> records = AtDepths(c.depths, 0.0f); // by TVD the depths given
        const Strip strip = StripOf(records, s);
        EXPECT_EQ(strip.S, c.s);
        EXPECT_EQ(strip.E, c.e);
        const Plot plot = StripPlot(kTenth, s, strip);
        const int bottom = StripTrackBottom(kTenth, strip);
        const CurvePoints points = PointsOf(records, s, plot);
        ASSERT_EQ(points.Api.size(), records.size());
        for (const QPoint& p : points.Api) {
            EXPECT_GE(p.y(), plot.Top);
            EXPECT_LT(p.y(), bottom);
        }
    }
}

TEST(GammaReportHeader, ArrangementsPlaceTheNumbers)
{
    Settings s;
    s.Well = QStringLiteral("W1");
    s.Team = QStringLiteral("T2");
    s.Probe = QStringLiteral("P3");
    const struct {
        int language;
        bool b;
        const char* well;
        const char* team;
        const char* probe;
        int teamLeft, teamRight, probeLeft, probeRight;
    } cases[] = {
        {0, false, "井号：W1", "井队：T2", "探管编号：P3", 150, 1950, 150, 1950},
        {1, false, "Well No：W1", "Team：T2", "Probe No：P3", 150, 1950, 150, 1950},
        {1, true, "Well No：W1", "Team：T2", "Probe No：P3", 450, 1050, 1050, 1650},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.team);
        Drawing d;
        AddHeader(d, kTenth, s, c.language, c.b);
        const Label* well = Find(d, QString::fromUtf8(c.well));
        const Label* team = Find(d, QString::fromUtf8(c.team));
        const Label* probe = Find(d, QString::fromUtf8(c.probe));
        ASSERT_TRUE(well && team && probe);
        EXPECT_EQ(well->Where, (Box{150, 100, 1950, 210}));
        EXPECT_EQ(well->How, Align::CentreBottom);
        EXPECT_EQ(team->How, Align::LeftBottom);
        EXPECT_EQ(probe->How, Align::RightBottom);
        EXPECT_EQ(team->Where.Left, c.teamLeft);
        EXPECT_EQ(team->Where.Right, c.teamRight);
        EXPECT_EQ(probe->Where.Left, c.probeLeft);
        EXPECT_EQ(probe->Where.Right, c.probeRight);
        EXPECT_EQ(d.Logo, (Box{150, 60, 450, 130}));
        ASSERT_NE(Find(d, Title(c.language)), nullptr);
    }
}

TEST(GammaReportLegend, LimitsAndCurveNamesByArrangement)
{
    // Track 450..1650: W = 1200, quarters of 300.
    const struct {
        int api, cps;
        bool b;
        std::vector<std::pair<const char*, int>> names; // name and its box's left edge
        std::vector<std::tuple<int, int, Pen>> samples; // sample line from, to, pen
    } cases[] = {
        {1, 1, false, {{"CPS", 600}, {"API", 1200}}, {{750, 900, Pen::Cps}, {1350, 1500, Pen::Api}}},
        {1, 0, false, {{"API", 750}}, {{1050, 1350, Pen::Api}}},
        {0, 1, false, {{"CPS", 750}}, {{1050, 1350, Pen::Cps}}},
        {0, 0, false, {}, {}},
        {2, 1, false, {{"CPS", 750}}, {{1050, 1350, Pen::Cps}}}, // the switches count as on at 1 only
        {1, 1, true, {{"API", 600}, {"CPS", 1200}}, {{750, 900, Pen::Api}, {1350, 1500, Pen::Cps}}},
        // Arrangement B keeps its places but names only the curves drawn.
        {1, 0, true, {{"API", 600}}, {{750, 900, Pen::Api}}},
        {0, 1, true, {{"CPS", 1200}}, {{1350, 1500, Pen::Cps}}},
        {0, 0, true, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.api << c.cps << c.b);
        Settings s;
        s.Api = c.api;
        s.Cps = c.cps;
        Drawing d;
        AddTrackHead(d, kTenth, s, 1, c.b);
        const Label* min = Find(d, QStringLiteral("0"));
        const Label* max = Find(d, QStringLiteral("300"));
        ASSERT_TRUE(min && max);
        EXPECT_EQ(min->Where, (Box{470, 210, 1630, 309}));
        EXPECT_EQ(min->How, Align::LeftBottom);
        EXPECT_EQ(max->How, Align::RightBottom);
        EXPECT_EQ(Count(d, QStringLiteral("MD(m)")), 2);
        std::vector<std::pair<const char*, int>> names;
        for (const Label& l : d.Labels)
            if (l.Text == QLatin1String("API") || l.Text == QLatin1String("CPS")) {
                names.push_back({l.Text == QLatin1String("API") ? "API" : "CPS", l.Where.Left});
                EXPECT_EQ(l.Where.Right - l.Where.Left, c.names.size() == 1 && !c.b ? 300 : 150);
            }
        ASSERT_EQ(names.size(), c.names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_STREQ(names[i].first, c.names[i].first);
            EXPECT_EQ(names[i].second, c.names[i].second);
        }
        std::vector<std::tuple<int, int, Pen>> samples;
        for (const Line& l : d.Lines)
            if (l.Kind == Pen::Api || l.Kind == Pen::Cps) {
                EXPECT_EQ(l.Y1, 260);
                samples.push_back({l.X1, l.X2, l.Kind});
            }
        EXPECT_EQ(samples, c.samples);
    }
}

// The lines down the track (the value columns) of `part` are those of `whole`
// cut to the rows [from, to]: each starts on a dot of its whole line (the grid
// pen's dots repeat every 3 pixels) at most a dot above the rows, ends at most
// a dot below them, and covers the whole line's part of them.
void ExpectLinesDownCutTo(const Drawing& whole, const Drawing& part, int from, int to)
{
    constexpr int kDot = 3;
    std::map<int, Line> lines;
    for (const Line& l : whole.Lines)
        if (l.X1 == l.X2 && l.Y2 >= from && l.Y1 <= to)
            lines[l.X1] = l;
    std::set<int> cut;
    for (const Line& l : part.Lines) {
        if (l.X1 != l.X2)
            continue;
        SCOPED_TRACE(l.X1);
        ASSERT_EQ(lines.count(l.X1), 1u);
        const Line& w = lines[l.X1];
        cut.insert(l.X1);
        EXPECT_EQ(l.Kind, w.Kind);
        EXPECT_EQ((l.Y1 - w.Y1) % kDot, 0);
        EXPECT_GT(l.Y1, std::max(w.Y1, from) - kDot);
        EXPECT_LE(l.Y1, std::max(w.Y1, from));
        EXPECT_GE(l.Y2, std::min(w.Y2, to));
        EXPECT_LE(l.Y2, std::min(w.Y2, to + kDot));
    }
    EXPECT_EQ(cut.size(), lines.size());
}

TEST(GammaReportGrid, StripLinesEveryMetreLabelsEveryTenOnBothSides)
{
    Settings s;
    const std::vector<GammaData> records{At(1234.5f), At(1456.2f)};
    const Strip strip = StripOf(records, s);
    const Drawing d = StripDecoration(kTenth, s, strip, 1, true, false);
    for (int depth = 1230; depth <= 1460; depth += 10)
        EXPECT_EQ(Count(d, QString::number(depth)), 2) << depth;
    EXPECT_EQ(Count(d, QStringLiteral("1470")), 0);
    EXPECT_EQ(StripTrackBottom(kTenth, strip), 4910);
    int five = 0, grid = 0;
    for (const Line& l : d.Lines)
        if (l.Y1 == l.Y2 && l.X1 == kTenth.TrackLeft) {
            five += l.Kind == Pen::Five;
            grid += l.Kind == Pen::Grid;
        }
    EXPECT_EQ(five, 46);       // 1235..1460 every 5 m
    EXPECT_EQ(grid, 230 - 46); // every other metre
    // What the preview asks for a band is what the whole strip has there: its
    // lines across, and its part of the lines down.
    const Drawing band = StripDecoration(kTenth, s, strip, 1, true, false, 2000, 2600);
    std::vector<Line> expected;
    for (const Line& l : d.Lines)
        if (l.Y1 == l.Y2 && l.Y1 >= 2000 && l.Y1 <= 2600)
            expected.push_back(l);
    std::vector<Line> across;
    std::copy_if(band.Lines.begin(), band.Lines.end(), std::back_inserter(across),
                 [](const Line& l) { return l.Y1 == l.Y2; });
    EXPECT_EQ(across, expected);
    ExpectLinesDownCutTo(d, band, 2000, 2600);
    EXPECT_EQ(Count(band, QStringLiteral("1320")), 2);
    EXPECT_EQ(Count(band, QStringLiteral("1230")), 0);
}

std::set<std::tuple<int, int, int, int, Pen>> AcrossTheTrack(const Drawing& d, const Geometry& g)
{
    std::set<std::tuple<int, int, int, int, Pen>> lines;
    for (const Line& l : d.Lines)
        if (l.Y1 == l.Y2 && l.X1 == g.TrackLeft)
            lines.insert({l.X1, l.Y1, l.X2, l.Y2, l.Kind});
    return lines;
}

// The segments of the runs, each as its two end points.
using Segment = std::pair<std::pair<int, int>, std::pair<int, int>>;
std::set<std::pair<Curve, Segment>> Segments(const CurvePoints& points, int yMin = INT_MIN,
                                             int yMax = INT_MAX)
{
    std::set<std::pair<Curve, Segment>> segments;
    CurveRuns(
        points,
        [&](Curve c, const Polyline& run) {
            for (std::size_t i = 1; i < run.size(); ++i)
                segments.insert({c, {{run[i - 1].x(), run[i - 1].y()}, {run[i].x(), run[i].y()}}});
        },
        yMin, yMax);
    return segments;
}

// The printed pages at four scales and two printer resolutions: each page goes
// on where the one before ended, every grid line, depth label and curve
// segment of the strip is on the pages, and each line and label on one only.
TEST(GammaReportPages, EveryDepthOfTheStripIsOnOnePage)
{
    const struct {
        int scale;
        float first, last;
        int pages;
    } cases[] = {
        {100, 1234.5f, 1262.0f, 2}, {100, 1234.5f, 1320.0f, 4}, {200, 1234.5f, 1300.0f, 2},
        {200, 1234.5f, 1456.2f, 4}, {240, 1234.5f, 1320.0f, 2}, {240, 1234.5f, 1400.0f, 3},
        {500, 1234.5f, 1456.2f, 2}, {500, 1000.0f, 1610.0f, 5}, {500, 1234.5f, 1700.0f, 4},
    };
    for (const double dpi : {1200.0, 300.0}) {
        const Geometry g = GeometryOf(dpi * 10 / 254, dpi * 10 / 254);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "1:" << c.scale << " to " << c.last << " at " << dpi << " dpi");
            Settings s;
            s.ScaleInv = 1.0f / static_cast<float>(c.scale);
            s.Cps = 1;
            std::vector<GammaData> records;
            for (float d = c.first; d < c.last; d += 0.37f)
                records.push_back(
                    At(d, 60.0f + std::fmod(d * 37.0f, 200.0f), 40.0f + std::fmod(d * 11.0f, 100.0f)));
            records.push_back(At(c.last, 250.0f));
            const Strip strip = StripOf(records, s);
            const std::vector<Page> pages = PagesOf(g, s, strip);
            ASSERT_EQ(static_cast<int>(pages.size()), c.pages);
            EXPECT_EQ(pages.front().StartDepth, strip.S);
            EXPECT_EQ(pages.front().Offset, 0);
            const int end = StripTrackBottom(g, strip);
            for (std::size_t i = 1; i < pages.size(); ++i) {
                EXPECT_EQ(pages[i].Offset, pages[i - 1].Offset + pages[i - 1].Rows);
                EXPECT_EQ(pages[i].StartDepth, pages[i - 1].EndDepth);
                EXPECT_EQ(pages[i].Rows, g.Y(297));
            }
            EXPECT_LE(pages.back().Offset, end);
            EXPECT_GE(pages.back().Offset + pages.back().Rows, end);
            EXPECT_NEAR(pages.back().EndDepth, strip.E,
                        1.0 / s.MmPerMetre()); // the frame ends within a millimetre of E

            const Drawing whole = StripDecoration(g, s, strip, 1, false, true);
            const auto stripLines = AcrossTheTrack(whole, g);
            std::map<QString, int> labels;
            std::multiset<std::tuple<int, int, int, int, Pen>> pageLines;
            const CurvePoints points = PointsOf(records, s, StripPlot(g, s, strip));
            std::set<std::pair<Curve, Segment>> drawn;
            for (const Page& page : pages) {
                const Drawing d = PageDecoration(g, s, strip, page, 1, c.pages);
                for (const auto& l : AcrossTheTrack(d, g)) {
                    EXPECT_GE(std::get<1>(l), page.Offset);
                    EXPECT_LT(std::get<1>(l), page.Offset + page.Rows);
                    pageLines.insert(l);
                }
                for (const Label& l : d.Labels) {
                    if (l.Face != Font::Axis || l.Text.toInt() == 0)
                        continue;
                    ++labels[l.Text];
                    EXPECT_GE(l.Where.Top, page.Offset)
                        << l.Text.toStdString(); // the whole label on its page
                    EXPECT_LT(l.Where.Bottom, page.Offset + page.Rows) << l.Text.toStdString();
                }
                for (const auto& segment : Segments(points, page.Offset, page.Offset + page.Rows - 1))
                    drawn.insert(segment);
                // The page's own part of the value columns and of the frames, not the strip's.
                ExpectLinesDownCutTo(whole, d, page.Offset, page.Offset + page.Rows);
                for (const Box& b : d.Frames) {
                    EXPECT_GE(b.Top, page.Offset - 4);
                    EXPECT_LE(b.Bottom, page.Offset + page.Rows + 4);
                }
            }
            EXPECT_EQ(pageLines, (std::multiset<std::tuple<int, int, int, int, Pen>>(stripLines.begin(),
                                                                                     stripLines.end())));
            for (int depth = strip.S; depth <= strip.E; depth += 10)
                EXPECT_EQ(labels[QString::number(depth)], 2) << depth;
            EXPECT_EQ(labels.size(), static_cast<std::size_t>((strip.E - strip.S) / 10 + 1));
            EXPECT_EQ(drawn, Segments(points));
        }
    }
}

TEST(GammaReportPages, TheFirstOfSeveralPagesCarriesTheHeaderInArrangementB)
{
    Settings s;
    s.Well = QStringLiteral("W1");
    const Strip strip = StripOf({At(1234.5f), At(1456.2f)}, s);
    const auto pages = PagesOf(kTenth, s, strip);
    ASSERT_EQ(pages.size(), 2u);
    const Drawing first = PageDecoration(kTenth, s, strip, pages[0], 0, 2);
    const Label* team = Find(first, QStringLiteral("井队："));
    ASSERT_NE(team, nullptr);
    EXPECT_EQ(team->Where.Left, 450); // arrangement B
    EXPECT_NE(Find(first, QStringLiteral("伽马趋势曲线图")), nullptr);
    const Drawing last = PageDecoration(kTenth, s, strip, pages[1], 0, 2);
    EXPECT_EQ(Find(last, QStringLiteral("伽马趋势曲线图")), nullptr);
    // A single page is the strip: arrangement A.
    const Strip short_ = StripOf({At(1234.5f), At(1300.0f)}, s);
    const auto one = PagesOf(kTenth, s, short_);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(Find(PageDecoration(kTenth, s, short_, one[0], 0, 1), QStringLiteral("井队："))->Where.Left,
              150);
}

TEST(GammaReportCurves, PointsOfValidRecordsTheFirstIncluded)
{
    Settings s;
    const std::vector<GammaData> records{At(1230.0f), At(1231.0f, 0.0f), At(1232.0f, 300.0f), At(1233.0f, 450.0f),
                                         At(1234.0f, 150.0f, 50.0f, 0), At(1235.0f, 150.0f, 50.0f, 2)};
    const Plot plot{450, 1200, 310.0, 1230.0, 20.0};
    EXPECT_EQ(PointOf(records, 0, Curve::Api, s, plot), QPoint(850, 310));
    EXPECT_EQ(PointOf(records, 1, Curve::Api, s, plot), QPoint(450, 330));
    EXPECT_EQ(PointOf(records, 2, Curve::Api, s, plot), QPoint(1650, 350));
    EXPECT_EQ(PointOf(records, 3, Curve::Api, s, plot), QPoint(2250, 370)); // beyond the track: the painter clips
    EXPECT_EQ(PointOf(records, 1, Curve::Cps, s, plot), QPoint(650, 330));
    EXPECT_FALSE(PointOf(records, 4, Curve::Api, s, plot));
    EXPECT_FALSE(PointOf(records, 5, Curve::Api, s, plot));
}

// The curves pass through every valid record, in stored order, as the gamma
// panes draw them: an invalid record leaves no point and the line goes on past
// it; a curve of one record is a point.
TEST(GammaReportCurves, RunsPassThroughEveryValidRecord)
{
    const struct {
        int records;
        int invalidAt; // -1: none
    } cases[] = {{1, -1}, {2, -1}, {4, -1}, {5, -1}, {7, -1}, {9, 3}, {2, 0}, {100, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << " records, invalid at " << c.invalidAt);
        Settings s;
        s.Cps = 1;
        std::vector<GammaData> records;
        for (int i = 0; i < c.records; ++i)
            records.push_back(At(1230.0f + i, 100.0f + 7 * i, 50.0f + 3 * i, i == c.invalidAt ? 0 : 1));
        const Plot plot{450, 1200, 310.0, 1230.0, 20.0};
        std::map<Curve, std::vector<Polyline>> runs;
        StripCurves(records, s, plot, [&](Curve curve, const Polyline& run) { runs[curve].push_back(run); });
        for (const Curve curve : {Curve::Api, Curve::Cps}) {
            std::vector<QPoint> expected;
            for (std::size_t i = 0; i < records.size(); ++i)
                if (const auto p = PointOf(records, i, curve, s, plot))
                    expected.push_back(*p);
            ASSERT_EQ(runs[curve].size(), 1u);
            EXPECT_EQ(runs[curve][0], expected);
        }
    }
}

// A single sample of 250 on a baseline of 100 is drawn at 250 wherever it
// stands in the set.
TEST(GammaReportCurves, ASingleSampleSpikeIsDrawnAtItsValueAtEveryIndex)
{
    Settings s;
    const Plot plot{450, 1200, 310.0, 1230.0, 20.0};
    for (int spike = 0; spike < 6; ++spike) {
        SCOPED_TRACE(spike);
        std::vector<GammaData> records;
        for (int i = 0; i < 12; ++i)
            records.push_back(At(1230.0f + 0.5f * i, i == spike ? 250.0f : 100.0f));
        int right = 0;
        StripCurves(records, s, plot, [&](Curve, const Polyline& run) {
            for (const QPoint& p : run)
                right = std::max(right, p.x());
        });
        EXPECT_EQ(right, 450 + 1000); // 250 of 0..300 across 1200 pixels
    }
}

TEST(GammaReportCurves, ABandGetsTheRunsOfTheWholeStripThatReachIt)
{
    Settings s;
    s.Cps = 1;
    std::vector<GammaData> records;
    for (int i = 0; i < 200; ++i)
        records.push_back(At(1230.0f + 0.5f * i, 100.0f + i, 50.0f, i % 7 == 3 ? 0 : 1));
    const CurvePoints points = PointsOf(records, s, Plot{450, 1200, 310.0, 1230.0, 20.0});
    std::set<std::pair<Curve, Segment>> expected;
    for (const auto& [c, segment] : Segments(points))
        if (std::max(segment.first.second, segment.second.second) >= 1000 &&
            std::min(segment.first.second, segment.second.second) <= 1400)
            expected.insert({c, segment});
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Segments(points, 1000, 1400), expected);
    // A lone point outside the band gives nothing; inside it, itself.
    const CurvePoints lone = PointsOf({At(1240.0f)}, s, Plot{450, 1200, 310.0, 1230.0, 20.0});
    int runs = 0;
    CurveRuns(
        lone, [&](Curve, const Polyline& run) { runs += run.size() == 1 ? 1 : 100; }, 0, 400);
    EXPECT_EQ(runs, 0);
    CurveRuns(
        lone, [&](Curve, const Polyline& run) { runs += run.size() == 1 ? 1 : 100; }, 400, 600);
    EXPECT_EQ(runs, 2);
}

TEST(GammaReportRefusal, SettingsThePageCannotDrawWith)
{
    const struct {
        float min, max;
        int cols;
        float scaleInv;
        const char* message; // nullptr: accepted
    } cases[] = {
        {0, 300, 10, 0.002f, nullptr},
        {0, 0, 10, 0.002f, "The left and right track limits must differ!"},
        {50, 50, 1, 0.002f, "The left and right track limits must differ!"},
        {0, 300, 0, 0.002f, "The grid needs at least 1 column!"},
        {0, 300, -2, 0.002f, "The grid needs at least 1 column!"},
        {0, 300, 10, 0.0f, "The print scale must not be 0!"},
        {300, 0, 1, 0.005f, nullptr}, // reversed limits draw mirrored
    };
    for (const auto& c : cases) {
        Settings s;
        s.XMin = c.min;
        s.XMax = c.max;
        s.GridCols = c.cols;
        s.ScaleInv = c.scaleInv;
        const auto refusal = Refusal(s);
        if (!c.message) {
            EXPECT_FALSE(refusal);
            continue;
        }
        ASSERT_TRUE(refusal) << c.message;
        EXPECT_EQ(refusal->en, QString::fromLatin1(c.message));
        EXPECT_FALSE(refusal->zh.isEmpty());
    }
}

TEST(GammaReportRefusal, TheLauncherOpensNoPreviewAndKeepsThePrintSet)
{
    QTemporaryDir dir;
    RecordingMessenger messages;
    CKoraApp app;
    app.m_dataRoot = DataRoot(dir.path());
    app.SetMessenger(&messages);
    app.m_bGammaPrintReady = 1;
    app.m_vecGammaPrint = {At(1234.5f), At(1456.2f)};
    app.m_fGammaPrintXMin = 0.0f;
    app.m_fGammaPrintXMax = 0.0f;
    DecodeReportTable table;
    EXPECT_EQ(PrepareReport(app, table).Report, ReportLaunch::None);
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("曲线左右刻度值不能相同!")});
    EXPECT_EQ(app.m_bGammaPrintReady, 1);
    EXPECT_EQ(app.m_vecGammaPrint.size(), 2u);
    app.m_fGammaPrintXMax = 300.0f;
    EXPECT_EQ(PrepareReport(app, table).Report, ReportLaunch::GammaTrend);
    // A damaged last depth: said, no preview, the set kept.
    messages.Clear();
    app.m_nLanguage = 1;
    app.m_vecGammaPrint.back().Depth = 3.4e38f;
    EXPECT_EQ(PrepareReport(app, table).Report, ReportLaunch::None);
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral(
                                    "A depth of the print data, 3.4e+38 m, is beyond any well (±20000 m)!")});
    EXPECT_EQ(app.m_bGammaPrintReady, 1);
    EXPECT_EQ(app.m_vecGammaPrint.size(), 2u);
}

// Depths that are not a finite number, or beyond any well (±20 km), by the
// depth printed: nothing is laid out for them.
TEST(GammaReportRefusal, DepthsNoWellHas)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        bool byMd;
        std::vector<float> depths; // MD; TVD is MD - 100
        const char* message;       // nullptr: accepted
    } cases[] = {
        {"a log", true, {1234.5f, 1456.2f}, nullptr},
        {"19,999 m", true, {1000.0f, 19999.0f}, nullptr},
        {"NaN last", true, {1234.5f, 1300.0f, nan}, "A depth of the print data is not a finite number!"},
        {"NaN in the middle by TVD",
         false,
         {1234.5f, nan, 1300.0f},
         "A depth of the print data is not a finite number!"},
        {"infinite first", true, {-inf, 1300.0f}, "A depth of the print data is not a finite number!"},
        {"3.4e38 last",
         true,
         {1234.5f, 3.4e38f},
         "A depth of the print data, 3.4e+38 m, is beyond any well (±20000 m)!"},
        {"1e5 m",
         true,
         {1234.5f, 1e5f},
         "A depth of the print data, 100000 m, is beyond any well (±20000 m)!"},
        {"far above by TVD",
         false,
         {-30000.0f, 1300.0f},
         "A depth of the print data, -30100 m, is beyond any well (±20000 m)!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.ByMd = c.byMd;
        const std::vector<GammaData> records = AtDepths(c.depths, 100.0f);
        const auto refusal = RefusalOf(records, s);
        if (!c.message) {
            EXPECT_FALSE(refusal);
            continue;
        }
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->en, QString::fromUtf8(c.message));
        EXPECT_FALSE(refusal->zh.isEmpty());
        // Nothing to lay out: an empty strip, no span for the preview's count.
        EXPECT_EQ(StripOf(records, s).LengthMm, 0.0);
        EXPECT_EQ(PreviewPaging::GammaSpan(records, c.byMd).Count, 0);
    }
    EXPECT_FALSE(SpanRefusal({}, Settings{}));
    // The settings are said first.
    Settings equal;
    equal.XMax = equal.XMin;
    EXPECT_EQ(RefusalOf({At(1234.5f), At(3.4e38f)}, equal)->en,
              QStringLiteral("The left and right track limits must differ!"));
}

} // namespace
