// hxmwd-tool survey BLOCKFILE AX AY AZ MX MY MZ T: one survey from a coefficient block and raw counts.
#include "base/typednumber.h"
#include "blockfile.h"
#include "decode/surveycomputation.h"
#include "toolcommand.h"

#include <cmath>
#include <optional>
#include <variant>
#include <vector>

namespace {

const char kUsage[] = "usage: hxmwd-tool survey BLOCKFILE AX AY AZ MX MY MZ T";

// What the link can hand the computation: six 16-bit counts, and the probe's raw
// temperature reading, a 16-bit count in a history record (a float in a real-time
// packet carries the same reading).
constexpr double kMaxCount = 65535.0;
constexpr double kMaxRawTemperature = 65535.0;

// An argument the survey takes: one number in the C locale (so not "9,3", "nan",
// "inf" or "1e300") from lo to hi, whole where `whole`; nothing otherwise.
std::optional<double> NumberArgument(const QString& text, double lo, double hi, bool whole)
{
    const std::optional<double> v = TypedNumber(text);
    if (!v || *v < lo || *v > hi || (whole && std::trunc(*v) != *v))
        return std::nullopt;
    return v;
}

int RunSurvey(const QStringList& args)
{
    if (args.size() != 8)
        return ToolUsageError(kUsage);
    const auto bytes = ReadBlockFile(args[0]);
    if (const QString* error = std::get_if<QString>(&bytes))
        return ToolError(*error);
    CompensationBlock block;
    block.Assign(std::get<std::vector<std::uint8_t>>(bytes)); // of the block's size, as read
    SurveyRawSample raw;
    SurveyRecord record;
    for (int i = 0; i < 6; ++i) {
        const std::optional<double> count = NumberArgument(args[i + 1], 0.0, kMaxCount, true);
        if (!count)
            return ToolError(QStringLiteral("count %1 is not 0..65535").arg(args[i + 1]));
        raw.Counts[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(*count);
        record.RawCounts[static_cast<std::size_t>(i)] = *count;
    }
    const std::optional<double> temperature =
        NumberArgument(args[7], -kMaxRawTemperature, kMaxRawTemperature, false);
    if (!temperature)
        return ToolError(QStringLiteral("temperature %1 is not a number from -65535 to 65535").arg(args[7]));
    raw.Temperature = *temperature;
    record.Temperature = raw.Temperature;

    ComputeSurvey(raw, record, block);

    auto line = [](const QString& name, double v) {
        ToolLine(name + QLatin1Char('\t') + QString::number(v, 'f', 6));
    };
    line(QStringLiteral("Inclination"), record.Inclination);
    line(QStringLiteral("Azimuth"), record.Azimuth);
    line(QStringLiteral("Temperature"), record.Temperature);
    line(QStringLiteral("GravityToolface"), record.GravityToolface);
    line(QStringLiteral("MagneticToolface"), record.MagneticToolface);
    line(QStringLiteral("Dip"), record.Dip);
    line(QStringLiteral("Gt"), record.Gt);
    line(QStringLiteral("Mt"), record.Mt);
    for (std::size_t i = 0; i < 6; ++i)
        line(QStringLiteral("RawCounts[%1]").arg(i), record.RawCounts[i]);
    for (std::size_t i = 0; i < 6; ++i)
        line(QStringLiteral("Axes[%1]").arg(i), record.Axes[i]);
    line(QStringLiteral("Voltage"), record.Voltage);
    line(QStringLiteral("NearBitInclination"), record.NearBitInclination);
    line(QStringLiteral("GammaCount"), record.GammaCount);
    ToolLine(QStringLiteral("Valid\t%1").arg(record.Valid ? 1 : 0));
    return 0;
}

ToolCommandRegistration reg("survey", kUsage, RunSurvey);

} // namespace
