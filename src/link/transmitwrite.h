#pragma once
// How a frame for the driller's display or the depth unit gets onto the line
// while the probe may be streaming: every writer outside the link thread
// follows these rules, and the frame's transmit step relies on them.
#include "link/displayvalueanswers.h"
#include "link/linkmodel.h"

#include <cstdint>
#include <functional>
#include <span>

enum class SendOutcome {
    Written, // written at once (the state became 41 when a stream runs)
    Pending, // left for the transmit step in the next gap
    NotSent, // another frame is pending: dropped
};

// Sampling or the pulse test: 41, then write at once. The gap after a block
// (41): the state takes `pending` for the transmit step. Idle (42): write at
// once. Anything else: nothing. The caller waits for the acknowledgement after
// Written or Pending, and restores the state when the wait ends.
SendOutcome SendUnderTransmitState(LinkModel& model, int pending, const std::function<void()>& write);

// After an acknowledgement or a writer's own time-out: back to the running stream's state.
void RestoreSendState(LinkModel& model);

// The pump pressure after a sampling block, when the display's value line is
// free: skipped while another value frame waits for its answer, so that the
// answer finds that frame alone on the line. True when written.
bool WritePumpPressure(LinkModel& model, DisplayValueAnswers& line,
                       const std::function<void(std::span<const std::uint8_t>)>& write,
                       DisplayValueAnswers::Clock::time_point now = DisplayValueAnswers::Clock::now());
