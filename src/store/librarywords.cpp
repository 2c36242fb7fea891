/*
 * Turns the English texts of SQLite and of the workbook reader and writer into bilingual text by
 * matching them against one table of sentences. Each table sentence becomes an anchored pattern
 * whose %N placeholders capture the parts it names. A match fills the entry's Chinese and English
 * sentences with those parts, each part translated again in turn. SqliteResultWords feeds this
 * lookup with sqlite3_errstr of a primary code, preferring the errno's words when there are any.
 */
#include "store/librarywords.h"

#include "base/binaryfile.h"

#include <QRegularExpression>
#include <cerrno>
#include <sqlite3.h>

namespace
{
// text is matched against a library's message; zh and en hold the same %N numbers, and each
// receives the translated part captured at that %N in text.
struct LibraryText {
    const char* text; // the library's words; %1 stands for a part or reason it names
    const char* zh;
    const char* en;
};
// The words SQLite (sqlite3_errstr of a primary code) and the workbook reader give.
constexpr LibraryText kLibraryWords[] = {
    // SQLite
    {"database is locked", "被其他程序占用", "in use by another program"},
    {"database table is locked", "被其他程序占用", "in use by another program"},
    {"disk I/O error", "磁盘读写错误", "an input/output error of the disk"},
    {"attempt to write a readonly database", "只读或没有写入权限", "read-only, or no permission to write"},
    {"unable to open database file", "无法打开数据库文件", "the database file can not be opened"},
    {"database or disk is full", "磁盘已满", "the disk is full"},
    {"database disk image is malformed", "数据库文件已损坏", "the database file is damaged"},
    {"file is not a database", "不是数据库文件", "it is not a database file"},
    {"access permission denied", "只读或没有写入权限", "read-only, or no permission to write"},
    {"out of memory", "内存不足", "out of memory"},
    {"locking protocol", "文件锁出错", "the file could not be locked"},
    {"The database holds other tables (%1) and no table %2", "数据库中是其他的表（%1），没有表%2",
     "the database holds other tables (%1) and no table %2"},
    {"Table %1 has columns (%2), expected (%3)", "表%1的列为（%2），应为（%3）",
     "table %1 has the columns (%2), not (%3)"},
    {"no such table: %1", "没有表%1", "there is no table %1"},
    {"The database driver gives no SQLite handle", "数据库驱动程序没有给出SQLite句柄",
     "the database driver gives no SQLite handle"},
    // The workbook reader
    {"part %1 missing", "缺少部件%1", "part %1 is missing"},
    {"part %1 is damaged", "部件%1已损坏", "part %1 is damaged"},
    {"shared strings: %1", "共享字符串：%1", "shared strings: %1"},
    {"no workbook part", "缺少工作簿部件", "there is no workbook part"},
    {"workbook part is not well-formed", "工作簿部件格式不正确", "the workbook part is not well-formed"},
    {"reading stopped", "读取已停止", "reading stopped"},
    {"the part ends early", "部件提前结束", "a part ends early"},
    {"an end tag does not match its start", "结束标记与开始标记不匹配", "an end tag does not match its start"},
    {"an end tag without its start", "结束标记没有对应的开始标记", "an end tag has no start"},
    {"elements nested too deep", "元素嵌套过深", "elements are nested too deep"},
    {"a malformed tag", "标记格式不正确", "a tag is malformed"},
    {"a tag longer than 64 KiB", "标记超过64 KiB", "a tag is longer than 64 KiB"},
    {"a name longer than 1 KiB", "名称超过1 KiB", "a name is longer than 1 KiB"},
    {"a document type declaration", "含有文档类型声明", "it holds a document type declaration"},
    {"a malformed row number", "行号格式不正确", "a row number is malformed"},
    {"a row beyond the last row of a sheet", "行超出工作表的最后一行", "a row lies beyond the last row of a sheet"},
    {"rows out of order", "行的顺序不正确", "rows are out of order"},
    {"a malformed cell reference", "单元格引用格式不正确", "a cell reference is malformed"},
    {"cells out of order", "单元格的顺序不正确", "cells are out of order"},
    {"a cell beyond the last column of a sheet", "单元格超出工作表的最后一列",
     "a cell lies beyond the last column of a sheet"},
    {"a malformed cell", "单元格格式不正确", "a cell is malformed"},
    {"a cell holds more than 32,767 characters", "单元格超过32,767个字符", "a cell holds more than 32,767 characters"},
    {"a string holds more than 32,767 characters", "字符串超过32,767个字符",
     "a string holds more than 32,767 characters"},
    {"a row holds more than 16 MiB of text", "一行的文字超过16 MiB", "a row holds more than 16 MiB of text"},
    // The workbook writer: why a sheet cannot be written into a workbook without changing the rest
    {"String exceeds Excel's limit of 32,767 characters.", "单元格的文字超过32,767个字符的上限",
     "a cell's text exceeds the limit of 32,767 characters"},
    {"it is not a zip package", "它不是zip压缩包", "it is not a zip package"},
    {"its entry list is damaged", "它的条目列表已损坏", "its entry list is damaged"},
    {"it has encrypted entries", "它含有加密的条目", "it has encrypted entries"},
    {"a chart or dialog sheet is named \"%1\"", "有名为“%1”的图表工作表或对话框工作表",
     "a chart or dialog sheet is named \"%1\""},
    {"the part of the sheet \"%1\" is missing", "缺少工作表“%1”的部件", "the part of the sheet \"%1\" is missing"},
    {"its workbook, relationships or content types are missing", "缺少工作簿、关系或内容类型部件",
     "its workbook, relationships or content types are missing"},
    {"its workbook is not in the usual (transitional) format", "工作簿不是通常的（transitional）格式",
     "its workbook is not in the usual (transitional) format"},
    {"its workbook part is not well-formed", "工作簿部件格式不正确", "its workbook part is not well-formed"},
    {"its relationships or content types are missing or not well-formed", "关系或内容类型部件缺失或格式不正确",
     "its relationships or content types are missing or not well-formed"},
    {"its relationships cannot be edited", "无法修改其关系部件", "its relationships cannot be edited"},
    {"its content types cannot be edited", "无法修改其内容类型部件", "its content types cannot be edited"},
    {"its workbook has no sheet list", "工作簿没有工作表列表", "its workbook has no sheet list"},
    {"its sheet list cannot be edited", "无法修改其工作表列表", "its sheet list cannot be edited"},
};

// The table's text as a pattern: each %N takes what stands there.
QRegularExpression Pattern(const char* text)
{
    QStringList pieces = QString::fromUtf8(text).split(QRegularExpression(QStringLiteral("%\\d")));
    for (QString& piece : pieces)
        piece = QRegularExpression::escape(piece);
    // The anchors keep "a malformed cell" from matching "a malformed cell reference".
    return QRegularExpression(QLatin1Char('^') + pieces.join(QStringLiteral("(.*)")) + QLatin1Char('$'));
}

QString Filled(const char* words, const QStringList& parts)
{
    QString out = QString::fromUtf8(words);
    // Each arg call replaces the lowest-numbered %N left, so the parts land on %1, %2 and %3 in
    // the order they were captured; with no parts the words stay as they are.
    for (const QString& part : parts)
        out = out.arg(part);
    return out;
}
} // namespace

