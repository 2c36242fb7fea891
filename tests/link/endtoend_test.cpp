// The link, the frame finder, the dispatch table and the survey computation
// together, against the simulated devices on a pty.
#include "instrumentlink_testkit.h"
#include "kora/koraapp.h"
#include "sim/devicesimulator.h"
#include "link/replydispatcher.h"
#include "surveyfixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using linktest::WaitUntil;
using namespace surveyfixture;

namespace {

// Keeps a copy of what each message carried.
class CaptureWindow : public QObject, public KoraMessageTarget {
public:
    // Every message id is logged. Survey and history records are copied out of the pointer carried
    // in lParam or wParam; the history count and the compensation message's value are read
    // straight from wParam.
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override
    {
        messages.push_back(msg);
        if (msg == WM_SURVEY_RECORD)
            surveys.push_back(*KoraLParam<WM_SURVEY_RECORD>(lParam));
        else if (msg == WM_HISTORY_COUNT)
            count = static_cast<int>(wParam);
        else if (msg == WM_HISTORY_RECORD)
            history.push_back(*KoraWParam<WM_HISTORY_RECORD>(wParam));
        else if (msg == WM_COMPENSATION_BLOCK)
            lastBlock = static_cast<int>(wParam);
        return 0;
    }
    std::vector<unsigned> messages;
    std::vector<SurveyRecord> surveys;
    std::vector<HistorySample> history;
    // -1 means no such message has arrived yet.
    int count = -1;
    int lastBlock = -1;
};

// The instrument answers type 1 packets from raw, and keeps the history records.
DeviceSimulator::Script Devices(const SurveyRawSample& raw, const std::vector<SurveyRawSample>& records)
{
    DeviceSimulator::Script s;
    s.Compensation = IdealBlock();
    // Packet type 1 is what the test later expects in m_nRealTimeType.
    s.DirectionalPacketType = 1;
    auto& rt = s.RealTime;
    // Inclination, azimuth, temperature, toolfaces, dip, Gt, Mt as the instrument reports them.
    rt.Inclination = 1.0f;
    rt.Azimuth = 2.0f;
    rt.Temperature = static_cast<float>(kRawTemperature);
    // The survey's GravityToolface is expected to equal this 77 exactly. Inclination, azimuth and
    // dip are instead expected as 30, 40 and 60, which come from the raw counts below and not from
    // the 1.0, 2.0 and 4.0 here.
    rt.GravityToolface = 77.0f;
    rt.MagneticToolface = 3.0f;
    rt.Dip = 4.0f;
    rt.Gt = 5.0f;
    rt.Mt = 6.0f;
    for (std::size_t i = 0; i < 6; ++i)
        rt.RawCounts[i] = raw.Counts[i];
    rt.Voltage = 24.5f;
    rt.NearBitInclination = 29.0f;
    // One history record per given sample, kept in order. The test reads voltage byte 125 back as
    // 25.0.
    for (const SurveyRawSample& r : records) {
        DeviceSimulator::DirectionalRecord rec;
        rec.Counts = r.Counts;
        rec.TemperatureCount = static_cast<std::uint16_t>(kRawTemperature);
        rec.VoltageByte = 125;
        rec.PumpOn = true;
        rec.Time = {2026, 12, 13, 20, 15, 30};
        s.ProbeHistory.push_back(rec);
    }
    return s;
}

// Serves the devices on a pty that the program opens as port.
class PtyDevices {
public:
    // `ok` is true only if both opening the pty and starting the simulator succeed. The
    // environment variable points the named port at the pty's slave path.
    PtyDevices(const DeviceSimulator::Script& script, const char* port) : sim(script), m_port(port)
    {
        ok = sim.OpenPty() && sim.Start();
        ::setenv(("HXMWD_PORT_" + m_port).c_str(), sim.SlavePath().c_str(), 1);
    }
    // Stops the devices and removes the port variable, so it does not reach later tests.
    ~PtyDevices()
    {
        sim.Stop();
        ::unsetenv(("HXMWD_PORT_" + m_port).c_str());
    }
    // A copy would stop the same simulator and unset the variable a second time.
    PtyDevices(const PtyDevices&) = delete;
    PtyDevices& operator=(const PtyDevices&) = delete;

    DeviceSimulator sim;
    bool ok = false;

private:
    std::string m_port;
};

} // namespace

// Each step waits for its own result before the next step starts: channel ping, compensation read,
// one real-time survey, stop, then the probe-memory download.
TEST(EndToEnd, RealTimeSurveyAndHistoryReadOutThroughTheSimulatedDevices)
{
    PtyDevices devices(Devices(ForwardSample({30, 40, 60, 60}, 0.5),
                               {ForwardSample({10, 200, 90, 60}, 0.5), ForwardSample({85, 300, 270, 60}, 0.5)}),
                       "COM6");
    ASSERT_TRUE(devices.ok);
    const CompensationBlock block = IdealBlock();

    CKoraApp app;
    CaptureWindow main, dial, pane, history;
    app.m_link.SetMainWindow(&main);
    app.m_link.Open(QStringLiteral("COM6"));

    app.m_link.PingChannelF();
    ASSERT_TRUE(WaitUntil([&] { return app.m_bDirChannelAnswered == 1; }));

    app.m_link.ReadCompensationFile();
    // The block read back must match IdealBlock byte for byte.
    ASSERT_TRUE(WaitUntil([&] { return main.lastBlock == 32; }));
    EXPECT_TRUE(std::equal(block.Bytes().begin(), block.Bytes().end(), app.m_compensationBlock.Bytes().begin()));

    app.m_link.StartRealTimeData(&dial, &pane, app.GetCompensationBlock());
    ASSERT_TRUE(WaitUntil([&] { return !pane.surveys.empty(); }));
    // Once the pane has a survey, the dial must hold exactly one.
    ASSERT_EQ(dial.surveys.size(), 1u);
    const SurveyRecord& s = pane.surveys.front();
    EXPECT_TRUE(s.Valid);
    EXPECT_NEAR(s.Inclination, 30.0, 0.01);
    EXPECT_NEAR(s.Azimuth, 40.0, 0.02);
    EXPECT_NEAR(s.Dip, 60.0, 0.02);
    EXPECT_EQ(s.GravityToolface, 77.0); // the instrument's own
    EXPECT_FLOAT_EQ(static_cast<float>(s.NearBitInclination), 29.0f);
    EXPECT_EQ(app.m_nRealTimeType, 1);
    // Real-time data is stopped before the probe-memory read.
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
    // The download flag is back to 0 once both records have arrived.
    EXPECT_EQ(app.m_link.m_bProbeDownload, 0);

    app.m_link.Close();
}
