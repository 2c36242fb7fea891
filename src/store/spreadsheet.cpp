/*
 * Reads one sheet of a workbook, or a text file of separated rows, into a row store, lets callers
 * read, add and replace rows, and writes the rows back. The constructor picks the kind by
 * extension: ReadWorkbook takes rows from SpreadSheetSource, and ReadTextFile takes lines decoded
 * from GBK, each line stored whole and split only when read. After reading, the rows are sealed,
 * and CommitWorkbook writes the sealed rows (the sheet as read) as the backup sheet. AddRow and
 * AddHeaders commit after each change unless a transaction is open; Commit goes to CommitText or
 * CommitWorkbook. Failures are kept as a status with bilingual details, which GetOpenMessage and
 * GetCommitMessage turn into sentences, while m_strLastError holds a short English line.
 */
#include "store/spreadsheet.h"

#include "base/binaryfile.h"
#include "base/gbk.h"
#include "base/linkpath.h"
#include "base/messages_files.h"
#include "base/temporaryfiles.h"
#include "store/recordfile.h"
#include "store/spreadsheetsource.h"
#include "store/xlsxpackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Why a commit's write failed, in both languages: what stands at the path or the
// errno the write left (a full disk, the file-size limit), else only that it failed.
BilingualText WriteFailure(const QString& path, int error)
{
    // WriteReason gives nothing when neither what stands at the path nor the errno explains the
    // failure; then the generic pair is used.
    return WriteReason(path, error).value_or(BilingualText{QStringLiteral("写入失败"), QStringLiteral("write failed")});
}

// The temporary folder could not hold the new workbook's parts, as the imports
// say of a sheet's rows.
BilingualText TemporaryFolderFailure(int error)
{
    // The folder is named with native separators, so the message shows the path as the platform
    // writes it.
    const QString folder = QDir::toNativeSeparators(QDir::tempPath());
    const BilingualText text{QStringLiteral("临时文件夹%1无法存放工作簿的部件").arg(folder),
                             QStringLiteral("the temporary folder %1 cannot hold the workbook's parts").arg(folder)};
    // The errno's own words are added after a colon in each language only when WriteErrorText has
    // words for it; otherwise the plain sentence stands.
    const std::optional<BilingualText> why = WriteErrorText(error);
    return why ? BilingualText{text.zh + QStringLiteral("：") + why->zh, text.en + QStringLiteral(": ") + why->en}
               : text;
}

// A commit in a folder also removes what killed exports of other workbooks left there.
bool IsWorkbookName(const QString& name)
{
    // Case-insensitive, so "Report.XLSX" counts too; CommitWorkbook passes this test to
    // RemoveStaleTemporaries.
    return name.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
}

// The name of the sheet that CommitWorkbook adds, holding the rows as they were read, while
// m_bBackupPending is set.
const QString kBackupSheet = QStringLiteral("CSpreadSheetBackup");

// A read in progress says how far it got, and looks whether it is still wanted, every this many rows.
constexpr long kRowsBetweenLooks = 4096;

// A text sheet is written in pieces of about this many bytes.
constexpr std::size_t kTextWriteBytes = 1u << 20;

// Where a sheet's cells lie and how much XML they make, with the first cell
// too long for a sheet (if any): one pass over the rows before they are written.
struct RowsSurvey {
    // The span of every (row, column) that holds a cell.
    SheetExtent extent;
    // The sum of XlsxRowWriter::CellXmlBound over all cells, used to plan the sheet's XML before
    // writing it.
    std::uint64_t xmlBytes = 0;
    bool tooLong = false;
};

// Reads rows 0 to count-1 through `read`, which fills `cells` for one row. A failed read stops the
// pass with false and leaves `survey` partly filled.
template <class ReadFn>
bool SurveyRows(long count, std::vector<SheetRowCell>& cells, ReadFn&& read, RowsSurvey& survey)
{
    for (long r = 0; r < count; ++r) {
        if (!read(r, cells))
            return false;
        for (const SheetRowCell& c : cells) {
            survey.extent.Add(static_cast<std::uint32_t>(r), c.column);
            survey.xmlBytes += XlsxRowWriter::CellXmlBound(c.text.size());
            // The characters are counted only when the text's byte size is already over the limit,
            // so short cells skip the count.
            if (c.text.size() > kSheetMaxCellChars && SheetTextChars(c.text.data(), c.text.size()) > kSheetMaxCellChars)
                survey.tooLong = true;
        }
    }
    return true;
}

