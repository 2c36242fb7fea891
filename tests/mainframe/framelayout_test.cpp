// Pane proportions of the main frame: truncated products of the client size,
// the last column taking what is left after the bars between shown columns.
#include "mainframe/applook.h"
#include "mainframe/framelayout.h"
#include "mainframe/gammarecords.h"

#include <QSettings>
#include <gtest/gtest.h>

// Checks the main frame's pane sizes and two small stores: top column widths for each view mode,
// the top row and gamma column heights, the saved application look, and the conversion of gamma
// table rows into records. Widths are truncated fractions of the client width, and the last column
// takes the remainder.
TEST(FrameLayout, ColumnsFollowTheViewMode)
{
    const int bar = 4;
    for (int w : {1600, 1366, 1023, 801, 10}) {
        SCOPED_TRACE(w);
        // The dial view shows only two columns: 65% truncated, then the rest less one bar, never
        // below zero.
        const int dial = static_cast<int>(w * 0.65);
        EXPECT_EQ(TopColumnWidths(kDialViewMode, w, bar),
                  (std::array<int, 4>{0, 0, dial, std::max(0, w - dial - bar)}));
        const int c0 = static_cast<int>(w * 0.06), c1 = static_cast<int>(w * 0.27),
                  c2 = static_cast<int>(w * 0.4);
        // Only columns of nonzero width cost a bar. At width 10 the first column is 0 and the
        // others are 2 and 4, so there are two bars and the last column is max(0, 10 - 6 - 8) = 0.
        const int shownBars = (c0 > 0) + (c1 > 0) + (c2 > 0);
        EXPECT_EQ(TopColumnWidths(kGammaViewMode, w, bar),
                  (std::array<int, 4>{c0, c1, c2, std::max(0, w - c0 - c1 - c2 - shownBars * bar)}));
    }
    // At 1600, 96 + 432 + 640 plus three bars of 4 leaves 420.
    EXPECT_EQ(TopColumnWidths(kGammaViewMode, 1600, 4), (std::array<int, 4>{96, 432, 640, 420}));
}

TEST(FrameLayout, TopRowTakesSevenTenthsOfTheHeightAtLeastTwo)
{
    const struct {
        int h, row;
    } cases[] = {{900, 630}, {757, 529}, {3, 2}, {0, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(TopRowHeight(c.h), c.row) << c.h;
    EXPECT_EQ(GammaColumnHeights(1600), (std::array<int, 2>{130, 910}));
}

TEST(ApplicationLook, StoredValueIsKeptEvenWhenItNamesNoLook)
{
    // Clearing the stored key first makes the default the expected read.
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("my Application2"),
              QStringLiteral("BCGP AppWizard-Generated Applications"))
        .remove(QStringLiteral("ApplicationLook"));
    EXPECT_EQ(LoadApplicationLook(), kDefaultApplicationLook);
    // Any id is stored and read back unchanged, including ids that name no look.
    for (int id : {32826, 32829, 40000, 0}) {
        SaveApplicationLook(id);
        EXPECT_EQ(LoadApplicationLook(), id);
    }
    EXPECT_FALSE(IsApplicationLook(32825));
    EXPECT_TRUE(IsApplicationLook(32826));
    EXPECT_TRUE(IsApplicationLook(32830));
    EXPECT_FALSE(IsApplicationLook(32831));
}

TEST(GammaRecords, TableRowsBecomeRecords)
{
    const struct {
        const char* state;
        float sample;
        int wantState, wantSample;
    } cases[] = {{"钻进", 16.9f, 1, 16}, {" 非钻进", 12.0f, 2, 12}, {"", 0.5f, 2, 0}};
    for (const auto& c : cases) {
        GammaDecodeData row;
        row.Time = KoraDateTime::FromParts(2011, 3, 5, 14, 7, 9);
        row.Depth = 1502.25f;
        row.Cnt = 40.5f;
        row.API = 81.0f;
        row.Sample = c.sample;
        row.State = QString::fromUtf8(c.state);
        row.Validate = 1;
        const GammaData record = GammaDataFromRow(row);
        EXPECT_EQ(record.State, c.wantState) << c.state;
        EXPECT_EQ(record.Sample, c.wantSample) << c.state;
        EXPECT_EQ(record.Time, row.Time);
        EXPECT_EQ(record.Depth, row.Depth);
        EXPECT_EQ(record.Cnt, row.Cnt);
        EXPECT_EQ(record.API, row.API);
        EXPECT_EQ(record.Validate, 1);
    }
}
