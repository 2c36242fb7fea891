#include "store/depthrecords.h"

#include "store/recordfile.h"

#include <cmath>
#include <limits>

namespace {
using DepthFile = FixedRecordFile<DepthRecordLayout>;

const StoreStatus kNotWritten = StoreStatus::Fail(QStringLiteral("写深度文件失败!"),
                                                  QStringLiteral("Can not write the depth data file!"));
const StoreStatus kNotFound =
    StoreStatus::Fail(QStringLiteral("没有找到深度文件!"), QStringLiteral("Can not find the depth data file!"));

// Before 1899-12-30 the day count holds the time of day as a positive fraction of a
// negative day; this is the plain continuous day number.
double LinearDays(const KoraDateTime& t)
{
    if (t.m_dt >= 0.0)
        return t.m_dt;
    const double whole = std::trunc(t.m_dt);
    return 2.0 * whole - t.m_dt;
}

KoraDateTime FromLinearDays(double days, std::int32_t status)
{
    if (days >= 0.0)
        return {days, status};
    const double whole = std::floor(days);
    const double frac = days - whole;
    // Day -1 at 06:00 is -1.25, the whole day carrying the sign.
    return {frac == 0.0 ? whole : whole - frac, status};
}

// Index of the record nearest to target, below limitSeconds; first of equals.
int Nearest(const std::vector<DepthData>& records, std::size_t from, double target, long long limitSeconds)
{
    int best = -1;
    for (std::size_t i = from; i < records.size(); ++i) {
        const double seconds = std::fabs(LinearDays(records[i].Time) - target) * 86400.0;
        if (!std::isfinite(seconds) || seconds >= static_cast<double>(std::numeric_limits<int>::max()))
            continue;
        const long long d = std::llround(seconds);
        if (d < limitSeconds) {
            best = static_cast<int>(i);
            limitSeconds = d;
        }
    }
    return best;
}
} // namespace

KoraDateTime DepthRecords::Shift(const KoraDateTime& time, double seconds)
{
    return FromLinearDays(LinearDays(time) - seconds / 86400.0, time.m_status);
}

std::vector<std::uint8_t> DepthRecords::Encode(const DepthData& record)
{
    return DepthFile::Encode(record);
}

StoreStatus DepthRecords::Append(const QString& path, const DepthData& record)
{
    return DepthFile::Append(path, record, kNotWritten, kNotWritten);
}

StoreStatus DepthRecords::Load(const QString& path, std::vector<DepthData>& out)
{
    return DepthFile::Load(path, out, kNotFound);
}

std::size_t DepthRecords::Parse(std::span<const std::uint8_t> bytes, std::vector<DepthData>& out)
{
    return DepthFile::Parse(bytes, out);
}

bool DepthRecords::FindDepthAtTime(const std::vector<DepthData>& records, const KoraDateTime& time,
                                   double lagSeconds, float& depth, int& state, int& index)
{
    const double target = LinearDays(Shift(time, lagSeconds));
    const int best = Nearest(records, static_cast<std::size_t>(std::max(index, 0)), target, kMatchLimitSeconds);
    if (best < 0) {
        depth = 0.0f;
        state = 2;
        return false;
    }
    depth = records[best].Depth;
    state = records[best].State;
    index = best;
    return true;
}

void DepthRecords::FindNearestDepthAtTime(std::vector<DepthData>& records, KoraDateTime& time, double lagSeconds,
                                          float& depth, int& state, int& index, int drillState, float holeDepth,
                                          const KoraDateTime& now)
{
    const KoraDateTime target = Shift(time, lagSeconds);
    const int best = Nearest(records, 0, LinearDays(target), kNearestLimitSeconds);
    if (best >= 0) {
        depth = records[best].Depth;
        state = records[best].State;
        time = target;
        index = best;
        return;
    }
    const bool drilling = drillState == 2;
    if (!records.empty() && drilling) {
        depth = 0.0f;
        state = 2;
        return;
    }
    if (drilling) {
        depth = holeDepth;
        DepthData d;
        d.Time = Shift(now, lagSeconds);
        d.Depth = holeDepth;
        d.State = 1;
        records.push_back(d);
    }
    state = drilling ? 1 : 2;
    time = target;
    index = static_cast<int>(records.size());
}
