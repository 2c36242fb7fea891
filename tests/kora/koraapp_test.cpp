// The model's start values, the fixed tables and the registered messages.
#include "kora/koraapp.h"
#include "base/registeredmessage.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <memory>
#include <set>

namespace {

struct NumberCase {
    const char* name;
    double actual;
    double expected;
};

TEST(KoraApp, NumbersStartAsTheProgramAndANewJobFileHaveThem)
{
    const auto app = std::make_unique<CKoraApp>();
    const CKoraApp& a = *app;
    const NumberCase cases[] = {
        {"m_nLanguage", double(a.m_nLanguage), 0},
        {"m_nSendState", double(a.m_nSendState), 42},
        {"m_nConnectStep", double(a.m_nConnectStep), -1},
        {"m_nRealTimeType", double(a.m_nRealTimeType), -1},
        {"m_nAckWaitMs", double(a.m_nAckWaitMs), 300},
        {"m_bWorkSetEnabled", double(a.m_bWorkSetEnabled), 1},
        {"m_bAutoThreshold", double(a.m_bAutoThreshold), 1},
        {"m_bDepthAutoSave", double(a.m_bDepthAutoSave), 1},
        {"m_nDrillState", double(a.m_nDrillState), 1},
        {"m_fGammaCalibration", double(a.m_fGammaCalibration), 1.0},
        {"m_bPressureCalibrated", double(a.m_bPressureCalibrated), 1},
        {"m_nPressureHigh", double(a.m_nPressureHigh), 40},
        {"m_nVoltageHigh", double(a.m_nVoltageHigh), 5},
        {"m_nVoltageLow", double(a.m_nVoltageLow), 1},
        {"m_fPressureHigh", double(a.m_fPressureHigh), 40.0},
        {"m_fPressureLow", double(a.m_fPressureLow), 0.0},
        {"m_fVoltageHigh", double(a.m_fVoltageHigh), 5.0},
        {"m_fVoltageLow", double(a.m_fVoltageLow), 1.0},
        {"m_waveScale.Upper", double(a.m_waveScale.Upper), 400.0},
        {"m_waveScale.Lower", double(a.m_waveScale.Lower), -20.0},
        {"m_waveScale.Threshold", double(a.m_waveScale.Threshold), 181.0},
        {"m_fGammaScaleDiv", double(a.m_fGammaScaleDiv), 0.5},
        {"m_fGammaScaleMul", double(a.m_fGammaScaleMul), 1.0},
        {"m_nGammaSampleInterval", double(a.m_nGammaSampleInterval), 16},
        {"m_nGammaDelayMinutes", double(a.m_nGammaDelayMinutes), 60},
        {"m_nGammaStoreInterval", double(a.m_nGammaStoreInterval), 12},
        {"m_bGammaImportKept", double(a.m_bGammaImportKept), 1},
        {"m_nGammaPrintScale", double(a.m_nGammaPrintScale), 500},
        {"m_fGammaPrintScaleInv", double(a.m_fGammaPrintScaleInv), 0.002},
        {"m_nGammaPrintGridCols", double(a.m_nGammaPrintGridCols), 10},
        {"m_fGammaPrintXMax", double(a.m_fGammaPrintXMax), 300.0},
        {"m_bGammaPrintApi", double(a.m_bGammaPrintApi), 1},
        {"m_bGammaPrintByMd", double(a.m_bGammaPrintByMd), 1},
        {"m_nGammaPlotXMax", double(a.m_nGammaPlotXMax), 300},
        {"m_fDepthSaveInterval", double(a.m_fDepthSaveInterval), 0.01},
        {"m_nDepthInitSpare", double(a.m_nDepthInitSpare), 1},
        {"m_fKellyLength", double(a.m_fKellyLength), 10.0},
        {"m_fHookLoadPerMeter", double(a.m_fHookLoadPerMeter), 0.26},
        {"m_fWobThreshold", double(a.m_fWobThreshold), 20.0},
        {"m_fSlipsThreshold", double(a.m_fSlipsThreshold), 160.0},
        {"m_nWinchCalibMethod", double(a.m_nWinchCalibMethod), 1},
        {"m_fDepthCompParam", double(a.m_fDepthCompParam), 1.0},
        {"m_fDepthCompTape", double(a.m_fDepthCompTape), 1.0},
        {"m_fProbeToBit", double(a.m_fProbeToBit), 0.0},
        // members without a start value of their own read zero
        {"m_bSampling", double(a.m_bSampling), 0},
        {"m_bCompensationLoaded", double(a.m_bCompensationLoaded), 0},
        {"m_bSurveyDataValid", double(a.m_bSurveyDataValid), 0},
        {"m_nSurveyTableCount", double(a.m_nSurveyTableCount), 0},
        {"m_dPumpPressureKPa", double(a.m_dPumpPressureKPa), 0.0},
        {"m_fDisplaySamples[9]", double(a.m_fDisplaySamples[9]), 0.0},
        {"m_dToolfaceHistory[4]", a.m_dToolfaceHistory[4], 0.0},
        {"m_nToolfaceKind[0]", double(a.m_nToolfaceKind[0]), 1},
        {"m_nToolfaceKind[4]", double(a.m_nToolfaceKind[4]), 1},
        {"m_systemSettings.Declination", a.m_systemSettings.Declination, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.actual, c.expected, 1e-6) << c.name;
}

TEST(KoraApp, TextsVectorsAndWindowsStartEmpty)
{
    const auto app = std::make_unique<CKoraApp>();
    EXPECT_EQ(app->m_strPortName, QStringLiteral("COM1"));
    EXPECT_EQ(app->m_strGammaProbeNumber, QStringLiteral("0"));
    EXPECT_TRUE(app->m_strDataFilePath.isEmpty());
    EXPECT_TRUE(app->m_strTeamNumber.isEmpty());
    EXPECT_TRUE(app->m_vecGammaData.empty());
    EXPECT_TRUE(app->m_vecDepthData.empty());
    EXPECT_TRUE(app->m_hDepthCtrlWnd.isNull());
    EXPECT_TRUE(app->m_hDisplayWorkSetAckWnd.isNull());
    EXPECT_FALSE(app->m_fileWaveRecord.IsOpen());
    for (std::uint8_t b : app->m_compensationBlock.Bytes())
        ASSERT_EQ(b, 0);
}

TEST(KoraApp, AccessorsCopyInAndOut)
{
    const auto app = std::make_unique<CKoraApp>();
    SystemSettings s;
    s.PumpThreshold = 1500.0;
    s.Declination = -3.5;
    s.CompensateAzimuth = 1;
    app->SetSystemSettings(s);
    SystemSettings out;
    app->GetSystemSettings(&out);
    EXPECT_EQ(out.PumpThreshold, 1500.0);
    EXPECT_EQ(out.Declination, -3.5);
    EXPECT_EQ(out.CompensateAzimuth, 1);

    app->SetDataFilePath(QStringLiteral("/jobs/well 7.dat"));
    QString path;
    app->GetDataFilePath(&path);
    EXPECT_EQ(path, QStringLiteral("/jobs/well 7.dat"));

    EXPECT_EQ(app->GetCompensationBlock(), app->m_compensationBlock.Data());

    EXPECT_EQ(app->IsCompensationLoaded(), 0);
    app->m_bCompensationLoaded = 7; // any nonzero flag reads as 1
    EXPECT_EQ(app->IsCompensationLoaded(), 1);

    app->m_bSurveyDataValid = 1;
    app->ClearSurveyDataValid();
    EXPECT_EQ(app->m_bSurveyDataValid, 0);
}

TEST(KoraApp, WindowTargetReadsNullOnceClosed)
{
    const auto app = std::make_unique<CKoraApp>();
    auto window = std::make_unique<QObject>();
    app->m_hDepthCtrlWnd = window.get();
    EXPECT_FALSE(app->m_hDepthCtrlWnd.isNull());
    window.reset();
    EXPECT_TRUE(app->m_hDepthCtrlWnd.isNull());
}

TEST(FixedTables, GlobalTablesHaveTheirCapacities)
{
    EXPECT_EQ(g_HistoRecords.Capacity(), 90000u);
    EXPECT_EQ(g_HistoViewRecords.Capacity(), 90000u);
    EXPECT_EQ(g_HistoSelectedPoints.Capacity(), 1000u);
    EXPECT_EQ(g_GammaHistTable.Capacity(), 900000u);
}

TEST(FixedTables, FullTableRefusesInsertAndKeepsItsRecords)
{
    FixedTable<GammaData> table(3);
    for (int i = 0; i < 3; ++i) {
        GammaData g;
        g.Cnt = float(i);
        ASSERT_TRUE(table.Append(g));
    }
    const GammaData* first = table.At(0);
    GammaData extra;
    extra.Cnt = 99.0f;
    EXPECT_FALSE(table.Append(extra));
    EXPECT_FALSE(table.Resize(4));
    EXPECT_EQ(table.RefusedCount(), 2u);
    EXPECT_EQ(table.Size(), 3u);
    EXPECT_EQ(table.At(0), first); // storage never moved
    EXPECT_EQ(table.At(2)->Cnt, 2.0f);

    table.Clear();
    EXPECT_EQ(table.RefusedCount(), 0u);
    EXPECT_TRUE(table.Append(extra));
    EXPECT_EQ(table.At(0), first);
}

TEST(FixedTables, IndexAccessIsBoundedByRecordsInUse)
{
    FixedTable<HistoRecord> table(10);
    EXPECT_EQ(table.At(0), nullptr);
    ASSERT_TRUE(table.Resize(2));
    EXPECT_NE(table.At(1), nullptr);
    EXPECT_EQ(table.At(2), nullptr);
    EXPECT_EQ(table.At(static_cast<std::size_t>(-1)), nullptr);
    HistoRecord r;
    r.Depth = 1234.5;
    EXPECT_TRUE(table.Set(1, r));
    EXPECT_FALSE(table.Set(2, r));
    EXPECT_EQ(table.At(1)->Depth, 1234.5);
    EXPECT_EQ(table.Items().size(), 2u);
}

TEST(RegisteredMessages, NamesGiveDistinctStableCustomEventNumbers)
{
    const std::set<int> numbers{WM_XCOMBOLIST_VK_RETURN,  WM_XCOMBOLIST_VK_ESCAPE,
                                WM_XCOMBOLIST_KEYDOWN,    WM_XCOMBOLIST_LBUTTONUP,
                                WM_XLISTCTRL_COMBO_SELECTION, WM_XLISTCTRL_CHECKBOX_CLICKED};
    EXPECT_EQ(numbers.size(), 6u);
    for (int n : numbers) {
        EXPECT_GE(n, int(QEvent::User));
        EXPECT_LE(n, int(QEvent::MaxUser));
    }
    EXPECT_EQ(RegisterMessageName("WM_XLISTCTRL_CHECKBOX_CLICKED"), WM_XLISTCTRL_CHECKBOX_CLICKED);
}

} // namespace
