/*
 * Computes a directional survey from six raw sensor counts and a compensation block of calibration
 * coefficients. Each gravity and magnetic axis is normalised with temperature polynomials, and the
 * gravity vector is repaired if its length is far from 1. Inclination then comes from a low-angle
 * or a high-angle model, chosen by the gravity direction. Two correction matrices give the
 * corrected axes, from which azimuth, toolfaces, totals and dip follow. ComputeSurvey runs these
 * steps in order; if any step fails or any result is not finite, it zeroes the computed fields and
 * marks the record invalid.
 */
#include "decode/surveycomputation.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegPerRad = 180.0 / kPi;
// The model switch keeps its own factor.
constexpr double kSwitchDegPerRad = 57.29577951308232;
constexpr double kHighAngleSwitch = 65.0;

double Clamp1(double v) { return std::clamp(v, -1.0, 1.0); }

// Clamping first means a rounding overshoot past ±1 gives 0° or 180° rather than NaN.
double AcosDegrees(double v) { return std::acos(Clamp1(v)) * kDegPerRad; }

// A signed zero reads as zero: atan2 would make a half turn of -0.0.
double Unsigned(double v) { return v == 0.0 ? 0.0 : v; }

// Reads N consecutive doubles; offset is in bytes.
template <std::size_t N> std::array<double, N> ReadDoubles(const CompensationBlock& block, std::size_t offset)
{
    std::array<double, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = block.ValueAt(offset + i * sizeof(double));
    return out;
}

using Matrix3 = std::array<double, 9>; // row by row

double Determinant(const Matrix3& a)
{
    return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
           a[2] * (a[3] * a[7] - a[4] * a[6]);
}

// Cramer's rule; nullopt for a singular matrix.
std::optional<std::array<double, 3>> Solve(const Matrix3& a, const std::array<double, 3>& rhs)
{
    const double det = Determinant(a);
    if (det == 0.0 || !std::isfinite(det))
        return std::nullopt;
    std::array<double, 3> x{};
    // Each unknown is the determinant with its column replaced by the right-hand side. Only an
    // exactly zero or non-finite determinant is refused, so near-singular matrices still pass.
    for (std::size_t col = 0; col < 3; ++col) {
        Matrix3 m = a;
        for (std::size_t row = 0; row < 3; ++row)
            m[row * 3 + col] = rhs[row];
        x[col] = Determinant(m) / det;
    }
    return x;
}

double Norm(const std::array<double, 3>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void ClearComputedFields(SurveyRecord& r)
{
    r.Inclination = r.Azimuth = r.GravityToolface = r.MagneticToolface = r.Dip = r.Gt = r.Mt = 0.0;
    r.Axes.fill(0.0);
}

bool ComputedFieldsFinite(const SurveyRecord& r)
{
    const double values[] = {r.Inclination, r.Azimuth, r.GravityToolface, r.MagneticToolface,
                             r.Dip,         r.Gt,      r.Mt};
    return std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v); }) &&
           std::all_of(r.Axes.begin(), r.Axes.end(), [](double v) { return std::isfinite(v); });
}

} // namespace

SurveyCoefficients LoadSurveyCoefficients(const CompensationBlock& block)
{
    using namespace SurveyBlockLayout;
    SurveyCoefficients c;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // Each axis has a positive-end polynomial followed by a negative-end one, and the axes lie
        // two polynomials apart. Indices 0..2 are gravity and 3..5 magnetic.
        const std::size_t g = kGravityPolynomials + 2 * axis * kPolynomialBytes;
        const std::size_t m = kMagneticPolynomials + 2 * axis * kPolynomialBytes;
        c.PositiveEnd[axis] = ReadDoubles<7>(block, g);
        c.NegativeEnd[axis] = ReadDoubles<7>(block, g + kPolynomialBytes);
        c.PositiveEnd[axis + 3] = ReadDoubles<7>(block, m);
        c.NegativeEnd[axis + 3] = ReadDoubles<7>(block, m + kPolynomialBytes);
    }
    c.HighAngle = ReadDoubles<5>(block, kHighAngle);
    c.LowAngle = ReadDoubles<6>(block, kLowAngle);
    c.Correction = ReadDoubles<18>(block, kCorrection);
    return c;
}

double EvaluatePolynomial(const SurveyPolynomial& p, double t)
{
    // Horner's scheme, where p[0] multiplies t^6 and p[6] is the constant term.
    return (((((p[0] * t + p[1]) * t + p[2]) * t + p[3]) * t + p[4]) * t + p[5]) * t + p[6];
}

