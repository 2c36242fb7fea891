// The merge of gamma records with depth records, the vertical depth along the
// stations, the validity filter and the depth smoothing.
#include "gamma/gammahistfile.h"
#include "gamma/gammamerge.h"
#include "kora/koraapp.h"
#include "store/depthrecords.h"
#include "store/siderecords.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

// Times are kept in days, so seconds become day fractions through this constant; kT0 is the base
// every test time is measured from.
constexpr double kDay = 86400.0;
const KoraDateTime kT0{46000.25, 0};

KoraDateTime At(double seconds)
{
    return {kT0.m_dt + seconds / kDay, 0};
}

// Builds a depth record whose TVD is half its MD, so a TVD taken from the depth record differs
// from one that only copies the MD.
DepthData Depth(double seconds, float md, int state = 1)
{
    DepthData d;
    d.Time = At(seconds);
    d.Depth = md;
    d.TVD = md * 0.5f;
    d.State = state;
    return d;
}

// Builds a valid gamma record with state 3, so a State the merge did not set still reads 3.
GammaData Gamma(double seconds)
{
    GammaData g;
    g.Validate = 1;
    g.Time = At(seconds);
    g.State = 3;
    g.Cnt = 50.0f;
    return g;
}

// The search as the manager's original loop: from s to the end, strictly nearer
// in rounded whole seconds below the tolerance.
struct PlainMatch {
    float md;
    int state;
    float tvd;
};
// Reference search: each gamma record scans depth records from s to the end and keeps the first
// with the smallest rounded whole-second gap under 10. So 9.4 s (rounded to 9) matches, 9.6 s
// (rounded to 10) does not, and of equal gaps the earlier wins. A match moves s there, so later
// records never look before it; no match gives MD 0, state 2, TVD 0 and leaves s.
std::vector<PlainMatch> PlainScan(const std::vector<GammaData>& gamma, const std::vector<DepthData>& depth,
                                  bool stations)
{
    std::vector<PlainMatch> out;
    std::size_t s = 0;
    for (const GammaData& g : gamma) {
        long long best = 10;
        int match = -1;
        for (std::size_t k = s; k < depth.size(); ++k) {
            const long long d = std::llround(std::fabs(g.Time.m_dt - depth[k].Time.m_dt) * kDay);
            if (d < best) {
                best = d;
                match = static_cast<int>(k);
            }
        }
        if (match < 0) {
            out.push_back({0.0f, 2, 0.0f});
            continue;
        }
        s = static_cast<std::size_t>(match);
        const DepthData& k = depth[s];
        out.push_back({k.Depth, k.State, stations ? k.TVD : k.Depth});
    }
    return out;
}

// Takes the gamma list by value so the caller's records stay as they were, runs both searches, and
// requires the three fields to be equal, not merely near.
void ExpectSameAsScan(std::vector<GammaData> gamma, const std::vector<DepthData>& depth, bool stations)
{
    const auto expected = PlainScan(gamma, depth, stations);
    MatchGammaToDepth(gamma, depth, stations);
    for (std::size_t i = 0; i < gamma.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gamma[i].Depth, expected[i].md);
        EXPECT_EQ(gamma[i].State, expected[i].state);
        EXPECT_EQ(gamma[i].TVD, expected[i].tvd);
    }
}

