// The device simulator serving a pty from its own thread: delays, split and
// noisy writes, and the pressure stream that a stop request ends.
#include "link/commandframes.h"
#include "base/deviceframe.h"
#include "sim/devicesimulator.h"
#include "link/framefinder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

using Bytes = DeviceSimulator::Bytes;
using namespace std::chrono_literals;

// The program's end of the line.
class Line {
public:
    explicit Line(const std::string& path) : m_fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~Line()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    void Write(std::span<const std::uint8_t> b) { ASSERT_EQ(::write(m_fd, b.data(), b.size()), ssize_t(b.size())); }

    // Reads until `count` frames were found or the time is up; keeps the frames found.
    std::vector<std::pair<std::uint8_t, Bytes>> Frames(std::size_t count, std::chrono::milliseconds limit = 3000ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (m_found.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::uint8_t buf[256];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0) {
                m_stream.insert(m_stream.end(), buf, buf + n);
                ++m_reads;
            } else {
                std::this_thread::sleep_for(1ms);
            }
            const DownloadGate gate{};
            while (auto f = FrameFinder::FindFrame(m_stream, gate)) {
                const auto data = m_stream.begin() + static_cast<std::ptrdiff_t>(f->DataOffset);
                m_found.push_back({f->Command, Bytes(data, data + f->Length)});
                m_stream.erase(m_stream.begin(), m_stream.begin() + static_cast<std::ptrdiff_t>(f->Consumed));
            }
        }
        auto out = std::move(m_found);
        m_found.clear();
        return out;
    }
    int Reads() const { return m_reads; }

private:
    int m_fd;
    Bytes m_stream;
    std::vector<std::pair<std::uint8_t, Bytes>> m_found;
    int m_reads = 0;
};

// A simulator serving its pty, and the line to it.
struct Served {
    explicit Served(const DeviceSimulator::Script& script) : sim(script)
    {
        started = sim.OpenPty() && sim.Start();
        if (started)
            line.emplace(sim.SlavePath());
    }
    bool ok() const { return started && line->ok(); }

    DeviceSimulator sim;
    bool started = false;
    std::optional<Line> line;
};

} // namespace

// Split into pieces of a few bytes, with noise and a delay, the compensation
// table arrives as the same 33 blocks that a clean answer gives.
TEST(SimulatorPty, SplitNoisyDelayedAnswersGiveTheSameFrames)
{
    const CCommandFrames frames;
    const Bytes request(frames.m_frmReadCompensation.begin(), frames.m_frmReadCompensation.end());
    DeviceSimulator::Script s;
    s.Compensation.SetValueAt(8, 3.5);
    s.Compensation.SetValueAt(1000, -1.25);

    DeviceSimulator clean(s);
    std::vector<Bytes> expected;
    {
        Bytes stream = clean.Respond(request);
        while (auto f = FrameFinder::FindFrame(stream, DownloadGate{})) {
            const auto data = stream.begin() + static_cast<std::ptrdiff_t>(f->DataOffset);
            expected.emplace_back(data, data + f->Length);
            stream.erase(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(f->Consumed));
        }
    }
    ASSERT_EQ(expected.size(), 33u);

    s.Seed = 11;
    s.MaxChunk = 7;
    s.NoiseRate = 0.3;
    s.AnswerDelayMs = 1;
    Served served(s);
    ASSERT_TRUE(served.ok());
    Line& line = *served.line;
    line.Write(request);
    const auto got = line.Frames(33);
    ASSERT_EQ(got.size(), 33u);
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].first, 49);
        EXPECT_EQ(got[k].second, expected[k]);
    }
    EXPECT_GT(line.Reads(), 33); // it really came in pieces
}

// A requested pressure stream runs until the probe is told to stop.
TEST(SimulatorPty, StopRequestEndsThePressureStream)
{
    DeviceSimulator::Script s;
    s.BlocksPerStart = 2000;
    s.BlockIntervalMs = 2;
    Served served(s);
    ASSERT_TRUE(served.ok());
    Line& line = *served.line;
    const CCommandFrames frames;
    line.Write(frames.m_frmStartPulseTest);
    const auto first = line.Frames(6);
    ASSERT_GE(first.size(), 6u);
    EXPECT_EQ(first[0].first, 1);
    EXPECT_EQ(first[5].first, 3);
    line.Write(frames.m_frmStopPulseTest);
    std::this_thread::sleep_for(30ms);
    line.Frames(1000, 30ms); // what was on its way
    EXPECT_TRUE(line.Frames(1, 60ms).empty());
    EXPECT_EQ(served.sim.RequestCount(kAddrProbe, kSubProbe, 0x01), 2);
}
