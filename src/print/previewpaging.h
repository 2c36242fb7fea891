#pragma once
// Page counts, button rules and page sizes of the print preview: list mode pages
// the decoded-data table (34 rows, then 35 a page), gamma mode one strip.
#include "base/records.h"

#include <vector>

namespace PreviewPaging {

constexpr int kFirstPageRows = 34;
constexpr int kLaterPageRows = 35;
constexpr int kGammaPageRows = 50;
constexpr int kPageWidthMm = 210;
constexpr int kPageHeightMm = 297;

// 0..34 records give 1 page, 35..69 give 2, ...
int ListPageCount(int records);
// Gamma mode: 1 page below 50 rows, then one more for every 50 begun.
int GammaPageCount(int rows);
// Whether rows remain after `page` (next and last stay enabled).
bool RowsRemainAfter(int rows, int page, bool gamma);
// The go-to dialog's choice: above the count the last page, 0 or below the first.
int ClampGotoPage(int typed, int pageCount);
// Whether go to, next and last start enabled.
inline bool ForwardEnabled(int rows) { return rows > kFirstPageRows; }

// The depth a gamma record is printed at: measured or vertical.
float PrintDepth(const GammaData& record, bool byMd);

// A print depth beyond the well's limit is a damaged record, not a log to cut into pages.
using ::kWellLimitM;

// The print set's least and greatest depth, whatever order the records are in.
enum class RangeCheck { Ok, Empty, NotFinite, BeyondWell };
struct DepthRange {
    RangeCheck Check = RangeCheck::Empty;
    float Least = 0.0f;
    float Greatest = 0.0f;
    float Farthest = 0.0f; // BeyondWell: the depth farthest from the surface
};
DepthRange RangeOf(const std::vector<GammaData>& print, bool byMd);

// What the gamma print settings command computes for the job: the start depth,
// the least depth less its whole metres mod 10 (fraction kept), and the span
// from it to the greatest depth in whole metres. Zero for a range not Ok.
struct GammaJobSpan {
    float Start = 0.0f;
    int Count = 0; // nCount
};
GammaJobSpan GammaSpan(const std::vector<GammaData>& print, bool byMd);

// The strip: whole metres from the least depth's decade to the one after the
// greatest depth's, and its length in millimetres (span x 1/N x 1000 + 47).
// Empty (length 0) for a range not Ok.
struct GammaStrip {
    int StartMetre = 0;
    int EndMetre = 0;
    double LengthMm = 0.0;
};
GammaStrip StripOf(const std::vector<GammaData>& print, bool byMd, float scaleInv);

// Wheel delta a line scrolls: 120 / lines a notch; 0 lines, no scrolling.
inline int WheelStep(int lines) { return lines > 0 ? 120 / lines : 0; }

// Whole device pixels of a length in millimetres at `dpi` (integer arithmetic).
int MmToPixels(int dpi, int mm);

} // namespace PreviewPaging
