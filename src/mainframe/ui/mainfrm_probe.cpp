// The probe data stream from the main frame: sampling, the pulse test, the
// pump time while sampling and the transmit step in the gaps between blocks.
#include "mainframe/ui/mainfrm.h"

#include "decode/ui/diagram.h"
#include "kora/koraapp.h"
#include "link/commandframes.h"
#include "link/sendstate.h"
#include "link/ui/readcompensatefiledlg.h"
#include "mainframe/commandids.h"
#include "mainframe/probestream.h"
#include "mainframe/ui/test2.h"
#include "probe/probemodesession.h"
#include "probe/ui/dialogtab.h"

namespace {
// The pump timer fires once a second, so each tick in OnPumpTimer adds one second to the pump's on
// or off count.
constexpr int kPumpPeriodMs = 1000;
constexpr int kTransmitDelayMs = 300;
// ResetAfterStream clears only this many leading survey table entries before setting the count to
// zero.
constexpr int kSurveyTableShown = 18;
} // namespace

// Registers sampling, pulse test and real-time test as toggle commands, then builds the probe mode
// dialog once on a session shared with it.
void CMainFrame::CreateProbeCommands()
{
    m_dispatch.SetHandler(ID_SAMPLING, [this] { OnSampling(); });
    m_dispatch.SetHandler(ID_PULSE_TEST, [this] { OnPulseTest(); });
    m_dispatch.SetHandler(ID_REAL_TIME_TEST, [this] { OnRealTimeTest(); });

    m_probeModeSession = std::make_shared<ProbeModeSession>();
    // The lambda lets the dialog ask at any time whether the frame is still waiting after
    // OnProbeSettingsWritten set m_bProbeModeWait.
    m_dlgProbeMode = new CDialogTab(m_app, *m_probeModeSession, [this] { return m_bProbeModeWait != 0; }, this, this);
    m_bProbeModeBuilt = 1;
}

void CMainFrame::OnProbeMode()
{
    m_dlgProbeMode->exec();
}

// Shared tail of StopSampling and StopPulseTest: clears the waveform, the display panes and the
// decoded lists, and sets the survey table count and show-all flag back to 0.
void CMainFrame::ResetAfterStream()
{
    SendKoraMessage(m_pDiagram, WM_RESET_WAVE);
    SendToPane("pane:0,0", WM_RESET_DISPLAYS);
    SendToPane("pane:0,2", WM_RESET_DISPLAYS);
    SendToPane("pane:0,3", WM_CLEAR_DECODED_LISTS);
    for (int i = 0; i < kSurveyTableShown; ++i)
        m_app.m_surveyTable[static_cast<std::size_t>(i)].Clear();
    m_app.m_nSurveyTableCount = 0;
    m_app.m_bSurveyTableShowAll = 0;
}

// Toggle: a second command stops sampling. Starting sets both the frame's and the application's
// flags and the send state before the link starts, so readers of either flag agree.
void CMainFrame::OnSampling()
{
    if (m_bSamplingOn == 1) {
        StopSampling();
        return;
    }
    m_bSamplingOn = 1;
    m_app.m_bSampling = 1;
    m_app.m_nSendState = kSendSampling;
    m_app.m_link.StartProbeSampling(m_pDiagram);
    if (m_app.m_bDisplayPresent == 1) {
        // The display is told the current pump state only when one is present.
        m_app.m_pCommandFrames->BuildDisplayPumpFrame(m_nPumpState);
        m_app.m_link.WriteFrame(m_app.m_pCommandFrames->m_frmDisplayPump);
    }
    m_timers->Start(kPumpTimer, kPumpPeriodMs);
    // The stored voltages change only when ZeroCorrectedVoltages returns a pair; otherwise the
    // earlier values stay.
    if (const auto v = ZeroCorrectedVoltages(m_app.m_fPressureOffset, m_app.m_nVoltageHigh, m_app.m_nVoltageLow,
                                             m_app.m_nPressureHigh, m_app.m_nPressureLow)) {
        m_app.m_fVoltageHigh = v->first;
        m_app.m_fVoltageLow = v->second;
    }
}

// Clears the survey-valid flag, the display samples, the status text and the three pump counters,
// so the next start counts the pump from zero.
void CMainFrame::StopSampling()
{
    m_bSamplingOn = 0;
    m_app.m_bSampling = 0;
    m_app.m_bSurveyDataValid = 0;
    m_app.m_nSendState = kSendIdle;
    m_app.m_link.StopProbeSampling();
    m_timers->Kill(kPumpTimer);
    m_app.m_fDisplaySamples.fill(0.0f);
    SetPumpTimeText(Text("状态： --:--:--", "Status： --:--:--"));
    m_app.m_nPumpAboveCount = 0;
    m_app.m_nPumpOnSeconds = 0;
    m_app.m_nPumpOffSeconds = 0;
    if (m_app.m_bDisplayPresent == 1) {
        m_app.m_pCommandFrames->BuildDisplaySamplingStopFrame();
        m_app.m_link.WriteFrame(m_app.m_pCommandFrames->m_frmDisplaySamplingStop);
    }
    ResetAfterStream();
}

// The pulse test is a plain toggle: it starts no timer and sends no display frame.
void CMainFrame::OnPulseTest()
{
    if (m_bPulseTestOn == 1) {
        StopPulseTest();
        return;
    }
    m_bPulseTestOn = 1;
    m_app.m_bPulseTest = 1;
    m_app.m_nSendState = kSendPulseTest;
    m_app.m_link.StartProbePulseTest(m_pDiagram);
}

void CMainFrame::StopPulseTest()
{
    m_bPulseTestOn = 0;
    m_app.m_bPulseTest = 0;
    m_app.m_bSurveyDataValid = 0;
    m_app.m_nSendState = kSendIdle;
    m_app.m_link.StopProbePulseTest();
    ResetAfterStream();
}

