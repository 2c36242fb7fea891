// A write through a symbolic link lands on the file the link names, whether that
// file is there or not; the link stays. A link that cannot be followed (a loop)
// is refused, naming it and why, and nothing is written: a rename over its name
// once put a regular file in the link's place. Every link is made in the test's
// own folder.
#include "base/binaryfile.h"
#include "base/linkpath.h"
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "store/spreadsheet.h"
#include "store/storefiles.h"
#include "linkfiles.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using testsupport::readAll;
using testsupport::writeAll;

namespace {

using testsupport::linkText;
using testsupport::makeLink;

TEST(ResolveWritePath, FollowsEveryLinkToTheFileItNamesAndRefusesALoop)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto at = [&](const char* name) { return dir.filePath(QString::fromUtf8(name)); };
    ASSERT_TRUE(QDir().mkpath(at("sub")));
    ASSERT_TRUE(writeAll(at("plain.dat"), "x"));
    ASSERT_TRUE(makeLink(at("plain.dat"), at("present.dat")));
    ASSERT_TRUE(makeLink(at("gone.dat"), at("dangling.dat")));
    ASSERT_TRUE(makeLink(at("dangling.dat"), at("chain2.dat")));
    ASSERT_TRUE(makeLink(at("chain2.dat"), at("chain3.dat")));
    // Relative links are read from the folder that holds them, not from the working folder.
    ASSERT_TRUE(makeLink(QStringLiteral("../rel-target.dat"), at("sub/relative.dat")));
    ASSERT_TRUE(makeLink(QStringLiteral("sub/relative.dat"), at("to-relative.dat")));
    ASSERT_TRUE(makeLink(at("loop-b.dat"), at("loop-a.dat")));
    ASSERT_TRUE(makeLink(at("loop-a.dat"), at("loop-b.dat")));
    ASSERT_TRUE(makeLink(at("self.dat"), at("self.dat")));
    ASSERT_TRUE(makeLink(at("loop-a.dat"), at("into-loop.dat")));

