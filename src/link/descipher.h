#pragma once
// DES deciphering of the enciphered gamma field of real-time packets (one
// 8-byte block, ECB), on nettle's DES. Built fresh for each packet.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <span>

#include <nettle/des.h>

class QSettings;

// The key the devices encipher the field with: ten characters, decimal digits
// then lower-case letters; the first eight are the DES key. Our installations
// ship with this value; a site may set another under kRealTimeKeySetting.
inline constexpr char kDefaultRealTimeKey[] = "61834027hx";
// Value name in the program's settings group.
inline constexpr char kRealTimeKeySetting[] = "RealTimeKey";

// True for ten characters: one or more digits, then one or more lower-case letters.
bool IsRealTimeKeyForm(const QString& key);
// The key the settings give, and whether the value there was usable.
struct RealTimeKeySetting {
    enum class Source {
        Setting,   // the value in the settings
        Missing,   // no value: the default, as installations ship
        Malformed, // a value not in the form: the default in its place
    };
    QByteArray Key;
    Source From = Source::Setting;
};
// The key from the settings, or the default when it is missing or not in the form.
RealTimeKeySetting RealTimeKeyFromSettings(const QSettings& settings);

class CDesCipher {
public:
    CDesCipher() = default;

    // Takes the first 8 bytes as the DES key (parity bits ignored); false, and
    // no key, when fewer than 8 bytes are given.
    bool InitializeKey(std::span<const std::uint8_t> key);
    // Deciphers one block with the key; false when no key was set.
    bool DecryptBlock(std::span<const std::uint8_t, 8> block);
    // The 8 bytes of the last deciphered block and a terminating zero.
    const std::array<std::uint8_t, 9>& GetPlaintext() const { return m_plaintext; }

private:
    des_ctx m_ctx{};
    bool m_bKeyed = false;
    std::array<std::uint8_t, 9> m_plaintext{};
};
