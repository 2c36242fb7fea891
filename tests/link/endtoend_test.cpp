// The link, the frame finder, the dispatch table and the survey computation
// together, against the simulated devices on a pty.
#include "scripteddevices.h"
#include "instrumentlink_testkit.h"
#include "kora/bytecodec.h"
#include "kora/koraapp.h"
#include "link/replydispatcher.h"
#include "surveyfixture.h"

#include <gtest/gtest.h>

using linktest::ScriptedDevices;
using linktest::WaitUntil;
using namespace surveyfixture;

namespace {

// Keeps a copy of what each message carried.
class CaptureWindow : public QObject, public KoraMessageTarget {
public:
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override
    {
        messages.push_back(msg);
        if (msg == WM_SURVEY_RECORD)
            surveys.push_back(*reinterpret_cast<const SurveyRecord*>(lParam));
        else if (msg == WM_HISTORY_COUNT)
            count = static_cast<int>(wParam);
        else if (msg == WM_HISTORY_RECORD)
            history.push_back(*reinterpret_cast<const HistorySample*>(wParam));
        else if (msg == WM_COMPENSATION_BLOCK)
            lastBlock = static_cast<int>(wParam);
        return 0;
    }
    std::vector<unsigned> messages;
    std::vector<SurveyRecord> surveys;
    std::vector<HistorySample> history;
    int count = -1;
    int lastBlock = -1;
};

ScriptedDevices::Bytes RealTimePacket(const SurveyRawSample& raw)
{
    ByteWriter w;
    // Inclination, azimuth, temperature, toolfaces, dip, Gt, Mt as the instrument reports them.
    for (float f : {1.0f, 2.0f, static_cast<float>(kRawTemperature), 77.0f, 3.0f, 4.0f, 5.0f, 6.0f})
        w.f32(f);
    for (auto c : raw.Counts)
        w.f32(c);
    for (int i = 0; i < 6; ++i)
        w.f32(0.0f);
    w.f32(24.5f);
    w.f32(29.0f); // near-bit inclination
    return w.take();
}

ScriptedDevices::Bytes HistoryRecord(std::int32_t number, const SurveyRawSample& raw)
{
    ByteWriter w;
    w.i32(number);
    for (auto c : raw.Counts)
        w.u16(c);
    w.zeros(4);
    for (std::uint8_t b : {0x26, 0x12, 0x13, 0x20, 0x15, 0x30})
        w.u8(b);
    w.u8(1);
    w.u8(125);
    w.u16(static_cast<std::uint16_t>(kRawTemperature));
    return w.take();
}

} // namespace

TEST(EndToEnd, RealTimeSurveyAndHistoryReadOutThroughTheSimulatedDevices)
{
    ScriptedDevices sim("COM6");
    ASSERT_TRUE(sim.ok());
    const CompensationBlock block = IdealBlock();
    sim.SetCompensation(block);
    sim.SetRealTimePacket(RealTimePacket(ForwardSample({30, 40, 60, 60}, 0.5)));
    sim.SetHistoryRecords({HistoryRecord(1, ForwardSample({10, 200, 90, 60}, 0.5)),
                           HistoryRecord(2, ForwardSample({85, 300, 270, 60}, 0.5))});

    CKoraApp app;
    CaptureWindow main, dial, pane, history;
    app.m_link.SetMainWindow(&main);
    app.m_link.Open(QStringLiteral("COM6"));

    app.m_link.PingChannelF();
    ASSERT_TRUE(WaitUntil([&] { return app.m_bDirChannelAnswered == 1; }));

    app.m_link.ReadCompensationFile();
    ASSERT_TRUE(WaitUntil([&] { return main.lastBlock == 32; }));
    EXPECT_TRUE(std::equal(block.Bytes().begin(), block.Bytes().end(), app.m_compensationBlock.Bytes().begin()));

    app.m_link.StartRealTimeData(&dial, &pane, app.GetCompensationBlock());
    ASSERT_TRUE(WaitUntil([&] { return !pane.surveys.empty(); }));
    ASSERT_EQ(dial.surveys.size(), 1u);
    const SurveyRecord& s = pane.surveys.front();
    EXPECT_TRUE(s.Valid);
    EXPECT_NEAR(s.Inclination, 30.0, 0.01);
    EXPECT_NEAR(s.Azimuth, 40.0, 0.02);
    EXPECT_NEAR(s.Dip, 60.0, 0.02);
    EXPECT_EQ(s.GravityToolface, 77.0); // the instrument's own
    EXPECT_FLOAT_EQ(static_cast<float>(s.NearBitInclination), 29.0f);
    EXPECT_EQ(app.m_nRealTimeType, 1);
    app.m_link.StopRealTimeData();

    app.m_link.ReadProbeMemory(&history, app.GetCompensationBlock());
    ASSERT_TRUE(WaitUntil([&] { return history.history.size() == 2; }));
    EXPECT_EQ(history.count, 2);
    EXPECT_NEAR(history.history[0].Inclination, 10.0, 0.01);
    EXPECT_NEAR(history.history[0].Azimuth, 200.0, 0.02);
    EXPECT_NEAR(history.history[1].Inclination, 85.0, 0.01);
    EXPECT_NEAR(history.history[1].GravityToolface, 270.0, 0.02);
    EXPECT_EQ(history.history[1].TimeText, "2026-12-13 20:15:30");
    EXPECT_DOUBLE_EQ(history.history[1].Voltage, 25.0);
    EXPECT_EQ(app.m_link.m_bProbeDownload, 0);

    app.m_link.Close();
}
