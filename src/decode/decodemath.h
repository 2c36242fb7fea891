#pragma once
// Conversions of the decoding chain. Times there are counted in samples at ten
// samples a second; results of arithmetic on them land in int positions and
// counts, so every conversion is total (NaN gives 0, out-of-range values clamp).
#include <climits>
#include <cmath>

// Toward zero.
inline int TruncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

// Nearest, ties to even.
inline int RoundToInt(double v)
{
    return TruncToInt(std::nearbyint(v));
}

// Pulse width in samples of the decode settings' PulseWidth (0 = 1.0 s, 1 = 1.5 s,
// 2 = 2.0 s); 0 for any other mode, which no part of the chain accepts.
inline int PulseWidthSamples(int mode)
{
    switch (mode) {
    case 0:
        return 10;
    case 1:
        return 15;
    case 2:
        return 20;
    default:
        return 0;
    }
}
