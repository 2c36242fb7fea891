// What a pty cannot show: the receive buffer's limits, the port name mapping,
// and a port that delivers parity-spoilt bytes, stalls on writes or is unplugged.
#include "instrumentlink_testkit.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <atomic>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <mutex>
#include <numeric>

using namespace linktest;
using testsupport::fromHex;

// A read brings no more than the free space, so nothing held is pushed out;
// only when no complete frame is held may the bytes too old to begin one go.
TEST(ReceiveBuffer, TakesOnlyItsRoomAndDropsOnlyBytesTooOldToBeginAFrame)
{
    ReceiveBuffer buf;
    EXPECT_EQ(buf.Room(), 1279u); // one read brings at most 1279 bytes
    Bytes bytes(1300);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    EXPECT_EQ(buf.Append(std::span(bytes).first(1000)), 1000u);
    EXPECT_EQ(buf.Room(), 280u);
    EXPECT_EQ(buf.Append(std::span(bytes).subspan(1000)), 280u); // the rest waits in the port
    EXPECT_EQ(buf.Fill(), 1280u);
    EXPECT_EQ(buf.Room(), 0u);
    EXPECT_EQ(buf.Append(bytes), 0u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 1280, buf.Bytes().begin())); // the oldest still there

    buf.DropStale(); // the newest 270 may begin a frame of up to 271 bytes still arriving
    EXPECT_EQ(buf.Fill(), 270u);
    EXPECT_TRUE(std::equal(bytes.begin() + 1010, bytes.begin() + 1280, buf.Bytes().begin()));
    EXPECT_EQ(buf.Bytes()[270], 0); // what fell free is zero
    buf.DropStale();
    EXPECT_EQ(buf.Fill(), 270u);

    buf.Consume(260);
    EXPECT_EQ(buf.Fill(), 10u);
    EXPECT_EQ(buf.Bytes()[9], bytes[1279]);
    EXPECT_EQ(buf.Bytes()[10], 0);

    buf.ZeroBytes();
    EXPECT_EQ(buf.Fill(), 10u);
    EXPECT_EQ(buf.Bytes()[0], 0);
}

TEST(SerialDeviceForPort, MapsComNamesThroughEnvironmentSettingsOrTtyS)
{
    EXPECT_EQ(SerialDeviceForPort(QStringLiteral("COM3")), QStringLiteral("/dev/ttyS2"));
    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("my Application2"),
                           QStringLiteral("Settings"));
        settings.setValue(QStringLiteral("Ports/COM3"), QStringLiteral("/dev/ttyUSB0"));
    }
    EXPECT_EQ(SerialDeviceForPort(QStringLiteral("COM3")), QStringLiteral("/dev/ttyUSB0"));
    ::setenv("HXMWD_PORT_COM3", "/dev/pts/9", 1);
    EXPECT_EQ(SerialDeviceForPort(QStringLiteral("COM3")), QStringLiteral("/dev/pts/9"));
    ::unsetenv("HXMWD_PORT_COM3");
    EXPECT_EQ(SerialDeviceForPort(QStringLiteral("COM8")), QStringLiteral("/dev/ttyS7"));
}

TEST(FrameWriter, KeepsFramesFromTwoThreadsWhole)
{
    FrameWriter writer;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::mutex lock;
    Bytes wire;
    writer.Attach([&](std::span<const std::uint8_t> frame) {
        if (inside.fetch_add(1) != 0)
            overlapped = true;
        for (std::uint8_t b : frame) {
            const std::lock_guard g(lock);
            wire.push_back(b);
        }
        inside.fetch_sub(1);
        return true;
    });
    auto writeMany = [&](std::uint8_t fill) {
        for (int i = 0; i < 200; ++i)
            writer.Write(Bytes(16, fill));
    };
    std::thread other(writeMany, 0x22);
    writeMany(0x11);
    other.join();
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(wire.size(), 400u * 16);
    for (std::size_t f = 0; f < wire.size(); f += 16)
        EXPECT_EQ(Bytes(wire.begin() + f, wire.begin() + f + 16), Bytes(16, wire[f]));
    writer.Detach();
    EXPECT_FALSE(writer.Write(Bytes(16, 0x33)));
}

namespace {

// A port whose far end the test scripts: bytes to deliver, writes that stall,
// and unplugging (the descriptor hangs up and reads fail).
struct FakePortState {
    FakePortState()
    {
        int fds[2];
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
            readFd = fds[0];
            writeFd = fds[1];
        }
    }
    ~FakePortState()
    {
        ::close(readFd);
        if (writeFd >= 0)
            ::close(writeFd);
    }
    void Deliver(const Bytes& b) { [[maybe_unused]] auto n = ::write(writeFd, b.data(), b.size()); }
    void Unplug()
    {
        const std::lock_guard g(lock);
        unplugged = true;
        ::close(writeFd);
        writeFd = -1;
    }
    std::vector<Bytes> Written()
    {
        const std::lock_guard g(lock);
        return written;
    }
    // The link has read everything delivered so far.
    bool Drained() const
    {
        int pending = 0;
        return ::ioctl(readFd, FIONREAD, &pending) == 0 && pending == 0;
    }

    int readFd = -1;
    int writeFd = -1;
    std::mutex lock;
    std::vector<Bytes> written;
    bool stallWrites = false;
    bool unplugged = false;
    std::atomic<int> reads{0};
    std::atomic<int> failedWrites{0};
};