// The second pass over the same rows: the zero-based index r is given to the writer as the cell's
// row. The first read or cell the writer refuses stops the pass with false.
template <class ReadFn>
bool WriteRows(long count, std::vector<SheetRowCell>& cells, ReadFn&& read, XlsxRowWriter& writer)
{
    for (long r = 0; r < count; ++r) {
        if (!read(r, cells))
            return false;
        for (const SheetRowCell& c : cells)
            if (!writer.Cell(static_cast<std::uint32_t>(r), c.column, c.text))
                return false;
    }
    return true;
}

} // namespace

CSpreadSheet::CSpreadSheet(const QString& file, const QString& sheetOrSeparator, bool backup,
                           const ReadProgress& progress)
    : m_bBackup(backup), m_strFile(file)
{
    // Only the extension decides, so a file named .xls or .xlsx takes the workbook path whatever
    // it holds. Probe and Open judge the content later.
    m_bExcel = IsWorkbookFile(file);
    if (m_bExcel) {
        m_strSheet = sheetOrSeparator;
        m_strSeparator = QStringLiteral(",;.?");
        // The backup sheet is written with the first commit, so that only
        // reading a workbook never changes it.
        if (ReadWorkbook(progress) && m_bBackup && m_bExists)
            m_bBackupPending = true;
        // Set whatever the read's outcome, so that a row-0 ReadRow starts at the first row.
        m_nCurrentRow = 1;
    } else {
        m_strSeparator = sheetOrSeparator;
        if (ReadTextFile(progress) && m_bBackup && m_bExists) {
            // For example, "data.txt" is written again as "data.txt.bak" from the rows just read,
            // because CommitText writes to m_strFile.
            m_strFile = QStringLiteral("%1.bak").arg(file);
            // If the backup cannot be written, backups are turned off. The commit failure fields
            // stay set until the next Commit resets them.
            if (!CommitText())
                m_bBackup = false;
            // The path must be restored before any other commit, or later rows would go into the
            // .bak file.
            m_strFile = file;
        }
    }
    // Runs after either branch, including a refused read, whose rows have been cleared.
    m_aRows.Seal();
}

CSpreadSheet::~CSpreadSheet() = default;

// The test is case-insensitive and looks at the name only.
bool CSpreadSheet::IsWorkbookFile(const QString& file)
{
    return file.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive)
           || file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
}

// Any nonzero language gives English and 0 gives Chinese. Only the file's name is shown, not its
// folder.
QString CSpreadSheet::GetOpenMessage(int language) const
{
    const QString file = QFileInfo(m_strFile).fileName();
    switch (m_openStatus) {
    case OpenStatus::Opened:
        return {};
    case OpenStatus::NoFile:
        return language ? QStringLiteral("The file %1 does not exist.").arg(file)
                        : QStringLiteral("文件 %1 不存在！").arg(file);
    case OpenStatus::NoSheet:
        return language ? QStringLiteral("The workbook %1 has no sheet \"%2\".").arg(file, m_strSheet)
                        : QStringLiteral("文件 %1 中没有工作表“%2”！").arg(file, m_strSheet);
    case OpenStatus::Unreadable:
        // The whole sentence in m_openText wins when its Chinese part is not empty. Otherwise the
        // generic sentence quotes m_openDetail.
        if (!m_openText.zh.isEmpty())
            return m_openText.For(language);
        return language ? QStringLiteral("The file %1 cannot be read (%2).").arg(file, m_openDetail.en)
                        : QStringLiteral("无法读取文件 %1（%2）！").arg(file, m_openDetail.zh);
    }
    return {};
}

