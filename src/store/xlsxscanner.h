#pragma once
// One pass over the XML of a worksheet or shared-strings part, fed in pieces
// as they are inflated. It keeps only what is still open: the element path,
// the row being read and an unfinished tag (at most kMaxTagBytes), so time is
// linear in the part's size and memory follows the cells of one row.
#include "store/spreadsheetcell.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A cell as the sheet part stores it, before its value is made text.
struct RawSheetCell {
    // The t attribute.
    enum class Type : std::uint8_t { Number, SharedString, InlineString, Boolean, FormulaString, Error, Date };
    Type type = Type::Number;
    unsigned style = 0;       // the s attribute
    bool hasValue = false;    // a <v> element was present
    std::string* value;       // text of <v>
    std::string* inlineText;  // text of <is> (its <t> and the <t> of its runs)
};

class XlsxPartScanner {
public:
    // Makes the text of a cell; false when the cell is broken (the reason in `why`).
    using CellResolver = std::function<bool(RawSheetCell& raw, SheetCell& out, const char*& why)>;
    using ItemSink = std::function<bool(std::string& text)>;

    // A worksheet part: every <row> of <sheetData> goes to `rows`.
    XlsxPartScanner(CellResolver resolve, SheetRowSink rows);
    // A shared-strings part: the text of every <si> goes to `items`.
    explicit XlsxPartScanner(ItemSink items);
    ~XlsxPartScanner();
    XlsxPartScanner(const XlsxPartScanner&) = delete;
    XlsxPartScanner& operator=(const XlsxPartScanner&) = delete;

    // Room for `want` more bytes of the part; fill some and pass their count to Scan.
    char* Reserve(std::size_t want);
    bool Scan(std::size_t bytes);
    // The part has ended: false when it was cut short.
    bool Finish();
    const char* Error() const { return m_error; }

    static constexpr std::size_t kMaxTagBytes = 64 * 1024;
    // One attribute of a start tag, as the tag reader finds it.
    struct Attribute;
    static constexpr std::size_t kMaxDepth = 256;

private:
    enum class Kind : std::uint8_t;
    enum class State : std::uint8_t;

    bool Run(bool final);
    enum class Shortcut { NotTaken, Read, Failed };
    Shortcut InlineCell(const char*& at, const char* end);
    bool Text(const char* p, const char* end, bool final, const char*& stop);
    bool CData(const char* p, const char* end);
    bool Append(const char* p, std::size_t n);
    bool StartTag(std::string_view name, Kind kind, const Attribute* attrs, int count, bool empty);
    bool EndTag(std::string_view name);
    Kind ChildKind(std::string_view local) const;
    bool Push(std::string_view name, Kind kind);
    void Capture();
    bool BeginRow(const Attribute* attrs, int count);
    bool BeginCell(const Attribute* attrs, int count);
    bool EndCell();
    bool EndRow();
    bool Fail(const char* why);

    CellResolver m_resolve;
    SheetRowSink m_rows;
    ItemSink m_items;
    bool m_sheet;

    std::unique_ptr<char[]> m_buf;
    std::size_t m_cap = 0;
    std::size_t m_begin = 0; // first byte not yet scanned
    std::size_t m_end = 0;   // end of the bytes held

    State m_state;
    char m_quote = 0;         // inside a quoted value of a skipped tag
    bool m_slash = false;     // a skipped tag's last mark was '/'
    bool m_skipLF = false;    // a CR ended the last text: a LF right after it belongs to it
    std::string m_skipName;   // name of the skipped tag
    std::string m_names;      // open elements' names, back to back
    std::vector<std::uint32_t> m_nameEnds;
    std::vector<Kind> m_kinds;
    std::string* m_capture = nullptr; // where text goes, when inside <v> or <t>

    // The row and the cell being read.
    std::uint32_t m_nextRow = 0;
    std::uint32_t m_row = 0;
    std::uint32_t m_nextColumn = 0;
    std::size_t m_rowBytes = 0;
    std::vector<SheetCell> m_cells;
    SheetCell m_cell;
    RawSheetCell m_raw;
    std::size_t m_used = 0; // cells of m_cells that belong to the row being read
    std::string m_value;
    std::string m_inline;
    std::string m_item;
    std::string m_scratch;
    const char* m_error = nullptr;
};

// Turns the _xHHHH_ escapes of OOXML string text into the characters they stand for.
void DecodeXmlStringEscapes(std::string& text);
