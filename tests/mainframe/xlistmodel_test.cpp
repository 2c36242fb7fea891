// The extended list's cell records: defaults, colours at insert, texts kept,
// out-of-range calls, check-box rules with the header image, combo and
// progress attributes.
#include "mainframe/xlistmodel.h"

#include <functional>
#include <utility>
#include <gtest/gtest.h>

namespace
{

// Distinct colours let each check tell which source a cell's colour came from. kWinText and
// kWinBack are the list defaults that ThreeColumns sets.
constexpr XListColour kRed = 0xFF0000, kGreyBack = 0xEBE9E7, kWinText = 0x101010, kWinBack = 0xFAFAFA;

// Builds three left-aligned columns c0..c2 and rows whose column 0 text is the row number. The
// rows are inserted with kXListDefaultColour, so every cell resolves to kWinText on kWinBack.
XListData ThreeColumns(int rows)
{
    XListData d;
    d.SetDefaultColours(kWinText, kWinBack);
    for (int c = 0; c < 3; ++c)
        d.InsertColumn(c, QStringLiteral("c%1").arg(c), XListAlign::Left);
    for (int r = 0; r < rows; ++r)
        d.InsertRow(r, QString::number(r), kXListDefaultColour, kXListDefaultColour);
    return d;
}

// A million rows, two cells made a row: the list keeps none of them.
class Numbers final : public XListRowSource
{
  public:
    int RowCount() const override { return 1000000; }
    // Text is row*10+col, so row 999999, column 2 reads "9999992".
    QString Text(int row, int col) const override { return QString::number(row * 10 + col); }
    // Odd rows report kRed and even rows the default colour, which the list resolves to its own
    // default text colour.
    XListColour TextColour(int row) const override { return row % 2 ? kRed : kXListDefaultColour; }
    XListColour BackColour(int) const override { return kXListDefaultColour; }
};

// Once a source is set, row count and texts come from it and the two rows stored before are
// dropped. Out-of-range rows and columns read empty.
TEST(XListData, RowsOfASourceAreMadeWhenReadAndTakeNoAttributes)
{
    XListData d = ThreeColumns(2);
    Numbers source;
    d.SetRowSource(&source);
    EXPECT_EQ(d.RowCount(), 1000000);
    EXPECT_EQ(d.Text(999999, 2), QStringLiteral("9999992"));
    EXPECT_EQ(d.Text(1000000, 0), QString());
    EXPECT_EQ(d.Text(5, 3), QString()) << "no such column";
    // The non-const Cell gives nullptr because a source row has no stored record to change.
    EXPECT_EQ(d.Cell(7, 1), nullptr) << "no cell to change";
    // std::as_const picks the const overload, which builds a cell on read from the source's text
    // and colours. A default back colour resolves to kWinBack.
    const XListCell* cell = std::as_const(d).Cell(7, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text, QStringLiteral("71"));
    EXPECT_EQ(cell->textColour, kRed);
    EXPECT_EQ(cell->backColour, kWinBack);
    // Row 8 is even, so its default colour resolves to the list's kWinText.
    EXPECT_EQ(std::as_const(d).Cell(8, 0)->textColour, kWinText);
    EXPECT_EQ(d.IsRowEnabled(8), 1);
    // Changes go through the source, not the list.
    EXPECT_FALSE(d.SetText(3, 0, QStringLiteral("x")));
    EXPECT_FALSE(d.SetCheck(3, 0, 1));
    EXPECT_FALSE(d.SetBold(3, 0, 1));
    EXPECT_EQ(d.InsertRow(0, QStringLiteral("x"), kRed, kRed), -1);
    EXPECT_FALSE(d.DeleteRow(0));
    EXPECT_EQ(d.Text(3, 0), QStringLiteral("30"));

    // Clearing the source leaves an empty list, and stored rows can be inserted again.
    d.SetRowSource(nullptr);
    EXPECT_EQ(d.RowCount(), 0) << "the rows kept before are gone";
    EXPECT_EQ(d.InsertRow(0, QStringLiteral("x"), kRed, kRed), 0);
}

// Every cell of a freshly inserted row starts enabled and unchecked-free. Check -1 means no check
// box and image -1 means none. Combo rows default to 10, progress is off with its text shown, and
// the colours are the list defaults.
TEST(XListData, NewCellsCarryTheDefaults)
{
    XListData d = ThreeColumns(1);
    for (int col = 0; col < 3; ++col) {
        const XListCell& c = *d.Cell(0, col);
        EXPECT_EQ(c.enabled, 1);
        EXPECT_EQ(c.bold, 0);
        EXPECT_EQ(c.image, -1);
        EXPECT_TRUE(c.toolTip.isEmpty());
        EXPECT_EQ(c.combo, 0);
        EXPECT_EQ(c.comboOpen, 0);
        EXPECT_EQ(c.comboStrings, nullptr);
        EXPECT_EQ(c.comboRows, 10);
        EXPECT_EQ(c.comboInitial, 0);
        EXPECT_EQ(c.textColour, kWinText);
        EXPECT_EQ(c.backColour, kWinBack);
        EXPECT_EQ(c.progress, 0);
        EXPECT_EQ(c.progressPercent, 0);
        EXPECT_TRUE(c.progressFormat.isEmpty());
        EXPECT_EQ(c.progressShowText, 1);
        EXPECT_EQ(c.check, -1);
        EXPECT_EQ(c.rowData, 0u);
    }
}

// Only column 0 takes the colours passed to InsertRow; the other cells of the row take the list
// defaults.
TEST(XListData, ColumnZeroTakesTheInsertColoursTheOthersTheDefaults)
{
    XListData d = ThreeColumns(0);
    EXPECT_EQ(d.InsertRow(0, QStringLiteral("a"), kRed, kGreyBack), 0);
    EXPECT_EQ(d.Cell(0, 0)->textColour, kRed);
    EXPECT_EQ(d.Cell(0, 0)->backColour, kGreyBack);
    for (int col : {1, 2}) {
        EXPECT_EQ(d.Cell(0, col)->textColour, kWinText);
        EXPECT_EQ(d.Cell(0, col)->backColour, kWinBack);
    }
    // Past the end appends; before the start fails and makes no row.
    EXPECT_EQ(d.InsertRow(99, QStringLiteral("b"), kRed, kRed), 1);
    // A negative index is refused with -1, so the row count stays at the two made above.
    EXPECT_EQ(d.InsertRow(-1, QStringLiteral("c"), kRed, kRed), -1);
    EXPECT_EQ(d.RowCount(), 2);
}

// A null QString leaves the text as it was while the colours are still applied.
// kXListDefaultColour resolves to kWinText rather than being stored as is.
TEST(XListData, NullTextKeepsTheTextAndMinusOneMeansTheDefault)
{
    XListData d = ThreeColumns(1);
    ASSERT_TRUE(d.SetTextAndColours(0, 1, QStringLiteral("x"), kRed, kGreyBack));
    ASSERT_TRUE(d.SetTextAndColours(0, 1, QString(), kXListDefaultColour, kRed));
    EXPECT_EQ(d.Text(0, 1), QStringLiteral("x"));
    EXPECT_EQ(d.Cell(0, 1)->textColour, kWinText);
    EXPECT_EQ(d.Cell(0, 1)->backColour, kRed);
    // An empty, not null, text clears it.
    ASSERT_TRUE(d.SetText(0, 1, QStringLiteral("")));
    EXPECT_EQ(d.Text(0, 1), QString());
}

// Each case runs on a fresh two-row list whose column 0 has header image 1. Row 2 and column 3
// equal the counts, so they are just past the end. Every setter returns false, every getter
// returns its empty value, and the grid and header image stay untouched.
TEST(XListData, OutOfRangeCallsChangeNothing)
{
    struct Case {
        int row, col;
    };
    const Case cases[] = {{-1, 0}, {2, 0}, {0, -1}, {0, 3}, {1000, 1000}};
    const QStringList strings{QStringLiteral("a")};
    for (const Case& c : cases) {
        XListData d = ThreeColumns(2);
        d.SetHeaderCheckImage(0, 1);
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
        EXPECT_FALSE(d.SetText(c.row, c.col, QStringLiteral("t")));
        EXPECT_FALSE(d.SetTextAndColours(c.row, c.col, QStringLiteral("t"), kRed, kRed));
        EXPECT_EQ(d.Text(c.row, c.col), QString());
        EXPECT_FALSE(d.SetBold(c.row, c.col, 1));
        EXPECT_EQ(d.IsBold(c.row, c.col), 0);
        EXPECT_FALSE(d.SetImage(c.row, c.col, 2));
        EXPECT_FALSE(d.SetCheck(c.row, c.col, 1));
        EXPECT_EQ(d.Check(c.row, c.col), -1);
        EXPECT_FALSE(d.ClickCheck(c.row, c.col));
        EXPECT_FALSE(d.SetCombo(c.row, c.col, 1, &strings, 3, 0));
        EXPECT_FALSE(d.ShowProgress(c.row, c.col, 1, QString()));
        EXPECT_FALSE(d.HideProgress(c.row, c.col));
        EXPECT_FALSE(d.SetProgressPercent(c.row, c.col, 5));
        EXPECT_FALSE(d.SetToolTip(c.row, c.col, QStringLiteral("t")));
        EXPECT_EQ(d.ToolTip(c.row, c.col), QString());
        // Nothing was written anywhere.
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 3; ++col) {
                EXPECT_EQ(d.Text(r, col), col == 0 ? QString::number(r) : QString());
                EXPECT_EQ(d.Check(r, col), -1);
            }
        EXPECT_EQ(d.HeaderCheckImage(0), 1);
    }
    // Row-only and column-only calls are refused the same way, and the list keeps its two rows.
    XListData d = ThreeColumns(2);
    for (int row : {-1, 2}) {
        EXPECT_FALSE(d.EnableRow(row, 0));
        EXPECT_EQ(d.IsRowEnabled(row), 0);
        EXPECT_FALSE(d.SetRowData(row, 7));
        EXPECT_EQ(d.RowData(row), 0u);
        EXPECT_FALSE(d.DeleteRow(row));
    }
    for (int col : {-1, 3}) {
        EXPECT_EQ(d.HeaderCheckImage(col), -1);
        EXPECT_FALSE(d.SetHeaderCheckImage(col, 1));
        EXPECT_TRUE(d.ColumnClick(col).empty());
        EXPECT_EQ(d.CountChecked(col), 0);
    }
    EXPECT_EQ(d.RowCount(), 2);
}

