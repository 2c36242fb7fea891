#include "store/recordfile.h"

#include "base/binaryfile.h"

#include <QDir>

BilingualText IgnoredBytesNotice(const QString& path, std::size_t bytes)
{
    const QString file = QDir::toNativeSeparators(path);
    return {QStringLiteral("文件%1末尾的%2字节不是完整的记录，已忽略。").arg(file).arg(bytes),
            QStringLiteral("The last %2 bytes of %1 are not a whole record and were ignored.").arg(file).arg(bytes)};
}

StoreStatus LoadRecordFile(const QString& path, const StoreStatus& cannotOpen,
                           const std::function<RecordParse(std::span<const std::uint8_t>)>& parse)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return cannotOpen;
    RecordParse result = parse(*bytes);
    if (result.status && result.ignoredBytes > 0)
        result.status.notice = IgnoredBytesNotice(path, result.ignoredBytes);
    return result.status;
}
