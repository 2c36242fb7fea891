/*
 * Exercises the wave-file text format and the readers built on it, from both ends: lines made by
 * FormatWaveLine are written after a header into temporary files, then read back through
 * WaveLineIndex, WaveLineStream, ParseWaveLine and the CKoraApp loaders. Header and Lines build
 * those files, and the layout they produce is also used to check FixedWaveLineOffset.
 * WaveLineIndex is always built from a path before Count, Read or BadLines are asked. The CKoraApp
 * tests encode a full header with EncodeWaveHeader, load each header section in turn, and check
 * that fields come through or stay as they were.
 */
#include "store/wavefile.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <limits>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The header here is kWaveLineBreakOffset zero bytes ended by CRLF, so the first sample line
// starts right after that CRLF.
QByteArray Header() { return QByteArray(kWaveLineBreakOffset, '\0') + "\r\n"; }

// Ten values per line rise by 0.001 from base: base 1.0 gives 1.000, 1.001 … 1.009, each printed
// in five characters while base stays between 0 and 9.
QByteArray Lines(long first, long count, float base)
{
    QByteArray out;
    for (long n = first; n < first + count; ++n) {
        std::array<float, 10> v{};
        for (int i = 0; i < 10; ++i)
            v[static_cast<std::size_t>(i)] = base + 0.001f * static_cast<float>(i);
        // FormatWaveLine appends its own CRLF, so the lines simply concatenate.
        out += FormatWaveLine(n, v);
    }
    return out;
}

} // namespace

// Each line is the line number, two tabs, then every value with three decimals and a trailing tab,
// then CRLF.
TEST(WaveFile, LineFormat)
{
    // 9.9999995 rounds up to 10.000 and 1.2344 down to 1.234, so rounding happens in the
    // formatting rather than truncation.
    const std::array<float, 10> v{0.0f, 5.0f, 9.9999995f, 1.2344f, -0.5f, 0, 0, 0, 0, 0};
    const QByteArray line = FormatWaveLine(7, v);
    EXPECT_EQ(line, QByteArray("7\t\t0.000\t5.000\t10.000\t1.234\t-0.500\t0.000\t0.000\t0.000\t0.000\t0.000\t\r\n"));
}

TEST(WaveFile, FixedWidthOffsets)
{
    const struct {
        long line;
        qint64 offset;
    } cases[] = {{1, 7170}, {2, 7235}, {10, 7755}, {11, 7821}, {101, 7170 + 9 * 65 + 90 * 66 + 67}};
    for (const auto& c : cases)
        EXPECT_EQ(FixedWaveLineOffset(c.line), c.offset) << c.line;
    // The rule matches what the writer produces while values print in five characters.
    const QByteArray lines = Lines(1, 120, 1.0f);
    qint64 pos = kWaveLinesOffset;
    for (long n = 1; n <= 120; ++n) {
        ASSERT_EQ(FixedWaveLineOffset(n), pos) << n;
        // The next line starts one byte past the next '\n' in the written bytes; the search
        // position is shifted back by kWaveLinesOffset because lines holds no header.
        pos = kWaveLinesOffset + lines.indexOf('\n', pos - kWaveLinesOffset) + 1;
    }
}

// Build succeeds even when the file is shorter than a header, yet Count reports -1 then; only a
// file that cannot be opened makes Build fail.
TEST(WaveFile, CountsLines)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray content;
        long count;
    } cases[] = {
        {"three", Header() + Lines(1, 3, 1.0f), 3},
        {"headeronly", Header(), 0},
        {"short", QByteArray(100, '\0'), -1},
        {"nolineend", Header() + Lines(1, 2, 1.0f) + "3\t\t1.000", 3},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(testsupport::writeAll(path, c.content));
        WaveLineIndex index;
        ASSERT_TRUE(index.Build(path));
        EXPECT_EQ(index.Count(), c.count) << c.name;
    }
    WaveLineIndex missing;
    EXPECT_FALSE(missing.Build(dir.filePath("missing")));
    // A failed Build leaves Count at -1, as with a short file.
    EXPECT_EQ(missing.Count(), -1);
}

