/*
 * Fits a cubic from gamma counts to API values by least squares, and carries the result from the
 * calibration sheet to the job file. ReadGammaCalibrationSheet collects the points and fits them
 * at once, so the fit is made during the read. RunGammaFit later turns that read into an equation
 * text and stored coefficients, or into the message saying why nothing was stored.
 */
#include "gamma/gammafit.h"

#include "gamma/gammamatrix.h"
#include "kora/koraapp.h"
#include "kora/sheetimport.h"
#include "store/spreadsheet.h"

#include <algorithm>
#include <cmath>

namespace {

// Counts exactly equal float values after sorting a copy. Non-finite counts are refused before
// this is called.
int DistinctCounts(const std::vector<GammaBiaoding>& points)
{
    std::vector<float> x;
    x.reserve(points.size());
    for (const auto& p : points)
        x.push_back(p.count);
    std::sort(x.begin(), x.end());
    return static_cast<int>(std::unique(x.begin(), x.end()) - x.begin());
}

GammaFitResult Refused(const char* zh, const char* en)
{
    GammaFitResult r;
    r.message = {QString::fromUtf8(zh), QString::fromUtf8(en)};
    return r;
}

// A first row with no number in its two cells names the columns: it is no point,
// and no row the fit skipped.
bool IsHeading(const QStringList& cells)
{
    // Looks only at the first two cells, so a row with fewer cells, even none, counts as a
    // heading.
    for (qsizetype c = 0; c < std::min<qsizetype>(cells.size(), 2); ++c)
        if (SheetCellNumber(cells[c]))
            return false;
    return true;
}

} // namespace

GammaFitResult FitGammaCubic(const std::vector<GammaBiaoding>& points)
{
    for (const auto& p : points)
        if (!std::isfinite(p.count) || !std::isfinite(p.api))
            return Refused("标定数据中有无效的数值，参数未计算!", "The calibration data hold an invalid number: the "
                                                              "parameters were not calculated!");
    // Four distinct counts also mean at least four points and at least one nonzero count, so the
    // scale s below is positive.
    if (DistinctCounts(points) < 4)
        return Refused("不同的伽马计数少于4个，无法计算参数!",
                       "Fewer than four different gamma counts: the parameters cannot be calculated!");

    // The counts are scaled to at most 1 in size so that the powers up to X^6
    // in the normal matrix stay comparable; the coefficients are scaled back.
    double s = 0.0;
    for (const auto& p : points)
        s = std::max(s, std::abs(static_cast<double>(p.count)));
    const int n = static_cast<int>(points.size());
    CMatrix x(n, 4);
    CMatrix y(n, 1);
    for (int j = 0; j < n; ++j) {
        // For example, with counts up to 2000, a count of 500 becomes u = 0.25.
        const double u = static_cast<double>(points[static_cast<std::size_t>(j)].count) / s;
        x.SetAt(j, 0, 1.0);
        x.SetAt(j, 1, u);
        x.SetAt(j, 2, u * u);
        x.SetAt(j, 3, u * (u * u));
        y.SetAt(j, 0, points[static_cast<std::size_t>(j)].api);
    }
    const CMatrix xt = x.Transpose();
    // Solves the normal equations (XᵀX)c = Xᵀy through an explicit inverse. No inverse means the
    // points fix no cubic.
    const auto inverse = Inverse(xt * x);
    if (!inverse)
        return Refused("标定点确定不了三次方程（矩阵奇异），参数未计算!",
                       "The calibration points do not determine the cubic equation (singular matrix): the parameters "
                       "were not calculated!");
    const CMatrix c = *inverse * xt * y;
    GammaFitResult r;
    double power = 1.0;
    // Undoes the scaling, since c·u^k equals (c/s^k)·X^k. With s = 2000, a u-coefficient of 4 for
    // k = 1 becomes 0.002. Any result that is infinite or NaN is refused with the singular-matrix
    // message.
    for (int k = 0; k < 4; ++k) {
        r.c[static_cast<std::size_t>(k)] = c.GetAt(k, 0) / power;
        power *= s;
        if (!std::isfinite(r.c[static_cast<std::size_t>(k)]))
            return Refused("标定点确定不了三次方程（矩阵奇异），参数未计算!",
                           "The calibration points do not determine the cubic equation (singular matrix): the "
                           "parameters were not calculated!");
    }
    r.ok = true;
    return r;
}

QString GammaFitEquation(const std::array<double, 4>& c, int language)
{
    // Prints the highest power first, with %f giving six decimals. Any nonzero language gives the
    // English text.
    return QString::asprintf(language ? "API=%fX^3+%fX^2+%fX+%f (X is gamma counter)"
                                      : "API=%fX^3+%fX^2+%fX+%f (X为gamma计数)",
                             c[3], c[2], c[1], c[0]);
}

GammaPointsRead ReadGammaCalibrationSheet(const QString& file, const ReadProgress& progress)
{
    GammaPointsRead read;
    CSpreadSheet sheet(file, QStringLiteral("Sheet1"), false, progress);
    if (!sheet.IsOpen()) {
        read.message = {sheet.GetOpenMessage(0), sheet.GetOpenMessage(1)};
        return read;
    }
    QStringList cells;
    // Only row 1 can be the heading. A row is counted as skipped if it fails to read, has fewer
    // than two cells, or gives a non-finite number in either cell.
    for (long row = 1; row <= sheet.GetTotalRows(); ++row) {
        const bool cellsRead = sheet.ReadRow(cells, row);
        if (row == 1 && cellsRead && IsHeading(cells))
            continue;
        if (cellsRead && cells.size() >= 2) {
            const GammaBiaoding point{SheetCellFloat(cells[0]), SheetCellFloat(cells[1])};
            if (std::isfinite(point.count) && std::isfinite(point.api)) {
                read.points.push_back(point);
                continue;
            }
        }
        ++read.skipped;
    }
    // ok means the sheet was read, even with no points. The fit then refuses for too few counts.
    read.ok = true;
    read.fit = FitGammaCubic(read.points);
    return read;
}

BilingualText GammaFitDoneText(int skipped)
{
    if (skipped <= 0)
        return {};
    return ImportDoneText({QStringLiteral("参数计算完成"), QStringLiteral("The parameters were calculated")}, skipped);
}

GammaFitRun RunGammaFit(CKoraApp& app, const GammaPointsRead& read)
{
    GammaFitRun run;
    if (!read.ok) {
        run.message = read.message;
        return run;
    }
    const GammaFitResult& fit = read.fit;
    if (!fit.ok) {
        // The fit's refusal goes out with the skipped-row count added, as the imports report it.
        run.message = ImportDoneText(fit.message, read.skipped);
        return run;
    }
    // The equation is set before storing, so it is returned even when the job file refuses the
    // coefficients. The coefficients are narrowed to float for storing.
    run.equation = GammaFitEquation(fit.c, app.m_nLanguage);
    // The job file reports its own failure.
    run.stored = app.SaveGammaFitCoefficients(static_cast<float>(fit.c[0]), static_cast<float>(fit.c[1]),
                                               static_cast<float>(fit.c[2]), static_cast<float>(fit.c[3]));
    if (run.stored)
        run.message = GammaFitDoneText(read.skipped);
    return run;
}
