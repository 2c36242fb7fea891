/*
 * Computes page counts, navigation limits, depth ranges and strip sizes for the print preview from
 * record and row counts, without painting anything. RangeOf is the shared depth check: GammaSpan
 * and StripOf return zeroed results unless it reports Ok.
 */
#include "print/previewpaging.h"

#include <algorithm>
#include <cmath>

namespace PreviewPaging {

namespace {

// 1 + (n - first) / each, plus one for a remainder: truncating division, as the
// page arithmetic has always been done.
int PagesAfterFirst(int n, int first, int each)
{
    const int beyond = n - first;
    // When n is below first, the negative remainder adds nothing, so 0 records give 1 page. For
    // example, 35 gives 1+0+1=2, 69 gives 1+1+0=2 and 70 gives 3.
    return 1 + beyond / each + (beyond % each > 0 ? 1 : 0);
}

int WholeMetresMod10(float depth) { return static_cast<int>(depth) % 10; }

} // namespace

int ListPageCount(int records) { return PagesAfterFirst(records, kFirstPageRows, kLaterPageRows); }

// At 50 rows beyond is 0, giving 1 page; 99 rows give 1+0+1=2 and 101 give 1+1+1=3.
int GammaPageCount(int rows) { return rows < kGammaPageRows ? 1 : PagesAfterFirst(rows, kGammaPageRows, kGammaPageRows); }

bool RowsRemainAfter(int rows, int page, bool gamma)
{
    const int first = gamma ? kGammaPageRows : kFirstPageRows;
    const int later = gamma ? kGammaPageRows : kLaterPageRows;
    // Pages 1 to p have shown first + later*(p-1) rows. With 70 list rows on page 2, 70-69=1 row
    // remains, so forward stays enabled.
    return rows - (first + later * (page - 1)) > 0;
}

int ClampGotoPage(int typed, int pageCount)
{
    if (typed > pageCount)
        return pageCount;
    return typed <= 0 ? 1 : typed;
}

float PrintDepth(const GammaData& record, bool byMd) { return byMd ? record.Depth : record.TVD; }

DepthRange RangeOf(const std::vector<GammaData>& print, bool byMd)
{
    DepthRange range;
    if (print.empty())
        return range;
    // Seeding from the first record keeps an all-negative set from being compared against zero.
    range.Least = range.Greatest = PrintDepth(print.front(), byMd);
    for (const GammaData& r : print) {
        const float d = PrintDepth(r, byMd);
        // The scan stops at the first non-finite depth, so Least and Greatest then cover only the
        // records before it.
        if (!std::isfinite(d)) {
            range.Check = RangeCheck::NotFinite;
            return range;
        }
        range.Least = std::min(range.Least, d);
        range.Greatest = std::max(range.Greatest, d);
    }
    // Whichever extreme has the larger magnitude: -30 and 20 give -30.
    range.Farthest = -range.Least > range.Greatest ? range.Least : range.Greatest;
    range.Check =
        std::abs(static_cast<double>(range.Farthest)) > kWellLimitM ? RangeCheck::BeyondWell : RangeCheck::Ok;
    return range;
}

GammaJobSpan GammaSpan(const std::vector<GammaData>& print, bool byMd)
{
    const DepthRange range = RangeOf(print, byMd);
    if (range.Check != RangeCheck::Ok)
        return {};
    GammaJobSpan span;
    // Only the whole metres' remainder is removed, and the fraction is kept. For example, 1234.5
    // becomes 1230.5, while -7.5 has remainder -7 and becomes -0.5.
    span.Start = range.Least - static_cast<float>(WholeMetresMod10(range.Least));
    // Truncated toward zero: 1300.2 - 1230.5 = 69.7 gives 69.
    span.Count = static_cast<int>(range.Greatest - span.Start);
    return span;
}

GammaStrip StripOf(const std::vector<GammaData>& print, bool byMd, float scaleInv)
{
    const DepthRange range = RangeOf(print, byMd);
    if (range.Check != RangeCheck::Ok)
        return {};
    // Decades by floor, so that a depth above the surface still lies inside the strip.
    GammaStrip strip;
    // For example, 1234.5 starts at 1230 and -7.5 at -10; a greatest depth of 1300.2 ends at 1310.
    strip.StartMetre = static_cast<int>(std::floor(range.Least / 10.0) * 10.0);
    strip.EndMetre = static_cast<int>(std::floor(range.Greatest / 10.0) * 10.0 + 10.0);
    // At 1/N = 0.002, an 80 m span gives 80 × 0.002 × 1000 + 47 = 207 mm.
    strip.LengthMm = static_cast<double>(
        static_cast<float>(strip.EndMetre - strip.StartMetre) * scaleInv * 1000.0f + 47.0f);
    return strip;
}

// The 64-bit product keeps large inputs from overflowing. For example, 300 dpi and 297 mm give
// 891000 / 254 = 3507 pixels.
int MmToPixels(int dpi, int mm) { return static_cast<int>(static_cast<long long>(dpi) * mm * 10 / 254); }

} // namespace PreviewPaging
