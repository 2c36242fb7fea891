/*
 * A small dense matrix of doubles stored row by row, with block copies, used for LU factorization
 * with partial pivoting, solving and inversion. FactorizeLU works on a copy of the input: it
 * reuses the lower triangle for the multipliers and the upper triangle for U, and records the row
 * order in perm. SolveLU and Inverse need those factors and a right side with as many rows.
 */
#include "gamma/gammamatrix.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Negative sizes become 0, and every entry starts at 0.
CMatrix::CMatrix(int rows, int cols)
    : m_values(static_cast<std::size_t>(std::max(rows, 0)) * static_cast<std::size_t>(std::max(cols, 0)), 0.0),
      m_rows(std::max(rows, 0)), m_cols(std::max(cols, 0))
{
}

// Copies rows × cols values, which values must hold.
CMatrix::CMatrix(const double* values, int rows, int cols) : CMatrix(rows, cols)
{
    std::copy(values, values + m_values.size(), m_values.begin());
}

// Returns the part of row r from column c to the end; FactorizeLU takes the row to the right of a
// pivot this way.
CMatrix CMatrix::GetRow(int r, int c) const
{
    return GetSubMatrix(r, c, 1, m_cols - c);
}

CMatrix CMatrix::GetColumn(int r, int c) const
{
    // Called as GetColumn(j, j + 1), it gives column j below row j: rows j + 1 to the end, n - j -
    // 1 cells in all.
    return GetSubMatrix(r + 1, c - 1, m_rows - c, 1);
}

CMatrix CMatrix::GetSubMatrix(int r, int c, int h, int w) const
{
    CMatrix block(h, w);
    for (int i = 0; i < block.m_rows; ++i)
        for (int j = 0; j < block.m_cols; ++j)
            block.SetAt(i, j, GetAt(r + i, c + j));
    return block;
}

void CMatrix::SetSubMatrix(int r, int c, const CMatrix& block)
{
    for (int i = 0; i < block.m_rows; ++i)
        for (int j = 0; j < block.m_cols; ++j)
            SetAt(r + i, c + j, block.GetAt(i, j));
}

CMatrix CMatrix::Transpose() const
{
    CMatrix t(m_cols, m_rows);
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_cols; ++c)
            t.SetAt(c, r, GetAt(r, c));
    return t;
}

void CMatrix::SwapRows(int i, int j)
{
    for (int c = 0; c < m_cols; ++c)
        std::swap(m_values[Index(i, c)], m_values[Index(j, c)]);
}

double CMatrix::MaxAbs() const
{
    double m = 0.0;
    for (double v : m_values)
        m = std::max(m, std::abs(v));
    return m;
}

CMatrix CMatrix::operator*(const CMatrix& other) const
{
    // Mismatched shapes give a default-constructed matrix instead of a product; + and - do the
    // same.
    if (m_cols != other.m_rows)
        return {};
    CMatrix p(m_rows, other.m_cols);
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < other.m_cols; ++c) {
            double sum = 0.0;
            for (int k = 0; k < m_cols; ++k)
                sum += GetAt(r, k) * other.GetAt(k, c);
            p.SetAt(r, c, sum);
        }
    return p;
}

CMatrix CMatrix::operator-(const CMatrix& other) const
{
    if (m_rows != other.m_rows || m_cols != other.m_cols)
        return {};
    CMatrix d(*this);
    for (std::size_t i = 0; i < d.m_values.size(); ++i)
        d.m_values[i] -= other.m_values[i];
    return d;
}

CMatrix CMatrix::operator+(const CMatrix& other) const
{
    if (m_rows != other.m_rows || m_cols != other.m_cols)
        return {};
    CMatrix s(*this);
    for (std::size_t i = 0; i < s.m_values.size(); ++i)
        s.m_values[i] += other.m_values[i];
    return s;
}

CMatrix CMatrix::operator/(double scalar) const
{
    CMatrix q(*this);
    for (double& v : q.m_values)
        v /= scalar;
    return q;
}

