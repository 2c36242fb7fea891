// The borehole correction table: every cell by its three keys, the lists the
// dialog fills, and what the look-up shows as its selections change.
#include "gamma/boreholetable.h"

#include <gtest/gtest.h>

namespace {

// One row of the engineers' sheet. It holds the three key texts and the three value texts, and the
// values are compared with EXPECT_STREQ, so "1.00" has to match character for character, not as a
// number.
struct Cell {
    const char* collar;
    const char* hole;
    const char* mud;
    const char* coefficient;
    const char* rop95;
    const char* rop67;
};

// Written out as the engineers' sheet gives it, not from the table in the code.
const Cell kCells[] = {
    {"2.875×2.000", "3.375", "1.0", "1.05", "190", "760"},  {"2.875×2.000", "3.375", "1.5", "1.02", "180", "720"},
    {"2.875×2.000", "3.375", "2.0", "1.00", "180", "720"},  {"2.875×2.000", "4.125", "1.0", "1.00", "180", "720"},
    {"2.875×2.000", "4.125", "1.5", "0.95", "170", "680"},  {"2.875×2.000", "4.125", "2.0", "0.90", "160", "640"},
    {"3.500×2.100", "4.500", "1.0", "0.76", "135", "540"},  {"3.500×2.100", "4.500", "1.5", "0.72", "130", "520"},
    {"3.500×2.100", "4.500", "2.0", "0.69", "125", "500"},  {"4.750×2.250", "6.000", "1.0", "0.43", "80", "320"},
    {"4.750×2.250", "6.000", "1.5", "0.41", "75", "300"},   {"4.750×2.250", "6.000", "2.0", "0.39", "70", "280"},
    {"4.750×2.250", "6.250", "1.0", "0.42", "75", "300"},   {"4.750×2.250", "6.250", "1.5", "0.40", "75", "300"},
    {"4.750×2.250", "6.250", "2.0", "0.38", "70", "280"},   {"4.750×2.810", "6.000", "1.0", "0.54", "100", "400"},
    {"4.750×2.810", "6.000", "1.5", "0.50", "90", "360"},   {"4.750×2.810", "6.000", "2.0", "0.47", "85", "340"},
    {"4.750×2.810", "6.250", "1.0", "0.53", "110", "440"},  {"4.750×2.810", "6.250", "1.5", "0.49", "90", "360"},
    {"4.750×2.810", "6.250", "2.0", "0.46", "85", "340"},   {"6.750×2.810", "8.500", "1.0", "0.23", "45", "180"},
    {"6.750×2.810", "8.500", "1.5", "0.21", "42", "170"},   {"6.750×2.810", "8.500", "2.0", "0.20", "40", "160"},
    {"6.750×2.810", "9.875", "1.0", "0.21", "45", "180"},   {"6.750×2.810", "9.875", "1.5", "0.20", "40", "160"},
    {"6.750×2.810", "9.875", "2.0", "0.18", "40", "160"},   {"6.750×2.810", "10.625", "1.0", "0.21", "42", "170"},
    {"6.750×2.810", "10.625", "1.5", "0.19", "40", "160"},  {"6.750×2.810", "10.625", "2.0", "0.17", "35", "140"},
    {"8.000×2.810", "12.250", "1.0", "0.14", "25", "100"},  {"8.000×2.810", "12.250", "1.5", "0.13", "25", "100"},
    {"8.000×2.810", "12.250", "2.0", "0.12", "23", "92"},   {"9.000×2.810", "12.250", "1.0", "0.11", "20", "80"},
    {"9.000×2.810", "12.250", "1.5", "0.11", "20", "80"},   {"9.000×2.810", "12.250", "2.0", "0.10", "20", "80"},
    {"9.000×3.000", "17.500", "1.0", "0.10", "20", "80"},   {"9.000×3.000", "17.500", "1.5", "0.09", "20", "80"},
    {"9.000×3.000", "17.500", "2.0", "0.07", "20", "80"},
};

TEST(BoreholeTable, EveryCellFoundByTheTextsOfItsThreeLists)
{
    // The sheet gives 39 cells: 6 + 3 + 6 + 6 + 9 + 3 + 3 + 3 over the eight collars, each hole
    // having the three mud weights. A row dropped from kCells fails here before any look-up.
    ASSERT_EQ(std::size(kCells), 39u);
    const QStringList collars = BoreholeCollars();
    const QStringList muds = BoreholeMudWeights();
    for (const Cell& c : kCells) {
        SCOPED_TRACE(std::string(c.collar) + " " + c.hole + " " + c.mud);
        // The indexes are found from the very texts the dialog lists hold, so a key spelled
        // differently from its list gives -1 and the ASSERT stops this cell.
        const int collar = collars.indexOf(QString::fromUtf8(c.collar));
        ASSERT_GE(collar, 0);
        // A hole index counts only within its own collar's list, e.g. "12.250" is index 0 for
        // collar 5 and for collar 6.
        const int hole = BoreholeHoles(collar).indexOf(QString::fromUtf8(c.hole));
        ASSERT_GE(hole, 0);
        const int mud = muds.indexOf(QString::fromUtf8(c.mud));
        ASSERT_GE(mud, 0);
        const BoreholeCell* cell = BoreholeCellAt(collar, hole, mud);
        ASSERT_NE(cell, nullptr);
        EXPECT_STREQ(cell->coefficient, c.coefficient);
        EXPECT_STREQ(cell->rop95, c.rop95);
        EXPECT_STREQ(cell->rop67, c.rop67);
    }
}

TEST(BoreholeTable, ListsInTableOrderAndNothingOutsideThem)
{
    // The collars come in the order of the table, with each distinct text once, though the table
    // repeats it for every hole and mud.
    EXPECT_EQ(BoreholeCollars(), (QStringList{"2.875×2.000", "3.500×2.100", "4.750×2.250", "4.750×2.810",
                                              "6.750×2.810", "8.000×2.810", "9.000×2.810", "9.000×3.000"}));
    // Collar 0 has two holes, collar 4 has three and collar 7 has one.
    EXPECT_EQ(BoreholeHoles(0), (QStringList{"3.375", "4.125"}));
    EXPECT_EQ(BoreholeHoles(4), (QStringList{"8.500", "9.875", "10.625"}));
    EXPECT_EQ(BoreholeHoles(7), (QStringList{"17.500"}));
    // Index 8 is one past the last collar, and it gives an empty list instead of failing.
    EXPECT_TRUE(BoreholeHoles(8).isEmpty());
    EXPECT_EQ(BoreholeMudWeights(), (QStringList{"1.0", "1.5", "2.0"}));
    // Collar 1 ("3.500×2.100") has a single hole, so hole index 1 is out of range.
    EXPECT_EQ(BoreholeCellAt(1, 1, 0), nullptr); // one hole for that collar
    // Mud index 3 is one past the three weights.
    EXPECT_EQ(BoreholeCellAt(0, 0, 3), nullptr);
    EXPECT_EQ(BoreholeCellAt(-1, 0, 0), nullptr);
}

TEST(BoreholeLookup, CollarOrHoleChangeShowsTheMudOneCellWhileTheMudKeepsItsChoice)
{
    BoreholeLookup look;
    // A new look-up starts at collar 0, hole 0 and mud "1.0", the sheet's first cell.
    EXPECT_STREQ(look.Shown().coefficient, "1.05");
    EXPECT_STREQ(look.Shown().rop67, "760");

    look.SelectMud(1); // "1.5"
    EXPECT_STREQ(look.Shown().coefficient, "1.02");
    look.SelectCollar(1); // "3.500×2.100"
    EXPECT_EQ(look.Mud(), 1);
    EXPECT_EQ(look.Hole(), 0);
    // The cell shown is the mud-"1.0" cell of the new collar (0.76, not 0.72), although Mud()
    // still reports 1. The mud choice is kept, but it is not applied until it is selected again.
    EXPECT_STREQ(look.Shown().coefficient, "0.76");
    EXPECT_STREQ(look.Shown().rop95, "135");
    EXPECT_STREQ(look.Shown().rop67, "540");
    look.SelectMud(2);
    EXPECT_STREQ(look.Shown().coefficient, "0.69");
    look.SelectMud(1);
    EXPECT_STREQ(look.Shown().coefficient, "0.72");
    EXPECT_STREQ(look.Shown().rop95, "130");
    EXPECT_STREQ(look.Shown().rop67, "520");

    look.SelectCollar(4);
    look.SelectMud(2);
    // Collar 4 has three holes, so index 2 is valid. As after the collar change, the hole change
    // shows the mud-"1.0" cell while Mud() stays 2.
    look.SelectHole(2); // "10.625": the mud-1.0 cell again
    EXPECT_STREQ(look.Shown().coefficient, "0.21");
    EXPECT_EQ(look.Mud(), 2);
    // Selecting the mud already chosen is not ignored: it moves the shown cell to the "2.0" cell
    // (0.17).
    look.SelectMud(2);
    EXPECT_STREQ(look.Shown().coefficient, "0.17");
    EXPECT_STREQ(look.Shown().rop95, "35");
    EXPECT_STREQ(look.Shown().rop67, "140");

    // Collar 4 has holes 0 to 2 only, so index 5 leaves the hole and the shown cell as they were.
    look.SelectHole(5); // no such hole: nothing changes
    EXPECT_EQ(look.Hole(), 2);
    EXPECT_STREQ(look.Shown().coefficient, "0.17");
}

} // namespace
