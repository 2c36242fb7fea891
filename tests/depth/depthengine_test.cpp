// The depth engine over scripted readings: the jump and step limits, drilling
// ahead, the drilling-state machine and its overrides, the slips phase and the
// next-joint timer, records by interval, and what bad input leaves unchanged.
#include "depthfixture.h"
#include "link/sendstate.h"
#include "store/depthrecords.h"
#include "store/siderecords.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <random>

using namespace depthtest;

namespace {
// Each test starts from the fixture's engine and state, with a reference hook load raised to 300.
// Weight on the bit is that reference minus the load read: reading 200 puts 100 kN on the bit, and
// reading 300 puts none.
class DepthReading : public DepthFixture {
protected:
    void SetUp() override
    {
        DepthFixture::SetUp();
        // This is set after the base SetUp so that the fixture's own setup cannot overwrite it.
        m_app.m_depthState.RefHookLoad = 300.0f; // above the 160 kN slips threshold
    }
    // A snapshot file in the ComDat folder is how these tests tell that a reading was accepted and
    // stored.
    bool SnapshotExists() const { return QFile::exists(ComDat("DepthTempdata.dat")); }
    const DepthState& S() const { return m_app.m_depthState; }
};
} // namespace

// Readings whose count moves by 1000 or more only move the count baseline. Nothing is answered,
// the link stays busy, the hook load is not recomputed and no snapshot is written. The next
// reading, 999 away from that new baseline, is processed normally.
TEST_F(DepthReading, ACountJumpOfAThousandIsANewBaselineAndNothingElse)
{
    m_app.m_nSendState = kSendLineBusy;
    // Zero travel maps to count 10000, since travel is (count - 10000) / 240.
    Read(0.0, 300.0); // nothing moved: accepted, snapshot written
    ASSERT_TRUE(SnapshotExists());
    // The snapshot and the answered flag are cleared so that the next reading's effects can be
    // told apart from this one's.
    QFile::remove(ComDat("DepthTempdata.dat"));
    m_engine.m_bAnswered = 0;
    m_app.m_nSendState = kSendLineBusy;

    // 1000 counts is only about 4.17 m of travel, so the count-jump limit, not the 10 m drop
    // check, is what stops this reading.
    m_engine.OnDepthSensors(11000, RawFor(250.0)); // 1000 from 10000
    EXPECT_EQ(m_engine.m_nPrevCount, 11000);
    EXPECT_EQ(m_engine.m_bAnswered, 0);
    EXPECT_EQ(m_app.m_nSendState, kSendLineBusy);
    EXPECT_FLOAT_EQ(S().HookLoad, 300.0f);
    EXPECT_FALSE(SnapshotExists());

    // 999 counts from 11000 is just under the jump limit. The resulting travel of 8.33 m is
    // upward, so the drop check passes too.
    m_engine.OnDepthSensors(11999, RawFor(250.0)); // 999 from the new baseline
    EXPECT_EQ(m_engine.m_bAnswered, 1);
    EXPECT_EQ(m_app.m_nSendState, kSendIdle);
    EXPECT_FLOAT_EQ(S().HookLoad, 250.0f);
    EXPECT_TRUE(SnapshotExists());
    EXPECT_EQ(m_engine.Readouts().ControlText(DepthControl::kCount), QStringLiteral("11999"));
}

// A fresh engine on the same application state has no previous count. Its first reading only
// stores the count, so the shared HookLoad keeps its initial 0.
TEST_F(DepthReading, TheFirstReadingOnlySetsTheBaseline)
{
    DepthEngine fresh{m_app, m_timers, m_clock};
    EXPECT_FALSE(fresh.m_nPrevCount.has_value());
    fresh.OnDepthSensors(10000, RawFor(200.0));
    EXPECT_EQ(fresh.m_nPrevCount, 10000);
    EXPECT_EQ(fresh.m_bAnswered, 0);
    EXPECT_FLOAT_EQ(S().HookLoad, 0.0f);
}

