// The dial's values: which toolface a survey gives, the corrections, the
// pressure and the reset.
#include "mainframe/showviewlogic.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{

class ShowViewLogicTest : public testing::Test
{
  protected:
    // A threshold of 8 with a hysteresis of 1 makes the band run from 7 to 9 degrees of
    // inclination. All five kinds start at 1, and CopyIn then brings these app values into the
    // view.
    ShowViewLogicTest()
    {
        app.m_decodeSettings.ToolfaceThreshold = 8.0f;
        app.m_decodeSettings.ToolfaceHysteresis = 1.0f;
        app.m_nToolfaceKind = {1, 1, 1, 1, 1};
        view.CopyIn(app);
    }

    // Only the fields these tests read are filled in, and the rest keep SurveyRecord's defaults.
    static SurveyRecord Survey(double inclination, double gravity, double magnetic, double azimuth = 0.0)
    {
        SurveyRecord r;
        r.Inclination = inclination;
        r.GravityToolface = gravity;
        r.MagneticToolface = magnetic;
        r.Azimuth = azimuth;
        return r;
    }

    // The view is handed the app on every call, so settings stored here take effect for the next
    // record or value it receives.
    void Settings(double probe, double tool, double declination, int compensateToolface,
                  int compensateAzimuth)
    {
        SystemSettings s;
        s.ProbeOffset = probe;
        s.ToolOffset = tool;
        s.Declination = declination;
        s.CompensateToolface = compensateToolface;
        s.CompensateAzimuth = compensateAzimuth;
        app.SetSystemSettings(s);
    }

    CKoraApp app;
    ShowViewLogic view;
};

TEST_F(ShowViewLogicTest, InclinationChoosesTheToolfaceWithHysteresis)
{
    struct Case {
        double inclination;
        int newestKind; // of the reading before
        int kind;
        double toolface; // gravity 100, magnetic 200
    };
    // Kind 1 shows the gravity toolface (100) and kind 0 the magnetic one (200). Below 7 degrees
    // the kind is magnetic and above 9 it is gravity. From 7 to 9 inclusive the previous reading's
    // kind is kept; a kind that is neither 0 nor 1 (5 here) is kept as well and shows gravity.
    const Case cases[] = {
        {6.99, 1, 0, 200}, {9.01, 0, 1, 100},                   // outside the band
        {7.0, 0, 0, 200},  {7.0, 1, 1, 100},  {9.0, 0, 0, 200}, // band edges keep the kind
        {9.0, 1, 1, 100},  {8.0, 5, 5, 100},                    // any other kind takes gravity
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inclination << " after kind " << c.newestKind);
        // Slot 0 holds the newest reading's kind. The next record compares against it before
        // moving it down to slot 1.
        view.m_kinds[0] = c.newestKind;
        SurveyRecord r = Survey(c.inclination, 100, 200);
        view.OnSurveyRecord(app, r);
        EXPECT_EQ(view.m_kinds[0], c.kind);
        EXPECT_EQ(view.m_toolfaces[0], c.toolface);
        EXPECT_EQ(view.m_inclination, c.inclination);
        EXPECT_EQ(app.m_bSurveyDataValid, 1);
    }
}

TEST_F(ShowViewLogicTest, SixReadingsKeepTheNewestFiveWithTheirKinds)
{
    // Inclinations 5, 12, 8 (band: keeps 12's gravity), 3, 8.5 (band: keeps 3's magnetic), 20.
    const double inclinations[] = {5, 12, 8, 3, 8.5, 20};
    // Reading i has gravity 10 + i and magnetic 50 + i. Inclination 5 gives magnetic 50, 12 gives
    // gravity 11, 8 keeps gravity (12), 3 gives magnetic 53, 8.5 keeps magnetic (54) and 20 gives
    // gravity 15. The oldest value, 50, falls off the end.
    for (int i = 0; i < 6; ++i) {
        SurveyRecord r = Survey(inclinations[i], 10.0 + i, 50.0 + i);
        view.OnSurveyRecord(app, r);
    }
    EXPECT_EQ(view.m_toolfaces, (std::array<double, 5>{15, 54, 53, 12, 11}));
    EXPECT_EQ(view.m_kinds, (std::array<int, 5>{1, 0, 0, 1, 1}));
}

