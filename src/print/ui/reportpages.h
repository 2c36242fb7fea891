#pragma once
// The page painters of the reports and the print command's launcher.
#include "print/ui/pagedevice.h"
#include "print/ui/pagerun.h"

#include <QFont>

class CKoraApp;
class QWidget;

// The report fonts: the CJK face pinned, height from points at the device's dpi.
QFont ReportFont(const PageDevice& device, double points);

// The decoded-data table of g_DecodeReport(): page job.nCurPage on screen, pages
// 1..nPageCount on a printer (see PrintDocument).
void DrawDecodeReportPage(PageDevice& device, PrintJob job);
// The gamma trend strip on screen; on a printer PrintGammaReport.
void DrawGammaReportPage(PageDevice& device, PrintJob job);

// The gamma trend print of the print set, the whole document: a refused set or
// settings are said, and the pages are printed by PrintDocument.
PrintEnd PrintGammaReport(PageDevice& device);

// The print command: prepares the report and runs the preview modally.
class CPreviewDemoDlg {
public:
    explicit CPreviewDemoDlg(CKoraApp& app, QWidget* parent = nullptr) : m_app(app), m_pParent(parent) {}
    void PreviewReport();
    int m_nRecordCount = 0;

private:
    CKoraApp& m_app;
    QWidget* m_pParent = nullptr;
};
