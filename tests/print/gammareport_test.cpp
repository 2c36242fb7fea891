// The gamma trend report's layout: depths, strip length and pages, the header
// and legend arrangements, the depth grid, curve points and their groups, and
// the settings refused before anything is drawn.
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "print/gammareport.h"
#include "print/reportlaunch.h"

#include <QTemporaryDir>
#include <map>
#include <set>
#include <gtest/gtest.h>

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
    const struct {
        float first, last, scaleInv;
        int s, e;
        double length;
        int frameBottom, pages, lastFrameBottom;
    } cases[] = {
        {1234.5f, 1456.2f, 0.002f, 1230, 1460, 507.0, 491, 2, 194},
        {1234.5f, 1460.0f, 0.002f, 1230, 1470, 527.0, 511, 2, 214},
        {100.0f, 150.0f, 0.002f, 100, 160, 167.0, 151, 1, 151},   // under 250 mm: one page
        {0.5f, 115.0f, 0.002f, 0, 120, 287.0, 271, 2, -25},       // 250..313 mm: an empty second page
        {0.5f, 199.0f, 0.001f, 0, 200, 247.0, 231, 1, 231},
        {0.5f, 209.0f, 0.001f, 0, 210, 257.0, 241, 2, -55},
        {1000.0f, 1610.0f, 0.002f, 1000, 1620, 1287.0, 1271, 5, 83},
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
        EXPECT_EQ(PageCount(strip.LengthMm), c.pages);
        EXPECT_EQ(LastPageFrameBottomMm(strip, c.pages), c.lastFrameBottom);
    }
    EXPECT_EQ(PageCount(249.99), 1);
    EXPECT_EQ(PageCount(250.0), 2);
    EXPECT_EQ(PageCount(609.99), 2);
    EXPECT_EQ(PageCount(610.0), 3);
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
    // What the preview asks for a band is what the whole strip has there.
    const Drawing band = StripDecoration(kTenth, s, strip, 1, true, false, 2000, 2600);
    std::vector<Line> expected;
    for (const Line& l : d.Lines)
        if (std::max(l.Y1, l.Y2) >= 2000 && std::min(l.Y1, l.Y2) <= 2600)
            expected.push_back(l);
    EXPECT_EQ(band.Lines, expected);
    EXPECT_EQ(Count(band, QStringLiteral("1320")), 2);
    EXPECT_EQ(Count(band, QStringLiteral("1230")), 0);
}

