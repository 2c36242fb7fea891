/*
 * Checks how history grid cells are formatted: compensated angle columns against the system
 * offsets, correction columns that also write back into the record, each column's number format,
 * matching of pump states in either language and the grid modes they select, and the column tables
 * made when columns are inserted again. Each cell is formatted from a record, its row index, the
 * display switches and the settings.
 */
#include "probe/histoformat.h"

#include <gtest/gtest.h>

namespace {
// Settings with only the three offsets set; everything else keeps its default.
SystemSettings Offsets(double probe, double tool, double declination)
{
    SystemSettings s;
    s.ProbeOffset = probe;
    s.ToolOffset = tool;
    s.Declination = declination;
    return s;
}
} // namespace

TEST(HistoFormat, CompensatedCellsFollowTheirSwitch)
{
    struct Case {
        int column;
        double value;
        SystemSettings settings;
        bool compensate;
        const char* text;
    };
    // Columns 8 and 9 take off probe plus tool and fold into 0..360: 10 - 15 = -5 gives 355.
    // Column 7 adds the declination: 358 + 5 = 363 gives 3, and 2 - 5 = -3 gives 357. Column 9
    // folds 370 to 10 even with no offsets.
    const Case cases[] = {
        {8, 10, Offsets(5, 10, 0), true, "355.0"},
        {8, 10, Offsets(5, 10, 0), false, "10.0"},
        {9, 10, Offsets(5, 10, 0), true, "355.0"},
        {9, 370, Offsets(0, 0, 0), true, "10.0"},
        {7, 358, Offsets(0, 0, 5), true, "3.0"},
        {7, 358, Offsets(0, 0, 5), false, "358.0"},
        {7, 2, Offsets(0, 0, -5), true, "357.0"},
    };
    for (const Case& c : cases) {
        HistoRecord rec;
        // All three angles get the same value, so each column shows only its own field.
        rec.Azimuth = rec.GravityToolface = rec.MagneticToolface = c.value;
        HistoDisplaySwitches sw;
        sw.CompAzimuth = sw.CompHighSide = c.compensate;
        EXPECT_EQ(HistoCellText(rec, 0, c.column, sw, c.settings), QLatin1String(c.text))
            << "column " << c.column << " value " << c.value;
    }
}

// Column 10 folds the offsets into 0..360 and writes the record, as column 11 does.
TEST(HistoFormat, CorrectionColumnsAreRecomputedIntoTheRecord)
{
    struct Case {
        double probe, tool;
        const char* text;
    };
    // Column 10 sums the offsets and folds them: 4 + 6 = 10, -10 gives 350, 400 gives 40, yet -360
    // gives 360.0 rather than 0.0.
    const Case cases[] = {{0, 0, "0.0"}, {4, 6, "10.0"}, {-4, -6, "350.0"}, {-300, -60, "360.0"}, {200, 200, "40.0"}};
    for (const Case& c : cases) {
        HistoRecord rec;
        EXPECT_EQ(HistoCellText(rec, 0, 10, {}, Offsets(c.probe, c.tool, 0)), QLatin1String(c.text)) << c.probe << " " << c.tool;
        // Formatting the cell also stores the correction in the record.
        EXPECT_EQ(QString::number(rec.ToolfaceCorrection, 'f', 1), QLatin1String(c.text));
    }
    HistoRecord rec;
    // Column 11 shows the declination to two decimals while the record keeps the value unrounded.
    EXPECT_EQ(HistoCellText(rec, 0, 11, {}, Offsets(0, 0, -3.456)), QStringLiteral("-3.46"));
    EXPECT_DOUBLE_EQ(rec.Declination, -3.456);
}

