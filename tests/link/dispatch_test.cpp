/*
 * Drives ReplyDispatcher with answers given as a frame source, a command byte and data bytes, and
 * checks which handler ran: what it changed in CKoraApp and CInstrumentLink, which messages
 * reached the registered RecordingWindows, and which frames it wrote back. Tests raise the
 * request, wait and download flags an answer depends on, then check which were lowered. The
 * Dispatch fixture calls the app's own dispatcher; DispatchTable runs a second one over a link on
 * a pty, so that after each case the frames written can be read off the line ahead of a marker
 * frame. ProbeRecord and EncipheredPacket build answer data byte by byte.
 */
#include "instrumentlink_testkit.h"
#include "base/bytecodec.h"
#include "base/defaulttables.h"
#include "store/probemodeblock.h"
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "link/descipher.h"
#include "sim/devicesimulator.h"
#include "link/replydispatcher.h"
#include "surveyfixture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <optional>
#include <limits>
#include <nettle/des.h>

using linktest::Bytes;
using linktest::RecordingWindow;

namespace {

class Dispatch : public ::testing::Test {
protected:

    // Hands one answer to the dispatcher as its source, command byte and data bytes; data defaults
    // to none.
    void Run(FrameSource source, std::uint8_t command, const Bytes& data = {})
    {
        dispatcher.Dispatch(source, command, data);
    }
    // Keeps only the message ids, in the order they came, dropping wParam.
    static std::vector<unsigned> Messages(const RecordingWindow& w)
    {
        std::vector<unsigned> out;
        for (const auto& r : w.got)
            out.push_back(r.msg);
        return out;
    }

    CKoraApp app;
    // References into app, bound after app is constructed because they are declared after it.
    CInstrumentLink& link = app.m_link;
    ReplyDispatcher& dispatcher = app.m_linkReplies;
};

Bytes ProbeRecord(std::int32_t number, const std::array<std::uint16_t, 6>& counts, std::uint8_t pump,
                  std::optional<float> nearBit)
{
    // Builds a probe memory record field by field: a 32-bit number, six 16-bit counts, two zero
    // words, six time bytes, the pump byte, voltage and temperature, and the near-bit float only
    // when given, which makes the record four bytes longer.
    ByteWriter w;
    w.i32(number);
    for (auto c : counts)
        w.u16(c);
    w.u16(0);
    w.u16(0);
    // These six bytes are read as 2011-03-05 09:07:02, as ProbeHistoryRecordsUntilTheCountIsDone
    // expects, each byte's two hex digits giving one field.
    for (std::uint8_t b : {0x11, 0x03, 0x05, 0x09, 0x07, 0x02})
        w.u8(b);
    w.u8(pump);
    w.u8(120); // 24.0 V
    w.u16(600); // 60.0 degrees C
    if (nearBit)
        w.f32(*nearBit);
    return w.take();
}

// A type 6 real-time packet whose gamma field (321 counts, 1.25 API per count)
// is enciphered with key.
Bytes EncipheredPacket(const char* key)
{
    // 21 floats of 1.0 give 84 plain bytes; the 8 enciphered ones make 92, the length the table
    // below pairs with type 6.
    ByteWriter full;
    for (int i = 0; i < 21; ++i)
        full.f32(1.0f);
    ByteWriter field;
    field.f32(321.0f);
    field.f32(1.25f);
    des_ctx ctx;
    // nettle's des_set_key reads eight key bytes, so only the first eight characters of the
    // ten-character key enter the cipher here.
    des_set_key(&ctx, reinterpret_cast<const std::uint8_t*>(key));
    Bytes enciphered(8);
    // One 8-byte block: the count and the coefficient floats, enciphered together.
    des_encrypt(&ctx, 8, enciphered.data(), field.data().data());
    full.bytes(enciphered);
    return full.take();
}

} // namespace

TEST_F(Dispatch, AnAnswerRunsOnlyTheHandlersOfTheDeviceThatGaveIt)
{
    RecordingWindow gammaHistory, depthCommands;
    link.m_hGammaHistoryWnd = &gammaHistory;
    link.m_hDepthCommandWnd = &depthCommands;
    // A stale source of 5 left on the link must not decide the route; the source passed to
    // Dispatch does.
    link.m_nFrameSource = 5; // a depth-unit answer came before

    link.m_bReqStartSampling = 1;
    // From the probe, command 2 only clears the start-sampling request.
    Run(FrameSource::Probe, 2);
    EXPECT_EQ(link.m_bReqStartSampling, 0);
    EXPECT_TRUE(gammaHistory.got.empty());
    EXPECT_TRUE(depthCommands.got.empty());

    link.m_bReqStartSampling = 1;
    // From the instrument, with no probe history window registered, it tells the gamma history
    // window its memory was cleared, wParam 0, and leaves the sampling request alone.
    Run(FrameSource::Instrument, 2);
    EXPECT_EQ(Messages(gammaHistory), std::vector<unsigned>{WM_MEMORY_CLEARED});
    EXPECT_EQ(gammaHistory.got[0].wParam, 0u);
    EXPECT_TRUE(depthCommands.got.empty());
    EXPECT_EQ(link.m_bReqStartSampling, 1);

    // From the depth unit it goes to the depth command window only.
    Run(FrameSource::DepthUnit, 2);
    EXPECT_EQ(Messages(depthCommands), std::vector<unsigned>{WM_DRAWWORKS_REVERSED});
    EXPECT_EQ(gammaHistory.got.size(), 1u);
}

TEST_F(Dispatch, EmptyAnswersDuringTheConnectSteps)
{
    struct Case {
        FrameSource source;
        int step;
        int CKoraApp::*answered;
        CInstrumentLink::Flag CInstrumentLink::*wait;
    } cases[] = {
        {FrameSource::Instrument, 3, &CKoraApp::m_bDirChannelExAnswered, &CInstrumentLink::m_bWaitPingFEx},
        {FrameSource::Instrument, 4, &CKoraApp::m_bGammaChannelAnswered, &CInstrumentLink::m_bWaitPingG},
        {FrameSource::DepthUnit, 6, &CKoraApp::m_bDepthUnitAnswered, &CInstrumentLink::m_bWaitPingDepth},
    };
    for (const Case& c : cases) {
        // Member pointers pick the flags each case expects; all three answered flags are reset and
        // all three waits raised, so the sum check shows one answer marks one channel only.
        app.m_bDirChannelExAnswered = app.m_bGammaChannelAnswered = app.m_bDepthUnitAnswered = 0;
        link.m_bWaitPingFEx = link.m_bWaitPingG = link.m_bWaitPingDepth = 1;
        // The connect step, 3, 4 or 6, decides which channel an empty command-0 answer is taken
        // for.
        app.m_nConnectStep = c.step;
        Run(c.source, 0);
        EXPECT_EQ(app.*c.answered, 1) << c.step;
        EXPECT_EQ(link.*c.wait, 0) << c.step;
        EXPECT_EQ(app.m_bDirChannelExAnswered + app.m_bGammaChannelAnswered + app.m_bDepthUnitAnswered, 1) << c.step;
    }
    // Not waiting: nothing is marked.
    app.m_bDirChannelExAnswered = 0;
    // With the wait flag down, the same step-3 answer marks nothing.
    link.m_bWaitPingFEx = 0;
    app.m_nConnectStep = 3;
    Run(FrameSource::Instrument, 0);
    EXPECT_EQ(app.m_bDirChannelExAnswered, 0);
}