    const struct {
        const char* name;
        const char* path;
        const char* file; // nullptr: refused
    } cases[] = {
        {"plain file", "plain.dat", "plain.dat"},
        {"no file", "none.dat", "none.dat"},
        {"link to a present file", "present.dat", "plain.dat"},
        {"dangling link", "dangling.dat", "gone.dat"},
        {"chain of links to nothing", "chain3.dat", "gone.dat"},
        {"relative link", "sub/relative.dat", "rel-target.dat"},
        {"link to a relative link", "to-relative.dat", "rel-target.dat"},
        {"loop of two", "loop-a.dat", nullptr},
        {"link to itself", "self.dat", nullptr},
        {"link into a loop", "into-loop.dat", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = at(c.path);
        const WritePath w = ResolveWritePath(path);
        if (c.file) {
            EXPECT_EQ(QFileInfo(w.file).canonicalPath(), QFileInfo(at(c.file)).canonicalPath());
            EXPECT_EQ(QFileInfo(w.file).fileName(), QString::fromUtf8(c.file));
            EXPECT_FALSE(w.refused);
            EXPECT_FALSE(UnfollowableLinkReadText(path));
        } else {
            EXPECT_TRUE(w.file.isEmpty());
            ASSERT_TRUE(w.refused);
            EXPECT_EQ(w.refused->en, path + QStringLiteral(" is a symbolic link that cannot be followed (its links "
                                                           "form a loop or too long a chain); nothing was written!"));
            EXPECT_TRUE(w.refused->zh.startsWith(path + QStringLiteral("是无法跟随的符号链接")));
            // A reader says the same of it, never "can not find".
            ASSERT_TRUE(UnreadableFileText(path));
            EXPECT_EQ(UnreadableFileText(path)->en,
                      path + QStringLiteral(" is a symbolic link that cannot be followed (its links form a loop or "
                                            "too long a chain)!"));
        }
    }
    // A chain one link longer than the kernel follows is refused as a loop is.
    QString next = at("gone.dat");
    for (int i = 0; i <= 40; ++i) {
        const QString link = at("long") + QString::number(i);
        ASSERT_TRUE(makeLink(next, link));
        next = link;
    }
    EXPECT_TRUE(ResolveWritePath(next).refused);
    EXPECT_FALSE(ResolveWritePath(at("long39")).refused);
}

// Every writer through a link to nothing makes the file it names and keeps the link;
// through a loop it writes nothing, leaves the loop, and the stores say why.
TEST(WriteThroughLinks, EveryWriterWritesThroughALinkToNothingAndRefusesALoop)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<std::uint8_t> bytes(48, 0x5A);
    const StoreStatus cannot = StoreStatus::Fail(QStringLiteral("不能打开"), QStringLiteral("cannot open"));
    const StoreStatus failed = StoreStatus::Fail(QStringLiteral("写入失败"), QStringLiteral("write failed"));
    const QString link = dir.filePath(QStringLiteral("store.dat"));
    const QString target = dir.filePath(QStringLiteral("elsewhere/target.dat"));
    const QString other = dir.filePath(QStringLiteral("other.dat"));
    const std::span<const std::uint8_t> span(bytes);
    // What each writer leaves at the target through a link to nothing; -1: nothing (it needs a file there).
    const struct {
        const char* name;
        std::function<StoreStatus()> write;
        qint64 size;
    } writers[] = {
        {"whole-file save", [&] { return SaveFileAtomic(link, span) ? StoreStatus::Ok() : cannot; }, 48},
        {"append", [&] { return AppendToFile(link, span) ? StoreStatus::Ok() : cannot; }, 48},
        {"store whole-file save", [&] { return StoreFiles::Rewrite(link, bytes, cannot); }, 48},
        {"store append", [&] { return StoreFiles::Append(link, bytes, cannot, failed, 24); }, 48},
        {"store section write", [&] { return StoreFiles::WriteSection(link, 8, bytes, cannot, failed); }, -1},
        {"text sheet commit",
         [&] {
             CSpreadSheet sheet(link, QStringLiteral("Sheet1"), false);
             sheet.AddHeaders({QStringLiteral("a")});
             return sheet.GetCommitMessage(1).isEmpty() ? StoreStatus::Ok()
                                                        : StoreStatus::Fail(sheet.GetCommitMessage(0),
                                                                            sheet.GetCommitMessage(1));
         },
         5},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        QFile::remove(link);
        QDir(dir.filePath(QStringLiteral("elsewhere"))).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("elsewhere"))));
        ASSERT_TRUE(makeLink(target, link));
        const StoreStatus status = w.write();
        EXPECT_EQ(status.ok, w.size >= 0) << status.message.en.toStdString();
        EXPECT_EQ(linkText(link), target);
        EXPECT_EQ(QFileInfo(target).exists(), w.size >= 0);
        if (w.size >= 0) {
            EXPECT_EQ(QFileInfo(target).size(), w.size);
        }
        // Nothing was left beside the link or the target.
        EXPECT_EQ(QDir(dir.filePath(QStringLiteral("elsewhere"))).entryList(QDir::AllEntries | QDir::Hidden
                                                                             | QDir::NoDotAndDotDot)
                      .size(),
                  w.size >= 0 ? 1 : 0);

        // The same link a loop: refused with the link named, nothing made.
        ASSERT_TRUE(QFile::remove(link));
        ASSERT_TRUE(makeLink(other, link));
        ASSERT_TRUE(makeLink(link, other));
        const StoreStatus loop = w.write();
        EXPECT_FALSE(loop.ok);
        // The stores and the sheet say why; the plain file steps only fail.
        if (std::string(w.name).starts_with("store") || std::string(w.name).starts_with("text sheet")) {
            EXPECT_EQ(loop.message.en, link + QStringLiteral(" is a symbolic link that cannot be followed (its links "
                                                             "form a loop or too long a chain); nothing was written!"));
        }
        EXPECT_EQ(linkText(link), other);
        EXPECT_EQ(linkText(other), link);
        ASSERT_TRUE(QFile::remove(other));
    }

    // A workbook's commit renames its temporary over the file the link names.
    const QString book = dir.filePath(QStringLiteral("book.xlsx"));
    const QString bookTarget = dir.filePath(QStringLiteral("elsewhere/book.xlsx"));
    ASSERT_TRUE(makeLink(bookTarget, book));
    {
        CSpreadSheet sheet(book, QStringLiteral("Sheet1"), false);
        EXPECT_TRUE(sheet.AddHeaders({QStringLiteral("a")}));
        EXPECT_TRUE(sheet.GetCommitMessage(1).isEmpty()) << sheet.GetCommitMessage(1).toStdString();
    }
    EXPECT_EQ(linkText(book), bookTarget);
    EXPECT_TRUE(readAll(bookTarget).startsWith("PK"));
}

} // namespace
