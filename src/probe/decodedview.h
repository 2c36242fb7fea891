#pragma once
// The decoded-record viewer's list: the decoded-value log read once, its
// eight columns in both languages, the cell texts by parameter name, and its
// text export (GBK, CR LF, widths in GBK bytes, no pulse-error column).
#include "base/bilingualtext.h"
#include "base/binaryfile.h"
#include "store/decodelog.h"
#include "store/readprogress.h"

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

// The decoded-value log a page of records at a time. Opening only counts the
// whole records by the file's size, so a log of months opens at once; the list
// reads the page that holds a row as it draws the row, and keeps that page only.
class DecodedLogPages
{
  public:
    static constexpr int kPageRecords = 1024;

    struct Opened {
        BilingualText message; // the log is missing or cannot be read: no rows
        BilingualText notice;  // bytes at the end that were not a whole record
    };
    Opened Open(const QString& path);
    void Close();
    int Count() const { return m_count; }
    const QString& Path() const { return m_path; }
    // The record of a row, its value as kept (folded); nullptr past the end, or
    // when its page can no longer be read (the log was emptied while open).
    const DecodeRecord* At(int row);

  private:
    BinaryFile m_file;
    QString m_path;
    int m_count = 0;
    int m_first = -1; // the row of m_page's first record
    std::vector<DecodeRecord> m_page;
};

// The export: its own path (no line end), the title, the header, a ruler of
// 104 "=", then columns 0 to 6 of every record.
std::vector<std::uint8_t> DecodedExportText(const QString& path, std::span<const DecodeRecord> records, int language);
// The export of the first `count` records of the log, written to `path` a page
// at a time (memory stays one page whatever the log's length), saying how far
// it got. One that is cancelled or fails leaves `path` as it was.
StoreStatus ExportDecodedLog(const QString& logPath, int count, const QString& path, int language,
                             const ReadProgress& progress = {});
