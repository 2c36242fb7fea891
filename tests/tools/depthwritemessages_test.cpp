// `hxmwd-tool depth` says why the kept records could not be written to Depth.dat,
// after its own "Can not write the depth data file!", in the language asked for:
// a folder or a FIFO at the path, a read-only file, writes past the file-size limit.
#include "../depth/depthfixture.h"
#include "../depth/sidefilecases.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

using depthtest::Spoil;

// Drilled 0.37 m from 1000 m, then the hole depth typed: the kept records are flushed.
const QByteArray kDrilled = "hole 1000\nbit 1000\noverride 1\n10000\t2500\n10000\t2500\n9978\t2500\n9956\t2500\n"
                            "9934\t2500\n9912\t2500\noverride 2\n9912\t2500\nhole 1000\n";

TEST(ToolDepthWrite, SaysWhyDepthDatCouldNotBeWrittenInEachLanguage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("root"));
    const QString job = root + QStringLiteral("/Data/job.dat");
    const QString depth = root + QStringLiteral("/com_dat/Depth.dat");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Data")) && QDir().mkpath(root + QStringLiteral("/com_dat")));
    ASSERT_TRUE(testsupport::writeAll(job, QByteArray(0x8000, '\0')));
    ASSERT_TRUE(depthtest::SaveExampleSetupIn(root, job));

    const auto readOnly = [&] {
        return depthtest::SpoilFile(depth, Spoil::Missing, dir.path()) && testsupport::writeAll(depth, {}) &&
               QFile::setPermissions(depth, QFileDevice::ReadOwner);
    };
    // Depth.dat a record short of the first 512 bytes.
    const auto nearlyFull = [&] {
        std::vector<DepthData> old(512 / DepthRecords::kRecordSize - 1, DepthData{{}, 990.0f, 0.0f, 1});
        return depthtest::SpoilFile(depth, Spoil::Missing, dir.path()) && DepthRecords::Rewrite(depth, old).ok;
    };
    const BilingualText notRegular{QStringLiteral("写深度文件失败!（%1不是普通文件）").arg(depth),
                                   QStringLiteral("Can not write the depth data file! (%1 is not a regular file)").arg(depth)};
    const struct {
        const char* what;
        std::function<bool()> arrange;
        QStringList startedBy; // a program that starts the tool as the case needs
        BilingualText said;
    } cases[] = {
        {"a folder", [&] { return depthtest::SpoilFile(depth, Spoil::Folder, dir.path()); }, {}, notRegular},
        {"a FIFO", [&] { return depthtest::SpoilFile(depth, Spoil::Fifo, dir.path()); }, {}, notRegular},
        // Without root's override of file modes.
        {"read-only", readOnly,
         ::geteuid() == 0 ? QStringList{QStringLiteral("setpriv"), QStringLiteral("--bounding-set"),
                                        QStringLiteral("-dac_override,-dac_read_search"), QStringLiteral("--")}
                          : QStringList{},
         NotWritableFileText(depth)},
        // Room for the snapshot that notes the records first (under 512 bytes), not
        // for Depth.dat grown past it; SIGXFSZ ignored as the program ignores it.
        {"past the file-size limit", [&] { return nearlyFull(); },
         {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 1; exec \"$@\""),
          QStringLiteral("sh")},
         {QStringLiteral("写深度文件失败!（超出文件大小限制）"),
          QStringLiteral("Can not write the depth data file! (the file size limit is reached)")}},
    };
    for (const auto& c : cases)
        for (const int language : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.what << ", language " << language);
            ASSERT_TRUE(c.arrange());
            const QByteArray before = QFileInfo(depth).isFile() ? testsupport::readAll(depth) : QByteArray();
            const QStringList args{QStringLiteral("depth"), QStringLiteral("--root"), root, QStringLiteral("--job"), job,
                                   QStringLiteral("--lang"), QString::number(language)};
            // Set up by a program that starts the tool, not in the forked child, which
            // the sanitizers' interception does not live through.
            QStringList command = c.startedBy;
            command << QStringLiteral(HXMWD_TOOL_PATH) << args;
            const auto r = testsupport::runProgram(command.takeFirst(), command, {}, kDrilled, 60000);
            EXPECT_EQ(r.exitCode, 0) << r.err.constData();
            // Why, then that the records are kept and when they go.
            const BilingualText kept{
                QStringLiteral("深度记录未写入深度文件，仍保留，将在下次读数或校正时写入。"),
                QStringLiteral(" No depth record was written to the depth data file; they are kept and will be written "
                               "at the next reading or correction.")};
            const QString said = QStringLiteral("MSG\t%1\terror\t%2%3\n")
                                     .arg(language == 0 ? QStringLiteral("zh") : QStringLiteral("en"),
                                          c.said.For(language), kept.For(language));
            EXPECT_TRUE(QString::fromUtf8(r.err).contains(said)) << r.err.constData();
            EXPECT_TRUE(!QFileInfo(depth).isFile() || testsupport::readAll(depth) == before);
        }
}

} // namespace
