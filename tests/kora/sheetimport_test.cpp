// The read every import of a sheet goes through, on text sheets it must not
// read: refused before reading, in bounded memory, in each language.
#include "../store/memorylimit.h"
#include "base/binaryfile.h"
#include "kora/sheetimport.h"
#include "store/recordfile.h"
#include "store/spreadsheetcell.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{

TEST(SheetImport, TextSheetsTooLargeOrNoFileAreRefusedUnread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString big = dir.filePath(QStringLiteral("depth.csv"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64{2} << 30)); // sparse: costs no disk
    }
    const QString fifo = dir.filePath(QStringLiteral("depth.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("depth.dat"));
    ASSERT_TRUE(QDir().mkpath(folder));

    const struct {
        QString file;
        BilingualText message;
    } cases[] = {
        {big, TooLargeStatus(big, qint64{2} << 30, static_cast<qint64>(kSheetMaxTextBytes)).message},
        {fifo, NotRegularFileText(fifo)},
        {folder, NotRegularFileText(folder)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QByteArray said = testsupport::runInChild(
            [] { LimitMemoryToMore(256u << 20); },
            [&] {
                int rows = 0;
                const SheetReadResult read =
                    ReadWorkbook(c.file, QStringLiteral(","), [&](const QStringList&) {
                        ++rows;
                        return true;
                    });
                if (read.opened || rows > 0)
                    return QByteArray("read");
                return (read.message.zh + QLatin1Char('\n') + read.message.en).toUtf8();
            });
        EXPECT_EQ(QString::fromUtf8(said), c.message.zh + QLatin1Char('\n') + c.message.en);
        EXPECT_FALSE(QFile::exists(c.file + QStringLiteral(".bak")));
    }
    EXPECT_EQ(QFileInfo(big).size(), qint64{2} << 30) << "left as it was";
}

// Only a text sheet larger than any sheet is refused in place; a workbook of any
// size, whose pictures may make it so, is read on a worker as every other sheet.
TEST(SheetImport, OnlyATextSheetTooLargeForAnySheetIsReadInPlace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const qint64 over = static_cast<qint64>(kSheetMaxTextBytes) + 1;
    const struct {
        const char* name;
        qint64 bytes;
        bool inPlace;
    } cases[] = {
        {"depth.csv", over, true}, {"depth.xlsx", over, false}, {"DEPTH.XLS", over, false},
        {"depth.csv", 4096, false}, {"depth.xlsx", 4096, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(c.bytes)); // sparse: costs no disk
        f.close();
        EXPECT_EQ(ReadSheetInPlace(path), c.inPlace);
    }
}

} // namespace
