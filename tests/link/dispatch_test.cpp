#include "instrumentlink_testkit.h"
#include "base/bytecodec.h"
#include "kora/koraapp.h"
#include "link/descipher.h"
#include "sim/devicesimulator.h"
#include "link/replydispatcher.h"
#include "surveyfixture.h"

#include <gtest/gtest.h>
#include <nettle/des.h>

using linktest::Bytes;
using linktest::RecordingWindow;

namespace {

class Dispatch : public ::testing::Test {
protected:

    void Run(FrameSource source, std::uint8_t command, const Bytes& data = {})
    {
        dispatcher.Dispatch(source, command, data);
    }
    static std::vector<unsigned> Messages(const RecordingWindow& w)
    {
        std::vector<unsigned> out;
        for (const auto& r : w.got)
            out.push_back(r.msg);
        return out;
    }

    CKoraApp app;
    CInstrumentLink& link = app.m_link;
    ReplyDispatcher& dispatcher = app.m_linkReplies;
};

Bytes ProbeRecord(std::int32_t number, const std::array<std::uint16_t, 6>& counts, std::uint8_t pump,
                  std::optional<float> nearBit)
{
    ByteWriter w;
    w.i32(number);
    for (auto c : counts)
        w.u16(c);
    w.u16(0);
    w.u16(0);
    for (std::uint8_t b : {0x11, 0x03, 0x05, 0x09, 0x07, 0x02})
        w.u8(b);
    w.u8(pump);
    w.u8(120); // 24.0 V
    w.u16(600); // 60.0 degrees C
    if (nearBit)
        w.f32(*nearBit);
    return w.take();
}

} // namespace

TEST_F(Dispatch, AnAnswerRunsOnlyTheHandlersOfTheDeviceThatGaveIt)
{
    RecordingWindow gammaHistory, depthCommands;
    link.m_hGammaHistoryWnd = &gammaHistory;
    link.m_hDepthCommandWnd = &depthCommands;
    link.m_nFrameSource = 5; // a depth-unit answer came before

    link.m_bReqStartSampling = 1;
    Run(FrameSource::Probe, 2);
    EXPECT_EQ(link.m_bReqStartSampling, 0);
    EXPECT_TRUE(gammaHistory.got.empty());
    EXPECT_TRUE(depthCommands.got.empty());

    link.m_bReqStartSampling = 1;
    Run(FrameSource::Instrument, 2);
    EXPECT_EQ(Messages(gammaHistory), std::vector<unsigned>{WM_MEMORY_CLEARED});
    EXPECT_EQ(gammaHistory.got[0].wParam, 0u);
    EXPECT_TRUE(depthCommands.got.empty());
    EXPECT_EQ(link.m_bReqStartSampling, 1);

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
        app.m_bDirChannelExAnswered = app.m_bGammaChannelAnswered = app.m_bDepthUnitAnswered = 0;
        link.m_bWaitPingFEx = link.m_bWaitPingG = link.m_bWaitPingDepth = 1;
        app.m_nConnectStep = c.step;
        Run(c.source, 0);
        EXPECT_EQ(app.*c.answered, 1) << c.step;
        EXPECT_EQ(link.*c.wait, 0) << c.step;
        EXPECT_EQ(app.m_bDirChannelExAnswered + app.m_bGammaChannelAnswered + app.m_bDepthUnitAnswered, 1) << c.step;
    }
    // Not waiting: nothing is marked.
    app.m_bDirChannelExAnswered = 0;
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
    w.zeros(3);
    w.bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("MWD-0815\0\0\0\0\0\0\0\0"), 16));
    w.u16(2011);
    w.u8(3);
    w.u8(5);
    Run(FrameSource::Instrument, 50, w.take());
    EXPECT_EQ(app.m_strProbeNumber, "MWD-0815");
    EXPECT_EQ(app.m_strGammaProbeNumber, "MWD-0815");
    EXPECT_EQ(app.m_strProbeCalibDate, "2011-3-5");
    EXPECT_EQ(app.m_strGammaCalibDate, "2011-3-5");
    EXPECT_EQ(Messages(info), std::vector<unsigned>{WM_PROBE_INFO});
    EXPECT_EQ(Messages(gammaInfo), std::vector<unsigned>{WM_GAMMA_CALIBRATION_INFO});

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
    auto chunk = [](std::uint16_t k, std::uint8_t fill) {
        ByteWriter w;
        w.u16(k);
        w.bytes(Bytes(32, fill));
        return w.take();
    };
    Run(FrameSource::Instrument, 49, chunk(5, 0x55));
    Run(FrameSource::Instrument, 49, chunk(0, 0x11));
    Run(FrameSource::Instrument, 49, chunk(32, 0x99));
    Run(FrameSource::Instrument, 49, chunk(40, 0x77));
    const auto bytes = app.m_compensationBlock.Bytes();
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[5 * 32 + 31], 0x55);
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
    history.onMessage = [&](unsigned msg) {
        if (msg == WM_HISTORY_RECORD)
            samples.push_back(*KoraWParam<WM_HISTORY_RECORD>(history.got.back().wParam));
    };
    link.m_hProbeHistoryWnd = &history;
    link.m_nDownloadMode = 1;
    link.m_bReqProbeMemory = 1;
    const CompensationBlock block = surveyfixture::IdealBlock();
    link.m_pCoefficients = block.Bytes().data();
    app.m_nLanguage = 1;

    ByteWriter count;
    count.i32(2);
    Run(FrameSource::Instrument, 3, count.take());
    EXPECT_EQ(link.m_bProbeDownload, 1);
    const auto counts = surveyfixture::ForwardSample({30, 40, 60, 60}, 0.5).Counts;
    Run(FrameSource::Instrument, 3, ProbeRecord(1, counts, 1, -888.0f));
    EXPECT_EQ(link.m_bProbeDownload, 1);
    Run(FrameSource::Instrument, 3, ProbeRecord(2, counts, 0, 12.5f));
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
    const DownloadGate gate{link.m_bProbeDownload != 0, link.m_nProbeRecordsLeft, link.m_bGammaDownload != 0,
                            link.m_nGammaRecordsLeft};
    EXPECT_FALSE(FrameFinder::FindFrame(third, gate));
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
    app.m_nGammaBase = 20;
    app.m_fGammaScaleDiv = 2.0f;
    app.m_fGammaScaleMul = 1.5f;
    ByteWriter w;
    w.i32(1);
    w.i32(86400 + 3600);
    w.u16(100);
    Run(FrameSource::Instrument, 3, w.take());
    EXPECT_FLOAT_EQ(got.API, 60.0f);
    EXPECT_EQ(got.State, 3);
    EXPECT_EQ(got.Time.Format("%Y-%m-%d %H:%M:%S"), "2010-01-02 01:00:00");
    EXPECT_EQ(link.m_bGammaDownload, 0);
}

