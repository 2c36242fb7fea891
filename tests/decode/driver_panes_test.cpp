// What the decode driver hands on per block: the sends to the top-row panes in
// their order, the status texts, the value corrections, the wave lines of a
// recording and the refusal of an unknown pulse width.
#include "driver_fixture.h"

#include "decode/diagramdecoder.h"
#include "store/decodelog.h"
#include "base/messenger.h"
#include "base/paramcodes.h"

#include <QTemporaryDir>
#include <array>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace driverfixture;

namespace
{

// The three driver entry points a block can come through; Feed picks OnPressureSamples,
// OnReplaySamples or OnPulseTestSamples from this value.
enum class Path { Sampling, Replay, PulseTest };

class CountingMessenger : public IMessenger
{
  public:
    int m_nShown = 0;
    // Counts each message box the driver asks for and reports it as accepted.
    bool Show(MessageKind, int, const QString&, const QString&) override
    {
        ++m_nShown;
        return true;
    }
};

// A driver with all four panes recording, the decoded-data pane taking the mark.
struct Rig {
    // Declared first, so the folder exists when the constructor body points the data root at it.
    QTemporaryDir root;
    CKoraApp app;
    RecordingStatus status;
    std::vector<Sent> log;
    // The panes are declared before the decoder, so the decoder, which holds raw pointers to them,
    // is destroyed first; the panes go before the log and the app they refer to.
    std::array<std::unique_ptr<RecordingPane>, 4> panes;
    std::unique_ptr<DiagramDecoder> decoder;
    // Log size after each fed block; Block uses consecutive entries to cut out the sends of one
    // block.
    std::vector<std::size_t> blockEnds; // log size after each block

    // The data root, the sequence tables, the settings and the language are all set before the
    // decoder is built. The panes are attached after OnFirstPaint, and only column 3 clears the
    // pulse-error mark.
    explicit Rig(const DecodeSettings& settings, int language = 1)
    {
        app.m_dataRoot = DataRoot{root.path()};
        app.m_dataRoot.EnsureFolders();
        app.InitSequenceTables();
        app.m_decodeSettings = settings;
        app.m_nLanguage = language;
        decoder = std::make_unique<DiagramDecoder>(app, &status);
        decoder->OnFirstPaint();
        for (int c = 0; c < 4; ++c) {
            panes[static_cast<std::size_t>(c)] = std::make_unique<RecordingPane>(c, log, app, c == 3);
            decoder->SetPaneTarget(c, panes[static_cast<std::size_t>(c)].get());
        }
    }

    // Signal in kPa, block by block, in the form each path receives it.
    void Feed(Path path, const std::vector<float>& kPa)
    {
        // 1000 samples make 100 blocks; a tail shorter than ten samples is not fed.
        for (std::size_t i = 0; i + 10 <= kPa.size(); i += 10) {
            std::array<float, 10> block{};
            for (std::size_t k = 0; k < 10; ++k) {
                const float v = kPa[i + k];
                // Sampling gets raw link counts (40000 kPa gives 8388608), replay gets kPa/8000
                // (8000 kPa gives 1.0), and pulse test gets kPa/360.
                block[k] = path == Path::Sampling ? RawOfKpa(v) : path == Path::Replay ? v / 8000.0f : v / 360.0f;
            }
            // Sampling and pulse test get the zero-based block index, while replay gets a line
            // number that starts at 1.
            if (path == Path::Sampling)
                decoder->OnPressureSamples(static_cast<int>(i / 10), block);
            else if (path == Path::Replay)
                decoder->OnReplaySamples(block.data(), static_cast<long>(i / 10 + 1));
            else
                decoder->OnPulseTestSamples(static_cast<int>(i / 10), block);
            // Recorded for every block, even one that sent nothing, so block b keeps its place in
            // blockEnds.
            blockEnds.push_back(log.size());
        }
    }

