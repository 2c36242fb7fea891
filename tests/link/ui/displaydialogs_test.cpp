// The driller's-display dialogs: saved messages, sends under the transmit
// state with their acknowledgement waits, the page buttons and the clock.
#include "link/ui/sxmessage.h"
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "link/sendstate.h"
#include "store/messagedatabase.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class DisplayMessageDialog : public ::testing::Test {
protected:
    // Each test gets a fresh app whose messages are recorded instead of shown, with language 1
    // (the texts compared below are the English ones) and a message database in the test's own
    // temporary directory, so saved texts never leak between tests.
    void SetUp() override
    {
        m_app.SetMessenger(&m_messages);
        m_app.m_nLanguage = 1;
        m_app.m_pMessageConn = std::make_unique<MessageDatabase>();
        // ASSERT here ends the test before any dialog check runs if the database cannot be
        // created.
        ASSERT_TRUE(m_app.m_pMessageConn->Open(m_dir.filePath(QStringLiteral("Message.db"))));
    }
    // Saved texts go into the database before the dialog is shown, and the checks after Open
    // expect the list and count to hold them.
    void Open(const QStringList& saved = {})
    {
        for (const QString& t : saved)
            ASSERT_TRUE(m_app.m_pMessageConn->Add(t));
        m_dialog.show();
    }
    void Send(const QString& text)
    {
        // The dialog's widgets are found by object names that are their numeric ids: 1152 is the
        // text edit, 1153 the send button.
        m_dialog.findChild<QLineEdit*>(QStringLiteral("1152"))->setText(text);
        m_dialog.findChild<QPushButton*>(QStringLiteral("1153"))->click();
    }
    QStringList Listed() const
    {
        QStringList out;
        for (int i = 0; i < m_dialog.m_listMessages->topLevelItemCount(); ++i)
            out += m_dialog.m_listMessages->topLevelItem(i)->text(0);
        return out;
    }
    // Reads the database itself rather than the list, so a test can tell a text that was only
    // listed or sent from one that was saved.
    QStringList Saved() const
    {
        QStringList out;
        m_app.m_pMessageConn->Load(out);
        return out;
    }
    QRadioButton* Radio(int id) { return m_dialog.findChild<QRadioButton*>(QString::number(id)); }

    // Members are built in declaration order: the app exists before the dialog that takes it, and
    // on teardown the dialog goes first and the directory with the database last.
    QTemporaryDir m_dir;
    RecordingMessenger m_messages;
    CKoraApp m_app;
    SXMessage m_dialog{m_app};
};

TEST_F(DisplayMessageDialog, ANewTextIsSavedAndSentAtOnceWhileSampling)
{
    Open({QStringLiteral("停泵")});
    EXPECT_EQ(m_dialog.m_nMessageCount, 1);
    EXPECT_EQ(Listed(), QStringList{QStringLiteral("停泵")});
    EXPECT_EQ(m_dialog.m_listMessages->headerItem()->text(0), QStringLiteral("Message"));

    // With sampling on and the state at kSendSampling, a send is written at once rather than left
    // pending.
    m_app.m_bSampling = 1;
    m_app.m_nSendState = kSendSampling;
    Send(QStringLiteral("it's"));
    // The apostrophe comes back as a double quote in both the list and the database.
    const QStringList expected{QStringLiteral("停泵"), QStringLiteral("it\"s")};
    EXPECT_EQ(Listed(), expected);
    EXPECT_EQ(Saved(), expected);
    EXPECT_EQ(m_dialog.m_nMessageCount, 2);
    // The send takes the line, and the 300 ms timer waits for the display's acknowledgement.
    EXPECT_EQ(m_app.m_nSendState, kSendLineBusy);
    EXPECT_EQ(m_app.m_strDisplayMessage, QStringLiteral("it\"s"));
    EXPECT_TRUE(m_dialog.m_timerText.isActive());
    EXPECT_EQ(m_dialog.m_timerText.interval(), 300);
    EXPECT_TRUE(m_dialog.findChild<QLineEdit*>(QStringLiteral("1152"))->text().isEmpty());
    EXPECT_TRUE(Radio(1177)->isChecked());

    // The acknowledgement, then the wait's end: back to sampling, and the notice.
    SendKoraMessage(m_app.m_hDisplayMessageAckWnd, WM_DISPLAY_MESSAGE_ACK);
    // The timer handler is called directly instead of waiting 300 ms; with the acknowledgement
    // already in, it restores sampling and reports success.
    m_dialog.OnTextAckTimer();
    EXPECT_EQ(m_app.m_nSendState, kSendSampling);
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("Message sent successfully")});
    EXPECT_EQ(m_messages.Entries().back().kind, MessageKind::Notice);
    m_messages.Clear();

    // Sent again from the list in the gap after a block: pending, nothing saved; no acknowledgement.
    m_app.m_nSendState = kSendLineBusy;
    Send(QStringLiteral("停泵"));
    EXPECT_EQ(m_app.m_nSendState, kSendPendingDisplayText);
    // A text already in the list is not saved again, so both the database and the count stay at
    // two.
    EXPECT_EQ(Saved(), expected);
    EXPECT_EQ(m_dialog.m_nMessageCount, 2);
    m_dialog.OnTextAckTimer();
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("Send failed")});
}

