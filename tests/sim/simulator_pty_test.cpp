// The device simulator serving a descriptor from its own thread: delays, split
// and noisy writes, and the pressure stream that a stop request ends.
#include "link/commandframes.h"
#include "base/deviceframe.h"
#include "sim/devicesimulator.h"
#include "link/framefinder.h"
#include "ptyline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Bytes = DeviceSimulator::Bytes;
using namespace std::chrono_literals;
using ptyline::Found;
using ptyline::Line;

// A simulator serving a pty (or a packet socket pair), and the line to it.
struct Served {
    Served(const DeviceSimulator::Script& script, bool packets = false) : sim(script)
    {
        int fd = -1;
        if (packets) {
            int pair[2];
            if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0) {
                m_simEnd = pair[0];
                sim.Attach(m_simEnd);
                fd = pair[1];
            }
        } else if (sim.OpenPty()) {
            fd = ::open(sim.SlavePath().c_str(), O_RDWR | O_NOCTTY);
        }
        if (fd >= 0)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        line.emplace(fd);
        started = fd >= 0 && sim.Start();
    }
    ~Served()
    {
        sim.Stop();
        if (m_simEnd >= 0)
            ::close(m_simEnd);
    }
    bool ok() const { return started && line->ok(); }

    DeviceSimulator sim;
    bool started = false;
    std::optional<Line> line;

private:
    int m_simEnd = -1;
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
    for (const bool packets : {false, true}) {
        SCOPED_TRACE(packets ? "packet socket" : "pty");
        Served served(s, packets);
        ASSERT_TRUE(served.ok());
        Line& line = *served.line;
        line.Write(request);
        std::vector<Found> got;
        while (got.size() < 33) {
            const auto f = line.Next();
            ASSERT_TRUE(f.has_value()) << got.size();
            got.push_back(*f);
        }
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].command, 49);
            EXPECT_EQ(got[k].data, expected[k]);
        }
        if (packets) {
            // Every write of the simulator is a read here: it really came in pieces.
            EXPECT_GT(line.Reads().size(), 33u);
            for (const std::size_t n : line.Reads())
                EXPECT_LE(n, 7u);
        }
    }
}

// A late display answers each value frame a while after it, in order, and
// holds back none of the other devices' answers meanwhile.
TEST(SimulatorPty, LateAnswersHoldBackNoOthers)
{
    DeviceSimulator::Script s;
    s.Display = true;
    s.Faults = {{kAddrDisplay, 12, 0, DeviceSimulator::Fault::Late, 400}};
    Served served(s);
    ASSERT_TRUE(served.ok());
    Line& line = *served.line;
    CCommandFrames frames;
    for (int counter : {1, 2}) {
        frames.BuildDisplayValueFrame(16, 1.0f, counter);
        line.Write(frames.m_frmDisplayValue);
    }
    line.Write(frames.m_frmPingF);
    std::vector<std::uint8_t> commands;
    while (commands.size() < 3) {
        const auto f = line.Next();
        ASSERT_TRUE(f.has_value()) << commands.size();
        commands.push_back(f->command);
    }
    EXPECT_EQ(commands, (std::vector<std::uint8_t>{0, 12, 12})) << "the ping's answer first";
}

// A requested pressure stream runs until the probe is told to stop: after the
// answer to a ping sent behind the stop request, no block comes before the
// answer to a second ping. A long stream and an endless one (0 blocks per start).
TEST(SimulatorPty, StopRequestEndsThePressureStream)
{
    for (const int blocks : {2000, 0}) {
        SCOPED_TRACE(blocks);
        DeviceSimulator::Script s;
        s.BlocksPerStart = blocks;
        s.BlockIntervalMs = 50;
        Served served(s);
        ASSERT_TRUE(served.ok());
        Line& line = *served.line;
        const CCommandFrames frames;
        line.Write(frames.m_frmStartPulseTest);
        std::vector<Found> first;
        while (first.size() < 6) {
            const auto f = line.Next();
            ASSERT_TRUE(f.has_value());
            first.push_back(*f);
        }
        EXPECT_EQ(first[0].command, 1);
        for (std::size_t k = 1; k < first.size(); ++k) {
            EXPECT_EQ(first[k].command, 3);
            ASSERT_GE(first[k].data.size(), 4u);
            EXPECT_EQ(first[k].data[0], k - 1); // block numbers count on
        }

        const Bytes ping = BuildDeviceFrame(kAddrProbe, kSubProbe, 0x04, {});
        line.Write(frames.m_frmStopPulseTest);
        line.Write(ping);
        const auto beforeMarker = line.Until(4); // blocks already on their way, then the answer
        ASSERT_FALSE(beforeMarker.empty());
        ASSERT_EQ(beforeMarker.back().command, 4);
        line.Write(ping);
        const auto afterMarker = line.Until(4);
        ASSERT_EQ(afterMarker.size(), 1u);
        EXPECT_EQ(afterMarker[0].command, 4);
        EXPECT_EQ(served.sim.RequestCount(kAddrProbe, kSubProbe, 0x01), 2);
    }
}

// An endless stream played in bursts: each interval's blocks come back to
// back, and the next burst keeps the interval's pace, so a ping answered at
// once comes between two bursts.
TEST(SimulatorPty, BlocksComeInBurstsEachInterval)
{
    DeviceSimulator::Script s;
    s.BlocksPerStart = 0;
    s.BlockIntervalMs = 1000;
    s.BlocksAtOnce = 4;
    s.Faults = {{kProbeAnswerHeader, 4, 0, DeviceSimulator::Fault::Late, 0}};
    Served served(s);
    ASSERT_TRUE(served.ok());
    Line& line = *served.line;
    const CCommandFrames frames;
    line.Write(frames.m_frmStartPulseTest);
    std::vector<Found> got;
    while (got.size() < 5) {
        const auto f = line.Next();
        ASSERT_TRUE(f.has_value()) << got.size();
        got.push_back(*f);
    }
    EXPECT_EQ(got[0].command, 1);
    for (std::size_t k = 1; k < got.size(); ++k) {
        EXPECT_EQ(got[k].command, 3);
        ASSERT_GE(got[k].data.size(), 4u);
        EXPECT_EQ(got[k].data[0], k - 1);
    }
    line.Write(BuildDeviceFrame(kAddrProbe, kSubProbe, 0x04, {}));
    const auto next = line.Next();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->command, 4) << "the next burst is an interval away";
}
