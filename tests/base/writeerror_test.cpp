// Why a write failed is said in the window's language for every errno a file write
// can meet; only an errno without words of its own falls back to the system's.
#include "base/binaryfile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

TEST(WriteErrorText, EachErrnoAFileWriteMeetsHasWordsInBothLanguages)
{
    const struct {
        int error;
        const char* zh;
        const char* en;
    } cases[] = {
        {ENOSPC, "磁盘已满", "the disk is full"},
        {EDQUOT, "超出磁盘配额", "the disk quota is used up"},
        {EFBIG, "超出文件大小限制", "the file size limit is reached"},
        {EACCES, "只读或没有写入权限", "read-only, or no permission to write"},
        {EPERM, "只读或没有写入权限", "read-only, or no permission to write"},
        {EROFS, "文件系统只读", "the file system is read-only"},
        {EIO, "磁盘读写错误", "an input/output error of the disk"},
        {ENOMEM, "内存不足", "out of memory"},
        {EMFILE, "打开的文件过多", "too many open files"},
        {ENFILE, "打开的文件过多", "too many open files"},
        {ENAMETOOLONG, "文件名过长", "the file name is too long"},
        {ELOOP, "符号链接层数过多", "too many levels of symbolic links"},
        {ENOENT, "文件或文件夹不存在", "no such file or folder"},
        {ENOTDIR, "路径中有不是文件夹的一项", "a part of the path is not a folder"},
        {EISDIR, "是文件夹", "it is a folder"},
        {EEXIST, "文件已存在", "the file exists already"},
        {EXDEV, "不能跨文件系统改名", "a rename cannot cross file systems"},
        {EBUSY, "文件正被占用", "the file is busy"},
        {ETXTBSY, "文件是正在运行的程序", "the file is a program that is running"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        const std::optional<BilingualText> text = WriteErrorText(c.error);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->zh.toStdString(), c.zh);
        EXPECT_EQ(text->en.toStdString(), c.en);
    }
    EXPECT_FALSE(WriteErrorText(0));
    // Anything else: the system's words and the number, the same in both.
    const std::optional<BilingualText> other = WriteErrorText(EPROTO);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->zh, other->en);
    EXPECT_TRUE(other->en.contains(QString::number(EPROTO)));
}
