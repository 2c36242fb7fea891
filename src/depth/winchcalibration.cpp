#include "depth/winchcalibration.h"

#include "depth/typedentries.h"
#include "kora/koraapp.h"

#include <cmath>

namespace WinchCalibration {
namespace {
constexpr double kPi = 3.141592653589793;
const BilingualText kNoTurns{QStringLiteral("每层总匝数N不能为0!"),
                             QStringLiteral("Total turns per layer N can not be 0!")};
const BilingualText kNoLines{QStringLiteral("有效绳数K不能为0!"),
                             QStringLiteral("Effective lines K can not be 0!")};
// The tape method's grid columns that the engineer fills or may edit.
const BilingualText kHeightColumn{QStringLiteral("游车高(米)"), QStringLiteral("Ride high(m)")};
const BilingualText kCountColumn{QStringLiteral("采样值"), QStringLiteral("Sampling value")};
} // namespace

Parameters Shown(const JCCSBDF& c)
{
    return {c.RopeDiameter,  c.TurnsPerLayer - c.FirstLayerTurns,
            c.TurnsPerLayer, c.Circumference,
            c.Lines,         c.TeamNo,
            c.WellNo};
}

std::optional<BilingualText> Refusal(const Parameters& p)
{
    if (p.TurnsPerLayer == 0.0f)
        return kNoTurns;
    if (p.Lines == 0.0f)
        return kNoLines;
    return std::nullopt;
}

void Compute(JCCSBDF& c, const Parameters& p, const KoraDateTime& now)
{
    // N1 is shown as N less the first layer's turns. Taken back with N as shown,
    // the stored turns stay as they are: N - (N - A) in floats is not always A.
    const bool turnsAsShown = p.TurnsPerLayer == c.TurnsPerLayer && p.OuterTurns == Shown(c).OuterTurns;
    if (!turnsAsShown)
        c.FirstLayerTurns = p.TurnsPerLayer - p.OuterTurns;
    c.RopeDiameter = p.RopeDiameter;
    c.TurnsPerLayer = p.TurnsPerLayer;
    c.Circumference = p.Circumference;
    c.Lines = p.Lines;
    c.LayerCircumference[0] = p.Circumference;
    const double d = p.RopeDiameter;
    const double l1 = p.Circumference;
    for (std::size_t i = 1; i < c.LayerCircumference.size(); ++i)
        c.LayerCircumference[i] = static_cast<float>(std::sqrt(3.0) * static_cast<double>(i) * kPi * d + l1);
    c.TeamNo = p.TeamNo;
    c.WellNo = p.WellNo;
    c.Date = now;
}

bool Apply(CKoraApp& app, const Parameters& p, const KoraDateTime& now, bool toHistory)
{
    if (const auto why = Refusal(p)) {
        app.ShowMessage(*why);
        return false;
    }
    Compute(app.m_winchCalib, p, now);
    // A missing history is reported; the job file is written all the same.
    const bool listed = !toHistory || app.AppendWinchCalibration(app.m_winchCalib);
    return app.SaveWinchCalibration() && listed;
}

std::optional<QString> CountsPerMetre(const QString& countQ, const QString& countP, const QString& heightQ,
                                      const QString& heightP, int rowQ, BilingualText* refusal)
{
    // The grid's texts as floats (the heights are lengths), the new count as read
    // ("%d"), the quotient in double.
    const auto cells = TypedEntries::Floats({{TypedEntries::CellField(kHeightColumn, rowQ - 1), heightP},
                                             {TypedEntries::CellField(kCountColumn, rowQ - 1), countP},
                                             {TypedEntries::CellField(kHeightColumn, rowQ), heightQ}},
                                            refusal, {0, 2});
    if (!cells)
        return std::nullopt;
    const double rise = static_cast<double>((*cells)[2]) - static_cast<double>((*cells)[0]);
    if (rise == 0.0)
        return kNoRate;
    const double counts = TypedNumber(countQ).value_or(0.0) - static_cast<double>((*cells)[1]);
    return QString::asprintf("%.3f", static_cast<double>(static_cast<float>(counts / rise)));
}

} // namespace WinchCalibration
