/*
 * Scans the XML of a worksheet or shared-strings part in one forward pass over chunks the caller
 * supplies, without building a tree. The caller loops Reserve, fills the room it returns, calls
 * Scan with the count written, and ends with Finish. Between calls the buffer holds only the
 * unconsumed tail: an unfinished tag, reference or closing mark. Run drives a small state machine
 * and keeps a stack of element names and kinds, which ChildKind classifies by parent so that only
 * cell values and string text are captured. Finished cells go to the resolver and finished rows or
 * string items to the sinks, and the first failure stops all further scanning.
 */
#include "store/xlsxscanner.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

// These are the kinds tracked on the element stack. Any element off the recognized path is Other,
// and so is everything nested inside it.
enum class XlsxPartScanner::Kind : std::uint8_t {
    Other,
    Worksheet,
    SheetData,
    Row,
    Cell,
    Value,
    InlineString,
    Run,
    Text,
    Sst,
    StringItem,
};

// Every state except Content lets a construct span chunks while holding at most the last few bytes
// of its closing mark.
enum class XlsxPartScanner::State : std::uint8_t {
    Content,     // text and tags
    SkipTag,     // the rest of a tag whose attributes do not matter
    Comment,     // <!-- ... -->
    Instruction, // <? ... ?>
    CData,       // <![CDATA[ ... ]]>
};

namespace {

// Most bytes a cell's text can take (kSheetMaxCellChars characters of up to 4 bytes).
constexpr std::size_t kMaxCellBytes = kSheetMaxCellChars * 4;
// Longest entity reference: "&#x10FFFF;".
constexpr std::size_t kMaxEntityBytes = 12;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Bytes that end a tag's name.
struct NameEnds {
    // A 256-entry table built at compile time lets the name loop in Run test each byte with one
    // lookup.
    bool table[256] = {};
    constexpr NameEnds()
    {
        for (const char c : {' ', '\t', '\n', '\r', '/', '>'})
            table[static_cast<unsigned char>(c)] = true;
    }
};
constexpr NameEnds kNameEnds;

// The namespace prefix is dropped, so "x:row" gives "row".
std::string_view LocalName(std::string_view name)
{
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// A code point is encoded as one to four UTF-8 bytes, and callers pass at most 0x10FFFF. For
// example, 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The character an entity reference names ("lt", "#38", "#x26"); false for
// one that names none, which is then kept as written.
bool EntityValue(std::string_view ref, std::string& out)
{
    static constexpr struct {
        std::string_view name;
        char value;
    } named[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& n : named) {
        if (ref == n.name) {
            out += n.value;
            return true;
        }
    }
    // Only the five predefined names are known, so a reference such as "nbsp" is kept as written.
    // A numeric reference needs '#' and digits, and hex takes a lowercase x only, so "#X26" is
    // kept as written too.
    if (ref.size() < 2 || ref[0] != '#')
        return false;
    const bool hex = ref[1] == 'x';
    const std::string_view digits = ref.substr(hex ? 2 : 1);
    std::uint32_t cp = 0;
    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
    // A reference is rejected for empty digits, trailing bytes, overflow, zero, values past
    // 0x10FFFF and surrogates. For example, "#65" gives A and "#x26" gives &.
    if (digits.empty() || res.ec != std::errc() || res.ptr != digits.data() + digits.size() || cp == 0
        || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    AppendUtf8(out, cp);
    return true;
}

// Attribute text with its references replaced (the raw text when it has none).
std::string_view AttributeText(std::string_view raw, bool references, std::string& scratch)
{
    // A value without '&' returns the raw view into the scanner's buffer. Otherwise the result
    // lives in scratch and is valid only until the next call that uses the same scratch.
    if (!references)
        return raw;
    scratch.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '&') {
            const std::size_t semi = raw.find(';', i);
            // A '&' with no ';' after it, or one that names nothing, is copied as an ordinary
            // byte.
            if (semi != std::string_view::npos && EntityValue(raw.substr(i + 1, semi - i - 1), scratch)) {
                i = semi;
                continue;
            }
        }
        scratch += raw[i];
    }
    return scratch;
}

// A missing or unknown t, t="n" included, reads as a number.
RawSheetCell::Type TypeOf(std::string_view t)
{
    using Type = RawSheetCell::Type;
    static constexpr std::pair<std::string_view, Type> kTypes[] = {
        {"s", Type::SharedString}, {"inlineStr", Type::InlineString}, {"b", Type::Boolean},
        {"str", Type::FormulaString}, {"e", Type::Error}, {"d", Type::Date},
    };
    for (const auto& [name, type] : kTypes)
        if (t == name)
            return type;
    return Type::Number;
}

// "BC12" -> column 54 (0-based); false when it holds no column letters or too many.
bool ColumnOf(std::string_view ref, std::uint32_t& column)
{
    // Clearing bit 5 upper-cases the letters, so "bc12" reads like "BC12". Reading stops at the
    // first non-letter, and the digits after it are not checked. For example, "XFD" gives 24×676 +
    // 6×26 + 4 = 16384, which is column 16383.
    std::uint32_t c = 0;
    std::size_t letters = 0;
    for (const char ch : ref) {
        const char up = static_cast<char>(ch & ~0x20);
        if (up < 'A' || up > 'Z')
            break;
        if (++letters > 3)
            return false;
        c = c * 26 + static_cast<std::uint32_t>(up - 'A' + 1);
    }
    if (letters == 0)
        return false;
    column = c - 1;
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The UTF-16 unit of "_xHHHH_" at `at`, or -1 when there is none.
long EscapeAt(const std::string& text, std::size_t at)
{
    // This needs all seven bytes: "_x", four hex digits and '_', with a lowercase x. The result is
    // one UTF-16 unit from 0 to 0xFFFF.
    if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
        return -1;
    long unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int d = HexDigit(text[i]);
        if (d < 0)
            return -1;
        unit = unit * 16 + d;
    }
    return unit;
}

// Done means the tag was read whole, More means the buffer ends inside it, and Bad means it is
// malformed.
enum class TagScan { Done, More, Bad };

} // namespace

