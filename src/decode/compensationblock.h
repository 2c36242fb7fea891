#pragma once
// The probe's sensor compensation table: 1024 bytes of little-endian doubles,
// delivered by the probe in 32 chunks of 32 bytes. The survey computation
// gives the bytes their meaning (surveycomputation.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

class CompensationBlock {
public:
    static constexpr std::size_t kSize = 1024;
    static constexpr std::size_t kChunkSize = 32;
    static constexpr int kChunks = 32;

    CompensationBlock() { Clear(); }

    void Clear() { m_bytes.fill(0); }
    // Stores chunk `index` (0..31) at bytes 32 * index; false, storing nothing,
    // for an index out of range or a chunk that is not 32 bytes long.
    bool StoreChunk(int index, std::span<const std::uint8_t> chunk);
    // Replaces the whole block; false, storing nothing, unless exactly 1024 bytes.
    bool Assign(std::span<const std::uint8_t> bytes);
    // The double at a byte offset (0 past the end).
    double ValueAt(std::size_t offset) const;
    // Writes the double at a byte offset; for tests and the device simulator.
    void SetValueAt(std::size_t offset, double value);

    std::span<const std::uint8_t> Bytes() const { return m_bytes; }
    std::uint8_t* Data() { return m_bytes.data(); }

private:
    std::array<std::uint8_t, kSize> m_bytes{};
};
