// The main frame's probe service commands: the probe's clock, the flow
// switch test and the probe's information (modal), and the work settings,
// which the command shows and hides.
#include "mainframe/ui/mainfrm.h"

#include "decode/ui/diagram.h"
#include "kora/koraapp.h"
#include "mainframe/commandids.h"

#include <QDialog>

namespace {
constexpr int kWorkSetX = 80;
constexpr int kWorkSetY = 180;

// Made on first use, then shown again each time.
void RunModal(QPointer<QDialog>& dialog, const std::function<QDialog*(QWidget*)>& make, QWidget* parent)
{
    if (!dialog && make)
        dialog = make(parent);
    if (dialog)
        dialog->exec();
}
} // namespace

void CMainFrame::SetServiceWindows(ServiceWindowMakers makers)
{
    m_serviceMakers = std::move(makers);
    m_dispatch.SetHandler(ID_WORK_SET, [this] { OnWorkSet(); });
    m_dispatch.SetHandler(ID_PROBE_CLOCK, [this] { OnProbeClock(); });
    m_dispatch.SetHandler(ID_FLOW_TEST, [this] { OnFlowTest(); });
    m_dispatch.SetHandler(ID_PROBE_INFO, [this] { OnProbeInfo(); });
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
    if (!m_serviceMakers.workSettings)
        return;
    m_dlgWorkSet = m_serviceMakers.workSettings(this, m_pDiagram, [this] {
        m_bWorkSetOpen = 0;
        UpdateCommandUI();
    });
    m_dlgWorkSet->move(kWorkSetX, kWorkSetY);
    m_dlgWorkSet->show();
    m_dlgWorkSet->raise();
    m_bWorkSetOpen = 1;
    UpdateCommandUI();
}

void CMainFrame::OnProbeClock()
{
    RunModal(m_dlgProbeClock, m_serviceMakers.probeClock, this);
}

void CMainFrame::OnFlowTest()
{
    RunModal(m_dlgFlowTest, m_serviceMakers.flowTest, this);
}

void CMainFrame::OnProbeInfo()
{
    RunModal(m_dlgProbeInfo, m_serviceMakers.probeInfo, this);
}