TEST(GammaReportPages, PageRuleCarriesTheDepthOn)
{
    Settings s;
    const Strip strip = StripOf({At(1234.5f), At(1456.2f)}, s);
    const auto pages = PagesOf(kTenth, s, strip);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_DOUBLE_EQ(pages[0].PlotTop, 310.0);
    EXPECT_EQ(pages[0].PlotBottom, 2970);
    // 1:500 is 2.0000001 mm a metre as the float scale widens: 133 metres fit, not 134.
    EXPECT_DOUBLE_EQ(pages[0].NextStartDepth, 1363.0);
    EXPECT_DOUBLE_EQ(pages[1].StartDepth, 1363.0);
    EXPECT_EQ(pages[1].PlotBottom, 1940);
    EXPECT_TRUE(pages[1].Last);

    const Drawing first = PageDecoration(kTenth, s, pages[0], 0);
    EXPECT_NE(Find(first, QStringLiteral("伽马趋势曲线图")), nullptr);
    EXPECT_EQ(Count(first, QStringLiteral("1240")), 2);
    EXPECT_EQ(Count(first, QStringLiteral("1360")), 2);
    const Drawing last = PageDecoration(kTenth, s, pages[1], 0);
    EXPECT_EQ(Find(last, QStringLiteral("伽马趋势曲线图")), nullptr);
    EXPECT_EQ(Count(last, QStringLiteral("1370")), 2);
    EXPECT_EQ(Count(last, QStringLiteral("1450")), 2);
    EXPECT_EQ(Count(last, QStringLiteral("1470")), 0);
    const Line frameEnd{kTenth.FrameLeft, 1940, kTenth.FrameRight, 1940, Pen::Frame};
    EXPECT_NE(std::find(last.Lines.begin(), last.Lines.end(), frameEnd), last.Lines.end());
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

// Every valid record is a point of a drawn group, the first and the last included;
// the groups chain, and a single record is a group of four equal points.
TEST(GammaReportCurves, EveryValidRecordLeavesAPoint)
{
    const struct {
        int records;
        int invalidAt; // -1: none
        int groups;
    } cases[] = {
        {1, -1, 1}, {2, -1, 1}, {4, -1, 1}, {5, -1, 2}, {6, -1, 2}, {7, -1, 2}, {8, -1, 3},
        {9, 3, 3},  // eight points
        {2, 0, 1},  // one point left
        {100, -1, 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << " records, invalid at " << c.invalidAt);
        Settings s;
        s.Cps = 1;
        std::vector<GammaData> records;
        for (int i = 0; i < c.records; ++i)
            records.push_back(At(1230.0f + i, 100.0f + 7 * i, 50.0f + 3 * i, i == c.invalidAt ? 0 : 1));
        const Plot plot{450, 1200, 310.0, 1230.0, 20.0};
        std::map<Curve, std::vector<Group>> groups;
        StripCurves(records, s, plot, [&](Curve curve, const Group& g) { groups[curve].push_back(g); });
        for (const Curve curve : {Curve::Api, Curve::Cps}) {
            const std::vector<Group>& drawn = groups[curve];
            ASSERT_EQ(static_cast<int>(drawn.size()), c.groups);
            for (std::size_t i = 1; i < drawn.size(); ++i)
                EXPECT_EQ(drawn[i][0], drawn[i - 1][3]);
            std::set<std::pair<int, int>> points;
            for (const Group& g : drawn)
                for (const QPoint& p : g)
                    points.insert({p.x(), p.y()});
            std::set<std::pair<int, int>> expected;
            for (std::size_t i = 0; i < records.size(); ++i)
                if (const auto p = PointOf(records, i, curve, s, plot))
                    expected.insert({p->x(), p->y()});
            EXPECT_EQ(points, expected);
            EXPECT_EQ(drawn.back()[3], *PointOf(records, records.size() - 1, curve, s, plot));
        }
    }
}

TEST(GammaReportCurves, ABandGetsTheGroupsOfTheWholeStripThatReachIt)
{
    Settings s;
    s.Cps = 1;
    std::vector<GammaData> records;
    for (int i = 0; i < 200; ++i)
        records.push_back(At(1230.0f + 0.5f * i, 100.0f + i, 50.0f, i % 7 == 3 ? 0 : 1));
    const Plot plot{450, 1200, 310.0, 1230.0, 20.0};
    std::vector<std::pair<Curve, Group>> all, band;
    StripCurves(records, s, plot, [&](Curve c, const Group& g) { all.push_back({c, g}); });
    StripCurves(records, s, plot, [&](Curve c, const Group& g) { band.push_back({c, g}); }, 1000, 1400);
    std::erase_if(all, [](const auto& cg) { return cg.second[3].y() < 1000 || cg.second[0].y() > 1400; });
    ASSERT_FALSE(band.empty());
    EXPECT_EQ(band, all);
}

// Each printed page draws the strip's groups over its own depth range, placed by
// its start depth: by measured depth, by vertical depth, and by vertical depth
// with one record far below its neighbours.
TEST(GammaReportCurves, EveryPageDrawsTheStripsCurveOverItsRange)
{
    const struct {
        const char* name;
        bool byMd;
        int records;
        int outlier; // record whose TVD is 1400 m; -1: none
        int pages;
    } cases[] = {
        {"by MD", true, 600, -1, 3},
        {"by MD, two pages", true, 300, -1, 2},
        {"by TVD", false, 600, -1, 3},
        {"by TVD, one outlier", false, 300, 60, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.ByMd = c.byMd;
        s.Cps = 1;
        // Depths on half metres keep every pixel whole at 20 pixels a metre.
        std::vector<GammaData> records;
        for (int i = 0; i < c.records; ++i) {
            GammaData g = At(1234.5f + 0.5f * i, 60.0f + (53 * i) % 97, 60.0f + (37 * i) % 61);
            g.TVD = i == c.outlier ? 1400.0f : g.Depth - 100.0f;
            records.push_back(g);
        }
        const Strip strip = StripOf(records, s);
        const std::vector<Page> pages = PagesOf(kTenth, s, strip);
        ASSERT_EQ(static_cast<int>(pages.size()), c.pages);
        const Plot stripPlot{kTenth.TrackLeft, kTenth.TrackWidth(), 310.0, static_cast<double>(strip.S), 20.0};
        std::vector<std::pair<Curve, Group>> stripGroups;
        StripCurves(records, s, stripPlot, [&](Curve cv, const Group& g) { stripGroups.push_back({cv, g}); });
        for (const Page& page : pages) {
            SCOPED_TRACE(page.Number);
            std::vector<std::pair<Curve, Group>> drawn;
            StripCurves(records, s, PagePlot(kTenth, s, page), [&](Curve cv, const Group& g) { drawn.push_back({cv, g}); },
                        static_cast<int>(page.PlotTop), page.PlotBottom);
            // The strip's groups moved to the page, those reaching its plot area.
            const int shift = static_cast<int>(page.PlotTop) - 310 - static_cast<int>((page.StartDepth - strip.S) * 20.0);
            std::vector<std::pair<Curve, Group>> expected;
            for (auto [cv, g] : stripGroups) {
                for (QPoint& p : g)
                    p.ry() += shift;
                const auto [low, high] = std::minmax({g[0].y(), g[1].y(), g[2].y(), g[3].y()});
                if (high >= page.PlotTop && low <= page.PlotBottom)
                    expected.push_back({cv, g});
            }
            EXPECT_FALSE(drawn.empty());
            EXPECT_EQ(drawn, expected);
        }
    }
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
}

} // namespace
