// Wave files of any size are read in bounded memory: a hole of gibibytes, a
// line longer than any buffer, tens of millions of lines.
#include "store/wavefile.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

QByteArray Header() { return QByteArray(kWaveLineBreakOffset, '\0') + "\r\n"; }

// Line n holds n / 1000 as its first value.
QByteArray NumberedLine(long n)
{
    std::array<float, 10> v{};
    v[0] = static_cast<float>(n) / 1000.0f;
    return FormatWaveLine(n, v);
}

long MaxRssKiB(int who)
{
    struct rusage usage {};
    ::getrusage(who, &usage);
    return usage.ru_maxrss;
}

bool Append(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::Append) && f.write(bytes) == bytes.size();
}

constexpr qint64 kHole = qint64(2) << 30;
constexpr long kBoundKiB = 64 * 1024;

} // namespace

// A wave file with a 2 GiB hole (a line of NULs) among its lines: the index,
// the stream and the decode tool read every line around it without holding it.
TEST(WaveFileSize, AHoleOfTwoGibibytesIsReadInBoundedMemory)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hole.mft"));
    QByteArray head = Header();
    for (long n = 1; n <= 3; ++n)
        head += NumberedLine(n);
    ASSERT_TRUE(testsupport::writeAll(path, head));
    ASSERT_TRUE(QFile::resize(path, head.size() + kHole)); // sparse, as truncate -s makes it
    ASSERT_TRUE(Append(path, "\r\n" + NumberedLine(5) + NumberedLine(6)));

    const long before = MaxRssKiB(RUSAGE_SELF);
    WaveLineIndex index;
    ASSERT_TRUE(index.Build(path));
    ASSERT_EQ(index.Count(), 6);
    std::array<float, 10> v{};
    for (long n : {1L, 2L, 3L, 4L, 5L, 6L, 2L, 6L, 5L}) {
        v.fill(-1.0f);
        ASSERT_TRUE(index.Read(n, v)) << n;
        EXPECT_FLOAT_EQ(v[0], n == 4 ? -1.0f : static_cast<float>(n) / 1000.0f) << n;
    }
    EXPECT_EQ(index.BadLines(), 1);

    WaveLineStream stream;
    ASSERT_TRUE(stream.Open(path));
    std::vector<long> numbers;
    long n = 0;
    while (stream.Next(n, v))
        numbers.push_back(n);
    EXPECT_EQ(numbers, (std::vector<long>{1, 2, 3, 0, 5, 6}));
    EXPECT_FLOAT_EQ(v[0], 0.006f);
    EXPECT_EQ(stream.BadLines(), 1);
    EXPECT_LT(MaxRssKiB(RUSAGE_SELF) - before, kBoundKiB);

    const auto r = testsupport::runTool({QStringLiteral("decode"), path});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.err.contains("1 lines held values that are no numbers")) << r.err.constData();
    EXPECT_LT(MaxRssKiB(RUSAGE_CHILDREN), 4 * kBoundKiB);
}

// Lines of every length, thousands of them between the index's marks and
// lines far longer than the read-ahead: each line reads as itself, in order,
// backwards and by jumps.
TEST(WaveFileSize, LinesOfEveryLengthReadAsThemselvesInAnyOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mixed.mft"));
    constexpr long kLines = 20000;
    QByteArray body = Header();
    for (long n = 1; n <= kLines; ++n) {
        body += NumberedLine(n);
        if (n == 5000 || n == 12000) { // a tail of 300 KB, past the read-ahead and a mark's stretch
            body.chop(2);
            body += QByteArray(300 * 1024, ' ') + "\r\n";
        } else if (n == 5001) {
            body.chop(2);
            body += QByteArray(5000, '9') + "\r\n"; // longer than the part of a line that is read
        }
    }
    ASSERT_TRUE(testsupport::writeAll(path, body));
    WaveLineIndex index;
    ASSERT_TRUE(index.Build(path));
    ASSERT_EQ(index.Count(), kLines);
    std::vector<long> order;
    for (long n = 1; n <= kLines; ++n)
        order.push_back(n);
    for (long n = kLines; n >= 1; n -= 13)
        order.push_back(n);
    for (long n : {4096L, 4097L, 4095L, 1L, 5001L, 5002L, 12001L, 12000L, 19999L, 8193L})
        order.push_back(n);
    std::array<float, 10> v{};
    for (long n : order) {
        ASSERT_TRUE(index.Read(n, v)) << n;
        ASSERT_FLOAT_EQ(v[0], static_cast<float>(n) / 1000.0f) << n;
    }
    EXPECT_FALSE(index.Read(kLines + 1, v));

    WaveLineStream stream;
    ASSERT_TRUE(stream.Open(path));
    long n = 0, expected = 0;
    while (stream.Next(n, v)) {
        ++expected;
        ASSERT_EQ(n, expected);
        ASSERT_FLOAT_EQ(v[0], static_cast<float>(n) / 1000.0f) << n;
    }
    EXPECT_EQ(expected, kLines);
}

// 32 million empty lines: counted, the last one read, and the index holds no
// entry per line (that alone would be 256 MB).
TEST(WaveFileSize, TensOfMillionsOfLinesKeepTheIndexSmall)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.mft"));
    constexpr long kLines = 32L << 20;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(Header()), Header().size());
        const QByteArray newlines(1 << 20, '\n'); // kLines - 1 of them, then the last line
        for (long chunk = 0; chunk < kLines / newlines.size(); ++chunk) {
            const QByteArray part = chunk + 1 < kLines / newlines.size() ? newlines : newlines.chopped(1);
            ASSERT_EQ(f.write(part), part.size());
        }
        ASSERT_EQ(f.write(NumberedLine(kLines)), NumberedLine(kLines).size());
    }
    const long before = MaxRssKiB(RUSAGE_SELF);
    WaveLineIndex index;
    ASSERT_TRUE(index.Build(path));
    ASSERT_EQ(index.Count(), kLines);
    std::array<float, 10> v{};
    ASSERT_TRUE(index.Read(kLines, v));
    EXPECT_FLOAT_EQ(v[0], static_cast<float>(kLines) / 1000.0f);
    ASSERT_TRUE(index.Read(kLines / 2, v));
    EXPECT_LT(MaxRssKiB(RUSAGE_SELF) - before, kBoundKiB);
}
