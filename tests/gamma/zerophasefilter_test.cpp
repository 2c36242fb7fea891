// The zero-phase filter against scipy's forward-backward filter on committed
// fixtures (fixtures/make_zerophase.py), its refusals, and the matrix helpers.
#include "testsupport.h"
#include "gamma/zerophasefilter.h"

#include <QFile>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The fixture folder is built from the compile-time HXMWD_SOURCE_DIR prefix, so the tests read the
// committed files from the source tree whatever the working directory is.
const QString kFixtures = QStringLiteral(HXMWD_SOURCE_DIR "/tests/gamma/fixtures/");

// Holds one fixture: the coefficient rows b and a, plus the matching input x and expected output y
// columns, sample by sample.
struct FilterFixture {
    std::vector<double> b, a, x, y;
};

// Reads a tab-separated fixture. Lines whose first cell starts with '#' are skipped. A first cell
// of "b" or "a" fills that coefficient vector from the remaining cells. Any other line is a sample
// pair: x from the first cell, y from the second. A file that fails to open is recorded as a test
// failure, but an empty fixture is still returned.
FilterFixture LoadFixture(const QString& name)
{
    FilterFixture f;
    QFile file(kFixtures + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    while (!file.atEnd()) {
        const QList<QByteArray> cells = file.readLine().trimmed().split('\t');
        if (cells.isEmpty() || cells[0].startsWith('#'))
            continue;
        auto values = [&](int from) {
            std::vector<double> v;
            for (qsizetype i = from; i < cells.size(); ++i)
                v.push_back(cells[i].toDouble());
            return v;
        };
        if (cells[0] == "b")
            f.b = values(1);
        else if (cells[0] == "a")
            f.a = values(1);
        else {
            f.x.push_back(cells[0].toDouble());
            f.y.push_back(cells[1].toDouble());
        }
    }
    return f;
}

// Preview is the preview smoothing FIR used as b. PreviewA is a vector of the same length with
// a[0] = 1 and the rest zero, so the pair describes a pure FIR filter.
std::vector<double> Preview() { return {kPreviewSmoothingFir.begin(), kPreviewSmoothingFir.end()}; }
std::vector<double> PreviewA()
{
    std::vector<double> a(kPreviewSmoothingFir.size(), 0.0);
    a[0] = 1.0;
    return a;
}

// Each fixture is compared sample by sample. The tolerance is 1e-12 times max(1, |y|), so it is
// relative for large values and an absolute 1e-12 for values below 1 in magnitude.
TEST(ZeroPhaseFilter, EqualsTheReferenceForwardBackwardFilter)
{
    for (const char* name : {"zerophase_fir.tsv", "zerophase_iir.tsv", "zerophase_butter4.tsv"}) {
        SCOPED_TRACE(name);
        FilterFixture f = LoadFixture(QString::fromLatin1(name));
        // More than 100 samples guards against a fixture that did not load or parse.
        ASSERT_GT(f.x.size(), 100u);
        std::vector<double> y(f.x.size());
        ASSERT_EQ(ZeroPhaseFilter(f.x, y, f.a, f.b), kZeroPhaseDone);
        for (std::size_t i = 0; i < y.size(); ++i)
            ASSERT_NEAR(y[i], f.y[i], 1e-12 * std::max(1.0, std::fabs(f.y[i]))) << "sample " << i;
    }
}

// The pairs place the limit just above 3 x (taps - 1). With 11 taps, 30 samples are refused and 31
// accepted; with 2 taps, 3 are refused and 4 accepted. A single tap is refused even with 10
// samples.
TEST(ZeroPhaseFilter, RefusesTooShortASignalAndLeavesTheOutput)
{
    struct Case {
        std::size_t n;
        std::size_t taps;
        int result;
    } cases[] = {{30, 11, kZeroPhaseTooShort}, {31, 11, kZeroPhaseDone}, {3, 2, kZeroPhaseTooShort},
                 {4, 2, kZeroPhaseDone},       {10, 1, kZeroPhaseTooShort}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " L " << c.taps);
        // y is pre-filled with -7 as a sentinel, so a refusal can be shown to leave the output
        // untouched. xBefore shows the input is never modified.
        std::vector<double> x(c.n), y(c.n, -7.0);
        for (std::size_t i = 0; i < c.n; ++i)
            x[i] = std::sin(0.3 * double(i));
        // b is a moving average with taps equal weights summing to 1. a is 1 followed by zeros,
        // which makes the filter FIR.
        std::vector<double> b(c.taps, 1.0 / double(c.taps)), a(c.taps, 0.0);
        a[0] = 1.0;
        const std::vector<double> xBefore = x;
        EXPECT_EQ(ZeroPhaseFilter(x, y, a, b), c.result);
        EXPECT_EQ(x, xBefore);
        if (c.result != kZeroPhaseDone)
            EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](double v) { return v == -7.0; }));
        else
            EXPECT_FALSE(std::all_of(y.begin(), y.end(), [](double v) { return v == -7.0; }));
    }
}

