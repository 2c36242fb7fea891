#pragma once
// A gamma record as the link builds it from the probe's memory, and a stand-in
// for the gamma history manager's window.
#include "base/records.h"
#include "gamma/gammahistmanager.h"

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
