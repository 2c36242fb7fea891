// Request operations over the serial line: the frames they write, the order in
// which the link thread serves them, and the flags around the write.
#include "instrumentlink_testkit.h"
#include "base/defaulttables.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace linktest;
using testsupport::fromHex;
using testsupport::toHex;

namespace {

using Requests = SerialLinkFixture;

// Raises requests from inside a reply handler: the link thread waits there, so
// all of them are pending together when it goes on.
void RaiseWhileLinkWaits(SerialLinkFixture& t, FakeDevice& dev, const std::function<void()>& raise)
{
    // done makes the raise run for the first message only. Later messages to the same window, such
    // as answers to the raised requests, must not raise them again.
    bool done = false;
    t.wnd.onMessage = [&](unsigned) {
        if (!done)
            raise();
        done = true;
    };
    // An answer for wnd, the window set by the earlier ReadDepthSensors, makes the link thread
    // deliver a message and wait in onMessage while raise() queues the requests.
    dev.Send(Answer(0x41, 0x01, Bytes(8, 0)));
    // Returns only once the handler has run, so every request is pending before the caller starts
    // reading the device.
    ASSERT_TRUE(WaitUntil([&] { return done; }));
}

// Frames written behind the six-byte preamble, one hex string each.
Bytes Frames(std::initializer_list<const char*> frames)
{
    // Each frame gets its own preamble, and the frames are concatenated in the order listed, which
    // is the order they must be written.
    Bytes all;
    for (const char* f : frames) {
        const Bytes b = fromHex((std::string("FF FF FF FF FF FF ") + f).c_str());
        all.insert(all.end(), b.begin(), b.end());
    }
    return all;
}

std::string Hex(const Bytes& bytes)
{
    // Compared as hex strings so that a mismatch prints readable bytes instead of two vectors.
    return toHex(bytes).toStdString();
}

} // namespace

TEST_F(Requests, AreWrittenByGroupInServiceOrder)
{
    // Both channels are marked answered, so StartRealTimeData writes its plain and gamma real-time
    // frames.
    app.m_bDirChannelAnswered = 1;
    app.m_bGammaChannelAnswered = 1;
    OpenAndSkipStart();
    link.ReadDepthSensors(&wnd);
    // The first read goes out alone: six preamble bytes plus its five-byte frame make 11. Draining
    // them first keeps them out of the expected bytes below.
    ASSERT_EQ(dev.Receive(11).size(), 11u);

    // All eight requests are raised in one handler. The written order below is the link thread's
    // service order by group, not the order they were raised in.
    RaiseWhileLinkWaits(*this, dev, [&] {
        link.ClearGammaMemory(&wnd);
        link.ReadGammaMemory(&wnd);
        link.ReadProbeInfo(&wnd);
        link.ReadGammaCompensation(&wnd);
        link.PingProbe();
        link.ReadDepthSensors(&wnd);
        link.StartRealTimeData(&wnd, &wnd, nullptr);
        link.ClearProbeMemory(&wnd);
    });
    const Bytes expected = Frames({
        // general group
        "01 46 19 00 5E", "01 47 19 00 5F", "01 46 02 03 FF D8 07 66", "41 46 01 00 06", "E0 00 04 00 E4",
        // coefficient, information and memory groups; clearing the gamma memory is served last of all
        "01 47 31 00 77", "01 46 32 00 75", "01 47 03 00 45", "01 47 02 00 44"});
    EXPECT_EQ(Hex(dev.Receive(expected.size(), 10000)), Hex(expected));

    // Served requests have their request flags cleared, while the ping stays marked as awaiting
    // its answer.
    EXPECT_EQ(link.m_bReqPingProbe, 0);
    EXPECT_EQ(link.m_bReqGammaMemory, 0);
    EXPECT_EQ(link.m_bWaitPingProbe, 1);
    EXPECT_EQ(link.m_nDownloadMode, 2);
}

