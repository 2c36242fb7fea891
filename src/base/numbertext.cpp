#include "base/numbertext.h"

#include <cmath>

QString RoundTripNumber(float value, int minDecimals)
{
    if (!std::isfinite(value))
        return QString::number(static_cast<double>(value));
    constexpr int kMaxDecimals = 9;
    QString text;
    for (int decimals = minDecimals; decimals <= kMaxDecimals; ++decimals) {
        text = QString::asprintf("%.*f", decimals, static_cast<double>(value));
        if (text.toFloat() == value)
            break;
    }
    return text;
}
