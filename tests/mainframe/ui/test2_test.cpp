// The decoded-data pane as a window: the row limit from the list's height, the
// oldest row dropped, colours, the two tabs and what each shows, the survey
// panel kept on every paint, and the frame's messages.
#include "base/messages.h"
#include "base/paramcodes.h"
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "mainframe/ui/mytab.h"
#include "mainframe/ui/test2.h"
#include "mainframe/ui/xlistctrl.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh pane in English (language 1). Its messages go to a recorder instead of
// the screen, and its timers come from a fake clock, so a test can see which timers the pane
// started without any of them running.
class DecodedPaneView : public ::testing::Test {
protected:
    // The model, the timer source and the size are all set before OnInitialUpdate, so the lists
    // are built against this app and the first row limit is taken from this height.
    void SetUp() override
    {
        m_app.SetMessenger(&m_messages);
        m_app.m_nLanguage = 1;
        m_pane.SetModel(m_app);
        m_pane.SetTimerSource(m_timers);
        m_pane.resize(300, 120); // lists 99 px: 4 rows fit, the limit stays 4
        m_pane.OnInitialUpdate();
        m_pane.show();
    }

    // Feeds the pane one decoded value through the same message the program uses. The third field
    // is always 0.1 and the last always 0; the tests see this 0.1 come back as the "±0.05" column.
    void Decoded(int code, float value)
    {
        DecodedParam p{code, value, 0.1f, 0};
        SendKoraMessage<WM_DECODED_VALUE>(&m_pane, &p);
    }
    // Joins the first three columns of each row with '|', giving strings such as "Tilt|2.00|±0.05"
    // that the tests compare whole.
    QStringList Rows(const CXListCtrl* list) const
    {
        QStringList rows;
        for (int r = 0; r < list->GetItemCount(); ++r)
            rows << list->GetItemText(r, 0) + QLatin1Char('|') + list->GetItemText(r, 1) + QLatin1Char('|') +
                        list->GetItemText(r, 2);
        return rows;
    }

    CKoraApp m_app;
    RecordingMessenger m_messages;
    FakeTimerClock m_timers;
    CTest2 m_pane;
};

// Counts the dark pixels (grey level below 128) in the area. The area is clipped to the image, so
// a rectangle that runs past its edge counts only what is on it.
int InkIn(const QImage& img, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom() && y < img.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < img.width(); ++x)
            n += qGray(img.pixel(x, y)) < 128;
    return n;
}

TEST_F(DecodedPaneView, StartsWithTwoTabsAndBothListsHidden)
{
    ASSERT_EQ(m_pane.m_tab->count(), 2);
    EXPECT_EQ(m_pane.m_tab->tabText(0), QStringLiteral("Data List"));
    EXPECT_EQ(m_pane.m_tab->tabText(1), QStringLiteral("Survey Data"));
    EXPECT_EQ(m_pane.m_tab->objectName(), QStringLiteral("1046"));
    EXPECT_EQ(m_pane.m_listDecoded->objectName(), QStringLiteral("1154"));
    EXPECT_EQ(m_pane.m_listSurvey->objectName(), QStringLiteral("1171"));
    EXPECT_EQ(m_pane.m_listDecoded->GetColumnCount(), 3);
    EXPECT_FALSE(m_pane.m_listDecoded->isVisible());
    EXPECT_FALSE(m_pane.m_listSurvey->isVisible());
    EXPECT_EQ(m_app.m_bDecodePaneReady, 1);
    EXPECT_EQ(m_pane.m_logic->m_nRowLimit, 4);

    // A later initial update (a view swap) builds nothing again.
    Decoded(1, 1.0f);
    // The row sent just before this call must survive it; a second build would have left the list
    // empty.
    m_pane.OnInitialUpdate();
    EXPECT_EQ(m_pane.m_tab->count(), 2);
    EXPECT_EQ(m_pane.m_listDecoded->GetItemCount(), 1);
}

