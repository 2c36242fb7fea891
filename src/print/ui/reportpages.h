#pragma once
// The page painters of the reports and the print command's launcher.
#include "print/ui/pagedevice.h"

#include <QFont>

class CKoraApp;
class QWidget;

// The report fonts: the CJK face pinned, height from points at the device's dpi.
QFont ReportFont(const PageDevice& device, double points);

// The decoded-data table of g_DecodeReport(): page job.nCurPage on screen, pages
// 1..nPageCount on a printer.
void DrawDecodeReportPage(PageDevice& device, PrintJob job);
// The gamma trend strip.
void DrawGammaReportPage(PageDevice& device, PrintJob job);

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
