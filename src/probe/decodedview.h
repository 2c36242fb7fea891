#pragma once
// The decoded-record viewer's list: the decoded-value log read once, its
// eight columns in both languages, the cell texts by parameter name, and its
// text export (GBK, CR LF, widths in GBK bytes, no pulse-error column).
#include "base/bilingualtext.h"
#include "store/decodelog.h"

#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

constexpr int kDecodedColumnCount = 8;

struct DecodedColumn {
    BilingualText title;
    int width = 90;
};
const std::array<DecodedColumn, kDecodedColumnCount>& DecodedColumns();

// Toolfaces, high sides and azimuth brought into 0..360 as (v + 3600) mod 360
// in single precision; other values unchanged.
double DecodedValueKept(const QString& name, double value);
// Column 4, of a value as kept.
QString DecodedValueText(const QString& name, double value);
// Column 5: toolfaces and high sides folded as above, azimuth "%.2f", others "--".
QString DecodedCorrectionText(const QString& name, double correction);
// Column 6: half the resolution, "±%.1f" for stick-slip time, "±%.2f" otherwise.
QString DecodedErrorText(const QString& name, double resolution);
// The text of a cell; column 0 is the row number.
QString DecodedCellText(const DecodeRecord& rec, int row, int column, int language);

// What opening the viewer read.
struct DecodedLoad {
    std::vector<DecodeRecord> records; // values as kept (folded)
    BilingualText message;             // the log is missing or unreadable; records empty
    BilingualText notice;              // bytes at the end that were not a whole record
};
DecodedLoad LoadDecodedLog(const QString& path);

// The export: its own path (no line end), the title, the header, a ruler of
// 104 "=", then columns 0 to 6 of every record.
std::vector<std::uint8_t> DecodedExportText(const QString& path, std::span<const DecodeRecord> records, int language);
