#pragma once
// The link test's trials: one ping a period, a silent ping sent once more,
// and each trial counted as answered at once, answered after the retry, or
// not answered. The owner pings the device and runs the period's timer; the
// link's answer handler sets the answered flag of the model.
#include "link/linkmodel.h"

class LinkTrial {
public:
    static constexpr int kTrials = 100;
    static constexpr int kPeriodMs = 450;

    enum class Step {
        Ping, // ping the device again and start the period
        Done, // the trials are over: stop the timer and say so
    };

    // A new test: the counts back to 0 and no answer taken yet; ping and start the period.
    void Start(LinkModel& model);
    // The period ended: count the trial or mark its retry.
    Step OnTimer(LinkModel& model);
    // The dialog closes: counts and marks cleared.
    void Stop(LinkModel& model);

    int Trials() const { return m_nAnsweredCount + m_nRetriedCount + m_nFailedCount; }

    int m_nAnsweredCount = 0;
    int m_nRetriedCount = 0;
    int m_nFailedCount = 0;
};
