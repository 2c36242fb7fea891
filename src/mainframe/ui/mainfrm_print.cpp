// The print command: the report launcher runs the preview modally.
#include "mainframe/ui/mainfrm.h"
#include "print/ui/reportpages.h"

void CMainFrame::CreatePrintCommands() { m_bPreviewBuilt = 1; }

void CMainFrame::OnFilePrintPreview()
{
    CPreviewDemoDlg launcher(m_app, this);
    launcher.PreviewReport();
}
