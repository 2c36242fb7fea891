/*
 * ZeroPhaseFilter pads the series with 3(L−1) reflected samples at each end. It solves an
 * (L−1)×(L−1) system with InvertMatrix and MultiplyMatrix for the settled start state of the
 * difference equation. It then runs ApplyFilter forward, reverses the result, runs ApplyFilter
 * again and reads the middle back in reverse order. ApplyFilter normalises a and b in place and
 * leaves a[0] at 1, so both passes and the caller see the normalised arrays.
 */
#include "gamma/zerophasefilter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

namespace {

constexpr double kLeadTolerance = 1e-6;

// Divides both coefficient arrays by a[0] unless it already is 1 (within the tolerance).
void NormaliseByLead(std::span<double> a, std::span<double> b)
{
    const double lead = a[0];
    if (std::fabs(lead - 1.0) <= kLeadTolerance)
        return;
    for (std::size_t i = 0; i < a.size(); ++i) {
        b[i] /= lead;
        a[i] /= lead;
    }
}

} // namespace

void ApplyFilter(std::span<const double> x, std::span<double> y, std::span<double> a, std::span<double> b,
                 std::span<const double> state)
{
    NormaliseByLead(a, b);
    const std::size_t taps = a.size();
    for (std::size_t i = 0; i < x.size(); ++i) {
        // The output coefficient takes no part in the sum: y[i] is what is solved for.
        double sum = b[0] * x[i];
        // Only history that exists is summed. At i = 0 only b[0]·x[0] counts; at i = 2 with 11
        // taps, j runs over 1 and 2.
        const std::size_t last = std::min(i, taps - 1);
        for (std::size_t j = 1; j <= last; ++j)
            sum += b[j] * x[i - j] - a[j] * y[i - j];
        // The state is added to the first state.size() outputs only. An empty state starts the
        // filter from rest.
        if (i < state.size())
            sum += state[i];
        y[i] = sum;
    }
    // a[0] is set to exactly 1, so a later NormaliseByLead on the same arrays leaves them alone.
    a[0] = 1.0;
}

int InvertMatrix(double* A, int n)
{
    std::vector<int> pivotRow(static_cast<std::size_t>(n)), pivotCol(static_cast<std::size_t>(n));
    // A is row by row: element (r, c) sits at r·n + c.
    auto at = [A, n](int r, int c) -> double& { return A[static_cast<std::ptrdiff_t>(r) * n + c]; };
    auto swapRows = [&](int r1, int r2) {
        for (int j = 0; j < n; ++j)
            std::swap(at(r1, j), at(r2, j));
    };
    auto swapCols = [&](int c1, int c2) {
        for (int i = 0; i < n; ++i)
            std::swap(at(i, c1), at(i, c2));
    };
    for (int k = 0; k < n; ++k) {
        double largest = 0.0;
        pivotRow[k] = k;
        pivotCol[k] = k;
        // This is a full pivot search: the largest absolute value over the whole remaining
        // submatrix, with its row and column recorded for the final unswap.
        for (int i = k; i < n; ++i)
            for (int j = k; j < n; ++j)
                if (std::fabs(at(i, j)) > largest) {
                    largest = std::fabs(at(i, j));
                    pivotRow[k] = i;
                    pivotCol[k] = j;
                }
        // A pivot too small to change 1.0 in double, for example 1e-17, counts as zero. A is left
        // partly transformed.
        if (largest + 1.0 == 1.0) {
            std::fputs("err**not inv\n", stdout);
            return 0;
        }
        if (pivotRow[k] != k)
            swapRows(k, pivotRow[k]);
        if (pivotCol[k] != k)
            swapCols(k, pivotCol[k]);
        // The inversion runs in place: the pivot becomes its reciprocal, its row is scaled, the
        // other entries are reduced, and its column is negated and scaled.
        double& pivot = at(k, k);
        pivot = 1.0 / pivot;
        for (int j = 0; j < n; ++j)
            if (j != k)
                at(k, j) *= pivot;
        for (int i = 0; i < n; ++i)
            if (i != k)
                for (int j = 0; j < n; ++j)
                    if (j != k)
                        at(i, j) -= at(i, k) * at(k, j);
        for (int i = 0; i < n; ++i)
            if (i != k)
                at(i, k) = -at(i, k) * pivot;
    }
    // The swaps are undone in reverse order. A column swap of the input becomes a row swap of the
    // inverse, and a row swap becomes a column swap.
    for (int k = n - 1; k >= 0; --k) {
        if (pivotCol[k] != k)
            swapRows(k, pivotCol[k]);
        if (pivotRow[k] != k)
            swapCols(k, pivotRow[k]);
    }
    return 1;
}

