#include "print/reportlaunch.h"
#include "print/ui/preparent.h"
#include "print/ui/reportpages.h"

#include "kora/koraapp.h"
#include "print/previewpaging.h"

#include <QPainter>

void DrawGammaReportPage(PageDevice& device, PrintJob job)
{
    // The strip's frame only, until the trend curve is drawn here.
    if (!device.HasDevice() || job.bPrinting != 0)
        return;
    QPainter& p = *device.Painter();
    const auto strip = PreviewPaging::StripOf(theApp.m_vecGammaPrint, theApp.m_bGammaPrintByMd == 1,
                                              theApp.m_fGammaPrintScaleInv);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(0, 0, 210 * device.PixelsPerMmX(), strip.LengthMm * device.PixelsPerMmY()));
}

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
