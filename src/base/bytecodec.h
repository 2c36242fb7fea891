#pragma once
// Little-endian field codecs for every binary file and frame: fields are
// written and read one by one into fixed-width types, never as a raw struct.
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

class QString;
struct KoraDateTime;

// Appends little-endian fields to a growing byte vector.
class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(std::size_t reserve) { m_bytes.reserve(reserve); }

    void u8(std::uint8_t v) { m_bytes.push_back(v); }
    void u16(std::uint16_t v) { putLe(v); }
    void i16(std::int16_t v) { putLe(static_cast<std::uint16_t>(v)); }
    void u32(std::uint32_t v) { putLe(v); }
    void i32(std::int32_t v) { putLe(static_cast<std::uint32_t>(v)); }
    void f32(float v) { putLe(std::bit_cast<std::uint32_t>(v)); }
    void f64(double v) { putLe(std::bit_cast<std::uint64_t>(v)); }
    void bytes(std::span<const std::uint8_t> b) { m_bytes.insert(m_bytes.end(), b.begin(), b.end()); }
    void zeros(std::size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
    // 12 bytes: day count (double) then status (int32).
    void dateTime(const KoraDateTime& t);
    // GBK text in a NUL-padded field of `width` bytes, cut on a character boundary
    // so that at least one NUL remains.
    void fixedText(const QString& s, std::size_t width);
    // Pads with zeros up to `size` bytes in all.
    void padTo(std::size_t size)
    {
        if (m_bytes.size() < size)
            m_bytes.resize(size, 0);
    }

    std::size_t size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& data() const { return m_bytes; }
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    template <typename T> void putLe(T v)
    {
        for (std::size_t i = 0; i < sizeof(T); ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    std::vector<std::uint8_t> m_bytes;
};

// Reads little-endian fields from a byte view. A read past the end returns 0
// and sets the failed flag, so a record is checked once after all its fields.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::uint8_t u8() { return getLe<std::uint8_t>(); }
    std::uint16_t u16() { return getLe<std::uint16_t>(); }
    std::int16_t i16() { return static_cast<std::int16_t>(getLe<std::uint16_t>()); }
    std::uint32_t u32() { return getLe<std::uint32_t>(); }
    std::int32_t i32() { return static_cast<std::int32_t>(getLe<std::uint32_t>()); }
    float f32() { return std::bit_cast<float>(getLe<std::uint32_t>()); }
    double f64() { return std::bit_cast<double>(getLe<std::uint64_t>()); }
    KoraDateTime dateTime();
    QString fixedText(std::size_t width);
    std::span<const std::uint8_t> bytes(std::size_t n)
    {
        if (!need(n))
            return {};
        auto s = m_bytes.subspan(m_pos, n);
        m_pos += n;
        return s;
    }
    void skip(std::size_t n)
    {
        if (need(n))
            m_pos += n;
    }
    void seek(std::size_t pos)
    {
        if (pos > m_bytes.size())
            m_failed = true;
        else
            m_pos = pos;
    }

    std::size_t pos() const { return m_pos; }
    std::size_t remaining() const { return m_bytes.size() - m_pos; }
    bool ok() const { return !m_failed; }
    bool failed() const { return m_failed; }

private:
    bool need(std::size_t n)
    {
        if (m_failed || m_bytes.size() - m_pos < n) {
            m_failed = true;
            return false;
        }
        return true;
    }
    template <typename T> T getLe()
    {
        if (!need(sizeof(T)))
            return 0;
        T v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            v |= static_cast<T>(static_cast<T>(m_bytes[m_pos + i]) << (8 * i));
        m_pos += sizeof(T);
        return v;
    }
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
    bool m_failed = false;
};
