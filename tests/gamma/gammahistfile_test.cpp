// The 40-byte disk form of the gamma history records and the history file's
// reader and writers.
#include "gamma/gammahistfile.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>

namespace {

using testsupport::readAll;
using testsupport::toHex;
using testsupport::writeAll;

GammaData Known()
{
    // Every value here is exactly representable as a float, so encoding and re-reading give back
    // the same bits.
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
    // Encoding a vector concatenates the records: 80 bytes, then one stray byte.
    std::vector<std::uint8_t> bytes = GammaHistFile::Encode(std::vector<GammaData>{g, g});
    bytes.push_back(7);
    std::vector<GammaData> out;
    // 81 bytes give two whole records, and the one byte left over is reported as restBytes.
    EXPECT_EQ(GammaHistFile::Parse(bytes, out).restBytes, 1u);
    ASSERT_EQ(out.size(), 2u);
    GammaData expected = g;
    expected.TVD = 0.0f;
    // The default Parse zeroes TVD. Comparing encodings checks every other field byte for byte.
    EXPECT_EQ(GammaHistFile::Encode(out[1]), GammaHistFile::Encode(expected));
}

// A record with a time, MD, TVD, count or API that is no finite number is damaged:
// skipped and counted, the records around it kept in order.
TEST(GammaHistFile, ParseSkipsDamagedRecordsAndCountsThem)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf};
    // There are five fields and three non-finite values, so fifteen cases. Time is a double and
    // takes the float widened.
    const std::function<void(GammaData&, float)> fields[] = {
        [](GammaData& g, float v) { g.Time.m_dt = v; }, [](GammaData& g, float v) { g.Depth = v; },
        [](GammaData& g, float v) { g.TVD = v; }, [](GammaData& g, float v) { g.Cnt = v; },
        [](GammaData& g, float v) { g.API = v; }};
    for (std::size_t f = 0; f < std::size(fields); ++f)
        for (const float v : values) {
            SCOPED_TRACE(testing::Message() << "field " << f << " " << v);
            GammaData bad = Known(), last = Known();
            fields[f](bad, v);
            // The last record's distinct count shows that out[1] is the record after the damaged
            // one, not the first one again.
            last.Cnt = 7.0f;
            std::vector<std::uint8_t> bytes =
                GammaHistFile::Encode(std::vector<GammaData>{Known(), bad, last});
            // A trailing byte checks that rest bytes are still counted when a record is damaged.
            bytes.push_back(0);
            for (const GammaHistFile::Tvd tvd : {GammaHistFile::Tvd::Zeroed, GammaHistFile::Tvd::Kept}) {
                std::vector<GammaData> out;
                const GammaHistParse parsed = GammaHistFile::Parse(bytes, out, tvd);
                EXPECT_EQ(parsed.damaged, 1u);
                EXPECT_EQ(parsed.restBytes, 1u);
                ASSERT_EQ(out.size(), 2u);
                EXPECT_EQ(out[1].Cnt, 7.0f);
                // Tvd::Kept keeps the record's -2.0, and Zeroed gives 0.
                EXPECT_EQ(out[1].TVD, tvd == GammaHistFile::Tvd::Kept ? Known().TVD : 0.0f);
            }
        }
}

class HistFileTest : public ::testing::Test {
protected:
    QString Path() const { return m_dir.filePath(QStringLiteral("GammaHistData.dat")); }
    QTemporaryDir m_dir;
};

TEST_F(HistFileTest, A41ByteFileLoadsOneRecordAndSaysOnceWhatItIgnored)
{
    // 41 bytes of 0x01 make one record and one leftover byte, and the load still succeeds, the
    // notice naming the byte.
    ASSERT_TRUE(writeAll(Path(), QByteArray(41, '\1')));
    std::vector<GammaData> out;
    const StoreStatus s = GammaHistFile::Load(Path(), out);
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_TRUE(s.notice.en.contains(QStringLiteral("last 1 bytes")));
}

