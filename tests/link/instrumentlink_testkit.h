#pragma once
// Shared pieces of the link tests: a pty pair standing for the serial line with
// a scripted device on its far end, a recording window, a plain answer splitter
// and bounded waits that keep the user-interface thread's events moving.
#include "kora/koraapp.h"
#include "base/deviceframe.h"
#include "link/instrumentlink.h"
#include "base/messages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace linktest {

using Bytes = std::vector<std::uint8_t>;

// How long a test waits for an event before it calls it missing: long enough
// for a machine with every core busy (and a sanitizer build); a wait that
// succeeds ends at once.
constexpr int kGenerousMs = 60000;

// Runs the user-interface thread's events until pred holds or timeoutMs passed.
inline bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = kGenerousMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline void PumpEventsFor(int ms)
{
    WaitUntil([] { return false; }, ms);
}

// Delivers every event posted so far: work the link handed over and that is
// still queued would run now. Once the link thread is joined nothing new comes.
inline void DeliverPostedEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Waits without running the user-interface thread's events, as a busy
// user-interface thread does.
inline bool WaitWithoutEvents(const std::function<bool()>& pred, int timeoutMs = kGenerousMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The far end of a serial line: the link opens the pty's slave through the
// COMn mapping, the test plays the device on the master.
class FakeDevice {
public:
    explicit FakeDevice(const char* portName = "COM1") : m_port(portName)
    {
        int slave = -1;
        if (::openpty(&m_master, &slave, nullptr, nullptr, nullptr) != 0)
            return;
        termios tio{};
        ::tcgetattr(m_master, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(m_master, TCSANOW, &tio);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        m_slavePath = ::ttyname(slave);
        m_slave = slave; // kept open so that the line does not hang up between opens
        ::setenv(("HXMWD_PORT_" + m_port).c_str(), m_slavePath.c_str(), 1);
    }
    ~FakeDevice()
    {
        ::unsetenv(("HXMWD_PORT_" + m_port).c_str());
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
    }
    FakeDevice(const FakeDevice&) = delete;
    FakeDevice& operator=(const FakeDevice&) = delete;

    bool ok() const { return m_master >= 0; }

    void Send(const Bytes& bytes) { [[maybe_unused]] auto n = ::write(m_master, bytes.data(), bytes.size()); }

    // Collects what the link wrote until `count` bytes came (or the time is up).
    Bytes Receive(std::size_t count, int timeoutMs = kGenerousMs)
    {
        WaitUntil(
            [&] {
                Drain();
                return m_received.size() >= count;
            },
            timeoutMs);
        Bytes out(m_received.begin(), m_received.begin() + static_cast<std::ptrdiff_t>(
                                                               std::min(count, m_received.size())));
        m_received.erase(m_received.begin(), m_received.begin() + static_cast<std::ptrdiff_t>(out.size()));
        return out;
    }
    // Whatever has arrived, without running events (for use inside a handler).
    Bytes ReceiveNow()
    {
        Drain();
        Bytes out;
        out.swap(m_received);
        return out;
    }
    // Whatever arrives within ms.
    Bytes ReceiveFor(int ms)
    {
        PumpEventsFor(ms);
        Drain();
        Bytes out;
        out.swap(m_received);
        return out;
    }

private:
    void Drain()
    {
        std::uint8_t buf[512];
        ssize_t n;
        while ((n = ::read(m_master, buf, sizeof buf)) > 0)
            m_received.insert(m_received.end(), buf, buf + n);
    }

    std::string m_port;
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    Bytes m_received;
};

// An answer as the instrument, display or depth unit sends it; the link finds
// it with the frame finder, so (command, length) must be one the source gives: FF x5, C6, source, command, N, data, check.
inline Bytes Answer(std::uint8_t source, std::uint8_t command, const Bytes& data = {})
{
    Bytes f{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC6, source, command, static_cast<std::uint8_t>(data.size())};
    // Room first: GCC 12 warns about the reallocating insert of a nine-byte vector.
    f.reserve(f.size() + data.size() + 1);
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(FrameChecksum(f.data() + 5, 4 + data.size()));
    return f;
}

// count compensation-block answers (49,34) back to back, 44 bytes each, the
// k-th carrying k in its first two data bytes (see AnswerIndex).
inline Bytes NumberedAnswers(int count)
{
    Bytes stream;
    for (int k = 0; k < count; ++k) {
        Bytes data(34, 0x5A);
        data[0] = static_cast<std::uint8_t>(k);
        data[1] = static_cast<std::uint8_t>(k >> 8);
        const Bytes a = Answer(0x01, 49, data);
        stream.insert(stream.end(), a.begin(), a.end());
    }
    return stream;
}

inline int AnswerIndex(const std::vector<std::uint8_t>& data)
{
    return data[0] | data[1] << 8;
}

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct Received {
    unsigned msg;
    quintptr wParam;
    bool onUiThread;
};

class RecordingWindow : public QObject, public KoraMessageTarget {
public:
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr) override
    {
        got.push_back({msg, wParam, QThread::currentThread() == QCoreApplication::instance()->thread()});
        if (onMessage)
            onMessage(msg);
        return 0;
    }
    std::vector<Received> got;
    std::function<void(unsigned)> onMessage;
};

} // namespace linktest

namespace linktest {

// Ends the test program if a step that must not block does block, so that a
// deadlock fails the run instead of hanging it.
constexpr int kWatchdogSeconds = 120;
class Watchdog {
public:
    explicit Watchdog(int seconds, const char* what)
        : m_thread([this, seconds, what] {
              std::unique_lock lock(m_lock);
              if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_disarmed; })) {
                  std::fprintf(stderr, "deadlock: %s did not return\n", what);
                  std::_Exit(3);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_lock);
            m_disarmed = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_disarmed = false;
    std::thread m_thread;
};

} // namespace linktest

namespace linktest {

// A link whose every answer goes to the depth-sensor window with its command as
// wParam; closed at the end of each test under a watchdog.
class LinkFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        link.SetMainWindow(&mainWnd);
        link.SetFrameHandler([this](const ReceivedFrame& f) {
            ++handled;
            SendKoraMessage(link.m_hDepthSensorWnd, WM_DEPTH_SENSORS, f.command);
            if (alsoOnFrame)
                alsoOnFrame(f);
        });
    }
    void TearDown() override
    {
        Watchdog guard(kWatchdogSeconds, "Close");
        link.Close();
    }

    CKoraApp app;
    CInstrumentLink link{app};
    RecordingWindow mainWnd;
    RecordingWindow wnd;
    int handled = 0;
    std::function<void(const ReceivedFrame&)> alsoOnFrame;
};

// The link on COM1 with the device on the pty.
class SerialLinkFixture : public LinkFixture {
public:
    void SetUp() override
    {
        ASSERT_TRUE(dev.ok());
        LinkFixture::SetUp();
    }
    void OpenAndSkipStart()
    {
        link.Open(QStringLiteral("COM1"));
        ASSERT_EQ(dev.Receive(12).size(), 12u);
    }

    FakeDevice dev;
};

} // namespace linktest