// Once a reading is accepted, the send state leaves pending depth read. Sampling wins when both
// streams are set, pulse test comes next, and with neither set the link goes idle. The request
// busy flag is cleared in every row.
TEST_F(DepthReading, TheLinkGoesBackToTheRunningStream)
{
    const struct {
        int sampling, pulseTest, state;
    } cases[] = {{1, 0, kSendSampling}, {0, 1, kSendPulseTest}, {1, 1, kSendSampling}, {0, 0, kSendIdle}};
    for (const auto& c : cases) {
        m_app.m_bSampling = c.sampling;
        m_app.m_bPulseTest = c.pulseTest;
        m_app.m_nSendState = kSendPendingDepthRead;
        m_app.m_bDepthRequestBusy = 1;
        Read(0.0, 300.0);
        EXPECT_EQ(m_app.m_nSendState, c.state);
        EXPECT_EQ(m_app.m_bDepthRequestBusy, 0);
    }
}

// Setting the previous count to the reading's own count skips the jump check, so only the drop
// limit decides. Count 7600 gives (7600 - 10000) / 240 = -10.0 m and is accepted, while 7599 gives
// -10.004 m and is refused.
TEST_F(DepthReading, ABlockDropOfMoreThanTenMetresIsRefusedUpwardsAnythingPasses)
{
    const struct {
        double prevTravel;
        std::int32_t count;
        bool accepted;
    } cases[] = {
        {0.0, 7600, true},   // exactly 10.0 m down
        {0.0, 7599, false},  // just beyond
        {-50.0, 10000, true}, // 50 m up
    };
    for (const auto& c : cases) {
        m_engine.m_nPrevCount = c.count; // no jump
        m_engine.m_dPrevTravel = c.prevTravel;
        m_app.m_depthState.HookLoad = 0.0f;
        m_engine.OnDepthSensors(c.count, RawFor(300.0));
        EXPECT_FLOAT_EQ(S().HookLoad, 300.0f) << c.count; // computed and shown either way
        const double travel = (c.count - 10000) / 240.0;
        // A refused step leaves the previous travel untouched, and an accepted one replaces it
        // with this reading's travel.
        EXPECT_DOUBLE_EQ(m_engine.m_dPrevTravel, c.accepted ? travel : c.prevTravel) << c.count;
        EXPECT_EQ(m_app.m_nDepthTravel, c.accepted ? static_cast<int>(travel) : m_app.m_nDepthTravel);
    }
}

TEST_F(DepthReading, DrillingAheadDeepensTheHoleFromTheBit)
{
    const struct {
        float bit, hole;
        double step;
        float expected;
    } cases[] = {
        {99.5f, 100.0f, 1.0, 100.5f}, // bit above bottom: hole = bit + step
        {100.0f, 100.0f, 0.2, 100.2f}, // on bottom: hole += step
    };
    for (const auto& c : cases) {
        // The encoder reference is reset so each case's block height is measured from zero travel,
        // not from the previous case's.
        m_engine.ResetEncoderReference();
        SetDepths(c.bit, c.hole);
        m_app.m_nDrillState = 2;
        Read(-c.step, 200.0); // 100 kN on the bit
        EXPECT_NEAR(S().HoleDepth, c.expected, 1e-5);
        EXPECT_EQ(S().BitDepth, S().HoleDepth);
        EXPECT_NEAR(S().BlockHeight, -c.step, 1e-6);
        EXPECT_FLOAT_EQ(S().KellyIn, m_app.m_fKellyLength - S().BlockHeight);
        EXPECT_EQ(m_app.m_nDrillState, 2);
    }
    // The hole readout uses three decimals, so 100.2 shows as "100.200". The locked control is
    // disabled while drilling.
    EXPECT_EQ(m_engine.Readouts().ControlText(DepthControl::kHoleDepth), QStringLiteral("100.200"));
    EXPECT_EQ(m_engine.Readouts().LockedEnabled(), 0);
}

