// The 40-byte disk form of the gamma history records and the history file's
// reader and writers.
#include "testsupport.h"
#include "gamma/gammahistfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::readAll;
using testsupport::toHex;
using testsupport::writeAll;

GammaData Known()
{
    GammaData g;
    g.Validate = 1;
    g.Time = {40179.5, 0}; // 2010-01-01 12:00
    g.Depth = 1.5f;
    g.TVD = -2.0f;
    g.State = 3;
    g.Cnt = 100.0f;
    g.API = 0.25f;
    g.Sample = 16;
    return g;
}

TEST(GammaHistFile, KnownRecordIsLaidOutFieldByFieldLittleEndian)
{
    // validity | double time at 4 | status | MD | TVD | state | CPS | API | interval
    EXPECT_EQ(toHex(GammaHistFile::Encode(Known())),
              toHex({0x01, 0, 0, 0, 0, 0, 0, 0, 0x70, 0x9e, 0xe3, 0x40, 0, 0, 0, 0, 0, 0, 0xc0, 0x3f, 0, 0, 0, 0xc0,
                     3, 0, 0, 0, 0, 0, 0xc8, 0x42, 0, 0, 0x80, 0x3e, 16, 0, 0, 0}));
}

TEST(GammaHistFile, ParseTakesWholeRecordsWithTvdZeroAndCountsTheRest)
{
    const GammaData g = Known();
    std::vector<std::uint8_t> bytes = GammaHistFile::Encode(std::vector<GammaData>{g, g});
    bytes.push_back(7);
    std::vector<GammaData> out;
    EXPECT_EQ(GammaHistFile::Parse(bytes, out), 1u);
    ASSERT_EQ(out.size(), 2u);
    GammaData expected = g;
    expected.TVD = 0.0f;
    EXPECT_EQ(GammaHistFile::Encode(out[1]), GammaHistFile::Encode(expected));
}

class HistFileTest : public ::testing::Test {
protected:
    QString Path() const { return m_dir.filePath(QStringLiteral("GammaHistData.dat")); }
    QTemporaryDir m_dir;
};

TEST_F(HistFileTest, A41ByteFileLoadsOneRecordAndSaysOnceWhatItIgnored)
{
    ASSERT_TRUE(writeAll(Path(), QByteArray(41, '\1')));
    std::vector<GammaData> out;
    const StoreStatus s = GammaHistFile::Load(Path(), out);
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_TRUE(s.notice.en.contains(QStringLiteral("last 1 bytes")));
}

TEST_F(HistFileTest, MissingFileGivesItsMessageAndLeavesTheVectorAlone)
{
    std::vector<GammaData> out{Known()};
    const StoreStatus s = GammaHistFile::Load(Path(), out);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.message.zh, QStringLiteral("没有找到gamma历史数据文件"));
    EXPECT_EQ(s.message.en, QStringLiteral("Do not found the Gamma history records file!"));
    EXPECT_EQ(out.size(), 1u);
}

TEST_F(HistFileTest, ReplaceWritesExactlyTheRecordsWhateverTheFileHeld)
{
    ASSERT_TRUE(writeAll(Path(), QByteArray(1000, 'x')));
    const std::vector<GammaData> records{Known(), Known()};
    ASSERT_TRUE(GammaHistFile::Replace(Path(), records).ok);
    const QByteArray bytes = readAll(Path());
    EXPECT_EQ(bytes.size(), 80);
    EXPECT_EQ(toHex(std::vector<std::uint8_t>(bytes.begin(), bytes.end())), toHex(GammaHistFile::Encode(records)));
}

TEST_F(HistFileTest, ReplaceThatCannotWriteSaysSo)
{
    const QString inMissingFolder = m_dir.filePath(QStringLiteral("no/such/GammaHistData.dat"));
    const StoreStatus s = GammaHistFile::Replace(inMissingFolder, std::vector<GammaData>{Known()});
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(s.HasMessage());
}

TEST_F(HistFileTest, AppendAddsToAnExistingFileAndCreatesNone)
{
    const std::vector<GammaData> one{Known()};
    EXPECT_FALSE(GammaHistFile::Append(Path(), one).ok);
    EXPECT_FALSE(QFile::exists(Path()));
    ASSERT_TRUE(writeAll(Path(), {}));
    ASSERT_TRUE(GammaHistFile::Append(Path(), one).ok);
    ASSERT_TRUE(GammaHistFile::Append(Path(), one).ok);
    EXPECT_EQ(readAll(Path()).size(), 80);
}

} // namespace
