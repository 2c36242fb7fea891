#pragma once
// Values of the transmit state m_nSendState. The probe streams a pressure block
// about once a second while sampling or the pulse test runs; a frame for the
// driller's display or the depth unit must go in the gap after a block. The
// link thread only moves the state from kSendSampling or kSendPulseTest to
// kSendLineBusy, right after it has answered a block.

// No probe stream runs: a frame may be written at once, and the state stays.
constexpr int kSendIdle = 42;
// Sampling runs; the next probe block may still be answered.
constexpr int kSendSampling = 13;
// The pulse test runs; the same.
constexpr int kSendPulseTest = 14;
// A frame has just been written in the gap after a block; the line is busy
// until the next transmit step.
constexpr int kSendLineBusy = 41;

// A frame waiting for the transmit step to write it in the next gap.
constexpr int kSendPendingDisplayText = 1;
constexpr int kSendPendingDisplayClock = 2;
constexpr int kSendPendingMessagePage = 3;
constexpr int kSendPendingDialPage = 4;
constexpr int kSendPendingDisplayRange = 6;
constexpr int kSendPendingDisplayValue = 8;
constexpr int kSendPendingDepthRead = 43;
