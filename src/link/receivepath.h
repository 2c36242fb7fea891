#pragma once
// The link's receive path: the receive buffer and the frame finder that scans
// it, kept in step under one lock. Every byte that leaves the buffer's front
// and every rewrite of its bytes goes through here and is told to the finder,
// so that the finder resumes where it stopped and never looks at a rejected
// byte again, nor answers from bytes that are gone.
//
//   link thread, Receive: read at most the room -> append (lock) -> Dispatch:
//     find the first whole answer (lock) -> deliver a copy (no lock held) ->
//     drop it and all before it (lock) -> again, until none is whole (or once
//     only); then let go of the bytes too old to begin a frame (lock)
//   any thread: ZeroBytes (the gamma history window clears the buffer)
#include "link/framefinder.h"
#include "link/receivebuffer.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

// One answer found in the receive buffer, copied for the user-interface thread.
struct ReceivedFrame {
    std::size_t consumed = 0;       // bytes dropped from the buffer front: all up to the frame's end
    std::uint8_t source = 0;        // 0x01 instrument, 0x40 display, 0x41 depth unit, 0xE1 probe
    std::uint8_t command = 0;
    std::vector<std::uint8_t> data; // the N data bytes
    // When the read that brought its last bytes returned: the handlers run
    // later, after the link thread waited for those of the answers before it.
    std::chrono::steady_clock::time_point read{};
};

class ReceivePath {
public:
    // The history answers let through at the moment of each search.
    using Gate = std::function<DownloadGate()>;
    // Hands on one answer; false when the link is to stop. The answer is
    // dropped from the buffer either way.
    using Deliver = std::function<bool(ReceivedFrame&&)>;
    // Reads at most into.size() bytes; the count read, 0 or less for none.
    using Read = std::function<long(std::span<std::uint8_t> into)>;

    enum class Received {
        Nothing, // read nothing (or failed): the USB thread writes its requests now
        Data,    // bytes came, or answers still waiting were delivered in place of a read
        Stopped, // deliver said stop
    };

    // One receive of the link thread: reads at most the room and at most most
    // bytes, appends them and dispatches. A buffer left without room (full of
    // answers still waiting) is dispatched instead of reading, so that nothing
    // still unread is pushed out by the read.
    Received Receive(std::size_t most, const Read& read, bool once, const Gate& gate, const Deliver& deliver);

    // How many bytes the next read may bring.
    std::size_t Room() const;
    // Appends as much of the chunk as there is room for; returns the bytes taken.
    std::size_t Append(std::span<const std::uint8_t> chunk);
    // Delivers the whole answers in the buffer in order, or only the first
    // when once is set, dropping each with everything before it. When none is
    // whole, the bytes too old to begin a frame go. False when deliver said
    // stop. deliver runs without the lock, so it may call ZeroBytes.
    bool Dispatch(bool once, const Gate& gate, const Deliver& deliver);
    // Zeroes every byte; the fill is kept (its bytes read as zeros).
    void ZeroBytes();

    // The bytes held, oldest first.
    std::vector<std::uint8_t> Contents() const;
    std::size_t Fill() const;
    // Bytes that have left the front since construction: the stream position
    // of the first byte held.
    std::uint64_t Dropped() const;

private:
    // With the lock held, after the buffer lost bytes from its front: the
    // finder drops as many.
    void FrontMoved(std::size_t fillBefore);

    mutable std::mutex m_lock;
    ReceiveBuffer m_buffer;
    FrameFinder m_finder;
    std::uint64_t m_dropped = 0;
    std::chrono::steady_clock::time_point m_lastRead{}; // of the last bytes appended by Receive
};
