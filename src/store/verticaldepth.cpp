#include "store/verticaldepth.h"

#include <algorithm>
#include <cmath>

float CalcVerticalDepthStep(float inc1, float inc2, float azi1, float azi2, float dMD)
{
    if (dMD == 0.0f)
        return 0.0f;
    constexpr double kRad = 0.017453292519943295;
    constexpr double kPi = 3.141592653589793;
    const float i1 = static_cast<float>(inc1 * kRad);
    const float i2 = static_cast<float>(inc2 * kRad);
    const float a1 = static_cast<float>(azi1 * kRad);
    const float a2 = static_cast<float>(azi2 * kRad);
    const float c = std::cos(i2 - i1) - (1.0f - std::cos(a2 - a1)) * std::sin(i1) * std::sin(i2);
    // Rounding can carry c just past +-1, where acos has no value.
    float dl = std::acos(std::clamp(c, -1.0f, 1.0f));
    if (dl == 0.0f)
        dl = 0.0001f; // equal directions: keeps the ratio factor finite (it is then 1)
    const double rf = std::tan(dl / 2.0f) * 360.0 / ((dl * 180.0 / kPi) * kPi);
    return static_cast<float>(dMD * rf / 2.0 * (std::cos(i1) + std::cos(i2)));
}