// Depth records at +2 s and -2.4 s both round to a 2 s gap, so the tie goes to whichever comes
// first. In the last case the record at 1 s searches only from the 100 s match on, finds nothing
// within 10 s and gets MD 0, while 104 s still matches 103 s.
TEST(GammaMerge, MatchCasesOfTheManager)
{
    struct Case {
        const char* name;
        std::vector<DepthData> depth;
        std::vector<GammaData> gamma;
        std::vector<float> md; // expected MD of each gamma record
    };
    const std::vector<Case> cases{
        {"9.4 s matches, 9.6 s does not", {Depth(0, 10.0f)}, {Gamma(9.4), Gamma(-9.6)}, {10.0f, 0.0f}},
        {"2 s and 2.4 s tie: the earlier in the file", {Depth(2, 11.0f), Depth(-2.4, 12.0f)}, {Gamma(0)}, {11.0f}},
        {"the tie the other way round", {Depth(-2.4, 12.0f), Depth(2, 11.0f)}, {Gamma(0)}, {12.0f}},
        {"matching resumes at the last match",
         {Depth(0, 1.0f), Depth(100, 2.0f), Depth(103, 3.0f)},
         {Gamma(100), Gamma(1), Gamma(104)},
         {2.0f, 0.0f, 3.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GammaData> g = c.gamma;
        MatchGammaToDepth(g, c.depth, false);
        for (std::size_t i = 0; i < g.size(); ++i) {
            EXPECT_EQ(g[i].Depth, c.md[i]);
            EXPECT_EQ(g[i].TVD, c.md[i]); // without stations TVD = MD
            // An unmatched record gets state 2; a matched one gets the state 1 of its depth
            // record.
            EXPECT_EQ(g[i].State, c.md[i] == 0.0f ? 2 : 1);
        }
        // The same cases again with stations, against the reference, where TVD comes from the
        // depth record.
        ExpectSameAsScan(c.gamma, c.depth, true);
    }
}

TEST(GammaMerge, EqualsThePlainScanOnRandomInputs)
{
    // A fixed seed keeps the rounds the same from run to run. Every third round has depth times in
    // no order, every fifth round has gamma times in no order, and stations alternate by round.
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round) {
        const bool sorted = round % 3 != 0;
        std::vector<DepthData> depth;
        double t = 0;
        for (int i = 0; i < 200; ++i) {
            // whole and half seconds give duplicates and exact ties
            t += sorted ? (rng() % 4) * 0.5 : 0.0;
            const double at = sorted ? t : (rng() % 400) * 0.5;
            depth.push_back(Depth(at, static_cast<float>(i), 1 + static_cast<int>(rng() % 2)));
        }
        std::vector<GammaData> gamma;
        double g = -20;
        for (int i = 0; i < 150; ++i) {
            g += (rng() % 5) * 0.7;
            gamma.push_back(Gamma(round % 5 == 0 ? (rng() % 400) * 0.5 : g));
        }
        SCOPED_TRACE(round);
        ExpectSameAsScan(gamma, depth, round % 2 == 0);
    }
}

// Each call builds depth records at the given MDs, sorts the stations and fills in their TVD. A
// station is read here as its MD, an angle whose cosine scales vertical travel, and a direction.
TEST(GammaMerge, StationWalk)
{
    const auto tvd = [](std::vector<CalcVeticalDepth> stations, std::vector<float> mds) {
        std::vector<DepthData> depth;
        for (float md : mds)
            depth.push_back(Depth(0, md));
        SortStations(stations);
        ComputeDepthTvd(depth, stations);
        std::vector<float> out;
        for (const DepthData& d : depth)
            out.push_back(d.TVD);
        return out;
    };
    // One vertical station at 100 m: 50 m lies at 50 m, beyond continues vertically.
    const auto vertical = tvd({{100.0f, 0.0f, 0.0f}}, {50.0f, 99.995f, 150.0f});
    EXPECT_NEAR(vertical[0], 50.0f, 1e-4);
    EXPECT_NEAR(vertical[1], 99.995f, 1e-3);
    EXPECT_NEAR(vertical[2], 150.0f, 1e-3);

    // Stations out of order are sorted first; two at one MD do not divide by zero.
    const auto twice = tvd({{200.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 0.0f}}, {150.0f, 250.0f});
    EXPECT_NEAR(twice[0], 150.0f, 1e-3);
    EXPECT_NEAR(twice[1], 250.0f, 1e-3);

    // Crossing north (359 to 1 degree) is a 2-degree turn: the same TVD as 179 to 181.
    const auto north = tvd({{100.0f, 30.0f, 359.0f}, {200.0f, 30.0f, 1.0f}}, {180.0f});
    const auto south = tvd({{100.0f, 30.0f, 179.0f}, {200.0f, 30.0f, 181.0f}}, {180.0f});
    EXPECT_NEAR(north[0], south[0], 1e-3);
    // Past the first station the path runs at about 30 degrees, so MD 180 lies the first step's
    // TVD plus 80 m x cos 30 deep. The 0.05 tolerance allows for the small 2-degree turn.
    const float straight = CKoraApp::CalcVerticalDepthStep(0.0f, 30.0f, 0.0f, 0.0f, 100.0f);
    EXPECT_NEAR(south[0], straight + 80.0f * std::cos(30.0f * 3.14159265f / 180.0f), 0.05);
}

// Records one second apart at the given MDs, all drilling. Each has count 50 unless counts are
// given, and an API twice the count, so API means follow count means.
std::vector<GammaData> AtDepths(std::vector<float> mds, std::vector<float> cps = {})
{
    std::vector<GammaData> out;
    for (std::size_t i = 0; i < mds.size(); ++i) {
        GammaData g = Gamma(static_cast<double>(i));
        g.State = 1;
        g.Depth = mds[i];
        g.Cnt = cps.empty() ? 50.0f : cps[i];
        g.API = 2.0f * g.Cnt;
        out.push_back(g);
    }
    return out;
}

// The Validate of each record, which is the mark FilterValid leaves.
std::vector<int> Marks(const std::vector<GammaData>& r)
{
    std::vector<int> out;
    for (const GammaData& g : r)
        out.push_back(g.Validate);
    return out;
}

// Marks as the cases show them: 1 valid, 2 depth out of order, 3 count spike. In the two-spikes
// case 186 stands above its neighbours 125 and 127, and 60 below its two 127s, so both get 3.
TEST(GammaFilter, Marks)
{
    struct Case {
        const char* name;
        std::vector<float> md, cps;
        std::vector<int> marks;
    };
    const std::vector<Case> cases{
        // A depth mark is cleared by the next triple in order; a count spike keeps its mark.
        {"10.05 out of order; 10.03 set back by the next triple", {10.00f, 10.05f, 10.03f, 10.08f, 10.10f}, {},
         {1, 2, 1, 1, 1}},
        {"a lone spike in rising depths", {1, 2, 3, 4, 5}, {100, 100, 160, 100, 100}, {1, 1, 3, 1, 1}},
        {"two spikes apart", {1, 2, 3, 4, 5, 6, 7}, {125, 125, 186, 127, 127, 60, 127}, {1, 1, 3, 1, 1, 3, 1}},
        {"a spike at the start of a run out of order", {1, 2, 3, 2.5f, 4}, {50, 50, 100, 50, 50}, {1, 1, 2, 2, 1}},
        {"a spike beside a depth set back", {1, 3, 2, 4, 5, 6}, {50, 50, 50, 50, 100, 50}, {1, 2, 1, 1, 3, 1}},
        {"the last tested record keeps its spike", {1, 2, 3, 4}, {50, 50, 100, 50}, {1, 1, 3, 1}},
        {"a NaN depth is out of order", {1, NAN, 3, 4}, {}, {1, 2, 2, 1}},
        {"three records: only the middle tested", {3, 2, 1}, {}, {1, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Marks(FilterValid(AtDepths(c.md, c.cps))), c.marks);
    }
    // Not drilling is dropped; one or two records are shown untested.
    std::vector<GammaData> two = AtDepths({5, 1, 3});
    two[1].State = 2;
    two[0].Validate = 0;
    // Record 1, not drilling, is dropped; of the two left nothing is tested, so record 0 keeps its
    // 0.
    EXPECT_EQ(Marks(FilterValid(two)), (std::vector<int>{0, 1}));
}

TEST(GammaSmooth, MeansOverTheDepthRun)
{
    // Each count becomes the mean over records within 0.15 m. 1.40 lies 0.20 past 1.20 and stands
    // alone, and 1.20 is 0.20 from 1.00, so record 2 averages only 20 and 30.
    std::vector<GammaData> r = AtDepths({1.00f, 1.10f, 1.20f, 1.40f}, {10, 20, 30, 40});
    SmoothByDepth(r);
    EXPECT_FLOAT_EQ(r[0].Cnt, 15.0f);        // 1.00, 1.10
    EXPECT_FLOAT_EQ(r[1].Cnt, 20.0f);        // 1.00 to 1.20
    EXPECT_FLOAT_EQ(r[2].Cnt, 25.0f);        // 1.10, 1.20
    EXPECT_FLOAT_EQ(r[3].Cnt, 40.0f);        // alone
    EXPECT_FLOAT_EQ(r[2].API, 50.0f);
    EXPECT_EQ(r[2].Depth, 1.20f);

    // A float sum divided as float: 387.4 / 4 shows as 96.9.
    std::vector<GammaData> four = AtDepths({2.00f, 2.01f, 2.02f, 2.03f}, {62.3f, 93.2f, 87.3f, 144.6f});
    SmoothByDepth(four);
    EXPECT_EQ(QString::asprintf("%.1f", four[0].Cnt), QStringLiteral("96.9"));
}

// Records packed closer than a run's limit: the mean stays that of the run,
// taken in double precision, and the work linear.
TEST(GammaSmooth, AVeryLongRunKeepsItsMean)
{
    // Two thousand records all at 5.0 m, with counts 0 to 99 repeating. The NaN depth at 1000
    // fails every comparison and so splits them into a run of 1000 with mean 49.5 and a run of 999
    // summing 49500.
    std::vector<float> mds(2000, 5.0f), cps;
    for (int i = 0; i < 2000; ++i)
        cps.push_back(static_cast<float>(i % 100));
    mds[1000] = NAN;
    std::vector<GammaData> r = AtDepths(mds, cps);
    SmoothByDepth(r);
    EXPECT_FLOAT_EQ(r[0].Cnt, 49.5f);     // records 0..999
    EXPECT_FLOAT_EQ(r[1999].Cnt, static_cast<float>(49500.0 / 999.0)); // 1001..1999
    EXPECT_EQ(r[1000].Cnt, cps[1000]);    // alone
}

// The window of each record by the plain scans up and down.
std::vector<GammaData> PlainSmooth(const std::vector<GammaData>& r)
{
    std::vector<GammaData> out = r;
    for (std::size_t j = 0; j < r.size(); ++j) {
        std::size_t lo = j, hi = j;
        if (!std::isnan(r[j].Depth)) {
            while (lo > 0 && static_cast<double>(r[j].Depth - r[lo - 1].Depth) <= 0.15)
                --lo;
            while (hi + 1 < r.size() && static_cast<double>(r[hi + 1].Depth - r[j].Depth) <= 0.15)
                ++hi;
        }
        // Values that are not finite take no part; the rest summed in float, in order.
        float c = 0, a = 0;
        int nc = 0, na = 0;
        for (std::size_t k = lo; k <= hi; ++k) {
            if (std::isfinite(r[k].Cnt))
                c += r[k].Cnt, ++nc;
            if (std::isfinite(r[k].API))
                a += r[k].API, ++na;
        }
        // A window with no finite value gives a NaN mean.
        out[j].Cnt = nc ? c / static_cast<float>(nc) : NAN;
        out[j].API = na ? a / static_cast<float>(na) : NAN;
    }
    return out;
}

// A damaged record's NaN or infinite value is left out of its neighbours' means.
TEST(GammaSmooth, LeavesValuesThatAreNotFiniteOutOfTheMeans)
{
    // The count at 1.05 is NaN and that at 1.50 infinite. The API at 1.00 is set to NaN, and at
    // 1.05, being twice a NaN count, it is NaN too. So the run 1.00 to 1.10 has counts 10 and 30
    // and the single API 60, while 1.50 stands alone with no finite count.
    std::vector<GammaData> r = AtDepths({1.00f, 1.05f, 1.10f, 1.50f}, {10, NAN, 30, INFINITY});
    r[0].API = NAN;
    SmoothByDepth(r);
    EXPECT_FLOAT_EQ(r[0].Cnt, 20.0f); // 10 and 30
    EXPECT_FLOAT_EQ(r[1].Cnt, 20.0f);
    EXPECT_FLOAT_EQ(r[2].Cnt, 20.0f);
    EXPECT_TRUE(std::isnan(r[3].Cnt)); // alone, and no number
    for (std::size_t j = 0; j < 3; ++j)
        EXPECT_FLOAT_EQ(r[j].API, 60.0f) << j; // the one finite API of the run
}

// Four depth patterns by round: small rises, jumps both ways within one metre, steps of +0.07 or
// -0.05, and values with an occasional NaN. The results must equal the reference exactly.
TEST(GammaSmooth, EqualsThePlainScansForAnyDepthPattern)
{
    std::mt19937 rng(3);
    for (int round = 0; round < 40; ++round) {
        std::vector<float> mds;
        std::vector<float> cps;
        float md = 100.0f;
        for (int i = 0; i < 300; ++i) {
            const int kind = round % 4;
            if (kind == 0)
                md += 0.01f * static_cast<float>(rng() % 10);
            else if (kind == 1)
                md = 100.0f + 0.05f * static_cast<float>(rng() % 20); // jumps both ways
            else if (kind == 2)
                md += (rng() % 2 ? 0.07f : -0.05f);
            else
                md = rng() % 50 == 0 ? NAN : 100.0f + 0.01f * static_cast<float>(rng() % 40);
            mds.push_back(md);
            cps.push_back(static_cast<float>(rng() % 200));
        }
        std::vector<GammaData> r = AtDepths(mds, cps);
        const std::vector<GammaData> expected = PlainSmooth(r);
        SmoothByDepth(r);
        for (std::size_t j = 0; j < r.size(); ++j) {
            SCOPED_TRACE(testing::Message() << round << " " << j);
            EXPECT_EQ(r[j].Cnt, expected[j].Cnt); // float sums in order, float division
            EXPECT_EQ(r[j].API, expected[j].API);
        }
    }
}

// Toggling swaps 1 and 0, turns 2 into 1 and leaves 3 as it is; each of the four validity values
// has its own mark text.
TEST(GammaMarks, ToggleAndMarkTexts)
{
    EXPECT_EQ(ToggledValidity(1), 0);
    EXPECT_EQ(ToggledValidity(0), 1);
    EXPECT_EQ(ToggledValidity(2), 1);
    EXPECT_EQ(ToggledValidity(3), 3);
    EXPECT_EQ(GammaValidityMark(0), QStringLiteral("×"));
    EXPECT_EQ(GammaValidityMark(1), QStringLiteral("  "));
    EXPECT_EQ(GammaValidityMark(2), QStringLiteral(" ！ "));
    EXPECT_EQ(GammaValidityMark(3), QStringLiteral("？"));
}

} // namespace

namespace
{

// The merge of the history manager reads Depth.dat in pieces and keeps none of it:
// it gives, field for field, what the merge of the loaded lists gives, across
// pieces, for times in order or not, with and without stations.
TEST(GammaMergeFiles, GivesWhatTheMergeOfTheLoadedListsGives)
{
    // Each round writes the three files, loads them whole and merges the lists to get the expected
    // records, then compares what MergeGammaFiles gives with them field by field.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const GammaMergeFiles files{dir.filePath(QStringLiteral("Depth.dat")),
                                dir.filePath(QStringLiteral("GammaHistData.dat")),
                                dir.filePath(QStringLiteral("ParamOfVeticalDepth.dat"))};
    std::mt19937 rng(11);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // Rounds 3 and 7 write depth times in no order, and round 2 writes gamma times in no
        // order.
        const bool sorted = round % 4 != 3;
        // Past one read piece (a megabyte) in the later rounds.
        const int depthCount = round < 4 ? 3000 : 120000;
        std::vector<DepthData> depth;
        double t = 0;
        for (int i = 0; i < depthCount; ++i) {
            t += (rng() % 4) * 0.5 + (i % 500 == 0 ? 600.0 : 0.0); // stretches no gamma time is near
            const double at = sorted ? t : (rng() % 40000) * 0.5;
            depth.push_back(
                Depth(at, 100.0f + static_cast<float>(i) * 0.01f, 1 + static_cast<int>(rng() % 2)));
        }
        std::vector<GammaData> gamma;
        double g = -20;
        for (int i = 0; i < depthCount / 8; ++i) {
            g += (rng() % 9) * 1.5;
            gamma.push_back(Gamma(round == 2 ? (rng() % 40000) * 0.5 : g));
        }
        ASSERT_TRUE(DepthRecords::Rewrite(files.depth, depth).ok);
        ASSERT_TRUE(GammaHistFile::Replace(files.gamma, gamma).ok);
        // The stations file is removed each round, so odd rounds run without one instead of
        // reusing the last round's file.
        QFile::remove(files.stations);
        if (round % 2 == 0) {
            // Even rounds create the file and append two stations out of MD order.
            ASSERT_TRUE(SideRecords::CreateVerticalDepthFile(files.stations).ok);
            for (const CalcVeticalDepth& s :
                 {CalcVeticalDepth{400.0f, 20.0f, 350.0f}, CalcVeticalDepth{150.0f, 5.0f, 10.0f}})
                ASSERT_TRUE(SideRecords::AppendSurveyStation(files.stations, s).ok);
        }

        std::vector<DepthData> loadedDepth;
        std::vector<GammaData> expected;
        std::vector<CalcVeticalDepth> stations;
        ASSERT_TRUE(DepthRecords::Load(files.depth, loadedDepth).ok);
        ASSERT_TRUE(GammaHistFile::Load(files.gamma, expected).ok);
        SideRecords::LoadSurveyStations(files.stations, stations);
        MergeGammaWithDepth(expected, loadedDepth, stations);

        const GammaMergeRun run = MergeGammaFiles(files);
        EXPECT_TRUE(run.depthStatus.ok);
        EXPECT_TRUE(run.gammaStatus.ok);
        // The stations load reports success only in the rounds that wrote the file.
        EXPECT_EQ(run.stationsStatus.ok, round % 2 == 0);
        EXPECT_EQ(run.depthRecords, depth.size());
        EXPECT_EQ(run.stations.size(), stations.size());
        ASSERT_EQ(run.gamma.size(), expected.size());
        int matched = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(run.gamma[i].Depth, expected[i].Depth) << i;
            ASSERT_EQ(run.gamma[i].TVD, expected[i].TVD) << i;
            ASSERT_EQ(run.gamma[i].State, expected[i].State) << i;
            ASSERT_EQ(run.gamma[i].Time.m_dt, expected[i].Time.m_dt) << i;
            // Counting matched records keeps the test from passing when every record went
            // unmatched.
            matched += expected[i].Depth != 0.0f;
        }
        EXPECT_GT(matched, 0);
    }
}

