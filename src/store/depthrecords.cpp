/*
 * Stores depth records in a fixed-record file and finds the record whose time lies nearest a given
 * time. Times are KoraDateTime day counts, put on a continuous day line by LinearDays before any
 * distance is taken. Distances are rounded whole seconds, and of equally near records the earliest
 * listed wins. The vector lookups scan from a start index. DepthTimeIndex keeps entries sorted by
 * time and walks outward from the target. The lookups report through out-parameters and set
 * `index` to the match, so a caller passing it back resumes from there.
 */
#include "store/depthrecords.h"

#include "base/messages_files.h"
#include "store/recordfile.h"

#include <QFileInfo>
#include <algorithm>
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
    // Day -1 at 06:00 is stored as -1.25. Here whole = -1, and 2 * -1 + 1.25 = -0.75, which is
    // continuous with day 0.
    if (t.m_dt >= 0.0)
        return t.m_dt;
    const double whole = std::trunc(t.m_dt);
    return 2.0 * whole - t.m_dt;
}

KoraDateTime FromLinearDays(double days, std::int32_t status)
{
    if (days >= 0.0)
        return {days, status};
    // This is the inverse: -0.75 gives whole -1 and frac 0.25, so -1.25 is stored. An exact whole
    // day such as -2.0 is kept as is.
    const double whole = std::floor(days);
    const double frac = days - whole;
    // Day -1 at 06:00 is -1.25, the whole day carrying the sign.
    return {frac == 0.0 ? whole : whole - frac, status};
}

// Whole seconds between a record and the target; kFar for a time that can never match.
constexpr long long kFar = std::numeric_limits<long long>::max();

long long WholeSeconds(double days, double target)
{
    // Distances that are not finite, or that reach the int range in seconds, become kFar.
    const double seconds = std::fabs(days - target) * 86400.0;
    if (!std::isfinite(seconds) || seconds >= static_cast<double>(std::numeric_limits<int>::max()))
        return kFar;
    return std::llround(seconds);
}

// The best record so far: nearer wins, and of equally near ones the first listed.
struct Best {
    // The search starts at the limit, so only distances strictly below it are taken; position -1
    // means nothing has been taken yet.
    long long seconds;
    int position = -1;

    // Whether a record this far could still win.
    bool Reaches(long long d) const { return d < seconds || (d == seconds && position >= 0); }
    void Offer(long long d, int at)
    {
        // An equal distance replaces the current best only when a best exists and the new record
        // comes earlier in the list.
        if (d < seconds || (d == seconds && position >= 0 && at < position)) {
            seconds = d;
            position = at;
        }
    }
};

// Index of the record nearest to target, below limitSeconds; first of equals.
int Nearest(const std::vector<DepthData>& records, std::size_t from, double target, long long limitSeconds)
{
    Best best{limitSeconds};
    for (std::size_t i = from; i < records.size(); ++i)
        best.Offer(WholeSeconds(LinearDays(records[i].Time), target), static_cast<int>(i));
    return best.position;
}

// With no match, depth becomes 0 and state 2, and `index` is left as it was.
bool TakeMatch(std::span<const DepthData> records, int best, float& depth, int& state, int& index)
{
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
} // namespace

