// The program's link, frame finder, dispatch table and survey computation
// against the simulated devices on a pty: what reaches the windows is what the
// devices' values give, whatever the chunking, noise or a lost answer.
#include "decode/surveycomputation.h"
#include "instrumentlink_testkit.h"
#include "kora/koraapp.h"
#include "sim/devicesimulator.h"
#include "link/replydispatcher.h"
#include "surveyfixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <random>
#include <thread>

using linktest::DeliverPostedEvents;
using linktest::kGenerousMs;
using linktest::kWatchdogSeconds;
using linktest::WaitUntil;
using linktest::WaitWithoutEvents;
using linktest::Watchdog;
using Fault = DeviceSimulator::Fault;

namespace {

constexpr char kPort[] = "COM7";

// Keeps a copy of what each message carried.
class CaptureWindow : public QObject, public KoraMessageTarget {
public:
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override
    {
        messages.push_back(msg);
        switch (msg) {
        case WM_SURVEY_RECORD:
            surveys.push_back(*KoraLParam<WM_SURVEY_RECORD>(lParam));
            if (const SurveyRawSample* raw = KoraWParam<WM_SURVEY_RECORD>(wParam))
                raws.push_back(*raw);
            break;
        case WM_HISTORY_COUNT: count = static_cast<int>(wParam); break;
        case WM_HISTORY_RECORD:
            history.push_back(*KoraWParam<WM_HISTORY_RECORD>(wParam));
            numbers.push_back(static_cast<int>(lParam));
            break;
        case WM_GAMMA_HISTORY_RECORD:
            gamma.push_back(*KoraWParam<WM_GAMMA_HISTORY_RECORD>(wParam));
            numbers.push_back(static_cast<int>(lParam));
            break;
        case WM_COMPENSATION_BLOCK: lastBlock = static_cast<int>(wParam); break;
        case WM_DISPLAY_HANDSHAKE_STEP: handshake = static_cast<int>(wParam); break;
        default: break;
        }
        if (onMessage)
            onMessage(msg);
        return 0;
    }
    int Count(unsigned msg) const { return static_cast<int>(std::ranges::count(messages, msg)); }

    std::vector<unsigned> messages;
    std::vector<SurveyRecord> surveys;
    std::vector<SurveyRawSample> raws;
    std::vector<HistorySample> history;
    std::vector<GammaData> gamma;
    std::vector<int> numbers;
    int count = -1;
    int lastBlock = -1;
    int handshake = 0;
    std::function<void(unsigned)> onMessage;
};

// The devices on a pty that the program opens as kPort, and the program's link.
class Rig {
public:
    explicit Rig(const DeviceSimulator::Script& script) : sim(script)
    {
        ok = sim.OpenPty() && sim.Start();
        ::setenv((std::string("HXMWD_PORT_") + kPort).c_str(), sim.SlavePath().c_str(), 1);
        app.m_link.SetMainWindow(&main);
        app.m_link.Open(QString::fromLatin1(kPort));
    }
    ~Rig()
    {
        Watchdog guard(kWatchdogSeconds, "Close");
        app.m_link.Close();
        sim.Stop();
        ::unsetenv((std::string("HXMWD_PORT_") + kPort).c_str());
    }

