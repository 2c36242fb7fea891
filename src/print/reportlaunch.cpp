/*
 * Decides which report the print command previews and fills the job record the preview reads.
 * Without a ready gamma set it uses the decoded-data table; otherwise it uses the gamma curve,
 * provided its set and settings pass the refusal checks.
 */
#include "print/reportlaunch.h"

#include "kora/koraapp.h"
#include "print/gammareport.h"
#include "print/previewpaging.h"

ReportLaunch PrepareReport(CKoraApp& app, DecodeReportTable& table)
{
    ReportLaunch launch;
    launch.Job.nCurPage = 1;
    if (app.m_bGammaPrintReady == 0) {
        app.ReportStoreStatus(LoadDecodeReport(app.m_dataRoot.ComDat(QStringLiteral("DeCode.dat")), table));
        launch.Report = ReportLaunch::DecodeData;
        launch.Job.nCount = table.m_nRecordCount;
        return launch;
    }
    // Clearing the ready flag sends the next print to the decoded-data table, and this launch
    // stays None.
    if (app.m_vecGammaPrint.empty()) {
        app.m_bGammaPrintReady = 0;
        app.ShowMessage({QStringLiteral("没有正确选择数据"), QStringLiteral("Select Data Error!")});
        return launch;
    }
    // Settings or depths the page cannot lay out open no preview; the print set stays.
    if (const auto refusal = GammaReport::RefusalOf(app.m_vecGammaPrint, GammaReport::SettingsOf(app))) {
        app.ShowMessage(*refusal);
        return launch;
    }
    launch.Report = ReportLaunch::GammaTrend;
    // In gamma mode nCount holds the depth span in whole metres, not a record count.
    launch.Job.nCount = PreviewPaging::GammaSpan(app.m_vecGammaPrint, app.m_bGammaPrintByMd != 0).Count;
    return launch;
}
