#include "base/numbertext.h"

#include <charconv>
#include <cmath>

namespace {
// Every reader of these edits goes through a double (a float reader narrows it),
// so that is the read that must give the value back.
template <class T> QString Exact(T value, int minDecimals, int maxDecimals)
{
    if (!std::isfinite(value))
        return QString::number(static_cast<double>(value));
    for (int decimals = minDecimals; decimals <= maxDecimals; ++decimals) {
        const QString text = QString::asprintf("%.*f", decimals, static_cast<double>(value));
        // A negative zero prints without its sign here; it is kept below.
        const T back = static_cast<T>(text.toDouble());
        if (back == value && std::signbit(back) == std::signbit(value))
            return text;
    }
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return QString::fromLatin1(text, end - text);
}
} // namespace

QString RoundTripNumber(float value, int minDecimals)
{
    return Exact(value, minDecimals, 9);
}

QString RoundTripNumber(double value, int minDecimals)
{
    return Exact(value, minDecimals, 17);
}
