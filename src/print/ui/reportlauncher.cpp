/*
 * Runs the print command. PrepareReport picks the report and its job, or None to stop. A modal
 * CPreParent preview then draws with the matching page painter.
 */
#include "print/reportlaunch.h"
#include "print/ui/preparent.h"
#include "print/ui/reportpages.h"

#include "kora/koraapp.h"

void CPreviewDemoDlg::PreviewReport()
{
    const ReportLaunch launch = PrepareReport(m_app, g_DecodeReport());
    if (launch.Report == ReportLaunch::None)
        return;
    m_nRecordCount = g_DecodeReport().m_nRecordCount;
    CPreParent preview(m_app, m_pParent);
    preview.SetPrintJob(launch.Report == ReportLaunch::DecodeData ? &DrawDecodeReportPage : &DrawGammaReportPage,
                        launch.Job);
    preview.exec();
}
