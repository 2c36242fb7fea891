// The depth import of the gamma history manager given a large text sheet, in the
// program and in each language: the sheet is read aside, the window answering
// with its buttons held and the bar showing how far the read got; closing the
// window stops the read and changes nothing, and a read left to end replaces
// Depth.dat. The sheet is only read: nothing is written beside it.
#include "base/gbk.h"
#include "gamma/gammahistmanager.h"
#include "store/depthrecords.h"
#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace
{

constexpr int kRows = 600000; // about 40 MB of text: far more than is read in place

struct Language {
    int number;
    const char* separator; // a text sheet's cells are joined by the sheet's name
    const char* button;
    const char* done;
};
const Language kLanguages[] = {{0, "井深数据", "井深数据导入", "MSG\tzh\tinfo\t导入更新成功！"},
                               {1, "Depth_Data", "Import Depth Data", "MSG\ten\tinfo\tImport success!"}};

const QDateTime kStart(QDate(2024, 3, 1), QTime(10, 0));

// The heading row, then kRows records a second apart, 1 mm deeper each.
QByteArray DepthSheet(const Language& language)
{
    const std::vector<std::uint8_t> gbk = ToGbk(QString::fromUtf8(language.separator));
    const QByteArray sep(reinterpret_cast<const char*>(gbk.data()), static_cast<qsizetype>(gbk.size()));
    QByteArray text = "Time" + sep + "MD" + sep + "TVD" + sep + "Status\n";
    text.reserve(kRows * 64);
    for (int i = 0; i < kRows; ++i)
        text += kStart.addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() + sep +
                QByteArray::number(1000.0 + i * 0.001, 'f', 3) + sep + "0.000" + sep + "1\n";
    return text;
}

// A first start on a root whose Depth.dat holds three records of the day before,
// the import of `sheet` clicked and the button dumped, then `steps`.
struct ImportRun {
    testsupport::ProgramRun run;
    QByteArray before; // Depth.dat before the run
    testsupport::ProcessResult result;

    QString Depth() const { return run.path("root/com_dat/Depth.dat"); }
    QString Go(const Language& language, const QString& sheet, const QString& steps)
    {
        EXPECT_TRUE(QDir().mkpath(run.path("root/com_dat")));
        DepthData kept;
        kept.Time = KoraDateTime::FromQDateTime(kStart.addDays(-1));
        kept.Depth = 500.5f;
        EXPECT_TRUE(DepthRecords::Rewrite(Depth(), std::vector<DepthData>{kept, kept, kept}).ok);
        before = testsupport::readAll(Depth());
        result = run.runScript(
            QStringLiteral("command 32962\n"
                           "waitfor CGAMMAHISTODATA\n"
                           "click CGAMMAHISTODATA 1068\n"
                           "dump CGAMMAHISTODATA 1068\n") +
                steps + QStringLiteral("quit\n"),
            {QStringLiteral("HXMWD_FILE_DIALOG=") + run.path("job.dat") + QLatin1Char(',') + sheet,
             QStringLiteral("HXMWD_ANSWERS=no")},
            QString::number(language.number), run.path("root"));
        return QString::fromUtf8(result.err);
    }
};

TEST(SheetImportAside, ALargeTextSheetIsReadAsideAndClosingTheWindowStopsIt)
{
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.number);
        QTemporaryDir sheets;
        ASSERT_TRUE(sheets.isValid());
        const QString sheet = sheets.filePath(QStringLiteral("depth.csv"));
        ASSERT_TRUE(testsupport::writeAll(sheet, DepthSheet(language)));
        const QString held = QString::fromUtf8(language.button) + QStringLiteral("\t0\t0");
        const QString free = QString::fromUtf8(language.button) + QStringLiteral("\t1\t0");

        // Closed while the sheet is read: the read is dropped, Depth.dat is as it was.
        ImportRun closed;
        QString err = closed.Go(language, sheet, QStringLiteral("close CGAMMAHISTODATA\nwait 3000\n"));
        ASSERT_EQ(closed.result.exitCode, 0) << err.toStdString();
        QStringList dumps = testsupport::scriptDumps(closed.result);
        ASSERT_EQ(dumps.size(), 1) << closed.result.out.constData();
        EXPECT_EQ(dumps[0], held);
        EXPECT_FALSE(err.contains(QString::fromUtf8(language.done))) << err.toStdString();
        EXPECT_EQ(testsupport::readAll(closed.Depth()), closed.before);

        // Left to end: the buttons come back (waited for), the bar is full and the sheet's records replace Depth.dat.
        ImportRun ended;
        err = ended.Go(
            language, sheet,
            QStringLiteral("waitdump CGAMMAHISTODATA 1068 120000 %1\ndump CGAMMAHISTODATA 1062\n").arg(free));
        ASSERT_EQ(ended.result.exitCode, 0) << err.toStdString();
        dumps = testsupport::scriptDumps(ended.result);
        ASSERT_EQ(dumps.size(), 2) << ended.result.out.constData();
        EXPECT_EQ(dumps[0], held);
        EXPECT_EQ(dumps[1], QString::number(CGammaHistManager::kProgressRange));
        EXPECT_TRUE(err.contains(QString::fromUtf8(language.done))) << err.toStdString();
        std::vector<DepthData> records;
        ASSERT_TRUE(DepthRecords::Load(ended.Depth(), records).ok);
        ASSERT_EQ(records.size(), static_cast<std::size_t>(kRows));
        for (const int i : {0, kRows / 2, kRows - 1}) {
            EXPECT_FLOAT_EQ(records[static_cast<std::size_t>(i)].Depth,
                            static_cast<float>(1000.0 + i * 0.001))
                << i;
            EXPECT_EQ(records[static_cast<std::size_t>(i)].Time.Format("%Y-%m-%d %H:%M:%S"),
                      kStart.addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                << i;
        }
        // Only read: nothing was written beside the sheet.
        EXPECT_EQ(QDir(sheets.path()).entryList(QDir::Files), QStringList{QStringLiteral("depth.csv")});
    }
}

} // namespace
