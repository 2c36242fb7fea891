#pragma once
// One cell as the workbook readers hand it out, and the row callback they feed.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SheetCell {
    enum class Kind : std::uint8_t { Empty, Text, Number, Boolean };
    std::uint32_t column = 0; // 0-based
    Kind kind = Kind::Empty;
    std::string text; // UTF-8; numbers and dates already formatted as text
};

// Called once per stored row, in ascending order; row is 0-based. Only the
// cells that hold text are passed, in ascending column order, so a row costs
// what its cells hold whatever their columns. Returning false stops the
// read, which then reports failure.
using SheetRowSink = std::function<bool(std::uint32_t row, const std::vector<SheetCell>& cells)>;

// Largest sheet of the .xlsx format.
constexpr std::uint32_t kSheetMaxRows = 1048576;
constexpr std::uint32_t kSheetMaxColumns = 16384;
// Longest cell text, in characters (code points).
constexpr std::size_t kSheetMaxCellChars = 32767;
// Most text one row may hold when read (the format allows a row of 16,384
// full cells, over 1 GB; no sheet of ours comes near this).
constexpr std::size_t kSheetMaxRowBytes = 16u * 1024u * 1024u;
// Most text a sheet is read with: a workbook's shared strings, a whole delimited
// text file (a full sheet of rows of 512 bytes).
constexpr std::uint64_t kSheetMaxTextBytes = std::uint64_t{kSheetMaxRows} * 512u;

// Number text as a spreadsheet shows a stored double: 15 significant digits.
std::string SheetNumberText(double value);

// Characters (code points) in UTF-8 text.
std::size_t SheetTextChars(const char* text, std::size_t bytes);
