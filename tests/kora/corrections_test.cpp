/*
 * Tests CKoraApp's value corrections and pump-state logic directly on a fresh model per test.
 * ApplyValueCorrections takes a frame number, a value code, the value and a second float. The
 * tests check which values reach m_surveyTable and the survey members, and how the tool and
 * azimuth offsets and the declination are applied. UpdatePumpState is called repeatedly with
 * m_dPumpPressureKPa preset, and its 0/1 results are collected as a string so the settling delay
 * can be read at a glance.
 */
#include "kora/koraapp.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// A fresh model per test: the corrections work only on members.
std::unique_ptr<CKoraApp> App(int sequenceOff = 2)
{
    auto app = std::make_unique<CKoraApp>();
    // SequenceOff decides which frame number counts as pump-off. App(2) keeps frame 3 and drops
    // frame 1, while App(0) keeps frame 1.
    app->m_decodeSettings.SequenceOff = sequenceOff;
    return app;
}

constexpr int kGtf = 7, kAzimuth = 3, kTilt = 1, kNearBitTilt = 18, kTemperature = 2;

} // namespace

TEST(ValueCorrections, OnlyPumpOffValuesWithACodeAreKept)
{
    auto app = App(2);
    // The pending pulse error survives ignored frames. It is copied into the first row that is
    // kept and then reset to 0.
    app->m_bValuePulseError = 1;
    app->ApplyValueCorrections(1, kTilt, 5.0f, 0.1f); // sequence A frame
    app->ApplyValueCorrections(3, 0, 5.0f, 0.1f);     // no code
    EXPECT_EQ(app->m_nSurveyTableCount, 0);
    EXPECT_EQ(app->m_bValuePulseError, 1);
    app->ApplyValueCorrections(3, kTilt, 5.0f, 0.1f);
    ASSERT_EQ(app->m_nSurveyTableCount, 1);
    EXPECT_EQ(app->m_surveyTable[0].Name, QStringLiteral("井斜"));
    EXPECT_EQ(app->m_surveyTable[0].PulseError, 1);
    EXPECT_EQ(app->m_bValuePulseError, 0);
    EXPECT_FLOAT_EQ(app->m_fSurveyInclination, 5.0f);
}

// With CompensateToolface on, 3 - 10 - 5 = -12 wraps to 348. With CompensateAzimuth on, 2 + (-4.5)
// = -2.5 wraps to 357.5. Switched off, both offsets leave the value as it came, even 400.
// Temperature ignores every setting.
TEST(ValueCorrections, OffsetsAndDeclination)
{
    const struct {
        int code;
        float value;
        int compTf, compAz;
        double imo, dao, decl;
        float kept;
    } cases[] = {
        {kGtf, 3.0f, 1, 0, 10, 5, 0, 348.0f},
        {kGtf, 3.0f, 0, 0, 10, 5, 0, 3.0f},
        {kAzimuth, 2.0f, 0, 1, 0, 0, -4.5, 357.5f},
        {kAzimuth, 400.0f, 0, 0, 0, 0, -4.5, 400.0f},
        {kGtf, -5000.0f, 1, 0, 10, 5, 0, -335.0f}, // stays negative: fmod keeps the sign
        {kTemperature, 77.0f, 1, 1, 10, 5, 3, 77.0f},
    };
    for (const auto& c : cases) {
        // SequenceOff 0 makes frame 1 the kept frame, so each case produces one row at index 0.
        auto app = App(0);
        app->m_systemSettings.CompensateToolface = c.compTf;
        app->m_systemSettings.CompensateAzimuth = c.compAz;
        app->m_systemSettings.ProbeOffset = c.imo;
        app->m_systemSettings.ToolOffset = c.dao;
        app->m_systemSettings.Declination = c.decl;
        app->ApplyValueCorrections(1, c.code, c.value, 0.5f);
        EXPECT_FLOAT_EQ(app->m_surveyTable[0].Value, c.kept) << c.code << " " << c.value;
        if (c.code == kAzimuth) {
            EXPECT_FLOAT_EQ(app->m_fSurveyAzimuth, c.kept);
        }
    }
}

TEST(ValueCorrections, NearBitInclinationLeavesSurveyInclination)
{
    auto app = App(0);
    app->m_fSurveyInclination = 12.0f;
    app->ApplyValueCorrections(1, kNearBitTilt, 30.0f, 0.1f);
    EXPECT_FLOAT_EQ(app->m_fSurveyInclination, 12.0f);
}

// Nineteen values 0 to 18 go in. The table keeps 18 rows, drops the oldest so rows 0 and 17 hold 1
// and 18, leaves slot 18 empty, and sets the show-all flag.
TEST(ValueCorrections, TableKeepsTheLatestEighteen)
{
    auto app = App(0);
    for (int i = 0; i < 19; ++i)
        app->ApplyValueCorrections(1, kTemperature, static_cast<float>(i), 0.1f);
    EXPECT_EQ(app->m_nSurveyTableCount, 18);
    EXPECT_EQ(app->m_bSurveyTableShowAll, 1);
    EXPECT_FLOAT_EQ(app->m_surveyTable[0].Value, 1.0f);
    EXPECT_FLOAT_EQ(app->m_surveyTable[17].Value, 18.0f);
    EXPECT_TRUE(app->m_surveyTable[18].Name.isEmpty());
}

TEST(PumpState, SettlesAfterStableTimePlusOneReadings)
{
    auto app = App();
    app->m_systemSettings.PumpThreshold = 1000;
    app->m_systemSettings.PumpStableTime = 3;
    // Each call appends '0' or '1', so a string shows the state reading by reading.
    auto run = [&](double kpa, int calls) {
        std::string out;
        app->m_dPumpPressureKPa = kpa;
        for (int i = 0; i < calls; ++i)
            out += char('0' + app->UpdatePumpState());
        return out;
    };
    // With stable time 3, the state flips on the fourth consistent reading, StableTime + 1, in
    // both directions: "000111" going up and "11100" going down.
    EXPECT_EQ(run(2000, 6), "000111");
    EXPECT_EQ(run(10, 5), "11100");
    EXPECT_EQ(run(10, 20), std::string(20, '0'));
    // One reading above after a long time below does not flip the settled state.
    EXPECT_EQ(run(2000, 1), "0");
    // The single high reading did not carry over: four more low readings stay 0.
    EXPECT_EQ(run(10, 4), "0000");
}

// With stable time 0, every reading decides the state at once.
TEST(PumpState, ZeroStableTimeFollowsEveryReading)
{
    auto app = App();
    app->m_systemSettings.PumpThreshold = 1000;
    app->m_systemSettings.PumpStableTime = 0;
    const double readings[] = {2000, 10, 2000, 2000, 10};
    const int expected[] = {1, 0, 1, 1, 0};
    for (int i = 0; i < 5; ++i) {
        app->m_dPumpPressureKPa = readings[i];
        EXPECT_EQ(app->UpdatePumpState(), expected[i]) << i;
    }
}
