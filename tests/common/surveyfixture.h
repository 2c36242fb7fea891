#pragma once
// A probe with ideal sensors and the raw sample it reads in a known orientation:
// shared by the survey, real-time packet and device simulator tests.
#include "decode/compensationblock.h"
#include "decode/surveycomputation.h"
#include "decode/surveyrecord.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace surveyfixture {

inline constexpr double kRad = 3.141592653589793 / 180.0;
inline constexpr double kRawTemperature = 600.0; // 60.0 degrees C

// Sensor ends that drift with temperature: mid = 32768 + 20 T, half = 20000 + 5 T.
inline double MidCount(double t) { return 32768.0 + 20.0 * t; }
inline double HalfCount(double t) { return 20000.0 + 5.0 * t; }

inline void SetPolynomial(CompensationBlock& block, std::size_t offset, double constant, double linear)
{
    for (std::size_t i = 0; i < 7; ++i)
        block.SetValueAt(offset + 8 * i, 0.0);
    block.SetValueAt(offset + 8 * 5, linear);
    block.SetValueAt(offset + 8 * 6, constant);
}

// A probe with ideal sensors: both inclination models exact, identity correction.
inline CompensationBlock IdealBlock()
{
    using namespace SurveyBlockLayout;
    CompensationBlock block;
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t base = (i < 3 ? kGravityPolynomials : kMagneticPolynomials) + (i % 3) * 2 * kPolynomialBytes;
        SetPolynomial(block, base, 32768.0 + 20000.0, 25.0);                 // positive end
        SetPolynomial(block, base + kPolynomialBytes, 32768.0 - 20000.0, 15.0); // negative end
    }
    block.SetValueAt(kHighAngle + 2 * 8, 1.0); // e = gz
    for (std::size_t i = 0; i < 3; ++i) {
        block.SetValueAt(kCorrection + (i * 3 + i) * 8, 1.0);
        block.SetValueAt(kCorrection + (9 + i * 3 + i) * 8, 1.0);
    }
    return block;
}

inline std::uint16_t ToCount(double unit)
{
    const double t = 0.1 * kRawTemperature;
    return static_cast<std::uint16_t>(std::lround(MidCount(t) + unit * HalfCount(t)));
}

struct Orientation {
    double inclination, azimuth, toolface, dip;
};

// Earth field (gravity down, magnetic north dipping) seen by a tool of the given
// orientation: z along the hole, x and y turned by the gravity toolface.
inline SurveyRawSample ForwardSample(const Orientation& o, double fieldStrength)
{
    const double i = o.inclination * kRad, a = o.azimuth * kRad, tf = o.toolface * kRad, d = o.dip * kRad;
    const std::array<double, 3> along{std::sin(i) * std::cos(a), std::sin(i) * std::sin(a), std::cos(i)};
    const std::array<double, 3> high{std::cos(i) * std::cos(a), std::cos(i) * std::sin(a), -std::sin(i)};
    const std::array<double, 3> right{along[1] * high[2] - along[2] * high[1], along[2] * high[0] - along[0] * high[2],
                                      along[0] * high[1] - along[1] * high[0]};
    std::array<double, 3> x{}, y{};
    for (int k = 0; k < 3; ++k) {
        x[k] = std::cos(tf) * high[k] + std::sin(tf) * right[k];
        y[k] = -std::sin(tf) * high[k] + std::cos(tf) * right[k];
    }
    const std::array<double, 3> gravity{0, 0, 1};
    const std::array<double, 3> field{fieldStrength * std::cos(d), 0, fieldStrength * std::sin(d)};
    auto dot = [](const std::array<double, 3>& p, const std::array<double, 3>& q) {
        return p[0] * q[0] + p[1] * q[1] + p[2] * q[2];
    };
    SurveyRawSample raw;
    raw.Temperature = kRawTemperature;
    raw.Counts = {ToCount(dot(gravity, x)),  ToCount(dot(gravity, y)), ToCount(dot(gravity, along)),
                  ToCount(-dot(field, x)), ToCount(dot(field, y)),   ToCount(-dot(field, along))};
    return raw;
}

} // namespace surveyfixture
