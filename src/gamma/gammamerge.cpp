#include "gamma/gammamerge.h"

#include "gamma/gammahistfile.h"
#include "kora/koraapp.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

QString GammaValidityMark(int validity)
{
    switch (validity) {
    case kGammaInvalid:
        return QStringLiteral("×");
    case kGammaValid:
        return QStringLiteral("  ");
    case kGammaDepthOutOfOrder:
        return QStringLiteral(" ！ ");
    case kGammaCountSpike:
        return QStringLiteral("？");
    default:
        return {};
    }
}

QStringList GammaGridCells(const GammaData& g, int index, int language)
{
    QString state;
    if (g.State == 1)
        state = language == 1 ? QStringLiteral("Drilling") : QStringLiteral("钻进");
    else if (g.State == 2)
        state = language == 1 ? QStringLiteral("UnDrilling") : QStringLiteral("非钻进");
    return {GammaValidityMark(g.Validate),
            QString::number(index),
            g.Time.Format("%Y-%m-%d %H:%M:%S"),
            state,
            QString::asprintf("%.3f", g.Depth),
            QString::asprintf("%.3f", g.TVD),
            QString::asprintf("%.1f", g.Cnt),
            QString::asprintf("%.1f", g.API),
            QString::number(g.Sample)};
}

int ToggledValidity(int validity)
{
    switch (validity) {
    case kGammaValid:
        return kGammaInvalid;
    case kGammaInvalid:
    case kGammaDepthOutOfOrder:
        return kGammaValid;
    default:
        return validity;
    }
}

bool CompareStationMd(const CalcVeticalDepth& a, const CalcVeticalDepth& b)
{
    // A MD that is not a number would break the sort's ordering: it goes last.
    if (std::isnan(a.MD))
        return false;
    return std::isnan(b.MD) || a.MD < b.MD;
}

void SortStations(std::vector<CalcVeticalDepth>& stations)
{
    std::stable_sort(stations.begin(), stations.end(), CompareStationMd);
}

// --- Station walk ---

