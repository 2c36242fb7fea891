#include "depth/winchcalibration.h"

#include "depth/typedentries.h"
#include "kora/koraapp.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace WinchCalibration {
namespace {
constexpr double kPi = 3.141592653589793;
const BilingualText kNoTurns{QStringLiteral("每层总匝数N不能为0!"),
                             QStringLiteral("Total turns per layer N can not be 0!")};
const BilingualText kNoLines{QStringLiteral("有效绳数K不能为0!"),
                             QStringLiteral("Effective lines K can not be 0!")};
// The parameter method's number edits, d, N1, N, L1 and K, and their bounds: no
// drilling line is a tenth of a metre thick, no drum carries a thousand turns a
// layer or is 20 m round, no block is strung with a hundred lines.
const BilingualText kNumberFields[] = {
    {QStringLiteral("钢丝绳直径d"), QStringLiteral("Rope diameter d")},
    {QStringLiteral("外层匝数N1"), QStringLiteral("Outer layer turns N1")},
    {QStringLiteral("每层总匝数N"), QStringLiteral("Turns per layer N")},
    {QStringLiteral("外层周长L1"), QStringLiteral("Outer layer circumference L1")},
    {QStringLiteral("有效绳数K"), QStringLiteral("Effective lines K")},
};
const BilingualText kMm{QStringLiteral("毫米"), QStringLiteral("mm")};
const BilingualText kTurns{QStringLiteral("匝"), QStringLiteral("turns")};
std::vector<TypedEntries::Range> NumberRanges()
{
    using TypedEntries::Between;
    return {Between(0.0, 100.0, kMm), Between(0.0, 1000.0, kTurns), Between(0.0, 1000.0, kTurns),
            Between(0.0, 20000.0, kMm), Between(0.0, 100.0)};
}
std::vector<TypedField> NumberFields(const std::array<QString, 5>& texts)
{
    std::vector<TypedField> fields;
    for (std::size_t i = 0; i < texts.size(); ++i)
        fields.push_back({kNumberFields[i], texts[i]});
    return fields;
}
// A float as its shortest text that reads back ("3e+38", "28", "nan").
QString Shortest(float v)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return QString::fromLatin1(text, end - text);
}
// An encoder count as the depth unit reports it: a signed 32-bit number.
TypedEntries::Range EncoderCount()
{
    return TypedEntries::Between(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
}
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

std::optional<Parameters> Typed(const std::array<QString, 5>& numbers, const QString& team, const QString& well,
                                BilingualText* refusal)
{
    const auto v = TypedEntries::Floats(NumberFields(numbers), NumberRanges(), refusal);
    if (!v)
        return std::nullopt;
    return Parameters{(*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4], team, well};
}

std::optional<BilingualText> Refusal(const Parameters& p)
{
    // Parameters from anywhere but the edits are held to the same bounds.
    BilingualText beyond;
    if (!Typed({Shortest(p.RopeDiameter), Shortest(p.OuterTurns), Shortest(p.TurnsPerLayer),
                Shortest(p.Circumference), Shortest(p.Lines)},
               p.TeamNo, p.WellNo, &beyond))
        return beyond;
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
                                            {TypedEntries::WellDepth(), EncoderCount(), TypedEntries::WellDepth()},
                                            refusal);
    if (!cells)
        return std::nullopt;
    const double rise = static_cast<double>((*cells)[2]) - static_cast<double>((*cells)[0]);
    if (rise == 0.0)
        return kNoRate;
    const double counts = TypedNumber(countQ).value_or(0.0) - static_cast<double>((*cells)[1]);
    return QString::asprintf("%.3f", static_cast<double>(static_cast<float>(counts / rise)));
}

} // namespace WinchCalibration
