// The file steps the stores share: a file that is there but may not be written
// is said to be so, by name; only a file that is not there is said to be missing.
#include "base/binaryfile.h"
#include "store/storefiles.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

const StoreStatus kMissing = StoreStatus::Fail(QStringLiteral("找不到"), QStringLiteral("missing"));
const StoreStatus kWriteError = StoreStatus::Fail(QStringLiteral("写文件异常！"), QStringLiteral("write error"));
const std::vector<std::uint8_t> kBytes(64, 0x5A);

using Writer = std::function<StoreStatus(const QString&)>;

// The English text `write` gives for `path` ("ok" when it wrote), from a child
// process that root's override of file modes does not reach.
QString EnglishFromChild(const Writer& write, const QString& path)
{
    return QString::fromUtf8(testsupport::runInChild(testsupport::withoutFileModeOverride, [&] {
        const StoreStatus status = write(path);
        return status.ok ? QByteArray("ok") : status.message.en.toUtf8();
    }));
}

TEST(StoreFiles, AFileThatMayNotBeWrittenIsSaidSoAndOnlyAMissingOneIsMissing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* what;
        Writer write;
        const char* missingText; // for a file whose folder is not there; null: it is made
    } cases[] = {
        {"section",
         [](const QString& path) { return StoreFiles::WriteSection(path, 16, kBytes, kMissing, kWriteError); },
         "missing"},
        {"append", [](const QString& path) { return StoreFiles::Append(path, kBytes, kMissing, kWriteError); },
         nullptr},
        {"rewrite", [](const QString& path) { return StoreFiles::Rewrite(path, kBytes, kMissing); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString readOnly = dir.filePath(QStringLiteral("%1.dat").arg(QLatin1String(c.what)));
        const QByteArray held(128, 'h');
        ASSERT_TRUE(testsupport::writeAll(readOnly, held));
        ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadOther));
        EXPECT_EQ(EnglishFromChild(c.write, readOnly), NotWritableFileText(readOnly).en);
        EXPECT_EQ(testsupport::readAll(readOnly), held);
        // A section is written only into a file that is there; the others make it.
        const QString missing = dir.filePath(QStringLiteral("gone/%1.dat").arg(QLatin1String(c.what)));
        EXPECT_EQ(EnglishFromChild(c.write, missing), QLatin1String(c.missingText ? c.missingText : "ok"));
    }
}

} // namespace
