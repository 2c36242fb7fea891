#pragma once
// The rows of the gamma list: which records a rebuild lists, the texts of
// their seven cells and their colour. Each row keeps the index of the record
// it shows, so the list's commands act on that record whatever was cleared
// or appended since.
#include "base/bilingualtext.h"
#include "base/records.h"
#include "mainframe/xlistmodel.h"

#include <array>
#include <cstddef>
#include <cstdint>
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

// The list's rows as the list draws them: a few bytes a row (the record it shows,
// its number cell, its count format, its state word and colour), the cell texts
// made from the record when a row is drawn or read. The records are the
// caller's and outlive the source.
class GammaListSource final : public XListRowSource
{
  public:
    explicit GammaListSource(const std::vector<GammaData>& records) : m_records(records) {}

    // The rows of a rebuild, as GammaListRows lists them.
    void Fill(GammaRebuild rebuild, int language);
    // The row of a new record, as GammaAppendedRow makes it, numbered by the rows before it.
    void Append(std::size_t record, int language);
    void Clear() { m_rows.clear(); }
    void SetInvalid(int row, bool invalid);
    // After the records at the sorted indices `removed` were taken out: their rows
    // go, the other rows follow their records and keep their number cells.
    void FollowRemoval(const std::vector<std::size_t>& removed);

    std::size_t Record(int row) const { return m_rows[static_cast<std::size_t>(row)].record; }
    std::vector<std::size_t> Records() const;

    int RowCount() const override { return static_cast<int>(m_rows.size()); }
    QString Text(int row, int col) const override;
    XListColour TextColour(int row) const override;
    XListColour BackColour(int) const override { return 0xFFFFFF; }

  private:
    struct Row {
        std::uint32_t record = 0;
        std::int32_t number = 0;
        std::uint8_t decimals = 1;
        std::uint8_t state = 0; // index into m_words
        bool invalid = false;
    };
    std::uint8_t Word(const QString& text);

    const std::vector<GammaData>& m_records;
    std::vector<Row> m_rows;
    std::vector<QString> m_words; // the few state words, each kept once
};
