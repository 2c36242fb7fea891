#pragma once
// The <row> elements of a worksheet part, written as they come: each cell an
// inline string, the same bytes libxlsxwriter's constant-memory mode writes
// (the rest of the part comes from libxlsxwriter itself).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The cells a sheet holds, as its <dimension> names them.
struct SheetExtent {
    bool any = false;
    std::uint32_t firstRow = 0;
    std::uint32_t lastRow = 0;
    std::uint32_t firstColumn = 0;
    std::uint32_t lastColumn = 0;

    void Add(std::uint32_t row, std::uint32_t column);
};

class XlsxRowWriter {
public:
    // Receives the XML in pieces; returning false stops the writer.
    using Output = std::function<bool(const char* data, std::size_t size)>;

    explicit XlsxRowWriter(Output out);
    // A cell with text; cells come in ascending row, then column, order.
    bool Cell(std::uint32_t row, std::uint32_t column, std::string_view text);
    // Ends the last row and hands on what is left.
    bool Finish();

    // Upper bound of the XML one cell of `textBytes` bytes takes.
    static std::uint64_t CellXmlBound(std::size_t textBytes) { return 64 + 7 * static_cast<std::uint64_t>(textBytes); }

private:
    bool Flush();
    char* Room(std::size_t bytes);
    static char* Text(char* out, std::string_view text);

    Output m_out;
    std::unique_ptr<char[]> m_xml;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
    bool m_inRow = false;
    std::uint32_t m_row = 0;
    char m_rowDigits[12];
    std::size_t m_rowDigitCount = 0;
};
