#pragma once
// The print command run through the program on a data root of its own: the
// decoded-value log or the gamma history written first, the PDF read back.
#include "base/records.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace reportrun {

// Pages of a PDF (-1 when it cannot be read) and, when asked, its page size.
int PdfPages(const QString& pdf, QString* size = nullptr);

// A decoded-value log of `records` records, `extraBytes` of a cut record after them.
void WriteDecodeLog(const QString& path, int records, int extraBytes = 0);

// The probe's history of the log's counts, a minute apart, and the depth
// records of the same times, in the com_dat folder of the data root `root`.
void WriteGammaHistory(const QString& root, const std::vector<GammaData>& log);

// Script lines: the gamma history read, merged with the depth records,
// filtered and sent to print.
extern const char* const kGammaHandOver;
// Script lines: the gamma print settings' scale 1:N.
QString GammaScaleLines(int n);

} // namespace reportrun
