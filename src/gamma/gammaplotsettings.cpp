#include "gamma/gammaplotsettings.h"

#include "base/numbertext.h"
#include "base/typednumber.h"
#include "gamma/gammasetup.h"
#include "kora/koraapp.h"

#include <limits>
#include <optional>

namespace {

constexpr int kDefaultPlotXMin = 0;
constexpr int kDefaultPlotXMax = 300;
constexpr int kDefaultPrintScale = 500;
constexpr int kDefaultGridCols = 10;
constexpr float kDefaultPrintXMin = 0.0f;
constexpr float kDefaultPrintXMax = 300.0f;
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();

BilingualText Name(const char* zh, const char* en)
{
    return {QString::fromUtf8(zh), QString::fromUtf8(en)};
}

// A bound pair passes when the minimum is not negative, the maximum positive and above it.
template <class T> bool RangeHolds(T min, T max)
{
    return min >= 0 && max > 0 && min < max;
}

// An int entry: nothing for an empty edit, else its whole number from lo to hi
// or, when it is none, false with the refusal.
bool IntEntry(const BilingualText& name, const QString& text, std::optional<int>& value, BilingualText& refusal,
              int lo = kIntMin, int hi = kIntMax)
{
    if (text.isEmpty())
        return true;
    value = TypedField{name, text}.IntegerIn(lo, hi, refusal);
    return value.has_value();
}

// A float entry the same way.
bool FloatEntry(const BilingualText& name, const QString& text, std::optional<float>& value, BilingualText& refusal)
{
    if (text.isEmpty())
        return true;
    const TypedField field{name, text};
    value = field.Float();
    if (!value)
        refusal = field.NotANumber();
    return value.has_value();
}

} // namespace

BilingualText ApplyGammaPlotRange(CKoraApp& app, const QString& minText, const QString& maxText)
{
    BilingualText refusal;
    std::optional<int> min, max;
    if (!IntEntry(Name("横坐标最小值", "X-axis minimum"), minText, min, refusal) ||
        !IntEntry(Name("横坐标最大值", "X-axis maximum"), maxText, max, refusal))
        return refusal;
    // The two bounds are tested as a pair, for each field that is not empty; an
    // empty partner counts as 0.
    if (!RangeHolds(min.value_or(0), max.value_or(0)))
        return {};
    if (min)
        app.m_nGammaPlotXMin = *min;
    if (max)
        app.m_nGammaPlotXMax = *max;
    return {};
}

void ResetGammaPlotRange(CKoraApp& app)
{
    app.m_nGammaPlotXMin = kDefaultPlotXMin;
    app.m_nGammaPlotXMax = kDefaultPlotXMax;
}

GammaPrintEntries GammaPrintEntriesOf(const CKoraApp& app)
{
    return {QString::number(app.m_nGammaPrintScale),
            QString::number(app.m_nGammaPrintGridCols),
            RoundTripNumber(app.m_fGammaPrintXMin, 0),
            RoundTripNumber(app.m_fGammaPrintXMax, 0),
            app.m_strTeamNumber,
            app.m_strWellNumber,
            app.m_strGammaProbeNumber};
}

BilingualText ApplyGammaPrintEntries(CKoraApp& app, const GammaPrintEntries& e)
{
    BilingualText refusal;
    std::optional<int> scale, cols;
    std::optional<float> xMin, xMax;
    if (!IntEntry(Name("打印比例", "Print scale"), e.scale, scale, refusal) ||
        !IntEntry(Name("列向栅格数", "Grid columns"), e.gridCols, cols, refusal, 1, kMaxGammaPrintGridCols) ||
        !FloatEntry(Name("最小横坐标", "X-axis minimum"), e.xMin, xMin, refusal) ||
        !FloatEntry(Name("最大横坐标", "X-axis maximum"), e.xMax, xMax, refusal))
        return refusal;
    // The number shown (also a probe's own text read from it) stays as it is.
    std::optional<int> probe;
    if (!e.probe.isEmpty() && e.probe != app.m_strGammaProbeNumber) {
        probe = TypedGammaProbeNumber(Name("探管编号", "Probe number"), e.probe, refusal);
        if (!probe)
            return refusal;
    }

    if (scale) {
        if (*scale > 0)
            app.m_nGammaPrintScale = *scale;
        app.m_fGammaPrintScaleInv = 1.0f / static_cast<float>(app.m_nGammaPrintScale);
    }
    if (cols)
        app.m_nGammaPrintGridCols = *cols;
    // The range only with both bounds there.
    if (xMin && xMax) {
        if (*xMin >= 0 && *xMin < *xMax)
            app.m_fGammaPrintXMin = *xMin;
        if (*xMax > 0 && *xMin < *xMax)
            app.m_fGammaPrintXMax = *xMax;
    }
    if (!e.team.isEmpty())
        app.m_strTeamNumber = e.team;
    if (!e.well.isEmpty())
        app.m_strWellNumber = e.well;
    if (probe)
        app.m_strGammaProbeNumber = QString::number(*probe);
    // Confirmed settings mean a gamma print: the next print previews the set there is.
    if (!app.m_vecGammaPrint.empty())
        app.m_bGammaPrintReady = 1;
    return {};
}

void ResetGammaPrintSettings(CKoraApp& app)
{
    app.m_nGammaPrintScale = kDefaultPrintScale;
    app.m_fGammaPrintScaleInv = 1.0f / static_cast<float>(kDefaultPrintScale);
    app.m_nGammaPrintGridCols = kDefaultGridCols;
    app.m_fGammaPrintXMin = kDefaultPrintXMin;
    app.m_fGammaPrintXMax = kDefaultPrintXMax;
    app.m_bGammaPrintApi = 1;
    app.m_bGammaPrintCps = 0;
    app.m_bGammaPrintByMd = 1;
    app.m_strTeamNumber.clear();
    app.m_strWellNumber.clear();
}
