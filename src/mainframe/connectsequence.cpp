/*
 * Connects to the instrument line in timed steps. Connect opens the port and arms a step timer.
 * Each tick runs Step, which withdraws the previous ping when it went unanswered, pings the next
 * device and rearms. The first step also arms the verdict timer, whose Verdict turns answered
 * flags on the app object into present flags, or closes the link when nothing answered, and then
 * cancels the rest of the sequence. Disconnect and port failures cancel the timers, and
 * FinishDisconnect clears the shared device flags.
 */
#include "mainframe/connectsequence.h"
#include "kora/koraapp.h"
#include "link/instrumentlink.h"
#include "link/sendstate.h"

namespace {

// The first ping comes 0.5 s after Connect and later pings 1 s apart. Because the verdict is armed
// at the first ping, it fires 12.5 s after Connect.
constexpr int kFirstPingMs = 500;
constexpr int kPingSpacingMs = 1000;
constexpr int kHandshakeSpacingMs = 500;

} // namespace

ConnectSequence::ConnectSequence(CKoraApp& app, IConnectLink& link, IWindowTimers& timers, IConnectHost& host,
                                 int& connected)
    : m_bConnected(connected), m_app(app), m_link(link), m_timers(timers), m_host(host)
{
}

QString ConnectSequence::ConnectingText(int language, const QString& port)
{
    // Language 0 selects the Chinese text; any other value selects the English one.
    return language == 0 ? QStringLiteral("正在连接 ") + port + QStringLiteral("端口……")
                         : QStringLiteral("Start to connect...") + port;
}

QString ConnectSequence::ConnectedText(int language, const QString& port)
{
    return language == 0 ? QStringLiteral("已连接") + port + QStringLiteral("端口") : QStringLiteral("Connected ") + port;
}

QString ConnectSequence::NotConnectedText(int language, const QString& port)
{
    return language == 0 ? QStringLiteral("未连接") + port + QStringLiteral("端口")
                         : QStringLiteral("Not connected ") + port;
}

QString ConnectSequence::DisconnectedText(int language)
{
    return language == 0 ? QStringLiteral("未连接") : QStringLiteral("Not Connect");
}

QString ConnectSequence::LineLostText(int language, const QString& port)
{
    return language == 0 ? QStringLiteral("与") + port + QStringLiteral("端口的连接已中断")
                         : QStringLiteral("Line lost on ") + port;
}

void ConnectSequence::OnConnect()
{
    // The frame's connected switch picks the direction, so after a failed verdict resets it, the
    // next press connects again.
    if (m_bConnected == 0)
        Connect();
    else
        Disconnect();
}

void ConnectSequence::ClearPings()
{
    using P = IConnectLink::Ping;
    for (P p : {P::Probe, P::ChannelF, P::ChannelFEx, P::ChannelG, P::DepthUnit, P::Handshake})
        m_link.Withdraw(p);
}

void ConnectSequence::Connect()
{
    // A stale ping or awaiting flag of an earlier link must not count here.
    ClearPings();
    m_timers.Kill(kVerdictTimer);
    m_timers.Kill(kHandshakeTimer);
    m_link.Open(m_app.m_strPortName);
    // Set before any answer, so the command turns into Disconnect at once; the verdict or a port
    // failure may reset it.
    m_bConnected = 1;
    m_host.SetConnectText(ConnectingText(m_app.m_nLanguage, m_app.m_strPortName));
    m_stage = Stage::BeforeProbe;
    m_timers.StartSingleShot(kStepTimer, kFirstPingMs);
}

void ConnectSequence::Step()
{
    using P = IConnectLink::Ping;
    // Stages that break fall through to the rearm at the end. Stages that call PingDepth or hand
    // over to the display return, since PingDepth arms its own step.
    switch (m_stage) {
    case Stage::BeforeProbe:
        m_timers.StartSingleShot(kVerdictTimer, kVerdictMs);
        m_link.PingProbe();
        m_app.m_nConnectStep = 1;
        m_stage = Stage::AfterProbe;
        break;
    case Stage::AfterProbe:
        // The earlier ping's request and awaiting flags are cleared before the next ping goes out.
        if (m_app.m_bProbeAnswered == 0)
            m_link.Withdraw(P::Probe);
        m_link.PingChannelF();
        m_app.m_nConnectStep = 2;
        m_stage = Stage::AfterF;
        break;
    case Stage::AfterF:
        // An answer from the plain directional channel skips the extended and gamma pings: probe
        // at 0.5 s, channel at 1.5 s, depth at 2.5 s, handshake at 3.5 s.
        if (m_app.m_bDirChannelAnswered == 1) {
            PingDepth();
            return;
        }
        m_link.Withdraw(P::ChannelF);
        m_link.PingChannelFEx();
        m_app.m_nConnectStep = 3;
        m_stage = Stage::AfterFEx;
        break;
    case Stage::AfterFEx:
        // The present flag, as the sequence has always read it: 0 at a connect.
        if (m_app.m_bDirChannelExPresent == 1) {
            PingDepth();
            return;
        }
        m_link.Withdraw(P::ChannelFEx);
        m_link.PingChannelG();
        m_app.m_nConnectStep = 4;
        m_stage = Stage::AfterG;
        break;
    case Stage::AfterG:
        if (m_app.m_bGammaChannelPresent == 0)
            m_link.Withdraw(P::ChannelG);
        PingDepth();
        return;
    case Stage::AfterDepth:
        m_link.SendDisplayHandshake(1);
        m_app.m_nConnectStep = 5;
        m_stage = Stage::Handshaking;
        return; // the handshake goes on as the display answers
    case Stage::Idle:
    case Stage::Handshaking:
        return;
    }
    m_timers.StartSingleShot(kStepTimer, kPingSpacingMs);
}

