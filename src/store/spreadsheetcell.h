#pragma once
// One cell as the workbook readers hand it out, and the row callback they feed.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SheetCell {
    enum class Kind : std::uint8_t { Empty, Text, Number, Boolean };
    Kind kind = Kind::Empty;
    std::string text; // UTF-8; numbers and dates already formatted as text

    void Clear()
    {
        kind = Kind::Empty;
        text.clear();
    }
};

// Called once per stored row, in ascending order; row is 0-based, cells are
// indexed by column (empty cells in between are Kind::Empty). Returning false
// stops the read, which then reports failure.
using SheetRowSink = std::function<bool(std::uint32_t row, const std::vector<SheetCell>& cells)>;

// Largest sheet of the .xlsx format.
constexpr std::uint32_t kSheetMaxRows = 1048576;
constexpr std::uint32_t kSheetMaxColumns = 16384;

// Number text as a spreadsheet shows a stored double: 15 significant digits.
std::string SheetNumberText(double value);
