#include "store/storefiles.h"

#include "base/binaryfile.h"

StoreStatus StoreFiles::WriteSection(const QString& path, qint64 offset, std::span<const std::uint8_t> bytes,
                                     const StoreStatus& cannotOpen, const StoreStatus& writeError)
{
    BinaryFile f;
    if (!f.Open(path, BinaryFile::Mode::WriteExisting))
        return cannotOpen;
    if (!f.WriteAt(offset, bytes) || !f.Flush())
        return writeError;
    return StoreStatus::Ok();
}

std::optional<std::vector<std::uint8_t>> StoreFiles::ReadSection(const QString& path, qint64 offset,
                                                                 std::size_t n)
{
    BinaryFile f;
    if (!f.Open(path, BinaryFile::Mode::Read))
        return std::nullopt;
    return f.ReadUpTo(offset, n);
}

StoreStatus StoreFiles::Rewrite(const QString& path, std::span<const std::uint8_t> bytes,
                                const StoreStatus& cannotCreate)
{
    return SaveFileAtomic(path, bytes) ? StoreStatus::Ok() : cannotCreate;
}

StoreStatus StoreFiles::Append(const QString& path, std::span<const std::uint8_t> bytes,
                               const StoreStatus& cannotOpen, const StoreStatus& writeError)
{
    BinaryFile f;
    if (!f.Open(path, BinaryFile::Mode::Append))
        return cannotOpen;
    if (!f.Append(bytes) || !f.Flush())
        return writeError;
    return StoreStatus::Ok();
}
