/*
 * Runs one poll tick: it checks the calibration and the display flags, then either sends the read
 * request directly or through the transmit state. When the display shares the line, it sets the
 * shared busy flag and arms the engine's watchdog. HandBack restores the send state afterwards.
 */
#include "depth/depthpoll.h"

#include "depth/depthengine.h"
#include "kora/koraapp.h"
#include "link/sendstate.h"
#include "link/transmitwrite.h"

DepthPoll::DepthPoll(CKoraApp& app, DepthEngine& engine, Request request)
    : m_app(app), m_engine(engine), m_request(std::move(request))
{
    // An empty Request falls back to the link's depth read, so m_request is always callable.
    if (!m_request)
        m_request = [this](QObject* wnd) { m_app.m_link.ReadDepthSensors(wnd); };
}

DepthPollOutcome DepthPoll::Tick(QObject* panel)
{
    if (m_app.m_hookLoadCalib.Points.size() < 2)
        return DepthPollOutcome::NoCalibration;
    if (m_app.m_bDisplayPresent != 1) {
        m_request(panel);
        return DepthPollOutcome::SentDirect;
    }
    if (m_app.m_bDisplayValueBusy != 0)
        return DepthPollOutcome::DisplayBusy;
    // The display's acknowledgement of the work settings keeps its own receiver:
    // the panel does not handle it.
    m_app.m_bDepthRequestBusy = 1;
    // The panel is recorded as m_hDepthCtrlWnd only from the idle send state; otherwise the
    // previous window stays.
    if (m_app.m_nSendState == kSendIdle)
        m_app.m_hDepthCtrlWnd = panel;
    switch (SendUnderTransmitState(m_app, kSendPendingDepthRead, [&] { m_request(panel); })) {
    case SendOutcome::Written:
        // The watchdog is armed for both outcomes, so a reading that never arrives still hands the
        // line back.
        m_engine.ArmRequestWatchdog();
        return DepthPollOutcome::Sent;
    case SendOutcome::Pending:
        m_engine.ArmRequestWatchdog();
        return DepthPollOutcome::Queued;
    case SendOutcome::NotSent:
        break;
    }
    return DepthPollOutcome::NotThisTick;
}

void DepthPoll::HandBack()
{
    RestoreSendState(m_app);
}
