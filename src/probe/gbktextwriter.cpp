/*
 * Builds export text as GBK bytes in one growing vector. Append encodes each piece and reports how
 * many bytes it added, which lets Cell pad to a byte width. It also builds the bilingual
 * write-failure statuses and saves finished exports whole.
 */
#include "probe/gbktextwriter.h"

#include "base/binaryfile.h"
#include "base/messages_files.h"
#include "store/storefiles.h"

#include <cerrno>

std::size_t GbkTextWriter::Append(const QString& text)
{
    const std::size_t before = m_bytes.size();
    // Text below 0x80 is one byte a character in GBK, so pure ASCII skips the encoder.
    bool ascii = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        for (const QChar c : text)
            m_bytes.push_back(static_cast<std::uint8_t>(c.unicode()));
    } else {
        const QByteArray b = m_encoder.encode(text);
        m_bytes.insert(m_bytes.end(), b.begin(), b.end());
    }
    return m_bytes.size() - before;
}

void GbkTextWriter::Text(const QString& text)
{
    Append(text);
}

void GbkTextWriter::Cell(const QString& text, std::size_t width)
{
    const std::size_t n = Append(text);
    // "测深" encodes to 4 bytes, so a width of 14 adds 10 blanks.
    if (n < width)
        m_bytes.insert(m_bytes.end(), width - n, ' ');
}

void GbkTextWriter::Ruler(std::size_t count)
{
    m_bytes.insert(m_bytes.end(), count, '=');
    EndLine();
}

void GbkTextWriter::EndLine()
{
    m_bytes.push_back('\r');
    m_bytes.push_back('\n');
}

StoreStatus WriteFileAbnormal()
{
    return StoreStatus::Fail(QStringLiteral("写入文件异常!"), QStringLiteral("Write file abnormal!"));
}

StoreStatus WriteFileAbnormal(const QString& path, int error)
{
    // The general words, followed by the reason derived from the path or errno.
    const BilingualText text = WithReason(WriteFileAbnormal().message, WriteReason(path, error));
    return StoreStatus::Fail(text.zh, text.en);
}

StoreStatus SaveTextExport(const QString& path, std::span<const std::uint8_t> bytes)
{
    return StoreFiles::Replaced(path, SaveFileAtomic(path, bytes), WriteFileAbnormal());
}
