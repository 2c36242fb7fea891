/*
 * Runs the probe mode dialog's write and read exchanges one link answer at a time. Each chain
 * keeps its current step and sends the next request only when the expected reply arrives with a
 * good result; replies meant for any other step are ignored. The write chain also counts sequence
 * echoes before it moves on.
 */
#include "probe/probemodechain.h"

#include "base/messages.h"

void InstrumentProbeModeLink::NotifySettingsWritten()
{
    SendKoraMessage(m_frame, WM_PROBE_SETTINGS_WRITTEN);
}

RequestResult ProbeWriteChain::Start(ProbeModeLink& link)
{
    // The count restarts at 0 so echoes from an earlier write are not counted. The chain waits
    // only if the request was accepted.
    m_acknowledged = 0;
    RequestResult r = link.WriteSequences();
    m_step = r ? Step::Sequences : Step::Idle;
    return r;
}

void ProbeWriteChain::OnSequenceWritten(ProbeModeLink& link, bool equal)
{
    if (m_step != Step::Sequences)
        return;
    if (!equal) {
        m_step = Step::Idle;
        return;
    }
    // All kSequenceFrames equal echoes are needed before the work parameters are sent.
    if (++m_acknowledged < kSequenceFrames)
        return;
    m_acknowledged = 0;
    m_step = Step::WorkParameters;
    link.WriteWorkParameters();
}

void ProbeWriteChain::OnWorkParametersWritten(ProbeModeLink& link, bool equal)
{
    if (m_step != Step::WorkParameters)
        return;
    if (!equal) {
        m_step = Step::Idle;
        return;
    }
    m_step = Step::ProbeMode;
    link.WriteProbeMode();
}

ProbeWriteChain::Outcome ProbeWriteChain::OnProbeModeWritten(ProbeModeLink& link, bool ok)
{
    if (m_step != Step::ProbeMode)
        return Outcome::Pending;
    // Either answer ends the chain; only a good one tells the frame.
    m_step = Step::Idle;
    if (!ok)
        return Outcome::Failed;
    link.NotifySettingsWritten();
    return Outcome::Written;
}

BilingualText ProbeWriteChain::Message(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Written:
        return {QStringLiteral("写入探管，并一致化成功!"), QStringLiteral("Write probe success and has be consistent!")};
    case Outcome::Failed:
        return {QStringLiteral("写入探管，并一致化失败!"), QStringLiteral("Write probe failed and cannot be consistent!")};
    case Outcome::Pending:
        break;
    }
    return {};
}

void ProbeReadChain::Start(ProbeModeLink& link)
{
    m_step = Step::Sequences;
    link.ReadSequences();
}

void ProbeReadChain::OnSequencesRead(ProbeModeLink& link, quintptr wParam)
{
    // A reply other than 1 leaves the chain waiting in its step rather than stopping it.
    if (m_step != Step::Sequences || wParam != 1)
        return;
    m_step = Step::WorkParameters;
    link.ReadWorkParameters();
}

bool ProbeReadChain::OnWorkParametersRead(quintptr wParam)
{
    if (m_step != Step::WorkParameters || wParam != 1)
        return false;
    m_step = Step::Idle;
    return true;
}

BilingualText ProbeReadChain::DoneMessage()
{
    return {QStringLiteral("读取探管成功!"), QStringLiteral("Read probe success!")};
}
