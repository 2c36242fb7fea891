// The port choice and the link test dialogs.
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "link/ui/communicationtest.h"
#include "link/ui/portselect.h"
#include <QProgressBar>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

TEST(PortSelectDialog, OpensOnCom1AndOkStoresTheChoice)
{
    struct Case {
        int position; // -1: Cancel
        const char* stored;
    };
    // Positions are list indices: index i is COM(i+1), index 8 the last entry, USB, and -1 clicks
    // Cancel, which keeps the stored USB.
    for (const Case& c : {Case{8, "USB"}, Case{4, "COM5"}, Case{0, "COM1"}, Case{-1, "USB"}}) {
        SCOPED_TRACE(c.stored);
        CKoraApp app;
        app.m_nLanguage = 1;
        app.m_strPortName = QStringLiteral("USB"); // in use: the list still opens on COM1
        PortSelect dialog(app);
        dialog.show();
        auto* list = dialog.findChild<QComboBox*>(QStringLiteral("1134"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), 9);
        EXPECT_EQ(list->currentIndex(), 0);
        EXPECT_EQ(list->itemText(8), QStringLiteral("USB"));
        // Each entry's tooltip holds its device path; entry 2, COM3, shows /dev/ttyS2.
        EXPECT_EQ(list->itemData(2, Qt::ToolTipRole).toString(), QStringLiteral("/dev/ttyS2"));
        if (c.position >= 0) {
            list->setCurrentIndex(c.position);
            // Buttons are found by object name: 1 is OK, 2 is Cancel.
            dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
        } else {
            dialog.findChild<QPushButton*>(QStringLiteral("2"))->click();
        }
        EXPECT_EQ(app.m_strPortName, QString::fromLatin1(c.stored));
    }
}

class LinkTestDialog : public ::testing::Test
{
  protected:
    // The dialog is shown in SetUp, so each test starts from its freshly opened state.
    void SetUp() override
    {
        m_app.SetMessenger(&m_messages);
        m_app.m_nLanguage = 1;
        m_dialog.show();
    }
    // Reads a counter label by its numeric object name.
    QString Count(int id) { return m_dialog.findChild<QLabel*>(QString::number(id))->text(); }
    QPushButton* TestButton() { return m_dialog.findChild<QPushButton*>(QStringLiteral("1139")); }

    RecordingMessenger m_messages;
    CKoraApp m_app;
    CCommunicationTest m_dialog{m_app};
};

TEST_F(LinkTestDialog, PingsTheChosenDeviceEachTrialAndAnnouncesTheEnd)
{
    EXPECT_EQ(m_dialog.m_list->currentIndex(), 1); // the probe
    EXPECT_EQ(m_dialog.m_list->itemText(2), QStringLiteral("Driller Monitor"));
    TestButton()->click();
    EXPECT_FALSE(TestButton()->isEnabled());
    // Starting a test raises the ping request for the chosen device and disables the button until
    // the trials end.
    EXPECT_EQ(m_app.m_link.m_bReqTestProbe, 1);
    EXPECT_TRUE(m_dialog.m_timer.isActive());
    EXPECT_EQ(m_dialog.m_timer.interval(), 450);

    m_app.m_link.m_bReqTestProbe = 0;    // written
    m_dialog.m_list->setCurrentIndex(2); // a new choice: from the next trial on
    // Marking the ping answered makes the next timer tick count a success.
    m_app.m_bLinkTestAnswered = 1;
    m_dialog.OnTimer();
    EXPECT_EQ(Count(1141), QStringLiteral("1"));
    EXPECT_EQ(m_app.m_link.m_bReqTestDisplay, 1);
    // The probe is not pinged again: the trial after the change pings only the new choice.
    EXPECT_EQ(m_app.m_link.m_bReqTestProbe, 0);

    for (int i = 0; i < 99; ++i) {
        m_app.m_bLinkTestAnswered = 1;
        m_dialog.OnTimer();
    }
    EXPECT_EQ(Count(1141), QStringLiteral("100"));
    EXPECT_TRUE(m_messages.Texts().isEmpty());
    // After 100 counted trials, the next tick announces the end, re-enables the button and stops
    // the timer.
    m_dialog.OnTimer();
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("Test done!")});
    EXPECT_TRUE(TestButton()->isEnabled());
    EXPECT_FALSE(m_dialog.m_timer.isActive());
}

TEST_F(LinkTestDialog, CloseBoxAndCloseButtonWithdrawThePingsAndClearTheCounts)
{
    // Runs once closing by the window's close box and once by the 1140 button; both must withdraw
    // everything.
    for (const bool button : {false, true}) {
        SCOPED_TRACE(button);
        // Shown again, since the earlier pass closed it.
        m_dialog.show();
        m_app.m_bLinkTestRetried = 1; // left by an earlier test: not this test's retry
        TestButton()->click();
        EXPECT_EQ(m_app.m_bLinkTestRetried, 0);
        m_app.m_bLinkTestAnswered = 0;
        m_dialog.OnTimer(); // silent: retry mark set, ping raised again
        ASSERT_EQ(m_app.m_bLinkTestRetried, 1);
        // Closing must clear the processor request too, not only the probe chosen for the test.
        m_app.m_link.m_bReqTestProcessor = 1;
        if (button)
            m_dialog.findChild<QPushButton*>(QStringLiteral("1140"))->click();
        else
            m_dialog.close();
        EXPECT_FALSE(m_dialog.isVisible());
        EXPECT_FALSE(m_dialog.m_timer.isActive());
        EXPECT_EQ(m_app.m_link.m_bReqTestProbe, 0);
        EXPECT_EQ(m_app.m_link.m_bReqTestProcessor, 0);
        EXPECT_EQ(m_app.m_bLinkTestRetried, 0);
        // The counter labels are reset, as 1143 showing 0 checks.
        EXPECT_EQ(Count(1143), QStringLiteral("0"));
    }
}

} // namespace