void ConnectSequence::PingDepth()
{
    m_link.PingDepthUnit();
    m_app.m_nConnectStep = 6;
    m_stage = Stage::AfterDepth;
    m_timers.StartSingleShot(kStepTimer, kPingSpacingMs);
}

bool ConnectSequence::OnTimer(int id)
{
    switch (id) {
    case kStepTimer:
        // Killed before Step, which may arm it again with a fresh wait.
        m_timers.Kill(kStepTimer);
        Step();
        return true;
    case kHandshakeTimer:
        m_timers.Kill(kHandshakeTimer);
        // A handshake that comes due after the verdict or a disconnect finds the stage no longer
        // Handshaking, and sends nothing.
        if (m_stage == Stage::Handshaking && m_bConnected == 1)
            m_link.SendDisplayHandshake(m_nNextHandshake);
        return true;
    case kVerdictTimer:
        Verdict();
        return true;
    case kCloseTimer:
        m_timers.Kill(kCloseTimer);
        FinishDisconnect();
        return true;
    default:
        return false;
    }
}

void ConnectSequence::OnDisplayHandshakeStep(int step)
{
    // Answers 1 to 3 chain the next handshake; for example, an answer to step 3 sends step 4 0.5 s
    // later. An answer to 4 marks the display answered, which the verdict turns into present.
    // Other values are ignored.
    if (step >= 1 && step <= 3) {
        m_nNextHandshake = step + 1;
        m_timers.StartSingleShot(kHandshakeTimer, kHandshakeSpacingMs);
    } else if (step == 4) {
        m_app.m_bDisplayAnswered = 1;
    }
}

void ConnectSequence::Verdict()
{
    CKoraApp& a = m_app;
    using P = IConnectLink::Ping;
    // Each row binds a device's answered flag, its present flag and the ping to withdraw by
    // reference, so the loops below write the app's flags directly.
    const struct {
        int& answered;
        int& present;
        P ping;
    } devices[] = {
        {a.m_bProbeAnswered, a.m_bProbePresent, P::Probe},
        {a.m_bDirChannelAnswered, a.m_bDirChannelPresent, P::ChannelF},
        {a.m_bDirChannelExAnswered, a.m_bDirChannelExPresent, P::ChannelFEx},
        {a.m_bGammaChannelAnswered, a.m_bGammaChannelPresent, P::ChannelG},
        {a.m_bDepthUnitAnswered, a.m_bDepthUnitPresent, P::DepthUnit},
        {a.m_bDisplayAnswered, a.m_bDisplayPresent, P::Handshake},
    };
    bool any = false;
    for (const auto& d : devices) {
        if (d.answered == 0)
            m_link.Withdraw(d.ping);
        any = any || d.answered == 1;
    }
    if (any) {
        m_bConnected = 1;
        m_host.SetConnectText(ConnectedText(a.m_nLanguage, a.m_strPortName));
        // Only a value of exactly 1 counts as an answer. Present flags of silent devices are left
        // as they were.
        for (const auto& d : devices)
            if (d.answered == 1)
                d.present = 1;
    } else {
        for (const auto& d : devices)
            d.answered = d.present = 0;
        m_bConnected = 0;
        m_host.SetConnectText(NotConnectedText(a.m_nLanguage, a.m_strPortName));
        m_link.Close();
        ClearPings();
    }
    // Every sequence timer ends here, so a verdict that comes before the handshake finishes cuts
    // it short.
    m_timers.Kill(kVerdictTimer);
    m_timers.Kill(kStepTimer);
    m_timers.Kill(kHandshakeTimer);
    m_stage = Stage::Idle;
}

