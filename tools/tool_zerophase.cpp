// hxmwd-tool zerophase < SAMPLES: the print preview's gamma smoothing (the
// zero-phase filter with its 11-tap FIR) of one sample a line, printed one a
// line with 10 decimals.
#include "gamma/zerophasefilter.h"
#include "toolcommand.h"

#include <QFile>
#include <cmath>
#include <vector>

namespace {

const char kUsage[] = "usage: hxmwd-tool zerophase < SAMPLES";

int RunZeroPhase(const QStringList& args)
{
    if (!args.isEmpty())
        return ToolUsageError(kUsage);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return ToolError(QStringLiteral("cannot read the standard input"));
    // Splitting "1\n2\n" gives "1", "2" and an empty last item; only that one is dropped, so any
    // other blank line fails as no number.
    QList<QByteArray> lines = in.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the newline that ends the last line
    std::vector<double> x;
    x.reserve(static_cast<std::size_t>(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        bool ok = false;
        const QByteArray line = lines[i].trimmed();
        const double value = line.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return ToolError(QStringLiteral("line %1 is no number: %2").arg(i + 1).arg(QString::fromUtf8(line)));
        x.push_back(value);
    }
    // Leading 1.0 and zero-filled taps make a denominator as long as b with no feedback, so the
    // filter is pure FIR.
    auto a = std::array<double, kPreviewSmoothingFir.size()>{1.0};
    auto b = kPreviewSmoothingFir;
    std::vector<double> y(x.size());
    switch (ZeroPhaseFilter(x, y, a, b)) {
    case kZeroPhaseDone:
        break;
    case kZeroPhaseTooShort:
        // The limit reported is 3 × (taps − 1), computed from b's size.
        return ToolError(QStringLiteral("too few samples: %1, the filter needs more than %2")
                             .arg(x.size())
                             .arg(3 * (b.size() - 1)));
    // Every result other than the two named is reported as a memory failure.
    default:
        return ToolError(QStringLiteral("not enough memory for %1 samples").arg(x.size()));
    }
    // Fixed ten decimals per line, one line per input sample in input order.
    for (double v : y)
        ToolLine(QString::asprintf("%.10f", v));
    return 0;
}

ToolCommandRegistration reg("zerophase", kUsage, RunZeroPhase);

} // namespace
