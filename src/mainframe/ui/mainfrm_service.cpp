// The main frame's probe service commands: the probe's clock, the flow
// switch test and the probe's information (modal, made once and shown again
// by each command), and the work settings, which the command shows and hides.
#include "mainframe/ui/mainfrm.h"

#include "decode/ui/diagram.h"
#include "kora/koraapp.h"
#include "mainframe/commandids.h"
#include "probe/ui/dialog_workset.h"
#include "probe/ui/probeservicedialogs.h"

namespace {
constexpr int kWorkSetX = 80;
constexpr int kWorkSetY = 180;
} // namespace

void CMainFrame::CreateServiceCommands()
{
    m_dlgProbeClock = new CDialog_TimeJY(m_app, this);
    m_dlgFlowTest = new CDialog_LiuLiangTest(m_app, this);
    m_dlgProbeInfo = new DisplayTginfo(m_app, this);
    m_dispatch.SetHandler(ID_WORK_SET, [this] { OnWorkSet(); });
    m_dispatch.SetHandler(ID_PROBE_CLOCK, [this] { OnProbeClock(); });
    m_dispatch.SetHandler(ID_FLOW_TEST, [this] { OnFlowTest(); });
    m_dispatch.SetHandler(ID_PROBE_INFO, [this] { OnProbeInfo(); });
    m_bWorkSetBuilt = m_bProbeClockBuilt = m_bFlowTestBuilt = m_bProbeInfoBuilt = 1;
}

void CMainFrame::OnWorkSet()
{
    if (m_bWorkSetOpen == 1) {
        m_bWorkSetOpen = 0;
        if (m_dlgWorkSet)
            m_dlgWorkSet->close(); // destroys it
        UpdateCommandUI();
        return;
    }
    auto* dialog = new CDialog_WorkSet(m_app, this);
    dialog->SetViewWnd(m_pDiagram);
    dialog->SetOnClosed([this] {
        m_bWorkSetOpen = 0;
        UpdateCommandUI();
    });
    m_dlgWorkSet = dialog;
    dialog->move(kWorkSetX, kWorkSetY);
    dialog->show();
    dialog->raise();
    m_bWorkSetOpen = 1;
    UpdateCommandUI();
}

void CMainFrame::OnProbeClock()
{
    m_dlgProbeClock->exec();
}

void CMainFrame::OnFlowTest()
{
    m_dlgFlowTest->exec();
}

void CMainFrame::OnProbeInfo()
{
    m_dlgProbeInfo->exec();
}
