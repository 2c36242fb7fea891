// hxmwd-tool fit SHEET.xlsx: the gamma calibration's cubic fit of the points in
// sheet "Sheet1": the four coefficients, constant term first, on one line, then
// the equation as the calibration shows it. Nothing is stored. Rows that are no
// point are counted on stderr.
#include "gamma/gammafit.h"
#include "kora/sheetimport.h"
#include "toolcommand.h"

namespace {

const char kUsage[] = "usage: hxmwd-tool fit SHEET.xlsx";

int RunFit(const QStringList& args)
{
    if (args.size() != 1)
        return ToolUsageError(kUsage);
    const GammaPointsRead read = ReadGammaCalibrationSheet(args[0]);
    if (!read.ok)
        return ToolError(read.message.en);
    const GammaFitResult& fit = read.fit; // fitted with the read
    if (!fit.ok)
        return ToolError(ImportDoneText(fit.message, read.skipped).en);
    ToolLine(QString::asprintf("%.17g\t%.17g\t%.17g\t%.17g", fit.c[0], fit.c[1], fit.c[2], fit.c[3]));
    ToolLine(GammaFitEquation(fit.c, 1));
    if (read.skipped > 0)
        ToolWarning(GammaFitDoneText(read.skipped).en);
    return 0;
}

ToolCommandRegistration reg("fit", kUsage, RunFit);

} // namespace