std::optional<BilingualText> LibraryWordsOf(const QString& text)
{
    // Entries are tried in table order, and the first whose pattern matches the whole text wins;
    // each entry's pattern is built anew on every call.
    for (const LibraryText& w : kLibraryWords) {
        const QRegularExpressionMatch m = Pattern(w.text).match(text);
        if (!m.hasMatch())
            continue;
        // What a sentence names may be the library's words again ("shared strings: ...").
        QStringList zh, en;
        // There is one capture per %N; "shared strings: part xl/sharedStrings.xml missing"
        // captures the inner sentence, which becomes "part xl/sharedStrings.xml is missing". Every
        // table sentence has words besides its %N, so each captured part is shorter than the text
        // and the recursion ends.
        for (int i = 1; i <= m.lastCapturedIndex(); ++i) {
            const BilingualText part = LibraryWords(m.captured(i));
            zh << part.zh;
            en << part.en;
        }
        return BilingualText{Filled(w.zh, zh), Filled(w.en, en)};
    }
    // nullopt marks a text that is not a table sentence; LibraryWords falls back instead.
    return std::nullopt;
}

BilingualText LibraryWords(const QString& text)
{
    // Captured parts come through here too, so an unknown part such as a file name stays unchanged
    // inside the filled sentence.
    return LibraryWordsOf(text).value_or(BilingualText::ChineseOnly(text));
}

bool IsSqliteBusy(int primaryCode)
{
    // The table gives the errstr texts of both codes, "database is locked" and "database table is
    // locked", the same words.
    return primaryCode == SQLITE_BUSY || primaryCode == SQLITE_LOCKED;
}

std::optional<BilingualText> SqliteResultWords(int primaryCode, int error)
{
    // The errno's words come first and win even when primaryCode is SQLITE_OK.
    if (const auto why = WriteErrorText(error))
        return why;
    if (primaryCode == SQLITE_OK)
        return std::nullopt;
    // sqlite3_errstr gives a code's fixed English text; SQLITE_FULL gives "database or disk is
    // full", read as "the disk is full", and a code whose text the table lacks gives nullopt.
    return LibraryWordsOf(QString::fromUtf8(sqlite3_errstr(primaryCode)));
}