// Chooses the sentence from the failure the last Commit recorded; the same language rule as
// GetOpenMessage applies.
QString CSpreadSheet::GetCommitMessage(int language) const
{
    const QString file = QFileInfo(m_strFile).fileName();
    switch (m_commitFailure) {
    case CommitFailure::None:
        return {};
    case CommitFailure::Unreadable:
        return language ? QStringLiteral("The file %1 cannot be read, so the sheet \"%2\" was not written and the file "
                                         "is left as it was.")
                              .arg(file, m_strSheet)
                        : QStringLiteral("无法读取文件 %1，工作表“%2”未写入，文件保持原样！").arg(file, m_strSheet);
    case CommitFailure::Legacy:
        return language ? QStringLiteral("The file %1 is an old-format (.xls) workbook: writing the sheet \"%2\" into it "
                                         "would lose what its other sheets hold besides their values, so nothing was "
                                         "written. Export to a new .xlsx file instead.")
                              .arg(file, m_strSheet)
                        : QStringLiteral("文件 %1 是旧格式（.xls）工作簿，写入工作表“%2”会丢失其他工作表中数值以外的内容，"
                                         "未写入！请导出到新的 .xlsx 文件。")
                              .arg(file, m_strSheet);
    case CommitFailure::CannotEdit:
        return language ? QStringLiteral("The sheet \"%2\" cannot be written into %1 without changing its other sheets "
                                         "(%3), so nothing was written.")
                              .arg(file, m_strSheet, m_commitDetail.en)
                        : QStringLiteral("无法只改写文件 %1 中的工作表“%2”而不影响其他工作表（%3），未写入！")
                              .arg(file, m_strSheet, m_commitDetail.zh);
    case CommitFailure::WriteFailed:
        // A link that cannot be followed is the whole reason: the sentence names it.
        if (const auto link = UnfollowableLinkText(m_strFile))
            return link->For(language);
        // m_commitOverFile, noted at the start of Commit, tells whether a file stood at the path:
        // without one, nothing was made; with one, the old file remains.
        if (!m_commitOverFile)
            return language ? QStringLiteral("Writing the file %1 failed (%2); no file was made.")
                                  .arg(file, m_commitDetail.en)
                            : QStringLiteral("写入文件 %1 失败（%2），未生成文件！").arg(file, m_commitDetail.zh);
        return language ? QStringLiteral("Writing the file %1 failed (%2); the old file is left as it was.")
                              .arg(file, m_commitDetail.en)
                        : QStringLiteral("写入文件 %1 失败（%2），原文件保持原样！").arg(file, m_commitDetail.zh);
    }
    return {};
}

// Always returns false, so a reader can end with it.
bool CSpreadSheet::RefuseMissing()
{
    // A link that cannot be followed is said as what it is, not as a missing file.
    if (std::optional<BilingualText> link = UnreadableFileText(m_strFile))
        return RefuseText(std::move(*link), {});
    m_openStatus = OpenStatus::NoFile;
    m_strLastError = QStringLiteral("Error in opening file\n");
    return false;
}

bool CSpreadSheet::ReadWorkbook(const ReadProgress& progress)
{
    SpreadSheetSource source;
    switch (source.Open(m_strFile, progress)) {
    case SpreadSheetSource::Status::Missing:
        // Missing goes through RefuseMissing, so a link that cannot be followed is reported as
        // such.
        return RefuseMissing();
    case SpreadSheetSource::Status::Empty:
        // A workbook with no sheets is reported as lacking the named sheet.
        m_openStatus = OpenStatus::NoSheet;
        m_strLastError = QStringLiteral("Sheet not found:%1\n").arg(m_strSheet);
        return false;
    case SpreadSheetSource::Status::Unreadable:
        m_openStatus = OpenStatus::Unreadable;
        m_openDetail = source.Reason();
        m_strLastError = QStringLiteral("Error in opening file\n");
        return false;
    case SpreadSheetSource::Status::Opened:
        break;
    }
    // A negative index means the workbook has no sheet of that name.
    const int index = source.FindSheet(m_strSheet);
    if (index < 0) {
        m_openStatus = OpenStatus::NoSheet;
        m_strLastError = QStringLiteral("Sheet not found:%1\n").arg(m_strSheet);
        return false;
    }

    // Rows go to the row store as they are read; empty rows only count when
    // a row with cells follows them.
    long stored = 0;
    std::uint32_t columns = 0;
    const bool ok = source.ReadSheet(static_cast<std::size_t>(index),
                                     [&](std::uint32_t row, const std::vector<SheetCell>& cells) {
                                         // Returning false stops ReadSheet; the read then ends as
                                         // Unreadable.
                                         if (row % kRowsBetweenLooks == 0 && progress.Cancelled())
                                             return false;
                                         if (cells.empty())
                                             return true;
                                         // The current row stays current after Append, so the loop
                                         // appends copies of the empty row, then fills the same
                                         // row with this row's cells.
                                         m_aRows.BeginRow();
                                         for (; stored < static_cast<long>(row); ++stored)
                                             if (!m_aRows.Append())
                                                 return false;
                                         for (const SheetCell& c : cells)
                                             m_aRows.AddCell(c.column, c.text);
                                         ++stored;
                                         // The width is the last cell's column + 1, and the
                                         // sheet's width is the widest of these.
                                         columns = std::max(columns, cells.back().column + 1);
                                         return m_aRows.Append();
                                     });
    if (!ok) {
        m_openStatus = OpenStatus::Unreadable;
        // The row store's error, when it has Chinese text, is preferred over the source's reason.
        m_openDetail = m_aRows.Error().zh.isEmpty() ? source.Reason() : m_aRows.Error();
        m_strLastError = QStringLiteral("Error reading row\n");
        // Drops any rows stored before the failure.
        m_aRows.Clear();
        return false;
    }
    m_openStatus = OpenStatus::Opened;
    m_nCurrentRow = 1;
    // No cell anywhere: m_bExists stays false and m_nTotalRows stays 0, so AddHeaders treats the
    // sheet as new.
    if (columns == 0)
        return true; // an empty sheet: no header row yet
    m_bExists = true;
    m_nTotalRows = stored;
    m_nTotalColumns = static_cast<int>(columns);
    // ReadRow moves m_nCurrentRow to 2, which the next line undoes.
    ReadRow(m_aFieldNames, 1);
    m_nCurrentRow = 1;
    return true;
}

