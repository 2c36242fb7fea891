// Sending to the driller's display: the transmit-state rules every writer
// follows, what a typed text becomes, and the clock texts.
#include "link/displaymessage.h"
#include "link/sendstate.h"
#include "link/transmitwrite.h"
#include "kora/koraapp.h"

#include <gtest/gtest.h>

namespace {

// Each starting state is run through SendUnderTransmitState with kSendPendingDisplayText as the
// request. From sampling or pulse test the writer runs and the state becomes kSendLineBusy. From
// idle the writer runs and the state stays idle. From line busy nothing is written yet: the call
// returns Pending and records kSendPendingDisplayText. Any pending state refuses with NotSent and
// is left as it was.
TEST(TransmitWrite, EachStateWritesQueuesOrDrops)
{
    struct Case {
        int state;
        SendOutcome outcome;
        int after;
        bool written;
    };
    const Case cases[] = {
        {kSendSampling, SendOutcome::Written, kSendLineBusy, true},
        {kSendPulseTest, SendOutcome::Written, kSendLineBusy, true},
        {kSendLineBusy, SendOutcome::Pending, kSendPendingDisplayText, false},
        {kSendIdle, SendOutcome::Written, kSendIdle, true},
        {kSendPendingDisplayRange, SendOutcome::NotSent, kSendPendingDisplayRange, false},
        {kSendPendingDisplayValue, SendOutcome::NotSent, kSendPendingDisplayValue, false},
        {kSendPendingDepthRead, SendOutcome::NotSent, kSendPendingDepthRead, false},
        {kSendPendingDisplayText, SendOutcome::NotSent, kSendPendingDisplayText, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // A fresh app for each row, so one row's state never carries into the next.
        CKoraApp app;
        app.m_nSendState = c.state;
        bool written = false;
        // The writer lambda only sets the flag, so `written` shows whether the writer was actually
        // called.
        EXPECT_EQ(SendUnderTransmitState(app, kSendPendingDisplayText, [&] { written = true; }), c.outcome);
        EXPECT_EQ(app.m_nSendState, c.after);
        EXPECT_EQ(written, c.written);
    }
}

// RestoreSendState leaves kSendLineBusy for sampling whenever m_bSampling is set, even with pulse
// test on as well (1, 1 gives kSendSampling). It goes to pulse test only when that flag alone is
// set, and to idle when neither is.
TEST(TransmitWrite, RestoreGoesBackToTheRunningStream)
{
    struct Case {
        int sampling, pulseTest, state;
    };
    for (const Case& c : {Case{1, 0, kSendSampling}, Case{0, 1, kSendPulseTest}, Case{1, 1, kSendSampling},
                          Case{0, 0, kSendIdle}}) {
        CKoraApp app;
        app.m_nSendState = kSendLineBusy;
        app.m_bSampling = c.sampling;
        app.m_bPulseTest = c.pulseTest;
        RestoreSendState(app);
        EXPECT_EQ(app.m_nSendState, c.state);
    }
}

// Rows show the order of the checks: empty text gives Empty, a text found in the list after quote
// replacement gives Resend, over 48 GBK bytes gives TooLong, and otherwise the count decides: 29
// gives SendAndSave and 30 gives SendOnly.
TEST(DisplayMessage, PlanFollowsTheTextTheListAndTheCount)
{
    using Kind = MessageSendPlan::Kind;
    const QStringList listed{QStringLiteral("停泵"), QStringLiteral("it\"s")};
    const QString chinese24 = QString(24, QChar(0x4E2D)); // 48 GBK bytes
    struct Case {
        QString typed;
        int count;
        Kind kind;
        QString text;
    };
    const Case cases[] = {
        {QString(), 2, Kind::Empty, QString()},
        {QStringLiteral("it's"), 2, Kind::Resend, QStringLiteral("it\"s")}, // quote replaced, then found
        {QStringLiteral("停泵"), 2, Kind::Resend, QStringLiteral("停泵")},
        {chinese24, 2, Kind::SendAndSave, chinese24},
        {chinese24 + QLatin1Char('x'), 2, Kind::TooLong, chinese24 + QLatin1Char('x')},
        {QString(49, QLatin1Char('a')), 2, Kind::TooLong, QString(49, QLatin1Char('a'))},
        {QStringLiteral("new"), 29, Kind::SendAndSave, QStringLiteral("new")},
        {QStringLiteral("new"), 30, Kind::SendOnly, QStringLiteral("new")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const MessageSendPlan plan = PlanMessageSend(c.typed, listed, c.count);
        EXPECT_EQ(plan.kind, c.kind);
        EXPECT_EQ(plan.text, c.text);
    }
}

// Single-digit month, day, hour, minute and second are padded to two digits, and the second pair
// checks 24-hour time at its top values.
TEST(DisplayMessage, ClockTextsPadWithZeros)
{
    const QDateTime t(QDate(2012, 3, 5), QTime(9, 5, 7));
    EXPECT_EQ(DisplayClockDate(t), QStringLiteral("2012/03/05"));
    EXPECT_EQ(DisplayClockTime(t), QStringLiteral("09:05:07"));
    const QDateTime u(QDate(2026, 12, 14), QTime(23, 59, 10));
    EXPECT_EQ(DisplayClockDate(u), QStringLiteral("2026/12/14"));
    EXPECT_EQ(DisplayClockTime(u), QStringLiteral("23:59:10"));
}

} // namespace
