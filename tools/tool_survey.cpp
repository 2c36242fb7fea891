// hxmwd-tool survey BLOCKFILE AX AY AZ MX MY MZ T: one survey from a coefficient block and raw counts.
#include "blockfile.h"
#include "decode/surveycomputation.h"
#include "toolcommand.h"

#include <variant>
#include <vector>

namespace {

const char kUsage[] = "usage: hxmwd-tool survey BLOCKFILE AX AY AZ MX MY MZ T";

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
        bool ok = false;
        const uint count = args[i + 1].toUInt(&ok);
        if (!ok || count > 0xFFFF)
            return ToolError(QStringLiteral("count %1 is not 0..65535").arg(args[i + 1]));
        raw.Counts[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(count);
        record.RawCounts[static_cast<std::size_t>(i)] = count;
    }
    bool ok = false;
    raw.Temperature = args[7].toDouble(&ok);
    if (!ok)
        return ToolError(QStringLiteral("temperature %1 is not a number").arg(args[7]));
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
