#pragma once
// Framing shared by every device on the link. An outgoing frame is
//   FF x6 | address | sub-address | command | N | N data bytes | check
// where check is the XOR of the 4+N bytes from the address on (11+N bytes in all).
// Answers begin with a run of 0xFF, then C6 <source> (instrument, display,
// depth unit) or E1 00 (probe); their check covers the 4+N bytes from C6 or E1 on.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

constexpr std::size_t kFramePreambleSize = 6;
constexpr std::uint8_t kFramePreambleByte = 0xFF;
// Preamble, address, sub-address, command, length and check around the data.
constexpr std::size_t kFrameOverhead = kFramePreambleSize + 5;
constexpr std::size_t kFrameMaxData = 255;

// Device addresses and sub-addresses (channels).
constexpr std::uint8_t kAddrInstrument = 0x01;
constexpr std::uint8_t kAddrDisplay = 0x40;
constexpr std::uint8_t kAddrDepthUnit = 0x41;
constexpr std::uint8_t kAddrProbe = 0xE0;
constexpr std::uint8_t kSubDirectional = 0x46; // 'F'; also the display's and depth unit's channel
constexpr std::uint8_t kSubGamma = 0x47;       // 'G'
constexpr std::uint8_t kSubProbe = 0x00;

// First header byte of the answers.
constexpr std::uint8_t kAnswerHeader = 0xC6;      // followed by the source address
constexpr std::uint8_t kProbeAnswerHeader = 0xE1; // followed by 00

// XOR of count bytes from data on; the XOR of one byte is that byte.
std::uint8_t FrameChecksum(const std::uint8_t* data, std::size_t count);
inline std::uint8_t FrameChecksum(std::span<const std::uint8_t> bytes)
{
    return FrameChecksum(bytes.data(), bytes.size());
}

// Two-digit BCD as the probe and gamma clocks keep it (0x59 <-> 59); meant for 0..99.
std::uint8_t BcdToBinary(std::uint8_t b);
std::uint8_t BinaryToBcd(std::uint8_t v);

// A 24-bit full-scale pressure sample mapped to 0..10.
double RawToScaled(float raw);

// Writes a whole outgoing frame at the start of out and returns its length, or
// 0 (out untouched) when the data exceed 255 bytes or the frame does not fit out.
std::size_t WriteDeviceFrame(std::span<std::uint8_t> out, std::uint8_t address, std::uint8_t subAddress,
                             std::uint8_t command, std::span<const std::uint8_t> data = {});
// The same frame in a vector of its own; empty when the data exceed 255 bytes.
std::vector<std::uint8_t> BuildDeviceFrame(std::uint8_t address, std::uint8_t subAddress,
                                           std::uint8_t command, std::span<const std::uint8_t> data = {});
