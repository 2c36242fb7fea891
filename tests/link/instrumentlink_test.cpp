// The serial link over a pty pair: start frame, answers handed to the
// user-interface thread while the link waits, closed windows, stop and reopen.
#include "instrumentlink_testkit.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace linktest;
using testsupport::fromHex;

namespace {

using SerialLink = SerialLinkFixture;

const Bytes kSerialStart = fromHex("FF FF FF FF FF FF E0 00 00 01 00 00");
// A request of its own group: a marker that what went before it is all there was.
const Bytes kWorkingTime = fromHex("FF FF FF FF FF FF 01 46 33 00 74");

} // namespace

TEST_F(SerialLink, WritesTheSerialStartFrameBeforeAnyRequest)
{
    link.PingProbe(); // raised before the thread runs: waits for its group to wake again
    link.Open(QStringLiteral("COM1"));
    EXPECT_EQ(dev.Receive(12), kSerialStart);
    link.ReadProbeWorkingTime(); // wakes only its own group: the ping still waits
    EXPECT_EQ(dev.Receive(11), kWorkingTime);
    link.PingChannelF(); // wakes the general group: both pings go, in service order
    EXPECT_EQ(dev.Receive(22), Cat({fromHex("FF FF FF FF FF FF 01 46 00 00 47"),
                                    fromHex("FF FF FF FF FF FF E0 00 04 00 E4")}));
}

TEST_F(SerialLink, AnswerReachesItsWindowOnTheUiThreadWhileTheLinkWaits)
{
    OpenAndSkipStart();
    link.ReadDepthSensors(&wnd);
    EXPECT_EQ(dev.Receive(11), fromHex("FF FF FF FF FF FF 41 46 01 00 06"));

    Bytes writtenDuringHandler;
    wnd.onMessage = [&](unsigned) {
        // A request from inside the handler waits until the link thread is let go:
        // nothing is on the line when the handler ends (the pause gives a link
        // that did not wait the time to show it).
        link.PingDepthUnit();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        writtenDuringHandler = dev.ReceiveNow();
    };
    dev.Send(Answer(0x41, 0x01, Bytes(8, 0)));
    ASSERT_TRUE(WaitUntil([&] { return wnd.got.size() == 1; }));
    EXPECT_EQ(wnd.got[0].msg, WM_DEPTH_SENSORS);
    EXPECT_TRUE(wnd.got[0].onUiThread);
    EXPECT_TRUE(writtenDuringHandler.empty());
    EXPECT_EQ(dev.Receive(11), fromHex("FF FF FF FF FF FF 41 46 00 00 07"));
}

TEST_F(SerialLink, AnswersOfOneWriteRunInOrder)
{
    OpenAndSkipStart();
    link.ReadDepthSensors(&wnd);
    dev.Send(Cat({fromHex("FF FF FF FF FF 03"), Answer(0x01, 0x02), Answer(0x01, 0x05), Answer(0x41, 0x03)}));
    ASSERT_TRUE(WaitUntil([&] { return wnd.got.size() == 3; }));
    EXPECT_EQ(wnd.got[0].wParam, 0x02u);
    EXPECT_EQ(wnd.got[1].wParam, 0x05u);
    EXPECT_EQ(wnd.got[2].wParam, 0x03u);
}

TEST_F(SerialLink, AClosedWindowReceivesNothingAndTheLinkGoesOn)
{
    OpenAndSkipStart();
    {
        RecordingWindow gone;
        link.ReadDepthSensors(&gone);
    }
    dev.Send(Answer(0x41, 0x01, Bytes(8, 0)));
    ASSERT_TRUE(WaitUntil([&] { return handled == 1; }));

    link.ReadDepthSensors(&wnd);
    dev.Send(Answer(0x41, 0x01, Bytes(8, 0)));
    ASSERT_TRUE(WaitUntil([&] { return wnd.got.size() == 1; }));
}

