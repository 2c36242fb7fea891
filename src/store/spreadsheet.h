#pragma once
// One sheet of a spreadsheet file, read and written as a stream of rows.
//
// A file whose name ends in ".xls" or ".xlsx" (any case) is a workbook: it is
// read as .xlsx or legacy BIFF .xls, whichever its contents are, and written as
// .xlsx. Row 1 of a workbook sheet holds the column names; every cell is text.
// Any other name is a delimited text file (GBK, one line per row, each cell in
// double quotes, cells joined by the separator given in place of a sheet name).
// A text file holds what a workbook's sheet can: one larger than
// kSheetMaxTextBytes is refused unread, one with more than kMaxRows lines or a
// line longer than kSheetMaxRowBytes when that line is reached; a folder, FIFO
// or device is never read.
//
// Reading happens in the constructor and never writes to the workbook; tell
// from GetOpenStatus() whether the workbook and the sheet were there before
// acting on what was read. The rows wait in a temporary file, so reading a
// sheet or writing a new one takes the same memory whatever the number of
// rows (rows the caller replaces or inserts before others are held in
// memory). Commit() writes a new file in which this sheet is replaced (or
// added) and every other part of the workbook is copied as it is, then puts
// it in place of the old one with a rename; a workbook that cannot be changed
// that way (a legacy .xls, one it could not read) is refused and left alone.
//
// One object per export or import, used on one thread: an import may read on a
// worker, told how far it got and stopped through a ReadProgress.
#include "base/bilingualtext.h"
#include "store/librarywords.h"
#include "store/readprogress.h"
#include "store/spreadsheetrows.h"

#include <QString>
#include <QStringList>
#include <vector>

class CSpreadSheet {
public:
    enum class OpenStatus {
        Opened,       // the file was read, and in a workbook the sheet was found
        NoFile,       // no such file yet (a commit creates it)
        NoSheet,      // the workbook holds no sheet of that name (a commit adds it)
        Unreadable,   // the file cannot be read; a commit refuses to replace it
    };

    // Most rows a sheet can hold (that of the .xlsx format).
    static constexpr long kMaxRows = 1048576;

    // Whether `file` is read and written as a workbook (by its name), else as delimited text.
    static bool IsWorkbookFile(const QString& file);

    // `progress` hears how far the read has got (a text file's bytes) and may stop
    // it: a read stopped that way leaves the sheet unread (Unreadable).
    CSpreadSheet(const QString& file, const QString& sheetOrSeparator, bool backup = true,
                 const ReadProgress& progress = {});
    ~CSpreadSheet();
    CSpreadSheet(const CSpreadSheet&) = delete;
    CSpreadSheet& operator=(const CSpreadSheet&) = delete;

    long GetTotalRows() const { return m_nTotalRows; }
    bool AddHeaders(const QStringList& fields, bool replace = false);
    bool AddRow(const QStringList& cells, long row = 0, bool replace = false);
    bool ReadRow(QStringList& cells, long row = 0);
    void BeginTransaction() { m_bTransaction = true; }
    bool Commit();

    OpenStatus GetOpenStatus() const { return m_openStatus; }
    // True when the sheet was read from an existing file.
    bool IsOpen() const { return m_openStatus == OpenStatus::Opened; }
    // The text of the last failure (English, as the class has always reported it).
    const QString& GetLastError() const { return m_strLastError; }
    // Why the sheet could not be read, for the engineer; empty when it was read.
    // language: 0 Chinese, 1 English.
    QString GetOpenMessage(int language) const;
    // Why the last commit wrote nothing, for the engineer; empty after a
    // commit that wrote the file. language: 0 Chinese, 1 English.
    QString GetCommitMessage(int language) const;

private:
    enum class CommitFailure { None, Unreadable, Legacy, CannotEdit, WriteFailed };

    bool ReadWorkbook(const ReadProgress& progress);
    bool ReadTextFile(const ReadProgress& progress);
    // A text sheet not read: why (a whole sentence), or the reader's detail.
    bool RefuseText(BilingualText why, BilingualText detail);
    // Nothing readable at the path: NoFile, or why, for a link that cannot be followed. False.
    bool RefuseMissing();
    bool CommitWorkbook();
    bool CommitText();
    bool RefuseCommit(CommitFailure failure, const BilingualText& detail, const QString& lastError);
    // A detail in a library's or a writer's own words, said in both languages (LibraryWords).
    bool RefuseCommit(CommitFailure failure, const QString& detail, const QString& lastError)
    {
        return RefuseCommit(failure, LibraryWords(detail), lastError);
    }
    void MakeRow(const QStringList& cells);
    void SplitRow(const QString& line, QStringList& cells) const;

    bool m_bExists = false;      // the sheet holds a header row (read, or written by a commit)
    bool m_bBackup = false;      // keep a copy of the sheet as it was read
    bool m_bExcel = false;       // workbook (true) or delimited text (false)
    bool m_bTransaction = false; // changes wait for Commit()
    long m_nCurrentRow = 1;      // row the next ReadRow(cells, 0) returns
    long m_nTotalRows = 0;       // rows, header row included
    int m_nTotalColumns = 0;
    QString m_strSheet;
    QString m_strFile;
    QString m_strSeparator;
    QString m_strLastError;
    QStringList m_aFieldNames;
    // The rows, row 1 first: in a workbook each cell, in a text file the line as one cell.
    SpreadSheetRows m_aRows;
    std::vector<SheetRowCell> m_cells; // the row last read

    OpenStatus m_openStatus = OpenStatus::NoFile;
    BilingualText m_openDetail;     // reader's reason when the file could not be read
    BilingualText m_openText;       // or the whole message, when it is one of its own
    bool m_bBackupPending = false;  // the next workbook commit adds the sheet as read as the backup sheet
    CommitFailure m_commitFailure = CommitFailure::None;
    BilingualText m_commitDetail;   // why the last commit wrote nothing
    bool m_commitOverFile = false;  // the last commit was to replace a file (else to make one)
};
