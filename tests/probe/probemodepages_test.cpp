// The probe mode dialog's values without windows: page defaults, showing and
// collecting settings, the grids in both languages and the editing tables.
#include "base/defaulttables.h"
#include "probe/probemodepages.h"
#include "probe/probemodesession.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// The language index that the grid, row and text functions take: 0 is Chinese, 1 is English.
constexpr int kChinese = 0;
constexpr int kEnglish = 1;

// The working and saved tables of a new job.
struct Tables {
    SequenceTables working{}, saved{};
    // InitSequenceTables fills both the working and the saved tables, as for a new job.
    Tables() { InitSequenceTables(working, saved); }
};

// These are the directional page defaults with pump-on wait 40, ratio A 5 and sequences 0, 1 and
// 2. The test below expects ActiveLayoutOf to report layout 0 for exactly this set-up.
ProbeModePages DirectionalPreset()
{
    ProbeModePages pages;
    DirectionalPage& p = pages.Directional;
    p.SetDefaults();
    p.PumpOnWait = 40;
    p.RatioA = 5;
    p.SequenceA = 0;
    p.SequenceB = 1;
    p.SequenceOff = 2;
    return pages;
}

// In every case the collected settings have ConfigSet 1 and ProbeMode 0. The plain page defaults
// give layout 2, and so does the preset with its toolface threshold raised from the default 5 to
// 6.
TEST(ProbeModePages, DefaultsAreAUserLayoutAndThePresetIsLayout0)
{
    const Tables t;
    const struct {
        const char* name;
        ProbeModePages pages;
        int layout;
    } cases[] = {
        {"page defaults", [] {
             ProbeModePages p;
             p.Directional.SetDefaults();
             return p;
         }(), 2},
        {"directional preset", DirectionalPreset(), 0},
        {"preset with 6 ± 1", [] {
             ProbeModePages p = DirectionalPreset();
             p.Directional.ToolfaceThreshold = 6.0f;
             return p;
         }(), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodeSettings s = CollectSettings(c.pages, DefaultDecodeSettings());
        EXPECT_EQ(s.ConfigSet, 1);
        EXPECT_EQ(s.ProbeMode, 0);
        // ActiveLayoutOf works from the tab selection, the collected settings and both the working
        // and saved tables.
        EXPECT_EQ(ActiveLayoutOf(c.pages.TabSelection, s, t.working, t.saved), c.layout);
    }
}

TEST(ProbeModePages, DefaultsOfBothPages)
{
    DirectionalPage dx;
    dx.FlowSwitchChecked = true;
    // SetDefaults is called after the box is checked, to show that it resets only the numeric
    // fields.
    dx.SetDefaults();
    EXPECT_EQ(dx.PulseWidth, 1);
    EXPECT_EQ(dx.PumpOnWait, 30);
    EXPECT_EQ(dx.PumpOffWait, 30);
    EXPECT_EQ(dx.RatioA, 1);
    EXPECT_EQ(dx.RatioB, 1);
    EXPECT_EQ(dx.SequenceA, 3);
    EXPECT_EQ(dx.SequenceB, 4);
    EXPECT_EQ(dx.SequenceOff, 5);
    EXPECT_EQ(dx.ToolfaceThreshold, 5.0f);
    EXPECT_EQ(dx.ToolfaceHysteresis, 1.0f);
    EXPECT_TRUE(dx.FlowSwitchChecked); // check boxes untouched
    // The survey page differs from the directional one in its pump-on wait: 40 instead of 30.
    SurveyPage cx;
    cx.SetDefaults();
    EXPECT_EQ(cx.PulseWidth, 1);
    EXPECT_EQ(cx.PumpOnWait, 40);
    EXPECT_EQ(cx.PumpOffWait, 30);
    EXPECT_EQ(cx.SequenceOff, 5);
}

TEST(ProbeModePages, FlowSwitchOffUnchecksAndZeroesTheGyro)
{
    DecodeSettings read = DefaultDecodeSettings();
    read.FlowSwitch = 1;
    read.RotatingGyro = 1;
    ProbeModePages pages;
    // A read with both the flow switch and the gyro on leaves the gyro box enabled.
    ShowSettings(pages, read);
    EXPECT_TRUE(pages.Directional.GyroEnabled);
    // Unchecking the flow switch also unchecks and disables the gyro box, so the collected
    // settings hold 0 for both.
    pages.Directional.ClickFlowSwitch(false);
    EXPECT_FALSE(pages.Directional.GyroChecked);
    EXPECT_FALSE(pages.Directional.GyroEnabled);
    DecodeSettings s = CollectSettings(pages, read);
    EXPECT_EQ(s.FlowSwitch, 0);
    EXPECT_EQ(s.RotatingGyro, 0);

    // A read that reports the switch off shows both off, the gyro disabled.
    read.FlowSwitch = 0;
    read.RotatingGyro = 0;
    ShowSettings(pages, read);
    EXPECT_FALSE(pages.Directional.FlowSwitchChecked);
    EXPECT_FALSE(pages.Directional.GyroChecked);
    EXPECT_FALSE(pages.Directional.GyroEnabled);
    s = CollectSettings(pages, read);
    EXPECT_EQ(s.FlowSwitch, 0);
    EXPECT_EQ(s.RotatingGyro, 0);

    // The gyro box takes the flow switch on with it.
    pages.Directional.ClickGyro(true);
    s = CollectSettings(pages, read);
    EXPECT_EQ(s.FlowSwitch, 1);
    EXPECT_EQ(s.RotatingGyro, 1);
}

TEST(ProbeModePages, ShowThenCollectKeepsTheSettings)
{
    // Every field is set to a value other than its default, so a field that ShowSettings or
    // CollectSettings dropped would show up as a mismatch.
    DecodeSettings in = DefaultDecodeSettings();
    in.ConfigSet = 1;
    in.ProbeMode = 1; // the survey tab is absent: the directional page shows
    in.PulseWidth = 2;
    in.PumpOnWait = 77;
    in.PumpOffWait = 9;
    in.RatioA = 16;
    in.RatioB = 3;
    in.SequenceA = 1;
    in.SequenceB = 5;
    in.SequenceOff = 0;
    in.ToolfaceThreshold = 12.9f; // shown truncated, kept whole
    in.ToolfaceHysteresis = 180.0f;
    in.FlowSwitch = 1;
    in.RotatingGyro = 0;
    ProbeModePages pages;
    ShowSettings(pages, in);
    EXPECT_EQ(pages.TabSelection, 0);
    EXPECT_EQ(ToolfaceDegreesShown(pages.Directional.ToolfaceThreshold), 12);
    // The values are collected onto the defaults, so every non-default value in `out` must have
    // come through the pages.
    const DecodeSettings out = CollectSettings(pages, DefaultDecodeSettings());
    EXPECT_EQ(out.ProbeMode, 0);
    EXPECT_EQ(out.PulseWidth, 2);
    EXPECT_EQ(out.PumpOnWait, 77);
    EXPECT_EQ(out.PumpOffWait, 9);
    EXPECT_EQ(out.RatioA, 16);
    EXPECT_EQ(out.RatioB, 3);
    EXPECT_EQ(out.SequenceA, 1);
    EXPECT_EQ(out.SequenceB, 5);
    EXPECT_EQ(out.SequenceOff, 0);
    EXPECT_EQ(out.ToolfaceThreshold, 12.9f);
    EXPECT_EQ(out.ToolfaceHysteresis, 180.0f);
    EXPECT_EQ(out.FlowSwitch, 1);
    EXPECT_EQ(out.RotatingGyro, 0);

    // The survey page, where present, sets its fixed values.
    pages.SurveyTabPresent = true;
    pages.TabSelection = 1;
    pages.Survey.SetDefaults();
    const DecodeSettings survey = CollectSettings(pages, out);
    EXPECT_EQ(survey.ProbeMode, 1);
    EXPECT_EQ(survey.PumpOnWait, 40);
    EXPECT_EQ(survey.RatioA, 0);
    EXPECT_EQ(survey.SequenceA, 0);
    EXPECT_EQ(survey.ToolfaceThreshold, 0.0f);
    EXPECT_EQ(survey.FlowSwitch, 1);
    EXPECT_EQ(survey.RotatingGyro, 1);
}

// The toolface boxes show whole degrees; a box left at what it showed gives
// back the value it was shown from, a stepped one its new whole degrees.
TEST(ProbeModePages, AnUntouchedToolfaceGivesBackWhatItWasShownFrom)
{
    // Each case gives the stored value, the whole degrees the box showed for it, what the box
    // holds now, and the value expected back.
    const struct {
        float from;
        int shown; // as the box showed it
        int now;
        float back;
    } cases[] = {
        {6.5f, 6, 6, 6.5f},
        {1.25f, 1, 1, 1.25f},
        {6.5f, 6, 7, 7.0f},
        {6.5f, 6, 5, 5.0f},
        {5.0f, 5, 5, 5.0f},
        {0.1f, 0, 0, 0.1f},
        {200.5f, 180, 180, 200.5f}, // held beyond the
                                    // box's range
        {179.99f, 179, 180, 180.0f},
    };
    // ToolfaceValueOf returns `from` when `now` equals `shown`; otherwise it returns `now` as a
    // float. For example, 6.5 shown as 6 and stepped to 5 gives 5.0.
    for (const auto& c : cases)
        EXPECT_EQ(ToolfaceValueOf(c.from, c.shown, c.now), c.back) << c.from << " " << c.now;
    // ToolfaceDegreesShown drops the fraction: 179.99 shows as 179. 200.5 is shown as 180 in the
    // case above, the most the box holds.
    EXPECT_EQ(ToolfaceDegreesShown(6.5f), 6);
    EXPECT_EQ(ToolfaceDegreesShown(1.25f), 1);
    EXPECT_EQ(ToolfaceDegreesShown(179.99f), 179);
    // NaN has no whole-degree value, and the box shows 0 for it.
    EXPECT_EQ(ToolfaceDegreesShown(std::numeric_limits<float>::quiet_NaN()), 0);

    // Read from the probe, shown and collected untouched: the same bits.
    DecodeSettings read = DefaultDecodeSettings();
    read.ToolfaceThreshold = 6.5f;
    read.ToolfaceHysteresis = 1.25f;
    ProbeModePages pages;
    ShowSettings(pages, read);
    const DecodeSettings back = CollectSettings(pages, read);
    EXPECT_EQ(back.ToolfaceThreshold, 6.5f);
    EXPECT_EQ(back.ToolfaceHysteresis, 1.25f);
}

// FixedLayoutRows(layout, language) gives the rows of a fixed layout as name, digits, repeat and
// check text: 1 row for layout 0, 5 for layout 1, 3 for layout 2 and none for layout 3.
TEST(ProbeModeGrid, FixedLayouts)
{
    const auto one = FixedLayoutRows(0, kEnglish);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], (SequenceGridRow{"TF", "2", "5", "None"}));
    const auto two = FixedLayoutRows(1, kChinese);
    ASSERT_EQ(two.size(), 5u);
    EXPECT_EQ(two[3], (SequenceGridRow{"方位", "2", "1", "否"}));
    EXPECT_EQ(two[4], (SequenceGridRow{"工具面", "2", "2", "否"}));
    const auto three = FixedLayoutRows(2, kEnglish);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0], (SequenceGridRow{"Tilt", "3", "1", "None"}));
    EXPECT_EQ(three[1].Name, "azimuth");
    EXPECT_TRUE(FixedLayoutRows(3, kChinese).empty());
}

