// The decoded-data pane's logic with a fake clock, a recording link and the
// gamma table on a data root of its own: the rows' texts and colours, the
// corrections and dial mirrors, forwarding to the driller's display by the
// transmit state with its resends and acknowledgement, the wait behind the
// depth request, and the gamma road.
#include "base/recordingmessenger.h"
#include "base/paramcodes.h"
#include "kora/koraapp.h"
#include "link/gammaapi.h"
#include "link/sendstate.h"
#include "link/transmitwrite.h"
#include "mainframe/decodedpane.h"
#include "mainframe/probestream.h"
#include "mainframe/surveypanel.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

namespace {

// Records the frames and keeps the display's value line on the fake timers' time.
class RecordingHost final : public IDecodedPaneHost {
public:
    explicit RecordingHost(const FakeTimerClock& timers) : m_timers(timers) {}
    DisplayValueAnswers::Clock::time_point Now() const
    {
        return m_start + std::chrono::milliseconds(m_timers.NowMs());
    }
    void WriteFrame(std::span<const std::uint8_t> frame) override
    {
        frames.emplace_back(frame.begin(), frame.end());
        line.NoteWritten(frame, Now());
    }
    DisplayValueAnswers::Claim ClaimDisplayLine(const DisplayValueFrameId& frame,
                                                DisplayValueAnswers::Send send) override
    {
        return line.TryClaim(frame, send, Now());
    }
    void ReleaseDisplayLine(const DisplayValueFrameId& frame) override { line.Release(frame); }
    DisplayValueAnswers::Clock::duration DisplayAnswerWait() override { return line.AnswerWait(); }
    void AnnounceGammaRecord(const GammaData& record) override { announced.push_back(record); }

    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<GammaData> announced;
    DisplayValueAnswers line;

private:
    const FakeTimerClock& m_timers;
    const DisplayValueAnswers::Clock::time_point m_start = DisplayValueAnswers::Clock::now();
};

std::vector<std::uint8_t> ValueFrame(int index, float value, int counter)
{
    CCommandFrames frames;
    frames.BuildDisplayValueFrame(index, value, counter);
    return {frames.m_frmDisplayValue.begin(), frames.m_frmDisplayValue.end()};
}

DecodedParam Value(int code, float value, float resolution = 0.1f)
{
    return DecodedParam{code, value, resolution, 0};
}

const QDateTime kNow(QDate(2026, 3, 14), QTime(10, 20, 30));

class DecodedPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_app.m_dataRoot = DataRoot(m_dir.path());
        ASSERT_TRUE(m_app.m_dataRoot.EnsureFolders());
        m_app.SetMessenger(&m_messages);
        m_app.m_nLanguage = 1;
        m_logic.SetTimerSource(m_timers);
    }

    // Display present while a stream runs in `state`.
    void Streaming(int state)
    {
        m_app.m_bDisplayPresent = 1;
        m_app.m_nSendState = state;
        m_app.m_bSampling = state == kSendSampling ? 1 : 0;
        m_app.m_bPulseTest = state == kSendPulseTest ? 1 : 0;
    }

    // A value left for the transmit step (a block's frames hold the line), and a second one behind it.
    void TwoValuesBehindABlock()
    {
        Streaming(kSendSampling);
        m_app.m_nSendState = kSendLineBusy;
        m_logic.OnDecodedValue(Value(1, 5.0f));
        m_logic.OnDecodedValue(Value(3, 7.0f));
    }

    // The transmit step in the next gap writes the pending frame; the line notes it as the link does.
    void TransmitStepWrites()
    {
        TransmitStep(m_app);
        const auto& built = m_app.m_pCommandFrames->m_frmDisplayValue;
        m_host.line.NoteWritten(built, m_host.Now());
        m_logic.OnPendingFrameWritten();
    }

    // The display answers: the link credits the frame on the line and tells the pane.
    void DisplayAnswers()
    {
        if (const auto answered = m_host.line.TakeAnswered(m_host.Now()))
            m_logic.OnDisplayValueAck(*answered);
    }

    // The link's pump pressure after a block would get the line now.
    bool PumpPressureMayGo()
    {
        const DisplayValueFrameId pump{99, 2};
        if (!m_host.line.TryClaim(pump, DisplayValueAnswers::Send::First, m_host.Now()).granted)
            return false;
        m_host.line.Release(pump);
        return true;
    }

    // The link's pump pressure after a block: written when the line grants it, as the link does.
    bool PumpPressureGoes()
    {
        return WritePumpPressure(
            m_app, m_host.line,
            [this](std::span<const std::uint8_t> frame) { m_host.line.NoteWritten(frame, m_host.Now()); },
            m_host.Now());
    }

    // A depth record 25 s before now: drilling (1) or not (2).
    void DepthRecord(float depth, int state)
    {
        DepthData d;
        d.Time = KoraDateTime::FromQDateTime(kNow.addSecs(-25));
        d.Depth = depth;
        d.State = state;
        m_app.m_vecDepthData.push_back(d);
    }

    std::vector<GammaDecodeData> StoredGamma()
    {
        std::vector<GammaDecodeData> rows;
        EXPECT_TRUE(m_app.LoadGammaRecords(&rows));
        return rows;
    }

    QTemporaryDir m_dir;
    CKoraApp m_app;
    RecordingMessenger m_messages;
    FakeTimerClock m_timers;
    FixedClock m_clock{kNow};
    RecordingHost m_host{m_timers};
    QObject m_pane;
    DecodedPaneLogic m_logic{m_app, m_host, m_clock, &m_pane};
};

