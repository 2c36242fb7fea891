#include "base/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

std::vector<std::uint8_t> ToGbk(const QString& text, std::size_t maxBytes)
{
    QStringEncoder enc("GBK");
    std::vector<std::uint8_t> out;
    // Encode character by character so a cut never splits a double-byte character.
    for (qsizetype i = 0; i < text.size();) {
        qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray b = enc.encode(QStringView(text).mid(i, len));
        if (out.size() + static_cast<std::size_t>(b.size()) > maxBytes)
            break;
        out.insert(out.end(), b.begin(), b.end());
        i += len;
    }
    return out;
}

QString FromGbk(std::span<const std::uint8_t> bytes)
{
    auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    const QByteArrayView text(reinterpret_cast<const char*>(bytes.data()), end - bytes.begin());
    // Most stored texts are times and numbers: ASCII needs no converter.
    if (std::all_of(bytes.begin(), end, [](std::uint8_t b) { return b < 0x80; }))
        return QString::fromLatin1(text);
    // Opening a converter costs far more than a short text: keep one a thread.
    thread_local QStringDecoder dec("GBK");
    dec.resetState();
    return dec.decode(text);
}
