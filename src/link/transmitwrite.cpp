/*
 * Applies the transmit-state rules for frames written outside the link thread, and builds and
 * writes the pump-pressure value frame.
 */
#include "link/transmitwrite.h"
#include "link/commandframes.h"
#include "link/sendstate.h"

SendOutcome SendUnderTransmitState(LinkModel& model, int pending, const std::function<void()>& write)
{
    // Any other value, such as a pending frame's code like kSendPendingDisplayText, falls to
    // default and is left as it is.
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
    // Sampling wins when both flags are 1.
    model.m_nSendState = model.m_bSampling == 1 ? kSendSampling : model.m_bPulseTest == 1 ? kSendPulseTest : kSendIdle;
}

bool WritePumpPressure(LinkModel& model, DisplayValueAnswers& line,
                       const std::function<void(std::span<const std::uint8_t>)>& write,
                       DisplayValueAnswers::Clock::time_point now)
{
    int counter = model.m_nDisplayFrameCounter;
    // The counter sent is always odd: an even 4 becomes 5, 256 becomes 1, and an odd 7 is used as
    // it stands.
    if (counter % 2 == 0)
        counter = counter > 255 ? 1 : counter + 1;
    const DisplayValueFrameId id{static_cast<std::uint8_t>(counter), static_cast<std::uint8_t>(kPumpPressureIndex)};
    if (!line.TryClaim(id, DisplayValueAnswers::Send::First, now).granted)
        return false;
    // The counter is stored only when the claim is granted, so a refused claim leaves the model
    // unchanged and the frame carries the counter its claim was made under.
    model.m_nDisplayFrameCounter = counter;
    CCommandFrames& frames = *model.m_pCommandFrames;
    frames.BuildDisplayValueFrame(kPumpPressureIndex, static_cast<float>(model.m_dPumpPressureMPa), counter);
    write(frames.m_frmDisplayValue);
    return true;
}
