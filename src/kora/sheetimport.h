#pragma once
// What every workbook import shares: numbers read from cell texts that never
// make a number of a text, the read of a sheet's rows that counts the rows that
// do not convert, and the messages that say how many were skipped or that none
// converted.
#include "base/bilingualtext.h"
#include "base/records.h"
#include "store/readprogress.h"

#include <QString>
#include <QStringList>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CKoraApp;

// The number a cell holds, as QString::toDouble reads it; nullopt for a text that
// is no number (an empty cell, words, "12:00", "TRUE", "12,5"). A number too large
// for a double reads as infinite, one too small as 0.
std::optional<double> SheetCellNumber(const QString& cell);
// A cell's number as a float; NaN for a text that is no number, or a number no
// float holds ("inf", "nan", "1e39"), so that a finiteness check refuses the row.
float SheetCellFloat(const QString& cell);
// The integer part of a cell's number; nullopt for a text that is no number or a
// number whose integer part no int holds.
std::optional<std::int32_t> SheetCellWhole(const QString& cell);

// A depth a well can have: a finite number within the limit the print lays out.
inline bool WithinWell(double depth)
{
    return std::isfinite(depth) && std::fabs(depth) <= kWellLimitM;
}

// What an import read: whether the sheet opened, why not, and how many rows it
// skipped because they did not convert.
struct SheetReadResult {
    bool opened = false;
    BilingualText message; // GetOpenMessage when it did not open
    int skipped = 0;
};
// Reads every row after the headings into `take`, which returns false for a row it
// skips. Nothing but `take` sees the rows, and the file is only read. `expect`, when
// given, is told first how many rows follow the headings, so that the caller can
// make room for them at once. `progress` hears how far the read got; a read it
// stops ends unopened. Runs on any one thread: `take` sees the rows there.
SheetReadResult ReadWorkbook(const QString& path, const QString& sheet,
                             const std::function<bool(const QStringList&)>& take,
                             const std::function<void(std::size_t rows)>& expect = {},
                             const ReadProgress& progress = {});
// Whether the sheet file at `path` is read where it is asked for: only a text sheet
// larger than any sheet, which is refused unread. Every other goes to a worker
// under a bar: a few compressed bytes can hold a million rows, and a workbook of
// any size may hold a small sheet beside its pictures.
bool ReadSheetInPlace(const QString& path);

// What an import read of a sheet: the records its rows converted to, and how the read went.
template <class Record> struct SheetRecords {
    std::vector<Record> records;
    SheetReadResult read;
};
// ReadWorkbook into records: `convert` gives a row's record, or nullopt for a row it skips.
template <class Record, class Convert>
SheetRecords<Record> ReadSheetRecords(const QString& path, const QString& sheet, Convert convert,
                                      const ReadProgress& progress = {})
{
    SheetRecords<Record> out;
    out.read = ReadWorkbook(
        path, sheet,
        [&](const QStringList& cells) {
            std::optional<Record> r = convert(cells);
            if (r)
                out.records.push_back(std::move(*r));
            return r.has_value();
        },
        [&](std::size_t rows) { out.records.reserve(rows); }, progress);
    return out;
}

// Shows that a workbook did not open; true when it did (nothing shown).
bool ReportSheetOpened(CKoraApp& app, const SheetReadResult& read);
// The import's success message, with the count of skipped rows when there were any.
BilingualText ImportDoneText(const BilingualText& done, int skipped);

// An import never loses records unasked. `data` names what it would replace
// ("井深数据" / "depth data"). No row of the sheet converted: the refusal is shown
// and true returned, nothing having changed.
bool RefuseWhenNothingConverted(CKoraApp& app, const BilingualText& data, std::size_t converted, int skipped);
