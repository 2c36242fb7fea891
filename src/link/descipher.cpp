/*
 * Checks a configured real-time key's form and falls back to the built-in default when the setting
 * is missing or malformed. It also deciphers single 8-byte DES blocks. InitializeKey must succeed
 * before DecryptBlock, which otherwise refuses. The plaintext buffer keeps a zero after the block.
 */
#include "link/descipher.h"

#include <QSettings>

bool IsRealTimeKeyForm(const QString& key)
{
    if (key.size() != 10)
        return false;
    int i = 0;
    while (i < key.size() && key[i] >= QLatin1Char('0') && key[i] <= QLatin1Char('9'))
        ++i;
    // No digits, or only digits, fails: "1234567890" leaves i at 10, and "abcdefghij" leaves i at
    // 0.
    if (i == 0 || i == key.size())
        return false;
    for (; i < key.size(); ++i) {
        if (key[i] < QLatin1Char('a') || key[i] > QLatin1Char('z'))
            return false;
    }
    return true;
}

RealTimeKeySetting RealTimeKeyFromSettings(const QSettings& settings)
{
    using Source = RealTimeKeySetting::Source;
    const QVariant value = settings.value(QLatin1String(kRealTimeKeySetting));
    if (!value.isValid())
        return {QByteArray(kDefaultRealTimeKey), Source::Missing};
    const QString key = value.toString();
    if (!IsRealTimeKeyForm(key))
        return {QByteArray(kDefaultRealTimeKey), Source::Malformed};
    return {key.toLatin1(), Source::Setting};
}

bool CDesCipher::InitializeKey(std::span<const std::uint8_t> key)
{
    m_bKeyed = false;
    if (key.size() < DES_KEY_SIZE)
        return false;
    // A weak key still gives its (weak) schedule; the devices would use it too.
    des_set_key(&m_ctx, key.data());
    m_bKeyed = true;
    return true;
}

bool CDesCipher::DecryptBlock(std::span<const std::uint8_t, 8> block)
{
    if (!m_bKeyed)
        return false;
    des_decrypt(&m_ctx, DES_BLOCK_SIZE, m_plaintext.data(), block.data());
    // Written on every decipher so the 8 plaintext bytes always end with a zero.
    m_plaintext[8] = 0;
    return true;
}