// Column 1's header image stays 1 while any of its check boxes is clear. It turns to 2 when the
// third of three is checked and goes back to 1 when one is cleared.
TEST(XListData, LastCheckTurnsTheHeaderImageToChecked)
{
    XListData d = ThreeColumns(3);
    for (int r = 0; r < 3; ++r)
        d.SetCheck(r, 1, 0);
    d.SetHeaderCheckImage(1, 1);
    d.SetHeaderCheckImage(2, 0); // a column without header image stays so
    EXPECT_TRUE(d.ClickCheck(0, 1));
    EXPECT_TRUE(d.ClickCheck(1, 1));
    EXPECT_EQ(d.HeaderCheckImage(1), 1);
    EXPECT_TRUE(d.ClickCheck(2, 1));
    EXPECT_EQ(d.CountChecked(1), 3);
    EXPECT_EQ(d.HeaderCheckImage(1), 2);
    EXPECT_TRUE(d.ClickCheck(1, 1)); // unchecking one goes back to 1
    EXPECT_EQ(d.HeaderCheckImage(1), 1);
    // No check box, or a disabled row: the click changes nothing.
    EXPECT_FALSE(d.ClickCheck(0, 2));
    d.EnableRow(1, 0);
    // A disabled row refuses the click, and its check stays 0.
    EXPECT_FALSE(d.ClickCheck(1, 1));
    EXPECT_EQ(d.Check(1, 1), 0);
    EXPECT_EQ(d.HeaderCheckImage(2), 0);
}

