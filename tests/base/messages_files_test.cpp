// Why a file could not be read or written, as a message's detail in both languages:
// the full disk, which no test can make without a device, is covered here by its errno.
#include "base/messages_files.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

// A path, the errno its write left, and what is said.
struct ReasonCase {
    const char* what;
    QString path;
    int error;
    BilingualText said;
};

const BilingualText kFailed{QStringLiteral("写深度文件失败!"), QStringLiteral("Can not write the depth data file!")};

TEST(MessagesFiles, AWriteThatFailedSaysWhyAfterItsOwnWords)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Depth.dat"));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(testsupport::writeAll(file, "x") && QDir().mkpath(folder));
    const ReasonCase cases[] = {
        {"full disk", file, ENOSPC,
         {QStringLiteral("写深度文件失败!（磁盘已满）"), QStringLiteral("Can not write the depth data file! (the disk is full)")}},
        {"file-size limit", file, EFBIG,
         {QStringLiteral("写深度文件失败!（超出文件大小限制）"),
          QStringLiteral("Can not write the depth data file! (the file size limit is reached)")}},
        {"a folder, whatever the errno", folder, EISDIR,
         {QStringLiteral("写深度文件失败!（%1不是普通文件）").arg(folder),
          QStringLiteral("Can not write the depth data file! (%1 is not a regular file)").arg(folder)}},
        {"a missing folder", dir.filePath(QStringLiteral("gone/out.txt")), ENOENT,
         {QStringLiteral("写深度文件失败!（%1所在的文件夹不存在）").arg(dir.filePath(QStringLiteral("gone/out.txt"))),
          QStringLiteral("Can not write the depth data file! (the folder of %1 does not exist)")
              .arg(dir.filePath(QStringLiteral("gone/out.txt")))}},
        {"a path through a file", file + QStringLiteral("/out.txt"), ENOTDIR,
         {QStringLiteral("写深度文件失败!（%1/out.txt的路径中有不是文件夹的一项）").arg(file),
          QStringLiteral("Can not write the depth data file! (a part of the path %1/out.txt is not a folder)").arg(file)}},
        {"no reason known", file, 0, kFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WithReason(kFailed, WriteReason(c.path, c.error)), c.said);
    }
}

TEST(MessagesFiles, AReadReasonNamesALinkWithoutItsTargetAndNothingForAMissingFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("w.mft"));
    const QString target = dir.filePath(QStringLiteral("gone.mft"));
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_EQ(ReadReason(link), (BilingualText{QStringLiteral("%1是链接，其目标%2不存在").arg(link, target),
                                               QStringLiteral("%1 is a link to %2, which does not exist").arg(link, target)}));
    EXPECT_FALSE(ReadReason(target).has_value());
}

// One file of a list the clear could not empty: always named, a link with the file
// it leads to, a loop as such, whatever the errno tells.
TEST(MessagesFiles, AFileWriteReasonNamesTheFileAndWhereItsLinkLeads)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Depth.dat"));
    const QString target = dir.filePath(QStringLiteral("ro/DeCode.dat"));
    const QString link = dir.filePath(QStringLiteral("DeCode.dat"));
    const QString loop = dir.filePath(QStringLiteral("a"));
    ASSERT_TRUE(testsupport::writeAll(file, "x") && QDir().mkpath(dir.filePath(QStringLiteral("ro"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("ro/../ro/DeCode.dat"), link));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("b")), loop) && QFile::link(loop, dir.filePath(QStringLiteral("b"))));
    const ReasonCase cases[] = {
        {"full disk", file, ENOSPC, {file + QStringLiteral("：磁盘已满"), file + QStringLiteral(": the disk is full")}},
        {"a link into a folder that may not be written", link, EACCES,
         {QStringLiteral("%1（链接到%2）：只读或没有写入权限").arg(link, target),
          QStringLiteral("%1 (a link to %2): read-only, or no permission to write").arg(link, target)}},
        {"a loop, whatever the errno", loop, EACCES,
         {QStringLiteral("%1是无法跟随的符号链接（链接构成循环或链接层数过多）").arg(loop),
          QStringLiteral("%1 is a symbolic link that cannot be followed (its links form a loop or too long a chain)")
              .arg(loop)}},
        {"a missing folder, as WriteReason says it", dir.filePath(QStringLiteral("gone/out.txt")), ENOENT,
         *WriteReason(dir.filePath(QStringLiteral("gone/out.txt")), ENOENT)},
        {"no reason known", file, 0, {file, file}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FileWriteReason(c.path, c.error), c.said);
    }
    // A library's own words stand where nothing else tells why, and only there.
    const BilingualText driver = BilingualText::ChineseOnly(QStringLiteral("disk I/O error"));
    EXPECT_EQ(FileWriteReason(file, 0, driver),
              (BilingualText{file + QStringLiteral("：disk I/O error"), file + QStringLiteral(": disk I/O error")}));
    EXPECT_EQ(FileWriteReason(file, ENOSPC, driver), cases[0].said);
    EXPECT_EQ(FileWriteReason(loop, 0, driver), cases[2].said);
    // Read, the loop is no link to a missing file either.
    EXPECT_EQ(ReadReason(loop), FileWriteReason(loop, 0));
}

} // namespace
