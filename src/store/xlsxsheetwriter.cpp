/*
 * Writes worksheet rows as XML into one growing buffer and hands it to the Output callback in
 * pieces of roughly kFlushBytes. Cell opens a new <row> whenever the row number changes, closing
 * the previous one, and writes each cell as an inline string with its letters-and-digits
 * reference. Finish closes the open row and flushes the rest. Text escapes markup, control bytes
 * and escape-like underscores so the cell text reads back as given. SheetExtent separately tracks
 * the bounding box of the cells it is given.
 */
#include "store/xlsxsheetwriter.h"

#include <algorithm>
#include <charconv>

namespace {

// Once this many bytes are held, the next Cell flushes before writing; Room adds 4096 beyond it so
// most cells fit without growing again.
constexpr std::size_t kFlushBytes = 256 * 1024;

// Bytes a cell's text cannot hold as they are: markup, control characters
// (written as _xHHHH_, as spreadsheet programs read them) and the underscore
// that could start such an escape.
struct SpecialBytes {
    bool table[256] = {};
    constexpr SpecialBytes()
    {
        // Tab and LF pass unchanged; every other byte below 0x20, CR included, becomes an _x00HH_
        // escape.
        for (int c = 0; c < 0x20; ++c)
            table[c] = c != '\t' && c != '\n';
        table[static_cast<unsigned char>('&')] = true;
        table[static_cast<unsigned char>('<')] = true;
        table[static_cast<unsigned char>('>')] = true;
        table[static_cast<unsigned char>('_')] = true;
    }
};
constexpr SpecialBytes kSpecial;

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// True when text[at] is the '_' of something that reads as an _xHHHH_ escape.
bool LooksLikeEscape(std::string_view text, std::size_t at)
{
    // Needs all seven bytes, so at + 7 <= size; for "_x12AB_" at 0 this holds, and Text then
    // writes that underscore as _x005F_ so a reader keeps it literal instead of decoding the
    // escape.
    return at + 7 <= text.size() && text[at + 1] == 'x' && IsHex(text[at + 2]) && IsHex(text[at + 3])
           && IsHex(text[at + 4]) && IsHex(text[at + 5]) && text[at + 6] == '_';
}

bool IsSpaceByte(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

} // namespace

void SheetExtent::Add(std::uint32_t row, std::uint32_t column)
{
    // The first cell sets both bounds; later cells only widen them.
    if (!any) {
        any = true;
        firstRow = lastRow = row;
        firstColumn = lastColumn = column;
        return;
    }
    firstRow = std::min(firstRow, row);
    lastRow = std::max(lastRow, row);
    firstColumn = std::min(firstColumn, column);
    lastColumn = std::max(lastColumn, column);
}

XlsxRowWriter::XlsxRowWriter(Output out) : m_out(std::move(out)) {}

bool XlsxRowWriter::Flush()
{
    if (m_size == 0)
        return true;
    // m_size is reset even when the output fails, so the held bytes are dropped either way.
    const bool ok = m_out(m_xml.get(), m_size);
    m_size = 0;
    return ok;
}

// Room for `bytes` more bytes of XML (which stay unflushed until written).
char* XlsxRowWriter::Room(std::size_t bytes)
{
    // Growth copies the unflushed bytes into a buffer of at least kFlushBytes + 4096; capacity
    // never shrinks.
    if (m_size + bytes > m_capacity) {
        const std::size_t capacity = std::max(kFlushBytes + 4096, m_size + bytes);
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        std::copy_n(m_xml.get(), m_size, grown.get());
        m_xml = std::move(grown);
        m_capacity = capacity;
    }
    return m_xml.get() + m_size;
}

template <std::size_t N>
char* Put(char* out, const char (&literal)[N])
{
    // N - 1 leaves out the literal's terminating NUL.
    return std::copy_n(literal, N - 1, out);
}

char* XlsxRowWriter::Text(char* out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* run = p;
        // Copies the longest run of plain bytes at once, then handles the one special byte that
        // stopped it.
        while (run < end && !kSpecial.table[static_cast<unsigned char>(*run)])
            ++run;
        out = std::copy(p, run, out);
        if (run == end)
            break;
        const char c = *run;
        switch (c) {
        case '&':
            out = Put(out, "&amp;");
            break;
        case '<':
            out = Put(out, "&lt;");
            break;
        case '>':
            out = Put(out, "&gt;");
            break;
        case '_':
            if (LooksLikeEscape(text, static_cast<std::size_t>(run - text.data())))
                out = Put(out, "_x005F_");
            else
                *out++ = '_';
            break;
        default:
            *out++ = '_';
            *out++ = 'x';
            *out++ = '0';
            *out++ = '0';
            *out++ = kHex[(c >> 4) & 0xF];
            *out++ = kHex[c & 0xF];
            *out++ = '_';
            break;
        }
        p = run + 1;
    }
    return out;
}

bool XlsxRowWriter::Cell(std::uint32_t row, std::uint32_t column, std::string_view text)
{
    if (m_size >= kFlushBytes && !Flush())
        return false;
    // The extra 64 covers the row tags; CellXmlBound allows 7 output bytes per text byte, the
    // length of the longest escape.
    char* const start = Room(CellXmlBound(text.size()) + 64);
    char* out = start;
    if (!m_inRow || row != m_row) {
        if (m_inRow)
            out = Put(out, "</row>");
        m_inRow = true;
        m_row = row;
        // Rows are written one-based, so row 0 becomes r="1"; the digits are kept for every cell
        // reference of the row.
        const auto res = std::to_chars(m_rowDigits, m_rowDigits + sizeof m_rowDigits, row + 1);
        m_rowDigitCount = static_cast<std::size_t>(res.ptr - m_rowDigits);
        out = Put(out, "<row r=\"");
        out = std::copy_n(m_rowDigits, m_rowDigitCount, out);
        out = Put(out, "\">");
    }
    char letters[4];
    std::size_t n = 0;
    // Column 0 gives A, 25 gives Z, 26 gives AA (c = 27 yields 'A', then c = 1 yields 'A');
    // letters come out last first and are reversed below.
    for (std::uint32_t c = column + 1; c > 0; c = (c - 1) / 26)
        letters[n++] = static_cast<char>('A' + (c - 1) % 26);
    out = Put(out, "<c r=\"");
    while (n > 0)
        *out++ = letters[--n];
    out = std::copy_n(m_rowDigits, m_rowDigitCount, out);
    // Leading or trailing white space is kept only when the text says so.
    const bool preserve = !text.empty() && (IsSpaceByte(text.front()) || IsSpaceByte(text.back()));
    out = preserve ? Put(out, "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">")
                   : Put(out, "\" t=\"inlineStr\"><is><t>");
    out = Text(out, text);
    out = Put(out, "</t></is></c>");
    m_size += static_cast<std::size_t>(out - start);
    return true;
}

bool XlsxRowWriter::Finish()
{
    if (m_inRow) {
        // Eight bytes hold "</row>".
        char* out = Room(8);
        m_size += static_cast<std::size_t>(Put(out, "</row>") - out);
    }
    m_inRow = false;
    return Flush();
}