// From state 1, a single reading decides the state. A load of 200 (100 kN on the bit) gives state
// 2, "Drilling". A load of 300 gives state 3, "UnDrilling", and enables the locked control.
TEST_F(DepthReading, TheStateMachineFromStartAndTheThirdIdleReading)
{
    SetDepths(100.0f, 100.0f);
    // From state 1 the first reading decides, either way.
    m_app.m_nDrillState = 1;
    Read(0.0, 200.0);
    EXPECT_EQ(m_app.m_nDrillState, 2);
    EXPECT_EQ(S().Mode, QStringLiteral("Drilling"));
    m_app.m_nDrillState = 1;
    Read(0.0, 300.0); // no weight on bit; bit on bottom, so case (a) keeps the decision
    EXPECT_EQ(m_app.m_nDrillState, 3);
    EXPECT_EQ(S().Mode, QStringLiteral("UnDrilling"));
    EXPECT_EQ(m_engine.Readouts().LockedEnabled(), 1);

    // From 2: the third non-candidate switches, candidates between or not.
    Read(0.0, 200.0);
    ASSERT_EQ(m_app.m_nDrillState, 2);
    // These loads alternate idle and drilling readings. The drilling readings in between do not
    // reset the idle count, so after two idle readings the state is still 2.
    const double loads[] = {300.0, 200.0, 300.0, 200.0};
    for (double kN : loads) {
        Read(0.0, kN);
        EXPECT_EQ(m_app.m_nDrillState, 2);
    }
    // This is the third idle reading since state 2 began: it switches to 3 and zeroes both sample
    // counters.
    Read(0.0, 300.0);
    EXPECT_EQ(m_app.m_nDrillState, 3);
    EXPECT_EQ(m_engine.m_nIdleSamples, 0);
    EXPECT_EQ(m_engine.m_nDrillSamples, 0);
}

// Override 2 forces state 3 and holds it, even with 200 kN on the bit and the block going down, so
// the hole stays at 100.
TEST_F(DepthReading, TheOverrides)
{
    SetDepths(100.0f, 100.0f);
    m_engine.SetDrillOverride(2);
    EXPECT_EQ(m_app.m_nDrillState, 3);
    for (int i = 0; i < 3; ++i) {
        Read(-0.1 * (i + 1), 100.0); // 200 kN on the bit, drilling ahead
        EXPECT_EQ(m_app.m_nDrillState, 3);
    }
    EXPECT_NEAR(S().HoleDepth, 100.0f, 1e-6); // not drilling: the hole stays

    // Override 1 with the bit off bottom going down: decided 2, case (c) makes it 3.
    m_engine.SetDrillOverride(1);
    EXPECT_EQ(m_app.m_nDrillState, 2);
    // The reset makes travel -0.5 * i count from zero, so the bit goes 90.5, 91.0, 91.5.
    m_engine.ResetEncoderReference();
    SetDepths(90.0f, 100.0f);
    for (int i = 1; i <= 3; ++i) {
        Read(-0.5 * i, 300.0);
        EXPECT_EQ(m_app.m_nDrillState, 3);
        EXPECT_NEAR(S().BitDepth, 90.0 + 0.5 * i, 1e-5);
    }
}

