// Outgoing frame layout, check byte and the small conversions of the link.
#include "base/deviceframe.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using testsupport::fromHex;
using testsupport::toHex;

namespace
{

// Every built frame starts with these six FF bytes. The expected strings in kRequests leave them
// out.
const char kPreamble[] = "FF FF FF FF FF FF ";

// One request's inputs and the hex it must produce. SCOPED_TRACE uses `what` to name the failing
// case.
struct RequestCase {
    const char* what;
    std::uint8_t address;
    std::uint8_t sub;
    std::uint8_t command;
    const char* data;
    const char* expected; // behind the preamble
};

// One-letter aliases keep each row of kRequests on a single line.
constexpr std::uint8_t F = kSubDirectional, G = kSubGamma;
constexpr std::uint8_t I = kAddrInstrument, D = kAddrDisplay, U = kAddrDepthUnit, P = kAddrProbe;

// The layout by address, sub-address and data length; every request frame the
// link writes is checked where it writes it (tests/link/requests_test.cpp).
const RequestCase kRequests[] = {
    {"probe, no data", P, kSubProbe, 0x04, "", "E0 00 04 00 E4"},
    {"directional channel, one data byte", I, F, 0x00, "00", "01 46 00 01 00 46"},
    {"gamma channel", I, G, 0x00, "", "01 47 00 00 46"},
    {"depth unit", U, F, 0x03, "", "41 46 03 00 04"},
    {"display", D, F, 0x04, "", "40 46 04 00 02"},
    {"three data bytes", I, F, 0x02, "FF D8 07", "01 46 02 03 FF D8 07 66"},
    {"four data bytes", I, G, 0x05, "3C 00 0C 00", "01 47 05 04 3C 00 0C 00 77"},
};

} // namespace

TEST(DeviceFrame, BuildsFramesByteForByte)
{
    for (const RequestCase& c : kRequests) {
        SCOPED_TRACE(c.what);
        const auto data = fromHex(c.data);
        const auto frame = BuildDeviceFrame(c.address, c.sub, c.command, data);
        EXPECT_EQ(toHex(frame), QString(kPreamble) + c.expected);
        // Six preamble bytes plus address, sub-address, command, length and check byte make 11.
        // For example, E0 00 04 00 is followed by E4, their XOR.
        EXPECT_EQ(frame.size(), 11 + data.size());
    }
}

TEST(DeviceFrame, WritesIntoABufferOnlyWhenTheFrameFits)
{
    const auto data = fromHex("FF D8 07");
    std::vector<std::uint8_t> exact(14, 0xAA);
    // A buffer of exactly 11 + 3 bytes is filled completely, and the written length is returned.
    EXPECT_EQ(WriteDeviceFrame(exact, kAddrInstrument, kSubDirectional, 0x02, data), 14u);
    EXPECT_EQ(toHex(exact), QString(kPreamble) + "01 46 02 03 FF D8 07 66");

    std::vector<std::uint8_t> small(13, 0xAA);
    // One byte short: nothing is written, 0 is returned, and the 0xAA fill survives.
    EXPECT_EQ(WriteDeviceFrame(small, kAddrInstrument, kSubDirectional, 0x02, data), 0u);
    EXPECT_EQ(small, std::vector<std::uint8_t>(13, 0xAA));
}

TEST(DeviceFrame, RefusesDataTheLengthByteCannotCarry)
{
    const std::vector<std::uint8_t> most(255, 0x01);
    const auto frame = BuildDeviceFrame(kAddrDisplay, kSubDirectional, 0x06, most);
    // 255 is the largest count the length byte holds. That byte sits at index 9, after the
    // preamble, address, sub-address and command.
    ASSERT_EQ(frame.size(), 266u);
    EXPECT_EQ(frame[9], 0xFF);
    // 40 ^ 46 ^ 06 ^ FF, then 255 bytes 01 (an odd count) flip the low bit.
    EXPECT_EQ(frame.back(), 0x40 ^ 0x46 ^ 0x06 ^ 0xFF ^ 0x01);

    const std::vector<std::uint8_t> tooMany(256, 0x01);
    // 256 data bytes cannot be told in one length byte, so no frame is built at all.
    EXPECT_TRUE(BuildDeviceFrame(kAddrDisplay, kSubDirectional, 0x06, tooMany).empty());
}

TEST(FrameChecksum, IsTheXorOfTheGivenBytes)
{
    const std::uint8_t one = 0x5A;
    EXPECT_EQ(FrameChecksum(&one, 1), 0x5A);
    // Zero bytes give a check of 0, the XOR identity.
    EXPECT_EQ(FrameChecksum(&one, 0), 0x00);
    // The instrument's empty answer to command 0: C6 01 00 00, check C7.
    EXPECT_EQ(FrameChecksum(fromHex("C6 01 00 00")), 0xC7);

    // A count past 256 still takes every byte.
    std::vector<std::uint8_t> long_(259, 0);
    // Only the last of 259 bytes is non-zero, so 0x3C comes out only if the count is not cut to 8
    // bits.
    long_[258] = 0x3C;
    EXPECT_EQ(FrameChecksum(long_), 0x3C);
}

TEST(Bcd, ConvertsTwoDigitValuesBothWays)
{
    struct Case {
        std::uint8_t bcd;
        std::uint8_t value;
    };
    // The high nibble holds tens and the low nibble units: 0x59 and 59 convert both ways, up to
    // 0x99 and 99.
    for (const Case c :
         {Case{0x59, 59}, Case{0x09, 9}, Case{0x07, 7}, Case{0x00, 0}, Case{0x12, 12}, Case{0x99, 99}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(BcdToBinary(c.bcd), c.value);
        EXPECT_EQ(BinaryToBcd(c.value), c.bcd);
    }
}

TEST(RawToScaled, MapsFullScaleToTen)
{
    // 16777216 (2^24) maps to 10, and half of it to 5, so the scaling is linear through zero.
    EXPECT_DOUBLE_EQ(RawToScaled(16777216.0f), 10.0);
    EXPECT_DOUBLE_EQ(RawToScaled(0.0f), 0.0);
    EXPECT_DOUBLE_EQ(RawToScaled(8388608.0f), 5.0);
}