// With header image 1, a header click sets every check box in the column to 1 and the image to 2.
// With image 2, it clears them and sets the image to 1. It returns the rows it changed; row 2,
// with no check box, is neither changed nor returned.
TEST(XListData, ColumnClickFlipsTheHeaderAndEveryCheckBox)
{
    struct Case {
        int imageBefore, imageAfter, checkAfter;
    };
    const Case cases[] = {{1, 2, 1}, {2, 1, 0}};
    for (const Case& c : cases) {
        XListData d = ThreeColumns(3);
        d.SetCheck(0, 1, 1);
        d.SetCheck(1, 1, 0); // row 2 has no check box and keeps none
        d.SetHeaderCheckImage(1, c.imageBefore);
        EXPECT_EQ(d.ColumnClick(1), (std::vector<int>{0, 1}));
        EXPECT_EQ(d.HeaderCheckImage(1), c.imageAfter);
        EXPECT_EQ(d.Check(0, 1), c.checkAfter);
        EXPECT_EQ(d.Check(1, 1), c.checkAfter);
        EXPECT_EQ(d.Check(2, 1), -1);
    }
    XListData d = ThreeColumns(1);
    d.SetCheck(0, 1, 0);
    // A column whose header image was never set ignores the click and leaves its boxes as they
    // were.
    EXPECT_TRUE(d.ColumnClick(1).empty()); // no header image: nothing
    EXPECT_EQ(d.Check(0, 1), 0);
}

