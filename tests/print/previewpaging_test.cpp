// Page counts, button rules and strip sizes of the print preview.
#include "print/previewpaging.h"
#include "print/printjob.h"

#include <gtest/gtest.h>

namespace {

// A valid record at measured depth md and vertical depth tvd.
GammaData At(float md, float tvd = 0.0f)
{
    GammaData d;
    d.Validate = 1;
    d.Depth = md;
    d.TVD = tvd;
    return d;
}

TEST(PreviewPaging, ListPagesHold34RowsThen35)
{
    // The first page takes 34 rows and each later one 35: 69 = 34 + 35 fills two pages, 104 = 34 +
    // 70 fills three, and no records still give one page.
    const struct {
        int records;
        int pages;
    } cases[] = {{0, 1}, {34, 1}, {35, 2}, {69, 2}, {70, 3}, {104, 3}, {105, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(PreviewPaging::ListPageCount(c.records), c.pages) << c.records;
}

TEST(PreviewPaging, NextAndLastStayWhileRowsRemain)
{
    // 105 records: page 3 leaves one row for page 4, page 4 none.
    EXPECT_TRUE(PreviewPaging::RowsRemainAfter(105, 2, false));
    // Three pages hold 34 + 35 + 35 = 104 rows, leaving the 105th for page 4.
    EXPECT_TRUE(PreviewPaging::RowsRemainAfter(105, 3, false));
    EXPECT_FALSE(PreviewPaging::RowsRemainAfter(105, 4, false));
    // Gamma pages hold 50 rows each.
    EXPECT_TRUE(PreviewPaging::RowsRemainAfter(101, 2, true));
    // Two gamma pages hold exactly 100 rows, so 100 leaves none while 101 leaves one.
    EXPECT_FALSE(PreviewPaging::RowsRemainAfter(100, 2, true));
    EXPECT_FALSE(PreviewPaging::ForwardEnabled(34));
    EXPECT_TRUE(PreviewPaging::ForwardEnabled(35));
}

TEST(PreviewPaging, GammaPagesAndTheGoToClamp)
{
    const struct {
        int rows;
        int pages;
    } cases[] = {{0, 1}, {49, 1}, {50, 1}, {51, 2}, {100, 2}, {101, 3}};
    // At 50 rows a page, 50 still fits one page and 51 needs a second.
    for (const auto& c : cases)
        EXPECT_EQ(PreviewPaging::GammaPageCount(c.rows), c.pages) << c.rows;
    // Page numbers above the count clamp to the last page; zero and negative ones clamp to page 1.
    EXPECT_EQ(PreviewPaging::ClampGotoPage(9, 5), 5);
    EXPECT_EQ(PreviewPaging::ClampGotoPage(0, 5), 1);
    EXPECT_EQ(PreviewPaging::ClampGotoPage(-3, 5), 1);
    EXPECT_EQ(PreviewPaging::ClampGotoPage(3, 5), 3);
}

TEST(PreviewPaging, GammaSpanAndStripFollowTheDecades)
{
    const std::vector<GammaData> set{At(1234.5f, 1200.0f), At(1300.0f, 1250.0f), At(1456.2f, 1401.0f)};
    const auto span = PreviewPaging::GammaSpan(set, true);
    // The least depth 1234.5 goes down to its decade, 1230, keeping its .5; 1456.2 − 1230.5 =
    // 225.7, and Count is 225.
    EXPECT_FLOAT_EQ(span.Start, 1230.5f); // the fraction kept
    EXPECT_EQ(span.Count, 225);
    const auto strip = PreviewPaging::StripOf(set, true, 1.0f / 500.0f);
    // The strip runs from the decade below the least depth to the one above the greatest: 230 m at
    // 1:500 are 460 mm, and the expected length is 47 mm more.
    EXPECT_EQ(strip.StartMetre, 1230);
    EXPECT_EQ(strip.EndMetre, 1460);
    EXPECT_NEAR(strip.LengthMm, 507.0, 1e-3);
    // By vertical depth: 1200 .. 1401 -> 1200 .. 1410.
    const auto tvd = PreviewPaging::StripOf(set, false, 1.0f / 500.0f);
    EXPECT_EQ(tvd.StartMetre, 1200);
    EXPECT_EQ(tvd.EndMetre, 1410);
    // A last depth on a decade still reaches the next one.
    EXPECT_EQ(PreviewPaging::StripOf({At(1230.4f), At(1460.0f)}, true, 0.002f).EndMetre, 1470);
    // No records give a strip of no length.
    EXPECT_EQ(PreviewPaging::StripOf({}, true, 0.002f).LengthMm, 0.0);
    // The least and the greatest depth, in whatever order the records come.
    const std::vector<GammaData> reversed{At(1456.2f, 1401.0f), At(1234.5f, 1200.0f), At(1300.0f, 1250.0f)};
    // The same records reordered give the same span and strip, so neither takes the first or last
    // record as the extremes.
    EXPECT_EQ(PreviewPaging::GammaSpan(reversed, true).Count, 225);
    EXPECT_FLOAT_EQ(PreviewPaging::GammaSpan(reversed, true).Start, 1230.5f);
    EXPECT_EQ(PreviewPaging::StripOf(reversed, true, 0.002f).StartMetre, 1230);
    EXPECT_EQ(PreviewPaging::StripOf(reversed, false, 0.002f).EndMetre, 1410);
}

TEST(PreviewPaging, PagePixelsTruncate)
{
    // Pixels are dpi × mm / 25.4 truncated: 96 × 210 / 25.4 = 793.7 gives 793, and 600 × 297 /
    // 25.4 = 7015.7 gives 7015.
    EXPECT_EQ(PreviewPaging::MmToPixels(96, 210), 793);
    EXPECT_EQ(PreviewPaging::MmToPixels(96, 297), 1122);
    EXPECT_EQ(PreviewPaging::MmToPixels(600, 297), 7015);
    // PrintJob's size is pinned at 288 bytes.
    EXPECT_EQ(sizeof(PrintJob), 288u);
}

} // namespace
