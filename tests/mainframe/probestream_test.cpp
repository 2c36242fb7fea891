// The probe stream's rules: the transmit step from each state, the pump-time
// text and the zero correction.
#include "mainframe/probestream.h"
#include "kora/koraapp.h"
#include "link/sendstate.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {

// Each case puts the send state and the two flags on a fresh app, so nothing carries over from the
// case before, runs one TransmitStep and checks the state it leaves.
TEST(TransmitStep, FromEachStateAtMostOneFrame)
{
    struct Case {
        const char* name;
        int state;
        int sampling, pulseTest;
        int after;
    };
    // Only the line-busy gap lets the flags choose the next state. Sampling is tested ahead of the
    // pulse test, so with both set the result is sampling, and with neither the line stays busy.
    // Every pending state returns to line-busy whatever the flags are, and idle and sampling are
    // left as they were.
    const Case cases[] = {
        {"gap, sampling", kSendLineBusy, 1, 0, kSendSampling},
        {"gap, pulse test", kSendLineBusy, 0, 1, kSendPulseTest},
        {"gap, both: sampling wins", kSendLineBusy, 1, 1, kSendSampling},
        {"gap, neither: stays", kSendLineBusy, 0, 0, kSendLineBusy},
        {"text pending", kSendPendingDisplayText, 1, 0, kSendLineBusy},
        {"clock pending", kSendPendingDisplayClock, 1, 0, kSendLineBusy},
        {"message page pending", kSendPendingMessagePage, 0, 1, kSendLineBusy},
        {"dial page pending", kSendPendingDialPage, 0, 1, kSendLineBusy},
        {"range pending", kSendPendingDisplayRange, 1, 0, kSendLineBusy},
        {"value pending", kSendPendingDisplayValue, 1, 0, kSendLineBusy},
        {"depth read pending", kSendPendingDepthRead, 1, 0, kSendLineBusy},
        {"idle", kSendIdle, 0, 0, kSendIdle},
        {"sampling", kSendSampling, 1, 0, kSendSampling},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKoraApp app;
        app.m_nSendState = c.state;
        app.m_bSampling = c.sampling;
        app.m_bPulseTest = c.pulseTest;
        TransmitStep(app);
        EXPECT_EQ(app.m_nSendState, c.after);
    }
    // The depth read is a request the link thread serves, for the panel that asked.
    CKoraApp app;
    QObject panel;
    // The depth read here has a requesting panel set, and the check is that the step raised the
    // link's depth-sensor request flag.
    app.m_hDepthCtrlWnd = &panel;
    app.m_nSendState = kSendPendingDepthRead;
    TransmitStep(app);
    EXPECT_EQ(app.m_link.m_bReqDepthSensors, 1);
}

TEST(ProbeStream, PumpTimeTexts)
{
    // The seconds are split into two-digit hours, minutes and seconds, so 3725 is 1 h 2 min 5 s.
    // The first argument picks the open or off wording, and the last picks the language: 0 gives
    // the Chinese text and 1 the English.
    EXPECT_EQ(PumpTimeText(true, 3725, 0), QStringLiteral("开泵：01:02:05"));
    EXPECT_EQ(PumpTimeText(false, 59, 0), QStringLiteral("关泵：00:00:59"));
    EXPECT_EQ(PumpTimeText(true, 3725, 1), QStringLiteral("Open pump：01:02:05"));
    EXPECT_EQ(PumpTimeText(false, 59, 1), QStringLiteral("Off pump：00:00:59"));
    // Hours are not held to two digits, so 360000 s shows as 100 hours.
    EXPECT_EQ(PumpTimeText(true, 360000, 1), QStringLiteral("Open pump：100:00:00"));
}

TEST(ProbeStream, ZeroCorrectionShiftsTheVoltagesByTheOffsetsVoltage)
{
    // An offset of 0.5 over a 40 MPa span on a 4 V range (5 − 1) is 0.5 × 4 / 40 = 0.05 V. It is
    // added to both ends, giving 5.05 and 1.05.
    const auto v = ZeroCorrectedVoltages(0.5f, 5, 1, 40, 0); // 0.5 MPa on 4 V over 40 MPa
    ASSERT_TRUE(v.has_value());
    EXPECT_FLOAT_EQ(v->first, 5.05f);
    EXPECT_FLOAT_EQ(v->second, 1.05f);
    // With the two pressures equal (20 and 20) there is no span, and the result is empty rather
    // than a shifted pair.
    EXPECT_FALSE(ZeroCorrectedVoltages(0.5f, 5, 1, 20, 20).has_value()); // equal pressures: unchanged
}

} // namespace