    DeviceSimulator sim;
    bool ok = false;
    CKoraApp app;
    CaptureWindow main;
};

// A probe seen in a known orientation, with ideal sensors.
DeviceSimulator::Script Instrument()
{
    using namespace surveyfixture;
    DeviceSimulator::Script s;
    s.Compensation = IdealBlock();
    s.DirectionalPacketType = 5; // full survey with near-bit inclination and the enciphered gamma field
    const SurveyRawSample raw = ForwardSample({30.0, 40.0, 60.0, 60.0}, 0.5);
    auto& rt = s.RealTime;
    rt.Inclination = 1.0f; // the instrument's own angles: all but the toolface are recomputed
    rt.Azimuth = 2.0f;
    rt.Temperature = static_cast<float>(raw.Temperature);
    rt.GravityToolface = 77.0f;
    rt.MagneticToolface = 3.0f;
    for (std::size_t i = 0; i < 6; ++i)
        rt.RawCounts[i] = static_cast<float>(raw.Counts[i]) + 0.5f;
    rt.Voltage = 24.5f;
    rt.NearBitInclination = 29.0f;
    rt.GammaCount = 88.5f;
    rt.GammaCalibration = 1.75f;

    for (const Orientation o : {Orientation{10, 200, 90, 60}, Orientation{85, 300, 270, 60}}) {
        const SurveyRawSample r = ForwardSample(o, 0.5);
        DeviceSimulator::DirectionalRecord rec;
        rec.Counts = r.Counts;
        rec.TemperatureCount = static_cast<std::uint16_t>(r.Temperature);
        rec.VoltageByte = 125;
        rec.PumpOn = true;
        rec.Time = {2026, 12, 13, 20, 15, 30};
        s.ProbeHistory.push_back(rec);
    }
    s.ProbeHistory[1].NearBitInclination = 84.5f;
    s.ProbeHistory[1].PumpOn = false;
    s.GammaChannel = true;
    s.GammaHistory = {{3600, 100}, {86400 + 7, 260}};
    return s;
}

// What the windows got from one run: compensation table, real-time survey, read-outs.
struct Outcome {
    std::vector<SurveyRecord> dial, pane;
    std::vector<SurveyRawSample> raws;
    CompensationBlock block;
    int count = -1;
    std::vector<HistorySample> history;
    std::vector<int> numbers;
    std::vector<GammaData> gamma;
    float gammaCalibration = 0;
    int realTimeType = 0;
    int realTimeRequests = 0;
};

// Real-time data are asked for again while none came, as the main frame's timer does.
Outcome Drive(const DeviceSimulator::Script& script)
{
    Outcome run;
    Rig rig(script);
    EXPECT_TRUE(rig.ok);
    CKoraApp& app = rig.app;
    CaptureWindow dial, pane, history, gamma;
    app.m_bDirChannelAnswered = 1;

    app.m_link.ReadCompensationFile();
    EXPECT_TRUE(WaitUntil([&] { return rig.main.lastBlock == 32; }));
    run.block = app.m_compensationBlock;

    for (int attempt = 0; attempt < 10 && pane.surveys.empty(); ++attempt) {
        app.m_link.StartRealTimeData(&dial, &pane, app.GetCompensationBlock());
        WaitUntil([&] { return !pane.surveys.empty(); }, 400);
    }
    EXPECT_FALSE(pane.surveys.empty());
    app.m_link.StopRealTimeData();
    run.realTimeRequests = rig.sim.RequestCount(kAddrInstrument, kSubDirectional, 0x19);
    run.dial = dial.surveys;
    run.pane = pane.surveys;
    run.raws = pane.raws;
    run.gammaCalibration = app.m_fGammaCalibration;
    run.realTimeType = app.m_nRealTimeType;

    app.m_link.ReadProbeMemory(&history, app.GetCompensationBlock());
    EXPECT_TRUE(WaitUntil([&] { return history.history.size() == script.ProbeHistory.size(); }));
    run.count = history.count;
    run.history = history.history;
    run.numbers = history.numbers;
    EXPECT_EQ(app.m_link.m_bProbeDownload, 0);

    app.m_link.ReadGammaMemory(&gamma);
    EXPECT_TRUE(WaitUntil([&] { return gamma.gamma.size() == script.GammaHistory.size(); }));
    EXPECT_EQ(gamma.count, static_cast<int>(script.GammaHistory.size()));
    run.gamma = gamma.gamma;
    return run;
}

void ExpectSameSurvey(const SurveyRecord& a, const SurveyRecord& b)
{
    EXPECT_EQ(a.Inclination, b.Inclination);
    EXPECT_EQ(a.Azimuth, b.Azimuth);
    EXPECT_EQ(a.GravityToolface, b.GravityToolface);
    EXPECT_EQ(a.MagneticToolface, b.MagneticToolface);
    EXPECT_EQ(a.Dip, b.Dip);
    EXPECT_EQ(a.Gt, b.Gt);
    EXPECT_EQ(a.Mt, b.Mt);
    EXPECT_EQ(a.Axes, b.Axes);
    EXPECT_EQ(a.Temperature, b.Temperature);
    EXPECT_EQ(a.Voltage, b.Voltage);
    EXPECT_EQ(a.NearBitInclination, b.NearBitInclination);
    EXPECT_EQ(a.GammaCount, b.GammaCount);
}

} // namespace

