/*
 * Reads a gamma row's drilling state and whole sampling interval.
 */
#include "store/gammadecodedata.h"

bool GammaDecodeData::IsDrilling() const
{
    const QString s = State.trimmed();
    return s == QStringLiteral("钻进") || s == QLatin1String("Drilling") || s == QLatin1String("Drill in");
}

std::int32_t GammaDecodeData::WholeSample() const
{
    // NaN fails both comparisons and so gives 0.
    if (!(Sample > -2147483649.0 && Sample < 2147483648.0))
        return 0;
    return static_cast<std::int32_t>(Sample);
}