    std::vector<Sent> Block(std::size_t b) const
    {
        // The sends of block b are the log entries from the previous block's end up to this
        // block's end; b must be below blockEnds.size().
        const std::size_t from = b == 0 ? 0 : blockEnds[b - 1];
        return {log.begin() + static_cast<std::ptrdiff_t>(from), log.begin() + static_cast<std::ptrdiff_t>(blockEnds[b])};
    }
};

SignalOptions OptionsFor(Path path)
{
    // Noise sigma 20 on every path.
    SignalOptions o;
    o.NoiseSigma = 20.0;
    if (path == Path::PulseTest) {
        // The pulse test sees raw samples against the fixed level.
        o.Baseline = 0.0;
        o.Amplitude = 600.0;
    }
    return o;
}

// Renders each send as "(column,message,code,samples|0)" so a failed assertion shows the whole
// block.
std::string Describe(const std::vector<Sent>& sends)
{
    std::string s;
    // Appended piece by piece: GCC 12 misreads '"(" + std::to_string(...)' as an overlapping copy.
    for (const Sent& x : sends) {
        // Appended in pieces, like the existing note says, rather than built with operator+.
        s.append("(").append(std::to_string(x.column)).append(",").append(std::to_string(x.msg)).append(",");
        s.append(std::to_string(x.code)).append(",").append(x.withSamples ? "samples" : "0").append(")");
    }
    return s;
}

} // namespace

TEST(DecodeDriverPanes, SendsGoToThePanesInTheirOrder)
{
    const unsigned DV = WM_DECODED_VALUE;
    const unsigned SS = WM_STICK_SLIP_TIME;
    // Per block: the sends of a block with a value, and of one without.
    const struct {
        const char* what;
        Path path;
        bool stickSlip;
        std::vector<std::tuple<int, unsigned, bool>> withValue;    // column, message, samples
        std::vector<std::tuple<int, unsigned, bool>> withoutValue;
    } cases[] = {
        {"sampling", Path::Sampling, false, {{0, DV, true}, {2, DV, true}, {3, DV, false}}, {{0, DV, true}, {2, DV, true}}},
        {"replay", Path::Replay, false, {{0, DV, true}, {2, DV, true}, {3, DV, false}}, {{0, DV, true}, {2, DV, true}}},
        {"pulse test", Path::PulseTest, false, {{0, DV, false}, {1, DV, false}, {2, DV, false}, {3, DV, false}}, {}},
        {"sampling, stick-slip", Path::Sampling, true, {{0, DV, true}, {2, DV, true}, {3, SS, false}},
         {{0, DV, true}, {2, DV, true}}},
        {"pulse test, stick-slip", Path::PulseTest, true, {{3, SS, false}}, {}},
    };
    for (const auto& c : cases) {
        // A fresh Rig per case, so logs, panes and the survey table never carry over between
        // cases.
        Rig rig(SettingsFor(1));
        rig.app.m_bStickSlipDecode = c.stickSlip ? 1 : 0;
        SignalGenerator gen(OptionsFor(c.path), rig.app.m_decodeSettings, rig.app.m_seqTables);
        std::size_t expectedValues = 0;
        if (c.stickSlip) {
            // Eight lone pulses at 400, 460, ..., 820 instead of frames.
            for (int i = 0; i < 8; ++i)
                gen.QueuePulseAt(400.0 + 60.0 * i);
        } else {
            expectedValues = QueueFrames(gen, {6, 4}).size();
        }
        rig.Feed(c.path, gen.GenerateAll(1000));

        std::size_t withValue = 0;
        for (std::size_t b = 0; b < rig.blockEnds.size(); ++b) {
            const auto sends = rig.Block(b);
            // A stick-slip send has code -1, which also counts as a value here.
            const bool hasValue = std::any_of(sends.begin(), sends.end(),
                                              [](const Sent& s) { return s.code != 0; });
            // A block with no send matches an empty withoutValue pattern, as in the pulse-test
            // cases.
            const auto& pattern = hasValue ? c.withValue : c.withoutValue;
            ASSERT_EQ(sends.size(), pattern.size()) << c.what << " block " << b << ": " << Describe(sends);
            for (std::size_t i = 0; i < sends.size(); ++i) {
                const auto [column, msg, samples] = pattern[i];
                EXPECT_EQ(sends[i].column, column) << c.what << " block " << b << ": " << Describe(sends);
                EXPECT_EQ(sends[i].msg, msg) << c.what << " block " << b << ": " << Describe(sends);
                EXPECT_EQ(sends[i].withSamples, samples) << c.what << " block " << b << ": " << Describe(sends);
                // The value is the same in every pane; the gauge and the dial get code 0 in stick-slip mode.
                if (msg == DV && !c.stickSlip) {
                    EXPECT_EQ(sends[i].code, sends[0].code) << c.what << " block " << b;
                }
            }
            withValue += hasValue ? 1 : 0;
        }
        if (c.stickSlip)
            EXPECT_GE(rig.panes[3]->m_stickSlip.size(), 5u) << c.what;
        else
            EXPECT_EQ(withValue, expectedValues) << c.what;
    }
}

