/*
 * Builds the two-language reasons that are added to messages about failed file reads and writes.
 * ReadReason looks at the path with QFileInfo. The write reasons go through PathWriteReason, which
 * checks what stands at the path before reading the errno, and then fall back to WriteErrorText.
 * FileWriteReason adds a link's target and the caller's `otherwise` words so that one file can be
 * named in a list. The last three functions build whole messages.
 */
#include "base/messages_files.h"

#include "base/binaryfile.h"
#include "base/linkpath.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

namespace {

// Both the read and the write reasons use this, so a folder, FIFO or device is described in the
// same words either way.
BilingualText NotRegular(const QString& path)
{
    return {QStringLiteral("%1不是普通文件").arg(path), QStringLiteral("%1 is not a regular file").arg(path)};
}

// "PATH is a symbolic link that cannot be followed (WHY)", as a detail; nothing for another path.
std::optional<BilingualText> UnfollowableLink(const QString& path)
{
    // The words come without the path: the Chinese is joined straight to the path, and the English
    // needs a space.
    const auto words = UnfollowableLinkWords(path);
    if (!words)
        return std::nullopt;
    return BilingualText{path + words->zh, path + QLatin1Char(' ') + words->en};
}

} // namespace

std::optional<BilingualText> ReadReason(const QString& path)
{
    const QFileInfo info(path);
    // This is checked before anything else, so a link that cannot be followed gets its own reason
    // and not the missing-target one.
    if (auto link = UnfollowableLink(path))
        return link;
    // exists() follows the link, so a link whose target is gone would otherwise fall into the
    // missing-path case below and give no reason at all.
    if (info.isSymLink() && !info.exists())
        return BilingualText{QStringLiteral("%1是链接，其目标%2不存在").arg(path, info.symLinkTarget()),
                             QStringLiteral("%1 is a link to %2, which does not exist").arg(path, info.symLinkTarget())};
    if (!info.exists())
        return std::nullopt;
    // isFile() follows links, so a link to a folder is also reported here.
    if (!info.isFile())
        return NotRegular(path);
    if (!info.isReadable())
        return BilingualText{QStringLiteral("%1没有读取权限").arg(path),
                             QStringLiteral("%1 may not be read (no permission)").arg(path)};
    return std::nullopt;
}

namespace {

// The reasons that tell of the path itself, naming it; nothing where only the errno tells.
std::optional<BilingualText> PathWriteReason(const QString& path, int error)
{
    // The path is checked before the errno is read, so a read-only file is reported as such
    // whatever errno the write left.
    if (IsNonRegularFile(path))
        return NotRegular(path);
    if (IsUnwritableFile(path))
        return BilingualText{QStringLiteral("%1只读或没有写入权限").arg(path),
                             QStringLiteral("%1 is read-only, or may not be written").arg(path)};
    // A path that leads nowhere is said in the window's language too.
    if (error == ENOENT && QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return BilingualText{QStringLiteral("%1不存在").arg(path), QStringLiteral("%1 does not exist").arg(path)};
    // The parent is not a folder here, either because it is missing or because it is something
    // else.
    if (error == ENOENT)
        return BilingualText{QStringLiteral("%1所在的文件夹不存在").arg(path),
                             QStringLiteral("the folder of %1 does not exist").arg(path)};
    if (error == ENOTDIR)
        return BilingualText{QStringLiteral("%1的路径中有不是文件夹的一项").arg(path),
                             QStringLiteral("a part of the path %1 is not a folder").arg(path)};
    return std::nullopt;
}

} // namespace

std::optional<BilingualText> WriteReason(const QString& path, int error)
{
    if (auto reason = PathWriteReason(path, error))
        return reason;
    // Any other errno goes to WriteErrorText, and that may also give no reason.
    return WriteErrorText(error);
}

BilingualText FileWriteReason(const QString& path, int error, const std::optional<BilingualText>& otherwise)
{
    // Unlike WriteReason, this checks an unfollowable link first and names it.
    if (auto reason = UnfollowableLink(path))
        return *reason;
    if (auto reason = PathWriteReason(path, error))
        return *reason;
    // A link is written through: the file it leads to, and its folder, are what refused.
    const QString target = QDir::cleanPath(ResolveWritePath(path).file);
    // Both sides go through cleanPath, so "d/./f" and "d/f" do not count as a link. An empty
    // resolved path means a plain file.
    const bool link = !target.isEmpty() && target != QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const BilingualText file{link ? QStringLiteral("%1（链接到%2）").arg(path, target) : path,
                             link ? QStringLiteral("%1 (a link to %2)").arg(path, target) : path};
    // The errno's own words win; `otherwise` is used only when WriteErrorText has none.
    std::optional<BilingualText> why = WriteErrorText(error);
    if (!why)
        why = otherwise;
    if (!why)
        return file;
    // The Chinese text joins with a full-width colon and the English with ": ".
    return {file.zh + QStringLiteral("：") + why->zh, file.en + QStringLiteral(": ") + why->en};
}

BilingualText ReplacedNotSyncedText(const QString& path, int error)
{
    // A missing reason becomes a fixed placeholder, so the brackets in the message are never
    // empty.
    const BilingualText why = WriteErrorText(error).value_or(BilingualText{QStringLiteral("原因不明"),
                                                                          QStringLiteral("no reason given")});
    return {QStringLiteral("%1已写入，但未能确认已保存到磁盘（%2）：现按已写入处理，断电可能使其丢失。").arg(path, why.zh),
            QStringLiteral("%1 was written, but it could not be made sure on the disk (%2): it counts as written, "
                           "and a power cut may lose it.")
                .arg(path, why.en)};
}

BilingualText WithReason(const BilingualText& text, const std::optional<BilingualText>& reason)
{
    return reason ? WithDetail(text, *reason) : text;
}

BilingualText NotWaveFileText(const QString& path)
{
    return {QStringLiteral("%1不是波形文件！").arg(path), QStringLiteral("%1 is not a wave file!").arg(path)};
}
