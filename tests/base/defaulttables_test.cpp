/*
 * Tests the built-in sequence tables, decode settings and gamma coefficients, and the check that
 * says whether a decode configuration matches a preset. InitSequenceTables fills a working and a
 * saved table set from the defaults. IsPresetDecodeConfig then compares settings and both sets.
 * The preset cases start from a matching configuration and change one thing at a time, which shows
 * what the check compares and what it ignores.
 */
#include "base/defaulttables.h"

#include <gtest/gtest.h>

TEST(DefaultTables, SequenceTablesHoldTheDefaultItems)
{
    const SequenceTables t = DefaultSequenceTables();
    // The counts match the cases below: one entry each in tables 0 and 1, and six in table 2.
    EXPECT_EQ(t[0].Count, 1);
    EXPECT_EQ(t[1].Count, 1);
    EXPECT_EQ(t[2].Count, 6);
    const struct {
        int table, entry;
        const char* name;
        int code, digits, repeat;
    } cases[] = {
        {0, 0, "工具面", 7, 2, 6},   {1, 0, "工具面", 7, 2, 8}, {2, 0, "井斜", 1, 3, 1},
        {2, 1, "方位", 3, 3, 1},     {2, 2, "地磁倾角", 6, 3, 1}, {2, 3, "Gt", 16, 2, 1},
        {2, 4, "Mt", 17, 2, 1},      {2, 5, "电池电压", 9, 2, 1},
    };
    for (const auto& c : cases) {
        const auto& e = t[c.table].Entries[c.entry];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(e.Name, QString::fromUtf8(c.name));
        EXPECT_EQ(e.Code, c.code);
        EXPECT_EQ(e.Digits, c.digits);
        EXPECT_EQ(e.Repeat, c.repeat);
        EXPECT_EQ(e.Verify, QStringLiteral("否"));
    }
    // Unused entries are empty but carry the verify text.
    const auto& unused = t[0].Entries[19];
    EXPECT_TRUE(unused.Name.isEmpty());
    EXPECT_EQ(unused.Code + unused.Digits + unused.Repeat, 0);
    EXPECT_EQ(unused.Verify, QStringLiteral("否"));
}

TEST(DefaultTables, InitCopiesOnlyEntriesInUseToSaved)
{
    SequenceTables working{}, saved{};
    // Entry 5 of table 0 lies past that table's count of one, so a value placed there beforehand
    // shows whether Init touches it.
    saved[0].Entries[5].Name = QStringLiteral("kept");
    InitSequenceTables(working, saved);
    EXPECT_EQ(saved[2].Count, 6);
    EXPECT_EQ(saved[2].Entries[5].Name, QStringLiteral("电池电压"));
    EXPECT_EQ(saved[0].Entries[5].Name, QStringLiteral("kept"));
    // Entry 1 of table 1 is past its count. In saved it stays empty, unlike the defaults, where
    // unused entries carry the verify text.
    EXPECT_TRUE(saved[1].Entries[1].Verify.isEmpty());
}

TEST(DefaultTables, DecodeSettingsAndGamma)
{
    const DecodeSettings s = DefaultDecodeSettings();
    EXPECT_EQ(s.ConfigSet, 0);
    EXPECT_EQ(s.PulseWidth, 1);
    EXPECT_EQ(s.PumpOnWait, 40);
    EXPECT_EQ(s.PumpOffWait, 30);
    EXPECT_EQ(s.RatioA, 1);
    EXPECT_EQ(s.RatioB, 1);
    EXPECT_EQ(s.SequenceA, 3);
    EXPECT_EQ(s.SequenceB, 4);
    EXPECT_EQ(s.SequenceOff, 5);
    EXPECT_EQ(s.ToolfaceThreshold, 8.0f);
    EXPECT_EQ(s.ToolfaceHysteresis, 1.0f);
    const GammaCoefficients g = DefaultGammaCoefficients();
    EXPECT_EQ(g.Calibration, 1.0f);
    EXPECT_EQ(g.ScaleDiv, 0.5f);
    EXPECT_EQ(g.ScaleMul, 1.0f);
}

namespace {
// Starts from the defaults and changes the ratios, the three sequence indexes and the toolface
// threshold. The tests below expect this combination to be recognised as a preset, while the plain
// defaults are not.
DecodeSettings DirectionalPreset()
{
    DecodeSettings s = DefaultDecodeSettings();
    s.RatioA = 5;
    s.RatioB = 1;
    s.SequenceA = 0;
    s.SequenceB = 1;
    s.SequenceOff = 2;
    s.ToolfaceThreshold = 5.0f;
    return s;
}
} // namespace

TEST(DefaultTables, PresetTest)
{
    SequenceTables working{}, saved{};
    InitSequenceTables(working, saved);
    // The defaults differ from the directional values (RatioA 1 against 5, sequences 3/4/5 against
    // 0/1/2, threshold 8 against 5). ProbeMode is also 0, so no preset matches.
    EXPECT_FALSE(IsPresetDecodeConfig(DefaultDecodeSettings(), working, saved));
    EXPECT_TRUE(IsPresetDecodeConfig(DirectionalPreset(), working, saved));

    DecodeSettings survey = DefaultDecodeSettings();
    survey.ProbeMode = 1;
    // With ProbeMode 1, only SequenceOff has to change from the defaults for the survey preset to
    // match.
    survey.SequenceOff = 2; // the survey preset compares no ratios, sequences A/B or thresholds
    EXPECT_TRUE(IsPresetDecodeConfig(survey, working, saved));

    DecodeSettings threshold = DirectionalPreset();
    // The threshold is compared exactly, so a difference of 0.0001 is enough to lose the match.
    threshold.ToolfaceThreshold = 5.0001f;
    EXPECT_FALSE(IsPresetDecodeConfig(threshold, working, saved));

    SequenceTables codes = working;
    codes[2].Entries[0].Code = 12;
    // An entry's Code is left out of the comparison, while Digits, tested next, is part of it.
    EXPECT_TRUE(IsPresetDecodeConfig(DirectionalPreset(), codes, saved));

    SequenceTables digits = working;
    digits[2].Entries[5].Digits = 4;
    EXPECT_FALSE(IsPresetDecodeConfig(DirectionalPreset(), digits, saved));

    SequenceTables beyondCount = working;
    beyondCount[2].Entries[6].Name = QStringLiteral("x");
    // Entry 6 of table 2 is past the count of six (indexes 0 to 5), so the check ignores it.
    EXPECT_TRUE(IsPresetDecodeConfig(DirectionalPreset(), beyondCount, saved));

    SequenceTables count = working;
    count[0].Count = 2;
    // A changed Count breaks the match, even though the extra entry is empty.
    EXPECT_FALSE(IsPresetDecodeConfig(DirectionalPreset(), count, saved));
}

TEST(DefaultTables, PresetTestStaysInsideTablesWhateverTheCount)
{
    SequenceTables working{}, saved{};
    // Both counts are far beyond the entries a table holds. The test expects a match, with no
    // reading outside the tables.
    working[0].Count = saved[0].Count = 1000;
    EXPECT_TRUE(IsPresetDecodeConfig(DirectionalPreset(), working, saved));
}