int MultiplyMatrix(const double* A, const double* B, double* C, int m, int k, int p)
{
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < p; ++j) {
            double sum = 0.0;
            for (int t = 0; t < k; ++t)
                sum += A[static_cast<std::ptrdiff_t>(i) * k + t] * B[static_cast<std::ptrdiff_t>(t) * p + j];
            C[static_cast<std::ptrdiff_t>(i) * p + j] = sum;
        }
    return m - 1;
}

int ZeroPhaseFilter(std::span<const double> x, std::span<double> y, std::span<double> a, std::span<double> b)
{
    const std::size_t taps = a.size();
    if (taps < 2 || b.size() != taps || y.size() < x.size())
        return kZeroPhaseTooShort;
    const std::size_t m = taps - 1;
    const std::size_t n = x.size();
    // With 11 taps, m is 10 and pad is 30, so x needs at least 31 samples.
    const std::size_t pad = 3 * m;
    if (pad >= n)
        return kZeroPhaseTooShort;

    std::vector<double> u, v, S, q, z;
    try {
        u.resize(n + 2 * pad);
        v.resize(n + 2 * pad);
        S.assign(m * m, 0.0);
        q.resize(m);
        z.resize(m);
    } catch (const std::bad_alloc&) {
        return kZeroPhaseNoMemory;
    }

    // Odd reflection about the end samples.
    for (std::size_t k = 0; k < pad; ++k) {
        // The reflection continues the slope past the ends. With x[0] = 5 and x[1] = 6, u[pad−1] =
        // 2·5 − 6 = 4.
        u[k] = 2.0 * x[0] - x[pad - k];
        u[pad + n + k] = 2.0 * x[n - 1] - x[n - 2 - k];
    }
    std::copy(x.begin(), x.end(), u.begin() + static_cast<std::ptrdiff_t>(pad));

    // The initial state is solved from the normalised coefficients: those are
    // what both passes run with.
    NormaliseByLead(a, b);
    // S and q form the system whose solution z is the filter state once a constant input of 1 has
    // settled.
    S[0] = 1.0 + a[1];
    for (std::size_t i = 1; i < m; ++i) {
        S[i * m] = a[i + 1];
        S[i * m + i] = 1.0;
        S[(i - 1) * m + i] = -1.0;
    }
    for (std::size_t i = 0; i < m; ++i)
        q[i] = b[i + 1] - a[i + 1] * b[0];
    const int im = static_cast<int>(m);
    // If S cannot be inverted, start stays empty and both passes begin from rest.
    const bool solved = InvertMatrix(S.data(), im) == 1;
    if (solved)
        MultiplyMatrix(S.data(), q.data(), z.data(), im, im, 1);

    // Each pass starts from the solved state scaled to its first input.
    std::vector<double> start(solved ? m : 0);
    // Both calls write into the one start vector. The second call overwrites it only after the
    // first pass has used it.
    auto scaledState = [&](double first) {
        std::transform(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(start.size()), start.begin(),
                       [first](double s) { return s * first; });
        return std::span<const double>(start);
    };
    ApplyFilter(u, v, a, b, scaledState(u[0]));
    // Reversing makes the second pass run backward in time, so its phase shift cancels the first
    // one's.
    std::reverse(v.begin(), v.end());
    ApplyFilter(v, u, a, b, scaledState(v[0]));
    // The reversed read undoes the reversal and drops pad samples at both ends. For i = 0 it reads
    // u[pad+n−1].
    for (std::size_t i = 0; i < n; ++i)
        y[i] = u[pad + n - 1 - i];
    return kZeroPhaseDone;
}
