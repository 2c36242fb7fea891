#include "link/linktrial.h"

void LinkTrial::Start(LinkModel& model)
{
    m_nAnsweredCount = m_nRetriedCount = m_nFailedCount = 0;
    model.m_bLinkTestAnswered = 0;
    // A mark left by an earlier test would count this test's first answer as a retry.
    model.m_bLinkTestRetried = 0;
}

LinkTrial::Step LinkTrial::OnTimer(LinkModel& model)
{
    if (Trials() >= kTrials)
        return Step::Done;
    const bool answered = model.m_bLinkTestAnswered == 1;
    const bool retried = model.m_bLinkTestRetried == 1;
    model.m_bLinkTestAnswered = 0;
    if (answered) {
        model.m_bLinkTestRetried = 0;
        ++(retried ? m_nRetriedCount : m_nAnsweredCount);
    } else if (!retried) {
        model.m_bLinkTestRetried = 1; // the next ping is this trial's retry
    } else {
        model.m_bLinkTestRetried = 0;
        ++m_nFailedCount;
    }
    return Step::Ping;
}

void LinkTrial::Stop(LinkModel& model)
{
    model.m_bLinkTestAnswered = 0;
    model.m_bLinkTestRetried = 0;
    m_nAnsweredCount = m_nRetriedCount = m_nFailedCount = 0;
}