TEST(DecodedRowText, EachCodeInItsFormatAndLanguage)
{
    struct Case {
        int code;
        float value;
        int language;
        const char* name;
        const char* text;
    } const cases[] = {
        {1, 3.14159f, 0, "井斜", "3.14"},
        {1, 3.14159f, 1, "Tilt", "3.14"},
        {18, 2.345f, 1, "Tilt(near)", "2.35"}, // near-bit: as inclination, name from the code table
        {18, 2.345f, 0, "井斜(近)", "2.35"},
        {2, 85.24f, 1, "Temperature", "85.2"},
        {3, 120.26f, 1, "Azimuth", "120.3"},
        {7, 45.0f, 1, "GTF", "45.0"},
        {9, 24.56f, 1, "Voltage", "24.6"},
        {10, 0.12345f, 1, "Gx", "0.1235"},
        {17, 1.0f, 1, "Mt", "1.0000"},
        {19, 55.5f, 0, "伽马API", "55.5"},
        {19, 55.5f, 1, "Gamma API", "55.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodedNameText(c.code, c.language), QString::fromUtf8(c.name)) << c.code;
        EXPECT_EQ(DecodedValueText(c.code, c.value), QString::fromUtf8(c.text)) << c.code;
    }
    EXPECT_EQ(DecodedErrorText(0.1f), QStringLiteral("±0.05"));
    EXPECT_EQ(DecodedErrorText(0.0f), QStringLiteral("±0.00"));
    EXPECT_EQ(StickSlipRow(2.24f, 1), (DecodedRow{QStringLiteral("Skip-slip time"), QStringLiteral("2.2"),
                                                   QStringLiteral("±0.1"), 0}));
    EXPECT_EQ(StickSlipRow(2.25f, 0).name, QStringLiteral("蹩钻时间"));
}

TEST(DecodedRowLimit, RisesToOneRowLessThanFitsAndNeverShrinks)
{
    struct Case {
        int limit, height, expected;
    } const cases[] = {
        {4, 440, 19}, {4, 100, 4}, {4, 110, 4}, {4, 132, 5}, {19, 300, 19}, {19, 0, 19}, {4, -5, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedRowLimit(c.limit, c.height), c.expected) << c.limit << " " << c.height;
}

TEST(GammaApiScale, ADivisorOfZeroOrNotFiniteGivesZero)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float count;
        GammaScale scale;
        float api;
    } const cases[] = {
        {110.0f, {10, 0.5f, 1.0f}, 200.0f}, {110.0f, {10, 0.25f, 3.0f}, 1200.0f}, {5.0f, {10, 1.0f, 2.0f}, -10.0f},
        {110.0f, {10, 0.0f, 1.0f}, 0.0f},   {110.0f, {10, nan, 1.0f}, 0.0f},     {110.0f, {10, inf, 1.0f}, 0.0f},
        {110.0f, {10, 1e-30f, 1e30f}, 0.0f}, // overflows to inf
        {110.0f, {10, 1.0f, nan}, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(GammaApi(c.count, c.scale), c.api) << c.scale.div << " " << c.scale.mul;

    // The survey panel reads its API through the same scale.
    SurveyRecord r;
    r.GammaCount = 110.0f;
    const auto rows = SurveyPanelRows(4, r, SystemSettings{}, GammaScale{10, 0.0f, 3.0f}, 1);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[1].label + QLatin1Char('=') + rows[1].value, QStringLiteral("Gamma API=0.0"));
}

TEST_F(DecodedPane, SurveyTableRowsKeepTheStoredNamesAndTheirFormats)
{
    m_app.m_surveyTable[0] = {QStringLiteral("井斜"), 3.14159f, 0.1f, 0};
    m_app.m_surveyTable[1] = {QStringLiteral("方位"), 120.26f, 0.2f, 1};
    m_app.m_surveyTable[2] = {QStringLiteral("Gamma"), 55.5f, 1.0f, 0};
    m_app.m_surveyTable[3] = {QStringLiteral("Gx"), 0.5f, 0.001f, 0};
    m_app.m_nSurveyTableCount = 4;
    const std::vector<DecodedRow> rows = SurveyTableRows(m_app);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (DecodedRow{QStringLiteral("井斜"), QStringLiteral("3.14"), QStringLiteral("±0.05"), 0}));
    EXPECT_EQ(rows[1], (DecodedRow{QStringLiteral("方位"), QStringLiteral("120.3"), QStringLiteral("±0.10"), 1}));
    EXPECT_EQ(rows[2].value, QStringLiteral("55.500"));
    EXPECT_EQ(rows[3].value, QStringLiteral("0.5000"));

    m_app.m_bSurveyTableShowAll = 1;
    EXPECT_EQ(SurveyTableRows(m_app).size(), 18u);
    m_app.m_surveyTable[0].Name.clear();
    EXPECT_TRUE(SurveyTableRows(m_app).empty());
}