// Files are added one at a time. With no depth file the depth load fails and no records are
// counted; with one depth record but no gamma file the gamma load fails and no records come back.
TEST(GammaMergeFiles, MissingAndEmptyFilesAreSaidAsTheLoadersSayThem)
{
    QTemporaryDir dir;
    const GammaMergeFiles files{dir.filePath(QStringLiteral("Depth.dat")),
                                dir.filePath(QStringLiteral("GammaHistData.dat")),
                                dir.filePath(QStringLiteral("ParamOfVeticalDepth.dat"))};
    GammaMergeRun run = MergeGammaFiles(files);
    EXPECT_FALSE(run.depthStatus.ok);
    EXPECT_EQ(run.depthRecords, 0u);
    ASSERT_TRUE(DepthRecords::Rewrite(files.depth, std::vector<DepthData>{Depth(0, 10.0f)}).ok);
    run = MergeGammaFiles(files);
    EXPECT_TRUE(run.depthStatus.ok);
    EXPECT_EQ(run.depthRecords, 1u);
    EXPECT_FALSE(run.gammaStatus.ok);
    EXPECT_TRUE(run.gamma.empty());
    // Gamma at 3 s matches the depth record at 0 s, a 3-second gap, and with no stations file its
    // TVD equals its MD; 30 s finds nothing within 10 s and gets MD 0 and state 2.
    ASSERT_TRUE(GammaHistFile::Replace(files.gamma, std::vector<GammaData>{Gamma(3), Gamma(30)}).ok);
    run = MergeGammaFiles(files);
    EXPECT_FALSE(run.stationsStatus.ok); // no stations: TVD = MD
    ASSERT_EQ(run.gamma.size(), 2u);
    EXPECT_EQ(run.gamma[0].Depth, 10.0f);
    EXPECT_EQ(run.gamma[0].TVD, 10.0f);
    EXPECT_EQ(run.gamma[1].Depth, 0.0f);
    EXPECT_EQ(run.gamma[1].State, 2);
}

} // namespace
