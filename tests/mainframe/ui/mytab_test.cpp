// The survey panel drawn below the tab strip: rows at their places, white
// without a packet type, and the rows offered to scripts.
#include "mainframe/ui/mytab.h"
#include "kora/koraapp.h"

#include <gtest/gtest.h>

namespace {

int InkIn(const QImage& img, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < std::min(y1, img.height()); ++y)
        for (int x = x0; x < std::min(x1, img.width()); ++x)
            n += qGray(img.pixel(x, y)) < 128;
    return n;
}

TEST(SurveyPanelTab, DrawsTheRowsOfThePacketType)
{
    CKoraApp app;
    app.m_nLanguage = 1;
    CMyTab tab(app);
    tab.resize(320, 420);
    SurveyRecord r;
    r.Axes = {0.1, -0.2, 0.3, 0.4, 0.5, 0.6};

    app.m_nRealTimeType = 2;
    tab.DrawSurveyData(0, &r); // m_bHasData not set: nothing
    EXPECT_TRUE(tab.Panel().isNull());

    tab.m_bHasData = 1;
    tab.DrawSurveyData(0, &r);
    const QImage& img = tab.Panel();
    ASSERT_FALSE(img.isNull());
    for (int k = 0; k < 15; ++k) { // 15 rows of 20 px: ink in the label and the value column
        EXPECT_GT(InkIn(img, 0, 20 * k, 140, 20 * k + 20), 0) << k;
        EXPECT_GT(InkIn(img, 150, 20 * k, 320, 20 * k + 20), 0) << k;
    }
    EXPECT_EQ(InkIn(img, 0, 20 * 15, 320, 420), 0);
    const QStringList rows = tab.DumpRows();
    ASSERT_EQ(rows.size(), 15);
    EXPECT_EQ(rows[8], QStringLiteral("Gy：\t-0.2000"));

    app.m_nRealTimeType = -1; // no packet yet: a white panel
    tab.DrawSurveyData(0, &r);
    EXPECT_EQ(InkIn(tab.Panel(), 0, 0, 320, 420), 0);
    EXPECT_TRUE(tab.DumpRows().isEmpty());
}

} // namespace