// A real-time survey reaches both registered windows with the values the
// survey computation gives on the simulator's raw counts and compensation
// block, from the full packet with the enciphered gamma field (type 5) and from
// the one without it (type 1); the memory read-outs deliver the count, then
// every record.
TEST(SimulatorEndToEnd, RealTimeSurveyAndReadOutsReachTheWindows)
{
    for (const int type : {5, 1}) {
        SCOPED_TRACE(type);
        DeviceSimulator::Script script = Instrument();
        script.DirectionalPacketType = type;
        const Outcome run = Drive(script);

        EXPECT_TRUE(std::ranges::equal(run.block.Bytes(), script.Compensation.Bytes()));

        // Expected: the survey of the packet's counts (truncated) at its temperature.
        SurveyRawSample raw;
        raw.Temperature = script.RealTime.Temperature;
        for (std::size_t i = 0; i < 6; ++i)
            raw.Counts[i] = static_cast<std::uint16_t>(script.RealTime.RawCounts[i]);
        SurveyRecord expected;
        ASSERT_TRUE(ComputeSurvey(raw, expected, script.Compensation));

        ASSERT_FALSE(run.pane.empty());
        ASSERT_EQ(run.dial.size(), run.pane.size());
        ASSERT_EQ(run.raws.size(), run.pane.size());
        EXPECT_EQ(run.realTimeType, type);
        EXPECT_EQ(run.raws[0].Counts, raw.Counts);
        const SurveyRecord& s = run.pane[0];
        EXPECT_TRUE(s.Valid);
        EXPECT_DOUBLE_EQ(s.Inclination, expected.Inclination);
        EXPECT_DOUBLE_EQ(s.Azimuth, expected.Azimuth);
        EXPECT_DOUBLE_EQ(s.MagneticToolface, expected.MagneticToolface);
        EXPECT_DOUBLE_EQ(s.Dip, expected.Dip);
        EXPECT_DOUBLE_EQ(s.Gt, expected.Gt);
        EXPECT_DOUBLE_EQ(s.Mt, expected.Mt);
        EXPECT_EQ(s.Axes, expected.Axes);
        EXPECT_NEAR(s.Inclination, 30.0, 0.01); // and the orientation the probe was in
        EXPECT_NEAR(s.Azimuth, 40.0, 0.02);
        EXPECT_DOUBLE_EQ(s.GravityToolface, 77.0); // the instrument's own
        EXPECT_DOUBLE_EQ(s.Temperature, script.RealTime.Temperature);
        EXPECT_DOUBLE_EQ(s.Voltage, 24.5);
        EXPECT_DOUBLE_EQ(s.NearBitInclination, 29.0);
        if (type == 5) {
            EXPECT_FLOAT_EQ(s.GammaCount, 88.5f); // deciphered
            EXPECT_FLOAT_EQ(run.gammaCalibration, 1.75f);
        }
        ExpectSameSurvey(run.dial[0], s);

        EXPECT_EQ(run.count, 2);
        ASSERT_EQ(run.history.size(), 2u);
        EXPECT_EQ(run.numbers, (std::vector<int>{1, 2}));
        for (std::size_t k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            const auto& rec = script.ProbeHistory[k];
            SurveyRawSample r;
            r.Temperature = rec.TemperatureCount;
            r.Counts = rec.Counts;
            SurveyRecord e;
            ASSERT_TRUE(ComputeSurvey(r, e, script.Compensation));
            const HistorySample& h = run.history[k];
            EXPECT_DOUBLE_EQ(h.Inclination, e.Inclination);
            EXPECT_DOUBLE_EQ(h.Azimuth, e.Azimuth);
            EXPECT_DOUBLE_EQ(h.GravityToolface, e.GravityToolface);
            EXPECT_DOUBLE_EQ(h.Dip, e.Dip);
            EXPECT_EQ(h.Axes, e.Axes);
            EXPECT_DOUBLE_EQ(h.Temperature, rec.TemperatureCount * 0.1);
            EXPECT_DOUBLE_EQ(h.Voltage, 25.0);
            EXPECT_EQ(h.TimeText, QStringLiteral("2026-12-13 20:15:30"));
        }
        EXPECT_NEAR(run.history[0].Inclination, 10.0, 0.01);
        EXPECT_NEAR(run.history[1].GravityToolface, 270.0, 0.02);
        EXPECT_EQ(run.history[0].PumpState, QStringLiteral("开"));
        EXPECT_EQ(run.history[1].PumpState, QStringLiteral("关"));
        EXPECT_DOUBLE_EQ(run.history[0].NearBitInclination, 0.0);
        EXPECT_FLOAT_EQ(static_cast<float>(run.history[1].NearBitInclination), 84.5f);

        ASSERT_EQ(run.gamma.size(), 2u);
        EXPECT_FLOAT_EQ(run.gamma[1].Cnt, 260.0f);
        EXPECT_EQ(run.gamma[1].Time.ToQDateTime(), QDateTime(QDate(2010, 1, 2), QTime(0, 0, 7)));
    }
}

