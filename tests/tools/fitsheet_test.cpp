// hxmwd-tool fit on a text sheet it must not read: refused at once, in English
// as the tool speaks, without the file ever being held in memory.
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{

TEST(ToolFit, ATextSheetTooLargeOrNoFileIsRefusedUnread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString big = dir.filePath(QStringLiteral("points.csv"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64{2} << 30)); // sparse: costs no disk
    }
    const QString fifo = dir.filePath(QStringLiteral("points.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const struct {
        QString file;
        QString said;
    } cases[] = {
        {big,
         big + QStringLiteral(" holds 2147483648 bytes, more than the 536870912 bytes this file can hold; it "
                              "was not read!")},
        {fifo, fifo + QStringLiteral(" is not a regular file!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const auto r = testsupport::runTool({QStringLiteral("fit"), c.file});
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(c.said)) << r.err.toStdString();
    }
    // Only the tool ran as a child of this test: its peak is the largest.
    rusage children{};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &children), 0);
    EXPECT_LT(children.ru_maxrss, 256L << 10) << "KiB at the peak";
}

} // namespace
