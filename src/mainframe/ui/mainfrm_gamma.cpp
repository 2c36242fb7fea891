// The gamma windows from the main frame. Command 32962 asks the link for the
// gamma coefficient when it has not been read, waits a second for the answer
// (a timer: the window keeps running), saves the gamma section of the job file
// and opens the history manager at (20, 80). Commands 32961 and 32991 run the
// plot and print settings dialogs modally; 32959 and 32960 the probe settings
// and the probe information; 32963 the gamma calibration.
#include "mainframe/ui/mainfrm.h"

#include "gamma/ui/gammabiaoding.h"
#include "gamma/ui/gammadrawseting.h"
#include "gamma/ui/gammahistodata.h"
#include "gamma/ui/gammainfo.h"
#include "gamma/ui/gammaprintset.h"
#include "gamma/ui/gammasetup.h"
#include "mainframe/ui/testsplider.h"
#include "kora/koraapp.h"
#include "mainframe/commandids.h"

namespace {
constexpr int kCoefficientWaitMs = 1000;
const QPoint kGammaHistAt(20, 80);
} // namespace

void CMainFrame::CreateGammaCommands()
{
    m_dispatch.SetHandler(ID_GAMMA_HISTORY, [this] { OnGammaHistory(); });
    m_bGammaHistoBuilt = 1;
    m_bGammaDrawSetBuilt = 1;
    m_bGammaPrintSetBuilt = 1;
    m_bGammaSetupBuilt = 1;
    m_bGammaInfoBuilt = 1;
    m_dispatch.SetHandler(ID_GAMMA_CALIBRATION, [this] { OnGammaCalibration(); });
    m_bGammaCalibBuilt = 1;
}

void CMainFrame::OnGammaCalibration()
{
    CGammaBiaoding dialog(m_app, this);
    dialog.exec();
}

void CMainFrame::OnGammaSetup()
{
    CGammaSetup dialog(m_app, this);
    dialog.exec();
}

void CMainFrame::OnGammaInfo()
{
    CGammaInfo dialog(m_app, this);
    dialog.exec();
}

void CMainFrame::OnGammaDrawSet()
{
    // The range reaches the title and the curve, panes (0,0) and (1,0) of the gamma column.
    CGammaDrawSeting dialog(m_app, {m_wndSplitterGamma->Pane(0, 0), m_wndSplitterGamma->Pane(1, 0)}, this);
    dialog.exec();
}

void CMainFrame::OnGammaPrintSet()
{
    GammaPrintSet dialog(m_app, this);
    dialog.exec();
}

void CMainFrame::OnGammaHistory()
{
    if (m_bGammaCalibWait)
        return;
    if (m_app.m_bGammaCalibRead == 0) {
        m_app.m_link.ReadGammaCompensation(this);
        m_bGammaCalibWait = 1;
        m_timers->StartSingleShot(kGammaHistOpenTimer, kCoefficientWaitMs);
        return;
    }
    OpenGammaHistory();
}

void CMainFrame::OpenGammaHistory()
{
    if (m_bGammaCalibWait) {
        m_bGammaCalibWait = 0;
        m_app.SaveGammaParams();
    }
    // The window object lives as long as the frame, so the manager keeps its members.
    if (!m_dlgGammaHist)
        m_dlgGammaHist = new CGAMMAHISTODATA(m_app, *m_pTimerSource, this);
    m_dlgGammaHist->move(geometry().topLeft() + kGammaHistAt);
    m_app.m_bGammaHistOpen = 1;
    m_dlgGammaHist->show();
    m_dlgGammaHist->raise();
    UpdateCommandUI();
}