namespace {
// Azimuth change reduced to (-180, 180]: crossing north is a small turn, not a full circle.
float AzimuthStep(float from, float to)
{
    float d = std::fmod(to - from, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    else if (d <= -180.0f)
        d += 360.0f;
    return d;
}
} // namespace

StationWalk::StationWalk(std::span<const CalcVeticalDepth> sortedStations) : m_stations(sortedStations)
{
    Rates();
}

void StationWalk::Rates()
{
    m_incRate = m_aziRate = 0.0f;
    if (m_next >= m_stations.size())
        return;
    const CalcVeticalDepth& s = m_stations[m_next];
    const float dS = s.MD - m_base.MD;
    if (dS == 0.0f) // no interval: nothing to interpolate, and no division by zero
        return;
    m_incRate = (s.Inclination - m_base.Inclination) / dS;
    m_aziRate = AzimuthStep(m_base.Azimuth, s.Azimuth) / dS;
}

void StationWalk::Advance()
{
    const CalcVeticalDepth& s = m_stations[m_next];
    const float dS = s.MD - m_base.MD;
    if (dS != 0.0f)
        m_baseTvd += CKoraApp::CalcVerticalDepthStep(m_base.Inclination, m_base.Inclination + m_incRate * dS,
                                                     m_base.Azimuth, m_base.Azimuth + m_aziRate * dS, dS);
    m_base = s;
    ++m_next;
    Rates();
}

float StationWalk::TvdAtMd(float md)
{
    while (m_next < m_stations.size() && !(md < m_stations[m_next].MD - kStationMargin))
        Advance();
    const float d = md - m_base.MD;
    return m_baseTvd + CKoraApp::CalcVerticalDepthStep(m_base.Inclination, m_base.Inclination + m_incRate * d,
                                                       m_base.Azimuth, m_base.Azimuth + m_aziRate * d, d);
}

void ComputeDepthTvd(std::vector<DepthData>& depth, std::span<const CalcVeticalDepth> sortedStations)
{
    StationWalk walk(sortedStations);
    for (DepthData& d : depth)
        d.TVD = walk.TvdAtMd(d.Depth);
}

// --- Matching ---

bool GammaDepthMatcher::FindNearestDepth(int* startIndex, const KoraDateTime& time, int toleranceSeconds, float* md,
                                         int* state, float* tvd, bool stationsLoaded) const
{
    const int k = m_index.Nearest(static_cast<std::size_t>(std::max(*startIndex, 0)), time, toleranceSeconds);
    if (k < 0) {
        *md = 0.0f;
        *state = 2;
        *tvd = 0.0f;
        return false;
    }
    const DepthData& d = m_index.Records()[static_cast<std::size_t>(k)];
    *startIndex = k;
    *md = d.Depth;
    *state = d.State;
    *tvd = stationsLoaded ? d.TVD : d.Depth;
    return true;
}

void MatchGammaToDepth(std::vector<GammaData>& gamma, std::span<const DepthData> depth, bool stationsLoaded)
{
    const GammaDepthMatcher matcher(depth);
    int s = 0;
    for (GammaData& g : gamma)
        matcher.FindNearestDepth(&s, g.Time, GammaDepthMatcher::kToleranceSeconds, &g.Depth, &g.State, &g.TVD,
                                 stationsLoaded);
}

BilingualText MergeDepthEmptyText()
{
    return {QStringLiteral("井深数据为空,无法合成!"), QStringLiteral("Depth Data is Empty! Can not Merge Data")};
}

BilingualText MergeGammaEmptyText()
{
    return {QStringLiteral("Gamma数据为空,无法合成!"), QStringLiteral("Gamma Data is Empty! Can not Merge Data")};
}

void MergeGammaWithDepth(std::vector<GammaData>& gamma, std::vector<DepthData>& depth,
                         std::vector<CalcVeticalDepth>& stations)
{
    const bool stationsLoaded = !stations.empty();
    if (stationsLoaded) {
        SortStations(stations);
        ComputeDepthTvd(depth, stations);
    }
    MatchGammaToDepth(gamma, depth, stationsLoaded);
}

// --- The merge over the files ---

namespace
{
// A stage of a longer read: its own done-of-total reported as a share of the whole.
ReadProgress Stage(const ReadProgress& whole, qint64 before, qint64 size, qint64 total)
{
    return ReadProgress([&whole, before, size, total](
                            int share) { whole.Report(before + size * share / ReadProgress::kRange, total); },
                        [&whole] { return whole.Cancelled(); });
}
} // namespace

GammaMergeRun MergeGammaFiles(const GammaMergeFiles& files, const ReadProgress& progress)
{
    GammaMergeRun run;
    const qint64 gammaBytes = std::max<qint64>(QFileInfo(files.gamma).size(), 1);
    const qint64 depthBytes = std::max<qint64>(QFileInfo(files.depth).size(), 1);
    const qint64 total = gammaBytes + 2 * depthBytes;

    run.gammaStatus = GammaHistFile::Load(files.gamma, run.gamma, Stage(progress, 0, gammaBytes, total));
    run.stationsStatus = SideRecords::LoadSurveyStations(files.stations, run.stations);
    SortStations(run.stations);
    if (progress.Cancelled())
        return run;

    // First pass: the times of the depth records that some gamma record could match.
    DepthTimeIndex gammaTimes;
    gammaTimes.Reserve(run.gamma.size());
    for (std::size_t i = 0; i < run.gamma.size(); ++i)
        gammaTimes.Add(run.gamma[i].Time, static_cast<std::int32_t>(i));
    gammaTimes.Sort();
    DepthTimeIndex depthTimes;
    depthTimes.Reserve(static_cast<std::size_t>(depthBytes) /
                       DepthRecords::kRecordSize); // untouched pages cost nothing
    run.depthStatus = DepthRecords::LoadInPieces(
        files.depth,
        [&](std::span<const DepthData> piece) {
            for (const DepthData& d : piece) {
                // The whole-second distance is symmetric: no gamma time near it, no match.
                if (gammaTimes.Nearest(0, d.Time, GammaDepthMatcher::kToleranceSeconds) >= 0)
                    depthTimes.Add(d.Time, static_cast<std::int32_t>(run.depthRecords));
                ++run.depthRecords;
            }
        },
        Stage(progress, gammaBytes, depthBytes, total));
    if (!run.depthStatus || run.depthRecords == 0 || run.gamma.empty() || progress.Cancelled())
        return run;
    depthTimes.Sort();

    // The matches, as FindNearestDepth finds them: each search from the last match on.
    std::vector<std::int32_t> match(run.gamma.size(), -1);
    int s = 0;
    for (std::size_t i = 0; i < run.gamma.size(); ++i) {
        GammaData& g = run.gamma[i];
        const int k =
            depthTimes.Nearest(static_cast<std::size_t>(s), g.Time, GammaDepthMatcher::kToleranceSeconds);
        g.Depth = 0.0f;
        g.State = 2;
        g.TVD = 0.0f;
        if (k >= 0)
            s = match[i] = k;
    }
    depthTimes = DepthTimeIndex();

    // Second pass: the matched records, whose positions never go back.
    const bool stationsLoaded = !run.stations.empty();
    StationWalk walk(run.stations);
    std::size_t next = 0; // the next gamma record to fill, in order
    const auto skipUnmatched = [&] {
        while (next < match.size() && match[next] < 0)
            ++next;
    };
    skipUnmatched();
    std::size_t position = 0;
    DepthRecords::LoadInPieces(
        files.depth,
        [&](std::span<const DepthData> piece) {
            for (const DepthData& d : piece) {
                if (next >= match.size())
                    return;
                const float tvd = stationsLoaded ? walk.TvdAtMd(d.Depth) : d.Depth;
                for (; next < match.size() && match[next] == static_cast<std::int32_t>(position);
                     skipUnmatched()) {
                    GammaData& g = run.gamma[next++];
                    g.Depth = d.Depth;
                    g.State = d.State;
                    g.TVD = tvd;
                }
                ++position;
            }
        },
        Stage(progress, gammaBytes + depthBytes, depthBytes, total));
    return run;
}

// --- Filter ---

void MarkValidity(std::span<GammaData> r)
{
    constexpr float kSpike = 30.0f;
    // A count spike keeps its mark: the triple in order after it must not make it
    // valid again. A depth out of order is cleared by the next triple in order
    // (10.00, 10.05, 10.03, 10.08, 10.10: only 10.05 stays out of order).
    std::vector<char> spike(r.size(), 0);
    const auto validate = [&](std::size_t k) {
        if (!spike[k])
            r[k].Validate = kGammaValid;
    };
    for (std::size_t i = 1; i + 1 < r.size(); ++i) {
        if (r[i - 1].Depth <= r[i].Depth && r[i].Depth <= r[i + 1].Depth) {
            validate(i - 1);
            validate(i);
            validate(i + 1);
        } else {
            r[i].Validate = kGammaDepthOutOfOrder;
        }
        if (std::fabs(r[i - 1].Cnt - r[i].Cnt) >= kSpike && std::fabs(r[i].Cnt - r[i + 1].Cnt) >= kSpike
            && r[i].Validate != kGammaDepthOutOfOrder) {
            r[i].Validate = kGammaCountSpike;
            spike[i] = 1;
        }
    }
}

std::vector<GammaData> FilterValid(std::span<const GammaData> merged)
{
    std::vector<GammaData> out;
    for (const GammaData& g : merged)
        if (g.State == 1)
            out.push_back(g);
    MarkValidity(out);
    return out;
}

// --- Smoothing ---

namespace {
constexpr double kHalfWindow = 0.15;

// For each j, the first index of its run: the records just before it whose MD is not more
// than 0.15 m below MD[j] (the difference taken in float, as the records hold it). A record
// with a MD that is not a number ends every run but its own. The candidates that end a run
// are kept on a stack with rising MD, so each look-up is a binary search: O(n log n) for any
// order of depths.
template <class Further>
std::vector<std::size_t> RunStarts(const std::vector<GammaData>& r, bool forward, Further further)
{
    const std::size_t n = r.size();
    std::vector<std::size_t> edge(n);
    std::vector<std::size_t> stack; // indices; keys rising from bottom to top
    // Keys order the stopper test: a lower key stops sooner (forward a lower MD, backward
    // a higher one; NaN always).
    const auto key = [&](std::size_t k) {
        const float m = r[k].Depth;
        if (std::isnan(m))
            return -std::numeric_limits<float>::infinity();
        return forward ? m : -m;
    };
    for (std::size_t step = 0; step < n; ++step) {
        const std::size_t j = forward ? step : n - 1 - step;
        if (std::isnan(r[j].Depth)) {
            edge[j] = j;
        } else {
            // Stack keys rise; the records that stop the run form a bottom part of it.
            const auto stops = [&](std::size_t k) { return std::isnan(r[k].Depth) || further(r[j].Depth, r[k].Depth); };
            std::size_t lo = 0, hi = stack.size(); // first stack slot that does not stop
            while (lo < hi) {
                const std::size_t mid = (lo + hi) / 2;
                if (stops(stack[mid]))
                    lo = mid + 1;
                else
                    hi = mid;
            }
            if (lo == 0)
                edge[j] = forward ? 0 : n - 1;
            else
                edge[j] = forward ? stack[lo - 1] + 1 : stack[lo - 1] - 1;
        }
        while (!stack.empty() && key(stack.back()) >= key(j))
            stack.pop_back();
        stack.push_back(j);
    }
    return edge;
}

// Means over runs as float sums taken in order and divided as float. Runs up to
// kExactRun records are summed so; a longer one (records packed closer than 0.3 mm)
// takes its mean from double prefix sums, which keeps the work linear. A NaN or
// infinite value (a damaged record) is left out rather than spread over its
// neighbours; a run with no finite value gives NaN.
struct RunMeans {
    static constexpr std::size_t kExactRun = 256;
    explicit RunMeans(const std::vector<GammaData>& r, float GammaData::*field) : values(r), f(field)
    {
        sum.assign(r.size() + 1, 0.0);
        bad.assign(r.size() + 1, 0);
        for (std::size_t i = 0; i < r.size(); ++i) {
            const float v = r[i].*f;
            const bool finite = std::isfinite(v);
            sum[i + 1] = sum[i] + (finite ? v : 0.0);
            bad[i + 1] = bad[i] + (finite ? 0 : 1);
        }
    }
    float Mean(std::size_t lo, std::size_t hi) const
    {
        const std::size_t finite = hi - lo + 1 - (bad[hi + 1] - bad[lo]);
        if (finite == 0)
            return std::numeric_limits<float>::quiet_NaN();
        if (hi - lo + 1 <= kExactRun) {
            float s = 0.0f;
            for (std::size_t i = lo; i <= hi; ++i)
                if (std::isfinite(values[i].*f))
                    s += values[i].*f;
            return s / static_cast<float>(finite);
        }
        return static_cast<float>((sum[hi + 1] - sum[lo]) / static_cast<double>(finite));
    }
    const std::vector<GammaData>& values;
    float GammaData::*f;
    std::vector<double> sum;
    std::vector<std::size_t> bad;
};
} // namespace

void SmoothByDepth(std::vector<GammaData>& records)
{
    if (records.empty())
        return;
    const auto below = [](float mj, float mk) { return !(static_cast<double>(mj - mk) <= kHalfWindow); };
    const auto above = [](float mj, float mk) { return !(static_cast<double>(mk - mj) <= kHalfWindow); };
    const std::vector<std::size_t> lo = RunStarts(records, true, below);
    const std::vector<std::size_t> hi = RunStarts(records, false, above);
    const RunMeans cps(records, &GammaData::Cnt);
    const RunMeans api(records, &GammaData::API);
    std::vector<GammaData> out = records;
    for (std::size_t j = 0; j < records.size(); ++j) {
        out[j].Cnt = cps.Mean(lo[j], hi[j]);
        out[j].API = api.Mean(lo[j], hi[j]);
    }
    records = std::move(out);
}