TEST_F(DecodedPane, CorrectionsAndDialMirrors)
{
    SystemSettings s;
    s.ProbeOffset = 10.0;
    s.ToolOffset = 5.0;
    s.Declination = -3.5;
    struct Case {
        int compensate; // both flags
        int code;
        float value;
        const char* listed;
    } const cases[] = {
        {1, 7, 10.0f, "355.0"},   // GTF 10 - 15 + 3600 mod 360
        {0, 7, 10.0f, "10.0"},
        {1, 8, 400.0f, "25.0"},   // MTF
        {1, 4, 20.0f, "5.0"},     // GHS
        {1, 5, -20.0f, "325.0"},  // MHS
        {1, 3, 1.0f, "357.5"},    // azimuth with the declination
        {0, 3, -1.0f, "359.0"},
        {1, 1, 2.5f, "2.50"},     // inclination is not corrected
        {1, 6, 60.0f, "60.0"},    // DIP neither
    };
    for (const Case& c : cases) {
        s.CompensateToolface = c.compensate;
        s.CompensateAzimuth = c.compensate;
        m_app.SetSystemSettings(s);
        EXPECT_EQ(m_logic.OnDecodedValue(Value(c.code, c.value)).value, QString::fromLatin1(c.listed)) << c.code;
    }

    // The mirrors: inclination as decoded, azimuth corrected, toolfaces newest first with their kind.
    s.CompensateToolface = 0;
    s.CompensateAzimuth = 1;
    m_app.SetSystemSettings(s);
    m_app.m_dToolfaceHistory = {1, 2, 3, 4, 5};
    m_app.m_nToolfaceKind = {1, 1, 1, 1, 1};
    m_logic.OnDecodedValue(Value(1, 4.25f));
    m_logic.OnDecodedValue(Value(3, 1.0f));
    m_logic.OnDecodedValue(Value(8, -30.0f));
    EXPECT_DOUBLE_EQ(m_app.m_dInclination, 4.25);
    EXPECT_DOUBLE_EQ(m_app.m_dAzimuth, 357.5);
    EXPECT_EQ(m_app.m_dToolfaceHistory, (std::array<double, 5>{-30, 1, 2, 3, 4})); // fmod without the lift
    EXPECT_EQ(m_app.m_nToolfaceKind, (std::array<int, 5>{0, 1, 1, 1, 1}));
    EXPECT_EQ(m_app.m_strToolfaceTime, QStringLiteral("10:20:30"));
    EXPECT_EQ(m_app.m_strInclinationTime, QStringLiteral("10:20:30"));
}

TEST_F(DecodedPane, APulseErrorMakesOneRedRow)
{
    m_app.m_bPulseError = 1;
    EXPECT_EQ(m_logic.OnDecodedValue(Value(1, 1.0f)).red, 1);
    EXPECT_EQ(m_app.m_bPulseError, 0);
    EXPECT_EQ(m_app.m_bValuePulseError, 1);
    EXPECT_EQ(m_logic.OnDecodedValue(Value(1, 1.0f)).red, 0);
    EXPECT_EQ(m_app.m_bValuePulseError, 0);
}

