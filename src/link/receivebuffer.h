#pragma once
// Bytes received and not yet consumed, oldest first. At most kLimit bytes are
// kept; the storage is kSize bytes and everything behind the fill is zero, so a
// finder may look a little past the fill without reading stale bytes.
//
// Nothing that may still become a frame is ever dropped: a read brings at most
// Room() bytes (the rest waits in the port), and only when the finder has found
// no complete frame may DropStale() let go of the bytes too old to begin one.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

class ReceiveBuffer {
public:
    static constexpr std::size_t kSize = 2048;
    static constexpr std::size_t kLimit = 1280;
    // The most one read may bring.
    static constexpr std::size_t kMaxChunk = kLimit - 1;
    // The longest frame a header can announce: eleven 0xFF, E1 00, command,
    // N = 255, the data and the check byte.
    static constexpr std::size_t kLongestFrame = 11 + 4 + 255 + 1;

    // How many bytes the next read may bring: the free space, at most kMaxChunk.
    std::size_t Room() const;
    // Appends the chunk, or as much of it as there is room for; returns the
    // bytes taken.
    std::size_t Append(std::span<const std::uint8_t> chunk);
    // Removes the first n bytes (n <= fill) and zeroes what falls free.
    void Consume(std::size_t n);
    // With no complete frame in the buffer: drops all but the newest
    // kLongestFrame - 1 bytes, which may be the start of a frame still arriving.
    void DropStale();
    // Zeroes all bytes; the fill is kept (its bytes read as zeros afterwards).
    void ZeroBytes();

    std::span<const std::uint8_t, kSize> Bytes() const { return m_bytes; }
    std::size_t Fill() const { return m_fill; }

private:
    std::array<std::uint8_t, kSize> m_bytes{};
    std::size_t m_fill = 0;
};
