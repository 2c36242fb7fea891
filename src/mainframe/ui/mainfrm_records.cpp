// The main frame's decoded-record viewer (command 32895): made anew by each
// command, so it reads the log as it stands, and shown modally.
#include "mainframe/ui/mainfrm.h"

#include "probe/ui/decodedatarecord.h"

void CMainFrame::CreateRecordCommands()
{
    m_bDecodeRecordBuilt = 1;
}

void CMainFrame::OnViewDecodeRecord()
{
    DeCodeDataRecord dialog(m_app, this);
    dialog.exec();
}
