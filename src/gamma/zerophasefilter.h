#pragma once
// Zero-phase smoothing: the series is extended at both ends by odd reflection,
// filtered forward and backward through one difference equation whose start is
// given the steady state of a constant input, and cut back to its length, so a
// peak keeps its sample and a constant passes with no start-up transient.
// All functions work on caller-owned arrays and keep no state.
#include <array>
#include <span>

// The print preview's gamma smoothing: an 11-tap FIR low-pass (sum 1.0001), a = {1, 0, ...}.
inline constexpr std::array<double, 11> kPreviewSmoothingFir = {0.0146, 0.0306, 0.0726, 0.1245, 0.1665, 0.1825,
                                                                0.1665, 0.1245, 0.0726, 0.0306, 0.0146};

enum ZeroPhaseResult : int {
    kZeroPhaseDone = 0,
    kZeroPhaseTooShort = -1, // n <= 3 (L - 1), L < 2, or arrays of unequal length: nothing written
    kZeroPhaseNoMemory = 1,  // a work array could not be had: nothing written
};

// Smooths x into y (y.size() >= x.size(); y is written only on success). a
// (denominator, a[0] the output coefficient) and b (numerator) hold L
// coefficients each; when a[0] is not 1 both are divided by it first and are
// left so.
int ZeroPhaseFilter(std::span<const double> x, std::span<double> y, std::span<double> a, std::span<double> b);

// One pass of the difference equation over x.size() samples into y (same size).
// a and b are normalised by a[0] when it is not 1 (the caller's arrays change).
// state: L - 1 values added to the first L - 1 outputs, or empty.
void ApplyFilter(std::span<const double> x, std::span<double> y, std::span<double> a, std::span<double> b,
                 std::span<const double> state);

// Inverts the n x n matrix A (row by row) in place by Gauss-Jordan elimination
// with full pivoting: 1, or 0 when A is singular (A is then partly transformed
// and "err**not inv" is written on stdout).
int InvertMatrix(double* A, int n);

// C (m x p) = A (m x k) . B (k x p), all row by row; returns m - 1.
int MultiplyMatrix(const double* A, const double* B, double* C, int m, int k, int p);
