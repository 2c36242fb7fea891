#include "store/gammadecodedata.h"

bool GammaDecodeData::IsDrilling() const
{
    const QString s = State.trimmed();
    return s == QStringLiteral("钻进") || s == QLatin1String("Drilling") || s == QLatin1String("Drill in");
}