TEST(WaveFile, ReadsLinesWhateverTheirWidth)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("w.mft");
    // A full-scale value and a negative one lengthen their lines; the lines after them still read right.
    const std::array<float, 10> odd{10.0f, -1.25f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f};
    QByteArray body = Lines(1, 2, 1.0f) + FormatWaveLine(3, odd) + Lines(4, 2, 2.5f);
    ASSERT_TRUE(testsupport::writeAll(path, Header() + body));
    WaveLineIndex index;
    ASSERT_TRUE(index.Build(path));
    ASSERT_EQ(index.Count(), 5);
    std::array<float, 10> v{};
    ASSERT_TRUE(index.Read(3, v));
    EXPECT_FLOAT_EQ(v[0], 10.0f);
    EXPECT_FLOAT_EQ(v[1], -1.25f);
    EXPECT_FLOAT_EQ(v[9], 9.0f);
    ASSERT_TRUE(index.Read(5, v));
    EXPECT_FLOAT_EQ(v[0], 2.5f);
    EXPECT_FLOAT_EQ(v[9], 2.509f);
    // Past the last line nothing is read and the caller's values stay.
    v.fill(-7.0f);
    // Read returns false past Count and leaves the array untouched.
    EXPECT_FALSE(index.Read(6, v));
    EXPECT_FLOAT_EQ(v[0], -7.0f);
}

// Line numbers reach six digits here, making the last line a byte longer than any before it.
TEST(WaveFile, LinesPastOneHundredThousandRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("long.mft");
    ASSERT_TRUE(testsupport::writeAll(path, Header() + Lines(1, 100001, 3.0f)));
    WaveLineIndex index;
    ASSERT_TRUE(index.Build(path));
    ASSERT_EQ(index.Count(), 100001);
    std::array<float, 10> v{};
    ASSERT_TRUE(index.Read(100001, v));
    EXPECT_FLOAT_EQ(v[2], 3.002f);

    WaveLineStream stream;
    ASSERT_TRUE(stream.Open(path));
    long n = 0, last = 0, lines = 0;
    // Next gives the line number it read in n; the loop ends when Next returns false.
    while (stream.Next(n, v)) {
        ++lines;
        last = n;
    }
    EXPECT_EQ(lines, 100001);
    EXPECT_EQ(last, 100001);
}

TEST(WaveFile, ParseKeepsValuesBeyondTheLastParsed)
{
    std::array<float, 10> v;
    v.fill(42.0f);
    // The return is the count of values parsed; parsing stops at the trailing tab, so v[2] onward
    // keep 42.
    EXPECT_EQ(ParseWaveLine("7\t\t1.234\t2.345\t", v), 2);
    EXPECT_FLOAT_EQ(v[0], 1.234f);
    EXPECT_FLOAT_EQ(v[1], 2.345f);
    EXPECT_FLOAT_EQ(v[2], 42.0f);
    EXPECT_EQ(ParseWaveLine("", v), 0);
    // A non-numeric first value gives 0 even though a number follows it.
    EXPECT_EQ(ParseWaveLine("8\t\tgarbage\t1.0", v), 0);
}

// Lines of text that is no number, NaN or infinity are counted, so that the
// replay and the decode tool can say so; such values read as 0.
TEST(WaveFile, ReadersCountLinesThatHoldNoNumbers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.mft");
    const QByteArray body = Lines(1, 2, 1.0f) + "3\t\tgarbage\tx\r\n" + "4\t\tnan\t1\t1\t1\t1\t1\t1\t1\t1\t1\r\n"
        + "5\t\t1\t1\t1\t1\t1\t1\t1\t1\t1\tinf\r\n" + Lines(6, 1, -2.0f);
    ASSERT_TRUE(testsupport::writeAll(path, Header() + body));
    WaveLineIndex index;
    ASSERT_TRUE(index.Build(path));
    ASSERT_EQ(index.Count(), 6);
    std::array<float, 10> v{};
    for (long line = 1; line <= 6; ++line)
        ASSERT_TRUE(index.Read(line, v));
    // All six lines are read once before counting, and BadLines is 3, one for each malformed line.
    EXPECT_EQ(index.BadLines(), 3);
    ASSERT_TRUE(index.Read(4, v));
    EXPECT_EQ(v[0], 0.0f);
    ASSERT_TRUE(index.Read(6, v));
    EXPECT_FLOAT_EQ(v[0], -2.0f); // negative samples are samples

    WaveLineStream stream;
    ASSERT_TRUE(stream.Open(path));
    long n = 0;
    // The stream is drained to the end so that all of its lines have been parsed before BadLines
    // is asked.
    while (stream.Next(n, v)) {
    }
    EXPECT_EQ(stream.BadLines(), 3);
}

// A FIFO named as the wave file is refused at once, not waited on.
TEST(WaveFile, AFifoIsRefusedWithoutBlocking)
{
    // Opening a FIFO for reading would block until a writer appears; both readers must return
    // false instead.
    QTemporaryDir dir;
    const QString path = dir.filePath("fifo.mft");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    WaveLineIndex index;
    EXPECT_FALSE(index.Build(path));
    WaveLineStream stream;
    EXPECT_FALSE(stream.Open(path));
}

#include "kora/koraapp.h"
#include "store/probemodeblock.h"
#include "base/recordingmessenger.h"