// The two lists have 18 names each, and the same index names the same parameter in both. Read from
// either language, a row stores the same nonzero code and the same name.
TEST(ProbeModeGrid, EveryNameOfBothListsStoresItsChineseNameAndCode)
{
    const QStringList zh = ParamNameChoices(kChinese);
    const QStringList en = ParamNameChoices(kEnglish);
    ASSERT_EQ(zh.size(), 18);
    ASSERT_EQ(en.size(), 18);
    for (int i = 0; i < zh.size(); ++i) {
        SCOPED_TRACE(en[i].toStdString());
        SequenceTable a, b;
        ReadVariableGrid({{zh[i], "2", "3", "否"}}, a, kChinese);
        ReadVariableGrid({{en[i], "2", "3", "None"}}, b, kEnglish);
        EXPECT_NE(a.Entries[0].Code, 0);
        EXPECT_EQ(a.Entries[0].Code, b.Entries[0].Code);
        EXPECT_EQ(a.Entries[0].Name, b.Entries[0].Name);
        EXPECT_EQ(b.Entries[0].Digits, 2);
        EXPECT_EQ(b.Entries[0].Repeat, 3);
        // Shown again in English, the row reads as picked.
        EXPECT_EQ(SequenceRowOf(b.Entries[0], kEnglish).Name, en[i]);
    }
}

