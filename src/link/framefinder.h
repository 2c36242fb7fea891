#pragma once
// Finds the first complete, valid answer frame in the receive buffer.
//
// Shapes recognised (after a run of 0xFF):
//   idle marker       FF FF FF FF FF 03                       skipped whole
//   probe answer      FF x11 E1 00 cmd N data[N] check        16 + N bytes
//   other answers     FF x5  C6 src cmd N data[N] check       10 + N bytes
//                     src 01 instrument, 40 display, 41 depth unit
// The check byte is the XOR of the 4 + N bytes from E1 or C6 on. A header whose
// frame fails the length, fill, check or answer test is passed over one byte at
// a time, so a damaged or unknown frame never hides a good one behind it.
//
// A frame can only start where an E1 or C6 byte ends a run of 0xFF (no header
// fits inside an idle marker, whose 03 breaks every run), so the scan jumps from
// one such byte to the next with a vector search instead of trying every
// position. A FrameFinder object also remembers how far it got in a buffer that
// its owner only appends to and drops from the front, so that each byte is
// searched once however often the buffer is scanned.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Who answered: the second header byte of the answer.
enum class FrameSource : std::uint8_t {
    Instrument = 0x01,
    Display = 0x40,
    DepthUnit = 0x41,
    Probe = 0xE1,
};

// One frame found in the buffer.
struct AnswerFrame {
    FrameSource Source = FrameSource::Instrument;
    std::uint8_t Command = 0;
    std::uint8_t Length = 0;    // N, the data bytes
    std::size_t DataOffset = 0; // first data byte in the buffer
    std::size_t Consumed = 0;   // offset just past the frame: the frame and all before it go
};

// History records are accepted only while their read-out runs.
struct DownloadGate {
    bool ProbeDownload = false;
    int ProbeRecordsLeft = 0;
    bool GammaDownload = false;
    int GammaRecordsLeft = 0;
};

class FrameFinder {
public:
    // Frames never reach past this many bytes of the receive buffer.
    static constexpr std::size_t kBufferLimit = 2048;

    // The first accepted frame in buffer (the received bytes only), or nullopt.
    static std::optional<AnswerFrame> FindFrame(std::span<const std::uint8_t> buffer,
                                                const DownloadGate& gate);
    // Whether (command, length) is an answer that source gives.
    static bool IsAcceptedAnswer(FrameSource source, std::uint8_t command, std::uint8_t length,
                                 const DownloadGate& gate);

    // Resumable scan. Gives what FindFrame(buffer, gate) gives, provided that
    // between two calls the buffer only grew at its end and lost from its front
    // exactly what was passed to Drop. A frame found stays the answer until it
    // is dropped. Bytes behind the fill that were zeroed in place are fine too.
    std::optional<AnswerFrame> Next(std::span<const std::uint8_t> buffer, const DownloadGate& gate);
    // The first n bytes of the buffer are gone: a frame consumed, or the oldest
    // bytes trimmed to make room.
    void Drop(std::size_t n);
    // Forgets how far the scan got (the buffer was replaced or rewritten).
    void Reset();

private:
    enum class Verdict { Reject, Pending, Accept };
    struct Pending {
        std::uint64_t start;  // stream position of the frame's first 0xFF
        std::uint64_t header; // of its E1 or C6 byte
        std::uint64_t end;    // just past its check byte
    };
    // A frame still arriving ends within 260 bytes of its header, past the
    // buffer's end, and frame headers lie at least 6 bytes apart: at most 43.
    static constexpr std::size_t kMaxPending = 64;

    // The verdict on the frame whose E1 or C6 byte is at header (command and length in b).
    Verdict Examine(std::span<const std::uint8_t> b, std::uint64_t header, const DownloadGate& gate,
                    AnswerFrame& frame, std::uint64_t& end) const;
    // The next E1 or C6 byte from the frontier on, or the end of b.
    std::uint64_t NextHeader(std::span<const std::uint8_t> b) const;

    // Positions count bytes of the stream since the start: the buffer's first
    // byte is at m_origin.
    std::uint64_t m_origin = 0;
    // Every header byte before it was rejected or is pending.
    std::uint64_t m_frontier = 0;
    // The end of the buffer at the last call.
    std::uint64_t m_seenEnd = 0;
    // Which history answers the gate let through at the last call.
    unsigned m_gateOpen = 0;
    // Headers before the frontier whose frame reaches past the buffer, oldest first.
    std::array<Pending, kMaxPending> m_pending{};
    std::size_t m_pendingCount = 0;
};