TEST_F(Dispatch, LongProbeInformationAlsoFillsTheGammaProbe)
{
    RecordingWindow info, gammaInfo;
    link.m_hProbeInfoWnd = &info;
    link.m_hGammaInfoWnd = &gammaInfo;
    ByteWriter w;
    // The long form: three leading bytes, a 16-byte NUL-padded number text, a 16-bit year, month
    // and day.
    w.zeros(3);
    w.bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("MWD-0815\0\0\0\0\0\0\0\0"), 16));
    w.u16(2011);
    w.u8(3);
    w.u8(5);
    Run(FrameSource::Instrument, 50, w.take());
    EXPECT_EQ(app.m_strProbeNumber, "MWD-0815");
    // The gamma probe's text is shown as read; the job's number stays a number.
    EXPECT_EQ(app.m_strGammaProbeNumberRead, "MWD-0815");
    // The job's gamma probe number is left at 0.
    EXPECT_EQ(app.m_strGammaProbeNumber, "0");
    // The long form's date is written without zero padding.
    EXPECT_EQ(app.m_strProbeCalibDate, "2011-3-5");
    EXPECT_EQ(app.m_strGammaCalibDate, "2011-3-5");
    EXPECT_EQ(Messages(info), std::vector<unsigned>{WM_PROBE_INFO});
    EXPECT_EQ(Messages(gammaInfo), std::vector<unsigned>{WM_GAMMA_CALIBRATION_INFO});

    // The short form has a 16-bit number in place of the text and gives a zero-padded date.
    ByteWriter s;
    s.zeros(3);
    s.u16(815);
    s.u16(2011);
    s.u8(3);
    s.u8(15);
    Run(FrameSource::Instrument, 50, s.take());
    EXPECT_EQ(app.m_strProbeNumber, "815");
    EXPECT_EQ(app.m_strProbeCalibDate, "2011-03-15");
}

TEST_F(Dispatch, CompensationBlocksAreStoredAtTheirIndex)
{
    RecordingWindow main;
    link.SetMainWindow(&main);
    link.m_bReqCompensationFile = 1;
    // Each chunk is a 16-bit index and 32 data bytes, stored at index × 32: chunk 5 fills bytes
    // 160 to 191.
    auto chunk = [](std::uint16_t k, std::uint8_t fill) {
        ByteWriter w;
        w.u16(k);
        w.bytes(Bytes(32, fill));
        return w.take();
    };
    Run(FrameSource::Instrument, 49, chunk(5, 0x55));
    Run(FrameSource::Instrument, 49, chunk(0, 0x11));
    // Index 32 ends the read-out: it clears the request and is posted with wParam 32, yet its 0x99
    // fill lands nowhere.
    Run(FrameSource::Instrument, 49, chunk(32, 0x99));
    // Index 40 after that draws no message, so four chunks give three.
    Run(FrameSource::Instrument, 49, chunk(40, 0x77));
    const auto bytes = app.m_compensationBlock.Bytes();
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[5 * 32 + 31], 0x55);
    // Chunk 1 never came, so its bytes stay zero.
    EXPECT_EQ(bytes[32], 0x00);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0x99), 0);
    EXPECT_EQ(link.m_bReqCompensationFile, 0);
    ASSERT_EQ(main.got.size(), 3u);
    EXPECT_EQ(main.got[0].wParam, 5u);
    EXPECT_EQ(main.got[2].wParam, 32u);
}

TEST_F(Dispatch, ProbeHistoryRecordsUntilTheCountIsDone)
{
    RecordingWindow history;
    std::vector<HistorySample> samples;
    // Copies each sample as its message arrives, through the wParam of the last message received.
    history.onMessage = [&](unsigned msg) {
        if (msg == WM_HISTORY_RECORD)
            samples.push_back(*KoraWParam<WM_HISTORY_RECORD>(history.got.back().wParam));
    };
    link.m_hProbeHistoryWnd = &history;
    link.m_nDownloadMode = 1;
    link.m_bReqProbeMemory = 1;
    const CompensationBlock block = surveyfixture::IdealBlock();
    // The records' counts are worked through these coefficients; the ideal block lives to the end
    // of the test, past every dispatch.
    link.m_pCoefficients = block.Bytes().data();
    app.m_nLanguage = 1;

    ByteWriter count;
    count.i32(2);
    // A count of 2 starts the probe download.
    Run(FrameSource::Instrument, 3, count.take());
    EXPECT_EQ(link.m_bProbeDownload, 1);
    const auto counts = surveyfixture::ForwardSample({30, 40, 60, 60}, 0.5).Counts;
    // A near-bit value of -888 comes out as 0.0 and a pump byte of 1 as Open in language 1.
    Run(FrameSource::Instrument, 3, ProbeRecord(1, counts, 1, -888.0f));
    EXPECT_EQ(link.m_bProbeDownload, 1);
    Run(FrameSource::Instrument, 3, ProbeRecord(2, counts, 0, 12.5f));
    // The second of two records ends the download and clears the memory request.
    EXPECT_EQ(link.m_bProbeDownload, 0);
    EXPECT_EQ(link.m_bReqProbeMemory, 0);

    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(history.got[0].msg, WM_HISTORY_COUNT);
    EXPECT_EQ(history.got[0].wParam, 2u);
    EXPECT_EQ(samples[0].TimeText, "2011-03-05 09:07:02");
    EXPECT_EQ(samples[0].PumpState, "Open");
    EXPECT_EQ(samples[1].PumpState, "Close");
    EXPECT_EQ(samples[0].NearBitInclination, 0.0);
    EXPECT_FLOAT_EQ(static_cast<float>(samples[1].NearBitInclination), 12.5f);
    EXPECT_NEAR(samples[0].Inclination, 30.0, 0.01);
    EXPECT_NEAR(samples[0].Azimuth, 40.0, 0.02);
    EXPECT_DOUBLE_EQ(samples[0].Voltage, 24.0);
    EXPECT_DOUBLE_EQ(samples[0].Temperature, 60.0);

    // A third record after the count is done is not even found.
    const Bytes third = DeviceSimulator::AnswerFrame(kAddrInstrument, 3, ProbeRecord(3, counts, 0, std::nullopt));
    // FindFrame is given the gate the link's flags and counts now describe, and no longer lets a
    // record frame through.
    const DownloadGate gate{link.m_bProbeDownload != 0, link.m_nProbeRecordsLeft, link.m_bGammaDownload != 0,
                            link.m_nGammaRecordsLeft};
    EXPECT_FALSE(FrameFinder::FindFrame(third, gate));
}

TEST_F(Dispatch, AnEmptyMemoryEndsTheReadOutAtOnce)
{
    struct Case {
        int mode;
        CInstrumentLink::Flag CInstrumentLink::*download;
        CInstrumentLink::Flag CInstrumentLink::*request;
        Bytes record;
    } cases[] = {
        {1, &CInstrumentLink::m_bProbeDownload, &CInstrumentLink::m_bReqProbeMemory,
         ProbeRecord(1, {}, 0, std::nullopt)},
        {2, &CInstrumentLink::m_bGammaDownload, &CInstrumentLink::m_bReqGammaMemory, Bytes(10, 0)},
    };
    // Mode 1 runs the probe memory and mode 2 the gamma memory, each with a record of its own
    // form, one window standing for both.
    for (const Case& c : cases) {
        RecordingWindow history;
        link.m_hProbeHistoryWnd = link.m_hGammaHistoryWnd = &history;
        link.m_nDownloadMode = c.mode;
        link.*c.request = 1;
        ByteWriter count;
        count.i32(0);
        // A count of 0 ends the download and clears the request at once, posting only the count,
        // wParam 0.
        Run(FrameSource::Instrument, 3, count.take());
        EXPECT_EQ(link.*c.download, 0) << c.mode;
        EXPECT_EQ(link.*c.request, 0) << c.mode;
        ASSERT_EQ(Messages(history), std::vector<unsigned>{WM_HISTORY_COUNT}) << c.mode;
        EXPECT_EQ(history.got[0].wParam, 0u);
        // A record arriving anyway is not let through.
        const Bytes frame = DeviceSimulator::AnswerFrame(kAddrInstrument, 3, c.record);
        const DownloadGate gate{link.m_bProbeDownload != 0, link.m_nProbeRecordsLeft,
                                link.m_bGammaDownload != 0, link.m_nGammaRecordsLeft};
        EXPECT_FALSE(FrameFinder::FindFrame(frame, gate)) << c.mode;
    }
}