// The English "TF" row stores code 7 and the Chinese name 工具面, and keeps the verify text it was
// given. Shown again in English, the row reads "TF".
TEST(ProbeModeGrid, ToolfaceShowsTfAndStoresItsChineseName)
{
    SequenceTable t;
    t.Entries[5].Name = QStringLiteral("kept");
    ReadVariableGrid({{"TF", "2", "1", "None"}}, t, kEnglish);
    EXPECT_EQ(t.Entries[0].Code, 7);
    EXPECT_EQ(t.Entries[0].Name, QStringLiteral("工具面"));
    EXPECT_EQ(t.Entries[0].Verify, QStringLiteral("None"));
    EXPECT_EQ(t.Entries[5].Name, "kept"); // beyond the rows
    EXPECT_EQ(SequenceRowOf(t.Entries[0], kEnglish), (SequenceGridRow{"TF", "2", "1", "None"}));
    // The check column shows "否" whatever the entry holds.
    t.Entries[0].Verify = QStringLiteral("是");
    EXPECT_EQ(SequenceRowOf(t.Entries[0], kChinese), (SequenceGridRow{"工具面", "2", "1", "否"}));
}

// Each working table is shown as rows and read straight back. In either language this must leave
// the tables such that the directional preset still matches layout 0.
TEST(ProbeModeGrid, TheSameSetUpGivesTheSameModeByteInBothLanguages)
{
    const Tables t;
    const ProbeModePages pages = DirectionalPreset();
    for (const int language : {kChinese, kEnglish}) {
        SCOPED_TRACE(language);
        SequenceTables working = t.working;
        for (auto& table : working) {
            const auto rows = SequenceRowsOf(table, language);
            ReadVariableGrid(rows, table, language);
        }
        const DecodeSettings s = CollectSettings(pages, DefaultDecodeSettings());
        EXPECT_EQ(ActiveLayoutOf(0, s, working, t.saved), 0);
    }
}

