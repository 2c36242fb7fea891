#include "link/transmitwrite.h"
#include "link/sendstate.h"

SendOutcome SendUnderTransmitState(LinkModel& model, int pending, const std::function<void()>& write)
{
    switch (model.m_nSendState) {
    case kSendSampling:
    case kSendPulseTest:
        model.m_nSendState = kSendLineBusy;
        write();
        return SendOutcome::Written;
    case kSendLineBusy:
        model.m_nSendState = pending;
        return SendOutcome::Pending;
    case kSendIdle:
        write();
        return SendOutcome::Written;
    default:
        return SendOutcome::NotSent;
    }
}

void RestoreSendState(LinkModel& model)
{
    model.m_nSendState = model.m_bSampling == 1 ? kSendSampling : model.m_bPulseTest == 1 ? kSendPulseTest : kSendIdle;
}