// A load of 100 is under the slips threshold, so the block rises 1 m while the bit stays at 90.
// Leaving the slips with the block going down moves the bit to 90.5. With automatic tracking on,
// this clears the phase and arms the next-joint timer.
TEST_F(DepthReading, SlipsThenDownArmsTheNextJointTimer)
{
    SetDepths(90.0f, 100.0f);
    m_app.m_nDrillState = 3;
    m_engine.SetAutoTrack(1);
    m_app.m_vecZJTable = {{0, QStringLiteral("1"), 9.5f, 9.5f, 1000.0f}};
    m_app.m_fCallTolerance = 0.5f;

    Read(1.0, 100.0); // in the slips: the block moves up, the bit stays
    EXPECT_NEAR(S().BlockHeight, 1.0, 1e-6);
    EXPECT_FLOAT_EQ(S().BitDepth, 90.0f);
    EXPECT_EQ(m_engine.m_nSlipsPhase, 1);
    EXPECT_FALSE(m_engine.Timers().IsActive(DepthEngine::kNextJointTimer));

    Read(0.5, 300.0); // out of the slips, going down
    EXPECT_NEAR(S().BitDepth, 90.5, 1e-5);
    EXPECT_EQ(m_engine.m_nSlipsPhase, 0);
    EXPECT_TRUE(m_engine.Timers().IsActive(DepthEngine::kNextJointTimer));

    // Five seconds on, the next joint is looked for once (block + bit = 91 m: no match).
    m_timers.Advance(4999);
    EXPECT_TRUE(m_engine.Timers().IsActive(DepthEngine::kNextJointTimer));
    m_timers.Advance(1);
    EXPECT_FALSE(m_engine.Timers().IsActive(DepthEngine::kNextJointTimer));
    EXPECT_EQ(m_app.m_vecZJTable[0].Flag, 0);

    // Without automatic tracking phase 2 waits.
    m_engine.SetAutoTrack(0);
    Read(1.0, 100.0);
    Read(0.5, 300.0);
    EXPECT_EQ(m_engine.m_nSlipsPhase, 2);
    EXPECT_FALSE(m_engine.Timers().IsActive(DepthEngine::kNextJointTimer));
    m_engine.SetAutoTrack(1);
    Read(0.4, 300.0);
    EXPECT_EQ(m_engine.m_nSlipsPhase, 0);
    EXPECT_TRUE(m_engine.Timers().IsActive(DepthEngine::kNextJointTimer));
    m_engine.SetAutoTrack(0); // unchecking also stops the timer
    EXPECT_FALSE(m_engine.Timers().IsActive(DepthEngine::kNextJointTimer));
}

// Five 2 cm steps while drilling from a last record depth of 100 give five records, the last at
// depth 100.1. Each record has state 1 and the test clock's time.
TEST_F(DepthReading, RecordsAreKeptByIntervalOnlyWhileDrilling)
{
    SetDepths(100.0f, 100.0f);
    m_app.m_nDrillState = 2;
    m_engine.g_fLastRecordDepth = 100.0f;
    for (int i = 1; i <= 5; ++i)
        Read(-0.02 * i, 200.0); // 2 cm a reading
    ASSERT_EQ(m_app.m_vecDepthData.size(), 5u);
    EXPECT_EQ(m_app.m_vecDepthData.back().State, 1);
    EXPECT_NEAR(m_app.m_vecDepthData.back().Depth, 100.1, 1e-4);
    EXPECT_EQ(m_app.m_vecDepthData.back().Time, KoraDateTime::FromQDateTime(m_clock.Now()));

    // Not drilling: the block goes down, the bit follows, no record.
    m_app.m_vecDepthData.clear();
    // Override 2 stops records even though the block goes down and the bit follows it.
    m_engine.SetDrillOverride(2);
    SetDepths(90.0f, 200.0f);
    for (int i = 6; i <= 10; ++i)
        Read(-0.02 * i, 300.0);
    EXPECT_TRUE(m_app.m_vecDepthData.empty());

    // Override 1 keeps records whatever the state (here 3 by case (c)), marked not drilling.
    m_engine.SetDrillOverride(1);
    // Raising the last record depth to 150 shows that override 1 still adds one record on the next
    // reading. That record is marked with state 2.
    m_engine.g_fLastRecordDepth = 150.0f;
    Read(-0.3, 300.0);
    ASSERT_EQ(m_app.m_vecDepthData.size(), 1u);
    EXPECT_EQ(m_app.m_vecDepthData[0].State, 2);
}