class FakePort final : public ISerialPort {
public:
    explicit FakePort(std::shared_ptr<FakePortState> s) : m_s(std::move(s)) {}
    int Descriptor() const override { return m_s->readFd; }
    long Read(std::span<std::uint8_t> into) override
    {
        ++m_s->reads;
        const ssize_t n = ::read(m_s->readFd, into.data(), into.size());
        if (n > 0)
            return n;
        return n == 0 || errno != EAGAIN ? -1 : 0; // end of pipe: unplugged
    }
    bool Write(std::span<const std::uint8_t> frame) override
    {
        const std::lock_guard g(m_s->lock);
        if (m_s->stallWrites || m_s->unplugged) {
            ++m_s->failedWrites;
            return false;
        }
        m_s->written.emplace_back(frame.begin(), frame.end());
        return true;
    }

private:
    std::shared_ptr<FakePortState> m_s;
};

class FakeTransport : public LinkFixture {
public:
    void SetUp() override
    {
        LinkFixture::SetUp();
        link.SetSerialPortFactory([this](const QString&) { return std::make_unique<FakePort>(port); });
        link.Open(QStringLiteral("COM1"));
        ASSERT_TRUE(WaitUntil([&] { return port->Written().size() == 1; })); // the start frame
    }

    std::shared_ptr<FakePortState> port = std::make_shared<FakePortState>();
};

} // namespace

TEST_F(FakeTransport, AFrameSpoiltByAParityErrorIsSkippedAndTheNextOneHandled)
{
    link.ReadDepthSensors(&wnd);
    Bytes spoilt = Answer(0x41, 0x01, {1, 2, 3, 4, 5, 6, 7, 8});
    spoilt[11] = 0x00; // the line reads a byte with bad parity as 0
    port->Deliver(Cat({spoilt, Answer(0x41, 0x03)}));
    port->Deliver(Answer(0x41, 0x02)); // a marker: nothing else came before it
    ASSERT_TRUE(WaitUntil([&] { return wnd.got.size() == 2; }));
    EXPECT_EQ(wnd.got[0].wParam, 0x03u);
    EXPECT_EQ(wnd.got[1].wParam, 0x02u);
}

TEST_F(FakeTransport, AnAnswerSplitAcrossReadsIsHandledOnceWhenWhole)
{
    link.ReadDepthSensors(&wnd);
    const Bytes split = Answer(0x01, 0x09, {0x10});
    port->Deliver(Bytes(split.begin(), split.begin() + 7));
    ASSERT_TRUE(WaitUntil([&] { return port->Drained(); })); // the first part was read alone
    port->Deliver(Cat({Bytes(split.begin() + 7, split.end()), Answer(0x41, 0x03)}));
    ASSERT_TRUE(WaitUntil([&] { return wnd.got.size() == 2; }));
    EXPECT_EQ(wnd.got[0].wParam, 0x09u);
    EXPECT_EQ(wnd.got[1].wParam, 0x03u);
}

// More waits in the port than the buffer holds, and each read ends inside a
// frame: the read after the handlers ran takes only the room left, so the start
// of the frame still arriving is kept and no answer is lost.
TEST_F(FakeTransport, AFrameStillArrivingIsKeptWhenMoreWaitsThanTheBufferHolds)
{
    constexpr int kAnswers = 150; // 44 bytes each: 6,600 bytes, reads end inside a frame
    std::vector<int> indices;
    bool marker = false;
    alsoOnFrame = [&](const ReceivedFrame& f) {
        if (f.command == 49)
            indices.push_back(AnswerIndex(f.data));
        else
            marker = true;
    };
    port->Deliver(Cat({NumberedAnswers(kAnswers), Answer(0x41, 0x03)}));
    ASSERT_TRUE(WaitUntil([&] { return marker; }));
    std::vector<int> expected(kAnswers);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(indices, expected);
}

TEST_F(FakeTransport, AStalledWriteLosesItsFrameAndTheLinkGoesOn)
{
    {
        const std::lock_guard g(port->lock);
        port->stallWrites = true;
    }
    link.ReadDepthSensors(&wnd);
    ASSERT_TRUE(WaitUntil([&] { return port->failedWrites == 1; }));
    EXPECT_EQ(link.m_bReqDepthSensors, 0);
    {
        const std::lock_guard g(port->lock);
        port->stallWrites = false;
    }
    link.PingProbe();
    ASSERT_TRUE(WaitUntil([&] { return port->Written().size() == 2; }));
    EXPECT_EQ(port->Written()[1], fromHex("FF FF FF FF FF FF E0 00 04 00 E4"));
    link.PingChannelF(); // a marker: the lost frame was not retried before it
    ASSERT_TRUE(WaitUntil([&] { return port->Written().size() >= 3; }));
    ASSERT_EQ(port->Written().size(), 3u);
    EXPECT_EQ(port->Written()[2], fromHex("FF FF FF FF FF FF 01 46 00 00 47"));
}

TEST_F(FakeTransport, AnUnpluggedPortNeitherSpinsNorBlocksClosing)
{
    port->Unplug();
    PumpEventsFor(300);
    // The hung-up port is read once and then no longer waited on.
    EXPECT_LE(port->reads, 2);
    EXPECT_TRUE(link.IsRunning());
    link.PingProbe(); // still served; the write fails
    ASSERT_TRUE(WaitUntil([&] { return port->failedWrites == 1; }));
}