TEST(ZeroPhaseFilter, ConstantComesOutTimesTheSquaredGain)
{
    // Preview FIR: gain 1.0001, so 5 becomes 5 x 1.0001^2.
    std::vector<double> x(40, 5.0), y(40), a = PreviewA(), b = Preview();
    ASSERT_EQ(ZeroPhaseFilter(x, y, a, b), kZeroPhaseDone);
    // 5 x 1.0001^2 = 5.00100005, because the forward and backward passes each apply the DC gain
    // once.
    for (double v : y)
        EXPECT_NEAR(v, 5.00100005, 1e-12);
    // A recursive filter of gain 1 passes 1 from the first sample on.
    std::vector<double> ones(20, 1.0), out(20), ra{1, -0.5, 0.1}, rb{0.2, 0.3, 0.1};
    // The DC gain is sum(b)/sum(a) = (0.2+0.3+0.1)/(1-0.5+0.1) = 0.6/0.6 = 1. Checking every
    // sample, the first included, requires that neither pass shows a start-up transient on a
    // constant input.
    ASSERT_EQ(ZeroPhaseFilter(ones, out, ra, rb), kZeroPhaseDone);
    for (double v : out)
        EXPECT_NEAR(v, 1.0, 1e-14);
}

// The triangle adds 50, 40, 30, 20 on a base of 10 around index 30 of 61 samples. A zero-phase
// filter must leave the maximum at 30 and keep the output symmetric, so y[27] equals y[33].
TEST(ZeroPhaseFilter, KeepsASymmetricPeakInPlace)
{
    std::vector<double> x(61, 10.0), y(61), a = PreviewA(), b = Preview();
    for (int i = -3; i <= 3; ++i)
        x[30 + i] += 50.0 - 10.0 * std::abs(i);
    ASSERT_EQ(ZeroPhaseFilter(x, y, a, b), kZeroPhaseDone);
    EXPECT_EQ(std::max_element(y.begin(), y.end()) - y.begin(), 30);
    EXPECT_NEAR(y[27], y[33], 1e-12);
}

TEST(ZeroPhaseFilter, FirOutputDoesNotDependOnTheInitialState)
{
    // The state reaches only the first L - 1 outputs of each pass, which lie in the extension.
    FilterFixture f = LoadFixture(QStringLiteral("zerophase_fir.tsv"));
    std::vector<double> y(f.x.size()), a = PreviewA(), b = Preview();
    ASSERT_EQ(ZeroPhaseFilter(f.x, y, a, b), kZeroPhaseDone);

    // Both passes by hand, without a state.
    const std::size_t pad = 30, n = f.x.size();
    std::vector<double> u(n + 2 * pad), v(u.size());
    for (std::size_t k = 0; k < pad; ++k) {
        u[k] = 2 * f.x[0] - f.x[pad - k];
        u[pad + n + k] = 2 * f.x[n - 1] - f.x[n - 2 - k];
    }
    std::copy(f.x.begin(), f.x.end(), u.begin() + pad);
    // An empty state means the forward pass starts from rest. The backward pass runs on the
    // time-reversed forward output.
    ApplyFilter(u, v, a, b, {});
    std::reverse(v.begin(), v.end());
    ApplyFilter(v, u, a, b, {});
    // The second pass's output is left in reversed order, so original sample i sits at pad + n - 1
    // - i.
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_DOUBLE_EQ(y[i], u[pad + n - 1 - i]) << i;
}

TEST(ZeroPhaseFilter, FiltersASignalWhoseFirstExtendedSampleIsZero)
{
    // x[0] == x[3m]: u[0] = 0, so the forward state is scaled to nothing.
    FilterFixture f = LoadFixture(QStringLiteral("zerophase_iir.tsv"));
    std::vector<double> x = f.x;
    x[0] = x[6];
    // The fixture's coefficients are copied, so only x differs from the reference run.
    std::vector<double> y(x.size()), a = f.a, b = f.b;
    ASSERT_EQ(ZeroPhaseFilter(x, y, a, b), kZeroPhaseDone);
    // Only a sample far from index 0 is compared with the reference, and loosely, since changing
    // x[0] alters the output near the start.
    EXPECT_NEAR(y[100], f.y[100], 1e-6); // far from the changed end
    EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](double v) { return std::isfinite(v); }));
}

