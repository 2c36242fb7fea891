#pragma once
// The USB adapter as the link sees it: write one frame, read what has come.
// The vendor's adapter layer is closed and outside the program; a build without
// one runs with NoUsbAdapter, which behaves as an absent adapter.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>

class IUsbAdapter {
public:
    virtual ~IUsbAdapter() = default;
    // Writes one whole frame; returns the bytes written, 0 or less on failure.
    virtual int WriteData(std::span<const std::uint8_t> frame) = 0;
    // Reads at most into.size() bytes (the link asks for 200), waiting up to waitMs
    // for the first; returns the count, 0 or less when nothing came.
    virtual int ReadData(std::span<std::uint8_t> into, int waitMs) = 0;
    // Ends a read in progress early; the link calls it when it stops.
    virtual void Interrupt() {}
};

// No adapter: every write fails and every read comes back empty after its wait,
// so the link thread still cycles at the adapter's pace.
class NoUsbAdapter final : public IUsbAdapter {
public:
    int WriteData(std::span<const std::uint8_t> frame) override;
    int ReadData(std::span<std::uint8_t> into, int waitMs) override;
    void Interrupt() override;

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_interrupted = false;
};
