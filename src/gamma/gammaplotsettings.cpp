#include "gamma/gammaplotsettings.h"

#include "base/numbertext.h"
#include "kora/koraapp.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr int kDefaultPlotXMin = 0;
constexpr int kDefaultPlotXMax = 300;
constexpr int kDefaultPrintScale = 500;
constexpr int kDefaultGridCols = 10;
constexpr float kDefaultPrintXMin = 0.0f;
constexpr float kDefaultPrintXMax = 300.0f;

// A bound pair passes when the minimum is not negative, the maximum positive and above it.
template <class T> bool RangeHolds(T min, T max)
{
    return min >= 0 && max > 0 && min < max;
}

} // namespace

std::optional<int> EntryInt(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(bytes.constData(), &end, 10);
    if (end == bytes.constData() || errno == ERANGE || value < std::numeric_limits<int>::min()
        || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<float> EntryFloat(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    char* end = nullptr;
    const float value = std::strtof(bytes.constData(), &end);
    if (end == bytes.constData() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void ApplyGammaPlotRange(CKoraApp& app, const QString& minText, const QString& maxText)
{
    // The two bounds are tested as a pair, once for each field that is not
    // empty; an empty partner counts as 0, a text that is no number fails.
    auto bound = [](const QString& text) { return text.isEmpty() ? std::optional<int>(0) : EntryInt(text); };
    const auto min = bound(minText);
    const auto max = bound(maxText);
    const bool holds = min && max && RangeHolds(*min, *max);
    if (!minText.isEmpty() && holds)
        app.m_nGammaPlotXMin = *min;
    if (!maxText.isEmpty() && holds)
        app.m_nGammaPlotXMax = *max;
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

void ApplyGammaPrintEntries(CKoraApp& app, const GammaPrintEntries& e)
{
    if (!e.scale.isEmpty()) {
        if (const auto scale = EntryInt(e.scale); scale && *scale > 0)
            app.m_nGammaPrintScale = *scale;
        app.m_fGammaPrintScaleInv = 1.0f / static_cast<float>(app.m_nGammaPrintScale);
    }
    if (!e.gridCols.isEmpty())
        if (const auto cols = EntryInt(e.gridCols); cols && *cols > 0)
            app.m_nGammaPrintGridCols = *cols;
    if (!e.xMin.isEmpty() && !e.xMax.isEmpty()) {
        const auto min = EntryFloat(e.xMin);
        const auto max = EntryFloat(e.xMax);
        if (min && max && *min >= 0 && *min < *max)
            app.m_fGammaPrintXMin = *min;
        if (min && max && *max > 0 && *min < *max)
            app.m_fGammaPrintXMax = *max;
    }
    if (!e.team.isEmpty())
        app.m_strTeamNumber = e.team;
    if (!e.well.isEmpty())
        app.m_strWellNumber = e.well;
    if (!e.probe.isEmpty())
        app.m_strGammaProbeNumber = e.probe;
    // Confirmed settings mean a gamma print: the next print previews the set there is.
    if (!app.m_vecGammaPrint.empty())
        app.m_bGammaPrintReady = 1;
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