void ConnectSequence::OnPortOpenFailed()
{
    // Cleared at once, so the command offers Connect again. The verdict timer is still armed, or
    // is armed here when the failure came before the first step; with no answers, the verdict then
    // closes the link.
    m_bConnected = 0;
    m_app.ShowMessage({QStringLiteral("串口不存在或被其他程序占用!"),
                       QStringLiteral("Serial port does not exist or taken by other program")});
    // No more pings on a port that is not there; the verdict still reports and closes.
    m_timers.Kill(kStepTimer);
    m_timers.Kill(kHandshakeTimer);
    m_stage = Stage::Idle;
    if (!m_timers.IsActive(kVerdictTimer))
        m_timers.StartSingleShot(kVerdictTimer, kVerdictMs);
}

void ConnectSequence::OnPortLost()
{
    // Ignored when not connected or when a hang-up is already being handled, so a second loss
    // during the close delay shows no second message.
    if (m_bConnected == 0 || m_bLineLost)
        return;
    m_bLineLost = true;
    const QString port = m_app.m_strPortName;
    Disconnect();
    m_app.ShowMessage({QStringLiteral("与") + port + QStringLiteral("端口的连接已中断，请检查电缆后重新连接!"),
                       QStringLiteral("The line on ") + port +
                           QStringLiteral(" was lost. Check the cable, then connect again!")},
                      MessageKind::Error);
}

void ConnectSequence::Disconnect()
{
    m_timers.Kill(kStepTimer);
    m_timers.Kill(kHandshakeTimer);
    m_timers.Kill(kVerdictTimer);
    m_stage = Stage::Idle;
    // When a stop request went out, closing waits 100 ms so the request reaches the line;
    // otherwise the link closes now.
    if (m_host.StopProbeStreams())
        m_timers.StartSingleShot(kCloseTimer, kCloseDelayMs);
    else
        FinishDisconnect();
}

void ConnectSequence::FinishDisconnect()
{
    CKoraApp& a = m_app;
    m_link.Close();
    ClearPings();
    a.m_compensationBlock.Clear();
    // Every answered and present flag, plus the compensation and gamma-calibration flags, goes
    // back to 0, so the next connect starts with no device known.
    for (int* flag : {&a.m_bProbeAnswered, &a.m_bProbePresent, &a.m_bDirChannelAnswered, &a.m_bDirChannelPresent,
                      &a.m_bDirChannelExAnswered, &a.m_bDirChannelExPresent, &a.m_bGammaChannelAnswered,
                      &a.m_bGammaChannelPresent, &a.m_bDepthUnitAnswered, &a.m_bDepthUnitPresent,
                      &a.m_bDisplayAnswered, &a.m_bDisplayPresent, &a.m_bCompensationLoaded, &a.m_bGammaCalibRead})
        *flag = 0;
    a.m_nSendState = kSendIdle;
    m_bConnected = 0;
    a.m_bSurveyDataValid = 0;
    // m_bLineLost picks the pane text and is then reset for the next disconnect.
    m_host.SetConnectText(m_bLineLost ? LineLostText(a.m_nLanguage, a.m_strPortName) : DisconnectedText(a.m_nLanguage));
    m_bLineLost = false;
}

void InstrumentConnectLink::Open(const QString& portName) { m_link.Open(portName); }
void InstrumentConnectLink::Close() { m_link.Close(); }
void InstrumentConnectLink::PingProbe() { m_link.PingProbe(); }
void InstrumentConnectLink::PingChannelF() { m_link.PingChannelF(); }
void InstrumentConnectLink::PingChannelFEx() { m_link.PingChannelFEx(); }
void InstrumentConnectLink::PingChannelG() { m_link.PingChannelG(); }
void InstrumentConnectLink::PingDepthUnit() { m_link.PingDepthUnit(); }
void InstrumentConnectLink::SendDisplayHandshake(int step) { m_link.SendDisplayHandshake(step); }

void InstrumentConnectLink::Withdraw(Ping ping)
{
    CInstrumentLink& l = m_link;
    // Clears both members of the pair by reference: the pending request and the flag that awaits
    // its answer.
    const auto clear = [](CInstrumentLink::Flag& request, CInstrumentLink::Flag& awaiting) {
        request = 0;
        awaiting = 0;
    };
    switch (ping) {
    case Ping::Probe: clear(l.m_bReqPingProbe, l.m_bWaitPingProbe); break;
    case Ping::ChannelF: clear(l.m_bReqPingF, l.m_bWaitPingF); break;
    case Ping::ChannelFEx: clear(l.m_bReqPingFEx, l.m_bWaitPingFEx); break;
    case Ping::ChannelG: clear(l.m_bReqPingG, l.m_bWaitPingG); break;
    case Ping::DepthUnit: clear(l.m_bReqPingDepth, l.m_bWaitPingDepth); break;
    case Ping::Handshake: clear(l.m_bReqHandshake, l.m_bWaitHandshake); break;
    }
}
