#pragma once
// A gamma record as the link builds it from the probe's memory, and a stand-in
// for the gamma history manager's window.
#include "base/records.h"
#include "gamma/gammahistfile.h"
#include "gamma/gammahistmanager.h"
#include "store/depthrecords.h"

#include <QDir>

namespace gammafixture {

// `seconds` after 2010-01-01 00:00, the probe's count, API count / 2.
inline GammaData FromProbe(int seconds, float count)
{
    GammaData g;
    g.Validate = 1;
    g.Time = KoraDateTime::FromParts(2010, 1, 1, 0, 0, 0);
    g.Time.m_dt += seconds / 86400.0;
    g.State = 3;
    g.Cnt = count;
    g.API = count / 2;
    g.Sample = 16;
    return g;
}

// The probe's history of `log`'s counts, a minute apart from 01:00, and depth
// records of the same times at `log`'s depths, in the com_dat folder of the
// data root `root`; false when a file could not be written.
inline bool WriteGammaHistory(const QString& root, const std::vector<GammaData>& log)
{
    const QString comDat = root + QStringLiteral("/com_dat/");
    if (!QDir().mkpath(comDat))
        return false;
    std::vector<GammaData> probe;
    std::vector<DepthData> depth;
    for (std::size_t k = 0; k < log.size(); ++k) {
        probe.push_back(FromProbe(3600 + 60 * static_cast<int>(k), log[k].Cnt));
        DepthData d;
        d.Time = probe.back().Time;
        d.Depth = log[k].Depth;
        d.State = 1;
        depth.push_back(d);
    }
    return GammaHistFile::Replace(comDat + QStringLiteral("GammaHistData.dat"), probe).ok &&
           DepthRecords::Rewrite(comDat + QStringLiteral("Depth.dat"), depth).ok;
}

// Script lines: the history read, merged with the depth records, filtered and
// sent to print by the history manager.
inline constexpr char kHistoryToPrint[] = "command 32926\n"
                                          "command 32962\n"
                                          "waitfor CGAMMAHISTODATA\n"
                                          "click CGAMMAHISTODATA 1186\n"
                                          "click CGAMMAHISTODATA 1064\n"
                                          "click CGAMMAHISTODATA 1065\n"
                                          "click CGAMMAHISTODATA 1211\n"
                                          "close CGAMMAHISTODATA\n";

// What the manager showed and asked the link for.
struct FakeHistWindow : IGammaHistView, IGammaHistLink {
    void SetStatusText(const QString& text) override { status = text; }
    void SetProgress(int position) override { progress = position; }
    void ShowRows(int n) override { rows = n; }
    void ButtonsChanged() override {}
    void ReadGammaMemory() override { ++reads; }
    void ClearGammaMemory() override { ++clears; }
    void ClearReceiveBuffer() override { ++bufferClears; }
    QString status;
    int progress = -1, rows = -1, reads = 0, clears = 0, bufferClears = 0;
};

} // namespace gammafixture
