/*
 * Computes the XOR check, converts BCD bytes and pressure samples, and assembles outgoing frames.
 * BuildDeviceFrame sizes a vector, lets WriteDeviceFrame fill it, then trims it to the returned
 * length.
 */
#include "base/deviceframe.h"

#include <algorithm>
#include <cstring>

std::uint8_t FrameChecksum(const std::uint8_t* data, std::size_t count)
{
    // Every byte counts, even past 256: a long display text frame reaches 259.
    // Eight bytes at a time, folded at the end: the frame finder checks every
    // frame it takes whole.
    std::uint64_t x = 0;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        x ^= word;
    }
    for (; i < count; ++i)
        x ^= data[i];
    // Folding the halves XORs all eight byte lanes into the low byte, which gives the same result
    // as XORing every byte one at a time.
    x ^= x >> 32;
    x ^= x >> 16;
    x ^= x >> 8;
    return static_cast<std::uint8_t>(x);
}

std::uint8_t BcdToBinary(std::uint8_t b)
{
    // For example, 0x59 gives 9 + 10 × 5 = 59; 0xFF gives 15 + 150 = 165.
    return static_cast<std::uint8_t>((b & 0x0F) + 10 * (b >> 4));
}

std::uint8_t BinaryToBcd(std::uint8_t v)
{
    return static_cast<std::uint8_t>(((v / 10) << 4) | (v % 10));
}

double RawToScaled(float raw)
{
    // Divides by 2^24 and then scales by 10, so a raw 16777216 maps to 10 and 8388608 maps to 5.
    return raw / 16777216.0 * 10.0;
}

std::size_t WriteDeviceFrame(std::span<std::uint8_t> out, std::uint8_t address, std::uint8_t subAddress,
                             std::uint8_t command, std::span<const std::uint8_t> data)
{
    const std::size_t size = kFrameOverhead + data.size();
    if (data.size() > kFrameMaxData || out.size() < size)
        return 0;
    std::fill_n(out.begin(), kFramePreambleSize, kFramePreambleByte);
    std::uint8_t* p = out.data() + kFramePreambleSize;
    p[0] = address;
    p[1] = subAddress;
    p[2] = command;
    p[3] = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), p + 4);
    // The check covers the address through the data (4+N bytes) and leaves out the preamble; with
    // no data the frame is 11 bytes.
    p[4 + data.size()] = FrameChecksum(p, 4 + data.size());
    return size;
}

std::vector<std::uint8_t> BuildDeviceFrame(std::uint8_t address, std::uint8_t subAddress,
                                           std::uint8_t command, std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> frame(kFrameOverhead + data.size());
    // A zero return for oversized data shrinks the vector to empty.
    frame.resize(WriteDeviceFrame(frame, address, subAddress, command, data));
    return frame;
}
