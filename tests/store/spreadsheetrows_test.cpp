// The rows of a sheet being read say why a row cannot be given back in the
// engineer's language: no English inside a Chinese sentence.
#include "store/spreadsheetrows.h"

#include <gtest/gtest.h>

namespace {

bool HasLatinLetter(const QString& text)
{
    for (const QChar c : text)
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return true;
    return false;
}

TEST(SpreadSheetRows, ARowThatIsNotThereIsRefusedWithWordsInBothLanguages)
{
    SpreadSheetRows rows;
    rows.BeginRow();
    rows.AddCell(0, std::string_view("1"));
    ASSERT_TRUE(rows.Append());
    std::vector<SheetRowCell> cells;
    ASSERT_TRUE(rows.Read(0, cells));
    for (const long index : {-1L, 1L, 1000L}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(rows.Read(index, cells));
        EXPECT_EQ(rows.Error().en, QStringLiteral("no such row"));
        EXPECT_FALSE(rows.Error().zh.isEmpty());
        EXPECT_FALSE(HasLatinLetter(rows.Error().zh)) << rows.Error().zh.toStdString();
    }
}

} // namespace