TEST_F(DecodedPane, ForwardingFollowsTheTransmitState)
{
    struct Case {
        int state;
        bool written;
        int stateAfter;
        int busy;
    } const cases[] = {
        {kSendSampling, true, kSendLineBusy, 1},
        {kSendPulseTest, true, kSendLineBusy, 1},
        {kSendLineBusy, false, kSendPendingDisplayValue, 1}, // the transmit step writes it
        {kSendIdle, true, kSendIdle, 1},
        {kSendPendingDepthRead, false, kSendPendingDepthRead, 0}, // another frame waits: the value queues
        {kSendPendingDisplayText, false, kSendPendingDisplayText, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        m_host.frames.clear();
        m_host.line.Clear();
        m_app.m_bDisplayValueBusy = 0;
        Streaming(c.state);
        m_app.m_nDisplayFrameCounter = 7;
        DecodedPaneLogic logic{m_app, m_host, m_clock, &m_pane};
        logic.SetTimerSource(m_timers);
        logic.OnDecodedValue(Value(3, 100.0f));
        EXPECT_EQ(m_host.frames.size(), c.written ? 1u : 0u);
        if (c.written) {
            EXPECT_EQ(m_host.frames[0], ValueFrame(GetDisplayIndex(QStringLiteral("方位")), 100.0f, 8));
        }
        EXPECT_EQ(m_app.m_nSendState, c.stateAfter);
        EXPECT_EQ(m_app.m_bDisplayValueBusy, c.busy);
        EXPECT_EQ(logic.m_waiting.size(), c.busy ? 0u : 1u);
        EXPECT_EQ(m_app.m_hDisplayValueAckWnd, &m_pane);
        if (!c.busy) {
            // Once the other frame went, the value follows it.
            m_timers.Advance(200);
            m_app.m_nSendState = kSendSampling;
            m_timers.Advance(100);
            ASSERT_EQ(m_host.frames.size(), 1u);
            EXPECT_EQ(m_host.frames[0], ValueFrame(GetDisplayIndex(QStringLiteral("方位")), 100.0f, 8));
        }
        // Every road ends with the flag down and the timers stopped.
        m_timers.Advance(5000);
        EXPECT_EQ(m_app.m_bDisplayValueBusy, 0);
        EXPECT_EQ(m_timers.ActiveCount(), 0u);
    }

    // Without the display nothing goes out.
    m_host.frames.clear();
    m_host.line.Clear();
    Streaming(kSendSampling);
    m_app.m_bDisplayPresent = 0;
    m_logic.OnDecodedValue(Value(3, 100.0f));
    EXPECT_TRUE(m_host.frames.empty());
    EXPECT_EQ(m_app.m_nSendState, kSendSampling);
}

TEST_F(DecodedPane, TheFrameCounterRunsOneTo256)
{
    Streaming(kSendIdle);
    for (auto [before, after] : {std::pair{0, 1}, {255, 256}, {256, 1}}) {
        m_app.m_nDisplayFrameCounter = before;
        m_logic.OnDecodedValue(Value(1, 1.0f));
        EXPECT_EQ(m_app.m_nDisplayFrameCounter, after);
        DisplayAnswers();
    }
}

// Unanswered, the value goes out three times; its frame then holds the line
// until the display's lateness has passed, lest a late answer be taken for the next frame's.
TEST_F(DecodedPane, AnUnansweredValueGoesThreeTimesThenTheLineIsFreeOnceItsAnswerCannotCome)
{
    Streaming(kSendSampling);
    m_app.m_nDisplayFrameCounter = 40;
    m_logic.OnDecodedValue(Value(7, 90.0f));
    const auto frame = ValueFrame(GetDisplayIndex(QStringLiteral("重力工具面")), 90.0f, 41);
    ASSERT_EQ(m_host.frames.size(), 1u);

    m_timers.Advance(300);
    EXPECT_EQ(m_app.m_nSendState, kSendSampling) << "back to the stream for its next block";
    EXPECT_EQ(m_app.m_bDisplayValueBusy, 0);
    EXPECT_FALSE(PumpPressureMayGo()) << "the blocks go without their pump pressure";
    m_timers.Advance(700); // 1 s
    ASSERT_EQ(m_host.frames.size(), 2u);
    EXPECT_EQ(m_host.frames[1], frame) << "a resend keeps the counter";
    EXPECT_EQ(m_app.m_nSendState, kSendLineBusy);
    EXPECT_EQ(m_app.m_bDisplayValueBusy, 1);
    m_timers.Advance(1000); // 2 s
    ASSERT_EQ(m_host.frames.size(), 3u);
    EXPECT_EQ(m_host.frames[2], frame);
    m_timers.Advance(1000); // 3 s: no fourth
    EXPECT_EQ(m_host.frames.size(), 3u);
    EXPECT_EQ(m_app.m_bDisplayValueBusy, 0);
    EXPECT_FALSE(m_logic.IsAwaitingAnswer());
    EXPECT_EQ(m_app.m_nSendState, kSendSampling);
    EXPECT_EQ(m_logic.m_nResendCount, 0);
    m_timers.Advance(DisplayValueAnswers::kLeastHold.count() - 1000 - 1);
    EXPECT_FALSE(PumpPressureMayGo());
    m_timers.Advance(1);
    EXPECT_TRUE(PumpPressureMayGo());
    m_timers.Advance(10000);
    EXPECT_EQ(m_host.frames.size(), 3u);
    EXPECT_EQ(m_timers.ActiveCount(), 0u);
}

// A value that comes during the last wait of another starts its own count of
// sends: it goes out three times too.
TEST_F(DecodedPane, EachValueHasItsOwnThreeSends)
{
    Streaming(kSendIdle);
    m_logic.OnDecodedValue(Value(1, 1.0f));
    m_timers.Advance(2500); // in the first value's last wait
    m_logic.OnDecodedValue(Value(3, 2.0f));
    EXPECT_EQ(m_host.frames.size(), 3u);
    m_timers.Advance(500 + DisplayValueAnswers::kLeastHold.count() + 3000);
    ASSERT_EQ(m_host.frames.size(), 6u);
    for (std::size_t i = 3; i < 6; ++i)
        EXPECT_EQ(m_host.frames[i], ValueFrame(GetDisplayIndex(QStringLiteral("方位")), 2.0f, 2)) << i;
}

// The link's pump-pressure frame of a block moves the frame counter on
// between a value and its resends; the display knows a resend by its counter.
TEST_F(DecodedPane, AResendCarriesItsFramesCounterThoughTheBlocksMovedIt)
{
    Streaming(kSendSampling);
    m_app.m_nDisplayFrameCounter = 40;
    m_logic.OnDecodedValue(Value(7, 90.0f));
    const int index = GetDisplayIndex(QStringLiteral("重力工具面"));
    const auto frame = ValueFrame(index, 90.0f, 41);
    ASSERT_EQ(m_host.frames.size(), 1u);
    EXPECT_EQ(m_host.frames[0], frame);

    m_timers.Advance(300);
    m_app.m_nDisplayFrameCounter = 43; // other frames meanwhile
    m_timers.Advance(700);             // 1 s: the line is the stream's, written at once
    ASSERT_EQ(m_host.frames.size(), 2u);
    EXPECT_EQ(m_host.frames[1], frame);

    m_timers.Advance(300);
    m_app.m_nDisplayFrameCounter = 45;
    m_app.m_nSendState = kSendLineBusy; // a block's samples frame was just written
    m_timers.Advance(700);              // 2 s: left for the transmit step
    ASSERT_EQ(m_app.m_nSendState, kSendPendingDisplayValue);
    TransmitStepWrites();
    const auto& built = m_app.m_pCommandFrames->m_frmDisplayValue;
    EXPECT_EQ(std::vector<std::uint8_t>(built.begin(), built.end()), frame) << "the step's resend too";
    EXPECT_EQ(m_app.m_nDisplayFrameCounter, 45);

    DisplayAnswers();
    EXPECT_FALSE(m_logic.IsAwaitingAnswer());
    EXPECT_EQ(m_app.m_nSendState, kSendSampling);
    EXPECT_FALSE(PumpPressureMayGo()) << "the answers of its other sends may still come";
    DisplayAnswers();
    DisplayAnswers();
    EXPECT_TRUE(PumpPressureMayGo());
}

// A value left for the transmit step is waited for from when the step wrote
// it; the value behind it goes once it is answered.
TEST_F(DecodedPane, APendingValueIsWaitedForFromWhenItWentOut)
{
    TwoValuesBehindABlock();
    ASSERT_EQ(m_logic.m_waiting.size(), 1u);

    m_timers.Advance(200);
    TransmitStepWrites(); // the samples answer came: the step writes it
    EXPECT_EQ(m_logic.m_waiting.size(), 1u) << "the next waits for its answer";
    m_timers.Advance(299);
    EXPECT_EQ(m_app.m_nSendState, kSendLineBusy) << "held 300 ms from the write";
    m_timers.Advance(1);
    EXPECT_EQ(m_app.m_nSendState, kSendSampling);
    m_timers.Advance(699);
    EXPECT_TRUE(m_host.frames.empty());
    m_timers.Advance(1); // 1 s after the write
    ASSERT_EQ(m_host.frames.size(), 1u);
    EXPECT_EQ(m_host.frames[0], ValueFrame(GetDisplayIndex(QStringLiteral("井斜")), 5.0f, 1));
    DisplayAnswers();
    EXPECT_FALSE(m_logic.IsAwaitingAnswer());
    EXPECT_EQ(m_host.frames.size(), 1u) << "the next waits for the answer of its resend too";
    DisplayAnswers();
    ASSERT_EQ(m_host.frames.size(), 2u);
    EXPECT_EQ(m_host.frames[1], ValueFrame(GetDisplayIndex(QStringLiteral("方位")), 7.0f, 2));
    EXPECT_TRUE(m_logic.m_waiting.empty());
}

// No transmit step comes to write a value left pending (the line was held by
// the pane's own frame): the pane writes it when the hold ends, instead of
// giving the line back and dropping it.
TEST_F(DecodedPane, AValuePendingWithNoTransmitStepIsNotDropped)
{
    Streaming(kSendSampling);
    m_app.m_nSendState = kSendLineBusy;
    m_logic.OnDecodedValue(Value(3, 7.0f));
    ASSERT_EQ(m_app.m_nSendState, kSendPendingDisplayValue);
    m_timers.Advance(300);
    ASSERT_EQ(m_host.frames.size(), 1u);
    EXPECT_EQ(m_host.frames[0], ValueFrame(GetDisplayIndex(QStringLiteral("方位")), 7.0f, 1));
    EXPECT_EQ(m_app.m_nSendState, kSendLineBusy);
    m_timers.Advance(300);
    EXPECT_EQ(m_app.m_nSendState, kSendSampling);
    DisplayAnswers();
    m_timers.Advance(5000);
    EXPECT_EQ(m_host.frames.size(), 1u);
}

// Values queue behind the one waiting for its answer, in order; a newer value
// of a parameter still queued takes the place of the older one.
TEST_F(DecodedPane, ValuesQueueBehindTheOneWaitingAndOnlyANewerOneOfAParameterReplaces)
{
    Streaming(kSendIdle);
    m_logic.OnDecodedValue(Value(1, 1.0f));
    m_logic.OnDecodedValue(Value(3, 2.0f));
    m_logic.OnDecodedValue(Value(9, 3.0f));
    m_logic.OnDecodedValue(Value(3, 4.0f));
    ASSERT_EQ(m_host.frames.size(), 1u);
    for (const auto& [name, value, counter] :
         {std::tuple{"方位", 4.0f, 2}, std::tuple{"电池电压", 3.0f, 3}}) {
        DisplayAnswers();
        ASSERT_EQ(m_host.frames.back(), ValueFrame(GetDisplayIndex(QString::fromUtf8(name)), value, counter));
    }
    DisplayAnswers();
    EXPECT_EQ(m_host.frames.size(), 3u);
    EXPECT_TRUE(m_logic.m_waiting.empty());
}

// The pump pressure on the line: the value waits for its answer, or for the
// hold to pass when none comes.
TEST_F(DecodedPane, AValueWaitsBehindThePumpPressure)
{
    Streaming(kSendIdle);
    CCommandFrames frames;
    frames.BuildDisplayValueFrame(2, 1.0f, 1);
    m_host.line.NoteWritten(frames.m_frmDisplayValue, m_host.Now());
    m_logic.OnDecodedValue(Value(1, 1.0f));
    EXPECT_TRUE(m_host.frames.empty());
    m_timers.Advance(100);
    DisplayAnswers(); // the pump pressure's answer: the line is free
    ASSERT_EQ(m_host.frames.size(), 1u);
    DisplayAnswers();

    m_host.line.NoteWritten(frames.m_frmDisplayValue, m_host.Now()); // unanswered this time
    m_logic.OnDecodedValue(Value(3, 2.0f));
    m_timers.Advance(DisplayValueAnswers::kLeastHold.count() - 1);
    EXPECT_EQ(m_host.frames.size(), 1u);
    m_timers.Advance(1);
    ASSERT_EQ(m_host.frames.size(), 2u);
    EXPECT_EQ(m_host.frames[1], ValueFrame(GetDisplayIndex(QStringLiteral("方位")), 2.0f, 2));
}

// A value held the line through a block, and the pump pressure has not
// reached the display for 2 s: the block's pump pressure goes before the next
// value, which waits for it as long as the blocks come.
TEST_F(DecodedPane, APumpPressureKeptOffByAValueGoesBeforeTheNextValue)
{
    Streaming(kSendIdle);
    m_logic.OnDecodedValue(Value(1, 1.0f));
    ASSERT_EQ(m_host.frames.size(), 1u);
    m_timers.Advance(500);
    EXPECT_FALSE(PumpPressureGoes());
    m_logic.OnDecodedValue(Value(3, 2.0f));
    m_timers.Advance(400);
    DisplayAnswers(); // 0.9 s late
    EXPECT_EQ(m_host.frames.size(), 1u) << "the pump pressure's turn";
    m_timers.Advance(600);
    EXPECT_TRUE(PumpPressureGoes());
    m_timers.Advance(800);
    EXPECT_EQ(m_host.frames.size(), 1u);
    m_timers.Advance(100);
    DisplayAnswers(); // the pump pressure's answer
    ASSERT_EQ(m_host.frames.size(), 2u);
    EXPECT_EQ(m_host.frames[1], ValueFrame(GetDisplayIndex(QStringLiteral("方位")), 2.0f, 2));

    // The stream stops while a value has the line, 2 s after the pump
    // pressure last reached the display: the next value goes once no block
    // came for the pump pressure's turn.
    m_timers.Advance(500);
    EXPECT_FALSE(PumpPressureGoes());
    m_logic.OnDecodedValue(Value(9, 3.0f));
    m_timers.Advance(600);
    ASSERT_EQ(DisplayValueAnswers::kPumpTurnAfter.count(), 2000);
    DisplayAnswers();
    EXPECT_EQ(m_host.frames.size(), 2u);
    m_timers.Advance(DisplayValueAnswers::kLeastHold.count());
    ASSERT_EQ(m_host.frames.size(), 3u);
    EXPECT_EQ(m_host.frames[2], ValueFrame(GetDisplayIndex(QStringLiteral("电池电压")), 3.0f, 3));
}

// A display that has shown itself 2.5 s late gets each resend after that
// lateness, not after a second, and still three sends when it never answers.
TEST_F(DecodedPane, AKnownLateDisplayIsResentOnlyAfterItsLateness)
{
    Streaming(kSendIdle);
    ASSERT_TRUE(PumpPressureGoes());
    m_timers.Advance(2500);
    DisplayAnswers();
    const int wait = 2500 + int(DisplayValueAnswers::kHoldMargin.count());

    m_logic.OnDecodedValue(Value(1, 1.0f));
    ASSERT_EQ(m_host.frames.size(), 1u);
    m_timers.Advance(wait - 1);
    EXPECT_EQ(m_host.frames.size(), 1u);
    m_timers.Advance(1);
    EXPECT_EQ(m_host.frames.size(), 2u);
    m_timers.Advance(wait);
    EXPECT_EQ(m_host.frames.size(), 3u);
    m_timers.Advance(wait + DisplayValueAnswers::kLeastHold.count());
    EXPECT_EQ(m_host.frames.size(), 3u) << "no fourth";
    EXPECT_FALSE(m_logic.IsAwaitingAnswer());

    // Answered within its lateness: sent once.
    m_logic.OnDecodedValue(Value(3, 2.0f));
    ASSERT_EQ(m_host.frames.size(), 4u);
    m_timers.Advance(2500);
    DisplayAnswers();
    m_timers.Advance(10000);
    EXPECT_EQ(m_host.frames.size(), 4u);
}

TEST_F(DecodedPane, TheLastWaitLeavesADepthRequestQueuedMeanwhile)
{
    Streaming(kSendSampling);
    m_logic.OnDecodedValue(Value(1, 5.0f));
    m_timers.Advance(2500); // the last send went at 2 s, its line was given back at 2.3 s
    ASSERT_EQ(m_app.m_bDisplayValueBusy, 0);
    m_app.m_nSendState = kSendPendingDepthRead; // the depth panel reads while the flag is down
    m_timers.Advance(1000);
    EXPECT_EQ(m_host.frames.size(), 3u);
    EXPECT_EQ(m_app.m_nSendState, kSendPendingDepthRead);
    EXPECT_EQ(m_app.m_bDisplayValueBusy, 0);
}

TEST_F(DecodedPane, AnAcknowledgementBetweenResendsEndsThem)
{
    Streaming(kSendPulseTest);
    m_logic.OnDecodedValue(Value(1, 5.0f));
    m_timers.Advance(1000);
    ASSERT_EQ(m_host.frames.size(), 2u);
    EXPECT_EQ(m_app.m_nSendState, kSendLineBusy);
    DisplayAnswers();
    EXPECT_EQ(m_app.m_nSendState, kSendPulseTest) << "restored at once";
    EXPECT_EQ(m_app.m_bDisplayValueBusy, 0);
    EXPECT_FALSE(m_logic.IsAwaitingAnswer());
    EXPECT_EQ(m_logic.m_nResendCount, 0);
    m_timers.Advance(5000);
    EXPECT_EQ(m_host.frames.size(), 2u);
}

// Only the answer to its own frame ends the pane's wait (a value left for the
// transmit step is not yet on the line).
TEST_F(DecodedPane, OnlyTheAnswerToItsOwnFrameEndsTheWait)
{
    Streaming(kSendSampling);
    m_app.m_nDisplayFrameCounter = 5;
    m_app.m_nSendState = kSendLineBusy; // the block's frames were just written
    m_logic.OnDecodedValue(Value(1, 5.0f));
    ASSERT_EQ(m_app.m_nSendState, kSendPendingDisplayValue);
    const DisplayValueFrameId own{6, static_cast<std::uint8_t>(GetDisplayIndex(QStringLiteral("井斜")))};
    EXPECT_EQ(m_logic.AwaitedFrame(), own);
    DisplayAnswers();
    EXPECT_TRUE(m_logic.IsAwaitingAnswer()) << "an answer before the frame went out is not its";

    for (const DisplayValueFrameId other : {DisplayValueFrameId{5, 2}, DisplayValueFrameId{6, 2},
                                            DisplayValueFrameId{5, own.index}}) {
        m_logic.OnDisplayValueAck(other);
        EXPECT_EQ(m_app.m_nSendState, kSendPendingDisplayValue) << int(other.counter) << " " << int(other.index);
        EXPECT_TRUE(m_logic.IsAwaitingAnswer());
    }
    m_logic.OnDisplayValueAck(own);
    EXPECT_EQ(m_app.m_nSendState, kSendSampling);
    EXPECT_FALSE(m_logic.IsAwaitingAnswer());
    EXPECT_EQ(m_timers.ActiveCount(), 0u);
    // A late second answer to the same frame takes nothing from another writer.
    m_app.m_nSendState = kSendPendingDisplayText;
    m_logic.OnDisplayValueAck(own);
    EXPECT_EQ(m_app.m_nSendState, kSendPendingDisplayText);
}

// Another writer's frame waits for the transmit step when a resend falls due:
// the resend goes once that frame is written, and still counts as one.
TEST_F(DecodedPane, AResendWaitsForAnotherWritersPendingFrame)
{
    Streaming(kSendIdle);
    m_logic.OnDecodedValue(Value(1, 5.0f));
    m_timers.Advance(500);
    m_app.m_nSendState = kSendPendingDepthRead; // the depth panel's request waits for the line
    m_timers.Advance(500);
    EXPECT_EQ(m_host.frames.size(), 1u);
    EXPECT_EQ(m_app.m_nSendState, kSendPendingDepthRead) << "the other frame keeps its turn";
    m_app.m_nSendState = kSendIdle; // written
    m_timers.Advance(300);
    EXPECT_EQ(m_host.frames.size(), 2u);
    m_timers.Advance(2000);
    EXPECT_EQ(m_host.frames.size(), 3u);
    m_timers.Advance(10000);
    EXPECT_EQ(m_host.frames.size(), 3u);
    EXPECT_EQ(m_app.m_bDisplayValueBusy, 0);
    EXPECT_EQ(m_timers.ActiveCount(), 0u);
}

TEST_F(DecodedPane, ValuesBehindTheDepthRequestWaitASecondEachInOrder)
{
    Streaming(kSendIdle);
    m_app.m_bDepthRequestBusy = 1;
    m_logic.OnDecodedValue(Value(1, 1.0f));
    m_logic.OnDecodedValue(Value(3, 2.0f));
    EXPECT_TRUE(m_host.frames.empty()) << "nothing is held; the values wait";
    m_app.m_bDepthRequestBusy = 0;
    m_logic.OnDecodedValue(Value(9, 3.0f)); // behind the others, though the line is free now
    EXPECT_TRUE(m_host.frames.empty());

    m_timers.Advance(1000);
    ASSERT_EQ(m_host.frames.size(), 1u);
    EXPECT_EQ(m_host.frames[0], ValueFrame(GetDisplayIndex(QStringLiteral("井斜")), 1.0f, 1));
    m_app.m_bDepthRequestBusy = 1;
    DisplayAnswers();
    EXPECT_EQ(m_host.frames.size(), 1u);
    m_timers.Advance(1000);
    ASSERT_EQ(m_host.frames.size(), 2u);
    EXPECT_EQ(m_host.frames[1], ValueFrame(GetDisplayIndex(QStringLiteral("方位")), 2.0f, 2));
    m_app.m_bDepthRequestBusy = 0;
    DisplayAnswers();
    ASSERT_EQ(m_host.frames.size(), 3u);
    EXPECT_EQ(m_host.frames[2], ValueFrame(GetDisplayIndex(QStringLiteral("电池电压")), 3.0f, 3));
    DisplayAnswers();
    EXPECT_TRUE(m_logic.m_waiting.empty());
    EXPECT_EQ(m_app.m_bDisplayValueBusy, 0);

    // A resend waits one second for the depth request, then goes.
    m_logic.OnDecodedValue(Value(1, 4.0f));
    ASSERT_EQ(m_host.frames.size(), 4u);
    m_app.m_bDepthRequestBusy = 1;
    m_timers.Advance(1000);
    EXPECT_EQ(m_host.frames.size(), 4u);
    m_timers.Advance(1000);
    EXPECT_EQ(m_host.frames.size(), 5u);
}

TEST_F(DecodedPane, GammaIsStoredAndAnnouncedOnlyWhileDrillingAtANewDepth)
{
    ASSERT_TRUE(m_app.OpenGammaDatabase());
    m_app.m_nGammaBase = 10;
    m_app.m_fGammaScaleDiv = 0.5f;
    m_app.m_fGammaScaleMul = 1.0f;
    m_app.m_fGammaSensorOffset = 2.0f;
    m_app.m_nGammaSampleInterval = 16;

    // Not drilling: listed with its API value, nothing kept.
    DepthRecord(1000.0f, 2);
    EXPECT_EQ(m_logic.OnDecodedValue(Value(19, 110.0f)).value, QStringLiteral("200.0"));
    EXPECT_TRUE(m_app.m_vecGammaData.empty());
    EXPECT_TRUE(m_host.announced.empty());
    EXPECT_TRUE(StoredGamma().empty());

    // Drilling: kept, stored and announced.
    m_app.m_vecDepthData.clear();
    DepthRecord(1000.0f, 1);
    EXPECT_EQ(m_logic.OnDecodedValue(Value(19, 60.0f)).value, QStringLiteral("100.0"));
    ASSERT_EQ(m_app.m_vecGammaData.size(), 1u);
    const GammaData& g = m_app.m_vecGammaData[0];
    EXPECT_EQ(g.Validate, 1);
    EXPECT_EQ(g.State, 1);
    EXPECT_FLOAT_EQ(g.Depth, 998.0f);
    EXPECT_FLOAT_EQ(g.TVD, 0.0f);
    EXPECT_FLOAT_EQ(g.Cnt, 60.0f);
    EXPECT_FLOAT_EQ(g.API, 100.0f);
    EXPECT_EQ(g.Sample, 16);
    EXPECT_EQ(g.Time, KoraDateTime::FromQDateTime(kNow.addSecs(-25)));
    ASSERT_EQ(m_host.announced.size(), 1u);
    EXPECT_EQ(m_host.announced[0].Depth, g.Depth);
    const auto stored = StoredGamma();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_FLOAT_EQ(stored[0].Depth, 998.0f);
    EXPECT_FLOAT_EQ(stored[0].API, 100.0f);
    EXPECT_EQ(stored[0].State, QStringLiteral("钻进"));
    EXPECT_EQ(g.RowId, stored[0].RowId) << "the record knows its row";
    EXPECT_EQ(m_host.announced[0].RowId, stored[0].RowId);

    // The same depth again: listed only.
    EXPECT_EQ(m_logic.OnDecodedValue(Value(19, 70.0f)).value, QStringLiteral("120.0"));
    EXPECT_EQ(m_app.m_vecGammaData.size(), 1u);
    EXPECT_EQ(m_host.announced.size(), 1u);
    EXPECT_EQ(StoredGamma().size(), 1u);

    // A divisor of 0 lists, keeps and stores 0.0.
    m_app.m_fGammaScaleDiv = 0.0f;
    DepthRecord(1001.0f, 1);
    m_app.m_vecDepthData.erase(m_app.m_vecDepthData.begin());
    EXPECT_EQ(m_logic.OnDecodedValue(Value(19, 70.0f)).value, QStringLiteral("0.0"));
    ASSERT_EQ(m_app.m_vecGammaData.size(), 2u);
    EXPECT_FLOAT_EQ(m_app.m_vecGammaData[1].API, 0.0f);
    EXPECT_FLOAT_EQ(StoredGamma().at(1).API, 0.0f);
    EXPECT_TRUE(m_messages.Entries().empty());
}

TEST_F(DecodedPane, AFailedGammaInsertIsShownOnceThenKeptAsStatus)
{
    // No database: every insert fails.
    for (float depth : {100.0f, 101.0f, 102.0f}) {
        m_app.m_vecDepthData.clear();
        DepthRecord(depth, 1);
        m_logic.OnDecodedValue(Value(19, 60.0f));
    }
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_EQ(m_messages.Entries()[0].text, QStringLiteral("Gamma decoding insert to database error !"));
    EXPECT_EQ(m_app.m_strStoreStatusText, QStringLiteral("Gamma decoding insert to database error !"));
    EXPECT_EQ(m_app.m_vecGammaData.size(), 3u) << "kept in memory";
    EXPECT_EQ(m_host.announced.size(), 3u) << "and announced";
}

} // namespace
