// What the gamma plot and print settings dialogs store: text that is no number
// is refused naming the field and nothing is stored; a number failing its own
// test, or an empty entry, keeps its member; cancelling restores the defaults.
#include "gamma/gammaplotsettings.h"
#include "kora/koraapp.h"

#include <gtest/gtest.h>

namespace {

// Each case starts from 20..200, so a member that was kept reads 20 or 200. A pair needs a minimum
// of at least 0 and a maximum above it. An empty field stands for 0 in that test: "" with "250"
// passes and stores only the maximum, while "50" with "" fails.
TEST(GammaPlotRange, StoresAPassingRangeAndRefusesTextThatIsNoWholeNumber)
{
    struct Case {
        const char* min;
        const char* max;
        int storedMin;
        int storedMax;
        // An empty string marks a case that must come back with no text at all.
        const char* refused = ""; // the start of the English refusal; empty: taken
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
        {" 60", "240 ", 60, 240}, // blanks around a number
        // A bad minimum drops the good maximum only with a word.
        {"abc", "250", 20, 200, "X-axis minimum: \"abc\" is not a number"},
        {"50", "x9", 20, 200, "X-axis maximum: \"x9\" is not a number"},
        {"9,3", "250", 20, 200, "X-axis minimum: \"9,3\" is not a number"},
        {"5abc", "250", 20, 200, "X-axis minimum: \"5abc\" is not a number"},
        {" 60m", "240", 20, 200, "X-axis minimum: \"60m\" is not a number"},
        {"50", "0x10", 20, 200, "X-axis maximum: \"0x10\" is not a number"},
        {"1e3", "2000", 20, 200, "X-axis minimum: \"1e3\" is not a whole number"},
        {"50", "250.5", 20, 200, "X-axis maximum: \"250.5\" is not a whole number"},
        {"99999999999", "5", 20, 200, "X-axis minimum: \"99999999999\" is not from -2147483648 to 2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.min << "\" \"" << c.max << '"');
        CKoraApp app;
        app.m_nGammaPlotXMin = 20;
        app.m_nGammaPlotXMax = 200;
        // The returned BilingualText carries the refusal; both halves stay empty when nothing is
        // refused.
        const BilingualText refused = ApplyGammaPlotRange(app, QString::fromUtf8(c.min), QString::fromUtf8(c.max));
        if (*c.refused) {
            EXPECT_TRUE(refused.en.startsWith(QString::fromUtf8(c.refused))) << refused.en.toStdString();
        }
        // A number that fails the range test is kept silently, so only text that is no whole
        // number yields a message, in English and Chinese alike.
        EXPECT_EQ(refused.en.isEmpty(), !*c.refused) << refused.en.toStdString();
        EXPECT_EQ(refused.zh.isEmpty(), !*c.refused);
        EXPECT_EQ(app.m_nGammaPlotXMin, c.storedMin);
        EXPECT_EQ(app.m_nGammaPlotXMax, c.storedMax);
    }
    CKoraApp app;
    // The full Chinese refusal names the field, quotes the text as typed and asks for re-entry.
    EXPECT_EQ(ApplyGammaPlotRange(app, QStringLiteral("9,3"), QStringLiteral("250")).zh,
              QStringLiteral("横坐标最小值：“9,3”不是数字，请重新输入！"));
    app.m_nGammaPlotXMin = 50;
    app.m_nGammaPlotXMax = 250;
    // Resetting restores 0..300, whatever was stored before.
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
    // Ready starts at 0, so any arming by an apply shows up in the later checks.
    app.m_bGammaPrintReady = 0;
    app.m_bGammaPrintByMd = 0;
    app.m_strTeamNumber = QStringLiteral("T1");
    app.m_strWellNumber = QStringLiteral("W1");
    app.m_strGammaProbeNumber = QStringLiteral("1234");
}

// The edits in the dialog's order (scale, columns, min, max, team, well, probe); the rest empty.
GammaPrintEntries E(std::initializer_list<const char*> texts)
{
    // Texts fill the fields in dialog order and the fields after them stay empty; callers pass at
    // most seven.
    GammaPrintEntries e;
    QString* fields[] = {&e.scale, &e.gridCols, &e.xMin, &e.xMax, &e.team, &e.well, &e.probe};
    int i = 0;
    for (const char* t : texts)
        *fields[i++] = QString::fromUtf8(t);
    return e;
}

// SetAway's inverse of 0.004 disagrees with scale 200. It becomes 0.005 (1/200) only when the
// scale field holds text, even a refused 0 or −500, and stays 0.004 when the field is empty.
// Exponents are read in the bounds, and 1e3 gives 1000.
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
        {"as many columns as a track draws", E({"", "120"}), 200, 0.004f, 120, 20, 200, "T1", "W1", "1234"},
        {"min 100 with max 50 keeps both", E({"", "", "100", "50"}), 200, 0.004f, 8, 20, 200, "T1", "W1", "1234"},
        {"min 0 with max 500 stores both", E({"", "", "0", "500"}), 200, 0.004f, 8, 0, 500, "T1", "W1", "1234"},
        {"negative min stores only max", E({"", "", "-5", "500"}), 200, 0.004f, 8, 20, 500, "T1", "W1", "1234"},
        {"one bound alone: nothing", E({"", "", "10", ""}), 200, 0.004f, 8, 20, 200, "T1", "W1", "1234"},
        {"decimals", E({"", "", "12.5", "99.5"}), 200, 0.004f, 8, 12.5f, 99.5f, "T1", "W1", "1234"},
        {"a bound with an exponent", E({"", "", "0", "1e3"}), 200, 0.004f, 8, 0, 1000, "T1", "W1", "1234"},
        {"the probe number shown, kept", E({"", "", "", "", "", "", "1234"}), 200, 0.004f, 8, 20, 200, "T1", "W1",
         "1234"},
        {"a probe number with blanks", E({"", "", "", "", "", "", " 0065 "}), 200, 0.004f, 8, 20, 200, "T1", "W1",
         "65"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKoraApp app;
        SetAway(app);
        // None of these entries is refused, so every difference in the members comes from an entry
        // kept or taken.
        EXPECT_TRUE(ApplyGammaPrintEntries(app, c.entries).en.isEmpty());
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

// Every other entry passes and would change its member: one refused entry
// keeps them all, and the refusal names it.
TEST(GammaPrintSettings, ARefusedEntryStoresNothing)
{
    // In each case every other entry passes on its own. The refusal names the first bad field in
    // both languages, and the scale refuses an exponent that the bounds accept.
    const struct {
        GammaPrintEntries entries;
        const char* zh;
        const char* en;
    } cases[] = {
        {E({"1e3", "12", "10", "400", "T2", "W2", "77"}), "打印比例：“1e3”不是整数，请重新输入！",
         "Print scale: \"1e3\" is not a whole number; please re-enter!"},
        {E({"9,3"}), "打印比例：“9,3”不是数字", "Print scale: \"9,3\" is not a number"},
        {E({"5abc"}), "打印比例：“5abc”不是数字", "Print scale: \"5abc\" is not a number"},
        {E({"1000", "2147483647", "10", "400", "T2", "W2", "77"}),
         "列向栅格数：“2147483647”不在1到120之间，请重新输入！",
         "Grid columns: \"2147483647\" is not from 1 to 120; please re-enter!"},
        {E({"1000", "10000000"}), "不在1到120之间", "\"10000000\" is not from 1 to 120"},
        {E({"1000", "121"}), "不在1到120之间", "\"121\" is not from 1 to 120"},
        {E({"1000", "0"}), "不在1到120之间", "\"0\" is not from 1 to 120"},
        {E({"1000", "99999999999"}), "不在1到120之间", "\"99999999999\" is not from 1 to 120"},
        {E({"1000", "x"}), "列向栅格数：“x”不是数字", "Grid columns: \"x\" is not a number"},
        {E({"1000", "12", "abc", "500", "T2"}), "最小横坐标：“abc”不是数字，请重新输入！",
         "X-axis minimum: \"abc\" is not a number; please re-enter!"},
        {E({"1000", "12", "10", "0x10"}), "最大横坐标：“0x10”不是数字", "X-axis maximum: \"0x10\" is not a number"},
        {E({"1000", "12", "10", "1e999"}), "最大横坐标：“1e999”不是数字", "X-axis maximum: \"1e999\" is not a number"},
        {E({"1000", "12", "abc", ""}), "最小横坐标：“abc”不是数字", "X-axis minimum: \"abc\" is not a number"},
        {E({"1000", "12", "10", "400", "T2", "W2", "G-77"}), "探管编号：“G-77”不是数字",
         "Probe number: \"G-77\" is not a number"},
        {E({"1000", "12", "10", "400", "T2", "W2", "70000"}), "探管编号：“70000”不在0到65535之间",
         "Probe number: \"70000\" is not from 0 to 65535"},
        {E({"1000", "12", "10", "400", "T2", "W2", "12.5"}), "探管编号：“12.5”不是整数",
         "Probe number: \"12.5\" is not a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.en);
        CKoraApp app;
        SetAway(app);
        // A print set is present, so the unchanged Ready flag shows that a refusal never arms the
        // gamma print.
        app.m_vecGammaPrint.resize(3);
        const BilingualText refused = ApplyGammaPrintEntries(app, c.entries);
        EXPECT_TRUE(refused.zh.contains(QString::fromUtf8(c.zh))) << refused.zh.toStdString();
        EXPECT_TRUE(refused.en.contains(QString::fromUtf8(c.en))) << refused.en.toStdString();
        // Every member keeps its SetAway value, including the ones whose entries passed.
        EXPECT_EQ(app.m_nGammaPrintScale, 200);
        EXPECT_FLOAT_EQ(app.m_fGammaPrintScaleInv, 0.004f);
        EXPECT_EQ(app.m_nGammaPrintGridCols, 8);
        EXPECT_FLOAT_EQ(app.m_fGammaPrintXMin, 20);
        EXPECT_FLOAT_EQ(app.m_fGammaPrintXMax, 200);
        EXPECT_EQ(app.m_strTeamNumber, QStringLiteral("T1"));
        EXPECT_EQ(app.m_strWellNumber, QStringLiteral("W1"));
        EXPECT_EQ(app.m_strGammaProbeNumber, QStringLiteral("1234"));
        EXPECT_EQ(app.m_bGammaPrintReady, 0);
    }
    // A probe's own text read from it, shown and left as it is, passes.
    CKoraApp app;
    SetAway(app);
    // G-77, refused when typed against 1234, passes here because it equals the stored number; the
    // stored text is only compared, not parsed.
    app.m_strGammaProbeNumber = QStringLiteral("G-77");
    EXPECT_TRUE(ApplyGammaPrintEntries(app, E({"", "", "", "", "", "", "G-77"})).en.isEmpty());
    EXPECT_EQ(app.m_strGammaProbeNumber, QStringLiteral("G-77"));
}

TEST(GammaPrintSettings, OpensWithTheMembersAndResetsToTheDefaults)
{
    CKoraApp app;
    SetAway(app);
    app.m_fGammaPrintXMin = 12.4f;
    // The entries shown are built from the members, so opening the dialog shows exactly what is
    // stored.
    const GammaPrintEntries shown = GammaPrintEntriesOf(app);
    EXPECT_EQ(shown.scale, "200");
    EXPECT_EQ(shown.gridCols, "8");
    EXPECT_EQ(shown.xMin, "12.4"); // "%.0f", with the digits a fraction needs
    EXPECT_EQ(shown.xMax, "200");
    EXPECT_EQ(shown.team, "T1");
    EXPECT_EQ(shown.well, "W1");
    EXPECT_EQ(shown.probe, "1234");

    // Cancelling resets to scale 500 with inverse 0.002, 10 columns, 0..300, API on, CPS off and
    // depth by MD, and it empties the team and the well.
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
    // The probe number is not part of the reset and keeps its value.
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
