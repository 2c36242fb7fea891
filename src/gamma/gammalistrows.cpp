/*
 * Decides which gamma records each list rebuild shows and how their seven cells read.
 * GammaListRows builds full rows with every text. GammaListSource keeps only a few bytes a row and
 * makes the texts from the shared records whenever the list asks. Both go through ForListed and
 * CellText, so a row reads the same either way. Source rows follow removals through
 * IndexAfterRemoval.
 */
#include "gamma/gammalistrows.h"

#include "gamma/gammalistcommands.h"

namespace {

// ShowValid and DeleteInvalid list only Validate == 1, and ShowInvalid only Validate == 0. A
// record with any other validity appears only in the rebuilds that list every record.
bool Lists(GammaRebuild rebuild, const GammaData& g)
{
    switch (rebuild) {
    case GammaRebuild::ShowValid:
    case GammaRebuild::DeleteInvalid:
        return g.Validate == 1;
    case GammaRebuild::ShowInvalid:
        return g.Validate == 0;
    default:
        return true;
    }
}

// Rebuilds that number their rows by count rather than by record index.
bool Counts(GammaRebuild rebuild)
{
    return rebuild == GammaRebuild::ShowValid || rebuild == GammaRebuild::ShowInvalid ||
           rebuild == GammaRebuild::DeleteInvalid;
}

// InitialFill and Refresh show count and API with 1 decimal, and every other rebuild with 3; a
// count of 12.345 reads 12.3 or 12.345. Depth always has 3 decimals.
int Decimals(GammaRebuild rebuild)
{
    return rebuild == GammaRebuild::InitialFill || rebuild == GammaRebuild::Refresh ? 1 : 3;
}

// Columns in order: number, time, depth, count, API, sampling period, state word. Any other column
// is empty.
QString CellText(const GammaData& g, int col, int number, int decimals, const QString& state)
{
    switch (col) {
    case 0: return QString::number(number);
    case 1: return g.Time.Format("%Y-%m-%d %H:%M:%S");
    case 2: return QString::asprintf("%.3f", double(g.Depth));
    case 3: return QString::asprintf("%.*f", decimals, double(g.Cnt));
    case 4: return QString::asprintf("%.*f", decimals, double(g.API));
    case 5: return QString::number(g.Sample);
    case 6: return state;
    default: return {};
    }
}

GammaListRow Row(const GammaData& g, std::size_t index, int number, int decimals, QString state)
{
    GammaListRow row;
    row.record = index;
    row.number = number;
    for (int col = 0; col < kGammaListColumns; ++col)
        row.texts[static_cast<std::size_t>(col)] = CellText(g, col, number, decimals, state);
    // Only Validate == 0 turns a row red.
    row.invalid = g.Validate == 0;
    return row;
}

QString AppendedStateText(int language)
{
    return language == 0 ? QStringLiteral("钻进") : QStringLiteral("Drill in");
}

// Each record a rebuild lists, with its number cell, in record order.
template <typename Each>
void ForListed(const std::vector<GammaData>& records, GammaRebuild rebuild, Each each)
{
    // With Counts, the number is the position among listed rows; otherwise it is the record index.
    // For validities [1, 0, 1], ShowValid numbers records 0 and 2 as 0 and 1, while ShowAll
    // numbers them 0, 1, 2.
    int count = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!Lists(rebuild, records[i]))
            continue;
        each(i, Counts(rebuild) ? count : static_cast<int>(i));
        ++count;
    }
}

} // namespace

// Built once on the first call; each entry pairs a bilingual heading with a column width.
const std::array<GammaListColumn, kGammaListColumns>& GammaListColumns()
{
    static const std::array<GammaListColumn, kGammaListColumns> columns{{
        {{QStringLiteral("序号"), QStringLiteral("NO.")}, 50},
        {{QStringLiteral("     时   间   "), QStringLiteral("     Time   ")}, 140},
        {{QStringLiteral(" 井深"), QStringLiteral(" Depth")}, 50},
        {{QStringLiteral("Gamma计数/秒 "), QStringLiteral("Gamma counter/sec ")}, 80},
        {{QStringLiteral("Gamma API "), QStringLiteral("Gamma API ")}, 80},
        {{QStringLiteral("采样周期(s) "), QStringLiteral("Sampling period(s) ")}, 80},
        {{QStringLiteral("状态"), QStringLiteral("State")}, 60},
    }};
    return columns;
}

