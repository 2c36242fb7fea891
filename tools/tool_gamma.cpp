// hxmwd-tool gamma GAMMA.dat DEPTH.dat [STATIONS.dat] [--filter] [--smooth] [--lang 0|1]:
// the gamma history records merged with the depth records (and the survey stations), then
// optionally filtered and smoothed as the gamma history manager does, one line a record:
//   INDEX<TAB>VALIDATE<TAB>TIME<TAB>MD<TAB>TVD<TAB>STATE<TAB>CPS<TAB>API<TAB>SAMPLE
// No depth or no gamma records: the manager's message (Chinese with --lang 0), status 1.
#include "gamma/gammamerge.h"
#include "toolcommand.h"

#include <cstdio>

namespace {

const char kUsage[] = "usage: hxmwd-tool gamma GAMMA.dat DEPTH.dat [STATIONS.dat] [--filter] [--smooth] [--lang 0|1]";

// False (message printed) when the file cannot be read; a notice goes to stderr too.
bool Loaded(const StoreStatus& status, int language)
{
    if (status.HasNotice())
        std::fprintf(stderr, "%s\n", status.notice.For(language).toUtf8().constData());
    if (!status.ok)
        std::fprintf(stderr, "%s\n", status.message.For(language).toUtf8().constData());
    return status.ok;
}

int RunGamma(const QStringList& args)
{
    QStringList files;
    bool filter = false, smooth = false;
    int language = 1;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--filter")) {
            filter = true;
        } else if (a == QLatin1String("--smooth")) {
            smooth = true;
        } else if (a == QLatin1String("--lang") && i + 1 < args.size()
                   && (args[i + 1] == QLatin1String("0") || args[i + 1] == QLatin1String("1"))) {
            language = args[++i].toInt();
        } else if (a.startsWith(QLatin1String("--"))) {
            return ToolUsageError(kUsage);
        } else {
            files << a;
        }
    }
    if (files.size() < 2 || files.size() > 3)
        return ToolUsageError(kUsage);

    // As the manager: the depth records first, then the gamma records; a file that
    // cannot be read gives the loader's message before the merge's.
    GammaMergeRun run = MergeGammaFiles({files[1], files[0], files.size() == 3 ? files[2] : QString()});
    const bool depthRead = Loaded(run.depthStatus, language);
    if (run.depthRecords == 0)
        return ToolError(MergeDepthEmptyText().For(language));
    const bool gammaRead = Loaded(run.gammaStatus, language);
    if (run.gamma.empty())
        return ToolError(MergeGammaEmptyText().For(language));
    if (!depthRead || !gammaRead)
        return 1;
    if (files.size() == 3 && !Loaded(run.stationsStatus, language))
        return 1;
    std::vector<GammaData> gamma = std::move(run.gamma);
    if (filter)
        gamma = FilterValid(gamma);
    if (smooth) {
        std::erase_if(gamma, [](const GammaData& g) { return g.Validate != kGammaValid; });
        SmoothByDepth(gamma);
    }
    for (std::size_t i = 0; i < gamma.size(); ++i) {
        const GammaData& g = gamma[i];
        QStringList cells = GammaGridCells(g, static_cast<int>(i), 1);
        cells[0] = QString::number(g.Validate);
        cells[3] = QString::number(g.State);
        // INDEX VALIDATE TIME MD TVD STATE CPS API SAMPLE
        ToolLine(QStringList{cells[1], cells[0], cells[2], cells[4], cells[5], cells[3], cells[6], cells[7], cells[8]}
                     .join(QLatin1Char('\t')));
    }
    return 0;
}

ToolCommandRegistration reg("gamma", kUsage, RunGamma);

} // namespace
