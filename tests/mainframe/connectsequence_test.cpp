// The connect sequence on a fake clock: what goes to the link when, the
// verdict, the display handshake, a port failure and a disconnect midway.
#include "mainframe/connectsequence.h"
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "link/sendstate.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// The fixture is both the link and the host the sequence drives. Every link call lands in m_calls
// stamped with the fake clock's time, e.g. "500 probe".
class Connect : public ::testing::Test, public IConnectLink, public IConnectHost {
protected:
    void SetUp() override
    {
        m_app.SetMessenger(&m_messages);
        // Language 1 gives the English texts most tests expect. The no-answer test switches to 0
        // to check the Chinese one.
        m_app.m_nLanguage = 1;
    }

    // IConnectLink: each call with the time it came at.
    void Open(const QString& port) override { Log(QStringLiteral("open ") + port); }
    void Close() override { Log(QStringLiteral("close")); }
    void PingProbe() override { Log(QStringLiteral("probe")); }
    void PingChannelF() override { Log(QStringLiteral("F")); }
    void PingChannelFEx() override { Log(QStringLiteral("FEx")); }
    void PingChannelG() override { Log(QStringLiteral("G")); }
    void PingDepthUnit() override { Log(QStringLiteral("depth")); }
    void SendDisplayHandshake(int step) override { Log(QStringLiteral("handshake %1").arg(step)); }
    // Withdrawals are counted per ping rather than logged, so m_calls shows only what went to the
    // link.
    void Withdraw(Ping ping) override { ++m_withdrawn[ping]; }
    // IConnectHost
    void SetConnectText(const QString& text) override { m_texts += text; }
    // Reports whether a stream was running. When it was, the sequence closes the link 100 ms later
    // instead of at once, as the last test shows.
    bool StopProbeStreams() override
    {
        Log(QStringLiteral("stop streams"));
        return m_streamRunning;
    }
    bool m_streamRunning = false;

    void Log(const QString& what) { m_calls += QStringLiteral("%1 %2").arg(m_clock.NowMs()).arg(what); }
    // Runs the clock to `ms` from the start, doing what is due on the way.
    void RunTo(std::int64_t ms, const std::map<std::int64_t, std::function<void()>>& at = {})
    {
        // std::map visits the actions in ascending time. The clock only moves forward if every key
        // is at or after the current time and ms is at or after the last key.
        for (const auto& [when, action] : at) {
            m_clock.Advance(when - m_clock.NowMs());
            action();
        }
        m_clock.Advance(ms - m_clock.NowMs());
    }

    RecordingMessenger m_messages;
    CKoraApp m_app;
    FakeTimerClock m_clock;
    // Each timer firing goes to the sequence's OnTimer. m_timers and m_bConnected are declared
    // before m_sequence because it is built from them.
    std::unique_ptr<IWindowTimers> m_timers = m_clock.Create([this](int id) { m_sequence.OnTimer(id); });
    int m_bConnected = 0;
    ConnectSequence m_sequence{m_app, *this, *m_timers, *this, m_bConnected};
    QStringList m_calls;
    QStringList m_texts;
    std::map<Ping, int> m_withdrawn;

};

TEST_F(Connect, PlainChannelAnsweredSkipsStepsThreeAndFour)
{
    m_sequence.OnConnect();
    // The plain channel answers at 2000 ms, before the next ping is due at 2500. The sequence
    // therefore skips FEx and G and goes to the depth unit and then the display, with pings 1 s
    // apart from 500 ms.
    RunTo(13000, {{2000, [this] { m_app.m_bDirChannelAnswered = 1; }}});
    EXPECT_EQ(m_calls, (QStringList{"0 open COM1", "500 probe", "1500 F", "2500 depth", "3500 handshake 1"}));
    EXPECT_EQ(m_texts, (QStringList{"Start to connect...COM1", "Connected COM1"}));
    EXPECT_EQ(m_sequence.m_bConnected, 1);
    EXPECT_EQ(m_app.m_bDirChannelPresent, 1);
    EXPECT_EQ(m_app.m_bProbePresent, 0);
    EXPECT_EQ(m_app.m_nConnectStep, 5);
    EXPECT_EQ(m_withdrawn[Ping::Probe], 1 + 1 + 1); // at connect, after its second, at the verdict
    EXPECT_EQ(m_withdrawn[Ping::ChannelF], 1);      // only at connect: it answered
    EXPECT_EQ(m_clock.ActiveCount(), 0u);
}

TEST_F(Connect, NothingAnsweredClosesTheLinkAtTheVerdict)
{
    m_app.m_nLanguage = 0;
    m_sequence.OnConnect();
    // One millisecond before the verdict, the link still counts as connected.
    RunTo(12499);
    EXPECT_EQ(m_sequence.m_bConnected, 1);
    RunTo(12500);
    // With no answer every ping goes out, and the verdict closes the link 7 s after handshake step
    // 1.
    EXPECT_EQ(m_calls, (QStringList{"0 open COM1", "500 probe", "1500 F", "2500 FEx", "3500 G", "4500 depth",
                                    "5500 handshake 1", "12500 close"}));
    EXPECT_EQ(m_texts.last(), QStringLiteral("未连接COM1端口"));
    EXPECT_EQ(m_sequence.m_bConnected, 0);
    EXPECT_EQ(m_withdrawn[Ping::ChannelFEx], 1 + 1 + 1 + 1); // connect, its second, verdict, close
}