TEST(XListData, ComboTakesTheInitialStringOrTheFirst)
{
    const QStringList strings{QStringLiteral("one"), QStringLiteral("two")};
    struct Case {
        int rows, initial, wantRows, wantInitial;
        const char* text;
    };
    // A row count of 0 becomes 1. An initial index outside the strings (2 or -1) falls back to 0,
    // and the cell text becomes the chosen string.
    const Case cases[] = {{5, 1, 5, 1, "two"}, {0, 2, 1, 0, "one"}, {3, -1, 3, 0, "one"}};
    for (const Case& c : cases) {
        XListData d = ThreeColumns(1);
        ASSERT_TRUE(d.SetCombo(0, 2, 1, &strings, c.rows, c.initial));
        EXPECT_EQ(d.Cell(0, 2)->comboRows, c.wantRows);
        EXPECT_EQ(d.Cell(0, 2)->comboInitial, c.wantInitial);
        EXPECT_EQ(d.Text(0, 2), QString::fromLatin1(c.text));
    }
}

// ShowProgress resets the percent, so the 40 set earlier is dropped. Its third argument 0 turns
// progressShowText off. Percents are clamped to 0..100, and HideProgress zeroes both progress and
// percent.
TEST(XListData, ProgressShowsHidesAndKeepsThePercentInRange)
{
    XListData d = ThreeColumns(1);
    d.SetProgressPercent(0, 1, 40);
    ASSERT_TRUE(d.ShowProgress(0, 1, 0, QStringLiteral("%d done")));
    EXPECT_EQ(d.Cell(0, 1)->progress, 1);
    EXPECT_EQ(d.Cell(0, 1)->progressPercent, 0);
    EXPECT_EQ(d.Cell(0, 1)->progressShowText, 0);
    d.SetProgressPercent(0, 1, 150);
    EXPECT_EQ(d.Cell(0, 1)->progressPercent, 100);
    d.SetProgressPercent(0, 1, -3);
    EXPECT_EQ(d.Cell(0, 1)->progressPercent, 0);
    d.SetProgressPercent(0, 1, 60);
    ASSERT_TRUE(d.HideProgress(0, 1));
    EXPECT_EQ(d.Cell(0, 1)->progress, 0);
    EXPECT_EQ(d.Cell(0, 1)->progressPercent, 0);
}

