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
    static std::optional<AnswerFrame> FindFrame(std::span<const std::uint8_t> buffer, const DownloadGate& gate);
    // Whether (command, length) is an answer that source gives.
    static bool IsAcceptedAnswer(FrameSource source, std::uint8_t command, std::uint8_t length,
                                 const DownloadGate& gate);
};
