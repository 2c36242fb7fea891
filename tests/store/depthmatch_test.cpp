// Time-to-depth matching against the depth-time list: the nearest record wins, the
// first listed of equally near ones, only closer than the limit and only from the
// running index on. The list is in the order it was kept, not always in time order.
#include "store/depthrecords.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {
// Times that are no number are built as NaN values flagged Valid, so only the look-ups themselves
// can keep them from matching.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Seconds from 2011-03-05 14:00:00, or from 1899-12-30 00:00 where the day count
// turns negative.
enum class Base { Job, Epoch };

// Shift subtracts, so passing -seconds moves forward from the origin. For Base::Epoch the origin
// is day count 0, so negative seconds give times before 1899-12-30.
KoraDateTime At(Base base, double seconds)
{
    const KoraDateTime origin = base == Base::Job
        ? KoraDateTime::FromQDateTime(QDateTime(QDate(2011, 3, 5), QTime(14, 0)))
        : KoraDateTime{0.0, KoraDateTime::Valid};
    if (std::isnan(seconds))
        return {kNaN, KoraDateTime::Valid};
    return DepthRecords::Shift(origin, -seconds);
}

// Record i has depth 100 + i and state 1 or 2, so a result names its record.
std::vector<DepthData> Records(Base base, const std::vector<double>& seconds)
{
    // A result identifies its record: record 3 has depth 103 and state 2, the same values
    // DepthOf(3) and StateOf(3) return.
    std::vector<DepthData> out;
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        DepthData d;
        d.Time = At(base, seconds[i]);
        d.Depth = 100.0f + static_cast<float>(i);
        d.TVD = 50.0f;
        d.State = 1 + static_cast<int>(i % 2);
        out.push_back(d);
    }
    return out;
}

float DepthOf(int i)
{
    return 100.0f + static_cast<float>(i);
}

int StateOf(int i)
{
    return 1 + i % 2;
}

// For kNone the expected outputs are those of a failed look-up: depth 0, state 2, and the index
// left as given.
constexpr int kNone = -1;

struct MatchCase {
    const char* name;
    std::vector<double> records;
    double time;
    double lag;
    int index;
    int match; // the record found, or kNone
    // The default means only the two epoch cases need to name a base.
    Base base = Base::Job;
};

// Distances are rounded to whole seconds before comparing. For example, 96.6 and 102.6 are 3.4 and
// 2.6 s from 100; both round to 3 and tie, so the first listed wins. A match needs a rounded
// distance under 25 s, so 24.4 matches and 24.6 does not.
const std::vector<MatchCase> kMatchCases = {
    {"equally near: the first listed wins", {97, 103}, 100, 0, 0, 0},
    {"equally near, the later time listed first: it wins", {103, 97}, 100, 0, 0, 0},
    {"equal times: the first wins", {90, 99, 99}, 100, 0, 0, 1},
    {"distances that round to the same second tie: the first listed wins", {96.6, 102.6}, 100, 0, 0, 0},
    {"a nearer record further on wins", {95, 99, 120}, 100, 0, 0, 1},
    {"target before the first record", {110, 130}, 100, 0, 0, 0},
    {"target more than 24 s before the first record", {125, 130}, 100, 0, 0, kNone},
    {"target after the last record", {50, 80}, 100, 0, 0, 1},
    {"24 s after matches", {124}, 100, 0, 0, 0},
    {"24.4 s before rounds to 24 and matches", {75.6}, 100, 0, 0, 0},
    {"24.6 s before rounds to 25 and does not", {75.4}, 100, 0, 0, kNone},
    {"exactly 25 s away never matches", {125, 75}, 100, 0, 0, kNone},
    {"the lag moves the target back", {97, 125}, 130, 30, 0, 0},
    {"a negative lag moves it forward", {97, 125}, 100, -25, 0, 1},
    {"the scan starts at the index", {99, 103}, 100, 0, 1, 1},
    {"records before the index are never taken, even exact ones", {100, 120}, 100, 0, 1, 1},
    {"the index past the end finds nothing and stays", {100}, 100, 0, 5, kNone},
    {"a negative index scans from the start", {100}, 100, 0, -3, 0},
    {"empty list", {}, 100, 0, 0, kNone},
    {"out of time order: the nearest anywhere from the index on", {130, 140, 95, 104, 150}, 103, 0, 0, 3},
    {"out of order with the index inside the jump back", {100, 130, 101, 90}, 101, 0, 1, 2},
    {"out of order, equally near: list order decides", {110, 130, 90, 90}, 100, 0, 0, 0},
    {"out of order after a match further back in time", {60, 70, 80, 10, 20, 79}, 79, 0, 0, 5},
    {"a time that is no number is never matched", {kNaN, 110, kNaN}, 100, 0, 0, 1},
    {"before 1899-12-30 the day runs on in the right direction", {-64800, -21600, -21630}, -21610, 0, 0, 1,
     Base::Epoch},
    {"across 1899-12-30 midnight", {-10, 5}, 0, 0, 0, 1, Base::Epoch},
};
} // namespace