TEST_F(SerialLink, CloseFromInsideAHandlerReturns)
{
    OpenAndSkipStart();
    bool closed = false;
    alsoOnFrame = [&](const ReceivedFrame&) {
        Watchdog guard(kWatchdogSeconds, "Close inside a handler");
        link.Close();
        closed = true;
    };
    dev.Send(Cat({Answer(0x01, 0x02), Answer(0x01, 0x08)}));
    ASSERT_TRUE(WaitUntil([&] { return closed; }));
    EXPECT_FALSE(link.IsRunning());
    DeliverPostedEvents();
    EXPECT_EQ(handled, 1); // the second answer was not handed over any more
}

TEST_F(SerialLink, CloseWhileAnAnswerWaitsForTheUiThreadDropsIt)
{
    OpenAndSkipStart();
    dev.Send(Answer(0x01, 0x02));
    // Not running events: the link thread reads the answer and waits for us.
    // (The pause only lets it get that far; the verdict does not depend on it.)
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    {
        Watchdog guard(kWatchdogSeconds, "Close with an answer in flight");
        link.Close();
    }
    EXPECT_FALSE(link.IsRunning());
    DeliverPostedEvents();
    EXPECT_EQ(handled, 0);
}

// A disconnect while sampling asks the probe to stop and closes the link a
// moment later: the stop goes out whatever the link thread was doing.
TEST_F(SerialLink, AStopAskedForJustBeforeACloseGoesOutWhileTheLinkWaitsForTheUiThread)
{
    OpenAndSkipStart();
    dev.Send(Answer(0x01, 0x02));
    // Not running events: the link thread reads the answer and waits for us.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    link.StopProbeSampling();
    {
        Watchdog guard(kWatchdogSeconds, "Close with a stop asked for");
        link.Close();
    }
    const CCommandFrames& frames = *app.m_pCommandFrames;
    const Bytes stop(frames.m_frmStopSampling.begin(), frames.m_frmStopSampling.end());
    EXPECT_EQ(dev.Receive(stop.size()), stop);
}

TEST_F(SerialLink, ReopensWithOneFreshThread)
{
    link.Open(QStringLiteral("COM1"));
    link.Open(QStringLiteral("COM1")); // ignored while running
    EXPECT_EQ(dev.Receive(12), kSerialStart);
    link.ReadProbeWorkingTime(); // no second start frame before it, and nothing after it
    EXPECT_EQ(dev.Receive(11), kWorkingTime);
    link.Close();
    EXPECT_FALSE(link.IsRunning());
    EXPECT_TRUE(dev.ReceiveNow().empty());

    link.Open(QStringLiteral("COM1"));
    EXPECT_EQ(dev.Receive(12), kSerialStart);
    EXPECT_TRUE(link.IsRunning());
    link.ReadDepthSensors(&wnd);
    EXPECT_EQ(dev.Receive(11), fromHex("FF FF FF FF FF FF 41 46 01 00 06"));
    dev.Send(Answer(0x41, 0x01, Bytes(8, 0)));
    ASSERT_TRUE(WaitUntil([&] { return wnd.got.size() == 1; }));
}

TEST_F(SerialLink, PortThatCannotOpenIsReportedToTheMainWindowOnce)
{
    ::setenv("HXMWD_PORT_COM7", "/nonexistent/tty", 1);
    link.Open(QStringLiteral("COM7"));
    ASSERT_TRUE(WaitUntil([&] { return !mainWnd.got.empty() && !link.IsRunning(); }));
    ASSERT_EQ(mainWnd.got.size(), 1u);
    EXPECT_EQ(mainWnd.got[0].msg, WM_PORT_OPEN_FAILED);
    EXPECT_TRUE(mainWnd.got[0].onUiThread);
    link.Close(); // after a failed open: no effect
    ::unsetenv("HXMWD_PORT_COM7");

    // A port held by a running link is in use for a second one.
    OpenAndSkipStart();
    RecordingWindow otherMain;
    CInstrumentLink other(app);
    other.SetMainWindow(&otherMain);
    other.Open(QStringLiteral("COM1"));
    ASSERT_TRUE(WaitUntil([&] { return !otherMain.got.empty(); }));
    EXPECT_EQ(otherMain.got[0].msg, WM_PORT_OPEN_FAILED);
    other.Close();
}
