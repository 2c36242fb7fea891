// The depth import of the gamma history manager, given a 2 GiB text sheet by a
// typed name: refused at once in the window's language, without the file ever
// being held in memory, and Depth.dat left as it was.
#include "store/depthrecords.h"
#include "store/recordfile.h"
#include "store/spreadsheetcell.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <vector>

namespace
{

TEST(SheetSizeScript, TheDepthImportRefusesATextSheetTooLargeInEachLanguage)
{
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        // Each language's run is a first start with its own settings.
        testsupport::ProgramRun run;
        ASSERT_TRUE(run.isValid());
        const QString big = run.path("depth.csv");
        {
            QFile f(big);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64{2} << 30)); // sparse: costs no disk
        }
        const BilingualText refusal =
            TooLargeStatus(big, qint64{2} << 30, static_cast<qint64>(kSheetMaxTextBytes)).message;
        const QString root = run.path("root");
        const QString depth = root + QStringLiteral("/com_dat/Depth.dat");
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/com_dat")));
        DepthData d;
        d.Depth = 1000.5f;
        const std::vector<DepthData> records{d};
        ASSERT_TRUE(DepthRecords::Rewrite(depth, records).ok);
        const QByteArray before = testsupport::readAll(depth);
        const auto r = run.runScript(
            QStringLiteral("command 32962\n"
                           "waitfor CGAMMAHISTODATA\n"
                           "click CGAMMAHISTODATA 1068\n"
                           "close CGAMMAHISTODATA\n"
                           "quit\n"),
            {QStringLiteral("HXMWD_FILE_DIALOG=") + run.path("job.dat") + QLatin1Char(',') + big,
             QStringLiteral("HXMWD_ANSWERS=no")},
            QString::number(language), root);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(refusal.For(language))) << r.err.toStdString();
        EXPECT_EQ(testsupport::readAll(depth), before);
        EXPECT_FALSE(QFile::exists(big + QStringLiteral(".bak")));
    }
    // Only the program ran as a child of this test: its peak is the largest.
    rusage children{};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &children), 0);
    EXPECT_LT(children.ru_maxrss, 512L << 10) << "KiB at the peak";
}

} // namespace
