/*
 * Validates the two kinds of depth entry and writes depths into the multi-point table.
 * AssignTripDepths refuses exactly what CheckAutoDepth refuses, then steps down from the start
 * depth. SetPointDepth changes a single marked record.
 */
#include "probe/histodepth.h"

#include <algorithm>

BilingualText CheckPointDepth(double depth)
{
    if (depth < 0)
        return {QStringLiteral("测深值不能为负，请重新输入!"), QStringLiteral("Depth value cannot be negative, please re-enter!")};
    return {};
}

BilingualText CheckAutoDepth(double startDepth, double segment)
{
    if (startDepth < 0)
        return CheckPointDepth(startDepth);
    if (segment < 0)
        return {QStringLiteral("段长不能为负，请重新输入!"), QStringLiteral("Length value cannot be negative, please re-enter!")};
    // A start of 2000 with a segment of 30 passes; a start of 20 with a segment of 30 is refused.
    if (startDepth < segment)
        return {QStringLiteral("段长不能大于起始井深，请重新输入!"),
                QStringLiteral("Segment length  cannot greater than the initial depth, please re-enter!")};
    return {};
}

bool AssignTripDepths(FixedTable<HistoRecord>& points, int count, bool normalOrder, double startDepth,
                      double segment)
{
    if (!CheckAutoDepth(startDepth, segment).zh.isEmpty())
        return false;
    // Bounded by the table's size, so a larger count touches only existing records.
    const int n = std::min(count, static_cast<int>(points.Size()));
    for (int k = 0; k < n; ++k) {
        HistoRecord* rec = points.At(static_cast<std::size_t>(normalOrder ? k : n - 1 - k));
        // With start 2000 and segment 30: k = 0 gives 2000, k = 1 gives 1970, and so on, held at 0
        // once k times segment passes the start.
        rec->Depth = std::max(0.0, startDepth - k * segment);
    }
    return true;
}

bool SetPointDepth(FixedTable<HistoRecord>& points, int a, double depth)
{
    // A negative index is refused before it is cast to size_t.
    HistoRecord* rec = a < 0 ? nullptr : points.At(static_cast<std::size_t>(a));
    if (!rec || rec->Selected == 0 || !CheckPointDepth(depth).zh.isEmpty())
        return false;
    rec->Depth = depth;
    return true;
}
