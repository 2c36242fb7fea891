#pragma once
// A small dense matrix of doubles, stored row by row, and its LU factorisation
// with partial pivoting: enough for the normal equations of a least-squares fit.
#include <optional>
#include <vector>

class CMatrix {
public:
    CMatrix() = default;
    CMatrix(int rows, int cols);
    CMatrix(const double* values, int rows, int cols);

    int GetRows() const { return m_rows; }
    int GetCols() const { return m_cols; }
    double GetAt(int r, int c) const { return m_values[Index(r, c)]; }
    void SetAt(int r, int c, double value) { m_values[Index(r, c)] = value; }

    // Row r from column c to the end, as a 1 × (cols − c) matrix.
    CMatrix GetRow(int r, int c) const;
    // Column c − 1 from row r + 1 down, as a (rows − c) × 1 matrix.
    CMatrix GetColumn(int r, int c) const;
    CMatrix GetSubMatrix(int r, int c, int h, int w) const;
    void SetSubMatrix(int r, int c, const CMatrix& block);
    CMatrix Transpose() const;
    void SwapRows(int i, int j);
    // The largest absolute value of any element (0 for an empty matrix).
    double MaxAbs() const;

    // Operands of unfitting sizes give an empty 0 × 0 matrix, never a crash.
    CMatrix operator*(const CMatrix& other) const;
    CMatrix operator-(const CMatrix& other) const;
    CMatrix operator+(const CMatrix& other) const;
    CMatrix operator/(double scalar) const;
    bool operator==(const CMatrix& other) const = default;

private:
    std::size_t Index(int r, int c) const { return static_cast<std::size_t>(c + r * m_cols); }

    std::vector<double> m_values;
    int m_rows = 0;
    int m_cols = 0;
};

// P·A = L·U: entry j of perm is the row of A that ended in row j; lu holds L
// strictly below the diagonal (unit diagonal implied) and U on and above it.
struct LUFactors {
    std::vector<int> perm;
    CMatrix lu;
};

// Factorises a square matrix. A pivot that is tiny beside the matrix's largest
// element (relative tolerance) means the matrix is singular to working
// precision: nothing is returned then, and no column is ever skipped.
std::optional<LUFactors> FactorizeLU(const CMatrix& a);
// x with A·x = b for the factors of A; b is n × 1.
CMatrix SolveLU(const LUFactors& f, const CMatrix& b);
// The inverse of a square matrix, or nothing when it is singular.
std::optional<CMatrix> Inverse(const CMatrix& a);