TEST_F(ShowViewLogicTest, SurveyCorrections)
{
    struct Case {
        const char* what;
        double probe, tool, declination;
        int compToolface, compAzimuth;
        double gravity, azimuth;
        double toolfaceShown, azimuthShown;
    };
    // Toolface compensation subtracts probe plus tool offset (1.5 + 2.5 = 4) and wraps the result
    // into 0 to 360, so 2 − 4 = −2 becomes 358. Uncompensated, 370 is only reduced to 10. Azimuth
    // compensation adds the declination and wraps: 359 + 3.25 = 362.25 becomes 2.25, and 1 − 3.25
    // becomes 357.75. An inclination of 20 keeps the gravity toolface in every case.
    const Case cases[] = {
        {"toolface 10 less 4", 1.5, 2.5, 0, 1, 0, 10, 0, 6, 0},
        {"toolface 2 less 4 wraps", 1.5, 2.5, 0, 1, 0, 2, 0, 358, 0},
        {"toolface uncompensated", 1.5, 2.5, 0, 0, 0, 370, 0, 10, 0},
        {"azimuth 359 + 3.25", 0, 0, 3.25, 0, 1, 0, 359, 0, 2.25},
        {"azimuth 1 - 3.25", 0, 0, -3.25, 0, 1, 0, 1, 0, 357.75},
        {"azimuth uncompensated", 0, 0, 3.25, 0, 0, 0, 359, 0, 359},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The settings are replaced on every case, so no compensation is left over from the case
        // before.
        Settings(c.probe, c.tool, c.declination, c.compToolface, c.compAzimuth);
        SurveyRecord r = Survey(20, c.gravity, 0, c.azimuth);
        view.OnSurveyRecord(app, r);
        EXPECT_NEAR(view.m_toolfaces[0], c.toolfaceShown, 1e-9);
        EXPECT_NEAR(view.m_azimuth, c.azimuthShown, 1e-9);
    }
}

TEST_F(ShowViewLogicTest, SurveyRecordIsReducedInPlaceAndLeavesThePressure)
{
    view.m_pressure = 12.5;
    // The reduced angles are written back into the record the caller passed. 725 becomes 5, 365
    // becomes 5, and −370 becomes −10, so the reduction keeps the sign. A survey record does not
    // touch the pressure.
    SurveyRecord r = Survey(3, 725, -370, 365);
    view.OnSurveyRecord(app, r);
    EXPECT_EQ(r.GravityToolface, 5);
    EXPECT_EQ(r.MagneticToolface, -10); // the sign stays
    EXPECT_EQ(r.Azimuth, 5);
    EXPECT_EQ(view.m_pressure, 12.5);
}

