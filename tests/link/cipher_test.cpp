/*
 * Checks CDesCipher's key and block handling, then the real-time key: which ten-character forms
 * IsRealTimeKeyForm accepts and what RealTimeKeyFromSettings returns, with its source, for a
 * missing, well-formed and malformed setting. The cipher must take a key through InitializeKey
 * before DecryptBlock succeeds.
 */
#include "link/descipher.h"
#include "testsupport.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::fromHex;

TEST(DesCipher, DecipheringGivesTheStandardPlaintext)
{
    // The standard's worked example, and the same key with every parity bit flipped.
    for (const char* key : {"13 34 57 79 9B BC DF F1", "12 35 56 78 9A BD DE F0"}) {
        CDesCipher cipher;
        ASSERT_TRUE(cipher.InitializeKey(fromHex(key)));
        const auto block = fromHex("85 E8 13 54 0F 0A B4 05");
        ASSERT_TRUE(cipher.DecryptBlock(std::span<const std::uint8_t, 8>(block.data(), 8)));
        const auto& plain = cipher.GetPlaintext();
        EXPECT_EQ(testsupport::toHex({plain.begin(), plain.begin() + 8}), "01 23 45 67 89 AB CD EF");
        // The plaintext buffer holds a ninth byte, zero after the eight deciphered ones.
        EXPECT_EQ(plain[8], 0);
    }
}

TEST(DesCipher, NeedsAWholeKey)
{
    CDesCipher cipher;
    EXPECT_FALSE(cipher.InitializeKey(fromHex("01 02 03")));
    const std::array<std::uint8_t, 8> block{};
    // No key was taken, so deciphering is refused too.
    EXPECT_FALSE(cipher.DecryptBlock(block));
}

TEST(RealTimeKey, FormAndSetting)
{
    struct Case {
        const char* key;
        bool ok;
    } cases[] = {{kDefaultRealTimeKey, true}, {"12345678ab", true}, {"1abcdefghi", true},
                 {"1234567890", false},       {"abcdefghij", false}, {"12345678AB", false},
                 {"1234567ab", false},        {"12345a6789", false}, {"", false}};
    // Among these cases, ten characters of digits followed by lowercase letters pass; all digits,
    // all letters, upper case, nine characters and a letter inside the digits fail.
    for (const Case& c : cases)
        EXPECT_EQ(IsRealTimeKeyForm(QString::fromLatin1(c.key)), c.ok) << c.key;

    QTemporaryDir dir;
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    using Source = RealTimeKeySetting::Source;
    // Re-reads the settings on each call, so each setValue below is seen; a malformed value falls
    // back to the default key.
    auto read = [&] {
        const RealTimeKeySetting k = RealTimeKeyFromSettings(settings);
        return std::pair(k.Key, k.From);
    };
    EXPECT_EQ(read(), std::pair(QByteArray(kDefaultRealTimeKey), Source::Missing));
    settings.setValue(kRealTimeKeySetting, "24681357zz");
    EXPECT_EQ(read(), std::pair(QByteArray("24681357zz"), Source::Setting));
    settings.setValue(kRealTimeKeySetting, "short");
    EXPECT_EQ(read(), std::pair(QByteArray(kDefaultRealTimeKey), Source::Malformed));
    settings.setValue(kRealTimeKeySetting, "");
    EXPECT_EQ(read(), std::pair(QByteArray(kDefaultRealTimeKey), Source::Malformed));
}