// Every request operation and variant, one round each: the request and then
// ClearGammaMemory, which the serial link serves last of all, are raised while
// the link waits, so a round's bytes are the request's frames and then
// 01 47 02 00 44. Frames a request writes at once come first.
TEST_F(Requests, WriteTheirFrames)
{
    // model sets the flags and settings a request reads. frames is what the request writes before
    // the round's closing frame, empty when it writes nothing.
    struct Case {
        const char* name;
        std::function<void(CKoraApp&)> model; // the answer flags start 0
        std::function<void(CInstrumentLink&, QObject*)> request;
        Bytes frames;
    };
    using L = CInstrumentLink&;
    using W = QObject*;
    // none, plain and extended choose which direction channels count as answered or present. That
    // choice picks the frame variant in the real-time, probe information and compensation cases.
    auto none = [](CKoraApp&) {};
    auto plain = [](CKoraApp& a) { a.m_bDirChannelAnswered = 1; };
    auto extended = [](CKoraApp& a) {
        a.m_bDirChannelExAnswered = 1;
        a.m_bDirChannelExPresent = 1;
    };
    // The model clock and the fixed link clock hold the same instant, so the clock-setting and
    // handshake frames do not depend on when the test runs.
    auto at20120305 = [](CKoraApp& a) { a.m_pcClock = ClockFields{2012, 3, 5, 14, 7, 9}; };
    FixedClock clock(QDateTime(QDate(2012, 3, 5), QTime(14, 7, 9)));
    link.SetClock(&clock);

    const Case cases[] = {
        // Connect pings and link tests.
        {"ping probe", none, [](L l, W) { l.PingProbe(); }, Frames({"E0 00 04 00 E4"})},
        {"ping F", none, [](L l, W) { l.PingChannelF(); }, Frames({"01 46 00 00 47"})},
        {"ping F extended", none, [](L l, W) { l.PingChannelFEx(); }, Frames({"01 46 00 01 00 46"})},
        {"ping G", none, [](L l, W) { l.PingChannelG(); }, Frames({"01 47 00 00 46"})},
        {"ping depth unit", none, [](L l, W) { l.PingDepthUnit(); }, Frames({"41 46 00 00 07"})},
        {"display handshake 1: ping", none, [](L l, W) { l.SendDisplayHandshake(1); },
         Frames({"40 46 00 00 06"})},
        {"display handshake 2: the clock, seconds of the day", none, [](L l, W) { l.SendDisplayHandshake(2); },
         Frames({"40 46 07 08 DC 07 03 05 8D C6 00 00 9F"})},
        {"display handshake 3: status", none, [](L l, W) { l.SendDisplayHandshake(3); },
         Frames({"40 46 04 00 02"})},
        {"display handshake 4: range 400 to -20", none, [](L l, W) { l.SendDisplayHandshake(4); },
         Frames({"40 46 05 0C 01 12 00 00 C8 43 00 00 A0 C1 00 00 F6"})},
        {"display handshake, no such step", none, [](L l, W) { l.SendDisplayHandshake(5); }, Frames({})},
        {"test processor link", none, [](L l, W w) { l.TestProcessorLink(w); }, Frames({"01 46 00 00 47"})},
        {"test display link", none, [](L l, W w) { l.TestDisplayLink(w); }, Frames({"40 46 00 00 06"})},
        {"test probe link", none, [](L l, W w) { l.TestProbeLink(w); }, Frames({"E0 00 04 00 E4"})},
        // Real-time data, by the channels that answered.
        {"real time, no channel answered", none, [](L l, W w) { l.StartRealTimeData(w, w, nullptr); },
         Frames({})},
        {"real time, plain", plain, [](L l, W w) { l.StartRealTimeData(w, w, nullptr); },
         Frames({"01 46 19 00 5E"})},
        {"real time, extended", extended, [](L l, W w) { l.StartRealTimeData(w, w, nullptr); },
         Frames({"01 46 19 01 00 5F"})},
        {"real time, gamma", [](CKoraApp& a) { a.m_bGammaChannelAnswered = 1; },
         [](L l, W w) { l.StartRealTimeData(w, w, nullptr); }, Frames({"01 47 19 00 5F"})},
        {"real time, all three: plain, extended, gamma",
         [](CKoraApp& a) {
             // All three answered: one frame per channel, written plain, then extended, then
             // gamma.
             a.m_bDirChannelAnswered = 1;
             a.m_bDirChannelExAnswered = 1;
             a.m_bGammaChannelAnswered = 1;
         },
         [](L l, W w) { l.StartRealTimeData(w, w, nullptr); },
         Frames({"01 46 19 00 5E", "01 46 19 01 00 5F", "01 47 19 00 5F"})},
        // Memory.
        {"read probe memory", none, [](L l, W w) { l.ReadProbeMemory(w, nullptr); }, Frames({"01 46 03 00 44"})},
        {"read gamma memory", none, [](L l, W w) { l.ReadGammaMemory(w); }, Frames({"01 47 03 00 45"})},
        {"clear gamma memory: raised twice before it went out, written once", none,
         [](L l, W w) { l.ClearGammaMemory(w); }, Frames({})},
        {"clear probe memory", none, [](L l, W w) { l.ClearProbeMemory(w); },
         Frames({"01 46 02 03 FF D8 07 66"})},
        // Probe mode set-up.
        {"write sequences: sequence 4 of the default tables",
         [](CKoraApp& a) { a.m_seqTables = DefaultSequenceTables(); }, [](L l, W w) { EXPECT_TRUE(l.WriteSequences(w)); },
         Frames({"01 46 12 25 04 00 01 12 25 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                 "00 00 00 00 00 00 00 00 00 36 74"})},
        {"write sequences, a table beyond sixteen items: nothing",
         [](CKoraApp& a) {
             a.m_seqTables = DefaultSequenceTables();
             SequenceTable& t = a.m_seqTables[1];
             // Seventeen entries exceed the sixteen a table may hold, so WriteSequences refuses
             // and writes nothing at all, not even the valid tables.
             t.Count = 17;
             for (int k = 0; k < 17; ++k)
                 t.Entries[k] = SequenceEntry{QStringLiteral("Gx"), 0, 2, 1, QStringLiteral("否")};
         },
         [](L l, W w) { EXPECT_FALSE(l.WriteSequences(w)); }, Frames({})},
        {"write work parameters, default settings",
         [](CKoraApp& a) { a.m_decodeSettings = DefaultDecodeSettings(); }, [](L l, W w) { l.WriteWorkParameters(w); },
         Frames({"01 46 14 19 00 01 01 04 05 06 19 10 06 A0 0F B8 0B 00 00 00 41 00 00 80 3F 00 00 00 EA 9F"})},
        {"write probe mode, layout 2", [](CKoraApp& a) { a.m_nActiveLayout = 2; },
         [](L l, W w) { l.WriteProbeMode(w); }, Frames({"01 46 17 01 02 53"})},
        {"read sequences: sequence 4", none, [](L l, W w) { l.ReadSequences(w); }, Frames({"01 46 11 01 04 53"})},
        {"read work parameters, layout 2", [](CKoraApp& a) { a.m_nActiveLayout = 2; },
         [](L l, W w) { l.ReadWorkParameters(w); }, Frames({"01 46 15 01 02 51"})},
        // Clocks.
        {"read probe clock", none, [](L l, W w) { l.ReadProbeClock(w); }, Frames({"01 46 21 01 00 67"})},
        {"read probe clock, cancelled before it went out", none,
         [](L l, W w) {
             // Cancelled while still pending, so no frame is written, and its repeat flag must be
             // clear at the end.
             l.ReadProbeClock(w);
             l.CancelReadProbeClock();
         },
         Frames({})},
        {"set probe clock, four-digit year", at20120305, [](L l, W w) { l.SetProbeClock(w); },
         Frames({"01 46 0E 09 06 DC 07 12 03 05 14 07 09 93"})},
        {"read gamma clock", none, [](L l, W w) { l.ReadGammaClock(w); }, Frames({"01 47 21 00 67"})},
        {"read gamma clock, cancelled before it went out", none,
         [](L l, W w) {
             // As with the probe clock, the cancel removes the pending read before the link thread
             // reaches it.
             l.ReadGammaClock(w);
             l.CancelReadGammaClock();
         },
         Frames({})},
        {"set gamma clock, BCD", at20120305, [](L l, W w) { l.SetGammaClock(w); },
         Frames({"01 47 0E 06 12 03 05 14 07 09 40"})},
        // Recording timing.
        {"write probe record timing 30 min, 10 s",
         [](CKoraApp& a) {
             // The delay and interval from which the timing frame is built.
             a.m_nRecordDelayMinutes = 30;
             a.m_nRecordInterval = 10;
         },
         [](L l, W w) { l.WriteProbeRecordTiming(w); },
         Frames({"01 46 05 20 4A 24 4A 24 4A 24 8A 02 8A 02 8A 02 FF FF FF FF 1E 00 1E 00 1E 00 0A 00 0A 00 0A 00 "
                 "D8 07 00 81 CE"})},
        {"read probe record timing", none, [](L l, W w) { l.ReadProbeRecordTiming(w); },
         Frames({"01 46 04 00 43"})},
        {"write gamma record timing 60 min, 12 s",
         [](CKoraApp& a) {
             a.m_nGammaDelayMinutes = 60;
             a.m_nGammaStoreInterval = 12;
         },
         [](L l, W w) { l.WriteGammaRecordTiming(w); }, Frames({"01 47 05 04 3C 00 0C 00 77"})},
        {"read gamma record timing", none, [](L l, W w) { l.ReadGammaRecordTiming(w); },
         Frames({"01 47 04 00 42"})},
        // Probe tests.
        {"start pulse test", none, [](L l, W w) { l.StartProbePulseTest(w); }, Frames({"E0 00 01 00 E1"})},
        {"stop pulse test", none, [](L l, W) { l.StopProbePulseTest(); }, Frames({"E0 00 01 01 00 E0"})},
        {"start sampling", none, [](L l, W w) { l.StartProbeSampling(w); }, Frames({"E0 00 02 00 E2"})},
        {"stop sampling", none, [](L l, W) { l.StopProbeSampling(); }, Frames({"E0 00 02 01 00 E3"})},
        {"flow test", none, [](L l, W w) { l.StartFlowTest(w); }, Frames({"01 46 20 01 00 66"})},
        {"flow test, stopped before it went out", none,
         [](L l, W w) {
             // Stopped while still pending, so the flow test frame never goes out and
             // m_bRepeatFlowTest stays 0.
             l.StartFlowTest(w);
             l.StopFlowTest();
         },
         Frames({})},
        // Coefficients and probe information.
        {"compensation, plain: 13 bytes", plain, [](L l, W) { l.ReadCompensationFile(); },
         Frames({"01 46 31 00 76 00 00"})},
        {"compensation, extended instrument only", [](CKoraApp& a) { a.m_bDirChannelExPresent = 1; },
         [](L l, W) { l.ReadCompensationFile(); }, Frames({"01 46 31 01 00 77"})},
        {"compensation, both: plain first",
         [](CKoraApp& a) {
             // Both flags set: the plain compensation read goes first, then the extended one.
             a.m_bDirChannelAnswered = 1;
             a.m_bDirChannelExPresent = 1;
         },
         [](L l, W) { l.ReadCompensationFile(); }, Frames({"01 46 31 00 76 00 00", "01 46 31 01 00 77"})},
        {"gamma compensation", none, [](L l, W w) { l.ReadGammaCompensation(w); }, Frames({"01 47 31 00 77"})},
        {"probe information, plain", plain, [](L l, W w) { l.ReadProbeInfo(w); }, Frames({"01 46 32 00 75"})},
        {"probe information, extended", extended, [](L l, W w) { l.ReadProbeInfo(w); },
         Frames({"01 46 32 01 00 74"})},
        {"probe working time", none, [](L l, W) { l.ReadProbeWorkingTime(); }, Frames({"01 46 33 00 74"})},
        {"gamma calibration information, no gamma answer needed over the serial line", none,
         [](L l, W w) { l.ReadGammaCalibrationInfo(w); }, Frames({"01 47 32 00 74"})},
        // Gamma sample interval, written at once.
        {"gamma sample interval read", none, [](L l, W w) { l.ReadGammaSampleInterval(w); },
         Frames({"01 47 09 00 4F"})},
        {"gamma sample interval 16.9 s, truncated", none, [](L l, W w) { EXPECT_TRUE(l.WriteGammaSampleInterval(w, 16.9f)); },
         Frames({"01 47 08 01 10 5F"})},
        {"gamma sample interval 300 s, out of range: nothing", none,
         [](L l, W w) { EXPECT_FALSE(l.WriteGammaSampleInterval(w, 300.0f)); }, Frames({})},
        // Gamma count normalisation, written at once; the compensation write has no frame yet.
        {"gamma normalisation read", none, [](L l, W w) { l.ReadGammaNormalization(w); }, Frames({"01 47 07 00 41"})},
        {"gamma normalisation 1.0", none, [](L l, W w) { l.WriteGammaNormalization(w, 1.0f); },
         Frames({"01 47 06 04 00 00 80 3F FB"})},
        {"gamma compensation write: nothing", none, [](L l, W w) { l.WriteGammaCompensation(w); }, Frames({})},
        {"gamma real-time count", none, [](L l, W w) { l.RequestGammaRealTime(w); }, Frames({"01 47 19 00 5F"})},
        // Depth unit.
        {"read depth sensors", none, [](L l, W w) { l.ReadDepthSensors(w); }, Frames({"41 46 01 00 06"})},
        {"reverse drawworks", none, [](L l, W w) { l.ReverseDrawworks(w); }, Frames({"41 46 02 00 05"})},
        {"reset depth counter", none, [](L l, W w) { l.ResetDepthCounter(w); }, Frames({"41 46 03 00 04"})},
        // Driller's display.
        {"display message", none, [](L l, W w) { l.SendDisplayMessage(QStringLiteral("abc"), 3, w); },
         Frames({"40 46 06 06 03 00 61 62 63 00 65"})},
        {"display message in GBK, the kind cut to its low byte", none,
         [](L l, W w) { l.SendDisplayMessage(QString::fromUtf8("井斜"), 0x105, w); },
         Frames({"40 46 06 07 05 00 BE AE D0 B1 00 73"})},
    };
    // Each round ends with the gamma-memory clear that is served last of all. Seeing it proves
    // that the request's own frames all went out before it and nothing more was written in
    // between.
    const Bytes roundEnd = Frames({"01 47 02 00 44"});

    OpenAndSkipStart();
    link.ReadDepthSensors(&wnd); // the window of every round's answer
    // The same 11 bytes as above, drained so that every round's expected bytes start at the
    // request's first frame.
    ASSERT_EQ(dev.Receive(11).size(), 11u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset every round, because otherwise one case's model would change the frame variant of
        // every case after it.
        app.m_bDirChannelAnswered = 0;
        app.m_bDirChannelExAnswered = 0;
        app.m_bDirChannelExPresent = 0;
        app.m_bGammaChannelAnswered = 0;
        c.model(app);
        // ClearGammaMemory is raised second. In the case that raises it first as well, the two
        // raises give the single closing frame.
        RaiseWhileLinkWaits(*this, dev, [&] {
            c.request(link, &wnd);
            link.ClearGammaMemory(&wnd);
        });
        // The request's frames, then the closing frame, read with one Receive so that any extra or
        // missing byte shows up as a mismatch.
        const Bytes expected = Cat({c.frames, roundEnd});
        EXPECT_EQ(Hex(dev.Receive(expected.size(), 10000)), Hex(expected));
    }
    // A cancelled read leaves nothing that would ask again.
    EXPECT_EQ(link.m_bRepeatProbeClock, 0);
    EXPECT_EQ(link.m_bRepeatGammaClock, 0);
    EXPECT_EQ(link.m_bRepeatFlowTest, 0);
}

TEST(RequestRefusals, ChangeNothingAndSayWhyInBothLanguages)
{
    // window points to the link member holding the window for that request's answers, so one loop
    // can check that each refusal leaves its own window in place.
    struct Case {
        const char* name;
        std::function<void(CKoraApp&)> model;
        std::function<RequestResult(CInstrumentLink&, QObject*)> request;
        KoraWnd CInstrumentLink::*window;
    };
    using L = CInstrumentLink&;
    using W = QObject*;
    auto none = [](CKoraApp&) {};
    // Table 2 gets seventeen items, one more than a table may hold.
    auto seventeen = [](CKoraApp& a) {
        a.m_seqTables = DefaultSequenceTables();
        SequenceTable& t = a.m_seqTables[2];
        t.Count = 17;
        for (int k = 0; k < 17; ++k)
            t.Entries[k] = SequenceEntry{QStringLiteral("Gx"), 0, 2, 1, QStringLiteral("否")};
    };
    const Case cases[] = {
        {"seventeen sequence items", seventeen, [](L l, W w) { return l.WriteSequences(w); },
         &CInstrumentLink::m_hProbeModeWnd},
        {"interval 256 s", none, [](L l, W w) { return l.WriteGammaSampleInterval(w, 256.0f); },
         &CInstrumentLink::m_hGammaIntervalWnd},
        {"interval -1 s", none, [](L l, W w) { return l.WriteGammaSampleInterval(w, -1.0f); },
         &CInstrumentLink::m_hGammaIntervalWnd},
        {"interval NaN", none, [](L l, W w) { return l.WriteGammaSampleInterval(w, std::nanf("")); },
         &CInstrumentLink::m_hGammaIntervalWnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh app for each case, so that one refusal's state cannot affect the next.
        CKoraApp app;
        CInstrumentLink& link = app.m_link;
        c.model(app);
        // Snapshots of the prepared command frames. A refusal must leave both as they were.
        const auto sequences = app.m_pCommandFrames->m_frmSequence;
        const auto interval = app.m_pCommandFrames->m_gammaSampleInterval;
        RecordingWindow before, asking;
        // The window from a previous request. A refused request must not replace it with asking.
        link.*c.window = &before;
        const RequestResult r = c.request(link, &asking);
        // A refusal carries a reason in both languages: two non-empty texts that differ.
        EXPECT_FALSE(r.Sent());
        EXPECT_FALSE(r.refusal.zh.isEmpty());
        EXPECT_FALSE(r.refusal.en.isEmpty());
        EXPECT_NE(r.refusal.zh, r.refusal.en);
        EXPECT_EQ((link.*c.window).data(), &before);
        // No sequence write is left pending for the link thread.
        EXPECT_EQ(link.m_bReqWriteSequences, 0);
        // No frame was built.
        EXPECT_EQ(app.m_pCommandFrames->m_frmSequence, sequences);
        EXPECT_EQ(app.m_pCommandFrames->m_gammaSampleInterval, interval);
    }
}

TEST(DisplayMessageLength, IsTheGbkByteCountSent)
{
    // GBK takes one byte per ASCII character and two per Chinese character. So 井斜 is 4 bytes and
    // 井斜 12.5° is 4 + 1 + 4 + 2 = 11. Two hundred copies of U+4E95 stop at 126 whole characters,
    // 252 bytes, instead of splitting one.
    const struct {
        QString text;
        int bytes;
    } cases[] = {
        {QStringLiteral("abc"), 3},
        {QString::fromUtf8("井斜"), 4},
        {QString::fromUtf8("井斜 12.5°"), 11}, // the degree sign is two bytes in GBK
        {QString(200, QChar(0x4E95)), 252},     // cut whole characters at the frame's limit
    };
    for (const auto& c : cases) {
        CKoraApp app;
        // No window is needed; the length is read back from the link afterwards.
        app.m_link.SendDisplayMessage(c.text, 0, nullptr);
        EXPECT_EQ(app.m_link.m_nDisplayTextLength, c.bytes) << c.text.toStdString();
    }
}
