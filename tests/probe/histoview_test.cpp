/*
 * Tests the history viewer's view switching and its depth helpers. A Fixture fills the full table
 * with records whose Inclination is their index and whose TimeText comes from a given list, then
 * sets the state as loaded and builds HistoViews over the shared state and the full, view and
 * points tables. Tests drive OnRowSelected, OnViewCombo and OnViewCheck, then read the state
 * fields and the tables. The HistoDepth tests call AssignTripDepths, CheckAutoDepth,
 * CheckPointDepth and SetPointDepth directly on a points table.
 */
#include "probe/histodepth.h"
#include "probe/histoview.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Sets only Selected and Depth, the fields the depth helpers read and write.
HistoRecord Point(int selected, double depth)
{
    HistoRecord r;
    r.Selected = selected;
    r.Depth = depth;
    return r;
}

struct Fixture {
    // The full and view tables hold 100 records. pointCapacity bounds the points table so that
    // capacity overflow can be tested.
    explicit Fixture(const std::vector<const char*>& times, std::size_t pointCapacity = 1000)
        : full(100), view(100), points(pointCapacity), views(state, full, view, points)
    {
        for (std::size_t i = 0; i < times.size(); ++i) {
            HistoRecord r;
            r.TimeText = QString::fromUtf8(times[i]);
            // Inclination equals the full-list index, which lets tests tell which full row a view
            // or point record came from.
            r.Inclination = static_cast<double>(i);
            full.Append(r);
        }
        // With m_nSource 0 the views ignore commands (see NothingLoadedIgnoresCommands), so the
        // fixture sets 1.
        state.m_nTotal = static_cast<int>(times.size());
        state.m_nSource = 1;
    }
    std::vector<double> PointInclinations() const
    {
        std::vector<double> v;
        for (const HistoRecord& r : points)
            v.push_back(r.Inclination);
        return v;
    }
    HistoViewerState state;
    FixedTable<HistoRecord> full, view, points;
    HistoViews views;
};

// Returns the first n of nine times one minute apart on one day. n must be at most 9.
std::vector<const char*> Minutes(int n)
{
    static const char* texts[] = {"2012-05-06 08:00:00", "2012-05-06 08:01:00", "2012-05-06 08:02:00",
                                  "2012-05-06 08:03:00", "2012-05-06 08:04:00", "2012-05-06 08:05:00",
                                  "2012-05-06 08:06:00", "2012-05-06 08:07:00", "2012-05-06 08:08:00"};
    return {texts, texts + n};
}
} // namespace

TEST(HistoTime, RebuildGivesElapsedTimesOrAnAnomaly)
{
    struct Case {
        const char* later;
        const char* shown; // nullptr: a time anomaly
    };
    // Choosing row 0 as the start rewrites view times as elapsed from 08:00:00. The next day at
    // 09:30:15 shows 01:30:15 because the day is dropped. One day earlier at 08:00:00 shows
    // 00:00:00. 07:59:59 the same day is an anomaly, as are a different year, bad separators,
    // missing seconds, 30 February and hour 24.
    const Case cases[] = {
        {"2012-05-07 09:30:15", "01:30:15"}, // the day is dropped
        {"2012-05-06 07:59:59", nullptr},     // a second before the start
        {"2012-05-05 08:00:00", "00:00:00"}, // whole days before pass
        {"2007-05-06 08:00:00", nullptr},
        {"2012/05-06 08:00:00", nullptr},
        {"2012-05-06 08:00", nullptr},
        {"2012-02-30 08:00:00", nullptr}, // no such day
        {"2012-05-06 24:00:00", nullptr},
    };
    for (const Case& c : cases) {
        Fixture f({"2012-05-06 08:00:00", c.later});
        const HistoViewStep step = f.views.OnRowSelected(0);
        if (c.shown) {
            EXPECT_EQ(step.event, HistoEvent::StartChosen) << c.later;
            EXPECT_EQ(step.grid, HistoGridMode::View);
            EXPECT_EQ(step.rows, 2);
            EXPECT_EQ(f.state.m_nViewState, 3);
            EXPECT_EQ(f.view.At(0)->TimeText, QStringLiteral("00:00:00"));
            EXPECT_EQ(f.view.At(0)->Selected, 1);
            EXPECT_EQ(f.view.At(1)->TimeText, QLatin1String(c.shown)) << c.later;
            EXPECT_EQ(f.full.At(1)->TimeText, QLatin1String(c.later)); // the full list keeps its clock times
        } else {
            EXPECT_EQ(step.event, HistoEvent::TimeAnomaly) << c.later;
            EXPECT_EQ(step.message.zh, QStringLiteral("历史数据时间有异常，请重新选择计时起点!"));
            EXPECT_EQ(step.grid, HistoGridMode::All);
            EXPECT_EQ(step.rows, 2);
            // On an anomaly the state returns to 1 with no start row and no view or point records,
            // and the grid shows the full list.
            EXPECT_EQ(f.state.m_nViewState, 1);
            EXPECT_EQ(f.state.m_nStartRow, -1);
            EXPECT_EQ(f.state.m_nViewCount, 0);
            EXPECT_EQ(f.state.m_nPointCount, 0);
        }
    }
}