// Plain pointers, so that an array of them costs nothing to set up.
struct XlsxPartScanner::Attribute {
    // These point into the scanner's buffer. They are valid only within the Run step that made
    // them, because Reserve may move the buffer.
    const char* name; // local name
    std::uint32_t nameSize;
    bool references;  // the value holds '&'
    const char* value; // as written
    std::size_t valueSize;

    std::string_view Name() const { return {name, nameSize}; }
    std::string_view Value() const { return {value, valueSize}; }
};

namespace {

// Attributes past this count are still parsed for form, then dropped.
constexpr int kMaxAttributes = 8;

// The attributes of a start tag from just after its name to its '>', in one
// pass. Only the first kMaxAttributes are kept (the rows and cells read here
// have a few).
TagScan ScanAttributes(const char* p, const char* end, XlsxPartScanner::Attribute* attrs, int& count,
                       const char*& after, bool& empty)
{
    // On More, the caller holds the tag from its '<' and rescans it whole with the next chunk, so
    // nothing here survives between calls.
    count = 0;
    for (;;) {
        while (p < end && IsSpace(*p))
            ++p;
        if (p == end)
            return TagScan::More;
        if (*p == '>') {
            after = p + 1;
            empty = false;
            return TagScan::Done;
        }
        if (*p == '/') {
            if (p + 1 == end)
                return TagScan::More;
            // A '/' must be followed directly by '>' to end an empty tag.
            if (p[1] != '>')
                return TagScan::Bad;
            after = p + 2;
            empty = true;
            return TagScan::Done;
        }
        const char* name = p;
        const char* colon = nullptr;
        while (p < end && *p != '=' && !IsSpace(*p)) {
            if (*p == ':')
                colon = p;
            ++p;
        }
        const char* nameEnd = p;
        while (p < end && IsSpace(*p))
            ++p;
        if (p == end)
            return TagScan::More;
        if (nameEnd == name || *p != '=')
            return TagScan::Bad;
        ++p;
        while (p < end && IsSpace(*p))
            ++p;
        if (p == end)
            return TagScan::More;
        if (*p != '"' && *p != '\'')
            return TagScan::Bad;
        const char quote = *p++;
        const char* value = p;
        bool references = false;
        // Quotes are matched exactly, so a '>' or the other quote inside a value does not end it.
        // A '&' is only noted here and is resolved later by AttributeText.
        while (p < end && *p != quote) {
            references |= *p == '&';
            ++p;
        }
        if (p == end)
            return TagScan::More;
        if (count < kMaxAttributes) {
            const char* local = colon ? colon + 1 : name;
            attrs[count++] = {local, static_cast<std::uint32_t>(nameEnd - local), references, value,
                              static_cast<std::size_t>(p - value)};
        }
        ++p;
    }
}

} // namespace