TEST_F(DecodedPaneView, TheFifthValueDropsTheTopRowAndATallerListHoldsMore)
{
    m_app.m_bPulseError = 1;
    for (int i = 1; i <= 5; ++i)
        Decoded(i == 5 ? 18 : 1, static_cast<float>(i));
    EXPECT_TRUE(m_pane.m_listDecoded->isVisible());
    EXPECT_EQ(Rows(m_pane.m_listDecoded), (QStringList{"Tilt|2.00|±0.05", "Tilt|3.00|±0.05", "Tilt|4.00|±0.05",
                                                        "Tilt(near)|5.00|±0.05"}));
    const XListData& data = m_pane.m_listDecoded->Data();
    for (int col = 0; col < 3; ++col) {
        EXPECT_EQ(data.Cell(0, col)->textColour, 0x000000u) << "the red row went first";
        EXPECT_EQ(data.Cell(0, col)->backColour, 0xEBE9E7u);
    }

    // Making the pane taller raises the limit to 19. Making it small again leaves 19, so 30 more
    // values still fill only 19 rows.
    m_pane.resize(300, 21 + 440 + 2 * m_pane.m_listDecoded->frameWidth());
    EXPECT_EQ(m_pane.m_logic->m_nRowLimit, 19);
    m_pane.resize(300, 120);
    EXPECT_EQ(m_pane.m_logic->m_nRowLimit, 19) << "never shrinks";
    for (int i = 0; i < 30; ++i)
        Decoded(2, 20.0f);
    EXPECT_EQ(m_pane.m_listDecoded->GetItemCount(), 19);
}

TEST_F(DecodedPaneView, ARedRowAfterAPulseErrorThenBlack)
{
    m_app.m_bPulseError = 1;
    Decoded(3, 10.0f);
    Decoded(3, 11.0f);
    const XListData& data = m_pane.m_listDecoded->Data();
    for (int col = 0; col < 3; ++col) {
        EXPECT_EQ(data.Cell(0, col)->textColour, 0xFF0000u);
        EXPECT_EQ(data.Cell(1, col)->textColour, 0x000000u);
    }
    // The stick-slip time arrives as a pointer to seconds and is listed with one decimal and its
    // own "±0.1" column.
    float seconds = 2.5f;
    SendKoraMessage<WM_STICK_SLIP_TIME>(&m_pane, &seconds);
    EXPECT_EQ(Rows(m_pane.m_listDecoded).last(), QStringLiteral("Skip-slip time|2.5|±0.1"));
}

TEST_F(DecodedPaneView, TheCurrentValuesTabRebuildsFromTheTable)
{
    // Nothing came yet: the tab shows the survey panel.
    m_pane.m_tab->setCurrentIndex(1);
    // With no value received yet, tab 1 shows the survey panel rather than the empty survey list.
    EXPECT_FALSE(m_pane.m_listSurvey->isVisible());
    m_pane.m_tab->setCurrentIndex(0);

    // The second entry has 1 in its last field and the first has 0; the survey list then draws
    // only the second row in red. The names stay as stored even though the language is English.
    m_app.m_surveyTable[0] = {QStringLiteral("井斜"), 3.14159f, 0.1f, 0};
    m_app.m_surveyTable[1] = {QStringLiteral("方位"), 120.26f, 0.2f, 1};
    m_app.m_nSurveyTableCount = 2;
    Decoded(1, 3.14159f);
    Decoded(3, 120.26f);
    m_pane.m_tab->setCurrentIndex(1);
    EXPECT_TRUE(m_pane.m_listSurvey->isVisible());
    EXPECT_FALSE(m_pane.m_listDecoded->isVisible());
    EXPECT_EQ(Rows(m_pane.m_listSurvey), (QStringList{"井斜|3.14|±0.05", "方位|120.3|±0.10"}))
        << "the stored names, in English too";
    EXPECT_EQ(m_pane.m_listSurvey->Data().Cell(1, 0)->textColour, 0xFF0000u);

    // A value while tab 1 shows is listed behind it.
    Decoded(1, 4.0f);
    EXPECT_TRUE(m_pane.m_listSurvey->isVisible());
    // Three rows: the two values from before the tab switch and this one.
    EXPECT_EQ(m_pane.m_listDecoded->GetItemCount(), 3);
    m_pane.m_tab->setCurrentIndex(0);
    EXPECT_TRUE(m_pane.m_listDecoded->isVisible());
    EXPECT_FALSE(m_pane.m_listSurvey->isVisible());

    // The clear empties both lists and hides the decoded list. Switching tabs back and forth
    // afterwards does not show it again.
    SendKoraMessage(&m_pane, WM_CLEAR_DECODED_LISTS);
    EXPECT_EQ(m_pane.m_listDecoded->GetItemCount(), 0);
    EXPECT_EQ(m_pane.m_listSurvey->GetItemCount(), 0);
    EXPECT_FALSE(m_pane.m_listDecoded->isVisible());
    m_pane.m_tab->setCurrentIndex(1);
    m_pane.m_tab->setCurrentIndex(0);
    EXPECT_FALSE(m_pane.m_listDecoded->isVisible()) << "an empty list stays hidden";
}