TEST(DecodeDriverPanes, ValueCorrectionsRunWhileSamplingAndReplayingOnly)
{
    const struct {
        Path path;
        // The number of the pump-off frame's values found in the app's survey table after feeding.
        int kept; // values of the pump-off frame kept in the survey table
    } cases[] = {{Path::Sampling, 6}, {Path::Replay, 6}, {Path::PulseTest, 0}};
    for (const auto& c : cases) {
        Rig rig(SettingsFor(1));
        SignalGenerator gen(OptionsFor(c.path), rig.app.m_decodeSettings, rig.app.m_seqTables);
        // The return value is not needed; only the survey table is checked.
        QueueFrames(gen, {6, 4}); // type 6 is the pump-off sequence of the default settings
        rig.Feed(c.path, gen.GenerateAll(1000));
        EXPECT_EQ(rig.app.m_nSurveyTableCount, c.kept) << static_cast<int>(c.path);
    }
}

TEST(DecodeDriverPanes, SamplingAloneWritesTheValueLog)
{
    const struct {
        const char* what;
        Path path;
        bool stickSlip;
        bool logged;
    } cases[] = {
        {"sampling", Path::Sampling, false, true},      {"replay", Path::Replay, false, false},
        {"pulse test", Path::PulseTest, false, false},  {"sampling, stick-slip", Path::Sampling, true, true},
        {"replay, stick-slip", Path::Replay, true, false},
    };
    for (const auto& c : cases) {
        Rig rig(SettingsFor(1));
        rig.app.m_bStickSlipDecode = c.stickSlip ? 1 : 0;
        SignalGenerator gen(OptionsFor(c.path), rig.app.m_decodeSettings, rig.app.m_seqTables);
        if (c.stickSlip) {
            for (int i = 0; i < 8; ++i)
                gen.QueuePulseAt(400.0 + 60.0 * i);
        } else {
            QueueFrames(gen, {6, 4});
        }
        rig.Feed(c.path, gen.GenerateAll(1000));
        std::vector<DecodeRecord> log;
        // Reads the value log that the driver writes under the data root's folder.
        DecodeLog::Load(rig.app.m_dataRoot.ComDat(QStringLiteral("DeCode.dat")), log);
        if (!c.logged) {
            EXPECT_TRUE(log.empty()) << c.what;
            continue;
        }
        if (c.stickSlip) {
            const auto& times = rig.panes[3]->m_stickSlip;
            // One log record per stick-slip time pane 3 received, in the same order, with the
            // fixed name and the time as value.
            ASSERT_EQ(log.size(), times.size()) << c.what;
            ASSERT_FALSE(log.empty()) << c.what;
            for (std::size_t i = 0; i < log.size(); ++i) {
                EXPECT_EQ(log[i].Name, QStringLiteral("蹩钻时间")) << c.what;
                EXPECT_EQ(log[i].Value, static_cast<double>(times[i])) << c.what;
            }
        } else {
            const auto& values = rig.panes[3]->m_values;
            ASSERT_EQ(log.size(), values.size()) << c.what;
            // Frames 6 and 4 give six values each.
            ASSERT_EQ(log.size(), 12u) << c.what;
            for (std::size_t i = 0; i < log.size(); ++i) {
                // The record name is the Chinese parameter name for the code, whatever language
                // the rig runs in.
                EXPECT_EQ(log[i].Name, GetParamNameCn(values[i].ParamId)) << c.what << " value " << i;
                EXPECT_EQ(log[i].Value, static_cast<double>(values[i].Value)) << c.what << " value " << i;
                // The generated signal carries no mark, so no record has a pulse error.
                EXPECT_EQ(log[i].PulseError, 0.0) << c.what << " value " << i;
            }
        }
    }
}