// The encoded header is exactly kWaveLinesOffset bytes, so two sample lines follow it directly.
TEST(WaveFile, HeaderSectionsLoadAtReplayStart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("h.mft");
    ProbeModeBlock block;
    block.Settings.PulseWidth = 1;
    block.Settings.ConfigSet = 1;
    block.Tables = DefaultSequenceTables();
    // The first field shows up as m_fPressureOffset and the third as m_nPressureHigh.
    PressureParams pressure{0.5f, 1, 35, 0, 5, 1};
    SystemSettings system;
    system.Declination = -4.5;
    // Upper, Lower and Threshold, in that order; Threshold 150 is checked after loading.
    const WaveScale scale{300.0f, -10.0f, 150.0f};
    const auto header = EncodeWaveHeader(block, pressure, system, scale);
    ASSERT_EQ(header.size(), static_cast<std::size_t>(kWaveLinesOffset));
    const std::array<float, 10> v{1, 2, 3, 4, 5, 6, 7, 8, 9, 9.5f};
    ASSERT_TRUE(testsupport::writeAll(path, QByteArray(reinterpret_cast<const char*>(header.data()),
                                                       static_cast<qsizetype>(header.size()))
                                                + FormatWaveLine(1, v) + FormatWaveLine(2, v)));

    RecordingMessenger messages;
    CKoraApp app;
    app.SetMessenger(&messages);
    app.LoadWaveDecodeSettings(path, &app.m_decodeSettings, &app.m_seqTables);
    app.LoadWavePressureParams(path);
    app.LoadWaveSystemSettings(path);
    app.LoadWaveWorkSettings(path);
    EXPECT_EQ(app.m_decodeSettings.PulseWidth, 1);
    // ConfigSet 1 in the block shows up as m_nActiveLayout 2.
    EXPECT_EQ(app.m_nActiveLayout, 2);
    EXPECT_FLOAT_EQ(app.m_fPressureOffset, 0.5f);
    EXPECT_EQ(app.m_nPressureHigh, 35);
    EXPECT_DOUBLE_EQ(app.m_systemSettings.Declination, -4.5);
    EXPECT_FLOAT_EQ(app.m_waveScale.Threshold, 150.0f);

    float values[10] = {};
    // With kWaveCountLine, ReadWaveSampleLine returns the line count; with a line number, 1 on
    // success after filling values; for a missing file, -1.
    EXPECT_EQ(app.ReadWaveSampleLine(path, kWaveCountLine, values), 2);
    EXPECT_EQ(app.ReadWaveSampleLine(path, 2, values), 1);
    EXPECT_FLOAT_EQ(values[9], 9.5f);
    EXPECT_EQ(app.ReadWaveSampleLine(dir.filePath("missing.mft"), kWaveCountLine, values), -1);
}

TEST(WaveFile, ShortOrMissingFilesKeepSettings)
{
    QTemporaryDir dir;
    RecordingMessenger messages;
    CKoraApp app;
    app.SetMessenger(&messages);
    app.m_systemSettings.Declination = 7.0;
    app.m_waveScale = {1.0f, 2.0f, 3.0f};
    const int pulseWidth = app.m_decodeSettings.PulseWidth = 2;
    // A file that ends before the system settings gives all-zero settings; the
    // scale and the probe set-up (no tables held) stay as they were.
    const QString shortFile = dir.filePath("short.mft");
    // 0x1000 zero bytes end before the system settings section, so it loads as all zeros, while
    // the work and decode loaders keep the values they had.
    ASSERT_TRUE(testsupport::writeAll(shortFile, QByteArray(0x1000, '\0')));
    app.LoadWaveSystemSettings(shortFile);
    app.LoadWaveWorkSettings(shortFile);
    app.LoadWaveDecodeSettings(shortFile, &app.m_decodeSettings, &app.m_seqTables);
    EXPECT_DOUBLE_EQ(app.m_systemSettings.Declination, 0.0);
    EXPECT_FLOAT_EQ(app.m_waveScale.Threshold, 3.0f);
    EXPECT_EQ(app.m_decodeSettings.PulseWidth, pulseWidth);
    // The short file produces no message; only the missing file below does, exactly one.
    EXPECT_TRUE(messages.Entries().empty());

    app.LoadWaveSystemSettings(dir.filePath("missing.mft"));
    ASSERT_EQ(messages.Entries().size(), 1u);
}

