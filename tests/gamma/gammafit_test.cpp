// The gamma calibration's cubic fit: the matrix and its LU factors, the fit
// against numpy.polyfit and an SVD solve, refused point sets, the sheet reader
// and hxmwd-tool fit.
#include "testsupport.h"
#include "openpyxlsheets.h"
#include "gamma/gammafit.h"
#include "gamma/gammamatrix.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace {

// c holds the cubic's coefficients from the constant term up, as Cubic uses them. points are the
// (count, API) pairs of the fixture.
struct Reference {
    std::array<double, 4> c{};
    std::vector<GammaBiaoding> points;
};

// The fixture is read as tab-separated lines. Lines starting with '#' are skipped, a line whose
// first field is "c" gives the four coefficients, and any other line is one point. A failed open
// is only an EXPECT, and the ASSERT on the point count in the caller then stops the case.
Reference LoadReference(const char* name)
{
    Reference ref;
    QFile file(QStringLiteral(HXMWD_SOURCE_DIR "/tests/gamma/fixtures/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << name;
    while (!file.atEnd()) {
        const QList<QByteArray> f = file.readLine().trimmed().split('\t');
        if (f[0].startsWith('#'))
            continue;
        if (f[0] == "c") {
            for (int k = 0; k < 4; ++k)
                ref.c[static_cast<std::size_t>(k)] = f[k + 1].toDouble();
        } else {
            ref.points.push_back({f[0].toFloat(), f[1].toFloat()});
        }
    }
    return ref;
}

// Horner form of c0 + c1·x + c2·x² + c3·x³. For example, with c = {0, 0, 0.001, 0} and x = 200 it
// gives 40.
double Cubic(const std::array<double, 4>& c, double x)
{
    return ((c[3] * x + c[2]) * x + c[1]) * x + c[0];
}

// Least squares by SVD on the Vandermonde matrix of the counts scaled to 1.
std::array<double, 4> SvdFit(const std::vector<GammaBiaoding>& points)
{
    // s is the largest |count|, so every scaled count lies in [-1, 1] and the powers up to x³ stay
    // near 1. Count 400 then becomes x = 1 instead of giving a column entry of 6.4e7.
    double s = 0;
    for (const auto& p : points)
        s = std::max(s, std::abs(double(p.count)));
    // a is the rows × 4 Vandermonde matrix, b is the API column, and u receives the four scaled
    // coefficients.
    cv::Mat a(static_cast<int>(points.size()), 4, CV_64F), b(static_cast<int>(points.size()), 1, CV_64F), u;
    for (int j = 0; j < a.rows; ++j) {
        const double x = points[static_cast<std::size_t>(j)].count / s;
        for (int k = 0; k < 4; ++k)
            a.at<double>(j, k) = std::pow(x, k);
        b.at<double>(j, 0) = points[static_cast<std::size_t>(j)].api;
    }
    // With DECOMP_SVD, cv::solve returns the least-squares solution of the overdetermined system.
    EXPECT_TRUE(cv::solve(a, b, u, cv::DECOMP_SVD));
    // This undoes the scaling: Σ u_k·(count/s)^k equals Σ (u_k/s^k)·count^k. For example, with s =
    // 400 and the square fixture, u2 = 160 and 160/160000 = 0.001.
    return {u.at<double>(0), u.at<double>(1) / s, u.at<double>(2) / (s * s), u.at<double>(3) / (s * s * s)};
}

TEST(CMatrixOps, ProductTransposeBlocksAndUnfittingSizes)
{
    const double av[] = {1, 2, 3, 4, 5, 6};
    // The values are taken row by row, so a is [[1,2,3],[4,5,6]], and a·aᵀ gives 1+4+9 = 14,
    // 4+10+18 = 32 and 16+25+36 = 77.
    const CMatrix a(av, 2, 3);
    const CMatrix p = a * a.Transpose();
    const double pv[] = {14, 32, 32, 77};
    EXPECT_EQ(p, CMatrix(pv, 2, 2));
    // GetRow(1, 1) is row 1 from column 1 on, {5, 6}, which is av + 4 read as a 1×2 matrix.
    EXPECT_EQ(a.GetRow(1, 1), CMatrix(av + 4, 1, 2));
    const double sq[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const double below[] = {4, 7};
    EXPECT_EQ(CMatrix(sq, 3, 3).GetColumn(0, 1), CMatrix(below, 2, 1)); // column 0 below row 0
    CMatrix m(3, 3);
    // A new CMatrix(3, 3) is all zeros, as the check on (0, 0) shows. The 2×2 block goes into the
    // lower right corner.
    m.SetSubMatrix(1, 1, CMatrix(pv, 2, 2));
    EXPECT_EQ(m.GetSubMatrix(1, 1, 2, 2), CMatrix(pv, 2, 2));
    EXPECT_EQ(m.GetAt(0, 0), 0.0);
    // Unfitting sizes give an empty matrix instead of ending the program.
    EXPECT_EQ((a - p).GetRows(), 0);
    EXPECT_EQ((a + p).GetRows(), 0);
    EXPECT_EQ((a * a).GetRows(), 0);
}

TEST(LUFactorsTest, PermutedProductGivesBackTheMatrix)
{
    // The zero at (0, 0) forces a row exchange, so perm is not the identity.
    const double av[] = {0, 2, 1, 4, 1, -3, 2, 7, 5};
    const CMatrix a(av, 3, 3);
    const auto f = FactorizeLU(a);
    ASSERT_TRUE(f);
    CMatrix l(3, 3), u(3, 3), pa(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            (c < r ? l : u).SetAt(r, c, f->lu.GetAt(r, c));
            if (c == r)
                l.SetAt(r, c, 1.0);
            // Row r of pa is row perm[r] of a, so L·U must equal P·A.
            pa.SetAt(r, c, a.GetAt(f->perm[static_cast<std::size_t>(r)], c));
        }
    const CMatrix lu = l * u;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(lu.GetAt(r, c), pa.GetAt(r, c), 1e-12);
    const auto inv = Inverse(a);
    ASSERT_TRUE(inv);
    const CMatrix one = a * *inv;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(one.GetAt(r, c), r == c ? 1.0 : 0.0, 1e-12);
}

TEST(LUFactorsTest, SingularityIsJudgedAgainstTheMatrixNotInAbsoluteTerms)
{
    // Well conditioned but every element below 1e-6: still inverted.
    const double small[] = {2e-9, 1e-9, 1e-9, 3e-9};
    // The determinant is 6e-18 − 1e-18 = 5e-18, so element (0, 0) of the inverse is 3e-9 / 5e-18 =
    // 6e8 = 3e9/5.
    const auto inv = Inverse(CMatrix(small, 2, 2));
    ASSERT_TRUE(inv);
    EXPECT_NEAR(inv->GetAt(0, 0), 3e9 / 5, 1e-3);
    // Rank one with large elements, the second pivot a rounding residue: refused.
    const double big[] = {1e8, 3e8, 1e8 / 3, 1e8};
    // The second row is the first divided by 3, so elimination leaves only rounding in the second
    // pivot, tiny against elements of 1e8, and the matrix is refused.
    EXPECT_FALSE(FactorizeLU(CMatrix(big, 2, 2)));
    // A zero column is refused, not stepped over.
    const double zeroCol[] = {1, 0, 2, 2, 0, 1, 3, 0, 5};
    // The second column is zero. The zero 3×3 matrix and the 2×3 matrix, which is not square, are
    // refused as well.
    EXPECT_FALSE(Inverse(CMatrix(zeroCol, 3, 3)));
    EXPECT_FALSE(Inverse(CMatrix(3, 3)));
    EXPECT_FALSE(Inverse(CMatrix(2, 3)));
}

TEST(GammaFit, AgreesWithPolyfitAndWithAnSvdSolve)
{
    for (const char* name : {"gammafit_realistic.tsv", "gammafit_cubic.tsv"}) {
        SCOPED_TRACE(name);
        const Reference ref = LoadReference(name);
        ASSERT_GE(ref.points.size(), 4u);
        const GammaFitResult fit = FitGammaCubic(ref.points);
        ASSERT_TRUE(fit.ok) << fit.message.en.toStdString();
        const std::array<double, 4> svd = SvdFit(ref.points);
        for (int k = 0; k < 4; ++k) {
            const auto i = static_cast<std::size_t>(k);
            // The tolerance is relative (1e-7) with an absolute 1e-12 floor, so a reference
            // coefficient of zero does not demand bitwise equality.
            EXPECT_NEAR(fit.c[i], ref.c[i], 1e-7 * std::abs(ref.c[i]) + 1e-12) << "c" << k;
            EXPECT_NEAR(svd[i], ref.c[i], 1e-7 * std::abs(ref.c[i]) + 1e-12) << "svd c" << k;
        }
        for (const auto& p : ref.points)
            EXPECT_NEAR(Cubic(fit.c, p.count), Cubic(ref.c, p.count), 1e-8) << p.count;
    }
}

TEST(GammaFit, FourPointsOnASquareShowOnlyTheSquareTerm)
{
    // These points lie on API = 0.001·count² (100 → 10, 200 → 40, 300 → 90, 400 → 160), and four
    // distinct counts fix a cubic exactly.
    const GammaFitResult fit = FitGammaCubic({{100, 10}, {200, 40}, {300, 90}, {400, 160}});
    ASSERT_TRUE(fit.ok);
    EXPECT_NEAR(fit.c[2], 0.001, 1e-12);
    // Rounding residues of the zero terms can print as "-0.000000", so they are normalised before
    // the text is compared. The second argument 1 gives the English text and 0 the Chinese one.
    EXPECT_EQ(GammaFitEquation(fit.c, 1).replace(QStringLiteral("-0.000000"), QStringLiteral("0.000000")),
              "API=0.000000X^3+0.001000X^2+0.000000X+0.000000 (X is gamma counter)");
    EXPECT_TRUE(GammaFitEquation(fit.c, 0).endsWith(QStringLiteral("(X为gamma计数)")));
}

TEST(GammaFit, SetsThatDoNotDetermineACubicAreRefused)
{
    struct Case {
        const char* name;
        std::vector<GammaBiaoding> points;
        const char* en;
    };
    // Five points over the counts 100, 200 and 300 give three distinct counts, so repeats do not
    // help. The floats near 100000 are distinct but too close for the factorisation, so they are
    // refused as singular, not as too few. One NaN refuses the whole set even though the four
    // other counts are distinct.
    const Case cases[] = {
        {"no points", {}, "Fewer than four"},
        {"three distinct counts", {{100, 10}, {200, 40}, {300, 90}, {300, 91}, {100, 11}}, "Fewer than four"},
        {"counts too close to tell apart",
         {{100000.0f, 10}, {100000.01f, 40}, {100000.02f, 90}, {100000.03f, 160}},
         "singular"},
        {"a count that is no number", {{100, 10}, {200, 40}, {300, 90}, {NAN, 160}, {500, 250}}, "invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GammaFitResult fit = FitGammaCubic(c.points);
        EXPECT_FALSE(fit.ok);
        EXPECT_TRUE(fit.message.en.contains(QLatin1String(c.en))) << fit.message.en.toStdString();
        // Every refusal carries a Chinese text as well as the English one.
        EXPECT_FALSE(fit.message.zh.isEmpty());
    }
}

class GammaFitSheet : public ::testing::Test {
protected:
    QString Path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    // Each test gets a fresh temporary folder, removed with the fixture.
    QTemporaryDir m_dir;
};

TEST_F(GammaFitSheet, AHeadingIsNotCountedNotesAreAndAFirstNumericRowIsUsed)
{
    // Rows are given as tab-separated cell texts. "note\t" is a word with an empty second cell.
    ASSERT_TRUE(openpyxlsheets::Write(Path("head.xlsx"), QStringLiteral("Sheet1"),
                                      {"count\tAPI", "100\t10", "200\t40", "note\t", "300\t90", "400\t160"}));
    ASSERT_TRUE(openpyxlsheets::Write(Path("bare.xlsx"), QStringLiteral("Sheet1"),
                                      {"100\t10", "200\t40", "300\t90", "400\t160"}));
    const GammaPointsRead head = ReadGammaCalibrationSheet(Path("head.xlsx"));
    ASSERT_TRUE(head.ok);
    EXPECT_EQ(head.points.size(), 4u);
    // The heading row counts as neither a point nor a skipped row. The note counts as skipped, and
    // the four numeric rows are the points.
    EXPECT_EQ(head.skipped, 1); // the note; the heading names the columns
    const GammaPointsRead bare = ReadGammaCalibrationSheet(Path("bare.xlsx"));
    ASSERT_TRUE(bare.ok);
    EXPECT_EQ(bare.skipped, 0);
    ASSERT_EQ(bare.points.size(), 4u);
    // With no heading, the first row is read as a point, not taken as one.
    EXPECT_EQ(bare.points[0].count, 100.0f);
    EXPECT_EQ(bare.points[0].api, 10.0f);
    // The read fits its points too: a window reading aside gets the fit made off its thread.
    for (const GammaPointsRead* read : {&head, &bare}) {
        const GammaFitResult fit = FitGammaCubic(read->points);
        EXPECT_EQ(read->fit.ok, fit.ok);
        // The arrays are compared exactly, so the read's fit must give the same coefficients bit
        // for bit as a fresh fit of its points.
        EXPECT_EQ(read->fit.c, fit.c);
    }
}

TEST_F(GammaFitSheet, ToolPrintsTheFitOrRefusesWithStatusOne)
{
    ASSERT_TRUE(openpyxlsheets::Write(Path("square.xlsx"), QStringLiteral("Sheet1"),
                                      {"count\tAPI", "100\t10", "200\t40", "300\t90", "400\t160"}));
    ASSERT_TRUE(openpyxlsheets::Write(Path("three.xlsx"), QStringLiteral("Sheet1"),
                                      {"100\t10", "200\t40", "300\t90", "300\t91"}));
    ASSERT_TRUE(openpyxlsheets::Write(Path("other.xlsx"), QStringLiteral("Data"),
                                      {"100\t10", "200\t40", "300\t90", "400\t160"}));
    // runTool starts the tool with these arguments and returns its exit status, stdout and stderr.
    const auto ok = testsupport::runTool({QStringLiteral("fit"), Path("square.xlsx")});
    ASSERT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    const QStringList lines = QString::fromUtf8(ok.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // There are two stdout lines: the four coefficients separated by tabs, then the equation text.
    ASSERT_EQ(lines.size(), 2);
    const QStringList c = lines[0].split(QLatin1Char('\t'));
    ASSERT_EQ(c.size(), 4);
    // c[0] near 0 and c[2] = 0.001 show the coefficients are printed from the constant term up.
    EXPECT_NEAR(c[2].toDouble(), 0.001, 1e-12);
    EXPECT_NEAR(c[0].toDouble(), 0.0, 1e-7);
    EXPECT_TRUE(lines[1].contains(QLatin1String("+0.001000X^2+"))) << lines[1].toStdString();

    EXPECT_TRUE(ok.err.isEmpty()) << ok.err.toStdString(); // the heading is no skipped row
    // three.xlsx has only three distinct counts, other.xlsx holds good points in a sheet named
    // "Data", and missing.xlsx does not exist. Each must end with status 1, nothing on stdout and
    // a message on stderr.
    for (const char* refused : {"three.xlsx", "other.xlsx", "missing.xlsx"}) {
        const auto r = testsupport::runTool({QStringLiteral("fit"), Path(refused)});
        EXPECT_EQ(r.exitCode, 1) << refused;
        EXPECT_TRUE(r.out.isEmpty()) << refused;
        EXPECT_FALSE(r.err.isEmpty()) << refused;
    }
    // A refused fit says the rows it skipped too.
    ASSERT_TRUE(openpyxlsheets::Write(Path("commas.xlsx"), QStringLiteral("Sheet1"),
                                      {"100\t10", "1,5\t20", "200\t40", "300\t90"}));
    const auto commas = testsupport::runTool({QStringLiteral("fit"), Path("commas.xlsx")});
    EXPECT_EQ(commas.exitCode, 1);
    EXPECT_TRUE(commas.err.contains("Fewer than four different gamma counts: the parameters cannot be calculated! (1 "
                                    "rows could not be converted and were skipped)"))
        << commas.err.toStdString();
}

// Only the first row may be a heading, and only with no number in either of its
// cells: the tool counts every other row that is no point.
TEST_F(GammaFitSheet, ToolCountsNoHeadingAsSkipped)
{
    const QStringList points{"100\t10", "200\t40", "300\t90", "400\t160"};
    // The expected count of rows that are no point and no heading. The fit succeeds in every case
    // because the four points are always there.
    const struct {
        const char* name;
        QStringList rows;
        int skipped;
    } cases[] = {
        {"heading", QStringList{"count\tAPI"} + points, 0},
        {"heading in the first cell only", QStringList{"count\t"} + points, 0},
        {"empty first row", QStringList{"{empty}\t{empty}"} + points, 0},
        {"heading and three notes", QStringList{"count\tAPI", "1,5\t20", "6,5\t30", "0x10\t50"} + points, 3},
        {"a number beside a word", QStringList{"count\t5"} + points, 1},
        {"a second heading", QStringList{"count\tAPI", "count\tAPI"} + points, 1},
        {"a heading below a point", QStringList{"100\t10", "count\tAPI", "200\t40", "300\t90", "400\t160"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(openpyxlsheets::WriteTyped(Path("case.xlsx"), QStringLiteral("Sheet1"), c.rows));
        const auto r = testsupport::runTool({QStringLiteral("fit"), Path("case.xlsx")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("+0.001000X^2+")) << r.out.toStdString();
        // With nothing skipped, stderr stays empty. Otherwise it holds exactly the one sentence
        // with the count.
        if (c.skipped == 0)
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        else
            EXPECT_EQ(QString::fromUtf8(r.err).trimmed(),
                      QStringLiteral("The parameters were calculated (%1 rows could not be converted and were "
                                     "skipped)")
                          .arg(c.skipped));
    }
}

} // namespace
