/*
 * Answers look-ups in the constant borehole table by collar index, hole index within that collar,
 * and mud index. Collar indices count runs of equal collar texts in table order, so the rows of
 * one collar must stay adjacent for BoreholeCollars, RowsOfCollar and BoreholeCellAt to agree.
 * BoreholeLookup keeps the three chosen indices and a pointer to the cell shown, and changes them
 * only when the requested cell exists.
 */
#include "gamma/boreholetable.h"

const std::array<BoreholeRow, 13> kBoreholeTable{{
    {"2.875×2.000", "3.375", {{{"1.05", "190", "760"}, {"1.02", "180", "720"}, {"1.00", "180", "720"}}}},
    {"2.875×2.000", "4.125", {{{"1.00", "180", "720"}, {"0.95", "170", "680"}, {"0.90", "160", "640"}}}},
    {"3.500×2.100", "4.500", {{{"0.76", "135", "540"}, {"0.72", "130", "520"}, {"0.69", "125", "500"}}}},
    {"4.750×2.250", "6.000", {{{"0.43", "80", "320"}, {"0.41", "75", "300"}, {"0.39", "70", "280"}}}},
    {"4.750×2.250", "6.250", {{{"0.42", "75", "300"}, {"0.40", "75", "300"}, {"0.38", "70", "280"}}}},
    {"4.750×2.810", "6.000", {{{"0.54", "100", "400"}, {"0.50", "90", "360"}, {"0.47", "85", "340"}}}},
    {"4.750×2.810", "6.250", {{{"0.53", "110", "440"}, {"0.49", "90", "360"}, {"0.46", "85", "340"}}}},
    {"6.750×2.810", "8.500", {{{"0.23", "45", "180"}, {"0.21", "42", "170"}, {"0.20", "40", "160"}}}},
    {"6.750×2.810", "9.875", {{{"0.21", "45", "180"}, {"0.20", "40", "160"}, {"0.18", "40", "160"}}}},
    {"6.750×2.810", "10.625", {{{"0.21", "42", "170"}, {"0.19", "40", "160"}, {"0.17", "35", "140"}}}},
    {"8.000×2.810", "12.250", {{{"0.14", "25", "100"}, {"0.13", "25", "100"}, {"0.12", "23", "92"}}}},
    {"9.000×2.810", "12.250", {{{"0.11", "20", "80"}, {"0.11", "20", "80"}, {"0.10", "20", "80"}}}},
    {"9.000×3.000", "17.500", {{{"0.10", "20", "80"}, {"0.09", "20", "80"}, {"0.07", "20", "80"}}}},
}};

namespace {

// Table rows of one collar: [first, first + count).
struct RowSpan {
    int first = 0;
    int count = 0;
};

// Finds a collar's rows by counting collar changes. For collar 2, index reaches 2 at row 3 (the
// first 4.750×2.250) and stays there for row 4, giving {3, 2}. A negative index, or one past the
// last collar, gives {0, 0}.
RowSpan RowsOfCollar(int collar)
{
    int index = -1;
    RowSpan span;
    for (int r = 0; r < static_cast<int>(kBoreholeTable.size()); ++r) {
        if (r == 0 || QString::fromUtf8(kBoreholeTable[r].collar) != QString::fromUtf8(kBoreholeTable[r - 1].collar))
            ++index;
        if (index == collar) {
            if (span.count == 0)
                span.first = r;
            ++span.count;
        }
    }
    return span;
}

} // namespace

QStringList BoreholeCollars()
{
    QStringList collars;
    for (const auto& row : kBoreholeTable) {
        const QString collar = QString::fromUtf8(row.collar);
        // Compares only with the previous collar, matching the run counting in RowsOfCollar.
        if (collars.isEmpty() || collars.last() != collar)
            collars << collar;
    }
    return collars;
}

QStringList BoreholeHoles(int collar)
{
    const RowSpan span = RowsOfCollar(collar);
    QStringList holes;
    for (int r = span.first; r < span.first + span.count; ++r)
        holes << QString::fromUtf8(kBoreholeTable[r].hole);
    return holes;
}

QStringList BoreholeMudWeights()
{
    return {QStringLiteral("1.0"), QStringLiteral("1.5"), QStringLiteral("2.0")};
}

const BoreholeCell* BoreholeCellAt(int collar, int hole, int mud)
{
    const RowSpan span = RowsOfCollar(collar);
    // An unknown collar's empty span fails here too, since every hole index is then at least
    // count.
    if (hole < 0 || hole >= span.count || mud < 0 || mud >= 3)
        return nullptr;
    return &kBoreholeTable[span.first + hole].byMud[mud];
}

// The table is not empty, so this first cell exists, and m_shown is only ever replaced by non-null
// cells.
BoreholeLookup::BoreholeLookup() : m_shown(BoreholeCellAt(0, 0, 0)) {}

void BoreholeLookup::SelectCollar(int collar)
{
    // Probes hole 0, mud 0 to check the collar, and changes nothing if it fails. The hole resets
    // to 0 and the mud-1.0 cell is shown, but m_mud keeps its choice.
    const BoreholeCell* cell = BoreholeCellAt(collar, 0, 0);
    if (!cell)
        return;
    m_collar = collar;
    m_hole = 0;
    m_shown = cell;
}

void BoreholeLookup::SelectHole(int hole)
{
    const BoreholeCell* cell = BoreholeCellAt(m_collar, hole, 0);
    if (!cell)
        return;
    m_hole = hole;
    m_shown = cell;
}

void BoreholeLookup::SelectMud(int mud)
{
    // Uses the current collar and hole, which earlier selections kept valid.
    const BoreholeCell* cell = BoreholeCellAt(m_collar, m_hole, mud);
    if (!cell)
        return;
    m_mud = mud;
    m_shown = cell;
}
