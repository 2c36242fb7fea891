// The libraries' English said in the engineer's words: SQLite's result codes (the
// errno behind one first) and the workbook reader's reasons, never English inside
// a Chinese sentence.
#include "store/librarywords.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace
{

// Each case pairs a SQLite result code with an errno, where 0 means none. A nonzero errno chooses
// the words in place of the code's own: CANTOPEN with ENOSPC says the disk is full and with EIO
// says an I/O error, and IOERR with ENOSPC also says the disk is full.
TEST(LibraryWords, SqliteCodesAreSaidInBothLanguages)
{
    const struct {
        const char* what;
        int code;
        int error;
        const char* zh;
        const char* en;
    } cases[] = {
        {"busy", SQLITE_BUSY, 0, "被其他程序占用", "in use by another program"},
        {"locked", SQLITE_LOCKED, 0, "被其他程序占用", "in use by another program"},
        {"I/O error", SQLITE_IOERR, 0, "磁盘读写错误", "an input/output error of the disk"},
        {"read-only", SQLITE_READONLY, 0, "只读或没有写入权限", "read-only, or no permission to write"},
        {"cannot open", SQLITE_CANTOPEN, 0, "无法打开数据库文件", "the database file can not be opened"},
        {"cannot open: the disk is full", SQLITE_CANTOPEN, ENOSPC, "磁盘已满", "the disk is full"},
        {"cannot open: EIO", SQLITE_CANTOPEN, EIO, "磁盘读写错误", "an input/output error of the disk"},
        {"I/O error: the disk is full", SQLITE_IOERR, ENOSPC, "磁盘已满", "the disk is full"},
        {"full", SQLITE_FULL, 0, "磁盘已满", "the disk is full"},
        {"not a database", SQLITE_NOTADB, 0, "不是数据库文件", "it is not a database file"},
        {"damaged", SQLITE_CORRUPT, 0, "数据库文件已损坏", "the database file is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<BilingualText> words = SqliteResultWords(c.code, c.error);
        ASSERT_TRUE(words);
        EXPECT_EQ(words->zh.toStdString(), c.zh);
        EXPECT_EQ(words->en.toStdString(), c.en);
    }
    // SQLITE_OK gives an empty optional, so success has no words to show.
    EXPECT_FALSE(SqliteResultWords(SQLITE_OK, 0));
    EXPECT_TRUE(IsSqliteBusy(SQLITE_BUSY));
    EXPECT_TRUE(IsSqliteBusy(SQLITE_LOCKED));
    // An I/O error is not counted as busy, even though it can also fail a write.
    EXPECT_FALSE(IsSqliteBusy(SQLITE_IOERR));
}

// Texts that name something, such as a table, a part, a sheet or lists of columns, carry that name
// into both languages. The Chinese side wraps it in full-width quotes or parentheses, and some
// English is reworded, for example "missing" becomes "is missing" and the column message says
// "not" instead of "expected".
TEST(LibraryWords, TextsOfTheLibrariesAreSaidWithWhatTheyName)
{
    const struct {
        const char* text;
        const char* zh;
        const char* en;
    } cases[] = {
        {"database is locked", "被其他程序占用", "in use by another program"},
        {"disk I/O error", "磁盘读写错误", "an input/output error of the disk"},
        {"attempt to write a readonly database", "只读或没有写入权限", "read-only, or no permission to write"},
        {"unable to open database file", "无法打开数据库文件", "the database file can not be opened"},
        {"no such table: Gamma", "没有表Gamma", "there is no table Gamma"},
        {"an end tag does not match its start", "结束标记与开始标记不匹配", "an end tag does not match its start"},
        {"part xl/worksheets/sheet1.xml is damaged", "部件xl/worksheets/sheet1.xml已损坏",
         "part xl/worksheets/sheet1.xml is damaged"},
        {"part xl/workbook.xml missing", "缺少部件xl/workbook.xml", "part xl/workbook.xml is missing"},
        {"shared strings: a malformed tag", "共享字符串：标记格式不正确", "shared strings: a tag is malformed"},
        {"Table Gamma has columns (Time, Depth), expected (Time, Depth, Cnt)",
         "表Gamma的列为（Time, Depth），应为（Time, Depth, Cnt）",
         "table Gamma has the columns (Time, Depth), not (Time, Depth, Cnt)"},
        {"a chart or dialog sheet is named \"Chart1\"", "有名为“Chart1”的图表工作表或对话框工作表",
         "a chart or dialog sheet is named \"Chart1\""},
        {"String exceeds Excel's limit of 32,767 characters.", "单元格的文字超过32,767个字符的上限",
         "a cell's text exceeds the limit of 32,767 characters"},
        // A text the table does not hold stands as it is, in both.
        {"something else", "something else", "something else"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The texts are byte strings holding UTF-8, so they are turned into QString before the
        // lookup, as the library texts would be.
        const BilingualText words = LibraryWords(QString::fromUtf8(c.text));
        EXPECT_EQ(words.zh.toStdString(), c.zh);
        EXPECT_EQ(words.en.toStdString(), c.en);
    }
}

} // namespace