// The file is about 200 KB, so the reads below cross whatever block the reader holds at once.
TEST(WaveFile, LineReaderFollowsTheFileItReads)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("r.mft");
    // 3,000 lines (some 200 KB, past the read-ahead): line n holds n / 1000 first.
    QByteArray body;
    for (long n = 1; n <= 3000; ++n) {
        std::array<float, 10> v{};
        v[0] = static_cast<float>(n) / 1000.0f;
        body += FormatWaveLine(n, v);
    }
    ASSERT_TRUE(testsupport::writeAll(path, Header() + body));
    CKoraApp app;
    // The count call with nullptr values is what reads the file before the line reads.
    ASSERT_EQ(app.ReadWaveSampleLine(path, kWaveCountLine, nullptr), 3000);
    float values[10] = {};
    // In order, backwards and by jumps: every line is the line asked for.
    std::vector<long> order;
    for (long n = 1; n <= 3000; ++n)
        order.push_back(n);
    // Backwards in steps of 7 from 3000, then jumps on either side of 1024.
    for (long n = 3000; n >= 1; n -= 7)
        order.push_back(n);
    for (long n : {1500L, 3L, 2999L, 1024L, 1025L, 1L})
        order.push_back(n);
    for (long n : order) {
        ASSERT_EQ(app.ReadWaveSampleLine(path, n, values), 1);
        ASSERT_FLOAT_EQ(values[0], static_cast<float>(n) / 1000.0f) << n;
    }

    // Lines added after the count are found when asked for.
    QFile grow(path);
    ASSERT_TRUE(grow.open(QIODevice::Append));
    std::array<float, 10> extra{};
    extra[0] = 7.5f;
    grow.write(FormatWaveLine(3001, extra));
    grow.close();
    ASSERT_EQ(app.ReadWaveSampleLine(path, 3001, values), 1);
    EXPECT_FLOAT_EQ(values[0], 7.5f);

    // Another file at the path: the count at the next replay start reads it.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(testsupport::writeAll(path, Header() + Lines(1, 2, 4.0f)));
    // After the file at the path is replaced, a new count call reads the new file.
    ASSERT_EQ(app.ReadWaveSampleLine(path, kWaveCountLine, nullptr), 2);
    ASSERT_EQ(app.ReadWaveSampleLine(path, 2, values), 1);
    EXPECT_FLOAT_EQ(values[0], 4.0f);
    // Past the end the values stay as given.
    values[0] = -3.0f;
    // Past the end the call still returns 1, but values[0] keeps -3.
    EXPECT_EQ(app.ReadWaveSampleLine(path, 3, values), 1);
    EXPECT_FLOAT_EQ(values[0], -3.0f);

    ASSERT_TRUE(QFile::remove(path));
    // Once the file is gone, the count call returns -1.
    EXPECT_EQ(app.ReadWaveSampleLine(path, kWaveCountLine, nullptr), -1);
}

// Each header section holds one non-finite number; every section is then refused whole and yields
// one message naming its field, in the order of the load calls.
TEST(WaveFile, HeaderNumbersThatAreNotFiniteAreRefusedAtReplayStart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("nan.mft");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ProbeModeBlock block;
    block.Settings.ToolfaceThreshold = nan;
    block.Tables = DefaultSequenceTables();
    SystemSettings system;
    system.Declination = -std::numeric_limits<double>::infinity();
    const auto header = EncodeWaveHeader(block, PressureParams{std::numeric_limits<float>::infinity(), 1, 35, 0, 5, 1},
                                         system, WaveScale{nan, -10.0f, 150.0f});
    ASSERT_TRUE(testsupport::writeAll(
        path, QByteArray(reinterpret_cast<const char*>(header.data()), static_cast<qsizetype>(header.size()))));

    RecordingMessenger messages;
    CKoraApp app;
    app.SetMessenger(&messages);
    // Language 1 is set before loading, so the messages below come out in that language.
    app.m_nLanguage = 1;
    app.m_decodeSettings.ToolfaceThreshold = 8.0f;
    app.m_fPressureOffset = 0.5f;
    app.m_systemSettings.Declination = 3.0;
    app.m_waveScale = {400.0f, -20.0f, 181.0f};
    app.LoadWaveDecodeSettings(path, &app.m_decodeSettings, &app.m_seqTables);
    app.LoadWavePressureParams(path);
    app.LoadWaveSystemSettings(path);
    app.LoadWaveWorkSettings(path);
    EXPECT_EQ(app.m_decodeSettings.ToolfaceThreshold, 8.0f);
    EXPECT_EQ(app.m_fPressureOffset, 0.5f);
    EXPECT_EQ(app.m_systemSettings.Declination, 3.0);
    EXPECT_EQ(app.m_waveScale.Upper, 400.0f);
    // Lower was finite in the file but stays -20, so the whole scale section was rejected.
    EXPECT_EQ(app.m_waveScale.Lower, -20.0f); // refused whole, not field by field
    const QStringList texts = messages.Texts();
    ASSERT_EQ(texts.size(), 4) << texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("ToolfaceThreshold")));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("m_fPressureOffset")));
    EXPECT_TRUE(texts[2].contains(QStringLiteral("Declination")));
    EXPECT_TRUE(texts[3].contains(QStringLiteral("Upper")));
}