TEST_F(Dispatch, GammaHistoryRecord)
{
    RecordingWindow history;
    GammaData got;
    history.onMessage = [&](unsigned msg) {
        if (msg == WM_GAMMA_HISTORY_RECORD)
            got = *KoraWParam<WM_GAMMA_HISTORY_RECORD>(history.got.back().wParam);
    };
    link.m_hGammaHistoryWnd = &history;
    link.m_nDownloadMode = 2;
    ByteWriter count;
    count.i32(1);
    Run(FrameSource::Instrument, 3, count.take());
    // The scale is set after the count and before the record, and is read when the record is
    // handled.
    app.m_nGammaBase = 20;
    app.m_fGammaScaleDiv = 2.0f;
    app.m_fGammaScaleMul = 1.5f;
    ByteWriter w;
    w.i32(1);
    // 90000 seconds is one day and one hour, shown below as 2010-01-02 01:00:00.
    w.i32(86400 + 3600);
    // The expected 60 API agrees with (100 − 20) ÷ 2 × 1.5.
    w.u16(100);
    Run(FrameSource::Instrument, 3, w.take());
    EXPECT_FLOAT_EQ(got.API, 60.0f);
    EXPECT_EQ(got.State, 3);
    EXPECT_EQ(got.Time.Format("%Y-%m-%d %H:%M:%S"), "2010-01-02 01:00:00");
    // With a count of 1, the one record ends the gamma download.
    EXPECT_EQ(link.m_bGammaDownload, 0);
}

TEST_F(Dispatch, SequenceReadBack)
{
    RecordingWindow mode;
    link.m_hProbeModeWnd = &mode;
    Bytes data(38, 0);
    // Sequence 6 is stored in table 2, sequence 4 being table 0.
    data[1] = 6;
    data[3] = 200; // more than the answer holds
    const std::uint8_t codes[] = {0x90, 0x32, 0xB2};
    for (std::size_t i = 0; i < 3; ++i) {
        data[4 + 2 * i] = codes[i];
        data[5 + 2 * i] = 0x43; // (4 >> 1) + 1 = 3 digits, repeat 4
    }
    Run(FrameSource::Instrument, 17, data);
    const SequenceTable& t = app.m_seqTables[2];
    // A 38-byte answer holds (38 − 4) ÷ 2 = 17 items from data byte 4, so the count of 200 is cut
    // to 17.
    EXPECT_EQ(t.Count, 17);
    EXPECT_EQ(t.Entries[0].Name, QStringLiteral("井斜"));
    // 0x90 and 0xB2 read back verified and 0x32 not, the 0x80 bit carrying the flag.
    EXPECT_EQ(t.Entries[0].Verify, QStringLiteral("是"));
    EXPECT_EQ(t.Entries[1].Name, QStringLiteral("Gamma"));
    EXPECT_EQ(t.Entries[1].Verify, QStringLiteral("否"));
    EXPECT_EQ(t.Entries[2].Verify, QStringLiteral("是"));
    EXPECT_EQ(t.Entries[2].Digits, 3);
    EXPECT_EQ(t.Entries[2].Repeat, 4);
    EXPECT_EQ(Messages(mode), std::vector<unsigned>{WM_PROBE_SEQUENCE_READ});
}

TEST_F(Dispatch, RealTimePacketsReachTheirWindows)
{
    RecordingWindow dial, pane;
    link.m_hRealTimeWnd1 = &dial;
    link.m_hRealTimeWnd2 = &pane;
    const CompensationBlock block = surveyfixture::IdealBlock();
    link.m_pCoefficients = block.Bytes().data();

    // A 92-byte packet is taken as type 6; its deciphered field sets the gamma coefficient to
    // 1.25.
    Run(FrameSource::Instrument, 25, EncipheredPacket(kDefaultRealTimeKey));
    EXPECT_EQ(app.m_nRealTimeType, 6);
    EXPECT_EQ(app.m_fGammaCalibration, 1.25f);
    EXPECT_EQ(Messages(dial), std::vector<unsigned>{WM_SURVEY_RECORD});
    EXPECT_EQ(Messages(pane), std::vector<unsigned>{WM_SURVEY_RECORD});
    // The pane is handed the address of the dispatcher's own raw sample, not a copy.
    EXPECT_EQ(KoraWParam<WM_SURVEY_RECORD>(pane.got[0].wParam), &dispatcher.m_rawSample);

    Bytes gamma(14, 0);
    // A 14-byte packet is type 4: the dial hears nothing and the pane gets a survey message with
    // wParam 0.
    Run(FrameSource::Instrument, 25, gamma);
    EXPECT_EQ(app.m_nRealTimeType, 4);
    EXPECT_EQ(dial.got.size(), 1u);
    ASSERT_EQ(pane.got.size(), 2u);
    EXPECT_EQ(pane.got[1].wParam, 0u);
}

TEST_F(Dispatch, WorkParametersReadBack)
{
    // Answer data index k + 1 holds the work parameter frame's data byte k, as the table's write
    // cases build answers with Prefixed(0, …).
    Bytes data(26, 0);
    // Mode byte 2 reads back as ConfigSet 1 with ProbeMode 1, the reverse of what the frame
    // builder writes.
    data[1] = 2;
    data[2] = 3;
    data[4] = 2;
    // The sequence bytes are one more than the stored values: 2, 1 and 3 give 1, 0 and 2.
    data[5] = 1;
    data[6] = 3;
    data[7] = 25;
    data[9] = 4;
    data[10] = 0xB8; // 3000 / 100
    data[11] = 0x0B;
    // 2 is the flow switch alone, as the frame builder writes it.
    data[22] = 2;
    // Starts at 2, so reading 25 as width 1 shows as a change.
    app.m_decodeSettings.PulseWidth = 2;
    link.m_bReqReadWorkParams = 1;
    Run(FrameSource::Instrument, 21, data);
    const DecodeSettings& d = app.m_decodeSettings;
    EXPECT_EQ(d.ConfigSet, 1);
    EXPECT_EQ(d.RatioA, 3);
    EXPECT_EQ(d.SequenceA, 1);
    EXPECT_EQ(d.SequenceB, 0);
    EXPECT_EQ(d.SequenceOff, 2);
    EXPECT_EQ(d.PulseWidth, 1);
    EXPECT_EQ(d.ProbeMode, 1);
    EXPECT_EQ(d.PumpOnWait, 30);
    EXPECT_EQ(d.RotatingGyro, 0);
    EXPECT_EQ(d.FlowSwitch, 1);
    EXPECT_EQ(link.m_bReqReadWorkParams, 0);
}

TEST_F(Dispatch, WorkParametersTheJobFileWouldRefuseAreNotKept)
{
    struct Case {
        const char* name;
        std::size_t at;
        std::uint8_t value;
    } cases[] = {
        {"probe mode 3", 1, 3},
        {"sequence A 0 (-1)", 4, 0},
        {"sequence B 7 (6)", 5, 7},
        {"pump-off sequence 0 (-1)", 6, 0},
    };
    RecordingMessenger messages;
    app.SetMessenger(&messages);
    RecordingWindow mode;
    link.m_hProbeModeWnd = &mode;
    app.m_decodeSettings = DefaultDecodeSettings();
    const DecodeSettings before = app.m_decodeSettings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data(26, 0);
        data[1] = 1;
        // A valid base answer: mode 1, sequences 1 and pulse byte 50; each case then spoils one
        // byte.
        data[4] = data[5] = data[6] = 1;
        data[7] = 50;
        data[c.at] = c.value;
        messages.Clear();
        mode.got.clear();
        link.m_bReqReadWorkParams = 1;
        Run(FrameSource::Instrument, 21, data);
        // Comparing the encodings shows the whole settings record untouched.
        EXPECT_EQ(EncodeDecodeSettings(app.m_decodeSettings), EncodeDecodeSettings(before));
        ASSERT_EQ(messages.Entries().size(), 1u);
        EXPECT_EQ(messages.Entries()[0].kind, MessageKind::Error);
        ASSERT_EQ(Messages(mode), std::vector<unsigned>{WM_PROBE_WORKPARAMS_READ});
        // The mode window is still told, with wParam 0 for the refusal, and the request is
        // cleared.
        EXPECT_EQ(mode.got[0].wParam, 0u);
        EXPECT_EQ(link.m_bReqReadWorkParams, 0);
    }
    // Cleared before messages goes out of scope, as the fixture's app outlives it.
    app.SetMessenger(nullptr);
}