// Language 0 uses the same words in every rebuild: the drilling word for state 1, and the
// non-drilling word for state 2 or in InitialFill; otherwise it is empty. Other languages differ
// by rebuild in spelling and case. For example, state 2 reads Undrilling in Refresh but UnDrilling
// in Import.
QString GammaStateText(GammaRebuild rebuild, int state, int validate, int language)
{
    if (language == 0) {
        if (state == 1)
            return QStringLiteral("钻进");
        if (rebuild == GammaRebuild::InitialFill || state == 2)
            return QStringLiteral("非钻进");
        return {};
    }
    switch (rebuild) {
    case GammaRebuild::InitialFill:
        if (state == 1)
            return QStringLiteral("Drill in");
        // InitialFill gives every state other than 1 a word, with its case chosen by validity.
        return validate == 0 ? QStringLiteral("UnDrilling") : QStringLiteral("Undrilling");
    case GammaRebuild::Refresh:
        return state == 1 ? QStringLiteral("Drill in") : state == 2 ? QStringLiteral("Undrilling") : QString();
    case GammaRebuild::Import:
        return state == 1 ? QStringLiteral("Drill in") : state == 2 ? QStringLiteral("UnDrilling") : QString();
    case GammaRebuild::ComputeApi:
        if (state == 1)
            return QStringLiteral("Drill in");
        if (state == 2)
            return validate == 0 ? QStringLiteral("UnDrilling") : QStringLiteral("Non-Drill");
        return {};
    default:
        return state == 1 ? QStringLiteral("Drilling") : state == 2 ? QStringLiteral("UnDrilling") : QString();
    }
}

std::vector<GammaListRow> GammaListRows(const std::vector<GammaData>& records, GammaRebuild rebuild, int language)
{
    std::vector<GammaListRow> rows;
    // Reserves room for every record, the most any rebuild can list.
    rows.reserve(records.size());
    const int decimals = Decimals(rebuild);
    ForListed(records, rebuild, [&](std::size_t i, int number) {
        const GammaData& g = records[i];
        rows.push_back(Row(g, i, number, decimals, GammaStateText(rebuild, g.State, g.Validate, language)));
    });
    return rows;
}

GammaListRow GammaAppendedRow(const GammaData& record, std::size_t index, int number, int language)
{
    GammaListRow row = Row(record, index, number, 1, AppendedStateText(language));
    row.invalid = false; // real-time records come valid; the row is black whatever it says
    return row;
}

// --- GammaListSource ---

std::uint8_t GammaListSource::Word(const QString& text)
{
    // A linear search over the few state words. A new word is added once, and its index is stored
    // in a byte.
    for (std::size_t k = 0; k < m_words.size(); ++k)
        if (m_words[k] == text)
            return static_cast<std::uint8_t>(k);
    m_words.push_back(text);
    return static_cast<std::uint8_t>(m_words.size() - 1);
}

void GammaListSource::Fill(GammaRebuild rebuild, int language)
{
    m_rows.clear();
    m_rows.reserve(m_records.size());
    const auto decimals = static_cast<std::uint8_t>(Decimals(rebuild));
    // Same selection and numbering as GammaListRows, but only the record index, number, decimals,
    // word index and colour are stored.
    ForListed(m_records, rebuild, [&](std::size_t i, int number) {
        const GammaData& g = m_records[i];
        m_rows.push_back({static_cast<std::uint32_t>(i), number, decimals,
                          Word(GammaStateText(rebuild, g.State, g.Validate, language)), g.Validate == 0});
    });
}

void GammaListSource::Append(std::size_t record, int language)
{
    // Numbered by the count of rows before it, with 1 decimal, never red.
    m_rows.push_back({static_cast<std::uint32_t>(record), RowCount(), 1, Word(AppendedStateText(language)), false});
}

void GammaListSource::SetInvalid(int row, bool invalid)
{
    // Rows out of range are ignored.
    if (row >= 0 && row < RowCount())
        m_rows[static_cast<std::size_t>(row)].invalid = invalid;
}

// removed must be sorted and unique, as IndexAfterRemoval takes it. For example, with removed {1},
// the row for record 3 now points at record 2, and numbering can show gaps.
void GammaListSource::FollowRemoval(const std::vector<std::size_t>& removed)
{
    std::vector<Row> kept;
    kept.reserve(m_rows.size());
    for (Row row : m_rows) {
        if (const auto moved = IndexAfterRemoval(row.record, removed)) {
            row.record = static_cast<std::uint32_t>(*moved);
            kept.push_back(row);
        }
    }
    m_rows = std::move(kept);
}

// Record indices in row order.
std::vector<std::size_t> GammaListSource::Records() const
{
    std::vector<std::size_t> out;
    out.reserve(m_rows.size());
    for (const Row& row : m_rows)
        out.push_back(row.record);
    return out;
}

QString GammaListSource::Text(int row, int col) const
{
    if (row < 0 || row >= RowCount())
        return {};
    const Row& r = m_rows[static_cast<std::size_t>(row)];
    if (r.record >= m_records.size()) // a record gone without a rebuild: only what the row holds
        return col == 0 ? QString::number(r.number) : col == 6 ? m_words[r.state] : QString();
    return CellText(m_records[r.record], col, r.number, r.decimals, m_words[r.state]);
}

XListColour GammaListSource::TextColour(int row) const
{
    // Invalid rows are red; all others, and out-of-range rows, are black.
    const bool red = row >= 0 && row < RowCount() && m_rows[static_cast<std::size_t>(row)].invalid;
    return red ? 0xFF0000 : 0x000000;
}
