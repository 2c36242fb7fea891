#include "gamma/gammahistfile.h"

#include "base/binaryfile.h"
#include "kora/koraapp.h"
#include "store/recordfile.h"
#include "store/storefiles.h"

#include <QFile>
#include <QFileInfo>

namespace {
using HistFile = FixedRecordFile<GammaHistLayout>;

const StoreStatus kNotFound = StoreStatus::Fail(QStringLiteral("没有找到gamma历史数据文件"),
                                                QStringLiteral("Do not found the Gamma history records file!"));
const StoreStatus kReadError = StoreStatus::Fail(QStringLiteral("读取文件异常！"), QStringLiteral("Read file error!"));
const StoreStatus kWriteError = StoreStatus::Fail(QStringLiteral("写入gamma历史数据文件失败！"),
                                                  QStringLiteral("Write the Gamma history records file failed!"));
} // namespace

std::vector<std::uint8_t> GammaHistFile::Encode(const GammaData& record)
{
    return HistFile::Encode(record);
}

std::vector<std::uint8_t> GammaHistFile::Encode(std::span<const GammaData> records)
{
    ByteWriter w(kRecordSize * records.size());
    for (const GammaData& g : records)
        HistFile::Write(w, g);
    return w.take();
}

std::size_t GammaHistFile::Parse(std::span<const std::uint8_t> bytes, std::vector<GammaData>& out)
{
    const std::size_t first = out.size();
    const std::size_t rest = HistFile::Parse(bytes, out);
    for (std::size_t i = first; i < out.size(); ++i)
        out[i].TVD = 0.0f;
    return rest;
}

qint64 GammaHistFile::MaxFileBytes()
{
    return static_cast<qint64>(kGammaHistCapacity * kRecordSize + kRecordSize - 1);
}

StoreStatus GammaHistFile::Load(const QString& path, std::vector<GammaData>& out, const ReadProgress& progress)
{
    if (!QFileInfo(path).isFile())
        return kNotFound;
    // No read-out holds more records than the table: a larger file is refused unread.
    if (const qint64 size = QFileInfo(path).size(); size <= MaxFileBytes())
        out.reserve(out.size() + static_cast<std::size_t>(size) / kRecordSize);
    return LoadRecordFileInPieces(
        path, kReadError, kRecordSize, [&out](std::span<const std::uint8_t> bytes) { Parse(bytes, out); },
        MaxFileBytes(), progress);
}

StoreStatus GammaHistFile::Append(const QString& path, std::span<const GammaData> records)
{
    if (!QFileInfo(path).isFile())
        return kWriteError;
    return StoreFiles::Append(path, Encode(records), kWriteError, kWriteError, kRecordSize);
}

StoreStatus GammaHistFile::Replace(const QString& path, std::span<const GammaData> records)
{
    // The read-out's folder is made at start; one that has gone is not made again here.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return kWriteError;
    return SaveFileAtomic(path, Encode(records)) ? StoreStatus::Ok() : kWriteError;
}