// Each line is stored as one cell in column 0 holding the whole decoded line; ReadRow splits it.
// The widest split line gives m_nTotalColumns, and the first line's cells give the field names.
bool CSpreadSheet::ReadTextFile(const ReadProgress& progress)
{
    QFile file(m_strFile);
    if (!file.exists())
        return RefuseMissing();
    // A folder, FIFO or device is never read: a FIFO would block here.
    if (std::optional<BilingualText> why = UnreadableFileText(m_strFile))
        return RefuseText(std::move(*why), {});
    // A text sheet holds what a workbook's sheet can: refused unread when larger.
    if (const qint64 size = file.size(); size > static_cast<qint64>(kSheetMaxTextBytes))
        return RefuseText(TooLargeStatus(m_strFile, size, static_cast<qint64>(kSheetMaxTextBytes)).message,
                          {});
    if (!file.open(QIODevice::ReadOnly))
        return RefuseText({}, BilingualText::ChineseOnly(file.errorString()));
    const QString path = QDir::toNativeSeparators(m_strFile);
    QStringList cells;
    // One line at a time, and none longer than a workbook's row may be (with its
    // line end and the reader's closing NUL); the buffer's pages are touched only
    // as far as the longest line.
    const qint64 room = static_cast<qint64>(kSheetMaxRowBytes) + 3;
    const std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(room)]);
    const qint64 size = file.size();
    while (!file.atEnd()) {
        if (m_nTotalRows % kRowsBetweenLooks == 0) {
            if (progress.Cancelled())
                return RefuseText({}, BilingualText::ChineseOnly(QStringLiteral("cancelled")));
            progress.Report(file.pos(), size);
        }
        // n counts the bytes read without the NUL; -1 means a read error.
        const qint64 n = file.readLine(buffer.get(), room);
        if (n < 0)
            return RefuseText({}, BilingualText::ChineseOnly(file.errorString()));
        // The bytes are not copied: `line` refers to the buffer and is used before the next
        // readLine overwrites it.
        QByteArray line = QByteArray::fromRawData(buffer.get(), n);
        // A piece with no '\n' before the end of the file means readLine stopped at the buffer's
        // limit, so the line is too long. A last line without a line end is accepted.
        if (!line.endsWith('\n') && !file.atEnd())
            return RefuseText(
                {QStringLiteral("文件%1中有一行超过一行最多可容纳的%2字节，未读取！")
                     .arg(path)
                     .arg(kSheetMaxRowBytes),
                 QStringLiteral("A line of %1 holds more than the %2 bytes a row can hold; it was not read!")
                     .arg(path)
                     .arg(kSheetMaxRowBytes)},
                {});
        // Checked before storing, so kMaxRows lines are accepted and one more line refuses the
        // whole file.
        if (m_nTotalRows >= kMaxRows)
            return RefuseText(
                {QStringLiteral("文件%1超过工作表最多可容纳的%2行，未读取！").arg(path).arg(kMaxRows),
                 QStringLiteral("%1 holds more than the %2 rows a sheet can hold; it was not read!")
                     .arg(path)
                     .arg(kMaxRows)},
                {});
        // The '\n' is removed first, then a '\r', so both LF and CRLF endings are removed; a '\r'
        // elsewhere in the line stays.
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        // The file's bytes are taken as GBK.
        const QString text = FromGbk(std::span(reinterpret_cast<const std::uint8_t*>(line.constData()),
                                               static_cast<std::size_t>(line.size())));
        SplitRow(text, cells);
        m_nTotalColumns = std::max(m_nTotalColumns, static_cast<int>(cells.size()));
        if (m_nTotalRows == 0)
            m_aFieldNames = cells;
        m_aRows.BeginRow();
        m_aRows.AddCell(0, text);
        if (!m_aRows.Append())
            return RefuseText({}, m_aRows.Error());
        ++m_nTotalRows;
    }
    // A read error that ended the loop through atEnd is caught here.
    if (file.error() != QFileDevice::NoError)
        return RefuseText({}, BilingualText::ChineseOnly(file.errorString()));
    m_openStatus = OpenStatus::Opened;
    m_nCurrentRow = 1;
    // SplitRow always gives at least one cell, so any line, even an empty one, makes the sheet
    // exist; only an empty file leaves it absent.
    m_bExists = m_nTotalColumns != 0;
    return true;
}

