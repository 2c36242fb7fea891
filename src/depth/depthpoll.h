#pragma once
// The depth panel's poll of the depth unit (its timer 1): one read request a
// tick, sent the way the transmit state allows while the driller's display
// shares the line, with the engine's watchdog (timer 4) handing the line back
// when no reading comes. Only with a usable hook-load calibration.
//
//   display absent                 -> request at once, no watchdog, no busy flag
//   display present, value busy    -> nothing this tick
//   display present, send state 13/14 -> 41, request at once, watchdog
//                                 41 -> 43 (the frame's transmit step sends it), watchdog
//                                 42 -> request at once, watchdog
//                                 other -> nothing (the busy flag stays set)
#include <QObject>
#include <functional>

class CKoraApp;
class DepthEngine;

enum class DepthPollOutcome {
    NoCalibration, // fewer than two hook-load points
    DisplayBusy,   // a value for the display is on its way
    Sent,          // request written, watchdog armed
    Queued,        // left to the transmit step (state 43), watchdog armed
    SentDirect,    // no display: request written, no watchdog
    NotThisTick,   // another frame holds the line
};

class DepthPoll {
public:
    static constexpr int kPollTimer = 1;
    static constexpr int kPollMs = 1500;

    // The request goes out through `request` (default: the link's depth read).
    using Request = std::function<void(QObject* wnd)>;
    DepthPoll(CKoraApp& app, DepthEngine& engine, Request request = {});

    // One tick of timer 1 on behalf of the panel's window.
    DepthPollOutcome Tick(QObject* panel);
    // Reading stopped: the line goes back to the running stream (13, 14 or 42).
    void HandBack();

private:
    CKoraApp& m_app;
    DepthEngine& m_engine;
    Request m_request;
};