// Split into small pieces, with garbage, idle markers and damaged copies before
// the answers, with a delay, or with the first real-time packet garbled (the
// next request gets a good one), the windows get exactly what a clean line gives.
TEST(SimulatorEndToEnd, GarbledSplitAndDelayedAnswersGiveTheSameResult)
{
    const Outcome clean = Drive(Instrument());
    ASSERT_FALSE(clean.pane.empty());

    struct Case {
        const char* what;
        std::function<void(DeviceSimulator::Script&)> change;
        bool firstPacketLost = false;
    };
    const Case cases[] = {
        {"split", [](auto& s) { s.MaxChunk = 3; }},
        {"noise", [](auto& s) { s.NoiseRate = 1.0; }},
        {"split noise",
         [](auto& s) {
             s.MaxChunk = 9;
             s.NoiseRate = 0.5;
             s.Seed = 99;
         }},
        {"delayed", [](auto& s) { s.AnswerDelayMs = 3; }},
        {"garbled packet",
         [](auto& s) { s.Faults = {{kAddrInstrument, 25, 1, Fault::Corrupt, 0}}; }, true},
        {"lost packet", [](auto& s) { s.Faults = {{kAddrInstrument, 25, 1, Fault::Drop, 0}}; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceSimulator::Script script = Instrument();
        c.change(script);
        const Outcome run = Drive(script);
        EXPECT_TRUE(std::ranges::equal(run.block.Bytes(), clean.block.Bytes()));
        ASSERT_FALSE(run.pane.empty());
        for (const SurveyRecord& s : run.pane)
            ExpectSameSurvey(s, clean.pane[0]);
        EXPECT_EQ(run.dial.size(), run.pane.size());
        if (c.firstPacketLost) {
            EXPECT_GE(run.realTimeRequests, 2);
        }
        EXPECT_EQ(run.count, clean.count);
        ASSERT_EQ(run.history.size(), clean.history.size());
        for (std::size_t k = 0; k < run.history.size(); ++k) {
            EXPECT_EQ(run.history[k].Inclination, clean.history[k].Inclination);
            EXPECT_EQ(run.history[k].Azimuth, clean.history[k].Azimuth);
            EXPECT_EQ(run.history[k].TimeText, clean.history[k].TimeText);
        }
        ASSERT_EQ(run.gamma.size(), clean.gamma.size());
        EXPECT_EQ(run.gamma.back().Cnt, clean.gamma.back().Cnt);
    }
}

// Each connect ping is answered by the device it asks, when present, and by no
// one otherwise: the program's answer flags follow the devices present.
TEST(SimulatorEndToEnd, ConnectPingsAreAnsweredPerPresentDevice)
{
    struct Case {
        bool plain, extended, gamma, probe, display, depth;
    };
    const Case cases[] = {
        {true, false, false, true, false, false},
        {false, true, true, false, true, false},
        {true, false, true, true, true, true},
        {false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.plain << c.extended << c.gamma << c.probe << c.display << c.depth);
        DeviceSimulator::Script s;
        s.DirectionalChannel = c.plain;
        s.ExtendedDirectional = c.extended;
        s.GammaChannel = c.gamma;
        s.Probe = c.probe;
        s.Display = c.display;
        s.DepthUnit = c.depth;
        Rig rig(s);
        ASSERT_TRUE(rig.ok);
        CKoraApp& app = rig.app;
        CInstrumentLink& link = app.m_link;

        // The connect sequence's steps, one ping each; a step waits until the
        // device heard it and, when present, until the answer was handled.
        struct Step {
            int connectStep;
            std::function<void()> ping;
            std::uint8_t address, sub, command;
            bool present;
            std::function<bool()> answered;
        };
        const Step steps[] = {
            {1, [&] { link.PingProbe(); }, kAddrProbe, kSubProbe, 0x04, c.probe,
             [&] { return app.m_bProbeAnswered == 1; }},
            {2, [&] { link.PingChannelF(); }, kAddrInstrument, kSubDirectional, 0x00, c.plain,
             [&] { return app.m_bDirChannelAnswered == 1; }},
            {3, [&] { link.PingChannelFEx(); }, kAddrInstrument, kSubDirectional, 0x00, c.extended,
             [&] { return app.m_bDirChannelExAnswered == 1; }},
            {4, [&] { link.PingChannelG(); }, kAddrInstrument, kSubGamma, 0x00, c.gamma,
             [&] { return app.m_bGammaChannelAnswered == 1; }},
            {5, [&] { link.SendDisplayHandshake(1); }, kAddrDisplay, kSubDirectional, 0x00, c.display,
             [&] { return rig.main.handshake == 1; }},
            {6, [&] { link.PingDepthUnit(); }, kAddrDepthUnit, kSubDirectional, 0x00, c.depth,
             [&] { return app.m_bDepthUnitAnswered == 1; }},
        };
        int heard = 0, present = 0;
        for (const Step& step : steps) {
            app.m_nConnectStep = step.connectStep;
            step.ping();
            ++heard;
            ASSERT_TRUE(WaitUntil([&] { return static_cast<int>(rig.sim.Requests().size()) >= heard; }));
            if (step.present) {
                ++present;
                ASSERT_TRUE(WaitUntil(step.answered)) << step.connectStep;
            }
        }
        // Absent devices built no answer at all, so none can still be on its way.
        EXPECT_EQ(rig.sim.AnswerCount(), present);
        for (const Step& step : steps)
            EXPECT_EQ(step.answered(), step.present) << step.connectStep;
    }
}

// Read-outs many times longer than the receive buffer, sent back to back while
// the user-interface thread is slow in every record's handler, or stalls until
// the device has sent the whole read-out: every record arrives once, in order,
// with its own content, before an answer asked for after the count.
TEST(SimulatorEndToEnd, LongReadOutsLoseNoRecordWhileTheUiThreadIsSlow)
{
    struct Case {
        const char* what;
        bool gamma;
        int records;
        int handlerMs;
        bool stall;
    };
    const Case cases[] = {
        {"probe records, 20 ms in each handler", false, 500, 20, false},
        {"gamma records, 5 ms in each handler", true, 300, 5, false},
        {"probe records, the user-interface thread stalled while all are sent", false, 200, 0, true},
    };
    const SurveyRawSample raw = surveyfixture::ForwardSample({10, 200, 90, 60}, 0.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceSimulator::Script script;
        script.Compensation = surveyfixture::IdealBlock();
        script.GammaChannel = c.gamma;
        script.DepthUnit = true;
        std::size_t bytes = 10 + 4; // the count
        for (int k = 0; k < c.records; ++k) {
            if (c.gamma) {
                script.GammaHistory.push_back({k * 60, static_cast<std::uint16_t>(k)});
                bytes += 10 + 10;
            } else {
                DeviceSimulator::DirectionalRecord rec;
                rec.Counts = raw.Counts;
                rec.TemperatureCount = static_cast<std::uint16_t>(k);
                rec.VoltageByte = 125;
                rec.Time = {2026, 1, 1, k / 60 % 24, k % 60, 0};
                rec.NearBitInclination = 0.5f * static_cast<float>(k); // the 34-byte form
                script.ProbeHistory.push_back(rec);
                bytes += 10 + 34;
            }
        }
        Rig rig(script);
        ASSERT_TRUE(rig.ok);
        CInstrumentLink& link = rig.app.m_link;
        CaptureWindow wnd;
        // The depth unit's answer, asked for once the count came, is sent after the last record.
        wnd.onMessage = [&](unsigned msg) {
            if (msg == WM_HISTORY_COUNT)
                link.ReadDepthSensors(&wnd);
            else if (msg == WM_HISTORY_RECORD || msg == WM_GAMMA_HISTORY_RECORD)
                std::this_thread::sleep_for(std::chrono::milliseconds(c.handlerMs));
        };
        if (c.gamma)
            link.ReadGammaMemory(&wnd);
        else
            link.ReadProbeMemory(&wnd, rig.app.GetCompensationBlock());
        if (c.stall) {
            ASSERT_TRUE(WaitWithoutEvents([&] { return rig.sim.BytesWritten() >= bytes; }));
        }
        ASSERT_TRUE(WaitUntil([&] { return wnd.Count(WM_DEPTH_SENSORS) > 0; }, 3 * kGenerousMs));

        EXPECT_EQ(wnd.count, c.records);
        std::vector<int> expected(static_cast<std::size_t>(c.records));
        std::iota(expected.begin(), expected.end(), 1);
        ASSERT_EQ(wnd.numbers, expected);
        for (int k = 0; k < c.records; ++k) {
            SCOPED_TRACE(k);
            if (c.gamma) {
                EXPECT_EQ(wnd.gamma[k].Cnt, static_cast<float>(k));
                EXPECT_EQ(wnd.gamma[k].Time.ToQDateTime(), QDateTime(QDate(2010, 1, 1), QTime(0, 0)).addSecs(k * 60));
            } else {
                const HistorySample& h = wnd.history[k];
                EXPECT_DOUBLE_EQ(h.Temperature, k * 0.1);
                EXPECT_FLOAT_EQ(static_cast<float>(h.NearBitInclination), 0.5f * static_cast<float>(k));
                EXPECT_EQ(h.TimeText, QStringLiteral("2026-01-01 %1:%2:00")
                                          .arg(k / 60 % 24, 2, 10, QLatin1Char('0'))
                                          .arg(k % 60, 2, 10, QLatin1Char('0')));
            }
        }
    }
}

// Opening, closing and asking in quick turns while answers stream in, now and
// then closing from inside a handler: every close returns, nothing reaches a
// window after its close, and the link still works at the end. Under
// ThreadSanitizer this is the check of the link's locking.
TEST(SimulatorEndToEnd, OpenCloseAndRequestChurnLeavesAWorkingLink)
{
    DeviceSimulator::Script script = Instrument();
    script.DepthUnit = true;
    script.BlocksPerStart = 40;
    script.BlockIntervalMs = 1;
    Rig rig(script);
    ASSERT_TRUE(rig.ok);
    CKoraApp& app = rig.app;
    CInstrumentLink& link = app.m_link;
    app.m_bDirChannelAnswered = 1;
    app.m_bGammaChannelAnswered = 1;

    CaptureWindow wnd;
    bool closeInHandler = false;
    int closedInHandler = 0;
    wnd.onMessage = [&](unsigned) {
        if (!closeInHandler)
            return;
        closeInHandler = false;
        Watchdog guard(kWatchdogSeconds, "Close inside a handler");
        link.Close();
        ++closedInHandler;
    };
    const std::vector<std::uint8_t> depthPing = BuildDeviceFrame(kAddrDepthUnit, kSubDirectional, 0x00, {});
    std::mt19937 random(5);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        link.Open(QString::fromLatin1(kPort));
        link.ReadDepthSensors(&wnd);
        link.StartRealTimeData(&wnd, &wnd, app.GetCompensationBlock());
        link.ReadCompensationFile();
        link.StartProbePulseTest(&wnd);
        link.ReadGammaMemory(&wnd);
        link.WriteFrame(depthPing); // from this thread, while the link thread writes too
        closeInHandler = round % 4 == 1;
        const std::size_t before = wnd.messages.size();
        const std::size_t more = closeInHandler ? 1 : random() % 6;
        WaitUntil([&] { return !link.IsRunning() || wnd.messages.size() >= before + more; });
        link.StopProbePulseTest();
        {
            Watchdog guard(kWatchdogSeconds, "Close");
            link.Close();
        }
        closeInHandler = false;
        EXPECT_FALSE(link.IsRunning());
        const std::size_t atClose = wnd.messages.size();
        DeliverPostedEvents();
        EXPECT_EQ(wnd.messages.size(), atClose); // nothing handed over after the close
    }
    EXPECT_GT(closedInHandler, 0);

    // Still a working link: a new request is written and its answer reaches its window.
    CaptureWindow last;
    link.Open(QString::fromLatin1(kPort));
    const int asked = rig.sim.RequestCount(kAddrDepthUnit, kSubDirectional, 0x01);
    link.ReadDepthSensors(&last);
    ASSERT_TRUE(WaitUntil([&] { return rig.sim.RequestCount(kAddrDepthUnit, kSubDirectional, 0x01) > asked; }));
    ASSERT_TRUE(WaitUntil([&] { return last.Count(WM_DEPTH_SENSORS) > 0; }));
}
