// The decoded-record export, through the program in both languages: an export that
// cannot be written says "Write file abnormal!" and why (a folder or a FIFO at the
// path, a read-only file), and leaves what is there as it was.
#include "../../depth/sidefilecases.h"
#include "../decodedfixture.h"
#include "messagelines.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace
{

using depthtest::Spoil;

// Splits the run's standard error into message lines with testsupport::messageLines; the checks
// below count how many of those lines contain the expected text.
QStringList Messages(const testsupport::ProcessResult& r)
{
    return testsupport::messageLines(r.err);
}

TEST(DecodedExportMessages, AnExportThatCannotBeWrittenSaysWhy)
{
    testsupport::ProgramRun run;
    // The log gets one record in root/com_dat/DeCode.dat before any run, so the viewer always has
    // a row to export.
    ASSERT_TRUE(run.isValid() && QDir().mkpath(run.path("root/com_dat")));
    ASSERT_TRUE(DecodeLog::Append(run.path("root/com_dat/DeCode.dat"),
                                  Decoded("2012-05-06 08:09:10", "温度", 85.26, 0.0, 0.5)));
    const QString out = run.path("decoded.txt");
    // A folder and a FIFO give the same words, since each leaves something at the path that is not
    // a regular file; both texts name the full output path.
    const BilingualText notRegular{QStringLiteral("写入文件异常!（%1不是普通文件）").arg(out),
                                   QStringLiteral("Write file abnormal! (%1 is not a regular file)").arg(out)};
    const struct {
        const char* what;
        Spoil spoil;
        BilingualText said;
    } cases[] = {
        {"a folder", Spoil::Folder, notRegular},
        {"a FIFO", Spoil::Fifo, notRegular},
        {"read-only", Spoil::Unreadable,
         {QStringLiteral("写入文件异常!（%1只读或没有写入权限）").arg(out),
          QStringLiteral("Write file abnormal! (%1 is read-only, or may not be written)").arg(out)}},
    };
    // Three spoils in languages 0 and 1 make six runs; SpoilFile is called before each one, so
    // every run meets the spoiled path afresh.
    for (const auto& c : cases)
        for (const int language : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.what << ", language " << language);
            ASSERT_TRUE(depthtest::SpoilFile(out, c.spoil, run.path("")));
            const auto r = run.runScript(QStringLiteral("command 32895\n"
                                                        "waitfor DeCodeDataRecord\n"
                                                        "click DeCodeDataRecord 1157\n"
                                                        "close DeCodeDataRecord\n"
                                                        "quit\n"),
                                         {QStringLiteral("HXMWD_FILE_DIALOG=") + run.path("job.dat") +
                                              QLatin1Char(',') + out,
                                          QStringLiteral("HXMWD_ANSWERS=no")},
                                         QString::number(language), {}, 120000,
                                         testsupport::withoutFileModeOverride);
            // A failed export is reported, and the program still runs the rest of the script and
            // exits with 0.
            ASSERT_EQ(r.exitCode, 0) << r.err.constData();
            // filter keeps the lines that contain the text, so requiring exactly one catches both
            // a missing report and a repeated one.
            EXPECT_TRUE(Messages(r).filter(c.said.For(language)).size() == 1) << r.err.constData();
            EXPECT_EQ(QFileInfo(out).isFile(), !depthtest::NotRegular(c.spoil));
            if (c.spoil == Spoil::Unreadable) {
                // The read-only file must still be 48 bytes after the run, so the export wrote
                // nothing into it.
                EXPECT_EQ(QFileInfo(out).size(), 48);
            }
        }
}

} // namespace