// Marks, the multi-point set in view order, reversed and back.
TEST(HistoViews, MarkedPointsFormTheSetAndReverse)
{
    Fixture f(Minutes(9));
    // The view then has 8 rows. View k is full row k + 1, with Inclination k + 1.
    f.views.OnRowSelected(1); // start at full-list row 1: view k is full row k + 1
    ASSERT_EQ(f.state.m_nViewCount, 8);
    f.views.OnRowSelected(3);
    f.views.OnRowSelected(7);
    f.views.OnRowSelected(5);
    // The marks are view rows 3, 7 and 5, and the second click on 5 removes it. That leaves the
    // start and rows 3 and 7, a point count of 3.
    f.views.OnRowSelected(5); // unmarked again
    EXPECT_FALSE(f.views.OnRowSelected(0).changed); // the start stays marked
    EXPECT_EQ(f.view.At(0)->Selected, 1);
    EXPECT_EQ(f.state.m_nPointCount, 3);

    // The shown set leaves out the start: view rows 3 and 7 give inclinations 4 and 8, and the
    // count drops to 2.
    const HistoViewStep shown = f.views.OnViewCombo(1);
    EXPECT_EQ(shown.event, HistoEvent::ShowSelected);
    EXPECT_EQ(shown.grid, HistoGridMode::Selected);
    EXPECT_EQ(f.state.m_nPointCount, 2);
    EXPECT_EQ(f.PointInclinations(), (std::vector<double>{4, 8}));
    // Combo 2 reverses the set and flips m_bNormalOrder. A second call restores both.
    f.views.OnViewCombo(2);
    EXPECT_EQ(f.PointInclinations(), (std::vector<double>{8, 4}));
    EXPECT_EQ(f.state.m_bNormalOrder, 0);
    f.views.OnViewCombo(2);
    EXPECT_EQ(f.PointInclinations(), (std::vector<double>{4, 8}));
    EXPECT_EQ(f.state.m_bNormalOrder, 1);

    EXPECT_FALSE(f.views.OnRowSelected(2).changed); // state 2: clicks do nothing
    // Depth entry takes an index inside the two-point set: 1 is accepted, 2 is past its end.
    EXPECT_TRUE(f.views.CanEnterPointDepth(1));
    EXPECT_FALSE(f.views.CanEnterPointDepth(2));

    // Combo 0 goes back to all 9 full-list rows, state 1, and no start row.
    const HistoViewStep all = f.views.OnViewCombo(0);
    EXPECT_EQ(all.event, HistoEvent::ShowAllFullList);
    EXPECT_EQ(all.rows, 9);
    EXPECT_EQ(f.state.m_nViewState, 1);
    EXPECT_EQ(f.state.m_nStartRow, -1);
}

TEST(HistoViews, RightClickOutsideTheSetDoesNothing)
{
    Fixture f(Minutes(4));
    f.views.OnRowSelected(0);
    f.views.OnRowSelected(1);
    EXPECT_FALSE(f.views.CanEnterPointDepth(1)); // state 3
    // With no point set built, neither row is accepted, even with these source and state values.
    f.state.m_nSource = 2;
    f.state.m_nViewState = 5;
    EXPECT_FALSE(f.views.CanEnterPointDepth(1));
    EXPECT_FALSE(f.views.CanEnterPointDepth(0));
}

TEST(HistoViews, NothingLoadedIgnoresCommands)
{
    Fixture f(Minutes(2));
    f.state.m_nSource = 0;
    EXPECT_FALSE(f.views.OnRowSelected(0).changed);
    EXPECT_FALSE(f.views.OnViewCombo(1).changed);
    f.state.m_nSource = 1;
    // Row 5 is past a two-record list, so the click changes nothing and no start is set.
    EXPECT_FALSE(f.views.OnRowSelected(5).changed); // a row past the list
    EXPECT_EQ(f.state.m_nStartRow, -1);
}