TEST_F(HistFileTest, DamagedRecordsAndACutLastOneAreTheNoticeInEachLanguage)
{
    GammaData bad = Known();
    bad.API = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::uint8_t> bytes = GammaHistFile::Encode(std::vector<GammaData>{bad, Known(), bad});
    // The bad record is first and last with three zero bytes after it: 123 bytes give three
    // records, two of them damaged, and 3 rest bytes, so only the middle record loads.
    bytes.insert(bytes.end(), 3, 0);
    ASSERT_TRUE(writeAll(Path(), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()))));
    std::vector<GammaData> out;
    const StoreStatus s = GammaHistFile::Load(Path(), out);
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(out.size(), 1u);
    const QString file = QDir::toNativeSeparators(Path());
    // One notice covers both findings, with the path in native separators.
    EXPECT_EQ(s.notice.en,
              QStringLiteral("Skipped 2 damaged gamma records (values not finite). The last 3 bytes of %1 "
                             "are not a whole record and were ignored.")
                  .arg(file));
    EXPECT_EQ(
        s.notice.zh,
        QStringLiteral("已跳过2条损坏的gamma记录（含非有限数值）。文件%1末尾的3字节不是完整的记录，已忽略。")
            .arg(file));
}

// Something that is not a regular file is refused at once, by name, unread.
TEST_F(HistFileTest, ANonRegularFileIsRefusedUnread)
{
    const QString fifo = m_dir.filePath(QStringLiteral("fifo"));
    // Opening a FIFO for reading would wait for a writer, so the load must refuse it without
    // opening it.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = m_dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(fifo, link));
    // The FIFO, a link to it and a folder all get the same message, with the path as passed.
    for (const QString& path : {fifo, link, m_dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        std::vector<GammaData> out{Known()};
        const StoreStatus s = GammaHistFile::Load(path, out);
        EXPECT_FALSE(s.ok);
        EXPECT_EQ(s.message.en, QStringLiteral("%1 is not a regular file!").arg(path));
        EXPECT_EQ(s.message.zh, QStringLiteral("%1不是普通文件！").arg(path));
        // A refused load leaves the vector's earlier record in place.
        EXPECT_EQ(out.size(), 1u);
    }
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
    // The 1000 bytes that were there before are gone afterwards: the file is truncated, not
    // overwritten in place.
    ASSERT_TRUE(writeAll(Path(), QByteArray(1000, 'x')));
    const std::vector<GammaData> records{Known(), Known()};
    ASSERT_TRUE(GammaHistFile::Replace(Path(), records).ok);
    const QByteArray bytes = readAll(Path());
    EXPECT_EQ(bytes.size(), 80);
    EXPECT_EQ(toHex(std::vector<std::uint8_t>(bytes.begin(), bytes.end())), toHex(GammaHistFile::Encode(records)));
}

TEST_F(HistFileTest, ReplaceThatCannotWriteSaysSo)
{
    // Replace does not create the missing parent folders.
    const QString inMissingFolder = m_dir.filePath(QStringLiteral("no/such/GammaHistData.dat"));
    const StoreStatus s = GammaHistFile::Replace(inMissingFolder, std::vector<GammaData>{Known()});
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(s.HasMessage());
}

TEST_F(HistFileTest, AppendAddsToAnExistingFileAndCreatesNone)
{
    const std::vector<GammaData> one{Known()};
    // A missing file makes Append fail without creating it. Once an empty file exists, two appends
    // give 80 bytes.
    EXPECT_FALSE(GammaHistFile::Append(Path(), one).ok);
    EXPECT_FALSE(QFile::exists(Path()));
    ASSERT_TRUE(writeAll(Path(), {}));
    ASSERT_TRUE(GammaHistFile::Append(Path(), one).ok);
    ASSERT_TRUE(GammaHistFile::Append(Path(), one).ok);
    EXPECT_EQ(readAll(Path()).size(), 80);
}

} // namespace
