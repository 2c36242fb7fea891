#pragma once
// The one way onto the wire. The link thread and user-interface code both write
// whole frames through it; the mutex keeps frames from interleaving and keeps a
// write from racing the port's opening or closing. It stands in for the shared
// port handle and write completion record of the old design.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>

class FrameWriter {
public:
    // Writes one whole frame to the open transport; false when none is open or it failed.
    using Sink = std::function<bool(std::span<const std::uint8_t>)>;

    // Sees every frame written, in the order of the wire (called under the lock),
    // with the time the write began: a thread held up after its write must not
    // make the frame look newer than its answer.
    using Observer = std::function<void(std::span<const std::uint8_t>, std::chrono::steady_clock::time_point)>;

    // Wiring, before any write.
    void SetObserver(Observer observer) { m_observer = std::move(observer); }
    // Link thread, after opening / before closing its transport.
    void Attach(Sink sink);
    void Detach();

    // Any thread. A frame written while no transport is open is lost, as a write
    // to a closed port always was; callers do not retry.
    bool Write(std::span<const std::uint8_t> frame);

private:
    std::mutex m_lock;
    Sink m_sink;
    Observer m_observer;
};
