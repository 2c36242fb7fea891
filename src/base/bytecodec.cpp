/*
 * Encodes and decodes the two composite fields of ByteWriter and ByteReader: a date-time as a
 * double then an int32, and GBK text in a fixed-width NUL-padded field.
 */
#include "base/bytecodec.h"

#include "base/datetime.h"
#include "base/gbk.h"

void ByteWriter::dateTime(const KoraDateTime& t)
{
    f64(t.m_dt);
    i32(t.m_status);
}

void ByteWriter::fixedText(const QString& s, std::size_t width)
{
    // A zero width writes nothing, since width - 1 below would wrap around.
    if (width == 0)
        return;
    // Encoding at most width - 1 bytes leaves room for a NUL; for example, width 8 with 5 encoded
    // bytes gets 3 zeros.
    const auto enc = ToGbk(s, width - 1);
    bytes(enc);
    zeros(width - enc.size());
}

KoraDateTime ByteReader::dateTime()
{
    KoraDateTime t;
    t.m_dt = f64();
    t.m_status = i32();
    return t;
}

QString ByteReader::fixedText(std::size_t width)
{
    return FromGbk(bytes(width));
}
