// Saves two probe histories into a job file by turns, forever: the kill test's
// victim. historysaveloop JOBFILE LONG SHORT: LONG and SHORT records, told apart
// by their time texts. A line "saved N" on stdout after each save.
#include "probe/historyfile.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <vector>

std::vector<HistoRecord> History(int count, const char* tag)
{
    std::vector<HistoRecord> records(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        HistoRecord& r = records[static_cast<std::size_t>(i)];
        r.PumpState = QStringLiteral("开");
        r.TimeText = QStringLiteral("%1 %2").arg(QString::fromLatin1(tag)).arg(i);
        r.Depth = 1000.0 + i;
        r.Dip = i * 0.5;
    }
    return records;
}

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const QString job = QString::fromLocal8Bit(argv[1]);
    const std::vector<HistoRecord> histories[] = {History(std::atoi(argv[2]), "long"),
                                                  History(std::atoi(argv[3]), "short")};
    for (long n = 0;; ++n) {
        if (!SaveHistorySection(job, histories[n % 2]))
            return 1;
        std::printf("saved %ld\n", n);
        std::fflush(stdout);
    }
}
