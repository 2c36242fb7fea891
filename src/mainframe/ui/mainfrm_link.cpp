// The main frame's link commands: connect and disconnect, the port choice,
// the link test, the driller's-display dialogs and the system settings.
#include "mainframe/ui/mainfrm.h"

#include "kora/koraapp.h"
#include "kora/ui/systemset.h"
#include "link/ui/communicationtest.h"
#include "link/ui/portselect.h"
#include "link/ui/readcompensatefiledlg.h"
#include "link/ui/sxmessage.h"
#include "mainframe/commandids.h"
#include "mainframe/connectsequence.h"
#include "mainframe/ui/pressjz.h"
#include "mainframe/ui/showview.h"
#include "mainframe/ui/test2.h"

namespace {

// Adapter that hands the connect sequence's two host calls back to the frame; it keeps a
// reference, so the frame must outlive it, which holds while the frame owns it through
// m_connectHost.
class FrameConnectHost final : public IConnectHost {
public:
    explicit FrameConnectHost(CMainFrame& frame) : m_frame(frame) {}
    void SetConnectText(const QString& text) override { m_frame.SetConnectText(text); }
    bool StopProbeStreams() override { return m_frame.StopProbeStreams(); }

private:
    CMainFrame& m_frame;
};

} // namespace

void CMainFrame::CreateLink()
{
    // The link learns its main window first, so the messages it sends reach OnKoraMessage.
    m_app.m_link.m_hMainWnd = this;
    m_connectLink = std::make_unique<InstrumentConnectLink>(m_app.m_link);
    m_connectHost = std::make_unique<FrameConnectHost>(*this);
    // Must follow the two make_unique calls above: SetTimerSource builds the ConnectSequence from
    // *m_connectLink and *m_connectHost.
    SetTimerSource(m_qtTimers);

    m_dlgSystemset = new Systemset(m_app, this);
    // Closing the settings window clears the flag that OnSystemSet toggles on.
    m_dlgSystemset->SetOnClosed([this] { m_bSystemSetOpen = 0; });
    m_dlgPortSelect = new PortSelect(m_app, this);
    m_dlgCommTest = new CCommunicationTest(m_app, this);
    m_dlgDisplaySet = new SXSetting(m_app, this);
    m_dlgDisplayMessage = new SXMessage(m_app, this);
    m_dlgReadCompensation = new ReadCompensateFileDlg(m_app, this, this);
    m_dlgPressureCalib = new PressJz(m_app, this);
    m_dispatch.SetHandler(ID_PRESSURE_CALIB, [this] { m_dlgPressureCalib->exec(); });

    m_dispatch.SetHandler(ID_CONNECT, [this] { OnConnect(); });
    m_dispatch.SetHandler(ID_PORT_SELECT, [this] { OnPortSelect(); });
    m_dispatch.SetHandler(ID_SYSTEM_SET, [this] { OnSystemSet(); });
    m_dispatch.SetHandler(ID_DISPLAY_SET, [this] { OnDisplaySet(); });
    m_dispatch.SetHandler(ID_DISPLAY_MESSAGE, [this] { OnDisplayMessage(); });
    m_dispatch.SetHandler(ID_COMM_TEST, [this] { OnCommTest(); });
    // The other tools register their command handlers only after the link's handlers and dialogs
    // exist.
    CreateWaveCommands();
    CreateProbeCommands();
    CreateServiceCommands();
    CreateDepthCommands();
    CreateGammaCommands();
    CreatePrintCommands();
    CreateRecordCommands();
}

void CMainFrame::SetTimerSource(IWindowTimerSource& source)
{
    // The old sequence holds a reference to the old timer set, so it is destroyed before m_timers
    // is replaced.
    m_connect.reset();
    m_pTimerSource = &source;
    // Every timer from the new set calls OnTimer with its id.
    m_timers = source.Create([this](int id) { OnTimer(id); });
    m_connect = std::make_unique<ConnectSequence>(m_app, *m_connectLink, *m_timers, *m_connectHost, m_bConnected);
    // The decoded-data view, if one is a child, moves to the same timer source.
    if (auto* decoded = findChild<CTest2*>())
        decoded->SetTimerSource(source);
}

