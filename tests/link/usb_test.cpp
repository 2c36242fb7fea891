// The USB cycle with a scripted adapter: a cycle that read data dispatches one
// answer; a cycle that read nothing writes every pending request, in USB order.
#include "instrumentlink_testkit.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <numeric>

using namespace linktest;
using testsupport::fromHex;

namespace {

class ScriptedAdapter final : public IUsbAdapter {
public:
    struct Write {
        int cycle;
        Bytes frame;
    };

    int WriteData(std::span<const std::uint8_t> frame) override
    {
        const std::lock_guard g(m_lock);
        m_writes.push_back({m_cycle, Bytes(frame.begin(), frame.end())});
        return static_cast<int>(frame.size());
    }
    int ReadData(std::span<std::uint8_t> into, int waitMs) override
    {
        std::unique_lock lock(m_lock);
        ++m_cycle;
        m_maxRead = std::max<std::size_t>(m_maxRead, into.size());
        m_lastWait = waitMs;
        if (!m_reads.empty()) {
            // As much of the next chunk as the read asks for; the rest comes with the next read.
            Bytes& chunk = m_reads.front();
            const std::size_t n = std::min(chunk.size(), into.size());
            std::copy_n(chunk.begin(), n, into.begin());
            chunk.erase(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
            if (chunk.empty())
                m_reads.pop_front();
            return static_cast<int>(n);
        }
        // An empty read waits a little (not the whole 400 ms) to keep the test short.
        m_wake.wait_for(lock, std::chrono::milliseconds(5), [this] { return m_interrupted; });
        return 0;
    }
    void Interrupt() override
    {
        const std::lock_guard g(m_lock);
        m_interrupted = true;
        m_wake.notify_all();
    }

    void Script(std::initializer_list<Bytes> reads)
    {
        const std::lock_guard g(m_lock);
        m_reads.insert(m_reads.end(), reads);
    }
    std::vector<Write> Writes()
    {
        const std::lock_guard g(m_lock);
        return m_writes;
    }
    int Cycle()
    {
        const std::lock_guard g(m_lock);
        return m_cycle;
    }

    std::pair<std::size_t, int> LargestReadAndLastWait()
    {
        const std::lock_guard g(m_lock);
        return {m_maxRead, m_lastWait};
    }

private:
    std::size_t m_maxRead = 0;
    int m_lastWait = 0;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Bytes> m_reads;
    std::vector<Write> m_writes;
    int m_cycle = 0;
    bool m_interrupted = false;
};

class UsbLink : public LinkFixture {
public:
    void SetUp() override
    {
        LinkFixture::SetUp();
        link.SetUsbAdapter(adapter);
    }

    std::shared_ptr<ScriptedAdapter> adapter = std::make_shared<ScriptedAdapter>();
};

} // namespace

TEST_F(UsbLink, WritesRequestsOnlyInCyclesWithoutDataInUsbOrder)
{
    app.m_bDirChannelAnswered = 1;
    app.m_bDirChannelExAnswered = 1;
    link.ReadDepthSensors(&wnd);
    // Requests raised while the link waits in a handler are all pending together.
    wnd.onMessage = [&](unsigned) {
        if (wnd.got.size() > 1)
            return;
        link.ReadDepthSensors(&wnd);
        link.StartRealTimeData(&wnd, &wnd, nullptr);
        link.PingProbe();
        link.ReadProbeWorkingTime(); // not served over USB
        link.ReadGammaCalibrationInfo(&wnd); // no gamma channel answered: nothing written
    };
    adapter->Script({Answer(0x41, 0x01, Bytes(8, 0)), Answer(0x41, 0x02)});
    link.Open(QStringLiteral("USB"));
    ASSERT_TRUE(WaitUntil([&] { return wnd.got.size() == 2 && adapter->Writes().size() >= 5; }));
    link.PingChannelG(); // a marker: nothing else was written before it
    ASSERT_TRUE(WaitUntil([&] { return adapter->Writes().size() >= 6; }));

    const auto writes = adapter->Writes();
    ASSERT_EQ(writes.size(), 6u);
    EXPECT_EQ(writes[5].frame, fromHex("FF FF FF FF FF FF 01 47 00 00 46"));
    EXPECT_EQ(writes[0].frame, fromHex("FF FF FF FF FF FF E0 00 00 01 01 00"));
    EXPECT_EQ(writes[0].cycle, 0);
    const Bytes expected[] = {fromHex("FF FF FF FF FF FF E0 00 04 00 E4"),
                              fromHex("FF FF FF FF FF FF 01 46 19 01 00 5F"),
                              fromHex("FF FF FF FF FF FF 01 46 19 00 5E"),
                              fromHex("FF FF FF FF FF FF 41 46 01 00 06")};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(writes[i + 1].frame, expected[i]) << i;
        EXPECT_EQ(writes[i + 1].cycle, 3); // after the two cycles that read data
    }
    EXPECT_EQ(link.m_bReqWorkingTime, 1);
    EXPECT_EQ(link.m_bReqGammaInfo, 0);
    EXPECT_EQ(adapter->LargestReadAndLastWait(), std::make_pair(std::size_t{200}, 400));
}

TEST_F(UsbLink, HandlesOneAnswerPerCycleThatReadData)
{
    link.ReadDepthSensors(&wnd);
    adapter->Script({Cat({Answer(0x01, 0x00), Answer(0x01, 0x02), Answer(0x01, 0x05)})});
    link.Open(QStringLiteral("USB"));
    ASSERT_TRUE(WaitUntil([&] { return handled == 1; }));
    const int cycle = adapter->Cycle();
    ASSERT_TRUE(WaitUntil([&] { return adapter->Cycle() > cycle + 3; }));
    EXPECT_EQ(handled, 1); // empty cycles do not dispatch
    adapter->Script({Bytes{0x00}});
    ASSERT_TRUE(WaitUntil([&] { return handled == 2; }));
    adapter->Script({Bytes{0x00}});
    ASSERT_TRUE(WaitUntil([&] { return handled == 3; }));
    ASSERT_EQ(wnd.got.size(), 3u);
    EXPECT_EQ(wnd.got[2].wParam, 0x05u);
}

// The adapter holds more than the buffer while each cycle hands over only one
// answer: reads take no more than the room left, a full buffer hands answers
// over without reading, and every answer arrives, in order. (Answers left in
// the buffer wait for cycles that read data: single idle bytes here.)
TEST_F(UsbLink, AnswersPilingUpBeyondTheBufferAreAllHandledInOrder)
{
    constexpr int kAnswers = 120; // 44 bytes each, five in every 200-byte read
    std::vector<int> indices;
    alsoOnFrame = [&](const ReceivedFrame& f) { indices.push_back(AnswerIndex(f.data)); };
    adapter->Script({NumberedAnswers(kAnswers)});
    for (int k = 0; k < kAnswers; ++k)
        adapter->Script({Bytes{0x00}});
    link.Open(QStringLiteral("USB"));
    ASSERT_TRUE(WaitUntil([&] { return static_cast<int>(indices.size()) >= kAnswers; }));
    std::vector<int> expected(kAnswers);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(indices, expected);
}

TEST_F(UsbLink, WithoutAnAdapterRequestsAreDroppedAndClosingIsPrompt)
{
    link.SetUsbAdapter(nullptr); // back to "no adapter"
    link.Open(QStringLiteral("USB"));
    link.PingProbe();
    ASSERT_TRUE(WaitUntil([&] { return link.m_bReqPingProbe == 0; }));
    Watchdog guard(kWatchdogSeconds, "Close without an adapter");
    link.Close();
    EXPECT_FALSE(link.IsRunning());
}