KoraDateTime DepthRecords::Shift(const KoraDateTime& time, double seconds)
{
    // A positive lag moves the time earlier: day 2.5 shifted by 43200 seconds becomes 2.0.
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

StoreStatus DepthRecords::Append(const QString& path, std::span<const DepthData> records)
{
    // All records are encoded into one buffer so that a single append writes them.
    ByteWriter w(kRecordSize * records.size());
    for (const DepthData& d : records)
        DepthFile::Write(w, d);
    return StoreFiles::Append(path, w.data(), kNotWritten, kNotWritten, kRecordSize);
}

qint64 DepthRecords::WholeRecordsEnd(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return 0;
    const qint64 size = info.size();
    // The file size is rounded down to whole records; a path that is not a regular file gives 0.
    return size - size % static_cast<qint64>(kRecordSize);
}

StoreStatus DepthRecords::Rewrite(const QString& path, std::span<const DepthData> records)
{
    return RewriteEncoded(path, Encode(records));
}

std::vector<std::uint8_t> DepthRecords::Encode(std::span<const DepthData> records)
{
    ByteWriter w(kRecordSize * records.size());
    for (const DepthData& d : records)
        DepthFile::Write(w, d);
    return w.take();
}

StoreStatus DepthRecords::RewriteEncoded(const QString& path, std::span<const std::uint8_t> bytes)
{
    return StoreFiles::Rewrite(path, bytes, kNotWritten);
}

StoreStatus DepthRecords::CanRewrite(const QString& path)
{
    // Any reason WriteReason returns is added as detail to the write-failure message.
    const std::optional<BilingualText> why = WriteReason(path, 0);
    if (!why)
        return StoreStatus::Ok();
    const BilingualText text = WithDetail(kNotWritten.message, *why);
    return StoreStatus::Fail(text.zh, text.en);
}

StoreStatus DepthRecords::Load(const QString& path, std::vector<DepthData>& out)
{
    return DepthFile::Load(path, out, CannotOpenStatus(path, kNotFound), kMaxFileBytes);
}

StoreStatus DepthRecords::LoadInPieces(const QString& path,
                                       const std::function<void(std::span<const DepthData>)>& piece,
                                       const ReadProgress& progress)
{
    // The vector is reused and cleared for each piece, so the callback sees only that piece's
    // records, valid only during the call.
    std::vector<DepthData> records;
    return LoadRecordFileInPieces(
        path, CannotOpenStatus(path, kNotFound), kRecordSize,
        [&](std::span<const std::uint8_t> bytes) {
            records.clear();
            DepthFile::Parse(bytes, records);
            piece(records);
        },
        kMaxFileBytes, progress);
}

std::size_t DepthRecords::Parse(std::span<const std::uint8_t> bytes, std::vector<DepthData>& out)
{
    return DepthFile::Parse(bytes, out);
}

bool DepthRecords::FindDepthAtTime(const std::vector<DepthData>& records, const KoraDateTime& time,
                                   double lagSeconds, float& depth, int& state, int& index)
{
    const double target = LinearDays(Shift(time, lagSeconds));
    // The search starts at `index`; a negative index is clamped to 0, which scans the whole list.
    const int best = Nearest(records, static_cast<std::size_t>(std::max(index, 0)), target, kMatchLimitSeconds);
    return TakeMatch(records, best, depth, state, index);
}

bool DepthRecords::FindDepthAtTime(const DepthTimeIndex& records, const KoraDateTime& time, double lagSeconds,
                                   float& depth, int& state, int& index)
{
    const double target = LinearDays(Shift(time, lagSeconds));
    // Same as the vector overload, but the sorted index finds the nearest record by walking
    // outward instead of scanning.
    const int best = records.Nearest(static_cast<std::size_t>(std::max(index, 0)), target, kMatchLimitSeconds);
    return TakeMatch(records.Records(), best, depth, state, index);
}

void DepthRecords::FindNearestDepthAtTime(std::vector<DepthData>& records, KoraDateTime& time, double lagSeconds,
                                          float& depth, int& state, int& index, int drillState, float holeDepth,
                                          const KoraDateTime& now)
{
    const KoraDateTime target = Shift(time, lagSeconds);
    // Unlike FindDepthAtTime, this always searches the whole list, with the wider
    // kNearestLimitSeconds.
    const int best = Nearest(records, 0, LinearDays(target), kNearestLimitSeconds);
    if (best >= 0) {
        depth = records[best].Depth;
        state = records[best].State;
        time = target;
        index = best;
        return;
    }
    // Without a match, the outcome depends on whether drillState is 2 and whether the list is
    // empty.
    const bool drilling = drillState == 2;
    if (!records.empty() && drilling) {
        // This branch returns without touching `time` or `index`.
        depth = 0.0f;
        state = 2;
        return;
    }
    // On an empty list while drilling, a record at now minus the lag with the hole depth and state
    // 1 is appended. Otherwise `depth` is left unchanged.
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
    // `index` becomes the list's length after any append.
    index = static_cast<int>(records.size());
}

DepthTimeIndex::DepthTimeIndex(std::span<const DepthData> records) : m_records(records)
{
    // Positions are indexes into `records`; Add drops times that are not finite, so the index can
    // hold fewer entries than records.
    m_entries.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        Add(records[i].Time, static_cast<std::int32_t>(i));
    Sort();
}

void DepthTimeIndex::Add(const KoraDateTime& time, std::int32_t position)
{
    const double days = LinearDays(time);
    if (std::isfinite(days))
        m_entries.push_back({days, position});
}

void DepthTimeIndex::Sort()
{
    // A list kept as the clock ran is in order already; positions break ties.
    const auto before = [](const Entry& a, const Entry& b) {
        // Ordering by days and then by position keeps equal times in list order, which the lookup
        // needs to find the earliest record.
        return a.days < b.days || (a.days == b.days && a.position < b.position);
    };
    // The sort is skipped when the entries are already in order.
    if (!std::is_sorted(m_entries.begin(), m_entries.end(), before))
        std::sort(m_entries.begin(), m_entries.end(), before);
}

int DepthTimeIndex::Nearest(std::size_t from, const KoraDateTime& target, long long limitSeconds) const
{
    return Nearest(from, LinearDays(target), limitSeconds);
}

int DepthTimeIndex::Nearest(std::size_t from, double target, long long limitSeconds) const
{
    // Walking away from the target on either side the whole-second distance never shrinks,
    // so each side stops at the first time that can no longer win. Records at one time are
    // one step: the first of them at `from` or later is found by its position.
    const auto earlierDay = [](const Entry& e, double days) { return e.days < days; };
    const auto laterDay = [](double days, const Entry& e) { return days < e.days; };
    const auto firstFrom = [from](auto begin, auto end) {
        return std::lower_bound(begin, end, from, [](const Entry& e, std::size_t at) {
            return static_cast<std::size_t>(e.position) < at;
        });
    };
    const auto first = m_entries.begin();
    const auto last = m_entries.end();
    // `split` is the first entry at or after the target; the forward walk covers later times and
    // the backward walk covers earlier ones.
    const auto split = std::lower_bound(first, last, target, earlierDay);
    Best best{limitSeconds};
    for (auto g = split; g != last;) {
        const long long d = WholeSeconds(g->days, target);
        // Distances only grow from here, so once one cannot win, none further on can.
        if (!best.Reaches(d))
            break;
        auto end = std::next(g);
        // The group is widened over all entries with the same time, found by binary search when
        // there is more than one.
        if (end != last && end->days == g->days)
            end = std::upper_bound(end, last, g->days, laterDay);
        // Within a group positions ascend, so this finds the first one at or after `from`. A group
        // lying wholly before `from` offers nothing, but the walk goes on.
        if (const auto pick = firstFrom(g, end); pick != end)
            best.Offer(d, pick->position);
        g = end;
    }
    for (auto g = split; g != first;) {
        const double days = std::prev(g)->days;
        const long long d = WholeSeconds(days, target);
        if (!best.Reaches(d))
            break;
        auto begin = std::prev(g);
        // Walking backwards, the group's first entry is found by searching for its time from the
        // front.
        if (begin != first && std::prev(begin)->days == days)
            begin = std::lower_bound(first, begin, days, earlierDay);
        if (const auto pick = firstFrom(begin, g); pick != g)
            best.Offer(d, pick->position);
        g = begin;
    }
    return best.position;
}
