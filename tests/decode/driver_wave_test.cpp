// Generated wave files through the replay chain: hxmwd-tool decode and the
// decode driver fed by the application's line reader must both give back the
// encoded values.
#include "driver_fixture.h"

#include "decode/diagramdecoder.h"
#include "kora/wavereplay.h"
#include "sim/wavewriter.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

using namespace driverfixture;

namespace
{

const WaveScale kScale{400.0f, -20.0f, 181.0f};

// One decoded value in the form both decode paths give it, so tool output and in-process results
// compare field by field. line is the wave sample line the value came from; pulseError is 0 or 1.
struct Row {
    long line;
    int code;
    QString value; // four decimals
    // Kept as text like value, so both paths are compared after the same four-decimal formatting.
    QString resolution;
    int pulseError;
};

// As the tool prints it.
QString Fixed4(float v)
{
    char buf[64];
    // %.4f rounds to four places, so 114.609375 prints as "114.6094". Floats from the decoder and
    // text from the tool then compare as equal strings.
    std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(v));
    return QString::fromLatin1(buf);
}

std::vector<Row> DecodeWithTool(const QString& path)
{
    const auto r = testsupport::runTool({QStringLiteral("decode"), path});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    std::vector<Row> rows;
    // Each output line holds five tab-separated fields: line, code, value, resolution, pulse
    // error. Blank lines are skipped.
    for (const QString& line : QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        EXPECT_EQ(f.size(), 5) << line.toStdString();
        // A short line is reported above and left out, so the size assertion in ExpectValues fails
        // rather than reading fields that aren't there.
        if (f.size() == 5)
            rows.push_back({f[0].toLong(), f[1].toInt(), f[2], f[3], f[4].toInt()});
    }
    return rows;
}

// The replay as the main frame runs it: header readers, then the line reader
// line by line into the driver.
std::vector<Row> DecodeInProcess(const QString& path)
{
    // Tables and settings are initialised before the decoder and the replay preparation receive
    // the app.
    CKoraApp app;
    app.InitSequenceTables();
    app.InitDecodeSettings();
    DiagramDecoder decoder(app);
    PrepareWaveReplay(app, decoder, path);
    std::vector<Sent> log;
    RecordingPane pane(DiagramDecoder::kDecodedPaneColumn, log, app, true);
    decoder.SetPaneTarget(DiagramDecoder::kDecodedPaneColumn, &pane);

    std::vector<Row> rows;
    // With kWaveCountLine and no buffer the reader returns the number of sample lines. Those lines
    // are then read from 1 to that count.
    const long count = app.ReadWaveSampleLine(path, kWaveCountLine, nullptr);
    float values[kWaveSamplesPerLine] = {};
    for (long n = 1; n <= count; ++n) {
        app.ReadWaveSampleLine(path, n, values);
        // Only what the pane gains during this line's OnReplaySamples belongs to line n. Every
        // value from one line takes the pulse-error flag from the last log entry.
        const std::size_t before = pane.m_values.size();
        decoder.OnReplaySamples(values, n);
        for (std::size_t i = before; i < pane.m_values.size(); ++i) {
            const DecodedParam& v = pane.m_values[i];
            rows.push_back({n, v.ParamId, Fixed4(v.Value), Fixed4(v.Resolution), log.back().pulseError});
        }
    }
    return rows;
}

void ExpectValues(const std::vector<Row>& got, const std::vector<DecodedParam>& expected, int markedAt,
                  const std::string& what)
{
    // Stops at a size mismatch, so the indexing below stays within both vectors.
    ASSERT_EQ(got.size(), expected.size()) << what;
    long lastLine = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].code, expected[i].ParamId) << what << " value " << i;
        EXPECT_EQ(got[i].value, Fixed4(expected[i].Value)) << what << " value " << i;
        EXPECT_EQ(got[i].resolution, Fixed4(expected[i].Resolution)) << what << " value " << i;
        // A markedAt of -1 means no value may carry a pulse error. Otherwise only that one index
        // must carry it.
        EXPECT_EQ(got[i].pulseError, static_cast<int>(i) == markedAt ? 1 : 0) << what << " value " << i;
        // Values must come out in order of their source lines, though one line may yield several.
        EXPECT_GE(got[i].line, lastLine) << what << " value " << i;
        lastLine = got[i].line;
    }
}

} // namespace