// The snapshot written by a reading carries the hole depth, block height, travel and record count
// the reading left. The panel is repainted exactly once.
TEST_F(DepthReading, TheSnapshotHoldsWhatTheReadingLeft)
{
    SetDepths(100.0f, 100.0f);
    m_app.m_nDrillState = 2;
    Read(-0.5, 200.0);
    DepthSnapshot snap;
    ASSERT_TRUE(m_app.LoadDepthTempData(&snap));
    EXPECT_FLOAT_EQ(snap.HoleDepth, S().HoleDepth);
    EXPECT_FLOAT_EQ(snap.BlockHeight, S().BlockHeight);
    EXPECT_DOUBLE_EQ(snap.Travel, m_engine.m_dPrevTravel);
    EXPECT_EQ(snap.Records.size(), m_app.m_vecDepthData.size());
    EXPECT_EQ(m_engine.Readouts().Repaints(), 1);
}

// This runs 300 readings with random steps within ±0.8 m and loads from 50 to 400. Each reading
// has a 1 in 20 chance of a random override from 0 to 2 and the same chance of an encoder reset. A
// step of at most 0.8 m is at most 192 counts, so neither the jump limit nor the drop limit ever
// refuses one. The fixed seed makes the run repeatable.
TEST_F(DepthReading, BitAboveHoleNeverAndKellyInFollowsTheBlockOverRandomReadings)
{
    std::mt19937 rng(20261214);
    std::uniform_real_distribution<double> move(-0.8, 0.8);
    std::uniform_real_distribution<double> load(50.0, 400.0);
    std::uniform_int_distribution<int> pick(0, 19);
    SetDepths(500.0f, 500.0f);
    double travel = 0.0;
    for (int i = 0; i < 300; ++i) {
        switch (pick(rng)) {
        case 0: m_engine.SetDrillOverride(pick(rng) % 3); break;
        // Travel restarts at zero together with the encoder reference, so the next reading is
        // measured from the new zero.
        case 1: m_engine.ResetEncoderReference(); travel = 0.0; break;
        default: break;
        }
        travel += move(rng);
        Read(travel, load(rng));
        ASSERT_LE(S().BitDepth, S().HoleDepth) << i;
        ASSERT_FLOAT_EQ(S().KellyIn, m_app.m_fKellyLength - S().BlockHeight) << i;
    }
}