TEST(DecodeDriverPanes, StatusTextsInBothLanguages)
{
    const struct {
        const char* what;
        Path path;
        int language;
        // With 5, frame type 6 is listed among the sequences; with 2, it is not and the sequence
        // text shows "--".
        int sequenceOff; // 5 lists frame type 6 among the sequences
        QStringList sync, sequence, decode;
    } cases[] = {
        {"sampling en", Path::Sampling, 1, 5, {"Non synchronous", "Synchronous"},
         {"serial：#6", "serial：#4"}, {"pulse decode：6"}},
        {"replay en", Path::Replay, 1, 5, {"Non synchronous", "Synchronous"},
         {"serial：#6"}, {"pulse decode：6"}},
        {"pulse test en", Path::PulseTest, 1, 5, {"Non synchronous", "Synchronous"},
         {"sec：#6"}, {"Pulse decode：6"}},
        {"sampling zh", Path::Sampling, 0, 5, {"未同步", "已同步"}, {"序列：#6"}, {"脉冲解码：6"}},
        {"pulse test zh", Path::PulseTest, 0, 5, {"未同步", "已同步"}, {"序列：#6"}, {"脉冲解码：6"}},
        {"type not a sequence en", Path::Sampling, 1, 2, {"Synchronous"}, {"serial：--", "serial：#4"}, {}},
        {"type not a sequence, pulse test en", Path::PulseTest, 1, 2, {"Synchronous"}, {"Serial：--"}, {}},
        {"type not a sequence zh", Path::Replay, 0, 2, {"已同步"}, {"序列：--"}, {}},
    };
    for (const auto& c : cases) {
        DecodeSettings settings = SettingsFor(1);
        // Set before the Rig copies the settings into the app.
        settings.SequenceOff = c.sequenceOff;
        Rig rig(settings, c.language);
        SignalGenerator gen(OptionsFor(c.path), settings, rig.app.m_seqTables);
        QueueFrames(gen, {6, 4});
        rig.Feed(c.path, gen.GenerateAll(1000));
        // The status lists keep every text set, so each case only checks that the expected texts
        // appeared at some point.
        for (const QString& t : c.sync)
            EXPECT_TRUE(rig.status.m_sync.contains(t)) << c.what << ": " << t.toStdString();
        for (const QString& t : c.sequence)
            EXPECT_TRUE(rig.status.m_sequence.contains(t)) << c.what << ": " << t.toStdString();
        for (const QString& t : c.decode)
            EXPECT_TRUE(rig.status.m_decode.contains(t)) << c.what << ": " << t.toStdString();
        // The frame-id pulse counts as pulse 0.
        EXPECT_TRUE(rig.status.m_count.contains(QStringLiteral("0"))) << c.what;
    }
}

TEST(DecodeDriverPanes, StickSlipBeyondTheLimitWhileSynchronisedFindsTheSyncPoint)
{
    const struct {
        Path path;
        int language;
        const char* sync;
    } cases[] = {
        {Path::Sampling, 1, "Find synchronous point"},
        {Path::PulseTest, 1, "find synchronous point"},
        {Path::Replay, 0, "已找到同步头"},
    };
    for (const auto& c : cases) {
        Rig rig(SettingsFor(1), c.language);
        rig.app.m_bStickSlipDecode = 1;
        // Starting out synchronised makes the wide gap below lead to finding the sync point
        // instead of to a stick-slip time.
        rig.decoder->m_detector.m_nSyncState = 1; // stick-slip mode switched on inside a frame
        SignalGenerator gen(OptionsFor(c.path), rig.app.m_decodeSettings, rig.app.m_seqTables);
        gen.QueuePulseAt(400.0);
        // The two pulses are 400 apart.
        gen.QueuePulseAt(800.0); // farther apart than 17 pulse widths
        rig.Feed(c.path, gen.GenerateAll(500));
        EXPECT_TRUE(rig.status.m_sync.contains(QString::fromUtf8(c.sync))) << c.sync;
        // No stick-slip time may come out of this gap.
        EXPECT_TRUE(rig.panes[3]->m_stickSlip.empty());
    }
}

