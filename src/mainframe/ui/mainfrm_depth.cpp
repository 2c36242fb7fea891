// The main frame's side of the depth panel: command 32972 and closing's
// question while the panel is open.
#include "mainframe/ui/mainfrm.h"

#include "base/clock.h"
#include "depth/depthengine.h"
#include "depth/ui/depthcontrol.h"
#include "kora/koraapp.h"
#include "mainframe/commandids.h"

#include <QCloseEvent>
#include <QDialog>

// What outlives the panel's window: the engine with its counters, for the whole run.
struct DepthPanelHost {
    ~DepthPanelHost()
    {
        // The window talks to the engine until it goes: it goes first.
        delete panel.data();
    }
    QtWindowTimerSource qtTimers;
    IWindowTimerSource* timers = &qtTimers;
    SystemClock clock;
    std::unique_ptr<DepthEngine> engine;
    QPointer<QDialog> panel;
};

void CMainFrame::CreateDepthCommands()
{
    if (!m_depth)
        m_depth = std::make_shared<DepthPanelHost>();
    m_dispatch.SetHandler(ID_DEPTH_CONTROL, [this] { OnDepthControl(); });
    m_bDepthPanelBuilt = 1;
}

void CMainFrame::SetDepthTimerSource(IWindowTimerSource& source)
{
    if (!m_depth)
        m_depth = std::make_shared<DepthPanelHost>();
    m_depth->timers = &source;
}

DepthEngine* CMainFrame::DepthTracking() const
{
    return m_depth ? m_depth->engine.get() : nullptr;
}

QDialog* CMainFrame::DepthPanel() const
{
    return m_depth ? m_depth->panel.data() : nullptr;
}

void CMainFrame::OnDepthControl()
{
    if (!m_depth)
        return;
    if (m_depth->panel) {
        m_depth->panel->raise();
        return;
    }
    if (m_app.m_bDepthUnitPresent == 0)
        m_app.ShowMessage({QStringLiteral("井深控制系统连接失败!"), QStringLiteral("Depth control system connected failed!")});
    m_app.m_bDepthCtrlOpen = 1;
    if (!m_depth->engine) {
        m_depth->engine = std::make_unique<DepthEngine>(m_app, *m_depth->timers, m_depth->clock);
        m_depth->engine->SetGammaListPane([this]() -> QObject* { return findChild<QWidget*>(QStringLiteral("pane:0,2")); });
    }
    m_depth->panel = new CDepthcontrol(m_app, *m_depth->engine, *m_depth->timers, this);
    m_depth->panel->move(20, 80);
    m_depth->panel->show();
}

