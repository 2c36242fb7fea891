#pragma once
// The serial side of the link: a port that the link thread can wait on, read
// without blocking and write whole frames to within a time limit.
#include <QString>
#include <cstdint>
#include <memory>
#include <span>

class ISerialPort {
public:
    virtual ~ISerialPort() = default;
    // Becomes readable when bytes have arrived or the port hung up.
    virtual int Descriptor() const = 0;
    // Never blocks: the bytes read, 0 when none are waiting, -1 on an error or hang-up.
    virtual long Read(std::span<std::uint8_t> into) = 0;
    // Writes the whole frame, waiting at most the port's write limit; false when it
    // could not (a stalled or vanished port).
    virtual bool Write(std::span<const std::uint8_t> frame) = 0;
};

// The device behind a port name: "COMn" is /dev/ttyS(n-1) unless the environment
// variable HXMWD_PORT_COMn or the value COMn of the settings group "Ports" names
// another device. Other names are returned as they stand.
QString SerialDeviceForPort(const QString& portName);

// A termios port at 38400 baud, 8 data bits, odd parity, 1 stop bit, raw, without
// flow control, DTR and RTS low. Opened exclusively.
class SerialPort final : public ISerialPort {
public:
    // Null when the device is missing, taken by another program or not a serial line.
    static std::unique_ptr<SerialPort> Open(const QString& device);
    // Takes ownership of an open descriptor.
    explicit SerialPort(int fd) : m_fd(fd) {}
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    int Descriptor() const override { return m_fd; }
    long Read(std::span<std::uint8_t> into) override;
    bool Write(std::span<const std::uint8_t> frame) override;

    // Longest wait for the line to take one frame (a 300-byte frame needs ~80 ms).
    static constexpr int kWriteLimitMs = 1000;

private:
    int m_fd = -1;
};