TEST(DepthMatching, FindDepthAtTimeTieBreaks)
{
    for (const auto& c : kMatchCases) {
        SCOPED_TRACE(c.name);
        const std::vector<DepthData> records = Records(c.base, c.records);
        // Each case runs through a DepthTimeIndex built from the list and through the plain list
        // scan, and both must give the same outputs.
        const DepthTimeIndex indexed(records);
        for (const bool useIndex : {false, true}) {
            SCOPED_TRACE(useIndex ? "through the index" : "scanning the list");
            float depth = -1.0f;
            int state = -1;
            int index = c.index;
            const KoraDateTime time = At(c.base, c.time);
            const bool found = useIndex ? DepthRecords::FindDepthAtTime(indexed, time, c.lag, depth, state, index)
                                        : DepthRecords::FindDepthAtTime(records, time, c.lag, depth, state, index);
            EXPECT_EQ(found, c.match != kNone);
            EXPECT_EQ(depth, c.match == kNone ? 0.0f : DepthOf(c.match));
            EXPECT_EQ(state, c.match == kNone ? 2 : StateOf(c.match));
            // On success the index moves to the matched record's position; on failure it keeps the
            // caller's value, even 5, past the end.
            EXPECT_EQ(index, c.match == kNone ? c.index : c.match);
        }
    }
}