TEST(HistoFormat, EveryColumnHasItsFormat)
{
    HistoRecord rec;
    rec.Selected = 1;
    rec.PumpState = QStringLiteral("开");
    rec.TimeText = QStringLiteral("2012-05-06 08:00:00");
    rec.Depth = 1234.567;
    rec.Inclination = 3.14159;
    rec.NearBitInclination = 2.005;
    rec.Dip = 55.55;
    rec.Temperature = 81.26;
    rec.Voltage = 27.04;
    rec.Axes = {0.1, -0.2, 0.98765, 0.3, 0.4, -0.5};
    rec.Gt = 1.00004;
    rec.Mt = 0.45;
    const HistoDisplaySwitches sw;
    const SystemSettings s;
    // Column 1 shows the row index passed in (17); depth and tilt take two decimals, dip,
    // temperature and voltage one, the axes and totals four, and index 23 gives empty text.
    const std::pair<int, const char*> cases[] = {
        {0, "√"}, {1, "17"}, {2, "开"}, {3, "2012-05-06 08:00:00"}, {4, "1234.57"}, {5, "3.14"},
        {12, "55.5"}, {13, "81.3"}, {14, "27.0"}, {15, "0.1000"}, {16, "-0.2000"}, {17, "0.9877"},
        {20, "-0.5000"}, {21, "1.0000"}, {22, "0.4500"}, {23, ""},
    };
    for (const auto& [column, text] : cases)
        EXPECT_EQ(HistoCellText(rec, 17, column, sw, s), QString::fromUtf8(text)) << "column " << column;
    rec.Selected = 0;
    // An unselected row shows two spaces in column 0 in place of the check mark.
    EXPECT_EQ(HistoCellText(rec, 0, 0, sw, s), QStringLiteral("  "));
    // Index 23 lies past the table's 23 columns, hence the empty text above.
    EXPECT_EQ(HistoColumns().size(), 23u);
    EXPECT_EQ(HistoColumns()[2].widthEn, 100);
}

// Pump views match the state by meaning, also in the three-byte form a file keeps.
TEST(HistoFormat, PumpViewsMatchTheStateInEitherLanguage)
{
    // The three-byte forms "Ope" and "Clo" match like the full words; empty text is Unknown and is
    // hidden in both pump modes but shown in All.
    const std::pair<const char*, PumpKind> cases[] = {
        {"开", PumpKind::On}, {"Open", PumpKind::On}, {"Ope", PumpKind::On},
        {"关", PumpKind::Off}, {"Close", PumpKind::Off}, {"Clo", PumpKind::Off}, {"", PumpKind::Unknown},
    };
    for (const auto& [text, kind] : cases) {
        HistoRecord rec;
        rec.PumpState = QString::fromUtf8(text);
        EXPECT_EQ(PumpOf(rec.PumpState), kind) << text;
        EXPECT_EQ(HistoRowShown(HistoGridMode::PumpOn, rec), kind == PumpKind::On) << text;
        EXPECT_EQ(HistoRowShown(HistoGridMode::PumpOff, rec), kind == PumpKind::Off) << text;
        EXPECT_TRUE(HistoRowShown(HistoGridMode::All, rec));
    }
    // Both boxes give All, one box gives that pump's mode, and neither gives no mode.
    EXPECT_EQ(FullListMode(true, true), HistoGridMode::All);
    EXPECT_EQ(FullListMode(true, false), HistoGridMode::PumpOn);
    EXPECT_EQ(FullListMode(false, true), HistoGridMode::PumpOff);
    EXPECT_EQ(FullListMode(false, false), std::nullopt);
}

// Columns inserted again after both pump boxes were cleared: English titles per box.
TEST(HistoFormat, ReinsertedColumnsTakeTheTitlesOfTheBox)
{
    struct Case {
        int box;
        const char* col1;
        int width2;
        const char* col5;
        int width10;
        const char* col13;
    };
    // Boxes 1060, 1061 and 1059 share the titles and widths except for column 13; box 1057 gives
    // "NO.", lower-case "tilt" and narrower columns.
    const Case cases[] = {
        {1060, "No.", 100, "Tilt", 120, "Temperature"},
        {1061, "No.", 100, "Tilt", 120, "TEMP"},
        {1059, "No.", 100, "Tilt", 120, "TEMP"},
        {1057, "NO.", 60, "tilt", 90, "TEMP"},
    };
    for (const Case& c : cases) {
        const auto cols = HistoColumnsReinserted(c.box);
        EXPECT_EQ(cols[1].title.en, QLatin1String(c.col1)) << c.box;
        EXPECT_EQ(cols[2].widthEn, c.width2) << c.box;
        EXPECT_EQ(cols[5].title.en, QLatin1String(c.col5)) << c.box;
        EXPECT_EQ(cols[10].widthEn, c.width10) << c.box;
        EXPECT_EQ(cols[13].title.en, QLatin1String(c.col13)) << c.box;
        // Columns 4 and 7 keep the same titles whatever the box.
        EXPECT_EQ(cols[4].title.en, QStringLiteral("MD"));
        EXPECT_EQ(cols[7].title.en, QStringLiteral("Azimuth"));
        EXPECT_EQ(cols[4].title.zh, QStringLiteral("测深"));
    }
}