void DecodeXmlStringEscapes(std::string& text)
{
    // Text with no '_', or with no "_x", is left untouched without copying.
    if (std::find(text.begin(), text.end(), '_') == text.end())
        return;
    std::size_t at = text.find("_x");
    if (at == std::string::npos)
        return;
    std::string out(text, 0, at);
    while (at < text.size()) {
        const long unit = EscapeAt(text, at);
        if (unit < 0) {
            out += text[at++];
            continue;
        }
        // Decoded text is never rescanned. For example, "_x005F_x0041_" gives "_x0041_", because
        // the first escape consumes the underscore the second one would need.
        at += 7;
        std::uint32_t cp = static_cast<std::uint32_t>(unit);
        // A high surrogate followed by a low one forms one code point, so "_xD83D__xDE00_" gives
        // U+1F600. Any unpaired surrogate becomes U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            const long low = EscapeAt(text, at);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00);
                at += 7;
            } else {
                cp = 0xFFFD;
            }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    text = std::move(out);
}

// In sheet mode, each finished cell goes to the resolver and each finished row to the row sink.
XlsxPartScanner::XlsxPartScanner(CellResolver resolve, SheetRowSink rows)
    : m_resolve(std::move(resolve)), m_rows(std::move(rows)), m_sheet(true), m_state(State::Content)
{
    // The raw cell points at the scanner's own value and inline buffers, so the resolver reads or
    // swaps them in place.
    m_raw.value = &m_value;
    m_raw.inlineText = &m_inline;
}

// In item mode, used for the shared-strings part, each <si> goes to the item sink.
XlsxPartScanner::XlsxPartScanner(ItemSink items) : m_items(std::move(items)), m_sheet(false), m_state(State::Content)
{
    m_raw.value = &m_value;
    m_raw.inlineText = &m_inline;
}

XlsxPartScanner::~XlsxPartScanner() = default;

// Only the first reason is kept. Once it is set, Scan and Finish refuse to run.
bool XlsxPartScanner::Fail(const char* why)
{
    if (!m_error)
        m_error = why;
    return false;
}