TEST_F(Dispatch, AGammaFieldOfAnotherKeyIsNotKeptAndIsReportedOnce)
{
    RecordingWindow pane;
    link.m_hRealTimeWnd2 = &pane;
    app.m_fGammaCalibration = 2.5f;
    app.m_nLanguage = 1;
    // Keys whose deciphering of this field gives no plausible count and coefficient.
    for (const char* key : {"97531246ab", "11223344cd"}) {
        Run(FrameSource::Instrument, 25, EncipheredPacket(key));
        // A wrong key leaves the stored coefficient at 2.5.
        EXPECT_EQ(app.m_fGammaCalibration, 2.5f) << key;
    }
    EXPECT_TRUE(app.m_strRealTimeStatusText.contains(QStringLiteral("real-time key")));
    // The rest of the packet still reaches the window.
    EXPECT_EQ(Messages(pane), (std::vector<unsigned>{WM_SURVEY_RECORD, WM_SURVEY_RECORD}));

    // The text is set once: a later refusal does not write it again.
    app.m_strRealTimeStatusText = QStringLiteral("seen");
    Run(FrameSource::Instrument, 25, EncipheredPacket("97531246ab"));
    EXPECT_EQ(app.m_strRealTimeStatusText, QStringLiteral("seen"));
    // The right key is still taken after refusals.
    Run(FrameSource::Instrument, 25, EncipheredPacket(kDefaultRealTimeKey));
    EXPECT_EQ(app.m_fGammaCalibration, 1.25f);
}

// Value answers more than the most lateness after their frames: the display is
// said too late to be told apart, once a connection, in the chosen language,
// and only after the answer's handling, which the link thread waits for.
TEST_F(Dispatch, ADisplayTooLateToBeToldApartIsSaidOnceAConnection)
{
    RecordingMessenger messages;
    app.SetMessenger(&messages);
    RecordingWindow pane;
    app.m_hDisplayValueAckWnd = &pane;
    CCommandFrames frames;
    // One second past the most lateness allowed.
    const auto tooLate = DisplayValueAnswers::kMostLate + std::chrono::seconds(1);
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        app.m_nLanguage = language;
        messages.Clear();
        // Clearing the answer record stands for a new connection, so the message may come once
        // more.
        link.m_displayValueAnswers.Clear(); // a new connection
        for (std::uint8_t counter : {1, 3, 5}) {
            frames.BuildDisplayValueFrame(kPumpPressureIndex, 1.5f, counter);
            // Each value frame is noted as written tooLate ago, so its answer comes too late to be
            // matched.
            link.m_displayValueAnswers.NoteWritten(frames.m_frmDisplayValue,
                                                   DisplayValueAnswers::Clock::now() - tooLate);
            Run(FrameSource::Display, 12, Bytes{1});
            if (counter == 1) {
                EXPECT_TRUE(messages.Entries().empty()) << "shown while the link thread waits";
            }
            // Delivers the posted message; until this runs the messenger has nothing.
            QCoreApplication::sendPostedEvents();
        }
        // Three late answers, one message per connection.
        ASSERT_EQ(messages.Entries().size(), 1u);
        EXPECT_EQ(messages.Entries()[0].kind, MessageKind::Error);
        EXPECT_EQ(messages.Entries()[0].language, language);
        EXPECT_TRUE(messages.Entries()[0].text.contains(language == 0 ? QStringLiteral("分不清")
                                                                      : QStringLiteral("too late to tell")))
            << messages.Entries()[0].text.toStdString();
    }
    EXPECT_EQ(pane.got.size(), 6u) << "each answer still reaches the pane";
    app.SetMessenger(nullptr);
}

namespace {

// Every entry of the dispatch table, run on a link open on a pty so that the
// frames a handler writes back can be read off the line.
class DispatchTable : public linktest::SerialLinkFixture {
protected:
    // A second dispatcher over the fixture's link and app, so the frames its handlers write go out
    // on the pty.
    ReplyDispatcher replies{link, app};
};

// All bits set marks an Expected whose wParam is not compared.
constexpr quintptr kAnyWParam = ~quintptr{0};

struct Expected {
    unsigned msg;
    quintptr wParam = kAnyWParam;
};

// What each case's arrange, check and written functions work on, bound anew for every case.
struct Env {
    CKoraApp& app;
    CInstrumentLink& link;
    CCommandFrames& frames;
    RecordingWindow& wnd;
};

// The n data bytes an outgoing frame carries.
template <std::size_t N> Bytes FrameData(const std::array<std::uint8_t, N>& frame, std::size_t n)
{
    // Skips the preamble and the four bytes before the data: for a 48-byte sequence frame, 37
    // bytes from index 10 stop before the check byte at 47.
    const auto from = frame.begin() + static_cast<std::ptrdiff_t>(kFramePreambleSize + 4);
    return Bytes(from, from + static_cast<std::ptrdiff_t>(n));
}

Bytes Prefixed(std::uint8_t first, const Bytes& rest, std::size_t size)
{
    // A zeroed answer of size bytes with first at index 0 and rest copied from index 1, so rest
    // must fit in size − 1.
    Bytes data(size, 0);
    data[0] = first;
    std::copy(rest.begin(), rest.end(), data.begin() + 1);
    return data;
}

} // namespace