// Clears the rows, counts and field names so that nothing half-read remains, and returns false so
// that callers can return its result.
bool CSpreadSheet::RefuseText(BilingualText why, BilingualText detail)
{
    m_openStatus = OpenStatus::Unreadable;
    m_openText = std::move(why);
    m_openDetail = std::move(detail);
    m_strLastError = QStringLiteral("Error in opening file\n");
    m_aRows.Clear();
    m_nTotalRows = m_nTotalColumns = 0;
    m_aFieldNames.clear();
    return false;
}

// Only builds the current row. The caller appends, inserts or replaces it.
void CSpreadSheet::MakeRow(const QStringList& cells)
{
    m_aRows.BeginRow();
    if (m_bExcel) {
        for (qsizetype i = 0; i < cells.size(); ++i)
            m_aRows.AddCell(static_cast<std::uint32_t>(i), cells[i]);
        return;
    }
    // For a text file, each cell is quoted and joined by the separator into one stored cell:
    // {"a","b"} with "," becomes "a","b" with the quotes.
    const QString quote = QStringLiteral("\"");
    QString row;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        row += quote + cells[i] + quote;
        if (i + 1 < cells.size())
            row += m_strSeparator;
    }
    m_aRows.AddCell(0, row);
}

// Undoes MakeRow's form first. In "a","b" the split on "," between quotes gives the pieces `"a`
// and `b"`; then the first character of the first piece and the last of the last piece are
// removed.
void CSpreadSheet::SplitRow(const QString& row, QStringList& cells) const
{
    cells.clear();
    const QString quotedBreak = QStringLiteral("\"") + m_strSeparator + QStringLiteral("\"");
    if (row.contains(quotedBreak)) {
        cells = row.split(quotedBreak);
        cells.front().remove(0, 1);
        cells.back().chop(1);
    } else if (!m_strSeparator.isEmpty() && row.contains(m_strSeparator)) {
        cells = row.split(m_strSeparator);
    } else if (row.startsWith(QLatin1Char('"')) && row.size() >= 2 && row.endsWith(QLatin1Char('"'))) {
        cells.append(row.mid(1, row.size() - 2));
    } else {
        cells.append(row);
    }
}

// Rows count from 1; row 0 means "the next row", so repeated calls with 0 walk the sheet. Reading
// past the end with 0 returns false without an error text, which ends such a walk.
bool CSpreadSheet::ReadRow(QStringList& cells, long row)
{
    const long stored = m_aRows.Count();
    if (row > stored || row < 0) {
        m_strLastError = QStringLiteral("Desired row is greater than total number of rows in spreadsheet\n");
        return false;
    }
    if (row != 0)
        m_nCurrentRow = row;
    else if (m_nCurrentRow > stored || m_nCurrentRow < 1)
        return false;
    if (!m_aRows.Read(m_nCurrentRow - 1, m_cells)) {
        m_strLastError = QStringLiteral("Error reading row\n");
        return false;
    }
    // Advanced after every successful read, so a read of row n leaves the next row-0 read at n +
    // 1.
    ++m_nCurrentRow;
    if (!m_bExcel) {
        SplitRow(m_cells.empty() ? QString() : QString::fromUtf8(m_cells.front().text), cells);
        return true;
    }
    // Every record of a workbook sheet has a field for every column.
    qsizetype count = m_nTotalColumns;
    if (!m_cells.empty())
        count = std::max<qsizetype>(count, m_cells.back().column + 1);
    cells.resize(count);
    std::size_t next = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (next < m_cells.size() && m_cells[next].column == static_cast<std::uint32_t>(i))
            cells[i] = QString::fromUtf8(m_cells[next++].text);
        else
            cells[i] = QString();
    }
    return true;
}