TEST_F(Dispatch, SequenceReadBack)
{
    RecordingWindow mode;
    link.m_hProbeModeWnd = &mode;
    Bytes data(38, 0);
    data[1] = 6;
    data[3] = 200; // more than the answer holds
    const std::uint8_t codes[] = {0x90, 0x32, 0xB2};
    for (std::size_t i = 0; i < 3; ++i) {
        data[4 + 2 * i] = codes[i];
        data[5 + 2 * i] = 0x43; // (4 >> 1) + 1 = 3 digits, repeat 4
    }
    Run(FrameSource::Instrument, 17, data);
    const SequenceTable& t = app.m_seqTables[2];
    EXPECT_EQ(t.Count, 17);
    EXPECT_EQ(t.Entries[0].Name, QStringLiteral("井斜"));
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

    ByteWriter full;
    for (int i = 0; i < 21; ++i)
        full.f32(1.0f);
    ByteWriter field;
    field.f32(321.0f);
    field.f32(1.25f);
    des_ctx ctx;
    des_set_key(&ctx, reinterpret_cast<const std::uint8_t*>(kDefaultRealTimeKey));
    Bytes enciphered(8);
    des_encrypt(&ctx, 8, enciphered.data(), field.data().data());
    full.bytes(enciphered);
    Run(FrameSource::Instrument, 25, full.take());
    EXPECT_EQ(app.m_nRealTimeType, 6);
    EXPECT_EQ(app.m_fGammaCalibration, 1.25f);
    EXPECT_EQ(Messages(dial), std::vector<unsigned>{WM_SURVEY_RECORD});
    EXPECT_EQ(Messages(pane), std::vector<unsigned>{WM_SURVEY_RECORD});
    EXPECT_EQ(KoraWParam<WM_SURVEY_RECORD>(pane.got[0].wParam), &dispatcher.m_rawSample);

    Bytes gamma(14, 0);
    Run(FrameSource::Instrument, 25, gamma);
    EXPECT_EQ(app.m_nRealTimeType, 4);
    EXPECT_EQ(dial.got.size(), 1u);
    ASSERT_EQ(pane.got.size(), 2u);
    EXPECT_EQ(pane.got[1].wParam, 0u);
}

TEST_F(Dispatch, WorkParametersReadBack)
{
    Bytes data(26, 0);
    data[1] = 2;
    data[2] = 3;
    data[4] = 2;
    data[7] = 25;
    data[9] = 4;
    data[10] = 0xB8; // 3000 / 100
    data[11] = 0x0B;
    data[22] = 2;
    app.m_decodeSettings.PulseWidth = 2;
    link.m_bReqReadWorkParams = 1;
    Run(FrameSource::Instrument, 21, data);
    const DecodeSettings& d = app.m_decodeSettings;
    EXPECT_EQ(d.ConfigSet, 1);
    EXPECT_EQ(d.RatioA, 3);
    EXPECT_EQ(d.SequenceA, 1);
    EXPECT_EQ(d.SequenceB, -1);
    EXPECT_EQ(d.PulseWidth, 1);
    EXPECT_EQ(d.ProbeMode, 1);
    EXPECT_EQ(d.PumpOnWait, 30);
    EXPECT_EQ(d.RotatingGyro, 0);
    EXPECT_EQ(d.FlowSwitch, 1);
    EXPECT_EQ(link.m_bReqReadWorkParams, 0);
}
