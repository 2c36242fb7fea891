/*
 * Opens a sheet file by its first eight bytes and reads one sheet at a time into a sink. A zip
 * signature goes to XlsxReader, which is kept for later reads; the legacy signature is read
 * through freexl only to list sheet names, and each ReadSheet reopens the file by the stored path.
 * m_error holds the last failure's text, and FindSheet maps a name to the index ReadSheet takes.
 */
#include "kora/spreadsheetsource.h"

#include "kora/xlsxreader.h"

#include <QFile>
#include <QFileInfo>
#include <freexl.h>

#include <cstdio>
#include <cstring>

namespace {

// Owns a freexl handle so that every return, failures included, closes it; a handle left null is
// not closed.
struct LegacyBook {
    const void* handle = nullptr;
    ~LegacyBook()
    {
        if (handle)
            freexl_close(handle);
    }
};

} // namespace

SpreadSheetSource::SpreadSheetSource() = default;
SpreadSheetSource::~SpreadSheetSource() = default;

SpreadSheetSource::Status SpreadSheetSource::Open(const QString& path)
{
    // Every field is reset first, so a failed Open keeps no sheets of an earlier file and
    // ReadSheet then fails with no such sheet.
    m_path = path;
    m_xlsx.reset();
    m_legacy = false;
    m_sheetNames.clear();
    m_error.clear();

    QFile file(path);
    if (!QFileInfo(file).isFile()) {
        // A path that exists but is no regular file, such as a directory, is Unreadable rather
        // than Missing.
        if (!QFileInfo::exists(path))
            return Status::Missing;
        m_error = QStringLiteral("not a file");
        return Status::Unreadable;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return Status::Unreadable;
    }
    const QByteArray magic = file.read(8);
    file.close();
    // Only a zero-byte file is Empty; one shorter than eight bytes can still match the four-byte
    // signature below.
    if (magic.isEmpty())
        return Status::Empty;

    if (magic.startsWith("PK\x03\x04")) {
        m_xlsx = std::make_unique<XlsxReader>();
        if (!m_xlsx->Open(path)) {
            m_error = m_xlsx->ErrorText();
            m_xlsx.reset();
            return Status::Unreadable;
        }
        m_sheetNames = m_xlsx->SheetNames();
        return Status::Opened;
    }

    if (magic == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        LegacyBook book;
        unsigned int count = 0;
        if (freexl_open(QFile::encodeName(path).constData(), &book.handle) != FREEXL_OK
            || freexl_get_info(book.handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
            m_error = QStringLiteral("damaged legacy workbook");
            return Status::Unreadable;
        }
        // The index is cast to unsigned short for freexl, hence the 0xFFFF cap; listing stops at
        // the first name freexl cannot give, and a null name is kept as empty so indices stay in
        // step.
        for (unsigned int i = 0; i < count && i < 0xFFFF; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(book.handle, static_cast<unsigned short>(i), &name) != FREEXL_OK)
                break;
            m_sheetNames.emplace_back(name ? name : "");
        }
        m_legacy = true;
        return Status::Opened;
    }

    m_error = QStringLiteral("not a workbook");
    return Status::Unreadable;
}

int SpreadSheetSource::FindSheet(const QString& name) const
{
    // The first name equal to `name` ignoring case wins; -1 when none does.
    for (std::size_t i = 0; i < m_sheetNames.size(); ++i)
        if (QString::fromStdString(m_sheetNames[i]).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

bool SpreadSheetSource::ReadSheet(std::size_t index, const SheetRowSink& sink)
{
    if (m_xlsx) {
        if (m_xlsx->ReadSheet(index, sink))
            return true;
        m_error = m_xlsx->ErrorText();
        return false;
    }
    if (m_legacy)
        return ReadLegacySheet(index, sink);
    m_error = QStringLiteral("no such sheet");
    return false;
}

bool SpreadSheetSource::ReadLegacySheet(std::size_t index, const SheetRowSink& sink)
{
    // The legacy reader loads the whole file (at most 65,536 rows) at opening,
    // so each sheet read opens it afresh rather than holding it.
    LegacyBook book;
    unsigned int rows = 0;
    unsigned short columns = 0;
    // The index is checked against the names listed at Open before the file is reopened.
    if (index >= m_sheetNames.size() || freexl_open(QFile::encodeName(m_path).constData(), &book.handle) != FREEXL_OK
        || freexl_select_active_worksheet(book.handle, static_cast<unsigned short>(index)) != FREEXL_OK
        || freexl_worksheet_dimensions(book.handle, &rows, &columns) != FREEXL_OK) {
        m_error = QStringLiteral("damaged legacy workbook");
        return false;
    }
    if (rows > kSheetMaxRows || columns > kSheetMaxColumns) {
        m_error = QStringLiteral("sheet too large");
        return false;
    }
    // One vector serves every row; each cell is cleared before it is filled, so nothing carries
    // over from the row before.
    std::vector<SheetCell> cells(columns);
    for (unsigned int r = 0; r < rows; ++r) {
        bool any = false;
        for (unsigned short c = 0; c < columns; ++c) {
            SheetCell& cell = cells[c];
            cell.Clear();
            FreeXL_CellValue value{};
            if (freexl_get_cell_value(book.handle, r, c, &value) != FREEXL_OK) {
                m_error = QStringLiteral("damaged legacy sheet");
                return false;
            }
            // Integers and doubles become number text; dates, times and both kinds of text keep
            // freexl's text as Text; other types stay as Clear left them.
            switch (value.type) {
            case FREEXL_CELL_INT:
                cell.text = std::to_string(value.value.int_value);
                cell.kind = SheetCell::Kind::Number;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.text = SheetNumberText(value.value.double_value);
                cell.kind = SheetCell::Kind::Number;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                cell.text = value.value.text_value ? value.value.text_value : "";
                cell.kind = SheetCell::Kind::Text;
                break;
            default:
                break;
            }
            any = any || cell.kind != SheetCell::Kind::Empty;
        }
        // Rows with no filled cell are skipped, so the sink sees zero-based row numbers with gaps;
        // a sink returning false ends the read as a failure.
        if (any && !sink(r, cells)) {
            m_error = QStringLiteral("reading stopped");
            return false;
        }
    }
    return true;
}