bool CSpreadSheet::AddHeaders(const QStringList& fields, bool replace)
{
    // With no sheet yet, the fields become row 1. The column count is set first, so AddRow's check
    // that the header does not shrink passes.
    if (!m_bExists) {
        m_nTotalColumns = static_cast<int>(fields.size());
        const bool ok = AddRow(fields, 1, replace);
        if (ok)
            m_nTotalRows = 1;
        return ok;
    }
    if (replace)
        return AddRow(fields, 1, replace);
    // Otherwise the existing header is read and the new fields are added to its right; a workbook
    // refuses a field that is already a column. The read also moves m_nCurrentRow to 2.
    QStringList cells;
    if (!ReadRow(cells, 1))
        return false;
    if (m_bExcel) {
        for (const QString& field : fields) {
            if (cells.contains(field)) {
                m_strLastError = QStringLiteral("Duplicate header row field:%1\n").arg(field);
                return false;
            }
        }
    }
    cells += fields;
    if (!AddRow(cells, 1, true)) {
        m_strLastError = QStringLiteral("Problems with adding headers\n");
        return false;
    }
    m_nTotalColumns = std::max(m_nTotalColumns, static_cast<int>(cells.size()));
    return true;
}

// row is 1-based and 0 appends. Row 1 is the header row: in a workbook it must have no duplicate
// names and be no narrower than before. Every other workbook row needs a header and may not be
// wider than it.
bool CSpreadSheet::AddRow(const QStringList& cells, long row, bool replace)
{
    if (row < 0 || row > kMaxRows || (row == 0 && m_nTotalRows >= kMaxRows)) {
        m_strLastError = QStringLiteral("Row number is beyond the last row of a sheet\n");
        return false;
    }
    if (row == 1) {
        if (m_bExcel) {
            for (qsizetype i = 0; i < cells.size(); ++i) {
                if (cells.indexOf(cells[i], i + 1) >= 0) {
                    m_strLastError = QStringLiteral("Duplicate header row field:%1\n").arg(cells[i]);
                    return false;
                }
            }
            if (cells.size() < m_nTotalColumns) {
                m_strLastError = QStringLiteral("Number of columns in new header row cannot be less than the number of "
                                                "columns in previous header row");
                return false;
            }
            m_nTotalColumns = static_cast<int>(cells.size());
        }
        m_aFieldNames = cells;
    } else if (m_bExcel && m_nTotalColumns == 0) {
        m_strLastError = QStringLiteral("No header row. Add header row first\n");
        return false;
    }
    if (m_bExcel) {
        if (cells.size() > m_aFieldNames.size()) {
            m_strLastError =
                QStringLiteral("Number of columns to be added cannot be greater than the number of fields\n");
            return false;
        }
    } else {
        m_nTotalColumns = std::max(m_nTotalColumns, static_cast<int>(cells.size()));
    }

    const long stored = m_aRows.Count();
    bool ok = true;
    // For an existing row, replace overwrites it and otherwise it is inserted before it, pushing
    // later rows down; only an insert adds to the total.
    if (row != 0 && row <= stored) {
        MakeRow(cells);
        ok = replace ? m_aRows.Replace(row - 1) : m_aRows.Insert(row - 1);
        if (ok && !replace)
            ++m_nTotalRows;
    } else if (row > stored) {
        // Rows between the last row and the new one are filled with empty cells
        // (a single space each in a workbook).
        MakeRow(QStringList(m_nTotalColumns, m_bExcel ? QStringLiteral(" ") : QString()));
        for (long r = stored + 1; r < row && ok; ++r)
            ok = m_aRows.Append();
        MakeRow(cells);
        ok = ok && m_aRows.Append();
        if (ok) {
            m_nTotalRows = row;
            m_nCurrentRow = row;
        }
    } else {
        MakeRow(cells);
        ok = m_aRows.Append();
        if (ok)
            ++m_nTotalRows;
    }
    if (!ok) {
        m_strLastError = QStringLiteral("Error keeping the rows: %1\n").arg(m_aRows.Error().en);
        return false;
    }
    // m_bTransaction is cleared only by a successful Commit.
    if (!m_bTransaction)
        Commit(); // the row stays whatever the commit's outcome
    return true;
}