TEST_F(DisplayMessageDialog, RefusalsAndAFullListAndAnotherPendingFrame)
{
    QStringList thirty;
    for (int i = 0; i < 30; ++i)
        thirty += QStringLiteral("m%1").arg(i);
    Open(thirty);
    Send(QString());
    Send(QString(25, QChar(0x4E2D))); // 50 GBK bytes
    EXPECT_EQ(m_messages.Texts(),
              (QStringList{QStringLiteral("Message cannot to be empty!"),
                           QStringLiteral("Your input has exceeded maximum number of words, please re-enter!")}));
    // A refused text stays in the edit to be corrected, and neither refusal starts the
    // acknowledgement timer.
    EXPECT_EQ(m_dialog.findChild<QLineEdit*>(QStringLiteral("1152"))->text(), QString(25, QChar(0x4E2D)));
    EXPECT_FALSE(m_dialog.m_timerText.isActive());

    Send(QStringLiteral("new")); // sent, not saved: the list is full
    EXPECT_EQ(m_dialog.m_nMessageCount, 30);
    EXPECT_EQ(Saved().size(), 30);
    EXPECT_TRUE(m_dialog.m_timerText.isActive());
    // Stopped here so the later check that the timer is inactive shows the refused send did not
    // start it.
    m_dialog.m_timerText.stop();

    m_messages.Clear();
    m_app.m_nSendState = kSendPendingDisplayRange; // another writer's frame waits
    Send(QStringLiteral("m3"));
    EXPECT_EQ(m_app.m_nSendState, kSendPendingDisplayRange);
    EXPECT_FALSE(m_dialog.m_timerText.isActive());
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("Send failed")}); // said at once, not taken for success
}

TEST_F(DisplayMessageDialog, PageButtonsShowTheLastAcknowledgedPage)
{
    Open();
    Radio(1175)->click(); // message page, never acknowledged
    EXPECT_EQ(m_dialog.m_nRequestedPage, 1);
    // While a page request waits for its acknowledgement, the 1177 button is disabled.
    EXPECT_FALSE(Radio(1177)->isEnabled());
    EXPECT_TRUE(m_dialog.m_timerPage.isActive());
    // The wait ends without an acknowledgement, and no page was ever acknowledged, so neither page
    // button stays checked.
    m_dialog.OnPageAckTimer();
    EXPECT_FALSE(Radio(1175)->isChecked());
    EXPECT_FALSE(Radio(1176)->isChecked());

    Radio(1176)->click(); // dial page, acknowledged
    // The acknowledgement arrives before the timer ends, so page 2 becomes the shown page.
    SendKoraMessage(m_app.m_hDisplayModeAckWnd, WM_DISPLAY_MODE_ACK);
    m_dialog.OnPageAckTimer();
    EXPECT_TRUE(Radio(1176)->isChecked());
    EXPECT_EQ(m_dialog.m_nShownPage, 2);

    // With the pulse test flag set, the wait's end returns the state to kSendPulseTest, as the
    // sampling flag earlier returned it to kSendSampling.
    m_app.m_bPulseTest = 1;
    m_app.m_nSendState = kSendLineBusy;
    Radio(1175)->click(); // pending in the gap, then no acknowledgement
    EXPECT_EQ(m_app.m_nSendState, kSendPendingMessagePage);
    m_dialog.OnPageAckTimer();
    EXPECT_EQ(m_app.m_nSendState, kSendPulseTest);
    EXPECT_TRUE(Radio(1176)->isChecked());
    EXPECT_FALSE(Radio(1175)->isChecked());

    m_app.m_nSendState = kSendPendingDepthRead; // refused: back to the acknowledged page at once
    Radio(1175)->click();
    EXPECT_FALSE(m_dialog.m_timerPage.isActive());
    EXPECT_TRUE(Radio(1176)->isChecked());
    EXPECT_FALSE(Radio(1175)->isChecked());
}