void CMainFrame::OnRealTimeTest()
{
    if (m_bRealTimeTestOn == 1) {
        StopRealTimeTest();
        return;
    }
    // Work settings stay disabled until StopRealTimeTest.
    m_app.m_bWorkSetEnabled = 0;
    // Nothing goes to the display during the test.
    m_app.m_bDisplayPresentSaved = m_app.m_bDisplayPresent;
    // With the flag at 0, OnSampling and OnPumpTimer send no display frames; StopRealTimeTest
    // restores the saved value.
    m_app.m_bDisplayPresent = 0;
    m_bRealTimeTestOn = 1;
    m_app.m_bRealTimeTest = 1;
    SendToPane("pane:0,3", WM_HIDE_SURVEY_TAB);
    // With no compensation table loaded and a direction channel that answered or is present, the
    // table is read and the modal dialog shown; the poll waits for OnCompensationLoaded. Otherwise
    // the poll starts at once.
    if (!m_app.IsCompensationLoaded() && (m_app.m_bDirChannelAnswered == 1 || m_app.m_bDirChannelExPresent == 1)) {
        // The poll starts once the table has come (WM_COMPENSATION_LOADED).
        m_app.m_link.ReadCompensationFile();
        m_dlgReadCompensation->exec();
        return;
    }
    StartRealTimePoll();
}

void CMainFrame::StartRealTimePoll()
{
    // The poll period is 1000 ms when the extended direction channel is present, else 200 ms.
    m_timers->Start(kRealTimeTimer, m_app.m_bDirChannelExPresent == 1 ? 1000 : 200);
}

void CMainFrame::OnRealTimePoll()
{
    // Each tick asks the link for real-time data into panes 0,2 and 0,3, using the current
    // compensation block.
    m_app.m_link.StartRealTimeData(findChild<QWidget*>(QStringLiteral("pane:0,2")),
                                   findChild<QWidget*>(QStringLiteral("pane:0,3")), m_app.GetCompensationBlock());
}

void CMainFrame::StopRealTimeTest()
{
    m_app.m_bWorkSetEnabled = 1;
    m_app.m_bDisplayPresent = m_app.m_bDisplayPresentSaved;
    m_bRealTimeTestOn = 0;
    m_app.m_bRealTimeTest = 0;
    m_app.m_link.StopRealTimeData();
    m_timers->Kill(kRealTimeTimer);
    SendToPane("pane:0,0", WM_RESET_DISPLAYS);
    SendToPane("pane:0,2", WM_RESET_DISPLAYS);
    // Shows again the survey tab that OnRealTimeTest hid.
    SendToPane("pane:0,3", WM_SHOW_SURVEY_TAB);
}

void CMainFrame::OnCompensationLoaded()
{
    // Resumes whatever waited for the table: the real-time poll if that test is still on, and the
    // histogram if one is pending.
    m_app.m_bCompensationLoaded = 1;
    if (m_bRealTimeTestOn == 1)
        StartRealTimePoll();
    if (m_bHistoPending == 1)
        OpenProbeHisto();
}

void CMainFrame::OnProbeSettingsWritten()
{
    // A 15 s single-shot probe mode timer; the wait flag set next is what the probe mode dialog's
    // callback reads.
    m_timers->StartSingleShot(kProbeModeTimer, 15000);
    m_bProbeModeWait = 1;
}

bool CMainFrame::StopProbeStreams()
{
    if (m_bRealTimeTestOn == 1)
        StopRealTimeTest();
    // Taken before the stops, which clear these flags. Returns true only if the pulse test or
    // sampling ran; a real-time test alone gives false.
    const bool running = m_bPulseTestOn == 1 || m_bSamplingOn == 1;
    if (m_bPulseTestOn == 1)
        StopPulseTest();
    if (m_bSamplingOn == 1)
        StopSampling();
    return running;
}

void CMainFrame::OnPumpTimer()
{
    const int on = m_app.UpdatePumpState();
    // Example: three "on" ticks give on-seconds 1, 2, 3; the first "off" tick resets on-seconds to
    // 0 and makes off-seconds 1.
    if (on) {
        m_nPumpState = 1;
        m_app.m_nPumpOffSeconds = 0;
        ++m_app.m_nPumpOnSeconds;
    } else {
        m_nPumpState = 0;
        m_app.m_nPumpOnSeconds = 0;
        ++m_app.m_nPumpOffSeconds;
    }
    SetPumpTimeText(PumpTimeText(on != 0, on ? m_app.m_nPumpOnSeconds : m_app.m_nPumpOffSeconds, m_app.m_nLanguage));
    // A frame goes to the display only when the state changed since the last tick; the previous
    // state is updated on every tick.
    if (m_nPumpState != m_nPumpStatePrev && m_app.m_bDisplayPresent == 1) {
        m_app.m_pCommandFrames->BuildDisplayPumpFrame(m_nPumpState);
        m_app.m_link.WriteFrame(m_app.m_pCommandFrames->m_frmDisplayPump);
    }
    m_nPumpStatePrev = m_nPumpState;
}

void CMainFrame::OnStartTransmit()
{
    // One TransmitStep runs 300 ms after this call.
    m_timers->StartSingleShot(kTransmitTimer, kTransmitDelayMs);
}

void CMainFrame::OnTransmitStep()
{
    // The send state is read before TransmitStep, which may change it.
    const bool paneValue = m_app.m_nSendState == kSendPendingDisplayValue;
    TransmitStep(m_app);
    if (!paneValue)
        return;
    if (auto* decoded = findChild<CTest2*>(); decoded && decoded->m_logic)
        decoded->m_logic->OnPendingFrameWritten(); // its waits count from now
}