// Doubling every coefficient must give the same output within 1e-12, so the filter normalises by
// a[0]. The last two checks require that the caller's coefficient vectors come back as they were
// passed.
TEST(ZeroPhaseFilter, LeadCoefficientTwoEqualsTheNormalisedFilter)
{
    FilterFixture f = LoadFixture(QStringLiteral("zerophase_iir.tsv"));
    std::vector<double> a2, b2;
    for (double v : f.a)
        a2.push_back(2 * v);
    for (double v : f.b)
        b2.push_back(2 * v);
    std::vector<double> y(f.x.size());
    ASSERT_EQ(ZeroPhaseFilter(f.x, y, a2, b2), kZeroPhaseDone);
    for (std::size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR(y[i], f.y[i], 1e-12 * std::max(1.0, std::fabs(f.y[i]))) << i;
    EXPECT_EQ(a2, f.a);
    EXPECT_EQ(b2, f.b);
}

// InvertMatrix works in place and returns 1 on success. For [[2,1],[1,3]], the determinant is 5
// and the inverse is [[3,-1],[-1,2]]/5 = 0.6, -0.2, -0.2, 0.4.
TEST(InvertMatrix, InvertsOrReportsASingularMatrix)
{
    double m[] = {2, 1, 1, 3};
    ASSERT_EQ(InvertMatrix(m, 2), 1);
    const double expected[] = {0.6, -0.2, -0.2, 0.4};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-15) << i;

    // Full pivoting: the largest element is off the diagonal.
    double p[] = {0, 1, 2, 4, 5, 6, 7, 8, 10};
    const double original[] = {0, 1, 2, 4, 5, 6, 7, 8, 10};
    ASSERT_EQ(InvertMatrix(p, 3), 1);
    double product[9];
    // The 3 x 3 product of the original and its inverse must be the identity. In row-major order
    // the diagonal entries are indices 0, 4 and 8, exactly the ones where i % 4 == 0.
    EXPECT_EQ(MultiplyMatrix(original, p, product, 3, 3, 3), 2);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(product[i], i % 4 == 0 ? 1.0 : 0.0, 1e-12) << i;

    double zero[] = {0, 0, 0, 0};
    // A singular matrix returns 0 and prints its message to stdout, which is captured here to
    // check the exact text.
    testing::internal::CaptureStdout();
    EXPECT_EQ(InvertMatrix(zero, 2), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "err**not inv\n");
}

TEST(MultiplyMatrix, MultipliesRectangularMatrices)
{
    // Row-major 2 x 3 times 3 x 1: 1*7 + 2*8 + 3*9 = 50 and 4*7 + 5*8 + 6*9 = 122.
    const double a[] = {1, 2, 3, 4, 5, 6}; // 2 x 3
    const double b[] = {7, 8, 9};          // 3 x 1
    double c[2] = {};
    EXPECT_EQ(MultiplyMatrix(a, b, c, 2, 3, 1), 1);
    EXPECT_DOUBLE_EQ(c[0], 50.0);
    EXPECT_DOUBLE_EQ(c[1], 122.0);
}

TEST(ZeroPhaseTool, PrintsTheFilteredFixtureOrRefuses)
{
    FilterFixture f = LoadFixture(QStringLiteral("zerophase_fir.tsv"));
    QByteArray input;
    // Seventeen significant digits let each double be read back exactly by the tool.
    for (double v : f.x)
        input += QByteArray::number(v, 'g', 17) + '\n';
    const auto r = testsupport::runTool({QStringLiteral("zerophase")}, input);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    ASSERT_EQ(static_cast<std::size_t>(lines.size()), f.y.size());
    for (std::size_t i = 0; i < f.y.size(); ++i) {
        const QByteArray& line = lines[static_cast<qsizetype>(i)];
        // The line length minus the index of '.' is 11 only when exactly 10 digits follow the
        // point. The 6e-11 tolerance covers the 5e-11 rounding to 10 decimals.
        ASSERT_EQ(line.size() - line.indexOf('.'), 11) << line.constData(); // 10 decimals
        EXPECT_NEAR(line.toDouble(), f.y[i], 6e-11) << i;
    }

    // Each refusal must exit with code 1, print nothing to stdout and explain itself on stderr.
    // The cases are too few samples, a non-numeric line and a blank line.
    struct Refusal {
        const char* name;
        QByteArray input;
    } refusals[] = {{"30 samples", QByteArray("1\n").repeated(30)},
                    {"a word", QByteArray("1\n").repeated(40) + "ten\n"},
                    {"an empty line", QByteArray("1\n").repeated(20) + "\n" + QByteArray("1\n").repeated(20)}};
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.name);
        const auto bad = testsupport::runTool({QStringLiteral("zerophase")}, c.input);
        EXPECT_EQ(bad.exitCode, 1);
        EXPECT_TRUE(bad.out.isEmpty());
        EXPECT_FALSE(bad.err.isEmpty());
    }
}

} // namespace
