// What the gamma plot and print settings dialogs store: field by field, a
// failed or empty entry keeps its member; cancelling restores the defaults.
#include "gamma/gammaplotsettings.h"
#include "kora/koraapp.h"

#include <gtest/gtest.h>

namespace {

TEST(GammaPlotRange, StoresAPassingRangeAndDropsTheRest)
{
    struct Case {
        const char* min;
        const char* max;
        int storedMin;
        int storedMax;
    } cases[] = {
        {"50", "250", 50, 250},
        {"300", "100", 20, 200}, // reversed: nothing
        {"100", "100", 20, 200},
        {"-10", "250", 20, 200},
        {"0", "0", 20, 200},
        {"0", "500", 0, 500},
        {"", "250", 20, 250},    // the empty minimum counts as 0 in the test and is kept
        {"50", "", 20, 200},     // the empty maximum fails the test
        {"", "", 20, 200},
        {"abc", "250", 20, 200}, // letters are no number: nothing
        {"50", "x9", 20, 200},
        {" 60m", "240 ", 60, 240}, // a leading number counts
        {"99999999999", "5", 20, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.min << "\" \"" << c.max << '"');
        CKoraApp app;
        app.m_nGammaPlotXMin = 20;
        app.m_nGammaPlotXMax = 200;
        ApplyGammaPlotRange(app, QString::fromUtf8(c.min), QString::fromUtf8(c.max));
        EXPECT_EQ(app.m_nGammaPlotXMin, c.storedMin);
        EXPECT_EQ(app.m_nGammaPlotXMax, c.storedMax);
    }
    CKoraApp app;
    app.m_nGammaPlotXMin = 50;
    app.m_nGammaPlotXMax = 250;
    ResetGammaPlotRange(app);
    EXPECT_EQ(app.m_nGammaPlotXMin, 0);
    EXPECT_EQ(app.m_nGammaPlotXMax, 300);
}

// A print-settings app away from every default.
void SetAway(CKoraApp& app)
{
    app.m_nGammaPrintScale = 200;
    app.m_fGammaPrintScaleInv = 0.004f; // out of step on purpose: shows when it is recomputed
    app.m_nGammaPrintGridCols = 8;
    app.m_fGammaPrintXMin = 20;
    app.m_fGammaPrintXMax = 200;
    app.m_bGammaPrintApi = 0;
    app.m_bGammaPrintCps = 1;
    app.m_bGammaPrintReady = 0;
    app.m_bGammaPrintByMd = 0;
    app.m_strTeamNumber = QStringLiteral("T1");
    app.m_strWellNumber = QStringLiteral("W1");
    app.m_strGammaProbeNumber = QStringLiteral("1234");
}

// The edits in the dialog's order (scale, columns, min, max, team, well, probe); the rest empty.
GammaPrintEntries E(std::initializer_list<const char*> texts)
{
    GammaPrintEntries e;
    QString* fields[] = {&e.scale, &e.gridCols, &e.xMin, &e.xMax, &e.team, &e.well, &e.probe};
    int i = 0;
    for (const char* t : texts)
        *fields[i++] = QString::fromUtf8(t);
    return e;
}

TEST(GammaPrintSettings, StoresEachPassingEntryAndKeepsTheOthers)
{
    struct Case {
        const char* name;
        GammaPrintEntries entries;
        int scale;
        float inverse;
        int cols;
        float xMin, xMax;
        const char *team, *well, *probe;
    } cases[] = {
        {"all empty, the probe number too: nothing", E({}), 200, 0.004f, 8, 20, 200, "T1", "W1", "1234"},
        {"all new",
         E({"1000", "12", "10", "400", "T2", "W2", "77"}),
         1000, 0.001f, 12, 10, 400, "T2", "W2", "77"},
        {"scale 0 keeps the scale, recomputes the inverse", E({"0"}), 200, 0.005f, 8, 20, 200, "T1", "W1", "1234"},
        {"negative scale", E({"-500"}), 200, 0.005f, 8, 20, 200, "T1", "W1", "1234"},
        {"letters in scale and columns", E({"abc", "x"}), 200, 0.005f, 8, 20, 200, "T1", "W1", "1234"},
        {"column count 0", E({"", "0"}), 200, 0.004f, 8, 20, 200, "T1", "W1", "1234"},
        {"min 100 with max 50 keeps both", E({"", "", "100", "50"}), 200, 0.004f, 8, 20, 200, "T1", "W1", "1234"},
        {"min 0 with max 500 stores both", E({"", "", "0", "500"}), 200, 0.004f, 8, 0, 500, "T1", "W1", "1234"},
        {"negative min stores only max", E({"", "", "-5", "500"}), 200, 0.004f, 8, 20, 500, "T1", "W1", "1234"},
        {"one bound alone: nothing", E({"", "", "10", ""}), 200, 0.004f, 8, 20, 200, "T1", "W1", "1234"},
        {"letters in a bound: nothing", E({"", "", "abc", "500"}), 200, 0.004f, 8, 20, 200, "T1", "W1", "1234"},
        {"infinite bound: nothing", E({"", "", "0", "1e999"}), 200, 0.004f, 8, 20, 200, "T1", "W1", "1234"},
        {"decimals", E({"", "", "12.5", "99.5"}), 200, 0.004f, 8, 12.5f, 99.5f, "T1", "W1", "1234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKoraApp app;
        SetAway(app);
        ApplyGammaPrintEntries(app, c.entries);
        EXPECT_EQ(app.m_nGammaPrintScale, c.scale);
        EXPECT_FLOAT_EQ(app.m_fGammaPrintScaleInv, c.inverse);
        EXPECT_EQ(app.m_nGammaPrintGridCols, c.cols);
        EXPECT_FLOAT_EQ(app.m_fGammaPrintXMin, c.xMin);
        EXPECT_FLOAT_EQ(app.m_fGammaPrintXMax, c.xMax);
        EXPECT_EQ(app.m_strTeamNumber, QString::fromUtf8(c.team));
        EXPECT_EQ(app.m_strWellNumber, QString::fromUtf8(c.well));
        EXPECT_EQ(app.m_strGammaProbeNumber, QString::fromUtf8(c.probe));
        // The check boxes and radios are stored at their click, never by OK.
        EXPECT_EQ(app.m_bGammaPrintApi, 0);
        EXPECT_EQ(app.m_bGammaPrintByMd, 0);
    }
}

TEST(GammaPrintSettings, OpensWithTheMembersAndResetsToTheDefaults)
{
    CKoraApp app;
    SetAway(app);
    app.m_fGammaPrintXMin = 12.4f;
    const GammaPrintEntries shown = GammaPrintEntriesOf(app);
    EXPECT_EQ(shown.scale, "200");
    EXPECT_EQ(shown.gridCols, "8");
    EXPECT_EQ(shown.xMin, "12.4"); // "%.0f", with the digits a fraction needs
    EXPECT_EQ(shown.xMax, "200");
    EXPECT_EQ(shown.team, "T1");
    EXPECT_EQ(shown.well, "W1");
    EXPECT_EQ(shown.probe, "1234");

    ResetGammaPrintSettings(app);
    EXPECT_EQ(app.m_nGammaPrintScale, 500);
    EXPECT_FLOAT_EQ(app.m_fGammaPrintScaleInv, 0.002f);
    EXPECT_EQ(app.m_nGammaPrintGridCols, 10);
    EXPECT_EQ(app.m_fGammaPrintXMin, 0.0f);
    EXPECT_EQ(app.m_fGammaPrintXMax, 300.0f);
    EXPECT_EQ(app.m_bGammaPrintApi, 1);
    EXPECT_EQ(app.m_bGammaPrintCps, 0);
    EXPECT_EQ(app.m_bGammaPrintReady, 0); // cancelling never switches the next print to gamma
    EXPECT_EQ(app.m_bGammaPrintByMd, 1);
    EXPECT_TRUE(app.m_strTeamNumber.isEmpty());
    EXPECT_TRUE(app.m_strWellNumber.isEmpty());
    EXPECT_EQ(app.m_strGammaProbeNumber, "1234");
}

// Only a confirmed dialog with a print set there switches the next print to the
// gamma curve; cancelling, or OK without a set, leaves the decoded report.
TEST(GammaPrintSettings, OnlyOkWithAPrintSetArmsTheGammaPrint)
{
    const struct {
        bool ok;
        bool withSet;
        int ready;
    } cases[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}, {false, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ok << c.withSet);
        CKoraApp app;
        if (c.withSet)
            app.m_vecGammaPrint.resize(3);
        if (c.ok)
            ApplyGammaPrintEntries(app, {});
        else
            ResetGammaPrintSettings(app);
        EXPECT_EQ(app.m_bGammaPrintReady, c.ready);
    }
}

} // namespace
