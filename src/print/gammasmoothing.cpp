/*
 * Toggles smoothing of the gamma print set's counts. Turning it on saves the raw set and replaces
 * each Cnt with its zero-phase filtered value. Turning it off copies the raw set back.
 */
#include "print/gammasmoothing.h"

#include "gamma/zerophasefilter.h"
#include "kora/koraapp.h"

#include <vector>

bool ToggleGammaSmoothing(CKoraApp& app)
{
    if (app.m_bGammaSmoothed == 1) {
        app.m_bGammaSmoothed = 0;
        app.m_vecGammaPrint = app.m_vecGammaPrintRaw;
        return true;
    }
    app.m_bGammaSmoothed = 1;
    app.m_vecGammaPrintRaw = app.m_vecGammaPrint;
    const std::size_t n = app.m_vecGammaPrint.size();
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = app.m_vecGammaPrint[i].Cnt;
    std::array<double, kPreviewSmoothingFir.size()> a{};
    a[0] = 1.0;
    std::array<double, kPreviewSmoothingFir.size()> b = kPreviewSmoothingFir;
    // The flag is already 1 and the raw copy is saved before this point. On failure the counts
    // stay unsmoothed, and the next call restores the raw copy.
    if (ZeroPhaseFilter(x, y, a, b) != kZeroPhaseDone)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        app.m_vecGammaPrint[i].Cnt = static_cast<float>(y[i]);
    return true;
}
