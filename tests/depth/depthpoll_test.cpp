// The depth panel's poll over transmit states, display presence and a value
// for the display on its way: what goes out or waits for the transmit step,
// and when the watchdog hands the line back.
#include "depth/depthpoll.h"
#include "depthfixture.h"
#include "link/sendstate.h"

using namespace depthtest;

namespace {
class DepthPollTest : public DepthFixture {
protected:
    DepthPoll m_poll{m_app, m_engine, [this](QObject* wnd) { m_sent.push_back(wnd); }};
    std::vector<QObject*> m_sent;
    QObject m_panel;
};
} // namespace

TEST_F(DepthPollTest, EachTransmitStateSendsQueuesOrWaits)
{
    constexpr int kNone = -1;
    const struct {
        int display, valueBusy, state;
        DepthPollOutcome outcome;
        int sent;       // requests written
        int stateAfter; // m_nSendState after the tick
        int busyAfter;  // m_bDepthRequestBusy
        bool watchdog;
        int sampling, pulseTest;
        int stateAfterWatchdog; // kNone: as after the tick
    } cases[] = {
        {0, 0, kSendSampling, DepthPollOutcome::SentDirect, 1, kSendSampling, 0, false, 1, 0, kNone},
        {0, 1, 99, DepthPollOutcome::SentDirect, 1, 99, 0, false, 0, 0, kNone},
        {1, 1, kSendIdle, DepthPollOutcome::DisplayBusy, 0, kSendIdle, 0, false, 0, 0, kNone},
        {1, 0, kSendSampling, DepthPollOutcome::Sent, 1, kSendLineBusy, 1, true, 1, 0, kSendSampling},
        {1, 0, kSendPulseTest, DepthPollOutcome::Sent, 1, kSendLineBusy, 1, true, 0, 1, kSendPulseTest},
        {1, 0, kSendLineBusy, DepthPollOutcome::Queued, 0, kSendPendingDepthRead, 1, true, 1, 0, kSendSampling},
        {1, 0, kSendIdle, DepthPollOutcome::Sent, 1, kSendIdle, 1, true, 0, 0, kSendIdle},
        {1, 0, kSendPendingDisplayText, DepthPollOutcome::NotThisTick, 0, kSendPendingDisplayText, 1, false, 0, 0,
         kNone},
        {1, 0, kSendPendingDepthRead, DepthPollOutcome::NotThisTick, 0, kSendPendingDepthRead, 1, false, 0, 0, kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "display " << c.display << " busy " << c.valueBusy << " state "
                                        << c.state);
        m_sent.clear();
        m_app.m_bDisplayPresent = c.display;
        m_app.m_bDisplayValueBusy = c.valueBusy;
        m_app.m_nSendState = c.state;
        m_app.m_bDepthRequestBusy = 0;
        m_app.m_bSampling = c.sampling;
        m_app.m_bPulseTest = c.pulseTest;
        m_app.m_hDepthCtrlWnd = nullptr;
        m_app.m_hDisplayWorkSetAckWnd = nullptr;

        EXPECT_EQ(m_poll.Tick(&m_panel), c.outcome);
        EXPECT_EQ(static_cast<int>(m_sent.size()), c.sent);
        for (QObject* wnd : m_sent)
            EXPECT_EQ(wnd, &m_panel);
        EXPECT_EQ(m_app.m_nSendState, c.stateAfter);
        EXPECT_EQ(m_app.m_bDepthRequestBusy, c.busyAfter);
        EXPECT_EQ(m_engine.Timers().IsActive(DepthEngine::kWatchdogTimer), c.watchdog);
        // The display's work-settings acknowledgement keeps its own receiver.
        EXPECT_EQ(m_app.m_hDisplayWorkSetAckWnd, nullptr);
        // Only the idle line names the panel as the receiver; the transmit step uses it for 43.
        EXPECT_EQ(m_app.m_hDepthCtrlWnd == &m_panel, c.display == 1 && c.valueBusy == 0 && c.state == kSendIdle);

        // No reading: the watchdog hands the line back after 1000 ms and clears the busy flag.
        m_timers.Advance(999);
        EXPECT_EQ(m_app.m_nSendState, c.stateAfter);
        m_timers.Advance(1);
        EXPECT_EQ(m_app.m_nSendState, c.stateAfterWatchdog == kNone ? c.stateAfter : c.stateAfterWatchdog);
        if (c.watchdog) {
            EXPECT_EQ(m_app.m_bDepthRequestBusy, 0);
        }
        EXPECT_FALSE(m_engine.Timers().IsActive(DepthEngine::kWatchdogTimer));
    }
}

TEST_F(DepthPollTest, AReadingInTimeStopsTheWatchdogAndTheStreamResumes)
{
    m_app.m_bDisplayPresent = 1;
    m_app.m_bSampling = 1;
    m_app.m_nSendState = kSendSampling;
    m_app.m_depthState.RefHookLoad = 300.0f;
    Read(0.0, 300.0);
    m_app.m_nSendState = kSendSampling;
    ASSERT_EQ(m_poll.Tick(&m_panel), DepthPollOutcome::Sent);
    m_timers.Advance(400);
    Read(0.0, 300.0);
    EXPECT_EQ(m_app.m_nSendState, kSendSampling);
    EXPECT_EQ(m_app.m_bDepthRequestBusy, 0);
    EXPECT_FALSE(m_engine.Timers().IsActive(DepthEngine::kWatchdogTimer));
    // A later stop of the line by the probe is not undone by a stale watchdog.
    m_app.m_nSendState = kSendLineBusy;
    m_timers.Advance(2000);
    EXPECT_EQ(m_app.m_nSendState, kSendLineBusy);
}

TEST_F(DepthPollTest, FewerThanTwoCalibrationPointsSendNothing)
{
    for (std::size_t points : {0u, 1u}) {
        m_app.m_hookLoadCalib.Points.resize(points);
        for (int display : {0, 1}) {
            m_app.m_bDisplayPresent = display;
            m_app.m_nSendState = kSendIdle;
            EXPECT_EQ(m_poll.Tick(&m_panel), DepthPollOutcome::NoCalibration);
        }
    }
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_app.m_bDepthRequestBusy, 0);
    EXPECT_FALSE(m_engine.Timers().IsActive(DepthEngine::kWatchdogTimer));
}

TEST_F(DepthPollTest, StoppingHandsTheLineBack)
{
    const struct {
        int sampling, pulseTest, state;
    } cases[] = {{1, 0, kSendSampling}, {0, 1, kSendPulseTest}, {0, 0, kSendIdle}};
    for (const auto& c : cases) {
        m_app.m_bSampling = c.sampling;
        m_app.m_bPulseTest = c.pulseTest;
        m_app.m_nSendState = kSendPendingDepthRead;
        m_poll.HandBack();
        EXPECT_EQ(m_app.m_nSendState, c.state);
    }
}
