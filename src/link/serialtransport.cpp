/*
 * Maps port names to serial devices and opens, reads and writes a raw termios port for the link
 * thread. Open sets up the line once; Read and Write then work on the non-blocking descriptor, and
 * Write waits in poll only when the line will take no more bytes.
 */
#include "link/serialtransport.h"

#include <QSettings>
#include <QRegularExpression>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

QString SerialDeviceForPort(const QString& portName)
{
    // Only COM followed by a number without a leading zero matches: "COM10" does, while "COM0" and
    // "com1" are returned unchanged.
    static const QRegularExpression comPort(QStringLiteral("^COM([1-9][0-9]*)$"));
    const auto match = comPort.match(portName);
    if (!match.hasMatch())
        return portName;
    // The environment variable is checked before the settings file, and both before the default
    // name.
    const QByteArray fromEnv = qgetenv(("HXMWD_PORT_" + portName).toLatin1().constData());
    if (!fromEnv.isEmpty())
        return QString::fromLocal8Bit(fromEnv);
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("my Application2"),
                       QStringLiteral("Settings"));
    settings.beginGroup(QStringLiteral("Ports"));
    const QString named = settings.value(portName).toString();
    if (!named.isEmpty())
        return named;
    // The default counts from zero: "COM1" gives /dev/ttyS0 and "COM10" gives /dev/ttyS9.
    return QStringLiteral("/dev/ttyS%1").arg(match.captured(1).toInt() - 1);
}

std::unique_ptr<SerialPort> SerialPort::Open(const QString& device)
{
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // The descriptor is owned before the lock is tried, so every later early return closes it
    // through the destructor.
    auto port = std::make_unique<SerialPort>(fd);
    // The port is not shared: a second program (or a second connect) is refused.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return nullptr;
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return nullptr;
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | PARENB | PARODD | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | IGNPAR | PARMRK);
    tio.c_iflag |= INPCK; // a byte with a parity error reads as 0 and spoils its frame's check
    // With VMIN and VTIME at zero and O_NONBLOCK set, a read returns at once with whatever has
    // arrived.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B38400);
    ::cfsetospeed(&tio, B38400);
    // Settings are applied and not read back. A line that cannot keep parity
    // (a pty) refuses the set as a whole; it then gets everything but parity.
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        // The retry keeps 38400 baud, 8 data bits and raw mode.
        tio.c_cflag &= ~(PARENB | PARODD);
        tio.c_iflag &= ~INPCK;
        if (::tcsetattr(fd, TCSANOW, &tio) != 0)
            return nullptr;
    }
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(fd, TIOCMBIC, &lines); // not every line (a pty) has modem lines
    return port;
}

SerialPort::~SerialPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

long SerialPort::Read(std::span<std::uint8_t> into)
{
    const ssize_t n = ::read(m_fd, into.data(), into.size());
    if (n >= 0)
        return static_cast<long>(n);
    // An interrupted or empty non-blocking read counts as zero bytes, not as an error.
    return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
}

bool SerialPort::Write(std::span<const std::uint8_t> frame)
{
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole frame, not each write call.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteLimitMs);
    std::size_t done = 0;
    while (done < frame.size()) {
        const ssize_t n = ::write(m_fd, frame.data() + done, frame.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        // Waits only for the time left; a poll that times out loops back, and the next pass fails
        // at the deadline check unless a write gets through.
        pollfd pfd{m_fd, POLLOUT, 0};
        if (::poll(&pfd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return false;
        if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))
            return false;
    }
    return true;
}