std::optional<double> NormaliseMagneticAxis(double t, double count, const SurveyPolynomial& positive,
                                            const SurveyPolynomial& negative)
{
    const double pos = EvaluatePolynomial(positive, t);
    const double neg = EvaluatePolynomial(negative, t);
    const double half = (pos - neg) / 2.0;
    if (half == 0.0 || !std::isfinite(half) || !std::isfinite(pos + neg))
        return std::nullopt;
    // The positive end maps to +1, the negative end to −1, and their midpoint to 0. For example,
    // pos 1000 and neg −800 give midpoint 100 and half 900, so a count of 550 becomes 0.5.
    // Magnetic values are not clamped.
    return (count - (pos + neg) / 2.0) / half;
}

std::optional<double> NormaliseGravityAxis(double t, double count, const SurveyPolynomial& positive,
                                           const SurveyPolynomial& negative)
{
    const auto v = NormaliseMagneticAxis(t, count, positive, negative);
    if (!v)
        return std::nullopt;
    return Clamp1(*v);
}

void RepairGravityVector(std::array<double, 3>& g)
{
    double& gx = g[0];
    double& gy = g[1];
    double& gz = g[2];
    const double horizontal = gx * gx + gy * gy;
    const double s = horizontal + gz * gz;
    // The vector is left alone while its squared length is within 0.21 of 1.
    if (std::fabs(s - 1.0) > 0.21) {
        const double radicand = 1.0 - horizontal;
        // This branch is taken when the horizontal part is small (below 0.15) and gz² is below
        // 0.6. Then gz is rebuilt from the horizontal part, and it comes back non-negative.
        // Example: gx = gy = 0.1 and gz = 0.5 give h = 0.02 and s = 0.27, so gz becomes √0.98 ≈
        // 0.99.
        const bool squareRootBranch = std::fabs(horizontal - 1.0) > 0.85 && std::fabs(gz * gz - 1.0) > 0.4;
        if (squareRootBranch && radicand >= 0.0) {
            gz = std::sqrt(radicand);
        } else if (s > 0.0) {
            // One scale for the whole vector, so that it ends at unit length.
            const double magnitude = std::sqrt(s);
            gx /= magnitude;
            gy /= magnitude;
            gz /= magnitude;
        }
    }
    // gz is not clamped here.
    gx = Clamp1(gx);
    gy = Clamp1(gy);
}

bool UsesHighAngleModel(double gx, double gy, double gz)
{
    // The switch angle is taken from the sum of squares, as the probe's models were fitted.
    const double s = gz == 0.0 ? 90.0 : std::atan2(gx * gx + gy * gy, gz) * kSwitchDegPerRad;
    return s >= kHighAngleSwitch;
}

double InclinationLowAngle(double gx, double gy, double gz, const std::array<double, 6>& k)
{
    // The six coefficients rotate the gravity axes. The inclination is the angle between the
    // rotated vector and its z axis, so it can exceed 90° when c is negative.
    const double a = (1 - k[3] * k[0] + k[4] * k[1]) * gx + (k[4] * k[2] - k[3]) * gy + k[4] * gz;
    const double b = (k[0] + k[3] - k[5] * k[1]) * gx + (1 - k[5] * k[2]) * gy - k[5] * gz;
    const double c = (k[5] * k[0] + k[1] - k[4]) * gx + (k[5] + k[2]) * gy + gz;
    if (c == 0.0)
        return 90.0;
    return std::atan2(std::sqrt(a * a + b * b), c) * kDegPerRad;
}

double InclinationHighAngle(double gx, double gy, double gz, const std::array<double, 5>& c)
{
    const double i0 = AcosDegrees(gz);
    // The first estimate i0 is in degrees. The correction is linear in the axes and quadratic in
    // i0, and it is clamped so that acos stays defined.
    const double e = Clamp1(c[0] * gx + c[1] * gy + c[2] * gz + c[4] * i0 * i0 + c[3]);
    return AcosDegrees(e);
}