TEST(DecodeDriverWave, GeneratedWaveFilesDecodeToTheEncodedValues)
{
    QTemporaryDir dir;
    const SequenceTables tables = DefaultSequenceTables();
    for (const NoiseCase& c : kNoiseCases) {
        for (std::uint32_t seed : kNoiseSeeds) {
            const DecodeSettings settings = SettingsFor(c.mode, c.performance);
            SignalGenerator gen(OptionsFor(c, seed), settings, tables);
            const auto expected = QueueFrames(gen, kNoiseFrames);
            // The same file name is rewritten for every case and seed, so each decode reads only
            // the current signal.
            const QString path = dir.filePath(QStringLiteral("gen.mft"));
            // Both paths read the same file and must match the values QueueFrames recorded when it
            // queued the frames.
            ASSERT_TRUE(WriteWaveFile(path, settings, tables, kScale, gen.GenerateAll(1000)));
            const std::string what = std::string(c.what) + " seed " + std::to_string(seed);
            ExpectValues(DecodeWithTool(path), expected, -1, what + " (tool)");
            ExpectValues(DecodeInProcess(path), expected, -1, what + " (in process)");
        }
    }
}

TEST(DecodeDriverWave, MangledFramesGiveMarkedOrDroppedValues)
{
    QTemporaryDir dir;
    const SequenceTables tables = DefaultSequenceTables();
    for (const MangledFrame& c : kMangledFrames) {
        SignalOptions o;
        // Moderate noise on each mangled frame, using mode 1 settings with the case's performance.
        o.NoiseSigma = 20.0;
        const DecodeSettings settings = SettingsFor(1, c.performance);
        SignalGenerator gen(o, settings, tables);
        const auto expected = QueueMangled(gen, c);
        const QString path = dir.filePath(QStringLiteral("mangled.mft"));
        ASSERT_TRUE(WriteWaveFile(path, settings, tables, kScale, gen.GenerateAll(1000)));
        ExpectValues(DecodeWithTool(path), expected, c.marked, std::string(c.what) + " (tool)");
        ExpectValues(DecodeInProcess(path), expected, c.marked, std::string(c.what) + " (in process)");
    }
}

TEST(DecodeDriverWave, ToolRefusesWhatIsNoWaveFile)
{
    QTemporaryDir dir;
    const QString shortFile = dir.filePath(QStringLiteral("short.mft"));
    // One hundred zero bytes form a file that exists but isn't a wave file, tested next to a path
    // that doesn't exist.
    ASSERT_TRUE(testsupport::writeAll(shortFile, QByteArray(100, '\0')));
    for (const QString& path : {dir.filePath(QStringLiteral("missing.mft")), shortFile}) {
        const auto r = testsupport::runTool({QStringLiteral("decode"), path});
        // Each refusal exits with 1, writes nothing to standard output and puts a message on
        // standard error.
        EXPECT_EQ(r.exitCode, 1) << path.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }
}

TEST(DecodeDriverWave, WriterKeepsTheSamplesToTheFilesPrecision)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.mft"));
    std::vector<float> kPa(25);
    for (std::size_t i = 0; i < kPa.size(); ++i)
        kPa[i] = 8000.0f + 37.0f * static_cast<float>(i);
    ASSERT_TRUE(WriteWaveFile(path, SettingsFor(1), DefaultSequenceTables(), kScale, kPa));
    CKoraApp app;
    ASSERT_EQ(app.ReadWaveSampleLine(path, kWaveCountLine, nullptr), 3); // the part block is padded
    float values[kWaveSamplesPerLine] = {};
    for (long n = 1; n <= 3; ++n) {
        app.ReadWaveSampleLine(path, n, values);
        for (int k = 0; k < kWaveSamplesPerLine; ++k) {
            const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>((n - 1) * 10 + k), kPa.size() - 1);
            // Maps a read-back value onto the written scale: 1.0 read is 8000 written. A tolerance
            // of 4 allows for the file's precision.
            EXPECT_NEAR(values[k] / 5 * 40000, kPa[i], 4.0) << "line " << n << " sample " << k;
        }
    }
}
