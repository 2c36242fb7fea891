// A legacy .xls is read by a child process that sends a sheet's rows as it reads
// them: sheets are read one after another from one opening, and a sink that
// stops, or a reader given up on, ends the read.
#include "store/spreadsheetsource.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// The fixture path is built from the source directory given at compile time, so the tests find the
// checked-in workbook from any working directory.
const QString kFixture = QStringLiteral(HXMWD_SOURCE_DIR "/tests/store/fixtures/legacy.xls");

// Holds what one ReadSheet call gave: its result, the row number of each row the sink received,
// and the text of that row's first cell, or an empty string for a row with no cells.
struct SheetRead {
    bool ok = false;
    std::vector<std::uint32_t> rows;
    std::vector<std::string> firstCells;
};

// Finds the sheet by name, then reads it through a sink that records each row and returns false
// once it holds stopAfter rows. For example, with stopAfter 1 the first row makes the size 1, and
// 1 < 1 is false, so the read ends. With the default SIZE_MAX the sink never stops.
SheetRead ReadRows(SpreadSheetSource& source, const QString& sheet, std::size_t stopAfter = SIZE_MAX)
{
    SheetRead read;
    const int index = source.FindSheet(sheet);
    // EXPECT rather than ASSERT, because ASSERT macros may only be used in functions that return
    // void.
    EXPECT_GE(index, 0);
    read.ok = source.ReadSheet(static_cast<std::size_t>(index),
                               [&](std::uint32_t row, const std::vector<SheetCell>& cells) {
                                   read.rows.push_back(row);
                                   read.firstCells.push_back(cells.empty() ? std::string() : cells.front().text);
                                   return read.rows.size() < stopAfter;
                               });
    return read;
}

TEST(LegacySource, SheetsAreReadInTurnFromOneOpening)
{
    SpreadSheetSource source;
    ASSERT_EQ(source.Open(kFixture), SpreadSheetSource::Status::Opened);
    // Both passes read the same two sheets from the one opening, so each sheet is read again after
    // the other one.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const SheetRead drill = ReadRows(source, QStringLiteral("DrillTable"));
        EXPECT_TRUE(drill.ok);
        EXPECT_EQ(drill.rows, (std::vector<std::uint32_t>{0, 1}));
        EXPECT_EQ(drill.firstCells, (std::vector<std::string>{"Flag", "1"}));
        const SheetRead gamma = ReadRows(source, QStringLiteral("gamma解码数据"));
        EXPECT_TRUE(gamma.ok);
        // Rows arrive with their numbers in the sheet, so a row the reader does not send (here 3)
        // leaves a gap.
        EXPECT_EQ(gamma.rows, (std::vector<std::uint32_t>{0, 1, 2, 4}));
    }
}

TEST(LegacySource, ASinkThatStopsEndsTheRead)
{
    SpreadSheetSource source;
    ASSERT_EQ(source.Open(kFixture), SpreadSheetSource::Status::Opened);
    const SheetRead stopped = ReadRows(source, QStringLiteral("gamma解码数据"), 1);
    // A sink that returns false makes ReadSheet return false, even though the rows up to then were
    // delivered.
    EXPECT_FALSE(stopped.ok);
    EXPECT_EQ(stopped.rows.size(), 1u);
    EXPECT_EQ(source.Reason(), (BilingualText{QStringLiteral("读取已停止"), QStringLiteral("reading stopped")}));
}

TEST(LegacySource, AReadGivenUpOnWhileTheReaderWorksIsSaidStopped)
{
    SpreadSheetSource source;
    // The callback says to give up from the start, so Open itself fails as Unreadable and gives
    // the same stopped reason that a stopping sink gives.
    const ReadProgress givenUp({}, [] { return true; });
    EXPECT_EQ(source.Open(kFixture, givenUp), SpreadSheetSource::Status::Unreadable);
    EXPECT_EQ(source.Reason(), (BilingualText{QStringLiteral("读取已停止"), QStringLiteral("reading stopped")}));
}

} // namespace
