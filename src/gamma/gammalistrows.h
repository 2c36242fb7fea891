#pragma once
// The rows of the gamma list: which records a rebuild lists, the texts of
// their seven cells and their colour. Each row keeps the index of the record
// it shows, so the list's commands act on that record whatever was cleared
// or appended since.
#include "base/bilingualtext.h"
#include "base/records.h"

#include <array>
#include <cstddef>
#include <vector>

// The rebuilds of the list; they differ in the records listed, the row
// number, the count and API format and the state words.
enum class GammaRebuild {
    InitialFill,   // the pane's first update
    Refresh,       // after the depth engine re-matched the depths
    ShowValid,     // 32936
    ShowInvalid,   // 32937
    ShowAll,       // 32967, 32968, the sorts
    DeleteInvalid, // 32966
    Import,        // spreadsheet import, depth synthesis
    ComputeApi,    // 32938
};

constexpr int kGammaListColumns = 7;

struct GammaListRow {
    std::size_t record = 0; // index into the records
    int number = 0;         // the number cell
    std::array<QString, kGammaListColumns> texts;
    bool invalid = false; // red text
};

struct GammaListColumn {
    BilingualText heading;
    int width = 0;
};
const std::array<GammaListColumn, kGammaListColumns>& GammaListColumns();

// The state cell of a record in a rebuild; empty where the rebuild has no word.
QString GammaStateText(GammaRebuild rebuild, int state, int validate, int language);

// The rows of a rebuild over every record, in record order.
std::vector<GammaListRow> GammaListRows(const std::vector<GammaData>& records, GammaRebuild rebuild, int language);

// The row appended for a new record: numbered `number`, black, "%.1f", the drilling word.
GammaListRow GammaAppendedRow(const GammaData& record, std::size_t index, int number, int language);
