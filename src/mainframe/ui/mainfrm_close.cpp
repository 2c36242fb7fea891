// Closing the program and the restart after a language change. The steps run
// once: the restart closes the main window after them, and that close only
// lets the window go.
#include "mainframe/ui/mainfrm.h"

#include "depth/depthengine.h"
#include "kora/koraapp.h"
#include "kora/startup.h"

#include <QCloseEvent>

void CMainFrame::SetClosingServices(IClosingLink* link, IClosingApp* app, const IClock* clock)
{
    m_pClosingLink = link ? link : &m_linkClosing;
    m_pClosingApp = app ? app : &m_appClosing;
    m_pClock = clock ? clock : &m_systemClock;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (OnClose())
        event->accept();
    else
        event->ignore();
}

bool CMainFrame::OnClose()
{
    if (m_bClosed)
        return true;
    return RunClosingSteps();
}

bool CMainFrame::RunClosingSteps()
{
    if (m_app.m_bDepthCtrlOpen == 1) {
        const bool leave =
            m_app.Ask({QStringLiteral("井深系统尚未关闭，是否决定退出井深控制系统?"),
                       QStringLiteral("Depth of the system has not yet closed, whether to exit depth control system?")},
                      MessageKind::YesNoDefaultNo, Text("退出提示", "Exit Tips"));
        if (!leave)
            return false;
        // The engine's snapshot keeps the exact drum travel; without an engine, the model's.
        const DepthEngine* engine = DepthTracking();
        if (!engine || !engine->m_bSnapshotHeld)
            m_pClosingApp->SaveDepthTempData(engine ? engine->Snapshot() : DepthSnapshotAtClose(m_app));
    }
    // The pulse test and sampling stop as their commands stop them, with the
    // panes reset; their stop requests reach the probe before the link closes.
    if (StopProbeStreams())
        m_pClosingLink->FlushStops();
    m_pClosingLink->Close();
    QString dataFile;
    m_app.GetDataFilePath(&dataFile);
    m_pClosingApp->SaveRegistrySettings(dataFile, m_app.m_strIniFilePath, FormatLastWorkTime(m_pClock->Now().date()));
    m_pClosingApp->SaveLastLang(QString::number(m_app.m_nLanguage));
    m_pClosingApp->CloseMessageDatabase();
    m_pClosingApp->CloseGammaDatabase();
    m_bClosed = 1;
    return true;
}

int CMainFrame::ShutdownForRestart(int closeMain)
{
    if (m_bClosed || !RunClosingSteps())
        return 0;
    if (m_pClosingApp->RestartProgram(closeMain))
        return 1;
    // No new process: this one goes on as it was, in its language, with its
    // databases; the link stays closed until the engineer connects again.
    m_pClosingApp->SaveLastLang(QString::number(1 - m_app.m_nLanguage));
    m_pClosingApp->OpenDatabases();
    m_bClosed = 0;
    return 0;
}