TEST_F(DisplayMessageDialog, DeleteKeyRemovesAndDoubleClickCopies)
{
    Open({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QTreeWidget* list = m_dialog.m_listMessages;
    // The Delete key removes the current item from both the list and the database; the dialog's
    // count follows.
    list->setCurrentItem(list->topLevelItem(1));
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(Saved(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(m_dialog.m_nMessageCount, 2);

    list->setCurrentItem(list->topLevelItem(1));
    // The signal is emitted directly in place of a real double click; copying the text into the
    // edit sends nothing, so the timer stays off.
    emit list->itemDoubleClicked(list->topLevelItem(1), 0);
    EXPECT_EQ(m_dialog.findChild<QLineEdit*>(QStringLiteral("1152"))->text(), QStringLiteral("c"));
    EXPECT_FALSE(m_dialog.m_timerText.isActive());
}

TEST_F(DisplayMessageDialog, WithoutTheDatabaseItSaysSo)
{
    // Without a database the dialog says so when shown, and the count stays zero.
    m_app.m_pMessageConn.reset();
    Open();
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("Can't find the connected database!")});
    EXPECT_EQ(m_dialog.m_nMessageCount, 0);
}

TEST(DisplayClockDialog, ShowsThePcClockAndSetsTheDisplaysUnderTheTransmitState)
{
    CKoraApp app;
    app.m_nLanguage = 1;
    // A fixed clock makes the labels predictable; the timer handler is called directly instead of
    // waiting 100 ms.
    FixedClock clock(QDateTime(QDate(2012, 3, 5), QTime(9, 5, 7)));
    SXSetting dialog(app);
    dialog.SetClock(&clock);
    dialog.show();
    EXPECT_TRUE(dialog.m_timerClock.isActive());
    EXPECT_EQ(dialog.m_timerClock.interval(), 100);
    dialog.OnClockTimer();
    // Date and time are zero-padded: 2012-3-5 9:05:07 shows as 2012/03/05 and 09:05:07, and the
    // same values are copied into the app's clock.
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("1147"))->text(), QStringLiteral("2012/03/05"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("1148"))->text(), QStringLiteral("09:05:07"));
    EXPECT_EQ(app.m_pcClock.Year, 2012);
    EXPECT_EQ(app.m_pcClock.Second, 7);

    app.m_bSampling = 1;
    app.m_nSendState = kSendSampling;
    dialog.findChild<QPushButton*>(QStringLiteral("1151"))->click();
    EXPECT_EQ(app.m_nSendState, kSendLineBusy);
    EXPECT_TRUE(dialog.m_timerAck.isActive());
    // Here the acknowledgement alone restores sampling, without a timer handler call as the
    // message dialog needed.
    SendKoraMessage(app.m_hDisplayClockAckWnd, WM_DISPLAY_CLOCK_ACK);
    EXPECT_EQ(app.m_nSendState, kSendSampling);
    dialog.close();
    EXPECT_FALSE(dialog.m_timerClock.isActive());
}

} // namespace
