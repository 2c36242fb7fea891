// hxmwd-tool history [--multipoint] FILE: the probe history records of a job
// file's section 0xC800, or of a multi-point data file, one line a record:
//   INDEX<TAB>SELECTED<TAB>PUMP<TAB>TIME<TAB>the nineteen values in file order
#include "kora/koraapp.h"
#include "probe/historyfile.h"
#include "store/jobfile.h"
#include "toolcommand.h"

#include <QFileInfo>
#include <cstdio>

namespace {

const char kUsage[] = "usage: hxmwd-tool history [--multipoint] FILE";

QString Number(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

int RunHistory(const QStringList& args)
{
    QStringList files;
    bool multiPoint = false;
    for (const QString& a : args) {
        if (a == QLatin1String("--multipoint"))
            multiPoint = true;
        else if (a.startsWith(QLatin1String("--")))
            return ToolUsageError(kUsage);
        else
            files << a;
    }
    if (files.size() != 1)
        return ToolUsageError(kUsage);

    // A job file that ends before its history section has none saved yet: nothing to list.
    const QFileInfo file(files[0]);
    if (!multiPoint && file.isFile() && file.size() <= JobFileLayout::kHistoryOffset) {
        std::fprintf(stderr, "%s holds no probe history yet\n", qPrintable(files[0]));
        return 0;
    }
    std::vector<HistoRecord> records;
    const StoreStatus status = multiPoint ? LoadMultiPointFile(files[0], kHistoRecordCapacity, records)
                                          : LoadHistorySection(files[0], kHistoRecordCapacity, records);
    if (!status)
        return ToolError(status.message.en);
    if (status.HasNotice())
        ToolWarning(status.notice.en);
    // A list saved empty, or a multi-point file whose count is 0: nothing to list, said so.
    if (records.empty())
        std::fprintf(stderr,
                     multiPoint ? "%s holds no multi-point record\n" : "%s holds no probe history yet\n",
                     qPrintable(files[0]));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const HistoRecord& r = records[i];
        QStringList cells{QString::number(i), QString::number(r.Selected), r.PumpState, r.TimeText};
        for (const double v : HistoryValues(r))
            cells << Number(v);
        ToolLine(cells.join(QLatin1Char('\t')));
    }
    return 0;
}

const ToolCommandRegistration kRegistration("history", kUsage, RunHistory);

} // namespace