// Lists as the rig keeps them and as files can hold them; the index must answer every
// look-up as the scan does, also in a loop that carries the running index.
TEST(DepthMatching, TheIndexAnswersAsTheScan)
{
    // The fixed seed 7 makes every run build the same lists and look-ups, so a reported look-up
    // number can be replayed.
    std::mt19937 rng(7);
    const auto uniform = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    const struct {
        const char* name;
        std::function<std::vector<double>()> make;
    } shapes[] = {
        {"in time order, several records a second",
         [&] {
             std::vector<double> s{0};
             // Each step adds up to 0.8 s, so times rise while several often fall within the same
             // second.
             for (int i = 0; i < 3000; ++i)
                 s.push_back(s.back() + uniform(0.0, 0.8));
             return s;
         }},
        {"whole seconds with repeats",
         [&] {
             std::vector<double> s;
             // floor(i / 3) gives each whole second three times: 0, 0, 0, 1, 1, 1, and so on.
             for (int i = 0; i < 3000; ++i)
                 s.push_back(std::floor(i / 3.0));
             return s;
         }},
        {"the clock set back twice",
         [&] {
             std::vector<double> s;
             // Three runs of 1000 records 0.7 s apart start at 0, -400 and 200, so later records
             // repeat times already listed.
             for (double start : {0.0, -400.0, 200.0})
                 for (int i = 0; i < 1000; ++i)
                     s.push_back(start + i * 0.7);
             return s;
         }},
        {"any order, some times no number",
         [&] {
             std::vector<double> s;
             // Every 97th time is NaN and the rest are random half seconds between 0 and 3000, in
             // no order.
             for (int i = 0; i < 2000; ++i)
                 s.push_back(i % 97 == 0 ? kNaN : std::round(uniform(0.0, 3000.0) * 2.0) / 2.0);
             return s;
         }},
        {"gaps longer than the limit",
         [&] {
             std::vector<double> s;
             // Records sit about 40 s apart with up to 1 s of jitter, so many targets lie 25 s or
             // more from every record.
             for (int i = 0; i < 2000; ++i)
                 s.push_back(i * 40.0 + uniform(-1.0, 1.0));
             return s;
         }},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const std::vector<double> seconds = shape.make();
        const std::vector<DepthData> records = Records(Base::Job, seconds);
        const DepthTimeIndex indexed(records);
        // lo and hi start at 0 and skip NaN, so the look-up range always includes 0 and stays
        // finite.
        double lo = 0.0;
        double hi = 0.0;
        for (double v : seconds)
            if (!std::isnan(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        // Each carried index follows only its own overload's results from walking look-ups, as a
        // loop that reuses the returned index would.
        int carriedScan = 0;
        int carriedIndex = 0;
        for (int q = 0; q < 4000; ++q) {
            // Half the look-ups walk forward as the re-depth loop does; half jump anywhere.
            const bool walk = q % 2 == 0;
            // Walking look-ups sweep the time from lo to hi in 4000 steps with no lag. Jumping
            // look-ups pick any time up to 100 s outside that range and a whole-second lag between
            // -30 and 30.
            const double time = walk ? lo + (hi - lo) * q / 4000.0 : uniform(lo - 100.0, hi + 100.0);
            const double lag = walk ? 0.0 : std::round(uniform(-30.0, 30.0));
            // rng() % (size + 2) - 1 yields -1 through size, so jumps also try a negative index
            // and one just past the end.
            int fromScan = walk ? carriedScan : static_cast<int>(rng() % (records.size() + 2)) - 1;
            int fromIndex = walk ? carriedIndex : fromScan;
            float depthScan = -1.0f;
            float depthIndex = -1.0f;
            int stateScan = -1;
            int stateIndex = -1;
            const KoraDateTime t = At(Base::Job, time);
            const bool foundScan = DepthRecords::FindDepthAtTime(records, t, lag, depthScan, stateScan, fromScan);
            const bool foundIndex = DepthRecords::FindDepthAtTime(indexed, t, lag, depthIndex, stateIndex, fromIndex);
            // An assertion failure ends this test at that shape, reporting the look-up number and
            // its time.
            ASSERT_EQ(foundIndex, foundScan) << "look-up " << q << " at " << time;
            ASSERT_EQ(fromIndex, fromScan) << "look-up " << q << " at " << time;
            ASSERT_EQ(depthIndex, depthScan);
            ASSERT_EQ(stateIndex, stateScan);
            if (walk) {
                carriedScan = fromScan;
                carriedIndex = fromIndex;
            }
        }
    }
}

namespace {
// -2 cannot clash with kNone or with any record position.
constexpr int kAdded = -2;

struct NearestCase {
    const char* name;
    std::vector<double> records;
    double now;
    double lag;
    int drillState; // 2 drilling
    int match;      // the record found, kNone, or kAdded for a record made at the hole depth
    // The index the call leaves; every case starts it at 7.
    int indexAfter;
    bool timeMoves; // time becomes time - lag
};

// Unlike FindDepthAtTime, this look-up searches the whole list whatever the index, and accepts
// distances up to 9998 s. With no match, the result depends on drilling (drillState 2) and on
// whether the list is empty. Drilling with records gives depth 0 and keeps the time and index.
// Drilling with none appends a record at the hole depth at now less the lag. Not drilling keeps
// the caller's depth and sets the index to the list size.
const std::vector<NearestCase> kNearestCases = {
    {"nearest over the whole list, the index ignored", {10, 5000}, 1000, 0, 3, 0, 0, true},
    {"equally near: the first listed wins", {1010, 990}, 1000, 0, 3, 0, 0, true},
    {"out of time order", {5000, 1003, 998}, 1000, 0, 3, 2, 2, true},
    {"the lag moves the target", {990, 975}, 1000, 25, 2, 1, 1, true},
    {"9998 s away matches", {10998}, 1000, 0, 2, 0, 0, true},
    {"9999 s away does not: drilling with records gives depth 0, time and index kept", {-8999}, 1000, 0, 2,
     kNone, 7, false},
    {"none while not drilling: the caller's depth, the index past the list", {-20000, 20000}, 1000, 5, 3, kNone,
     2, true},
    {"empty while drilling: a record at the hole depth, now less the lag", {}, 1000, 25, 2, kAdded, 1, true},
    {"empty while not drilling: the caller's depth, nothing added", {}, 1000, 5, 3, kNone, 0, true},
};
} // namespace

TEST(DepthMatching, FindNearestDepthAtTime)
{
    // The caller's depth 9, state 0 and index 7 are distinct start values, so kept outputs can be
    // told apart from overwritten ones.
    constexpr float kCallerDepth = 9.0f;
    constexpr float kHoleDepth = 1502.75f;
    for (const auto& c : kNearestCases) {
        SCOPED_TRACE(c.name);
        std::vector<DepthData> records = Records(Base::Job, c.records);
        const KoraDateTime now = At(Base::Job, c.now);
        KoraDateTime time = now;
        float depth = kCallerDepth;
        int state = 0;
        int index = 7;
        DepthRecords::FindNearestDepthAtTime(records, time, c.lag, depth, state, index, c.drillState, kHoleDepth,
                                             now);
        const bool drilling = c.drillState == 2;
        EXPECT_EQ(index, c.indexAfter);
        // The time becomes now less the lag in every case except a drilling look-up on records
        // that finds nothing.
        EXPECT_EQ(time, c.timeMoves ? At(Base::Job, c.now - c.lag) : now);
        if (c.match >= 0) {
            EXPECT_EQ(depth, DepthOf(c.match));
            EXPECT_EQ(state, StateOf(c.match));
        } else if (c.match == kAdded) {
            // The added record has state 1, and the look-up reports that same depth and state.
            EXPECT_EQ(depth, kHoleDepth);
            EXPECT_EQ(state, 1);
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].Time, At(Base::Job, c.now - c.lag));
            EXPECT_EQ(records[0].Depth, kHoleDepth);
            EXPECT_EQ(records[0].State, 1);
        } else {
            // A failed look-up sets state 2; depth is 0 while drilling and otherwise keeps the
            // caller's 9.
            EXPECT_EQ(depth, drilling ? 0.0f : kCallerDepth);
            EXPECT_EQ(state, 2);
        }
        // Only the drilling-on-empty case may change the list's size.
        if (c.match != kAdded) {
            EXPECT_EQ(records.size(), c.records.size());
        }
    }
}

// Repeated here because the Epoch cases above reach times before 1899-12-30 only through Shift.
TEST(DepthMatching, ShiftCrossesTheEpochBackwards)
{
    // Day 0 at 03:00 less six hours is day -1 at 21:00, held as -1.875.
    const KoraDateTime t = DepthRecords::Shift(KoraDateTime{0.125, KoraDateTime::Valid}, 6 * 3600.0);
    EXPECT_NEAR(t.m_dt, -1.875, 1e-12);
    EXPECT_EQ(t.Format("%Y-%m-%d %H:%M"), QStringLiteral("1899-12-29 21:00"));
}
