#pragma once
// Bytes received and not yet consumed, oldest first. At most kLimit bytes are
// kept; the storage is kSize bytes and everything behind the fill is zero, so a
// finder may look a little past the fill without reading stale bytes.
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

    // Appends a chunk of at most kMaxChunk bytes; when the fill would reach the
    // limit, the oldest bytes are dropped first so that the chunk fits whole.
    void Append(std::span<const std::uint8_t> chunk);
    // Removes the first n bytes (n <= fill) and zeroes what falls free.
    void Consume(std::size_t n);
    // Zeroes all bytes; the fill is kept (its bytes read as zeros afterwards).
    void ZeroBytes();

    std::span<const std::uint8_t, kSize> Bytes() const { return m_bytes; }
    std::size_t Fill() const { return m_fill; }

private:
    std::array<std::uint8_t, kSize> m_bytes{};
    std::size_t m_fill = 0;
};
