#pragma once
// The connect command: opens the link, pings each device once, a second
// apart, runs the driller's display through its four-step handshake, and
// judges twelve seconds after the start which devices are present. The second
// press disconnects. Every wait is a timer, so the window never freezes.
//
//   Connect: Open, m_bConnected = 1, pane 130 "connecting"
//     +0.5 s  timer 1 (12 s, once) starts; step 1: ping probe
//     +1.0 s  probe silent: withdraw; step 2: ping directional channel (plain)
//     +1.0 s  answered ----------------------------------------------+
//             silent: withdraw; step 3: ping extended channel          |
//     +1.0 s  present: ---------------------------------------------+ |
//             absent: withdraw; step 4: ping gamma channel           | |
//     +1.0 s  gamma absent: withdraw                                 | |
//             step 6: ping depth unit  <-----------------------------+-+
//     +1.0 s  step 5: display handshake 1
//   Handshake step n answered (1..3): +0.5 s handshake n + 1; 4: display answered
//   Timer 1, the verdict: unanswered pings withdrawn; any answer: connected,
//     present flags of the answered; none: every flag 0, not connected, Close
//   Port failure: not connected, the message; pings end; the verdict follows
//   Port lost (hung up while open): disconnect as the command does, pane 130
//     "line lost", the message once
//   Disconnect: streams stopped by the frame (+0.1 s for their stop requests
//     to go out), Close, table and flags cleared, state 42, pane 130 "not
//     connected"; the rest of a sequence is cancelled
#include "base/windowtimers.h"

#include <QString>

class CKoraApp;

// What the sequence asks of the link; the program's goes to CInstrumentLink.
class IConnectLink {
public:
    virtual ~IConnectLink() = default;
    virtual void Open(const QString& portName) = 0;
    virtual void Close() = 0;
    virtual void PingProbe() = 0;
    virtual void PingChannelF() = 0;
    virtual void PingChannelFEx() = 0;
    virtual void PingChannelG() = 0;
    virtual void PingDepthUnit() = 0;
    virtual void SendDisplayHandshake(int step) = 0;
    // Takes back a ping not yet answered: its request and its awaiting flag.
    enum class Ping { Probe, ChannelF, ChannelFEx, ChannelG, DepthUnit, Handshake };
    virtual void Withdraw(Ping ping) = 0;
};

class CInstrumentLink;
// The program's: the link's requests, a withdrawal clearing request and awaiting flag.
class InstrumentConnectLink final : public IConnectLink {
public:
    explicit InstrumentConnectLink(CInstrumentLink& link) : m_link(link) {}
    void Open(const QString& portName) override;
    void Close() override;
    void PingProbe() override;
    void PingChannelF() override;
    void PingChannelFEx() override;
    void PingChannelG() override;
    void PingDepthUnit() override;
    void SendDisplayHandshake(int step) override;
    void Withdraw(Ping ping) override;

private:
    CInstrumentLink& m_link;
};

// What the frame does for it.
class IConnectHost {
public:
    virtual ~IConnectHost() = default;
    // Status pane 130, its width fitted.
    virtual void SetConnectText(const QString& text) = 0;
    // Disconnect's first steps: the real-time test, the pulse test and sampling
    // stopped; true when a stop request went to the link.
    virtual bool StopProbeStreams() = 0;
};

class ConnectSequence {
public:
    static constexpr int kVerdictTimer = 1;
    static constexpr int kVerdictMs = 12000;
    // The waits of the sequence, on ids of its own.
    static constexpr int kStepTimer = 101;
    static constexpr int kHandshakeTimer = 102;
    // A stop request gets this long to reach the line before the link closes.
    static constexpr int kCloseTimer = 103;
    static constexpr int kCloseDelayMs = 100;

    // connected: the frame's switch, kept here for it.
    ConnectSequence(CKoraApp& app, IConnectLink& link, IWindowTimers& timers, IConnectHost& host, int& connected);

    // The command: connect when not connected, else disconnect.
    void OnConnect();
    void Connect();
    void Disconnect();
    // True when the timer was one of the sequence's.
    bool OnTimer(int id);
    void OnDisplayHandshakeStep(int step);
    void OnPortOpenFailed();
    void OnPortLost();

    // Pane 130's texts.
    static QString ConnectingText(int language, const QString& port);
    static QString ConnectedText(int language, const QString& port);
    static QString NotConnectedText(int language, const QString& port);
    static QString DisconnectedText(int language);
    static QString LineLostText(int language, const QString& port);

    // The frame's: from a connect until a disconnect, a failed verdict or a port failure.
    int& m_bConnected;

private:
    enum class Stage { Idle, BeforeProbe, AfterProbe, AfterF, AfterFEx, AfterG, AfterDepth, Handshaking };
    void Step();
    void PingDepth();
    void Verdict();
    void ClearPings();
    void FinishDisconnect();

    CKoraApp& m_app;
    IConnectLink& m_link;
    IWindowTimers& m_timers;
    IConnectHost& m_host;
    Stage m_stage = Stage::Idle;
    int m_nNextHandshake = 0;
    bool m_bLineLost = false; // the disconnect under way follows a hang-up
};