TEST_F(Connect, DisplayOnlyCountsAfterItsFourHandshakeSteps)
{
    m_sequence.OnConnect();
    // Each handshake reply brings the next step 500 ms later, e.g. the reply to step 1 at 5600
    // brings step 2 at 6100.
    RunTo(13000, {{5600, [this] { m_sequence.OnDisplayHandshakeStep(1); }},
                  {6200, [this] { m_sequence.OnDisplayHandshakeStep(2); }},
                  {6800, [this] { m_sequence.OnDisplayHandshakeStep(3); }},
                  {7400, [this] { m_sequence.OnDisplayHandshakeStep(4); }}});
    // The first seven calls are the open, the five pings and handshake step 1.
    EXPECT_EQ(m_calls.mid(7), (QStringList{"6100 handshake 2", "6700 handshake 3", "7300 handshake 4"}));
    EXPECT_EQ(m_app.m_bDisplayAnswered, 1);
    EXPECT_EQ(m_app.m_bDisplayPresent, 1);
    EXPECT_EQ(m_app.m_bProbePresent + m_app.m_bDirChannelPresent + m_app.m_bDirChannelExPresent +
                  m_app.m_bGammaChannelPresent + m_app.m_bDepthUnitPresent,
              0);
    EXPECT_EQ(m_texts.last(), QStringLiteral("Connected COM1"));
}

TEST_F(Connect, PortFailureEndsThePingsAndTheVerdictStillReports)
{
    m_sequence.OnConnect();
    RunTo(100);
    // The port fails 100 ms in: no ping goes out afterwards, and the failure is reported once
    // through the messenger.
    m_sequence.OnPortOpenFailed();
    EXPECT_EQ(m_sequence.m_bConnected, 0);
    EXPECT_EQ(m_messages.Texts(), QStringList{"Serial port does not exist or taken by other program"});
    RunTo(20000);
    // The verdict still comes, at 12100, and closes the link.
    EXPECT_EQ(m_calls, (QStringList{"0 open COM1", "12100 close"}));
    EXPECT_EQ(m_texts.last(), QStringLiteral("Not connected COM1"));
}

TEST_F(Connect, DisconnectMidwayCancelsTheRestAndClearsEveryFlag)
{
    m_sequence.OnConnect();
    RunTo(2000, {{1000, [this] { m_app.m_bProbeAnswered = 1; }}});
    m_app.m_bDepthUnitPresent = 1;
    m_app.m_bCompensationLoaded = 1;
    m_app.m_nSendState = kSendSampling;
    m_app.m_compensationBlock.SetValueAt(8, 2.5);
    // A second press while connecting disconnects at once. Streams are asked to stop, the link
    // closes, and the answer flags, send state and compensation block are reset.
    m_sequence.OnConnect(); // the second press
    RunTo(30000);
    EXPECT_EQ(m_calls, (QStringList{"0 open COM1", "500 probe", "1500 F", "2000 stop streams", "2000 close"}));
    EXPECT_EQ(m_texts.last(), QStringLiteral("Not Connect"));
    EXPECT_EQ(m_sequence.m_bConnected, 0);
    EXPECT_EQ(m_app.m_bProbeAnswered + m_app.m_bDepthUnitPresent + m_app.m_bCompensationLoaded, 0);
    EXPECT_EQ(m_app.m_nSendState, kSendIdle);
    EXPECT_EQ(m_app.m_compensationBlock.ValueAt(8), 0.0);
    EXPECT_EQ(m_clock.ActiveCount(), 0u);

    // A stream running: its stop request goes out, and the link closes 0.1 s later.
    m_calls.clear();
    m_sequence.OnConnect();
    RunTo(32000);
    // StopProbeStreams now reports a running stream, so the close waits 100 ms.
    m_streamRunning = true;
    m_sequence.OnConnect();
    EXPECT_EQ(m_calls.last(), QStringLiteral("32000 stop streams"));
    RunTo(32100);
    EXPECT_EQ(m_calls.last(), QStringLiteral("32100 close"));
    EXPECT_EQ(m_texts.last(), QStringLiteral("Not Connect"));
    m_streamRunning = false;

    // A new connect in which the depth unit does not answer leaves it absent.
    m_calls.clear();
    // This connect starts at 32100. The depth unit, set present by hand earlier, was cleared by
    // the disconnects and does not answer now.
    m_sequence.OnConnect();
    RunTo(50000, {{33000, [this] { m_app.m_bProbeAnswered = 1; }}});
    EXPECT_EQ(m_app.m_bDepthUnitPresent, 0);
    EXPECT_EQ(m_app.m_bProbePresent, 1);
}

} // namespace