// Marks beyond the set's capacity are not stored, and the message says how many.
TEST(HistoViews, PointsBeyondCapacityAreNamed)
{
    // Capacity 3 against 8 marks after the start. Only view rows 1 to 3 (inclinations 1, 2, 3) are
    // stored, and the 5 refused marks are counted and named.
    Fixture f(Minutes(9), 3);
    f.views.OnRowSelected(0);
    for (int a = 1; a < 9; ++a)
        f.views.OnRowSelected(a);
    const HistoViewStep step = f.views.OnViewCombo(1);
    EXPECT_EQ(f.state.m_nPointCount, 3);
    EXPECT_EQ(step.rows, 3);
    EXPECT_EQ(f.points.RefusedCount(), 5u);
    EXPECT_TRUE(step.message.en.contains(QStringLiteral("5 are not")));
    EXPECT_EQ(f.PointInclinations(), (std::vector<double>{1, 2, 3}));
}

TEST(HistoViews, CheckBoxesShowTheFullListOnlyInStateOne)
{
    Fixture f(Minutes(3));
    // Turning pump-on off shows only pump-off rows. Turning both off gives no grid and 0 rows.
    // Once a start is chosen, the checks no longer pick a grid.
    HistoDisplaySwitches sw;
    sw.ShowPumpOn = false;
    EXPECT_EQ(f.views.OnViewCheck(sw).grid, HistoGridMode::PumpOff);
    sw.ShowPumpOff = false;
    const HistoViewStep none = f.views.OnViewCheck(sw);
    EXPECT_EQ(none.grid, std::nullopt);
    EXPECT_EQ(none.rows, 0);
    f.views.OnRowSelected(0);
    EXPECT_EQ(f.views.OnViewCheck({}).grid, std::nullopt);
    EXPECT_TRUE(f.state.Switches.ShowPumpOn);
}

TEST(HistoDepth, TripDepthsFromTheEarliestPoint)
{
    struct Case {
        double start, segment;
        bool normalOrder;
        std::vector<double> depths; // in the order of the set as shown
    };
    // Depths step down by the segment from the start and stop at 0. 2000 with 30 gives 2000, 1970,
    // 1940. 50 gives 50, 20, 0 because -10 stops at 0. In reversed order the same depths come out
    // reversed.
    const Case cases[] = {
        {2000, 30, true, {2000, 1970, 1940}},
        {2000, 30, false, {1940, 1970, 2000}},
        {50, 30, true, {50, 20, 0}},
        {30, 30, true, {30, 0, 0}},
    };
    for (const Case& c : cases) {
        FixedTable<HistoRecord> points(10);
        for (int i = 0; i < 3; ++i)
            points.Append(Point(1, 0));
        EXPECT_TRUE(AssignTripDepths(points, 3, c.normalOrder, c.start, c.segment));
        std::vector<double> got;
        for (const HistoRecord& r : points)
            got.push_back(r.Depth);
        EXPECT_EQ(got, c.depths) << c.start << "/" << c.segment;
    }
}

TEST(HistoDepth, RefusedEntriesKeepTheDepths)
{
    struct Case {
        double start, segment;
        const char* en;
    };
    // A negative start, a negative segment, and a segment longer than the start are each refused
    // with these texts, and the existing depth of 7 stays. A segment equal to the start passes.
    const Case cases[] = {
        {-1, 30, "Depth value cannot be negative, please re-enter!"},
        {100, -1, "Length value cannot be negative, please re-enter!"},
        {20, 30, "Segment length  cannot greater than the initial depth, please re-enter!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckAutoDepth(c.start, c.segment).en, QLatin1String(c.en));
        FixedTable<HistoRecord> points(4);
        points.Append(Point(1, 7));
        EXPECT_FALSE(AssignTripDepths(points, 1, true, c.start, c.segment));
        EXPECT_EQ(points.At(0)->Depth, 7);
    }
    EXPECT_TRUE(CheckAutoDepth(30, 30).en.isEmpty());

    // SetPointDepth refuses a negative depth, an unselected record (index 1) and an index past the
    // table (5). It accepts 0 on a selected record and leaves the others alone.
    FixedTable<HistoRecord> points(4);
    points.Append(Point(1, 7));
    points.Append(Point(0, 7));
    EXPECT_EQ(CheckPointDepth(-0.5).zh, QStringLiteral("测深值不能为负，请重新输入!"));
    EXPECT_FALSE(SetPointDepth(points, 0, -0.5));
    EXPECT_FALSE(SetPointDepth(points, 1, 12));
    EXPECT_FALSE(SetPointDepth(points, 5, 12));
    EXPECT_TRUE(SetPointDepth(points, 0, 0));
    EXPECT_EQ(points.At(0)->Depth, 0);
    EXPECT_EQ(points.At(1)->Depth, 7);
}
