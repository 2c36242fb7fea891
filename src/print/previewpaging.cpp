#include "print/previewpaging.h"

namespace PreviewPaging {

namespace {

// 1 + (n - first) / each, plus one for a remainder: truncating division, as the
// page arithmetic has always been done.
int PagesAfterFirst(int n, int first, int each)
{
    const int beyond = n - first;
    return 1 + beyond / each + (beyond % each > 0 ? 1 : 0);
}

int WholeMetresMod10(float depth) { return static_cast<int>(depth) % 10; }

} // namespace

int ListPageCount(int records) { return PagesAfterFirst(records, kFirstPageRows, kLaterPageRows); }

int GammaPageCount(int rows) { return rows < kGammaPageRows ? 1 : PagesAfterFirst(rows, kGammaPageRows, kGammaPageRows); }

bool RowsRemainAfter(int rows, int page, bool gamma)
{
    const int first = gamma ? kGammaPageRows : kFirstPageRows;
    const int later = gamma ? kGammaPageRows : kLaterPageRows;
    return rows - (first + later * (page - 1)) > 0;
}

int ClampGotoPage(int typed, int pageCount)
{
    if (typed > pageCount)
        return pageCount;
    return typed <= 0 ? 1 : typed;
}

float PrintDepth(const GammaData& record, bool byMd) { return byMd ? record.Depth : record.TVD; }

GammaJobSpan GammaSpan(const std::vector<GammaData>& print, bool byMd)
{
    if (print.empty())
        return {};
    const float first = PrintDepth(print.front(), byMd);
    const float last = PrintDepth(print.back(), byMd);
    GammaJobSpan span;
    span.Start = first - static_cast<float>(WholeMetresMod10(first));
    span.Count = static_cast<int>(last - span.Start);
    return span;
}

GammaStrip StripOf(const std::vector<GammaData>& print, bool byMd, float scaleInv)
{
    if (print.empty())
        return {};
    const float first = PrintDepth(print.front(), byMd);
    const float last = PrintDepth(print.back(), byMd);
    GammaStrip strip;
    strip.StartMetre = static_cast<int>(first - static_cast<float>(WholeMetresMod10(first)));
    strip.EndMetre = static_cast<int>(last + 10.0f - static_cast<float>(WholeMetresMod10(last)));
    strip.LengthMm =
        static_cast<double>(static_cast<float>(strip.EndMetre - strip.StartMetre) * scaleInv * 1000.0f + 47.0f);
    return strip;
}

int MmToPixels(int dpi, int mm) { return static_cast<int>(static_cast<long long>(dpi) * mm * 10 / 254); }

} // namespace PreviewPaging