std::optional<LUFactors> FactorizeLU(const CMatrix& a)
{
    const int n = a.GetRows();
    if (n == 0 || a.GetCols() != n)
        return std::nullopt;
    // Pivots are judged against the matrix they came from, so the test does
    // not depend on the units of the data.
    const double scale = a.MaxAbs();
    // Example: with a largest entry of 10 and n = 3, tiny ≈ 10 × 3 × 1000 × 2.2e-16 ≈ 6.7e-12.
    const double tiny = scale * n * 1e3 * std::numeric_limits<double>::epsilon();
    // An all-zero matrix, or one whose largest entry is infinite, yields no factors.
    if (!(scale > 0.0) || !std::isfinite(scale))
        return std::nullopt;
    LUFactors f{std::vector<int>(static_cast<std::size_t>(n)), a};
    for (int j = 0; j < n; ++j)
        f.perm[static_cast<std::size_t>(j)] = j;
    CMatrix& m = f.lu;
    // For each column j: pick the row with the largest magnitude at or below j, and stop if it is
    // not above tiny. Swap it up, store the multipliers under the pivot, and subtract their outer
    // product with the pivot row from the trailing block.
    for (int j = 0; j < n; ++j) {
        int pivot = j;
        for (int r = j + 1; r < n; ++r)
            if (std::abs(m.GetAt(r, j)) > std::abs(m.GetAt(pivot, j)))
                pivot = r;
        // The negated comparison also rejects a NaN pivot.
        if (!(std::abs(m.GetAt(pivot, j)) > tiny))
            return std::nullopt;
        if (pivot != j) {
            m.SwapRows(j, pivot);
            std::swap(f.perm[static_cast<std::size_t>(j)], f.perm[static_cast<std::size_t>(pivot)]);
        }
        // The last column has nothing below or to the right of its pivot.
        if (j + 1 == n)
            break;
        const CMatrix column = m.GetColumn(j, j + 1) / m.GetAt(j, j);
        m.SetSubMatrix(j + 1, j, column);
        const CMatrix row = m.GetRow(j, j + 1);
        m.SetSubMatrix(j + 1, j + 1, m.GetSubMatrix(j + 1, j + 1, n - j - 1, n - j - 1) - column * row);
    }
    return f;
}

CMatrix SolveLU(const LUFactors& f, const CMatrix& b)
{
    const CMatrix& m = f.lu;
    const int n = m.GetRows();
    std::vector<double> y(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        // Forward pass: b, taken in pivot order, goes through the unit lower triangle, whose
        // diagonal 1s are not stored.
        double v = b.GetAt(f.perm[static_cast<std::size_t>(j)], 0);
        for (int t = 0; t < j; ++t)
            v -= m.GetAt(j, t) * y[static_cast<std::size_t>(t)];
        y[static_cast<std::size_t>(j)] = v;
    }
    CMatrix x(n, 1);
    // Back pass through the upper triangle, dividing by its diagonal, which FactorizeLU checked
    // against tiny.
    for (int i = n - 1; i >= 0; --i) {
        double v = y[static_cast<std::size_t>(i)];
        for (int t = i + 1; t < n; ++t)
            v -= m.GetAt(i, t) * x.GetAt(t, 0);
        x.SetAt(i, 0, v / m.GetAt(i, i));
    }
    return x;
}

// One factorization serves all n solves; column i of the inverse solves for the i-th unit vector.
// A matrix that is not square or has no usable pivot gives nullopt.
std::optional<CMatrix> Inverse(const CMatrix& a)
{
    const auto f = FactorizeLU(a);
    if (!f)
        return std::nullopt;
    const int n = a.GetRows();
    CMatrix inv(n, n);
    for (int i = 0; i < n; ++i) {
        CMatrix e(n, 1);
        e.SetAt(i, 0, 1.0);
        inv.SetSubMatrix(0, i, SolveLU(*f, e));
    }
    return inv;
}
