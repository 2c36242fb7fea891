/*
 * Wraps libxlsxwriter's C calls. The constructor opens the workbook in constant-memory mode,
 * AddSheet and WriteTextCell send cells to the current sheet, and Close writes the file. Check
 * keeps the first library error as ErrorText. After a failed creation, every call returns false.
 */
#include "store/xlsxbookwriter.h"

#include "store/spreadsheetcell.h"

#include <QDir>
#include <QFile>
#include <xlsxwriter.h>

// m_tmpdir is a member, so the folder name handed to the library lives as long as the writer does.
XlsxBookWriter::XlsxBookWriter(const QString& path) : m_tmpdir(QFile::encodeName(QDir::tempPath()))
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // Its parts go where every temporary of the program goes, not where the library picks.
    options.tmpdir = m_tmpdir.data();
    m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!m_book)
        m_error = QStringLiteral("cannot create the workbook");
}

XlsxBookWriter::~XlsxBookWriter()
{
    // An unfinished workbook is still closed to free it; its file is discarded by the caller.
    if (m_book)
        workbook_close(m_book);
}

bool XlsxBookWriter::Check(int error)
{
    if (error == LXW_NO_ERROR)
        return true;
    if (m_error.isEmpty())
        m_error = QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(error)));
    return false;
}

bool XlsxBookWriter::AddSheet(const QString& name)
{
    if (!m_book)
        return false;
    const QByteArray utf8 = name.toUtf8();
    if (!Check(workbook_validate_sheet_name(m_book, utf8.constData())))
        return false;
    m_sheet = workbook_add_worksheet(m_book, utf8.constData());
    if (!m_sheet)
        m_error = QStringLiteral("cannot add sheet %1").arg(name);
    return m_sheet != nullptr;
}

bool XlsxBookWriter::WriteTextCell(std::uint32_t row, std::uint32_t column, std::string_view text)
{
    if (!m_sheet)
        return false;
    if (text.empty())
        return true;
    if (column >= kSheetMaxColumns)
        return Check(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
    // The text is copied because a string_view need not end in NUL, while the library takes a C
    // string.
    m_cell.assign(text);
    return Check(worksheet_write_string(m_sheet, row, static_cast<lxw_col_t>(column), m_cell.c_str(), nullptr));
}

bool XlsxBookWriter::Close()
{
    if (!m_book)
        return false;
    lxw_workbook* book = m_book;
    // The pointers are cleared before closing, so the destructor does not close the workbook again
    // and later calls return false.
    m_book = nullptr;
    m_sheet = nullptr;
    // Success needs the close to succeed and no error to be kept from an earlier call.
    return Check(workbook_close(book)) && m_error.isEmpty();
}