void CMainFrame::OnTimer(int id)
{
    // Fixed ids are handled here; any other id goes to the connect sequence, and the command UI is
    // refreshed only when it reports a change.
    if (id == kReplayTimer)
        OnReplayStep();
    else if (id == kPumpTimer)
        OnPumpTimer();
    else if (id == kRealTimeTimer)
        OnRealTimePoll();
    else if (id == kProbeModeTimer) {
        // Killed first, so the probe-mode wait fires once; the probe buttons come back enabled
        // when it ends.
        m_timers->Kill(kProbeModeTimer);
        m_bProbeModeWait = 0;
        SendKoraMessage(m_dlgProbeMode, WM_ENABLE_PROBE_BUTTONS);
        UpdateCommandUI();
    }
    else if (id == kGammaHistOpenTimer)
        OpenGammaHistory();
    else if (id == kTransmitTimer) {
        // Killing before the step means the timer fires once per start; OnTransmitStep decides
        // whether another step follows.
        m_timers->Kill(kTransmitTimer);
        OnTransmitStep();
    }
    else if (m_connect->OnTimer(id))
        UpdateCommandUI();
}

qintptr CMainFrame::OnKoraMessage(unsigned msg, quintptr wParam, qintptr)
{
    // Every message returns 0, and unknown ones are ignored; lParam is never read.
    switch (msg) {
    case WM_DISPLAY_HANDSHAKE_STEP:
        m_connect->OnDisplayHandshakeStep(static_cast<int>(wParam));
        break;
    case WM_START_TRANSMIT:
        OnStartTransmit();
        break;
    case WM_DISPLAY_SAMPLES_ACK:
        OnTransmitStep();
        break;
    case WM_COMPENSATION_BLOCK:
        // Each block's wParam goes unchanged to the compensation dialog as progress.
        SendKoraMessage(m_dlgReadCompensation, WM_COMPENSATION_PROGRESS, wParam);
        break;
    case WM_COMPENSATION_LOADED:
        OnCompensationLoaded();
        break;
    case WM_GAMMA_COMPENSATION:
        // Only marks the coefficient as read; the waiting gamma history still opens on its
        // one-second timer.
        m_app.m_bGammaCalibRead = 1;
        break;
    case WM_PROBE_SETTINGS_WRITTEN:
        OnProbeSettingsWritten();
        break;
    case WM_PORT_OPEN_FAILED:
        m_connect->OnPortOpenFailed();
        UpdateCommandUI();
        break;
    case WM_PORT_LOST:
        m_connect->OnPortLost();
        UpdateCommandUI();
        break;
    default:
        break;
    }
    return 0;
}

void CMainFrame::OnConnect()
{
    m_connect->OnConnect();
}

void CMainFrame::OnPortSelect()
{
    m_dlgPortSelect->exec();
}

void CMainFrame::OnSystemSet()
{
    // The flag decides between opening the dialog and hiding it; after the modal run, the dials
    // are repainted for any changed settings.
    if (m_bSystemSetOpen == 0) {
        m_bSystemSetOpen = 1;
        m_dlgSystemset->exec();
        RepaintDial();
    } else {
        m_dlgSystemset->hide();
        m_bSystemSetOpen = 0;
    }
}

void CMainFrame::RepaintDial()
{
    for (CShowView* dial : findChildren<CShowView*>())
        dial->update();
}

void CMainFrame::OnDisplaySet()
{
    m_dlgDisplaySet->exec();
}

void CMainFrame::OnDisplayMessage()
{
    m_dlgDisplayMessage->exec();
}

void CMainFrame::OnCommTest()
{
    m_dlgCommTest->exec();
}