bool CSpreadSheet::Commit()
{
    // Each commit starts with no failure recorded, so the messages describe only the latest
    // attempt.
    m_commitFailure = CommitFailure::None;
    m_commitDetail = {};
    // A link that cannot be followed is said as such; one to nothing makes its file.
    m_commitOverFile = QFileInfo::exists(ResolveWritePath(m_strFile).file);
    // A link is written through; one that cannot be followed is left as it is.
    if (UnfollowableLinkText(m_strFile))
        return RefuseCommit(CommitFailure::WriteFailed, BilingualText{}, QStringLiteral("The file is a link that cannot be followed\n"));
    const bool ok = m_bExcel ? CommitWorkbook() : CommitText();
    if (ok)
        m_bTransaction = false;
    return ok;
}

bool CSpreadSheet::RefuseCommit(CommitFailure failure, const BilingualText& detail, const QString& lastError)
{
    m_commitFailure = failure;
    m_commitDetail = detail;
    m_strLastError = lastError;
    return false;
}

// Each stored row's first cell is turned back into GBK and ends with "\r\n", empty rows included.
// An empty store writes a file of no bytes.
bool CSpreadSheet::CommitText()
{
    // Row by row into the new file, so that a sheet costs no more memory to write than to read.
    bool rowsRead = true;
    const FileReplacement written = SaveFileAtomicWith(m_strFile, [&](QIODevice& out) {
        std::vector<std::uint8_t> bytes;
        for (long r = 0; r < m_aRows.Count(); ++r) {
            // The flag tells a failure of the row store apart from a failed write, since the
            // lambda returns false for both.
            if (!m_aRows.Read(r, m_cells))
                return rowsRead = false;
            if (!m_cells.empty()) {
                const std::vector<std::uint8_t> row = ToGbk(QString::fromUtf8(m_cells.front().text));
                bytes.insert(bytes.end(), row.begin(), row.end());
            }
            bytes.push_back('\r');
            bytes.push_back('\n');
            // The buffer is written out once it reaches about 1 MiB, and at the last row.
            if (bytes.size() >= kTextWriteBytes || r + 1 == m_aRows.Count()) {
                if (out.write(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
                    return false;
                bytes.clear();
            }
        }
        return true;
    });
    // Checked before the write result, so the store's own error is reported rather than a generic
    // write failure.
    if (!rowsRead)
        return RefuseCommit(CommitFailure::WriteFailed, m_aRows.Error(),
                            QStringLiteral("Error writing file\n"));
    if (!written)
        return RefuseCommit(CommitFailure::WriteFailed, WriteFailure(m_strFile, written.error),
                            QStringLiteral("Error writing file\n"));
    return true;
}

bool CSpreadSheet::CommitWorkbook()
{
    const QString notReplaced = QStringLiteral("The workbook could not be read, so it is not replaced\n");
    // A workbook that could not be read is not replaced, since its content was never taken in.
    if (m_openStatus == OpenStatus::Unreadable)
        return RefuseCommit(CommitFailure::Unreadable, m_openDetail, notReplaced);
    BilingualText probeError;
    const SpreadSheetSource::Format format = SpreadSheetSource::Probe(m_strFile, &probeError);
    switch (format) {
    case SpreadSheetSource::Format::Legacy:
        return RefuseCommit(CommitFailure::Legacy, BilingualText{},
                            QStringLiteral("The workbook is in the old .xls format, so it is not replaced\n"));
    case SpreadSheetSource::Format::Other:
    case SpreadSheetSource::Format::Unreadable:
        return RefuseCommit(CommitFailure::Unreadable, probeError, notReplaced);
    // Any other format goes on. Only an .xlsx file is given to the writer as the workbook to edit;
    // for any other format a workbook is made from this sheet alone (and the backup sheet).
    default:
        break;
    }
    // Only the header's width is checked against the column limit.
    if (m_aFieldNames.size() > static_cast<qsizetype>(kSheetMaxColumns))
        return RefuseCommit(CommitFailure::WriteFailed,
                            BilingualText{QStringLiteral("列数过多"), QStringLiteral("too many columns")},
                            QStringLiteral("Too many columns for a sheet\n"));

    auto current = [this](long r, std::vector<SheetRowCell>& cells) { return m_aRows.Read(r, cells); };
    auto sealed = [this](long r, std::vector<SheetRowCell>& cells) { return m_aRows.ReadSealed(r, cells); };
    const QString tooLong = QStringLiteral("String exceeds Excel's limit of 32,767 characters.");
    std::vector<SheetRowCell> cells;
    RowsSurvey survey;
    // The first pass runs before any file is touched: a store failure or an over-long cell refuses
    // the commit with nothing written.
    if (!SurveyRows(m_aRows.Count(), cells, current, survey))
        return RefuseCommit(CommitFailure::WriteFailed, m_aRows.Error(),
                            QStringLiteral("Error writing file: %1\n").arg(m_aRows.Error().en));
    if (survey.tooLong)
        return RefuseCommit(CommitFailure::WriteFailed, tooLong, QStringLiteral("Error writing file: %1\n").arg(tooLong));
    XlsxSheetPlan plan;
    plan.name = m_strSheet;
    plan.extent = survey.extent;
    plan.xmlBytes = survey.xmlBytes;
    // Runs later, inside WriteWorkbookWithSheet, as a second read over the rows; it reuses `cells`
    // and the locals captured by reference, which live until this function returns.
    plan.rows = [&](XlsxRowWriter& writer) { return WriteRows(m_aRows.Count(), cells, current, writer); };

    // The sheet as it was read becomes the backup sheet, unless the workbook has one.
    XlsxSheetPlan backup;
    // Only the first commit after reading an existing workbook with backup on adds the backup, and
    // only when the sheet as read had rows.
    const bool withBackup = m_bBackupPending && m_aRows.SealedCount() > 0;
    if (withBackup) {
        RowsSurvey old;
        if (!SurveyRows(m_aRows.SealedCount(), cells, sealed, old))
            return RefuseCommit(CommitFailure::WriteFailed, m_aRows.Error(),
                                QStringLiteral("Error writing file: %1\n").arg(m_aRows.Error().en));
        backup.name = kBackupSheet;
        backup.extent = old.extent;
        backup.xmlBytes = old.xmlBytes;
        backup.rows = [&](XlsxRowWriter& writer) { return WriteRows(m_aRows.SealedCount(), cells, sealed, writer); };
    }

    // The temporary goes beside the file a link names, where the rename lands.
    const QFileInfo info(ResolveWritePath(m_strFile).file);
    // Leftovers are looked for beside the target, among the names IsWorkbookName accepts.
    RemoveStaleTemporaries(info, IsWorkbookName);
    QTemporaryFile temp(TemporaryTemplateFor(info));
    // Cleared so that WriteFailure sees only the errno left by temp.open.
    errno = 0;
    if (!temp.open())
        return RefuseCommit(CommitFailure::WriteFailed, WriteFailure(m_strFile, errno),
                            QStringLiteral("Error writing file: %1\n").arg(temp.errorString()));
    const QString tempPath = temp.fileName();
    // Closed so that the writer can use the file by its path. It still exists and is removed when
    // `temp` is destroyed, unless auto-removal is turned off below.
    temp.close();

    QString failure;
    int error = 0;
    const XlsxWriteResult result =
        WriteWorkbookWithSheet(format == SpreadSheetSource::Format::Xlsx ? m_strFile : QString(), tempPath, plan,
                               withBackup ? &backup : nullptr, failure, error);
    if (result == XlsxWriteResult::CannotEdit)
        return RefuseCommit(CommitFailure::CannotEdit, failure,
                            QStringLiteral("The sheet cannot be replaced without changing the other sheets (%1), so the "
                                           "workbook is not replaced\n")
                                .arg(failure));
    bool written = result == XlsxWriteResult::Written;
    if (written) {
        const FileReplacement replaced = ReplaceWithTemporary(tempPath, m_strFile);
        written = bool(replaced);
        if (written) {
            // The temporary has become the file, so `temp` must no longer remove its path.
            temp.setAutoRemove(false);
        } else {
            error = replaced.error;
            failure = QStringLiteral("cannot replace the file");
        }
    }
    if (!written) {
        // The rows' store, the temporary folder, the path or the errno say why in both
        // languages; the writers' own words (English, a library's) only go to GetLastError.
        const BilingualText why = !m_aRows.Error().zh.isEmpty()                ? m_aRows.Error()
                                  : result == XlsxWriteResult::TemporaryFailed ? TemporaryFolderFailure(error)
                                                                               : WriteFailure(m_strFile, error);
        return RefuseCommit(CommitFailure::WriteFailed, why,
                            QStringLiteral("Error writing file: %1\n").arg(failure.isEmpty() ? why.en : failure));
    }
    // After the first successful commit of a new sheet, the sheet exists and is as wide as its
    // header.
    if (!m_bExists) {
        m_nTotalColumns = static_cast<int>(m_aFieldNames.size());
        m_bExists = true;
    }
    // Cleared only after a written commit, so the backup sheet is added once; a failed commit
    // tries again next time.
    m_bBackupPending = false;
    return true;
}
