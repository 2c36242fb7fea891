// The drill-string table's grid rows: the Calculate walk, Save, the marks that
// follow the table row a grid row shows (also after a grid Delete or a
// Calculate, where the joint tracking then skips the marked row), and the
// 36-byte rows of ZJDATA.dat with a long joint number.
#include "depth/zjtablemodel.h"
#include "depthfixture.h"

#include <gtest/gtest.h>

using namespace depthtest;

namespace {

ZJTableCell Joint(int flag, const char* number, float single, float drill = 0.0f, float depth = 0.0f)
{
    return {flag, QString::fromUtf8(number), single, drill, depth};
}

QStringList GridRow(const ZJTableModel& m, int r)
{
    QStringList cells;
    for (int c = 0; c < ZJTableModel::kColumnCount; ++c)
        cells << m.Text(r, c);
    return cells;
}

QStringList Cells(std::initializer_list<const char*> texts)
{
    QStringList cells;
    for (const char* t : texts)
        cells << QString::fromUtf8(t);
    return cells;
}

TEST(ZJTableCalculate, InvalidRowsShowDashesAndLeaveTheSumsAndTheTable)
{
    ZJTableModel m;
    m.Load({Joint(0, "A1", 9.50f), Joint(2, "A2", 9.60f), Joint(1, "A3", 9.40f)});
    const std::vector<ZJTableCell> table = m.Calculate(50.0f, 10.0f);

    EXPECT_EQ(GridRow(m, 0), Cells({"", "0", "A1", "9.50", "59.50", "69.50"}));
    EXPECT_EQ(GridRow(m, 1), Cells({"×", "1", "A2", "9.60", "---", "---"}));
    EXPECT_EQ(GridRow(m, 2), Cells({"√", "2", "A3", "9.40", "68.90", "78.90"}));
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].DrillNumber, QStringLiteral("A1"));
    EXPECT_EQ(table[1].Flag, 1); // a used row counts like a waiting one
    EXPECT_FLOAT_EQ(table[1].DrillLength, 68.9f);
    EXPECT_FLOAT_EQ(table[1].Depth, 78.9f);
    EXPECT_EQ(m.TableRowOf(0), 0);
    EXPECT_EQ(m.TableRowOf(1), ZJTableModel::kNoTableRow);
    EXPECT_EQ(m.TableRowOf(2), 1);
}

TEST(ZJTableCalculate, EveryRowInvalidLeavesTheTableEmpty)
{
    ZJTableModel m;
    m.Load({Joint(2, "A1", 9.5f), Joint(2, "A2", 9.6f)});
    EXPECT_TRUE(m.Calculate(50.0f, 10.0f).empty());
}

TEST(ZJTableSave, KeepsInvalidRowsWithZeroWhereTheGridShowsDashes)
{
    ZJTableModel m;
    m.Load({Joint(0, "A1", 9.5f), Joint(2, "A2", 9.6f, 5.0f, 6.0f)});
    m.Calculate(50.0f, 10.0f);
    m.AddEmptyRow();
    const std::vector<ZJTableCell> table = m.TableFromGrid();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[1], Joint(2, "A2", 9.6f, 0.0f, 0.0f));
    EXPECT_EQ(table[2], Joint(0, "", 0.0f, 0.0f, 0.0f));
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(m.TableRowOf(r), r);
}

TEST(ZJTableGrid, DeleteRenumbersAndInsertAppendsTheNextIndex)
{
    ZJTableModel m;
    m.Load({Joint(0, "A1", 9.5f), Joint(0, "A2", 9.6f), Joint(0, "A3", 9.4f)});
    m.RemoveGridRow(1);
    EXPECT_EQ(GridRow(m, 1), Cells({"", "1", "A3", "9.40", "0.00", "0.00"}));
    m.AddEmptyRow();
    EXPECT_EQ(GridRow(m, 2), Cells({"", "2", "", "0.0", "0.0", "0.0"}));
    m.RemoveGridRow(0);
    m.RemoveGridRow(0);
    m.RemoveGridRow(0);
    EXPECT_EQ(m.rowCount(), 0);
}

// Marks go to the table row that the grid row shows, not to the row of the same index.
class ZJTableMarks : public DepthFixture {
protected:
    void SetUp() override
    {
        DepthFixture::SetUp();
        m_app.m_fCallTolerance = 0.5f;
    }
    ZJTableModel m_grid;
};