// InsertSequenceRow with -1 appends a row, and with an index it inserts before that row. The new
// row is always 井斜, 3 digits, repeat 1, 否.
TEST(ProbeModeGrid, InsertAppendsOrShiftsAndStopsAtTwentyRows)
{
    std::vector<SequenceGridRow> rows{{"方位", "2", "1", "否"}, {"Gx", "4", "2", "否"}};
    ASSERT_TRUE(InsertSequenceRow(rows, -1, kChinese));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], (SequenceGridRow{"井斜", "3", "1", "否"}));

    ASSERT_TRUE(InsertSequenceRow(rows, 1, kChinese));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].Name, "方位");
    EXPECT_EQ(rows[1], (SequenceGridRow{"井斜", "3", "1", "否"}));
    EXPECT_EQ(rows[2], (SequenceGridRow{"Gx", "4", "2", "否"}));

    // The grid is padded to kSequenceEntries rows. At that size the insert is refused, the rows
    // stay unchanged, and TooManyRowsMessage gives the bilingual text the user sees.
    rows.resize(kSequenceEntries, DefaultSequenceRow(kChinese));
    const auto full = rows;
    EXPECT_FALSE(InsertSequenceRow(rows, 0, kChinese));
    EXPECT_EQ(rows, full);
    const BilingualText m = TooManyRowsMessage();
    EXPECT_FALSE(m.zh.isEmpty());
    EXPECT_NE(m.zh, m.en);
}

// RowsOf and KeepGrid take the selector index and the language. Keeping the grid before each
// switch stores the edits in EditingTables, so selector 0's five-row grid comes back whole, with
// its Count set to the number of rows.
TEST(ProbeModeSession, SwitchingTheVariableSelectorKeepsTheEdits)
{
    ProbeModeSession session;
    session.EditingTables = DefaultSequenceTables();
    auto rows = session.RowsOf(0, kChinese);
    rows.push_back({"Gamma", "4", "16", "否"});
    session.KeepGrid(rows, 0, kChinese); // 序列#4 -> #5
    const auto five = session.RowsOf(1, kChinese);
    session.KeepGrid(five, 1, kChinese); // #5 -> #4
    EXPECT_EQ(session.RowsOf(0, kChinese), rows);
    EXPECT_EQ(session.EditingTables[0].Count, static_cast<int>(rows.size()));
}

} // namespace
