#pragma once
// The program's end of a simulated line, for the simulator's tests: frames as
// the link would accept them, read with a generous deadline.
#include "base/deviceframe.h"
#include "link/framefinder.h"
#include "sim/devicesimulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <span>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ptyline {

using Bytes = DeviceSimulator::Bytes;
using namespace std::chrono_literals;

// Long enough for a machine with every core busy; a wait that succeeds ends at once.
constexpr auto kGenerous = 60s;

struct Found {
    std::uint8_t command;
    Bytes data;
};

// The program's end of the line: a pty slave, or a packet socket that keeps
// each write of the simulator a read of its own.
class Line {
public:
    explicit Line(int fd) : m_fd(fd) {}
    ~Line()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    bool ok() const { return m_fd >= 0; }
    void Write(std::span<const std::uint8_t> b) { ASSERT_EQ(::write(m_fd, b.data(), b.size()), ssize_t(b.size())); }

    // The next frame the program would accept, or nullopt when none came in time.
    std::optional<Found> Next()
    {
        const auto deadline = std::chrono::steady_clock::now() + kGenerous;
        for (;;) {
            if (auto f = FrameFinder::FindFrame(m_stream, DownloadGate{})) {
                const auto data = m_stream.begin() + static_cast<std::ptrdiff_t>(f->DataOffset);
                Found found{f->Command, Bytes(data, data + f->Length)};
                m_stream.erase(m_stream.begin(), m_stream.begin() + static_cast<std::ptrdiff_t>(f->Consumed));
                return found;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return std::nullopt;
            std::uint8_t buf[4096];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0) {
                m_stream.insert(m_stream.end(), buf, buf + n);
                m_reads.push_back(static_cast<std::size_t>(n));
            } else {
                std::this_thread::sleep_for(1ms);
            }
        }
    }
    // The frames up to and including the first one with command; stops early when none comes in time.
    std::vector<Found> Until(std::uint8_t command)
    {
        std::vector<Found> out;
        while (auto f = Next()) {
            out.push_back(*f);
            if (f->command == command)
                break;
        }
        return out;
    }
    // The size of every read so far.
    const std::vector<std::size_t>& Reads() const { return m_reads; }

private:
    int m_fd;
    Bytes m_stream;
    std::vector<std::size_t> m_reads;
};

} // namespace ptyline
