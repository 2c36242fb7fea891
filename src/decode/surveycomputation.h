#pragma once
// Survey computation: raw accelerometer and magnetometer counts plus the probe
// temperature, compensated with the probe's coefficient block, give inclination,
// azimuth, toolfaces, dip, totals and the corrected axes. Plain functions; the
// coefficients are reloaded from the block on every call.
#include "decode/compensationblock.h"
#include "decode/surveyrecord.h"

#include <array>
#include <optional>

// A temperature polynomial a0..a6: p(T) = ((((((a0 T + a1) T + a2) T + a3) T + a4) T + a5) T + a6.
using SurveyPolynomial = std::array<double, 7>;

// The coefficient groups of the block that the computation uses.
struct SurveyCoefficients {
    // Positive and negative end of Gx, Gy, Gz, then Mx, My, Mz.
    std::array<SurveyPolynomial, 6> PositiveEnd{};
    std::array<SurveyPolynomial, 6> NegativeEnd{};
    std::array<double, 5> HighAngle{};   // c0..c4
    std::array<double, 6> LowAngle{};    // k0..k5
    std::array<double, 18> Correction{}; // q0..q8 gravity matrix, q9..q17 magnetic, row by row
};

// Byte offsets of the groups in the block.
namespace SurveyBlockLayout {
constexpr std::size_t kGravityPolynomials = 0;    // Gx+, Gx-, Gy+, Gy-, Gz+, Gz-, 56 bytes each
constexpr std::size_t kHighAngle = 336;
constexpr std::size_t kLowAngle = 376;
constexpr std::size_t kCorrection = 496;
constexpr std::size_t kMagneticPolynomials = 640; // Mx+, Mx-, My+, My-, Mz+, Mz-
constexpr std::size_t kPolynomialBytes = 56;
} // namespace SurveyBlockLayout

SurveyCoefficients LoadSurveyCoefficients(const CompensationBlock& block);

double EvaluatePolynomial(const SurveyPolynomial& p, double t);

// Count scaled so that the positive end reads 1 and the negative end -1;
// nullopt when the two ends coincide at T or a value is not finite.
std::optional<double> NormaliseMagneticAxis(double t, double count, const SurveyPolynomial& positive,
                                            const SurveyPolynomial& negative);
// As the magnetic axis, then clamped to [-1, 1].
std::optional<double> NormaliseGravityAxis(double t, double count, const SurveyPolynomial& positive,
                                           const SurveyPolynomial& negative);

// Brings a gravity vector that is far from unit length back to it (in place).
void RepairGravityVector(std::array<double, 3>& g);

// Which inclination model applies: true for the high-angle one.
bool UsesHighAngleModel(double gx, double gy, double gz);
double InclinationLowAngle(double gx, double gy, double gz, const std::array<double, 6>& k);
double InclinationHighAngle(double gx, double gy, double gz, const std::array<double, 5>& c);

// Solves the two correction matrices for the corrected axes, stores them in
// record.Axes and the azimuth in record.Azimuth; false when a matrix is singular.
bool CorrectAxesAndAzimuth(const std::array<double, 3>& g, const std::array<double, 3>& m,
                           const std::array<double, 18>& q, SurveyRecord& record);

double GravityToolfaceFromAxes(double x, double y);
double MagneticToolfaceFromAxes(double x, double y);
double DipFromAxes(const std::array<double, 3>& g, const std::array<double, 3>& m);

// Computes the survey of the raw sample into the record's computed fields.
// Returns record.Valid.
bool ComputeSurvey(const SurveyRawSample& raw, SurveyRecord& record, const CompensationBlock& block);