TEST_F(ZJTableMarks, AfterAGridDeleteTheMarkReachesTheRowShown)
{
    m_app.m_vecZJTable = {Joint(0, "A1", 9.5f), Joint(0, "A2", 9.6f), Joint(0, "A3", 9.4f)};
    m_grid.Load(m_app.m_vecZJTable);
    m_grid.RemoveGridRow(0); // the table keeps all three
    m_grid.Mark({0}, 1, m_app.m_vecZJTable);
    EXPECT_EQ(m_app.m_vecZJTable[0].Flag, 0);
    EXPECT_EQ(m_app.m_vecZJTable[1].Flag, 1);
    EXPECT_EQ(m_grid.Text(0, ZJTableModel::kState), QStringLiteral("√"));
}

TEST_F(ZJTableMarks, AfterADeleteAndACalculateTheMarkedRowIsSkippedByTheJointTracking)
{
    // Grid after deleting A: an invalid row, then B and C; the table after Calculate holds B and C.
    m_app.m_vecZJTable = {Joint(0, "A", 9.5f), Joint(2, "X", 9.0f), Joint(0, "B", 9.6f), Joint(0, "C", 9.4f)};
    m_grid.Load(m_app.m_vecZJTable);
    m_grid.RemoveGridRow(0);
    m_app.m_vecZJTable = m_grid.Calculate(50.0f, 10.0f); // B: 59.60/69.60, C: 69.00/79.00
    ASSERT_EQ(m_app.m_vecZJTable.size(), 2u);

    m_grid.Mark({1}, 1, m_app.m_vecZJTable); // grid row 1 shows B, table row 0
    EXPECT_EQ(m_app.m_vecZJTable[0].Flag, 1);
    EXPECT_EQ(m_app.m_vecZJTable[1].Flag, 0);

    // Kelly down at C's depth: the tracking takes C alone, the first waiting row.
    m_app.m_depthState.BlockHeight = 9.0f;
    m_app.m_depthState.BitDepth = 70.0f;
    m_engine.AddNextJoint();
    EXPECT_EQ(m_app.m_vecZJTable[1].Flag, 1);
    EXPECT_FLOAT_EQ(m_app.m_depthState.JointLength, 9.4f);
}

TEST_F(ZJTableMarks, RowsInsertedSinceTheLastSaveMarkNothing)
{
    m_app.m_vecZJTable = {Joint(0, "A1", 9.5f)};
    m_grid.Load(m_app.m_vecZJTable);
    m_grid.AddEmptyRow();
    m_grid.Mark({0, 1}, 2, m_app.m_vecZJTable);
    EXPECT_EQ(m_app.m_vecZJTable[0].Flag, 2);
    EXPECT_EQ(m_grid.Text(1, ZJTableModel::kState), QString());
}

TEST_F(ZJTableMarks, DoubleClickTogglesInvalidInTheGridAndTheTableRow)
{
    m_app.m_vecZJTable = {Joint(1, "A1", 9.5f), Joint(2, "A2", 9.6f)};
    m_grid.Load(m_app.m_vecZJTable);
    m_grid.ToggleInvalid(0, m_app.m_vecZJTable);
    m_grid.ToggleInvalid(1, m_app.m_vecZJTable);
    EXPECT_EQ(m_grid.Text(0, ZJTableModel::kState), QStringLiteral("×"));
    EXPECT_EQ(m_grid.Text(1, ZJTableModel::kState), QString());
    EXPECT_EQ(m_app.m_vecZJTable[0].Flag, 2);
    EXPECT_EQ(m_app.m_vecZJTable[1].Flag, 0);
}

TEST(ZJDataFile, LongJointNumbersAreCutOnACharacterBoundaryTo19Bytes)
{
    struct Case {
        const char* number;
        const char* stored;
    } cases[] = {
        {"钻杆一二三四五六七八", "钻杆一二三四五六七"},  // 20 bytes: the last character goes whole
        {"AB钻杆一二三四五六七八", "AB钻杆一二三四五六"}, // a character across byte 19 goes whole
        {"ABCDEFGHIJKLMNOPQRSTUV", "ABCDEFGHIJKLMNOPQRS"},
        {"钻杆1号", "钻杆1号"},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes =
            SideRecords::EncodeDrillToolTable({Joint(1, c.number, 9.5f, 59.5f, 69.5f)}, 50.0f, 0.5f);
        ASSERT_EQ(bytes.size(), 12u + 36u) << c.number;
        EXPECT_EQ(bytes[12 + 19], 0) << c.number; // always NUL-terminated
        std::vector<ZJTableCell> rows;
        float bha = 0.0f;
        float tolerance = 0.0f;
        SideRecords::ParseDrillToolTable(bytes, rows, bha, tolerance);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].DrillNumber, QString::fromUtf8(c.stored)) << c.number;
        EXPECT_EQ(rows[0].Flag, 1);
    }
}

} // namespace
