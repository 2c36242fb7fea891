// The preview's smoothing of the gamma print set: on, then off restores the set
// exactly; a set too short to smooth keeps its counts but turns all the same.
#include "kora/koraapp.h"
#include "print/gammasmoothing.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Builds n valid records 0.1 m apart from 1000 m; an n of 0 gives an empty set.
std::vector<GammaData> Noisy(int n)
{
    std::vector<GammaData> set;
    for (int i = 0; i < n; ++i) {
        GammaData d;
        d.Validate = 1;
        d.Depth = 1000.0f + 0.1f * static_cast<float>(i);
        // A sine stepped 1.7 rad a record, ±25 around 60, plus 0 to 2 from i % 3, so neighbouring
        // counts jump and the roughness check has much to remove.
        d.Cnt = 60.0f + 25.0f * static_cast<float>(std::sin(i * 1.7)) + static_cast<float>(i % 3);
        // API is twice the count, so smoothing that reached API would break the per-record API
        // equality checked below.
        d.API = 2.0f * d.Cnt;
        set.push_back(d);
    }
    return set;
}

// Compares the sizes, then Cnt, API and Depth record by record with exact float equality; Validate
// and TVD are not compared.
bool SameCounts(const std::vector<GammaData>& a, const std::vector<GammaData>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].Cnt != b[i].Cnt || a[i].API != b[i].API || a[i].Depth != b[i].Depth)
            return false;
    return true;
}

TEST(GammaSmoothing, TwoPressesRestoreEveryCountAndNeverTouchApi)
{
    CKoraApp app;
    const auto raw = Noisy(200);
    app.SetGammaPrintSet(raw);
    ASSERT_TRUE(ToggleGammaSmoothing(app));
    EXPECT_EQ(app.m_bGammaSmoothed, 1);
    EXPECT_TRUE(SameCounts(app.m_vecGammaPrintRaw, raw));
    // The shown set must differ from the raw copy, or the toggle smoothed nothing.
    EXPECT_FALSE(SameCounts(app.m_vecGammaPrint, raw));
    double roughRaw = 0.0, roughSmooth = 0.0;
    for (std::size_t i = 1; i < raw.size(); ++i) {
        roughRaw += std::abs(raw[i].Cnt - raw[i - 1].Cnt);
        roughSmooth += std::abs(app.m_vecGammaPrint[i].Cnt - app.m_vecGammaPrint[i - 1].Cnt);
        EXPECT_EQ(app.m_vecGammaPrint[i].API, raw[i].API);
    }
    // Roughness is the sum of absolute differences between neighbouring counts; smoothing must cut
    // it below half the raw sum.
    EXPECT_LT(roughSmooth, roughRaw / 2);
    ASSERT_TRUE(ToggleGammaSmoothing(app));
    EXPECT_EQ(app.m_bGammaSmoothed, 0);
    EXPECT_TRUE(SameCounts(app.m_vecGammaPrint, raw));
}

TEST(GammaSmoothing, ASetTooShortKeepsItsCountsAndTheToggleStaysInStep)
{
    for (int n : {0, 1, 30}) {
        SCOPED_TRACE(n);
        CKoraApp app;
        const auto raw = Noisy(n);
        app.SetGammaPrintSet(raw);
        // Sets of 0, 1 and 30 records make the toggle return false, yet it still flips the flag
        // and keeps a raw copy, so the next press returns true and turns it back.
        EXPECT_FALSE(ToggleGammaSmoothing(app));
        EXPECT_EQ(app.m_bGammaSmoothed, 1);
        EXPECT_TRUE(SameCounts(app.m_vecGammaPrint, raw));
        EXPECT_TRUE(SameCounts(app.m_vecGammaPrintRaw, raw));
        EXPECT_TRUE(ToggleGammaSmoothing(app));
        EXPECT_EQ(app.m_bGammaSmoothed, 0);
        EXPECT_TRUE(SameCounts(app.m_vecGammaPrint, raw));
    }
    CKoraApp app;
    // 31 records, one more than the last case above, is smoothed.
    app.SetGammaPrintSet(Noisy(31));
    EXPECT_TRUE(ToggleGammaSmoothing(app));
}

TEST(GammaSmoothing, ANewPrintSetForgetsTheOlderSmoothing)
{
    CKoraApp app;
    app.SetGammaPrintSet(Noisy(50));
    ASSERT_TRUE(ToggleGammaSmoothing(app));
    const auto fresh = Noisy(40);
    // Cleared by hand so the check below shows SetGammaPrintSet raising it again.
    app.m_bGammaPrintReady = 0;
    app.SetGammaPrintSet(fresh);
    EXPECT_EQ(app.m_bGammaSmoothed, 0);
    EXPECT_TRUE(app.m_vecGammaPrintRaw.empty());
    EXPECT_EQ(app.m_bGammaPrintReady, 1);
    // The next press smooths the new set; the one after brings it back, not the old one.
    ASSERT_TRUE(ToggleGammaSmoothing(app));
    ASSERT_TRUE(ToggleGammaSmoothing(app));
    EXPECT_TRUE(SameCounts(app.m_vecGammaPrint, fresh));
}

} // namespace