// What the panel shows after every reading, in each depth case: the bit never
// below the bottom, the readouts equal to the values they stand for.
TEST_F(DepthReading, TheReadoutsShowTheBitAtOrAboveTheBottomAfterEveryReading)
{
    struct Reading {
        std::int32_t count;
        int raw;
    };
    // Each reading is built from a travel and a load, converted to a count and a raw value by the
    // fixture.
    const auto at = [](double travel, double kN) { return Reading{CountAt(travel), RawFor(kN)}; };
    const struct {
        const char* name;
        bool issueDrum; // 1000 first-layer turns, 40 a layer, 2400 mm, 10 lines; a three-point load line
        int drillState;
        std::vector<Reading> before; // the baseline, before bit and hole are set
        std::vector<Reading> readings;
    } cases[] = {
        {"(a) drilling ahead", false, 2, {}, {at(-0.3, 200.0), at(-0.6, 200.0), at(-1.0, 180.0)}},
        {"(b) picking up while drilling", false, 2, {}, {at(0.4, 300.0), at(0.9, 300.0), at(0.5, 300.0)}},
        {"(c) lowered below the bottom", false, 3, {}, {at(-0.5, 300.0), at(-1.5, 300.0), at(-1.2, 300.0)}},
        {"(c) in the slips", false, 3, {}, {at(-0.5, 100.0), at(-1.0, 300.0)}},
        {"(c) the drum of the report", true, 1, {{14000, 6300}, {14000, 6300}}, {{13900, 6300}}},
    };
    // Readout text is parsed to a number so bit and hole can be compared as values.
    const auto number = [this](int id) { return m_engine.Readouts().ControlText(id).toDouble(); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The drum case installs its own calibration and drops the count baseline. Its first
        // "before" reading then sets a fresh baseline, and its second repeats the same count.
        if (c.issueDrum) {
            m_app.m_hookLoadCalib.Points = {{0.0f, 1000.0f}, {500.0f, 6000.0f}, {800.0f, 7000.0f}};
            m_app.m_winchCalib.FirstLayerTurns = 1000.0f;
            m_app.m_winchCalib.TurnsPerLayer = 40.0f;
            m_app.m_winchCalib.Circumference = 2400.0f;
            m_app.m_winchCalib.Lines = 10.0f;
            m_engine.m_nPrevCount.reset();
            m_engine.m_dPrevTravel = 0.0;
        } else {
            m_engine.ResetEncoderReference();
        }
        for (const Reading& r : c.before)
            m_engine.OnDepthSensors(r.count, r.raw);
        // Bit and hole are set only after the baseline readings, so those readings cannot move
        // them.
        SetDepths(100.0f, 100.0f);
        m_app.m_nDrillState = c.drillState;
        // The readouts are preset to match the state before the case's readings begin.
        for (int id : {DepthControl::kHoleDepth, DepthControl::kBitDepth})
            m_engine.View().SetControlText(id, DepthEngine::Number(100.0));
        for (std::size_t i = 0; i < c.readings.size(); ++i) {
            m_engine.OnDepthSensors(c.readings[i].count, c.readings[i].raw);
            SCOPED_TRACE(i);
            EXPECT_EQ(m_engine.Readouts().ControlText(DepthControl::kBitDepth), DepthEngine::Number(S().BitDepth));
            EXPECT_EQ(m_engine.Readouts().ControlText(DepthControl::kHoleDepth), DepthEngine::Number(S().HoleDepth));
            EXPECT_LE(number(DepthControl::kBitDepth), number(DepthControl::kHoleDepth));
            EXPECT_GE(number(DepthControl::kBitToBottom), 0.0);
            EXPECT_EQ(m_engine.Readouts().ControlText(DepthControl::kBlockHeight), DepthEngine::Number(S().BlockHeight));
        }
    }
    // The report's readings: the bit stays on the bottom of the saved snapshot.
    EXPECT_EQ(m_engine.Readouts().ControlText(DepthControl::kBitDepth), QStringLiteral("100.000"));
    EXPECT_EQ(m_engine.Readouts().ControlText(DepthControl::kBitToBottom), QStringLiteral("0.000"));
    EXPECT_EQ(m_engine.Snapshot().BitDepth, 100.0f);
}

// A snapshot and Depth.dat are first written from good readings. Then each case spoils one
// calibration. The reading still hands the link back, but the hook load, depths, travel, records
// and both files stay byte for byte as they were.
TEST_F(DepthReading, ACalibrationThatWouldDivideByZeroChangesNothingStored)
{
    // A snapshot and a Depth.dat from before.
    SetDepths(100.0f, 100.0f);
    m_app.m_nDrillState = 2;
    Read(-0.5, 200.0);
    m_engine.OnFlushDepthRecords();
    Read(-0.6, 200.0);
    const QByteArray snapshot = testsupport::readAll(ComDat("DepthTempdata.dat"));
    const QByteArray depthFile = testsupport::readAll(ComDat("Depth.dat"));
    ASSERT_FALSE(snapshot.isEmpty());
    ASSERT_FALSE(depthFile.isEmpty());

    const struct {
        const char* name;
        std::function<void(CKoraApp&)> spoil;
    } cases[] = {
        {"one point", [](CKoraApp& a) { a.m_hookLoadCalib.Points.resize(1); }},
        {"equal sample values", [](CKoraApp& a) { a.m_hookLoadCalib.Points[1].SampleValue = 0.0f; }},
        {"no lines", [](CKoraApp& a) { a.m_winchCalib.Lines = 0.0f; }},
    };
    for (const auto& c : cases) {
        // The default calibrations are restored before each spoil, so only one fault is present at
        // a time.
        m_app.m_hookLoadCalib = StraightLoadLine();
        m_app.m_winchCalib = ExampleDrum();
        c.spoil(m_app);
        const DepthState before = m_app.m_depthState;
        const double travel = m_engine.m_dPrevTravel;
        const std::size_t kept = m_app.m_vecDepthData.size();
        m_app.m_nSendState = kSendLineBusy;
        Read(-1.5, 250.0);
        EXPECT_EQ(m_app.m_nSendState, kSendIdle) << c.name; // the link is handed back
        EXPECT_TRUE(m_app.m_depthState.HookLoad == before.HookLoad && m_app.m_depthState.HoleDepth == before.HoleDepth
                    && m_app.m_depthState.BlockHeight == before.BlockHeight
                    && m_app.m_depthState.BitDepth == before.BitDepth)
            << c.name;
        EXPECT_EQ(m_engine.m_dPrevTravel, travel) << c.name;
        EXPECT_EQ(m_app.m_vecDepthData.size(), kept) << c.name;
        EXPECT_EQ(testsupport::readAll(ComDat("DepthTempdata.dat")), snapshot) << c.name;
        EXPECT_EQ(testsupport::readAll(ComDat("Depth.dat")), depthFile) << c.name;
    }
}

