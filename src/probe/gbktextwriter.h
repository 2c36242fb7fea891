#pragma once
// The text exports' writer: GBK bytes, CR LF line ends, cells padded with
// blanks to a width counted in GBK bytes (a Chinese character counts two), as
// the files are read on Chinese machines.
#include "store/storestatus.h"

#include <QString>
#include <QStringEncoder>
#include <cstdint>
#include <span>
#include <vector>

class GbkTextWriter {
public:
    // `expectedBytes`: room taken at once, so a large export is not moved as it grows.
    explicit GbkTextWriter(std::size_t expectedBytes = 0) : m_encoder("GBK") { m_bytes.reserve(expectedBytes); }
    // The text as it stands (its own "\r\n" included).
    void Text(const QString& text);
    // The text, then blanks up to `width` bytes; a longer text gets none.
    void Cell(const QString& text, std::size_t width);
    // `count` "=" and the line end.
    void Ruler(std::size_t count);
    void EndLine();

    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

private:
    // Returns the bytes appended.
    std::size_t Append(const QString& text);
    QStringEncoder m_encoder;
    std::vector<std::uint8_t> m_bytes;
};

// Creates or replaces the export whole; a failure gives "写入文件异常!" / "Write file abnormal!"
// with why after it (WriteFileAbnormal).
StoreStatus SaveTextExport(const QString& path, std::span<const std::uint8_t> bytes);
// "Write file abnormal!" with why the export at `path` was not written: what is at
// the path (not a regular file, read-only), else `error`, the errno the write left.
StoreStatus WriteFileAbnormal(const QString& path, int error);
// The words alone, for StoreFiles::Replaced to add why.
StoreStatus WriteFileAbnormal();
