/*
 * Tests GBK text conversion, the little-endian ByteWriter/ByteReader pair and the twelve-byte
 * date-time field. Most tests write with ByteWriter, check the size or the exact bytes, then read
 * the same data back with ByteReader to prove the round trip. GBK truncation must stop on a
 * character boundary. KoraDateTime is checked as a day count from 1899-12-30.
 */
#include "base/bytecodec.h"
#include "base/datetime.h"
#include "base/gbk.h"
#include "testsupport.h"

#include <gtest/gtest.h>

TEST(Gbk, CutsOnCharacterBoundary)
{
    // "钻进" is two double-byte characters: a 3-byte field keeps only the first.
    EXPECT_EQ(ToGbk(QStringLiteral("钻进"), 3).size(), 2u);
    EXPECT_EQ(ToGbk(QStringLiteral("钻进"), 4).size(), 4u);
    // The single-byte 'a' uses one of the two bytes, and the double-byte character would need two
    // more, so only 1 byte is kept.
    EXPECT_EQ(ToGbk(QStringLiteral("a钻"), 2).size(), 1u);
    EXPECT_EQ(FromGbk(ToGbk(QStringLiteral("井斜Tilt"))), QStringLiteral("井斜Tilt"));
}

TEST(Gbk, FixedFieldKeepsTerminatorAndPadding)
{
    ByteWriter w;
    // The text needs 8 GBK bytes but the field is 6. Only two characters (4 bytes) are kept, and
    // bytes 4 and 5 are zero, so the field keeps a terminator.
    w.fixedText(QStringLiteral("钻进钻进"), 6);
    ASSERT_EQ(w.size(), 6u);
    EXPECT_EQ(w.data()[4], 0);
    EXPECT_EQ(w.data()[5], 0);
    ByteReader r(w.data());
    EXPECT_EQ(r.fixedText(6), QStringLiteral("钻进"));
}

TEST(ByteCodec, LittleEndianFields)
{
    ByteWriter w;
    w.i32(-2);
    w.u16(0x1234);
    w.f32(1.0f);
    w.f64(-2.5);
    // -2 as i32 is FE FF FF FF, 0x1234 is stored low byte first as 34 12, 1.0f is 00 00 80 3F, and
    // -2.5 as f64 ends in 04 C0.
    EXPECT_EQ(testsupport::toHex(w.data()), "FE FF FF FF 34 12 00 00 80 3F 00 00 00 00 00 00 04 C0");
    ByteReader r(w.data());
    EXPECT_EQ(r.i32(), -2);
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.f32(), 1.0f);
    EXPECT_EQ(r.f64(), -2.5);
    EXPECT_TRUE(r.ok());
    // All 18 written bytes are already consumed, so this read runs past the end and the reader
    // turns failed.
    r.u8();
    EXPECT_TRUE(r.failed());
}

TEST(DateTime, RoundTripsThroughTwelveBytes)
{
    const struct {
        QDateTime t;
        double days;
    } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
        {QDateTime(QDate(2024, 2, 29), QTime(12, 0)), 45351.5},
        {QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59)), 46369.0 + 86399.0 / 86400.0},
    };
    for (const auto& c : cases) {
        const KoraDateTime d = KoraDateTime::FromQDateTime(c.t);
        EXPECT_NEAR(d.m_dt, c.days, 1e-9) << c.t.toString().toStdString();
        ByteWriter w;
        w.dateTime(d);
        ASSERT_EQ(w.size(), 12u);
        ByteReader r(w.data());
        const KoraDateTime back = r.dateTime();
        EXPECT_EQ(back.ToQDateTime(), c.t);
    }
}

TEST(DateTime, InvalidValuesFormatEmpty)
{
    EXPECT_TRUE((KoraDateTime{0.0, KoraDateTime::Invalid}.Format("%Y").isEmpty()));
    // A day count far outside any calendar range formats as empty even when it is flagged Valid.
    EXPECT_TRUE((KoraDateTime{1e300, KoraDateTime::Valid}.Format("%Y").isEmpty()));
    EXPECT_EQ(KoraDateTime::FromParts(2025, 3, 4, 5, 6, 7).Format("%Y-%m-%d %H:%M:%S"),
              QStringLiteral("2025-03-04 05:06:07"));
}