TEST(DecodeDriverPanes, PulsesWithoutAHeadAndResetsShowNoSynchronisation)
{
    const struct {
        const char* what;
        int language;
        int action; // 0 pulses without a head, 1 OnResetWave, 2 ResetDisplay
        const char* sync;
        const char* sequence;
        const char* decode;
    } cases[] = {
        {"pulses en", 1, 0, "Non synchronous", "Serial：None", "Pulse decode：None"},
        {"pulses zh", 0, 0, "未同步", "序列：无", "脉冲解码：无"},
        {"reset wave en", 1, 1, "Non synchronous", "Serial：None", "Pulse decode：None"},
        {"reset wave zh", 0, 1, "未同步", "序列：无", "脉冲解码：无"},
        {"reset display en", 1, 2, "non synchronous", "Serial：None", "Pulse decode：None"},
        {"reset display zh", 0, 2, "未同步", "序列：无", "脉冲解码：无"},
    };
    for (const auto& c : cases) {
        Rig rig(SettingsFor(1), c.language);
        // With scale (500, 0, 250), OnResetWave sets the detector level to 250; the level is set
        // to 100 afterwards so that ResetDisplay can be seen to leave it alone.
        rig.decoder->OnWaveScale(WaveScale{500.0f, 0.0f, 250.0f});
        rig.decoder->m_detector.m_dLevel = 100.0;
        if (c.action == 0) {
            SignalGenerator gen(OptionsFor(Path::Sampling), rig.app.m_decodeSettings, rig.app.m_seqTables);
            for (int i = 0; i < 6; ++i)
                gen.QueuePulseAt(400.0 + 80.0 * i); // too far apart for a head
            rig.Feed(Path::Sampling, gen.GenerateAll(500));
        } else if (c.action == 1) {
            rig.decoder->OnResetWave();
            EXPECT_EQ(rig.decoder->m_detector.m_dLevel, 250.0) << c.what;
        } else {
            rig.decoder->ResetDisplay();
            EXPECT_EQ(rig.decoder->m_detector.m_dLevel, 100.0) << c.what;
        }
        if (c.action != 0) {
            // Both resets leave the detector unsynchronised with an emptied window.
            EXPECT_EQ(rig.decoder->m_detector.m_nSyncState, -1) << c.what;
            EXPECT_EQ(rig.decoder->m_detector.m_window[0], CPulseDetector::kEmptySample) << c.what;
        }
        ASSERT_FALSE(rig.status.m_sync.isEmpty()) << c.what;
        // The last sync text counts, since the pulses may have set others before it.
        EXPECT_EQ(rig.status.m_sync.last(), QString::fromUtf8(c.sync)) << c.what;
        EXPECT_TRUE(rig.status.m_sequence.contains(QString::fromUtf8(c.sequence))) << c.what;
        EXPECT_TRUE(rig.status.m_decode.contains(QString::fromUtf8(c.decode))) << c.what;
        // The pulse count shows -1 when there is no synchronisation.
        EXPECT_TRUE(rig.status.m_count.contains(QStringLiteral("-1"))) << c.what;
    }
}

TEST(DecodeDriverPanes, UnknownPulseWidthIsNotDecoded)
{
    for (int language : {0, 1}) {
        for (Path path : {Path::Sampling, Path::Replay, Path::PulseTest}) {
            Rig rig(SettingsFor(1), language);
            SignalGenerator gen(OptionsFor(path), rig.app.m_decodeSettings, rig.app.m_seqTables);
            QueueFrames(gen, {6});
            // Changed after the generator is built, so the signal is still encoded with a valid
            // width while the driver sees width 3.
            rig.app.m_decodeSettings.PulseWidth = 3;
            rig.Feed(path, gen.GenerateAll(500));
            for (std::size_t b = 0; b < rig.blockEnds.size(); ++b)
                for (const Sent& s : rig.Block(b))
                    EXPECT_EQ(s.code, 0);
            // The gauge still shows the pressure while sampling or replaying.
            EXPECT_EQ(rig.panes[0]->m_values.size(), 0u);
            // Sampling and replay send two code-0 values per block to columns 0 and 2, while pulse
            // test sends nothing.
            EXPECT_EQ(rig.log.size(), path == Path::PulseTest ? 0u : 2 * rig.blockEnds.size());
            ASSERT_FALSE(rig.status.m_sync.isEmpty());
            EXPECT_EQ(rig.status.m_sync.last(), language == 1 ? QStringLiteral("Invalid pulse width, not decoded")
                                                              : QStringLiteral("脉宽设置无效，未解码"));
            // The detector has not advanced past pulse 0.
            EXPECT_EQ(rig.decoder->m_detector.m_nPulseIndex, 0);
        }
    }
}

