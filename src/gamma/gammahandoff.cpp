/*
 * Builds the forms gamma records are handed on in: a GBK text report, and print sets whose records
 * carry only depth, TVD, count, API and validity. The manager's set keeps only valid records, with
 * the TVD they already hold. The list's set keeps every row and takes TVD from the sorted survey
 * stations.
 */
#include "gamma/gammahandoff.h"

#include "base/gbk.h"
#include "gamma/gammamerge.h"

QByteArray GammaTextReport(const QString& path, std::span<const GammaData> records, int language)
{
    const QString crlf = QStringLiteral("\r\n");
    // The title follows the path on the same line, with no break between them.
    QString text = path;
    if (language == 1) {
        text += QStringLiteral("Gamma History data record           source：gamma undergrand record ") + crlf + crlf;
        text += QStringLiteral("NO.     Time       Gamma-counter  Sampling period") + crlf;
    } else {
        text += QStringLiteral("伽马历史数据记录表            数据来源：伽马井下记录") + crlf + crlf;
        text += QStringLiteral("序号     时间        伽马计数     采样周期") + crlf;
    }
    text += QString(86, QLatin1Char('=')) + crlf;
    int i = 0;
    for (const GammaData& g : records) {
        text += QString::number(i++);
        text += QStringLiteral("   ");
        text += g.Time.Format("%Y-%m-%d %H:%M:%S");
        text += QStringLiteral("   ");
        // One decimal, so a count of 12.34 prints as 12.3. Row numbers start at 0.
        text += QString::asprintf("%.1f", g.Cnt);
        text += QStringLiteral("  ");
        text += QString::number(g.Sample);
        text += crlf;
    }
    const std::vector<std::uint8_t> bytes = ToGbk(text);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

namespace {
GammaData PrintRecord(float depth, float tvd, float cnt, float api, int validate)
{
    GammaData p;
    p.Validate = validate;
    p.Depth = depth;
    p.TVD = tvd;
    p.Cnt = cnt;
    p.API = api;
    return p;
}
} // namespace

std::vector<GammaData> GammaPrintSetOfValid(std::span<const GammaData> shown)
{
    std::vector<GammaData> set;
    for (const GammaData& g : shown)
        if (g.Validate == kGammaValid)
            set.push_back(PrintRecord(g.Depth, g.TVD, g.Cnt, g.API, kGammaValid));
    return set;
}

std::vector<GammaData> GammaPrintSetOfRows(std::span<const GammaPrintRow> rows,
                                           std::vector<CalcVeticalDepth> stations, float sensorOffset)
{
    std::vector<GammaData> set;
    set.reserve(rows.size());
    if (stations.empty()) {
        for (const GammaPrintRow& r : rows)
            set.push_back(PrintRecord(r.depth, r.depth, r.cnt, r.api, r.validate));
        return set;
    }
    // stations is taken by value, so sorting here leaves the caller's vector unchanged.
    SortStations(stations);
    StationWalk walk(stations);
    for (const GammaPrintRow& r : rows)
        set.push_back(PrintRecord(r.depth, walk.TvdAtMd(r.depth - sensorOffset), r.cnt, r.api, r.validate));
    return set;
}
