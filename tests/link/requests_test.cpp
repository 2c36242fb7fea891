// Request operations over the serial line: the frames they write, the order in
// which the link thread serves them, and the flags around the write.
#include "instrumentlink_testkit.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace linktest;
using testsupport::fromHex;

namespace {

using Requests = SerialLinkFixture;

// Raises requests from inside a reply handler: the link thread waits there, so
// all of them are pending together when it goes on.
void RaiseWhileLinkWaits(SerialLinkFixture& t, FakeDevice& dev, const std::function<void()>& raise)
{
    bool done = false;
    t.wnd.onMessage = [&](unsigned) {
        if (!done)
            raise();
        done = true;
    };
    dev.Send(Answer(0x41, 0x01, Bytes(8, 0)));
    ASSERT_TRUE(WaitUntil([&] { return done; }));
}

} // namespace

TEST_F(Requests, AreWrittenByGroupInServiceOrder)
{
    app.m_bDirChannelAnswered = 1;
    app.m_bGammaChannelAnswered = 1;
    OpenAndSkipStart();
    link.ReadDepthSensors(&wnd);
    ASSERT_EQ(dev.Receive(11).size(), 11u);

    RaiseWhileLinkWaits(*this, dev, [&] {
        link.ReadGammaMemory(&wnd);
        link.ReadProbeInfo(&wnd);
        link.ReadGammaCompensation(&wnd);
        link.PingProbe();
        link.ReadDepthSensors(&wnd);
        link.StartRealTimeData(&wnd, &wnd, nullptr);
        link.ClearProbeMemory(&wnd);
    });
    const Bytes expected = Cat({
        // general group
        fromHex("FF FF FF FF FF FF 01 46 19 00 5E"), fromHex("FF FF FF FF FF FF 01 47 19 00 5F"),
        fromHex("FF FF FF FF FF FF 01 46 02 03 FF D8 07 66"), fromHex("FF FF FF FF FF FF 41 46 01 00 06"),
        fromHex("FF FF FF FF FF FF E0 00 04 00 E4"),
        // coefficient, information and memory groups
        fromHex("FF FF FF FF FF FF 01 47 31 00 77"), fromHex("FF FF FF FF FF FF 01 46 32 00 75"),
        fromHex("FF FF FF FF FF FF 01 47 03 00 45")});
    EXPECT_EQ(dev.Receive(expected.size()), expected);
    EXPECT_TRUE(dev.ReceiveFor(100).empty());

    EXPECT_EQ(link.m_bReqPingProbe, 0);
    EXPECT_EQ(link.m_bReqGammaMemory, 0);
    EXPECT_EQ(link.m_bWaitPingProbe, 1);
    EXPECT_EQ(link.m_nDownloadMode, 2);
}

TEST_F(Requests, WriteTheirFrames)
{
    struct Case {
        const char* name;
        std::function<void(CKoraApp&)> devices;
        std::function<void(CInstrumentLink&, QObject*)> request;
        const char* frames; // hex; empty: nothing is written
    };
    const Case cases[] = {
        {"compensation, extended instrument only", [](CKoraApp& a) { a.m_bDirChannelExPresent = 1; },
         [](CInstrumentLink& l, QObject*) { l.ReadCompensationFile(); }, "FF FF FF FF FF FF 01 46 31 01 00 77"},
        {"compensation, plain instrument only", [](CKoraApp& a) { a.m_bDirChannelAnswered = 1; },
         [](CInstrumentLink& l, QObject*) { l.ReadCompensationFile(); }, "FF FF FF FF FF FF 01 46 31 00 76 00 00"},
        {"real-time data, no instrument answered", [](CKoraApp&) {},
         [](CInstrumentLink& l, QObject* w) { l.StartRealTimeData(w, w, nullptr); }, ""},
        {"real-time data, extended", [](CKoraApp& a) { a.m_bDirChannelExAnswered = 1; },
         [](CInstrumentLink& l, QObject* w) { l.StartRealTimeData(w, w, nullptr); },
         "FF FF FF FF FF FF 01 46 19 01 00 5F"},
        {"gamma record timing 60 min, 12 s",
         [](CKoraApp& a) {
             a.m_nGammaDelayMinutes = 60;
             a.m_nGammaStoreInterval = 12;
         },
         [](CInstrumentLink& l, QObject* w) { l.WriteGammaRecordTiming(w); },
         "FF FF FF FF FF FF 01 47 05 04 3C 00 0C 00 77"},
        {"gamma sample interval 16.9 s, at once", [](CKoraApp&) {},
         [](CInstrumentLink& l, QObject* w) { l.WriteGammaSampleInterval(w, 16.9f); },
         "FF FF FF FF FF FF 01 47 08 01 10 5F"},
        {"gamma sample interval read, at once", [](CKoraApp&) {},
         [](CInstrumentLink& l, QObject* w) { l.ReadGammaSampleInterval(w); }, "FF FF FF FF FF FF 01 47 09 00 4F"},
        {"reverse drawworks", [](CKoraApp&) {}, [](CInstrumentLink& l, QObject* w) { l.ReverseDrawworks(w); },
         "FF FF FF FF FF FF 41 46 02 00 05"},
        {"reset depth counter", [](CKoraApp&) {}, [](CInstrumentLink& l, QObject* w) { l.ResetDepthCounter(w); },
         "FF FF FF FF FF FF 41 46 03 00 04"},
        {"stop sampling", [](CKoraApp&) {}, [](CInstrumentLink& l, QObject*) { l.StopProbeSampling(); },
         "FF FF FF FF FF FF E0 00 02 01 00 E3"},
        {"probe clock read", [](CKoraApp&) {}, [](CInstrumentLink& l, QObject* w) { l.ReadProbeClock(w); },
         "FF FF FF FF FF FF 01 46 21 01 00 67"},
        {"probe clock read cancelled before it went out", [](CKoraApp&) {},
         [](CInstrumentLink& l, QObject* w) {
             l.ReadProbeClock(w);
             l.CancelReadProbeClock();
         },
         ""},
    };
    OpenAndSkipStart();
    link.ReadDepthSensors(&wnd);
    ASSERT_EQ(dev.Receive(11).size(), 11u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKoraApp devices;
        c.devices(devices);
        app.m_bDirChannelAnswered = devices.m_bDirChannelAnswered;
        app.m_bDirChannelExAnswered = devices.m_bDirChannelExAnswered;
        app.m_bDirChannelExPresent = devices.m_bDirChannelExPresent;
        app.m_bGammaChannelAnswered = devices.m_bGammaChannelAnswered;
        app.m_nGammaDelayMinutes = devices.m_nGammaDelayMinutes;
        app.m_nGammaStoreInterval = devices.m_nGammaStoreInterval;
        RaiseWhileLinkWaits(*this, dev, [&] { c.request(link, &wnd); });
        const Bytes expected = fromHex(c.frames);
        EXPECT_EQ(dev.ReceiveFor(150), expected);
        link.ReadDepthSensors(&wnd); // the window of the next round's answer
        ASSERT_EQ(dev.Receive(11).size(), 11u);
    }
    EXPECT_EQ(link.m_bRepeatProbeClock, 0);
    EXPECT_TRUE(link.m_hProbeClockWnd.isNull());
}