char* XlsxPartScanner::Reserve(std::size_t want)
{
    // What is held is at most one unfinished tag, so moving it to the front is cheap.
    if (m_begin > 0) {
        std::memmove(m_buf.get(), m_buf.get() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    // The buffer grows to at least twice its capacity. For example, with 256 KiB of capacity and a
    // 100-byte tag held, 262,044 free bytes fall short of a 262,144-byte chunk, so it grows to
    // max(262,244, 524,288) = 524,288.
    if (m_cap - m_end < want) {
        const std::size_t cap = std::max(m_end + want, m_cap * 2);
        // The new buffer is not zero-filled; only the held bytes are copied.
        auto grown = std::make_unique_for_overwrite<char[]>(cap);
        std::copy_n(m_buf.get(), m_end, grown.get());
        m_buf = std::move(grown);
        m_cap = cap;
    }
    return m_buf.get() + m_end;
}

bool XlsxPartScanner::Scan(std::size_t bytes)
{
    // The written bytes join the held tail, and a non-final run holds anything cut off at the
    // chunk's end for the next chunk.
    if (m_error)
        return false;
    m_end += bytes;
    return Run(false);
}

bool XlsxPartScanner::Finish()
{
    // A final run resolves text and references that were waiting for more input. After it, nothing
    // may be held, no comment, CDATA or tag may be open, and every element must be closed, so a
    // part cut off anywhere fails.
    if (m_error || !Run(true))
        return false;
    if (m_begin != m_end || m_state != State::Content || !m_kinds.empty())
        return Fail("the part ends early");
    return true;
}

bool XlsxPartScanner::Append(const char* p, std::size_t n)
{
    // A CR that ended the previous piece has already become LF, so an LF that starts this piece is
    // dropped. For example, the pieces "a" CR and LF "b" give "a" LF "b".
    if (m_skipLF && n > 0) {
        m_skipLF = false;
        if (*p == '\n') {
            ++p;
            --n;
        }
    }
    // Line ends read as LF, as in any XML text.
    const char* const end = p + n;
    while (p < end) {
        const char* cr = p;
        while (cr < end && *cr != '\r')
            ++cr;
        m_capture->append(p, static_cast<std::size_t>(cr - p));
        if (cr == end)
            break;
        *m_capture += '\n';
        p = cr + 1;
        if (p == end)
            m_skipLF = true;
        else if (*p == '\n')
            ++p;
    }
    // The byte cap is four bytes per allowed character. The exact character count is checked when
    // the cell or string item ends.
    if (m_capture->size() > kMaxCellBytes)
        return Fail("a cell holds more than 32,767 characters");
    return true;
}

bool XlsxPartScanner::Text(const char* p, const char* end, bool final, const char*& stop)
{
    // Plain runs go through Append. Each '&' is read as a reference when a ';' follows within the
    // length of the longest reference.
    while (p < end) {
        const char* amp = p;
        while (amp < end && *amp != '&')
            ++amp;
        if (!Append(p, static_cast<std::size_t>(amp - p)))
            return false;
        if (amp == end)
            break;
        const std::size_t room = std::min(static_cast<std::size_t>(end - amp), kMaxEntityBytes);
        const char* semi = static_cast<const char*>(std::memchr(amp + 1, ';', room - 1));
        // If no ';' was found, fewer bytes than the longest reference remain, and more may come,
        // then the text stops at '&' for Run to hold. For example, "&am" at a chunk's end waits
        // for "p;".
        if (!semi && !final && static_cast<std::size_t>(end - amp) < kMaxEntityBytes) {
            stop = amp; // the reference goes on in the next piece
            return true;
        }
        // A CR pending before the reference no longer precedes the next byte, so an LF that
        // follows the reference is kept.
        m_skipLF = false;
        if (semi && EntityValue(std::string_view(amp + 1, static_cast<std::size_t>(semi - amp - 1)), *m_capture)) {
            p = semi + 1;
        } else {
            *m_capture += '&';
            p = amp + 1;
        }
        if (m_capture->size() > kMaxCellBytes)
            return Fail("a cell holds more than 32,767 characters");
    }
    stop = end;
    return true;
}

XlsxPartScanner::Kind XlsxPartScanner::ChildKind(std::string_view local) const
{
    // The root must be worksheet in sheet mode or sst in item mode. Below it, each kind admits
    // only its own child names, and anything else, with its whole subtree, is Other. For example,
    // a <c> directly under sheetData is ignored.
    const Kind parent = m_kinds.empty() ? Kind::Other : m_kinds.back();
    if (m_kinds.empty())
        return local == (m_sheet ? "worksheet" : "sst") ? (m_sheet ? Kind::Worksheet : Kind::Sst) : Kind::Other;
    switch (parent) {
    case Kind::Worksheet:
        return local == "sheetData" ? Kind::SheetData : Kind::Other;
    case Kind::SheetData:
        return local == "row" ? Kind::Row : Kind::Other;
    case Kind::Row:
        return local == "c" ? Kind::Cell : Kind::Other;
    case Kind::Cell:
        return local == "v" ? Kind::Value : local == "is" ? Kind::InlineString : Kind::Other;
    case Kind::Sst:
        return local == "si" ? Kind::StringItem : Kind::Other;
    case Kind::InlineString:
    case Kind::StringItem:
        // Phonetic runs (<rPh>) are not part of the text.
        return local == "t" ? Kind::Text : local == "r" ? Kind::Run : Kind::Other;
    case Kind::Run:
        return local == "t" ? Kind::Text : Kind::Other;
    default:
        return Kind::Other;
    }
}

// Text is captured only while the innermost element is v or t; elsewhere it is skipped. This runs
// after every push and pop, so in "<t>a<x>z</x>b</t>" only "ab" is kept.
void XlsxPartScanner::Capture()
{
    const Kind top = m_kinds.empty() ? Kind::Other : m_kinds.back();
    m_capture = top == Kind::Value ? &m_value : top == Kind::Text ? (m_sheet ? &m_inline : &m_item) : nullptr;
    // An empty <v></v> still marks a value, which resolves to empty text and is then dropped. <v/>
    // never pushes, so hasValue stays false.
    if (top == Kind::Value)
        m_raw.hasValue = true;
    // A CR pending from another element must not eat an LF in this one.
    m_skipLF = false;
}

bool XlsxPartScanner::Push(std::string_view name, Kind kind)
{
    // Names are stored back to back in m_names with their end offsets, so end tags are matched
    // without a string per element.
    if (m_kinds.size() >= kMaxDepth)
        return Fail("elements nested too deep");
    m_names.append(name);
    m_nameEnds.push_back(static_cast<std::uint32_t>(m_names.size()));
    m_kinds.push_back(kind);
    Capture();
    return true;
}

bool XlsxPartScanner::StartTag(std::string_view name, Kind kind, const Attribute* attrs, int count, bool empty)
{
    // Empty row and cell tags begin and end at once without a push. An empty <si/> delivers an
    // empty string, and other empty tags change nothing.
    switch (kind) {
    case Kind::Row:
        if (!BeginRow(attrs, count))
            return false;
        return empty ? EndRow() : Push(name, kind);
    case Kind::Cell:
        if (!BeginCell(attrs, count))
            return false;
        return empty ? EndCell() : Push(name, kind);
    case Kind::StringItem:
        m_item.clear();
        if (empty)
            return m_items(m_item) || Fail("reading stopped");
        return Push(name, kind);
    default:
        return empty || Push(name, kind);
    }
}

bool XlsxPartScanner::EndTag(std::string_view name)
{
    if (m_kinds.empty())
        return Fail("an end tag without its start");
    // The innermost name starts at the previous name's end offset, or at 0. The end tag must
    // repeat it exactly, prefix included.
    const std::size_t start = m_nameEnds.size() > 1 ? m_nameEnds[m_nameEnds.size() - 2] : 0;
    if (std::string_view(m_names).substr(start) != name)
        return Fail("an end tag does not match its start");
    const Kind kind = m_kinds.back();
    m_names.resize(start);
    m_nameEnds.pop_back();
    m_kinds.pop_back();
    // After the pop, capture follows the new innermost element.
    Capture();
    switch (kind) {
    case Kind::Row:
        return EndRow();
    case Kind::Cell:
        return EndCell();
    case Kind::StringItem:
        // String items never pass through EndCell, so their character limit is checked here.
        if (SheetTextChars(m_item.data(), m_item.size()) > kSheetMaxCellChars)
            return Fail("a string holds more than 32,767 characters");
        return m_items(m_item) || Fail("reading stopped");
    default:
        return true;
    }
}

bool XlsxPartScanner::BeginRow(const Attribute* attrs, int count)
{
    // A row without r follows the previous one. With r, the 1-based number becomes 0-based.
    std::uint32_t row = m_nextRow;
    for (int i = 0; i < count; ++i) {
        if (attrs[i].Name() != "r")
            continue;
        const std::string_view value = AttributeText(attrs[i].Value(), attrs[i].references, m_scratch);
        unsigned long long n = 0;
        const auto res = std::from_chars(value.data(), value.data() + value.size(), n);
        if (res.ec != std::errc() || res.ptr != value.data() + value.size() || n == 0)
            return Fail("a malformed row number");
        // The limit is checked before the narrowing cast, so a huge r cannot wrap around.
        if (n > kSheetMaxRows)
            return Fail("a row beyond the last row of a sheet");
        // Rows must strictly increase. For example, after r="5" a second r="5" fails (4 < 5),
        // while r="7" passes and the skipped row is never delivered.
        if (n - 1 < m_nextRow)
            return Fail("rows out of order");
        row = static_cast<std::uint32_t>(n - 1);
    }
    // This also catches a row without r that would follow the last allowed row.
    if (row >= kSheetMaxRows)
        return Fail("a row beyond the last row of a sheet");
    m_row = row;
    m_nextColumn = 0;
    m_rowBytes = 0;
    m_used = 0;
    return true;
}

bool XlsxPartScanner::BeginCell(const Attribute* attrs, int count)
{
    // The defaults come first: without r the cell follows the previous one, without t it is a
    // number, and without s its style is 0.
    std::uint32_t column = m_nextColumn;
    m_raw.type = RawSheetCell::Type::Number;
    m_raw.style = 0;
    m_raw.hasValue = false;
    m_value.clear();
    m_inline.clear();
    for (int i = 0; i < count; ++i) {
        const std::string_view attr = attrs[i].Name();
        // Only one-letter local names (r, t and s) matter here.
        if (attr.size() != 1)
            continue;
        const std::string_view value = AttributeText(attrs[i].Value(), attrs[i].references, m_scratch);
        if (attr[0] == 'r') {
            if (!ColumnOf(value, column))
                return Fail("a malformed cell reference");
            // A repeated or backward column fails, but gaps are allowed.
            if (column < m_nextColumn)
                return Fail("cells out of order");
        } else if (attr[0] == 't') {
            m_raw.type = TypeOf(value);
        } else if (attr[0] == 's') {
            // Parse errors are ignored: a malformed s leaves the style at 0, and only leading
            // digits count.
            std::from_chars(value.data(), value.data() + value.size(), m_raw.style);
        }
    }
    if (column >= kSheetMaxColumns)
        return Fail("a cell beyond the last column of a sheet");
    m_cell.column = column;
    return true;
}

bool XlsxPartScanner::EndCell()
{
    // The next column advances even for a cell that turns out empty.
    m_nextColumn = m_cell.column + 1;
    m_cell.kind = SheetCell::Kind::Empty;
    m_cell.text.clear();
    const char* why = nullptr;
    if (!m_resolve(m_raw, m_cell, why))
        return Fail(why ? why : "a malformed cell");
    // Empty cells and cells with empty text never reach the row.
    if (m_cell.kind == SheetCell::Kind::Empty || m_cell.text.empty())
        return true;
    // The byte length bounds the character count from above, so characters are counted only when
    // the bytes already exceed the limit.
    if (m_cell.text.size() > kSheetMaxCellChars
        && SheetTextChars(m_cell.text.data(), m_cell.text.size()) > kSheetMaxCellChars)
        return Fail("a cell holds more than 32,767 characters");
    m_rowBytes += m_cell.text.size();
    if (m_rowBytes > kSheetMaxRowBytes)
        return Fail("a row holds more than 16 MiB of text");
    // The cells of the last row are reused, text buffers and all.
    if (m_used == m_cells.size())
        m_cells.emplace_back();
    // Swapping leaves the slot's old text buffer in m_cell for the next cell, so rows of steady
    // shape stop allocating.
    SheetCell& cell = m_cells[m_used++];
    cell.column = m_cell.column;
    cell.kind = m_cell.kind;
    cell.text.swap(m_cell.text);
    return true;
}

bool XlsxPartScanner::EndRow()
{
    // Slots left over from a longer previous row are dropped, so m_cells holds exactly this row's
    // non-empty cells in column order.
    if (m_cells.size() > m_used)
        m_cells.resize(m_used);
    // The sink gets the 0-based row number and may return false to stop reading.
    if (!m_rows(m_row, m_cells))
        return Fail("reading stopped");
    m_nextRow = m_row + 1;
    return true;
}

// The cells this program writes (and libxlsxwriter's constant-memory mode)
// look like <c r="B7" t="inlineStr"><is><t>text</t></is></c>. One whole in
// the buffer, with no reference or CR in its text, is read in one step;
// anything else goes the long way, which reads the same.
XlsxPartScanner::Shortcut XlsxPartScanner::InlineCell(const char*& at, const char* end)
{
    const char* p = at;
    auto take = [&p, end](std::string_view literal) {
        if (static_cast<std::size_t>(end - p) < literal.size() || std::memcmp(p, literal.data(), literal.size()) != 0)
            return false;
        p += literal.size();
        return true;
    };
    // Any difference from the exact bytes returns NotTaken before any state changes, and Run then
    // reads the cell the long way. That includes lowercase letters, other attributes and another
    // attribute order.
    if (!take("<c r=\""))
        return Shortcut::NotTaken;
    std::uint32_t column = 0;
    int letters = 0;
    // Up to three uppercase letters give the 1-based column; for example, "B7" gives 2, stored as
    // column 1. Up to seven row digits are skipped without a check.
    for (; p < end && *p >= 'A' && *p <= 'Z' && letters < 3; ++letters, ++p)
        column = column * 26 + static_cast<std::uint32_t>(*p - 'A' + 1);
    int digits = 0;
    for (; p < end && *p >= '0' && *p <= '9' && digits < 7; ++digits, ++p) {
    }
    if (letters == 0 || digits == 0 || column - 1 < m_nextColumn || column - 1 >= kSheetMaxColumns)
        return Shortcut::NotTaken;
    if (!take("\" t=\"inlineStr\"><is><t") || !(take(">") || take(" xml:space=\"preserve\">")))
        return Shortcut::NotTaken;
    const char* text = p;
    // A '&' or CR in the text sends the cell the long way, as does any '<' other than the closing
    // tags. So does a cell cut off by the chunk's end, since the closing match then fails.
    while (p < end && *p != '<' && *p != '&' && *p != '\r')
        ++p;
    const std::size_t size = static_cast<std::size_t>(p - text);
    if (size > kMaxCellBytes || !take("</t></is></c>"))
        return Shortcut::NotTaken;
    // These are the fields BeginCell would set. The inline text then goes through the same
    // resolver as a cell read the long way.
    m_cell.column = column - 1;
    m_raw.type = RawSheetCell::Type::InlineString;
    m_raw.style = 0;
    m_raw.hasValue = false;
    m_inline.assign(text, size);
    // The pointer moves past the cell only when it was read, and the scanner stays inside the row.
    at = p;
    return EndCell() ? Shortcut::Read : Shortcut::Failed;
}

bool XlsxPartScanner::Run(bool final)
{
    char* const base = m_buf.get();
    const char* p = base + m_begin;
    const char* const end = base + m_end;
    // Everything from at onward is held for the next chunk and this run stops. Holding more than
    // kMaxTagBytes means a tag or reference that never ends, so the run fails instead.
    auto wait = [&](const char* at) {
        if (static_cast<std::size_t>(end - at) > kMaxTagBytes)
            return Fail("a tag longer than 64 KiB");
        m_begin = static_cast<std::size_t>(at - base);
        return true;
    };
    while (p < end) {
        switch (m_state) {
        case State::Content: {
            // Text counts as final when a '<' in this buffer already ends it, or when the input
            // has ended.
            const char* lt =
                *p == '<' ? p : static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
            const char* textEnd = lt ? lt : end;
            if (m_capture && p < textEnd) {
                const char* stop = textEnd;
                if (!Text(p, textEnd, final || lt != nullptr, stop))
                    return false;
                // A reference cut off by the chunk's end is held from its '&'.
                if (stop != textEnd)
                    return wait(stop);
            }
            p = textEnd;
            if (!lt)
                break;
            // Two bytes are needed to tell an end tag, comment or instruction from a start tag.
            if (end - p < 2)
                return wait(p);
            // Inside a row, a cell tag first tries the single-step shortcut.
            if (p[1] == 'c' && !m_kinds.empty() && m_kinds.back() == Kind::Row) {
                const Shortcut cell = InlineCell(p, end);
                if (cell == Shortcut::Failed)
                    return false;
                if (cell == Shortcut::Read)
                    continue;
            }
            if (p[1] == '/') {
                const char* gt = p + 2;
                while (gt < end && *gt != '>')
                    ++gt;
                if (gt == end)
                    return wait(p);
                const char* nameEnd = gt;
                // Whitespace before '>' is allowed in an end tag and is trimmed before matching.
                while (nameEnd > p + 2 && IsSpace(nameEnd[-1]))
                    --nameEnd;
                if (!EndTag(std::string_view(p + 2, static_cast<std::size_t>(nameEnd - p - 2))))
                    return false;
                p = gt + 1;
            } else if (p[1] == '!') {
                if (end - p < 4)
                    return wait(p);
                // "<!--" opens a comment and "<![CDATA[" a CDATA section. Any other "<!" fails the
                // part.
                if (p[2] == '-' && p[3] == '-') {
                    m_state = State::Comment;
                    p += 4;
                } else if (end - p < 9) {
                    return wait(p);
                } else if (std::memcmp(p, "<![CDATA[", 9) == 0) {
                    m_state = State::CData;
                    p += 9;
                } else {
                    return Fail("a document type declaration");
                }
            } else if (p[1] == '?') {
                m_state = State::Instruction;
                p += 2;
            } else {
                const char* name = p + 1;
                const char* nameEnd = name;
                const char* colon = nullptr;
                // The name runs to the first space, '/' or '>'. If the buffer ends first, the tag
                // is held from its '<'.
                while (nameEnd < end && !kNameEnds.table[static_cast<unsigned char>(*nameEnd)]) {
                    if (*nameEnd == ':')
                        colon = nameEnd;
                    ++nameEnd;
                }
                if (nameEnd == end)
                    return wait(p);
                if (nameEnd == name)
                    return Fail("a malformed tag");
                const std::string_view tag(name, static_cast<std::size_t>(nameEnd - name));
                const char* local = colon ? colon + 1 : name;
                const Kind kind = ChildKind(std::string_view(local, static_cast<std::size_t>(nameEnd - local)));
                if (kind == Kind::Row || kind == Kind::Cell) {
                    // Their attributes matter: read the whole tag.
                    Attribute attrs[kMaxAttributes];
                    int count = 0;
                    const char* after = nullptr;
                    bool empty = false;
                    // On More, the tag is held from its '<' and rescanned whole with the next
                    // chunk.
                    const TagScan scan = ScanAttributes(nameEnd, end, attrs, count, after, empty);
                    if (scan == TagScan::More)
                        return wait(p);
                    if (scan == TagScan::Bad)
                        return Fail("a malformed tag");
                    if (!StartTag(tag, kind, attrs, count, empty))
                        return false;
                    p = after;
                } else if (*nameEnd == '>') {
                    if (!StartTag(tag, kind, nullptr, 0, false))
                        return false;
                    p = nameEnd + 1;
                } else {
                    // Any other tag, such as <t xml:space="preserve"> or <x/>, keeps only its
                    // name. Its attributes are skipped in SkipTag, which holds none of their bytes
                    // across chunks.
                    if (tag.size() > 1024)
                        return Fail("a name longer than 1 KiB");
                    m_skipName.assign(tag);
                    m_quote = 0;
                    m_slash = false;
                    m_state = State::SkipTag;
                    p = nameEnd;
                }
            }
            break;
        }
        case State::SkipTag:
            for (; p < end; ++p) {
                const char c = *p;
                // Inside a quoted value only the closing quote matters, so a '>' there does not
                // end the tag.
                if (m_quote) {
                    const char* close = static_cast<const char*>(std::memchr(p, m_quote, static_cast<std::size_t>(end - p)));
                    if (!close) {
                        p = end;
                        break;
                    }
                    p = close;
                    m_quote = 0;
                } else if (c == '"' || c == '\'') {
                    m_quote = c;
                    m_slash = false;
                } else if (c == '>') {
                    m_state = State::Content;
                    ++p;
                    // The kind is worked out only now, from the saved name, against the unchanged
                    // parent.
                    if (!StartTag(m_skipName, ChildKind(LocalName(m_skipName)), nullptr, 0, m_slash))
                        return false;
                    break;
                } else if (!IsSpace(c)) {
                    // This records whether the last non-space byte before '>' was '/'; a quote
                    // clears it. So <x/> ends as an empty tag, while <x a="/"> does not.
                    m_slash = c == '/';
                }
            }
            break;
        case State::Comment:
        case State::Instruction: {
            const std::string_view close = m_state == State::Comment ? "-->" : "?>";
            const std::string_view rest(p, static_cast<std::size_t>(end - p));
            const std::size_t at = rest.find(close);
            if (at == std::string_view::npos) {
                // Keep what could be the start of the closing mark.
                p = end - std::min<std::size_t>(rest.size(), close.size() - 1);
                return wait(p);
            }
            p += at + close.size();
            m_state = State::Content;
            break;
        }
        case State::CData: {
            const std::string_view rest(p, static_cast<std::size_t>(end - p));
            const std::size_t at = rest.find("]]>");
            // CDATA text is captured as written, with no references resolved. When no "]]>" is in
            // view, the last two bytes are held, as they may begin it.
            const std::size_t text = at == std::string_view::npos ? rest.size() - std::min<std::size_t>(rest.size(), 2) : at;
            if (m_capture && !Append(p, text))
                return false;
            p += text;
            if (at == std::string_view::npos)
                return wait(p);
            p += 3;
            m_state = State::Content;
            break;
        }
        }
    }
    // Everything before p is consumed, and the next Reserve moves the rest to the front.
    m_begin = static_cast<std::size_t>(p - base);
    return true;
}