TEST(DecodeDriverPanes, RecordingAgainNumbersWaveLinesFromOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rec.mft"));
    Rig rig(SettingsFor(1));
    ASSERT_TRUE(rig.app.m_fileWaveRecord.Open(path, BinaryFile::Mode::CreateReplace));
    // A zeroed header of kWaveLinesOffset bytes, so wave lines start where the reader expects
    // them.
    ASSERT_TRUE(rig.app.m_fileWaveRecord.Append(std::vector<std::uint8_t>(kWaveLinesOffset, 0)));
    std::array<float, 10> block{};
    // Recording on for 3 blocks, off for 2, on again for 2.
    for (int on : {1, 1, 1, 0, 0, 1, 1}) {
        rig.app.m_bWaveRecording = on;
        // Refilled before each call because the call scales the block in place; otherwise the
        // second call would get 40000 as a raw count.
        block.fill(8388608.0f); // half scale: 5.000 V
        rig.decoder->OnPressureSamples(0, block);
        // The raw half-scale count 8388608 becomes 40000 kPa.
        EXPECT_FLOAT_EQ(block[0], 40000.0f); // scaled in place for the panes
    }
    rig.app.m_fileWaveRecord.Close();
    EXPECT_FALSE(rig.decoder->WaveWriteFailed());

    WaveLineStream lines;
    ASSERT_TRUE(lines.Open(path));
    std::vector<long> numbers;
    long n = 0;
    std::array<float, 10> values{};
    // Each stored line carries its number and ten samples, the last one stored as 5 V.
    while (lines.Next(n, values)) {
        numbers.push_back(n);
        EXPECT_FLOAT_EQ(values[9], 5.0f);
    }
    // Seven blocks with recording 1,1,1,0,0,1,1 give five lines, and the numbering starts again at
    // 1 after the pause.
    EXPECT_EQ(numbers, (std::vector<long>{1, 2, 3, 1, 2}));
}

TEST(DecodeDriverPanes, WaveWriteFailureIsShownOncePerRecording)
{
    CountingMessenger messenger;
    Rig rig(SettingsFor(1));
    rig.app.SetMessenger(&messenger);
    std::array<float, 10> block{};
    // The recording file is not open: every line fails.
    for (int on : {1, 1, 1, 1, 0, 1, 1}) {
        rig.app.m_bWaveRecording = on;
        rig.decoder->OnPressureSamples(0, block);
    }
    // Recording spans 1,1,1,1 and 1,1 fail throughout, and each span shows one box, so two boxes
    // in all.
    EXPECT_TRUE(rig.decoder->WaveWriteFailed());
    EXPECT_EQ(messenger.m_nShown, 2);
    // The line counter follows the last span's two blocks even though nothing was written.
    EXPECT_EQ(rig.decoder->m_nWaveLine, 2);
    // The blocks still reach the panes.
    EXPECT_EQ(rig.panes[0]->m_stickSlip.size(), 0u);
    // Seven blocks with two sends each to columns 0 and 2.
    EXPECT_EQ(rig.log.size(), 14u);
}

TEST(DecodeDriverPanes, WaveWriteFailureIsShownAtTheFirstLineThatDoesNotFit)
{
    // A child process whose files may not grow past the header and two lines
    // records six blocks: the third line is the first that cannot be written,
    // and the failure is shown there, once.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.mft"));
    // The child sends its three results to the parent through this pipe.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = kWaveLinesOffset + 2 * 65 + 30; // a line of half-scale samples is 65 bytes
        ::signal(SIGXFSZ, SIG_IGN);
        int result[3] = {0, 0, -1}; // first failed line, boxes shown then, boxes shown in all
        if (::setrlimit(RLIMIT_FSIZE, &limit) == 0) {
            CountingMessenger messenger;
            Rig rig(SettingsFor(1));
            rig.app.SetMessenger(&messenger);
            // The header is flushed first so that it already counts against the limit before any
            // line is written.
            if (rig.app.m_fileWaveRecord.Open(path, BinaryFile::Mode::CreateReplace) &&
                rig.app.m_fileWaveRecord.Append(std::vector<std::uint8_t>(kWaveLinesOffset, 0)) &&
                rig.app.m_fileWaveRecord.Flush()) {
                rig.app.m_bWaveRecording = 1;
                for (int line = 1; line <= 6; ++line) {
                    std::array<float, 10> block{};
                    block.fill(8388608.0f);
                    rig.decoder->OnPressureSamples(0, block);
                    // Only the first failing line is recorded, together with the number of boxes
                    // shown at that moment.
                    if (rig.decoder->WaveWriteFailed() && result[0] == 0) {
                        result[0] = line;
                        result[1] = messenger.m_nShown;
                    }
                }
                result[2] = messenger.m_nShown;
            }
        }
        // _exit skips the test framework's teardown and exit handlers in the forked copy, and exit
        // status 0 is used whatever happened.
        [[maybe_unused]] const auto written = ::write(report[1], result, sizeof result);
        ::_exit(0);
    }
    ::close(report[1]);
    int result[3] = {-1, -1, -1};
    // A child that died before writing gives a short read, which fails the size assertion below.
    const auto got = ::read(report[0], result, sizeof result);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof result));
    EXPECT_EQ(result[0], 3);
    EXPECT_EQ(result[1], 1);
    EXPECT_EQ(result[2], 1);
}