TEST_F(DispatchTable, EveryEntryHasItsEffect)
{
    struct Case {
        const char* name;
        FrameSource source;
        std::uint8_t command;
        // Registers the window, sets what the entry reads; returns the answer's data.
        std::function<Bytes(Env&)> arrange;
        // Messages, in order, to the case's window and to the main window.
        std::vector<Expected> toWindow;
        std::vector<Expected> toMain;
        std::function<void(Env&)> check;        // the model after the answer
        std::function<Bytes(Env&)> written = {}; // the frame written back
    };
    using S = FrameSource;
    auto nothing = [](Env&) {};
    // A zero-filled packet of the given length; the pairs used below tie 88, 84, 12, 14, 96 and 92
    // bytes to types 1 to 6.
    auto realTime = [](int type, std::size_t length) {
        return Case{"real-time packet", S::Instrument, 25,
                    [length](Env& e) {
                        e.link.m_hRealTimeWnd2 = &e.wnd;
                        return Bytes(length, 0);
                    },
                    {{WM_SURVEY_RECORD}}, {},
                    [type](Env& e) { EXPECT_EQ(e.app.m_nRealTimeType, type); }};
    };
    // With two records left and the download on, one record leaves one and keeps the download
    // going, with or without the four near-bit bytes.
    auto probeRecord = [](std::optional<float> nearBit, const char* name) {
        return Case{name, S::Instrument, 3,
                    [nearBit](Env& e) {
                        e.link.m_hProbeHistoryWnd = &e.wnd;
                        e.link.m_bProbeDownload = 1;
                        e.link.m_nProbeRecordsLeft = 2;
                        return ProbeRecord(7, {}, 1, nearBit);
                    },
                    {{WM_HISTORY_RECORD}}, {},
                    [](Env& e) {
                        EXPECT_EQ(e.link.m_nProbeRecordsLeft, 1);
                        EXPECT_EQ(e.link.m_bProbeDownload, 1);
                    }};
    };
    // 64 zero bytes whose first, the block number 9, the pulse test and sampling cases read back.
    auto pressureBlock = [](Bytes& data) {
        data.assign(64, 0);
        data[0] = 9; // block number
    };
    // The returned arrange refers to pressureBlock by reference, which holds because every case
    // runs inside this test body.
    auto displayBlock = [&](const char* name, int awaited, bool pump) {
        return Case{name, S::Probe, 3,
                    [&, awaited](Env& e) {
                        e.link.m_hSamplingWnd = &e.wnd;
                        e.app.m_bSampling = 1;
                        e.app.m_bDisplayPresent = 1;
                        e.app.m_nSendState = kSendSampling;
                        // Another value frame waiting for its answer holds the display's line.
                        if (awaited)
                            e.link.m_displayValueAnswers.TryClaim({5, 16}, DisplayValueAnswers::Send::First);
                        e.app.m_dPumpPressureMPa = 12.5;
                        Bytes data;
                        pressureBlock(data);
                        return data;
                    },
                    {{WM_PRESSURE_SAMPLES}}, {{WM_START_TRANSMIT}},
                    [](Env& e) {
                        // The handler marks the line busy; the lines after undo this case's state
                        // for later cases.
                        EXPECT_EQ(e.app.m_nSendState, kSendLineBusy);
                        e.app.m_bSampling = 0;
                        e.app.m_bDisplayPresent = 0;
                        e.app.m_nSendState = kSendIdle;
                        e.link.m_displayValueAnswers.Clear();
                    },
                    [pump](Env& e) {
                        const auto& value = e.frames.m_frmDisplayValue;
                        const auto& samples = e.frames.m_frmDisplaySamples;
                        // With the line free the value frame goes first, then the samples; while
                        // another value frame waits, only the samples.
                        Bytes out = pump ? Bytes(value.begin(), value.end()) : Bytes{};
                        out.insert(out.end(), samples.begin(), samples.end());
                        return out;
                    }};
    };
    auto bcdClock = [](std::size_t at, std::size_t size) {
        // Six BCD bytes, 12 03 05 14 07 09, placed at offset at in a zeroed answer of size bytes.
        Bytes data(size, 0);
        const std::uint8_t bcd[] = {0x12, 0x03, 0x05, 0x14, 0x07, 0x09};
        std::copy(std::begin(bcd), std::end(bcd), data.begin() + static_cast<std::ptrdiff_t>(at));
        return data;
    };
    auto clockIs = [](RecordingWindow& wnd, auto msg, int year) {
        // msg comes as an integral_constant so its value can be KoraWParam's template argument;
        // other messages are ignored, and the minute is not checked.
        wnd.onMessage = [&wnd, year, msg](unsigned m) {
            if (m != decltype(msg)::value)
                return;
            const ClockFields* c = KoraWParam<decltype(msg)::value>(wnd.got.back().wParam);
            EXPECT_EQ(c->Year, year);
            EXPECT_EQ(c->Month, 3);
            EXPECT_EQ(c->Day, 5);
            EXPECT_EQ(c->Hour, 14);
            EXPECT_EQ(c->Second, 9);
        };
    };

    const Case cases[] = {
        // Depth unit.
        {"depth-unit ping", S::DepthUnit, 0,
         [](Env& e) {
             // Step 6 with the depth wait raised marks the depth unit answered.
             e.link.m_bWaitPingDepth = 1;
             e.app.m_nConnectStep = 6;
             return Bytes{};
         },
         {}, {}, [](Env& e) { EXPECT_EQ(e.app.m_bDepthUnitAnswered, 1); }},
        {"depth sensors", S::DepthUnit, 1,
         [](Env& e) {
             e.link.m_hDepthSensorWnd = &e.wnd;
             e.wnd.onMessage = [&w = e.wnd](unsigned) {
                 const std::uint8_t* bytes = KoraWParam<WM_DEPTH_SENSORS>(w.got.back().wParam);
                 EXPECT_EQ(bytes[0], 1);
                 EXPECT_EQ(bytes[7], 0x12);
             };
             // The sensor bytes reach the window as they came: first 1, last 0x12.
             return Bytes{1, 2, 3, 4, 5, 6, 0x34, 0x12};
         },
         {{WM_DEPTH_SENSORS}}, {}, nothing},
        {"drawworks reversed", S::DepthUnit, 2,
         [](Env& e) {
             e.link.m_hDepthCommandWnd = &e.wnd;
             return Bytes{};
         },
         {{WM_DRAWWORKS_REVERSED}}, {}, nothing},
        {"depth counter reset", S::DepthUnit, 3,
         [](Env& e) {
             e.link.m_hDepthCommandWnd = &e.wnd;
             return Bytes{};
         },
         {{WM_DEPTH_COUNTER_RESET}}, {}, nothing},
        // Real-time packets.
        realTime(1, 88), realTime(2, 84), realTime(3, 12), realTime(4, 14), realTime(5, 96), realTime(6, 92),
        // Probe and gamma memory.
        {"memory count", S::Instrument, 3,
         [](Env& e) {
             e.link.m_hProbeHistoryWnd = &e.wnd;
             e.link.m_nDownloadMode = 1;
             // A 32-bit count of 3, low byte first.
             return Bytes{3, 0, 0, 0};
         },
         {{WM_HISTORY_COUNT, 3}}, {},
         [](Env& e) {
             EXPECT_EQ(e.link.m_bProbeDownload, 1);
             EXPECT_EQ(e.link.m_nProbeRecordsLeft, 3);
         }},
        probeRecord(2.0f, "probe record with near-bit inclination"),
        probeRecord(std::nullopt, "probe record"),
        {"gamma record, the last", S::Instrument, 3,
         [](Env& e) {
             e.link.m_hGammaHistoryWnd = &e.wnd;
             e.link.m_bGammaDownload = 1;
             e.link.m_nGammaRecordsLeft = 1;
             e.link.m_bReqGammaMemory = 1;
             // Number 5, time 0 and value 100; with one record left this is the last, ending the
             // download and its request.
             return Bytes{5, 0, 0, 0, 0, 0, 0, 0, 100, 0};
         },
         {{WM_GAMMA_HISTORY_RECORD}}, {},
         [](Env& e) {
             EXPECT_EQ(e.link.m_bGammaDownload, 0);
             EXPECT_EQ(e.link.m_bReqGammaMemory, 0);
         }},
        // Probe set-up.
        {"sequence 4 written: sequence 5 follows", S::Instrument, 18,
         [](Env& e) {
             e.link.m_hProbeModeWnd = &e.wnd;
             EXPECT_TRUE(e.frames.BuildSequenceFrames(DefaultSequenceTables()));
             // The answer echoes sequence 4's 37 data bytes after a leading 0; the handler then
             // writes sequence 5's frame.
             Bytes data = Prefixed(0, FrameData(e.frames.m_frmSequence[0], 37), 38);
             return data;
         },
         {{WM_PROBE_SEQUENCE_WRITTEN, 4}}, {}, nothing,
         [](Env& e) { return Bytes(e.frames.m_frmSequence[1].begin(), e.frames.m_frmSequence[1].end()); }},
        {"sequence 6 written: done", S::Instrument, 18,
         [](Env& e) {
             e.link.m_hProbeModeWnd = &e.wnd;
             e.link.m_bReqWriteSequences = 1;
             EXPECT_TRUE(e.frames.BuildSequenceFrames(DefaultSequenceTables()));
             // Sequence 6's echo ends the write: no frame follows and the request is cleared.
             return Prefixed(0, FrameData(e.frames.m_frmSequence[2], 37), 38);
         },
         {{WM_PROBE_SEQUENCE_WRITTEN, 6}}, {}, [](Env& e) { EXPECT_EQ(e.link.m_bReqWriteSequences, 0); }},
        {"work parameters written", S::Instrument, 20,
         [](Env& e) {
             e.link.m_hProbeModeWnd = &e.wnd;
             e.link.m_bReqWriteWorkParams = 1;
             e.frames.BuildWorkParameterFrame(DefaultDecodeSettings());
             // An echo of the 25 data bytes is posted with wParam 1.
             return Prefixed(0, FrameData(e.frames.m_frmWorkParameters, 25), 26);
         },
         {{WM_PROBE_WORKPARAMS_WRITTEN, 1}}, {}, [](Env& e) { EXPECT_EQ(e.link.m_bReqWriteWorkParams, 0); }},
        {"probe mode written, not as sent", S::Instrument, 23,
         [](Env& e) {
             e.link.m_hProbeModeWnd = &e.wnd;
             e.frames.BuildProbeModeFrame(1);
             const Bytes sent = FrameData(e.frames.m_frmWriteProbeMode, 1);
             // A mode byte one more than sent is reported as wParam 0, and the window handle is
             // dropped.
             return Bytes{0, static_cast<std::uint8_t>(sent[0] + 1)};
         },
         {{WM_PROBE_MODE_WRITTEN, 0}}, {}, [](Env& e) { EXPECT_EQ(e.link.m_hProbeModeWnd, nullptr); }},
        {"sequence 4 read: sequence 5 is asked", S::Instrument, 17,
         [](Env& e) {
             e.link.m_hProbeModeWnd = &e.wnd;
             Bytes data(38, 0);
             data[1] = 4;
             // Sequence 4 read with count 0: nothing is posted, table 0 stays empty, and sequence
             // 5's read frame is written.
             return data;
         },
         {}, {}, [](Env& e) { EXPECT_EQ(e.app.m_seqTables[0].Count, 0); },
         [](Env& e) { return Bytes(e.frames.m_frmReadSequence[1].begin(), e.frames.m_frmReadSequence[1].end()); }},
        {"sequence 6 read: done", S::Instrument, 17,
         [](Env& e) {
             e.link.m_hProbeModeWnd = &e.wnd;
             Bytes data(38, 0);
             data[1] = 6;
             data[3] = 1;
             data[4] = 0x81;
             // 0x81 is verified, and 0x21 gives (2 >> 1) + 1 = 2 digits and 1 + 1 = 2 repeats.
             data[5] = 0x21;
             return data;
         },
         {{WM_PROBE_SEQUENCE_READ, 1}}, {},
         [](Env& e) {
             const SequenceTable& t = e.app.m_seqTables[2];
             EXPECT_EQ(t.Count, 1);
             EXPECT_EQ(t.Entries[0].Verify, QStringLiteral("是"));
             EXPECT_EQ(t.Entries[0].Digits, 2);
             EXPECT_EQ(t.Entries[0].Repeat, 2);
         }},
        {"work parameters read", S::Instrument, 21,
         [](Env& e) {
             e.link.m_hProbeModeWnd = &e.wnd;
             e.app.m_decodeSettings = DefaultDecodeSettings();
             Bytes data(26, 0);
             data[2] = 7;
             // Sequence bytes of 2 store 1, one less than the byte.
             data[4] = data[5] = data[6] = 2;
             return data;
         },
         {{WM_PROBE_WORKPARAMS_READ, 1}}, {},
         [](Env& e) {
             EXPECT_EQ(e.app.m_decodeSettings.RatioA, 7);
             EXPECT_EQ(e.app.m_decodeSettings.SequenceOff, 1);
         }},
        {"probe memory cleared", S::Instrument, 2,
         [](Env& e) {
             e.link.m_hProbeHistoryWnd = &e.wnd;
             e.link.m_bReqClearProbeMemory = 1;
             // The probe path here has both the probe history window and the clear request; it
             // posts wParam 1 and clears the request.
             return Bytes{0,    0xFF, 0x15, 0x14, 0x15, 0x02, 0x69, 0x01, 0x14,
                          0x02, 0xD8, 0x07, 0x11, 0xE5, 0x54, 0xF9, 0xFF, 0x11};
         },
         {{WM_MEMORY_CLEARED, 1}}, {}, [](Env& e) { EXPECT_EQ(e.link.m_bReqClearProbeMemory, 0); }},
        {"gamma memory cleared", S::Instrument, 2,
         [](Env& e) {
             e.link.m_hGammaHistoryWnd = &e.wnd;
             // With only the gamma window, an empty answer posts wParam 0.
             return Bytes{};
         },
         {{WM_MEMORY_CLEARED, 0}}, {}, nothing},
        {"record timing written", S::Instrument, 5,
         [](Env& e) {
             e.link.m_hProbeHistoryWnd = &e.wnd;
             e.link.m_bReqWriteRecordTiming = 1;
             // Echoes the timing frame's 32 data bytes as they stand, nothing being built here.
             return Prefixed(0, FrameData(e.frames.m_frmProbeRecordTiming, 32), 33);
         },
         {{WM_RECORD_TIMING_SET, 1}}, {}, [](Env& e) { EXPECT_EQ(e.link.m_bReqWriteRecordTiming, 0); }},
        {"gamma timing written", S::Instrument, 5,
         [](Env& e) {
             e.link.m_hGammaTimingWnd = &e.wnd;
             return Bytes{};
         },
         {{WM_RECORD_TIMING_SET, 1}}, {}, nothing},
        {"record timing read", S::Instrument, 4,
         [](Env& e) {
             e.link.m_hProbeHistoryWnd = &e.wnd;
             Bytes data(33, 0);
             // Data index 17 carries the delay in minutes.
             data[17] = 90;
             data[23] = 0x2C; // 300 s
             data[24] = 0x01;
             return data;
         },
         {{WM_RECORD_TIMING_READ, 1}}, {},
         [](Env& e) {
             EXPECT_EQ(e.app.m_nRecordDelayMinutes, 90);
             EXPECT_EQ(e.app.m_nRecordInterval, 300);
         }},
        {"gamma timing read: the low 16 bits", S::Instrument, 4,
         [](Env& e) {
             e.link.m_hGammaTimingWnd = &e.wnd;
             e.app.m_nGammaDelayMinutes = 0x10000;
             // Two 16-bit values, 60 and 20; only the low 16 bits of the delay are replaced, so
             // 0x10000 stays above them.
             return Bytes{60, 0, 20, 0};
         },
         {{WM_RECORD_TIMING_READ, 1}}, {},
         [](Env& e) {
             EXPECT_EQ(e.app.m_nGammaDelayMinutes, 0x10000 + 60);
             EXPECT_EQ(e.app.m_nGammaStoreInterval & 0xFFFF, 20);
         }},
        // Probe tests.
        {"pulse test started", S::Probe, 1,
         [](Env& e) {
             e.link.m_bReqStartPulseTest = 1;
             return Bytes{};
         },
         {}, {}, [](Env& e) { EXPECT_EQ(e.link.m_bReqStartPulseTest, 0); }},
        {"pulse test block", S::Probe, 3,
         [&](Env& e) {
             e.link.m_hPulseTestWnd = &e.wnd;
             // Pulse test up and sampling down send this block to the pulse test window.
             e.app.m_bPulseTest = 1;
             e.app.m_bSampling = 0;
             e.wnd.onMessage = [&w = e.wnd](unsigned) {
                 EXPECT_EQ(KoraWParam<WM_PULSE_TEST_SAMPLES>(w.got.back().wParam)->BlockNumber, 9);
             };
             Bytes data;
             pressureBlock(data);
             return data;
         },
         {{WM_PULSE_TEST_SAMPLES}}, {}, [](Env& e) { e.app.m_bPulseTest = 0; }},
        {"sampling started", S::Probe, 2,
         [](Env& e) {
             e.link.m_bReqStartSampling = 1;
             return Bytes{};
         },
         {}, {}, [](Env& e) { EXPECT_EQ(e.link.m_bReqStartSampling, 0); }},
        {"sampling block", S::Probe, 3,
         [&](Env& e) {
             e.link.m_hSamplingWnd = &e.wnd;
             e.app.m_bSampling = 1;
             e.app.m_bPulseTest = 0;
             e.wnd.onMessage = [&w = e.wnd](unsigned) {
                 EXPECT_EQ(KoraWParam<WM_PRESSURE_SAMPLES>(w.got.back().wParam)->BlockNumber, 9);
             };
             Bytes data;
             pressureBlock(data);
             return data;
         },
         {{WM_PRESSURE_SAMPLES}}, {}, [](Env& e) { e.app.m_bSampling = 0; }},
        // For the driller's display: the pump pressure and the samples; while the
        // pane waits for its value's answer the samples only, so that a value
        // answer can only be that frame's (or an earlier one's).
        displayBlock("sampling block to the display", 0, true),
        displayBlock("sampling block to the display while the pane waits for its answer", 1, false),
        // Clocks.
        {"probe clock read, asked again", S::Instrument, 33,
         [&](Env& e) {
             e.link.m_hProbeClockWnd = &e.wnd;
             // The repeat flag makes the handler write the clock read frame again; the check
             // lowers it for later cases.
             e.link.m_bRepeatProbeClock = 1;
             clockIs(e.wnd, std::integral_constant<unsigned, WM_PROBE_CLOCK_READ>{}, 2012);
             // The probe clock starts at offset 4 of 14 bytes and comes out with year 2012.
             return bcdClock(4, 14);
         },
         {{WM_PROBE_CLOCK_READ}}, {}, [](Env& e) { e.link.m_bRepeatProbeClock = 0; },
         [](Env& e) { return Bytes(e.frames.m_frmReadProbeClock.begin(), e.frames.m_frmReadProbeClock.end()); }},
        {"gamma clock read, asked again", S::Instrument, 33,
         [&](Env& e) {
             e.link.m_hGammaClockWnd = &e.wnd;
             e.link.m_bRepeatGammaClock = 1;
             clockIs(e.wnd, std::integral_constant<unsigned, WM_GAMMA_CLOCK_READ>{}, 12);
             // The gamma clock is the first six bytes and keeps the two-digit year 12.
             return bcdClock(0, 6);
         },
         {{WM_GAMMA_CLOCK_READ}}, {}, [](Env& e) { e.link.m_bRepeatGammaClock = 0; },
         [](Env&) { return BuildDeviceFrame(kAddrInstrument, kSubGamma, 0x21); }},
        {"probe clock set", S::Instrument, 14,
         [](Env& e) {
             e.link.m_hProbeClockWnd = &e.wnd;
             e.link.m_bReqSetProbeClock = 1;
             // 0xDC 0x07 is 2012 low byte first; the window handle is dropped after the message.
             return Bytes{0, 0, 0xDC, 0x07, 0, 0x03, 0x05, 0x14, 0x07, 0x09};
         },
         {{WM_PROBE_CLOCK_SET}}, {},
         [](Env& e) {
             EXPECT_EQ(e.link.m_bReqSetProbeClock, 0);
             EXPECT_EQ(e.link.m_hProbeClockWnd, nullptr);
         }},
        {"gamma clock set", S::Instrument, 14,
         [&](Env& e) {
             e.link.m_hGammaClockWnd = &e.wnd;
             e.link.m_bReqSetGammaClock = 1;
             clockIs(e.wnd, std::integral_constant<unsigned, WM_GAMMA_CLOCK_SET>{}, 12);
             return bcdClock(0, 6);
         },
         {{WM_GAMMA_CLOCK_SET}}, {},
         [](Env& e) {
             EXPECT_EQ(e.link.m_bReqSetGammaClock, 0);
             EXPECT_EQ(e.link.m_hGammaClockWnd, nullptr);
         }},
        // Connect pings and link tests.
        {"directional channel answers the link test", S::Instrument, 0,
         [](Env& e) {
             e.link.m_bWaitTestProcessor = 1;
             e.link.m_bWaitPingF = 1;
             // With both waits raised, a 12-byte answer marks the link test and the directional
             // channel answered.
             return Bytes(12, 0);
         },
         {}, {},
         [](Env& e) {
             EXPECT_EQ(e.app.m_bLinkTestAnswered, 1);
             EXPECT_EQ(e.app.m_bDirChannelAnswered, 1);
         }},
        {"extended directional channel, step 3", S::Instrument, 0,
         [](Env& e) {
             e.link.m_bWaitPingFEx = 1;
             e.app.m_nConnectStep = 3;
             return Bytes{};
         },
         {}, {},
         [](Env& e) {
             EXPECT_EQ(e.app.m_bDirChannelExAnswered, 1);
             EXPECT_EQ(e.app.m_bGammaChannelAnswered, 0);
         }},
        {"gamma channel, step 4", S::Instrument, 0,
         [](Env& e) {
             e.link.m_bWaitPingG = 1;
             e.app.m_nConnectStep = 4;
             return Bytes{};
         },
         {}, {}, [](Env& e) { EXPECT_EQ(e.app.m_bGammaChannelAnswered, 1); }},
        {"flow switch, asked again", S::Instrument, 32,
         [](Env& e) {
             e.link.m_hFlowTestWnd = &e.wnd;
             e.link.m_bRepeatFlowTest = 1;
             Bytes data(12, 0);
             // Data index 2 gives the switch state posted as wParam 1.
             data[2] = 1;
             return data;
         },
         {{WM_FLOW_SWITCH, 1}}, {}, [](Env& e) { e.link.m_bRepeatFlowTest = 0; },
         [](Env& e) { return Bytes(e.frames.m_frmFlowTest.begin(), e.frames.m_frmFlowTest.end()); }},
        {"probe ping", S::Probe, 4,
         [](Env& e) {
             e.link.m_bWaitPingProbe = 1;
             return Bytes{};
         },
         {}, {}, [](Env& e) { EXPECT_EQ(e.app.m_bProbeAnswered, 1); }},
        // Driller's display.
        {"display ping, handshake step 1", S::Display, 0,
         [](Env& e) {
             e.link.m_bWaitHandshake = 1;
             e.link.m_bWaitTestDisplay = 1;
             // A 25-byte ping answer is handshake step 1 to the main window and also answers the
             // link test.
             return Bytes(25, 0);
         },
         {}, {{WM_DISPLAY_HANDSHAKE_STEP, 1}}, [](Env& e) { EXPECT_EQ(e.app.m_bLinkTestAnswered, 1); }},
        {"display clock acknowledged", S::Display, 7,
         [](Env& e) {
             e.app.m_hDisplayClockAckWnd = &e.wnd;
             return Bytes{0};
         },
         {{WM_DISPLAY_CLOCK_ACK}}, {}, nothing},
        {"display status, handshake step 3", S::Display, 4,
         [](Env& e) {
             e.link.m_bWaitHandshake = 1;
             // An 11-byte status answer is step 3 and ends the handshake wait.
             return Bytes(11, 0);
         },
         {}, {{WM_DISPLAY_HANDSHAKE_STEP, 3}}, [](Env& e) { EXPECT_EQ(e.link.m_bWaitHandshake, 0); }},
        {"display range acknowledged", S::Display, 5,
         [](Env& e) {
             e.app.m_hDisplayWorkSetAckWnd = &e.wnd;
             return Bytes(11, 0);
         },
         {{WM_DISPLAY_RANGE_ACK}}, {}, nothing},
        {"display text acknowledged", S::Display, 6,
         [](Env& e) {
             e.app.m_hDisplayMessageAckWnd = &e.wnd;
             e.link.m_bReqDisplayText = 1;
             return Bytes(3, 0);
         },
         {{WM_DISPLAY_MESSAGE_ACK}}, {}, [](Env& e) { EXPECT_EQ(e.link.m_bReqDisplayText, 0); }},
        {"display mode acknowledged", S::Display, 11,
         [](Env& e) {
             e.app.m_hDisplayModeAckWnd = &e.wnd;
             return Bytes{0};
         },
         {{WM_DISPLAY_MODE_ACK}}, {}, nothing},
        {"display value acknowledged: the frame on the line named", S::Display, 12,
         [](Env& e) {
             e.app.m_hDisplayValueAckWnd = &e.wnd;
             e.frames.BuildDisplayValueFrame(2, 1.5f, 7);
             // Written 300 ms ago, within the allowed lateness; the ack names its counter 7 and
             // frees the line.
             e.link.m_displayValueAnswers.NoteWritten(e.frames.m_frmDisplayValue,
                                                     DisplayValueAnswers::Clock::now() - std::chrono::milliseconds(300));
             return Bytes{1};
         },
         {{WM_DISPLAY_VALUE_ACK, 7}}, {},
         [](Env& e) { EXPECT_EQ(e.link.m_displayValueAnswers.TakeAnswered(), std::nullopt) << "the line is free"; }},
        {"display value answer with no value frame on the line", S::Display, 12,
         [](Env& e) {
             e.app.m_hDisplayValueAckWnd = &e.wnd;
             e.frames.BuildDisplaySamplesFrame(std::array<float, CCommandFrames::kDisplaySampleCount>{});
             // Only a samples frame is noted, so a value answer has no frame to name and posts
             // nothing.
             e.link.m_displayValueAnswers.NoteWritten(e.frames.m_frmDisplaySamples);
             return Bytes{1};
         },
         {}, {}, nothing},
        {"display samples acknowledged", S::Display, 8, [](Env&) { return Bytes{0}; }, {},
         {{WM_DISPLAY_SAMPLES_ACK}}, nothing},
        // A samples answer says nothing of the value frame: it still waits for its own.
        {"display samples acknowledged while a value frame waits", S::Display, 8,
         [](Env& e) {
             e.frames.BuildDisplayValueFrame(16, 3.0f, 6);
             e.link.m_displayValueAnswers.NoteWritten(e.frames.m_frmDisplayValue);
             // The value frame with counter 6 and index 16 is still the one awaited after a
             // samples ack.
             return Bytes{0};
         },
         {}, {{WM_DISPLAY_SAMPLES_ACK}},
         [](Env& e) {
             EXPECT_EQ(e.link.m_displayValueAnswers.TakeAnswered(), (std::optional{DisplayValueFrameId{6, 16}}));
         }},
        // Coefficients and probe information.
        {"compensation block, the end", S::Instrument, 49,
         [](Env& e) {
             e.link.m_bReqCompensationFile = 1;
             Bytes data(34, 0);
             // An index of kChunks ends the coefficient read-out: the main window hears it and the
             // request is cleared.
             data[0] = CompensationBlock::kChunks;
             return data;
         },
         {}, {{WM_COMPENSATION_BLOCK, CompensationBlock::kChunks}},
         [](Env& e) { EXPECT_EQ(e.link.m_bReqCompensationFile, 0); }},
        {"gamma compensation", S::Instrument, 49,
         [](Env& e) {
             e.link.m_hGammaCompWnd = &e.wnd;
             ByteWriter w;
             w.f32(2.5f);
             // The same command 49 carrying a single float goes to the gamma compensation window.
             return w.take();
         },
         {{WM_GAMMA_COMPENSATION}}, {},
         [](Env& e) {
             EXPECT_EQ(e.app.m_fGammaCalibration, 2.5f);
             EXPECT_EQ(e.app.m_bGammaCalibRead, 1);
         }},
        // Refused as the real-time packet's coefficient is: the stored one stays and no window hears of it.
        {"gamma compensation, not a number", S::Instrument, 49,
         [](Env& e) {
             e.link.m_hGammaCompWnd = &e.wnd;
             e.app.m_fGammaCalibration = 1.5f;
             e.app.m_bGammaCalibRead = 0;
             ByteWriter w;
             // NaN is refused: the coefficient and the read flag stay.
             w.f32(std::numeric_limits<float>::quiet_NaN());
             return w.take();
         },
         {}, {},
         [](Env& e) {
             EXPECT_EQ(e.app.m_fGammaCalibration, 1.5f);
             EXPECT_EQ(e.app.m_bGammaCalibRead, 0);
         }},
        {"gamma compensation, out of range", S::Instrument, 49,
         [](Env& e) {
             e.link.m_hGammaCompWnd = &e.wnd;
             e.app.m_fGammaCalibration = 1.5f;
             ByteWriter w;
             // A value out of range is refused the same way.
             w.f32(-3.0e38f);
             return w.take();
         },
         {}, {}, [](Env& e) { EXPECT_EQ(e.app.m_fGammaCalibration, 1.5f); }},
        {"probe information, short", S::Instrument, 50,
         [](Env& e) {
             e.link.m_hProbeInfoWnd = &e.wnd;
             // Number 0x032F = 815 and year 0x07DB = 2011, then month 3 and day 15.
             return Bytes{0, 0, 0, 0x2F, 0x03, 0xDB, 0x07, 3, 15};
         },
         {{WM_PROBE_INFO}}, {},
         [](Env& e) {
             EXPECT_EQ(e.app.m_strProbeNumber, "815");
             EXPECT_EQ(e.app.m_strProbeCalibDate, "2011-03-15");
         }},
        {"probe working time", S::Instrument, 51,
         [](Env& e) {
             e.link.m_hProbeInfoWnd = &e.wnd;
             // 0x2710 = 10000 is posted as wParam, and the probe info handle is dropped.
             return Bytes{0x10, 0x27, 0, 0};
         },
         {{WM_PROBE_WORKING_TIME, 10000}}, {}, [](Env& e) { EXPECT_EQ(e.link.m_hProbeInfoWnd, nullptr); }},
        {"gamma sample interval set", S::Instrument, 8,
         [](Env& e) {
             e.link.m_hGammaIntervalWnd = &e.wnd;
             return Bytes{};
         },
         {{WM_GAMMA_SAMPLE_INTERVAL_SET}}, {}, nothing},
        {"gamma sample interval", S::Instrument, 9,
         [](Env& e) {
             e.link.m_hGammaIntervalWnd = &e.wnd;
             e.wnd.onMessage = [&w = e.wnd](unsigned) {
                 EXPECT_EQ(*KoraWParam<WM_GAMMA_SAMPLE_INTERVAL>(w.got.back().wParam), 20);
             };
             // A one-byte answer of 20 is handed on as the interval.
             return Bytes{20};
         },
         {{WM_GAMMA_SAMPLE_INTERVAL}}, {}, nothing},
    };

    // A frame no handler writes: whatever a case wrote comes before it.
    const Bytes marker = BuildDeviceFrame(kAddrDepthUnit, kSubGamma, 0x7F);
    // Opened once for all cases, which share app, link and windows; that is why checks undo the
    // flags that would sway later cases.
    OpenAndSkipStart();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wnd.got.clear();
        mainWnd.got.clear();
        // Handlers write from app.m_pCommandFrames, so the written functions read the same frames
        // after dispatch.
        Env env{app, link, *app.m_pCommandFrames, wnd};
        const Bytes data = c.arrange(env);
        replies.Dispatch(c.source, c.command, data);
        // Counts and order must agree; wParam is compared unless the expectation holds kAnyWParam.
        auto matches = [](const std::vector<linktest::Received>& got, const std::vector<Expected>& want) {
            if (got.size() != want.size())
                return false;
            for (std::size_t i = 0; i < got.size(); ++i)
                if (got[i].msg != want[i].msg || (want[i].wParam != kAnyWParam && got[i].wParam != want[i].wParam))
                    return false;
            return true;
        };
        EXPECT_TRUE(matches(wnd.got, c.toWindow));
        EXPECT_TRUE(matches(mainWnd.got, c.toMain));
        c.check(env);
        // Built after the check, so a frame the handler rebuilt, such as the display value from
        // the pump pressure, is compared as it now is.
        const Bytes written = linktest::Cat({c.written ? c.written(env) : Bytes{}, marker});
        // The marker written last shows the case wrote exactly its expected frames before it, and
        // nothing more.
        link.WriteFrame(marker);
        // Reads exactly the expected length from the device end of the pty.
        EXPECT_EQ(dev.Receive(written.size()), written);
        // A case's callback would otherwise run, with its checks, on later cases' messages.
        wnd.onMessage = nullptr;
    }
}
