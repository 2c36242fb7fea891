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
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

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
    const auto sizeLimit = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
    };
    const BilingualText notRegular{QStringLiteral("写深度文件失败!（%1不是普通文件）").arg(depth),
                                   QStringLiteral("Can not write the depth data file! (%1 is not a regular file)").arg(depth)};
    const struct {
        const char* what;
        std::function<bool()> arrange;
        std::function<void()> child;
        BilingualText said;
    } cases[] = {
        {"a folder", [&] { return depthtest::SpoilFile(depth, Spoil::Folder, dir.path()); }, {}, notRegular},
        {"a FIFO", [&] { return depthtest::SpoilFile(depth, Spoil::Fifo, dir.path()); }, {}, notRegular},
        {"read-only", readOnly, testsupport::withoutFileModeOverride, NotWritableFileText(depth)},
        {"past the file-size limit", [&] { return depthtest::SpoilFile(depth, Spoil::Missing, dir.path()); }, sizeLimit,
         {QStringLiteral("写深度文件失败!（超出文件大小限制）"),
          QStringLiteral("Can not write the depth data file! (the file size limit is reached)")}},
    };
    for (const auto& c : cases)
        for (const int language : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.what << ", language " << language);
            ASSERT_TRUE(c.arrange());
            const auto r = testsupport::runProgram(
                QStringLiteral(HXMWD_TOOL_PATH),
                {QStringLiteral("depth"), QStringLiteral("--root"), root, QStringLiteral("--job"), job,
                 QStringLiteral("--lang"), QString::number(language)},
                {}, kDrilled, 60000, c.child);
            EXPECT_EQ(r.exitCode, 0) << r.err.constData();
            const QString said = QStringLiteral("MSG\t%1\tinfo\t%2\n")
                                     .arg(language == 0 ? QStringLiteral("zh") : QStringLiteral("en"), c.said.For(language));
            EXPECT_TRUE(QString::fromUtf8(r.err).contains(said)) << r.err.constData();
            EXPECT_FALSE(QFileInfo(depth).isFile() && QFileInfo(depth).size() > 0);
        }
}

} // namespace
