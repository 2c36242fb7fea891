#include "gamma/gammalistrows.h"

namespace {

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

int Decimals(GammaRebuild rebuild)
{
    return rebuild == GammaRebuild::InitialFill || rebuild == GammaRebuild::Refresh ? 1 : 3;
}

GammaListRow Row(const GammaData& g, std::size_t index, int number, int decimals, QString state)
{
    GammaListRow row;
    row.record = index;
    row.number = number;
    row.texts = {QString::number(number),
                 g.Time.Format("%Y-%m-%d %H:%M:%S"),
                 QString::asprintf("%.3f", double(g.Depth)),
                 QString::asprintf("%.*f", decimals, double(g.Cnt)),
                 QString::asprintf("%.*f", decimals, double(g.API)),
                 QString::number(g.Sample),
                 std::move(state)};
    row.invalid = g.Validate == 0;
    return row;
}

} // namespace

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
    rows.reserve(records.size());
    const int decimals = Decimals(rebuild);
    int count = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const GammaData& g = records[i];
        if (!Lists(rebuild, g))
            continue;
        const int number = Counts(rebuild) ? count : static_cast<int>(i);
        ++count;
        rows.push_back(Row(g, i, number, decimals, GammaStateText(rebuild, g.State, g.Validate, language)));
    }
    return rows;
}

GammaListRow GammaAppendedRow(const GammaData& record, std::size_t index, int number, int language)
{
    GammaListRow row = Row(record, index, number, 1, language == 0 ? QStringLiteral("钻进") : QStringLiteral("Drill in"));
    row.invalid = false; // real-time records come valid; the row is black whatever it says
    return row;
}