bool CorrectAxesAndAzimuth(const std::array<double, 3>& g, const std::array<double, 3>& m,
                           const std::array<double, 18>& q, SurveyRecord& record)
{
    Matrix3 a{};
    Matrix3 b{};
    // The first nine entries form the gravity matrix, row by row, and the last nine the magnetic
    // one. The corrected axes satisfy a·gc = g and b·mc = m.
    std::copy(q.begin(), q.begin() + 9, a.begin());
    std::copy(q.begin() + 9, q.end(), b.begin());
    const auto gc = Solve(a, g);
    const auto mc = Solve(b, m);
    if (!gc || !mc)
        return false;
    record.Axes = {(*gc)[0], (*gc)[1], (*gc)[2], (*mc)[0], (*mc)[1], (*mc)[2]};

    const auto& [gx, gy, gz] = *gc;
    const auto& [mx, my, mz] = *mc;
    const double y = my * gx - mx * gy;
    const double x = (gx * gx + gy * gy) * mz - gx * mx * gz - gz * my * gy;
    // Adding 360 turns atan2's range into 180..540, and only results above 359.9999999 lose 360.
    // For example, atan2 at 45° gives 405 and then 45, while −45° gives 315, which is kept.
    double azimuth = std::atan2(y, x) * kDegPerRad + 360.0;
    // Within 1e-7 of 360 reads as north; an angle a hair below 0 from atan2
    // would otherwise come back as a tiny negative azimuth.
    if (azimuth > 359.9999999)
        azimuth = std::max(azimuth - 360.0, 0.0);
    record.Azimuth = azimuth;
    return true;
}

double GravityToolfaceFromAxes(double x, double y)
{
    x = Unsigned(x);
    y = Unsigned(y);
    const double t = std::atan2(x, y) * kDegPerRad;
    // The result lies in [0, 360). For example, x = y = −1 give atan2 −135 and then 315, and x =
    // 1, y = 0 give 180.
    return (x < 0 && y < 0) ? t + 450.0 : t + 90.0;
}

double MagneticToolfaceFromAxes(double x, double y)
{
    x = Unsigned(x);
    y = Unsigned(y);
    const double t = std::atan2(x, y) * kDegPerRad;
    // For example, x = 1 and y = −1 give atan2 135 and then 45, while x = y = 0 give 270.
    return (x >= 0 && y < 0) ? t - 90.0 : t + 270.0;
}

double DipFromAxes(const std::array<double, 3>& g, const std::array<double, 3>& m)
{
    const double gNorm = Norm(g);
    const double mNorm = Norm(m);
    if (gNorm == 0.0 || mNorm == 0.0)
        return 0.0; // no direction to measure against
    const double dot = g[0] * m[0] + g[1] * m[1] + g[2] * m[2];
    // The result is 90° minus the angle between the field and gravity, so perpendicular vectors
    // give 0.
    return 90.0 - AcosDegrees(dot / mNorm / gNorm);
}

bool ComputeSurvey(const SurveyRawSample& raw, SurveyRecord& record, const CompensationBlock& block)
{
    const SurveyCoefficients c = LoadSurveyCoefficients(block);
    // The temperature is rounded through float, so the polynomials see the single-precision value.
    const double t = static_cast<float>(0.1 * raw.Temperature);

    std::array<double, 3> g{};
    std::array<double, 3> m{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const auto gv = NormaliseGravityAxis(t, raw.Counts[axis], c.PositiveEnd[axis], c.NegativeEnd[axis]);
        const auto mv =
            NormaliseMagneticAxis(t, raw.Counts[axis + 3], c.PositiveEnd[axis + 3], c.NegativeEnd[axis + 3]);
        // A degenerate calibration on any axis stops the survey before the later axes are read.
        if (!gv || !mv) {
            ClearComputedFields(record);
            record.Valid = false;
            return false;
        }
        g[axis] = *gv;
        m[axis] = *mv;
    }
    RepairGravityVector(g);
    // The magnetometers are mounted with x and z reversed against the accelerometers.
    m[0] = -m[0];
    m[2] = -m[2];

    // Inclination uses the repaired gravity before correction. The toolfaces, totals and dip below
    // use the corrected axes.
    record.Inclination = UsesHighAngleModel(g[0], g[1], g[2]) ? InclinationHighAngle(g[0], g[1], g[2], c.HighAngle)
                                                              : InclinationLowAngle(g[0], g[1], g[2], c.LowAngle);
    if (!CorrectAxesAndAzimuth(g, m, c.Correction, record)) {
        // This also clears the inclination already stored above.
        ClearComputedFields(record);
        record.Valid = false;
        return false;
    }
    const std::array<double, 3> gc{record.Axes[0], record.Axes[1], record.Axes[2]};
    const std::array<double, 3> mc{record.Axes[3], record.Axes[4], record.Axes[5]};
    record.GravityToolface = GravityToolfaceFromAxes(gc[0], gc[1]);
    record.MagneticToolface = MagneticToolfaceFromAxes(mc[0], mc[1]);
    record.Gt = Norm(gc);
    record.Mt = Norm(mc);
    record.Dip = DipFromAxes(gc, mc);

    // A non-finite result anywhere discards every computed field.
    record.Valid = ComputedFieldsFinite(record);
    if (!record.Valid)
        ClearComputedFields(record);
    return record.Valid;
}