TEST(XListData, ProgressTextFormats)
{
    struct Case {
        const char* format;
        int percent;
        const char* want;
    };
    // An empty format gives "N%". The first %d takes the percent, honouring width and the '-' and
    // '0' flags, and %% becomes %. Other conversions and any second %d are copied literally.
    const Case cases[] = {
        {"", 42, "42%"},
        {"%d%%", 7, "7%"},
        {"%d of 100", 100, "100 of 100"},
        {"[%3d]", 5, "[  5]"},
        {"[%-3d]", 5, "[5  ]"},
        {"%03d", 5, "005"},
        {"%s %d", 9, "%s 9"},
        {"%d %d", 1, "1 %d"},
        {"%n%%", 3, "%n%"},
        {"no number", 3, "no number"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatProgressText(QString::fromLatin1(c.format), c.percent), QString::fromLatin1(c.want))
            << c.format;
}

// Row data and the enabled flag move with their row, so deleting row 0 brings row 1's values to
// index 0. ClearToolTips empties every cell's tip.
TEST(XListData, RowStateStaysWithColumnZero)
{
    XListData d = ThreeColumns(2);
    EXPECT_TRUE(d.SetRowData(1, 0xDEADBEEF));
    EXPECT_TRUE(d.EnableRow(1, 0));
    d.SetToolTip(0, 2, QStringLiteral("tip"));
    d.ClearToolTips();
    EXPECT_EQ(d.ToolTip(0, 2), QString());
    EXPECT_TRUE(d.DeleteRow(0));
    EXPECT_EQ(d.RowData(0), 0xDEADBEEFu);
    EXPECT_EQ(d.IsRowEnabled(0), 0);
    // A column added later gives every row a record for it.
    EXPECT_EQ(d.InsertColumn(3, QStringLiteral("c3"), XListAlign::Right), 3);
    ASSERT_NE(d.Cell(0, 3), nullptr);
    EXPECT_EQ(d.Cell(0, 3)->backColour, kWinBack);
}

} // namespace

namespace
{

// XListMenuId maps 1 to menu 218 and both 0 and 2 to 219. In each menu, entries with id 0 carry no
// text in either language, and every other entry has both. Menu 218 has 18 commands, 219 has one,
// and an unknown id such as 220 gives no entries.
TEST(XListMenu, AllRowsViewChoosesMenu218ElseMenu219)
{
    struct Case {
        int allRows, menu, commands;
        const char *firstZh, *firstEn;
    };
    const Case cases[] = {
        {1, 218, 18, "将选中行标记为无效", "Mark Selected Rows Invalid"},
        {0, 219, 1, "显示全部数据", "Show All Data"},
        {2, 219, 1, "显示全部数据", "Show All Data"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(XListMenuId(c.allRows), c.menu);
        const auto& entries = XListMenuEntries(c.menu);
        int commands = 0;
        for (const XListMenuEntry& e : entries) {
            // Only entries with a nonzero id count as commands.
            commands += e.id != 0;
            EXPECT_EQ(e.id == 0, e.text.zh.isEmpty());
            EXPECT_EQ(e.text.zh.isEmpty(), e.text.en.isEmpty());
        }
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(entries.front().text,
                  (BilingualText{QString::fromUtf8(c.firstZh), QString::fromUtf8(c.firstEn)}));
    }
    EXPECT_EQ(XListMenuTitle(218).zh, QStringLiteral("Gamma 数据菜单"));
    EXPECT_EQ(XListMenuTitle(219).zh, QStringLiteral("显示"));
    EXPECT_TRUE(XListMenuEntries(220).empty());
}

} // namespace