TEST_F(DecodedPaneView, TheSurveyTabLeavesAndReturnsAsMdData)
{
    m_pane.m_tab->setCurrentIndex(1);
    // Hiding twice leaves one tab, and showing twice leaves two, so repeated messages add or
    // remove nothing more. The tab that comes back is named "MD Data", not "Survey Data".
    SendKoraMessage(&m_pane, WM_HIDE_SURVEY_TAB);
    EXPECT_EQ(m_pane.m_tab->count(), 1);
    SendKoraMessage(&m_pane, WM_HIDE_SURVEY_TAB);
    EXPECT_EQ(m_pane.m_tab->count(), 1);
    SendKoraMessage(&m_pane, WM_SHOW_SURVEY_TAB);
    SendKoraMessage(&m_pane, WM_SHOW_SURVEY_TAB);
    ASSERT_EQ(m_pane.m_tab->count(), 2);
    EXPECT_EQ(m_pane.m_tab->tabText(1), QStringLiteral("MD Data"));
}

TEST_F(DecodedPaneView, ASurveyHidesTheListsAndThePanelStaysAtEveryPaint)
{
    Decoded(1, 1.0f);
    ASSERT_TRUE(m_pane.m_listDecoded->isVisible());
    m_pane.resize(320, 420);
    // The real-time type is set before the survey record arrives. The record itself carries only
    // inclination and azimuth.
    m_app.m_nRealTimeType = 1;
    SurveyRecord r;
    r.Inclination = 12.5;
    r.Azimuth = 200.0;
    SendKoraMessage<WM_SURVEY_RECORD>(&m_pane, nullptr, &r);
    EXPECT_FALSE(m_pane.m_listDecoded->isVisible());
    EXPECT_FALSE(m_pane.m_listSurvey->isVisible());
    EXPECT_FALSE(m_pane.m_tab->DumpRows().isEmpty());
    // This is a strip below the tab bar where the survey panel is drawn. It must hold ink on each
    // of two paints, not only on the first.
    const QRect panel(0, 30, 300, 200);
    for (int paint = 0; paint < 2; ++paint) {
        m_pane.m_tab->update();
        QApplication::processEvents();
        EXPECT_GT(InkIn(m_pane.m_tab->grab().toImage(), panel), 0) << paint;
    }
}

TEST_F(DecodedPaneView, TheAcknowledgementReachesTheWaitingValue)
{
    m_app.m_bDisplayPresent = 1;
    // With a display present, a decoded value makes the pane the window that waits for the
    // acknowledgement and marks the display busy.
    m_app.m_nSendState = 42;
    Decoded(1, 1.0f);
    EXPECT_EQ(m_app.m_hDisplayValueAckWnd, &m_pane);
    EXPECT_EQ(m_app.m_bDisplayValueBusy, 1);
    // The answer names the frame it belongs to: the pump pressure's leaves the wait.
    SendKoraMessage(m_app.m_hDisplayValueAckWnd, WM_DISPLAY_VALUE_ACK, 1, 2);
    EXPECT_EQ(m_app.m_bDisplayValueBusy, 1);
    // Only an acknowledgement with the index looked up for 井斜 ends the wait for the code 1 value
    // sent above.
    SendKoraMessage(m_app.m_hDisplayValueAckWnd, WM_DISPLAY_VALUE_ACK, 1, GetDisplayIndex(QStringLiteral("井斜")));
    EXPECT_EQ(m_app.m_bDisplayValueBusy, 0);
    EXPECT_EQ(m_timers.ActiveCount(), 0u) << "the pane's timers come from the given source";
}

} // namespace