TEST_F(ShowViewLogicTest, DecodedPressureThroughTheCalibration)
{
    struct Case {
        const char* what;
        int calibrated;
        float voltageLow, voltageHigh;
        float sample; // kPa, NaN for no samples
        double mpa;
    };
    const float none = std::numeric_limits<float>::quiet_NaN();
    // Uncalibrated, the kPa sample is divided by 1000, so 50000 gives 50, and no samples gives 0.
    // Calibrated, the sample's voltage is placed linearly between the low and high voltages over 0
    // to 40 MPa: 2.5 V gives (2.5 − 1) / (5 − 1) × 40 = 15. Results are held within 0 to 40, and
    // an equal low and high voltage gives 0.
    const Case cases[] = {
        {"uncalibrated 50000", 0, 1, 5, 50000, 50},
        {"uncalibrated, no samples", 0, 1, 5, none, 0},
        {"calibrated 20000 is 2.5 V", 1, 1, 5, 20000, 15},
        {"below the low voltage", 1, 1, 5, 4000, 0},
        {"above 40 MPa", 1, 1, 5, 60000, 40},
        {"empty voltage range", 1, 3, 3, 30000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.m_bPressureCalibrated = c.calibrated;
        app.m_fVoltageLow = c.voltageLow;
        app.m_fVoltageHigh = c.voltageHigh;
        // A null sample pointer means no samples. NaN only marks that case in the table.
        view.OnDecodedValue(app, DecodedParam{}, std::isnan(c.sample) ? nullptr : &c.sample);
        // The one pressure lands in three places: the view in MPa, and the app in both MPa and
        // kPa.
        EXPECT_DOUBLE_EQ(view.m_pressure, c.mpa);
        EXPECT_DOUBLE_EQ(app.m_dPumpPressureMPa, c.mpa);
        EXPECT_DOUBLE_EQ(app.m_dPumpPressureKPa, c.mpa * 1000);
    }
}

TEST_F(ShowViewLogicTest, DecodedValuesByName)
{
    // The offsets total 4, the declination is 3.25, and both compensations are on.
    Settings(1.5, 2.5, 3.25, 1, 1);
    const float sample = 20000;
    // 1 inclination, 3 azimuth, 7 gravity toolface, 8 magnetic toolface, 2 something else.
    view.OnDecodedValue(app, DecodedParam{1, 12.5f}, &sample);
    EXPECT_EQ(view.m_inclination, 12.5);
    EXPECT_EQ(app.m_nLastDialItem, 2);
    view.OnDecodedValue(app, DecodedParam{3, 359.0f}, &sample);
    EXPECT_NEAR(view.m_azimuth, 2.25, 1e-4);
    EXPECT_EQ(app.m_nLastDialItem, 3);
    view.OnDecodedValue(app, DecodedParam{7, 2.0f}, &sample);
    EXPECT_NEAR(view.m_toolfaces[0], 358, 1e-4);
    EXPECT_EQ(view.m_kinds[0], 1);
    EXPECT_EQ(app.m_nLastDialItem, 1);
    // The item is cleared so that the code-8 call is seen to set it again.
    app.m_nLastDialItem = 0;
    view.OnDecodedValue(app, DecodedParam{8, 100.0f}, &sample);
    EXPECT_NEAR(view.m_toolfaces[0], 96, 1e-4);
    EXPECT_EQ(view.m_kinds[0], 0);
    EXPECT_EQ(view.m_kinds[1], 1);
    EXPECT_EQ(app.m_nLastDialItem, 1);

    // Code 0 and other names change the pressure only.
    const auto before = view.m_toolfaces;
    // Codes 0 and 2 with no sample change only the pressure, which falls to 0. The dial item stays
    // 0.
    app.m_nLastDialItem = 0;
    view.OnDecodedValue(app, DecodedParam{0, 77.0f}, nullptr);
    view.OnDecodedValue(app, DecodedParam{2, 77.0f}, nullptr);
    EXPECT_EQ(view.m_toolfaces, before);
    EXPECT_EQ(view.m_inclination, 12.5);
    EXPECT_EQ(view.m_pressure, 0.0);
    EXPECT_EQ(app.m_nLastDialItem, 0);
}

TEST_F(ShowViewLogicTest, ResetThenGammaModeAndBack)
{
    // Inclination 3 is below the band, so slot 0 is magnetic, and CopyOut writes that 0 into the
    // app.
    SurveyRecord r = Survey(3, 100, 200, 45);
    view.OnSurveyRecord(app, r);
    const float sample = 20000;
    view.OnDecodedValue(app, DecodedParam{}, &sample);
    view.CopyOut(app);
    EXPECT_EQ(app.m_nToolfaceKind[0], 0);

    // The reset clears the survey-valid flag, sets every kind back to 1 in both view and app, and
    // zeroes the toolface history and the dial pressure.
    view.OnResetDisplays(app);
    EXPECT_EQ(app.m_bSurveyDataValid, 0);
    EXPECT_EQ(view.m_kinds, (std::array<int, 5>{1, 1, 1, 1, 1}));
    EXPECT_EQ(app.m_nToolfaceKind, (std::array<int, 5>{1, 1, 1, 1, 1}));
    EXPECT_EQ(app.m_dToolfaceHistory, (std::array<double, 5>{}));
    EXPECT_EQ(app.m_dDialPressure, 0.0);

    // To gamma mode (the view goes, copying out) and back (a new one copies in).
    view.CopyOut(app);
    ShowViewLogic again;
    again.CopyIn(app);
    EXPECT_EQ(again.m_toolfaces, (std::array<double, 5>{}));
    EXPECT_EQ(again.m_kinds, (std::array<int, 5>{1, 1, 1, 1, 1}));
    EXPECT_EQ(again.m_inclination, 0.0);
    EXPECT_EQ(again.m_azimuth, 0.0);
    EXPECT_EQ(again.m_pressure, 0.0);
}

} // namespace
