#pragma once
// The latest N values, oldest first, contiguous in memory. Appending a block
// does not move the window: it slides forward through a buffer four windows
// long and is copied back to the buffer's start only when it reaches the end
// (once every 3N appended values), so a block costs its own length.
#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

template <typename T, std::size_t N> class SlidingWindow
{
  public:
    static constexpr std::size_t kCapacity = 4 * N;

    explicit SlidingWindow(const T& value = T{}) : m_buffer(kCapacity, value) {}

    static constexpr std::size_t size() { return N; }
    T* data() { return m_buffer.data() + m_start; }
    const T* data() const { return m_buffer.data() + m_start; }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    std::span<const T, N> View() const { return std::span<const T, N>(data(), N); }
    void fill(const T& value) { std::fill_n(data(), N, value); }

    // Drops the n oldest values (n <= N) and returns the n newest places, at
    // the window's end, for the caller to write.
    T* Slide(std::size_t n)
    {
        if (m_start + N + n > kCapacity) {
            std::copy(data() + n, data() + N, m_buffer.data());
            m_start = 0;
        } else {
            m_start += n;
        }
        return data() + (N - n);
    }

  private:
    std::vector<T> m_buffer;
    std::size_t m_start = 0;
};