// A folder sitting at the snapshot's path makes every write fail. The first failure adds one
// message and copies its text into the store status. Later failures add no message, while the
// depths in memory keep advancing: four cumulative readings reach 100.4.
TEST_F(DepthReading, AnUnwritableSnapshotIsShownOnceThenKeptAsStatusText)
{
    ASSERT_TRUE(QDir().mkpath(ComDat("DepthTempdata.dat"))); // a folder where the file goes
    SetDepths(100.0f, 100.0f);
    m_app.m_nDrillState = 2;
    for (int i = 1; i <= 4; ++i)
        Read(-0.1 * i, 200.0);
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_FALSE(m_messages.Entries()[0].text.isEmpty());
    EXPECT_EQ(m_app.m_strStoreStatusText, m_messages.Entries()[0].text);
    EXPECT_NEAR(S().HoleDepth, 100.4, 1e-4); // the values in memory go on

    // The same failure in Chinese: still only status text.
    m_app.m_nLanguage = 0;
    // After the language switch, the status text changes to a different text while the message
    // list stays at one entry.
    Read(-0.5, 200.0);
    EXPECT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_FALSE(m_app.m_strStoreStatusText.isEmpty());
    EXPECT_NE(m_app.m_strStoreStatusText, m_messages.Entries()[0].text);
}

// When 1000 ms pass with no reading, the watchdog returns the link to the sampling stream, clears
// the busy flag and stops itself. If a reading arrives first, it stops the watchdog instead.
TEST_F(DepthReading, TheWatchdogHandsTheLinkBackOnlyWithoutAnAnswer)
{
    m_app.m_bSampling = 1;
    m_app.m_nSendState = kSendLineBusy;
    m_app.m_bDepthRequestBusy = 1;
    m_engine.ArmRequestWatchdog();
    m_timers.Advance(1000);
    EXPECT_EQ(m_app.m_nSendState, kSendSampling);
    EXPECT_EQ(m_app.m_bDepthRequestBusy, 0);
    EXPECT_FALSE(m_engine.Timers().IsActive(DepthEngine::kWatchdogTimer));

    // An answer in time stops the watchdog itself.
    m_engine.ArmRequestWatchdog();
    Read(0.0, 300.0);
    EXPECT_FALSE(m_engine.Timers().IsActive(DepthEngine::kWatchdogTimer));
}

TEST_F(DepthReading, TheSensorMessageCarriesTheCountAndTheLoad)
{
    const std::uint8_t bytes[8] = {0x10, 0x27, 0, 0, 0, 0, 0xD0, 0x07}; // count 10000
    const int raw = 2000;
    // The count is read from the first argument's buffer and the raw load from the int behind the
    // second argument.
    m_engine.OnKoraMessage(WM_DEPTH_SENSORS, reinterpret_cast<quintptr>(bytes), reinterpret_cast<qintptr>(&raw));
    EXPECT_EQ(m_engine.m_nPrevCount, 10000);
    EXPECT_FLOAT_EQ(S().HookLoad, 200.0f);
}
