/*
 * Prepares data for the print scripts and reads their PDF back: decoded-value logs are built from
 * encoded records and optional trailing bytes, gamma history goes through the gamma fixture, and
 * page counts come from pdfinfo output. Script lines for the gamma scale are formed from a
 * template.
 */
#include "reportrun.h"

#include "../../gamma/gammafixture.h"
#include "gamma/gammahistfile.h"
#include "store/decodelog.h"
#include "store/depthrecords.h"
#include "testsupport.h"

#include <QDir>
#include <gtest/gtest.h>

namespace reportrun {

int PdfPages(const QString& pdf, QString* size)
{
    const auto r = testsupport::runProgram(QStringLiteral("pdfinfo"), {pdf});
    // Stays -1 when no "Pages:" line appears, e.g. when pdfinfo cannot read the file.
    int pages = -1;
    for (const QString& line : QString::fromUtf8(r.out).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:")))
            pages = line.mid(6).trimmed().toInt();
        if (size && line.startsWith(QLatin1String("Page size:")))
            *size = line.mid(10).trimmed();
    }
    return pages;
}

void WriteDecodeLog(const QString& path, int records, int extraBytes)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(records) * DecodeLog::kRecordSize + extraBytes);
    for (int i = 0; i < records; ++i) {
        DecodeRecord r;
        // Minutes run i mod 60 with two digits, names alternate by parity, and the value is the
        // record's index.
        r.TimeText = QStringLiteral("2026-12-14 09:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'));
        r.Name = i % 2 ? QStringLiteral("方位") : QStringLiteral("井斜(近)");
        r.Value = i;
        r.Resolution = 0.4;
        const auto one = DecodeLog::Encode(r);
        bytes.append(reinterpret_cast<const char*>(one.data()), qsizetype(one.size()));
    }
    // The 'x' bytes after the last whole record make the cut record.
    bytes.append(QByteArray(extraBytes, 'x'));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    ASSERT_TRUE(testsupport::writeAll(path, bytes));
}

void WriteGammaHistory(const QString& root, const std::vector<GammaData>& log)
{
    ASSERT_TRUE(gammafixture::WriteGammaHistory(root, log));
}

const char* const kGammaHandOver = gammafixture::kHistoryToPrint;

QString GammaScaleLines(int n)
{
    // The scale replaces %1, e.g. 200 gives the line "set GammaPrintSet 1220 200".
    return QStringLiteral(
               "command 32991\nwaitfor GammaPrintSet\nset GammaPrintSet 1220 %1\nclick GammaPrintSet 1\n")
        .arg(n);
}

} // namespace reportrun
