/*
 * Tests the frame finder, which picks device answers out of a byte buffer, along with the receive
 * path and the "find" tool built on it. Answer and Probe build frames: a run of 0xFF bytes, a
 * header pair, command, length, data and a check byte. ChunkedStream replays a stream in reads of
 * set sizes. FindAll collects answers either through ReceivePath or by rescanning a growing
 * buffer, and ScanByPosition is a plain position-by-position scan used as a reference. The tests
 * cover single buffers, gating of history records by DownloadGate, the buffer limit, independence
 * from chunking, resumed scans, and the tool's output and error exits.
 */
#include "base/deviceframe.h"
#include "link/framefinder.h"
#include "link/receivepath.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

using testsupport::fromHex;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Source 0xE1 gets the header pair E1 00, and any other source gets C6 and the source byte. h
// marks where the header starts, after the FF run. For example, Answer(0x01, 0, {}) gives FF FF FF
// FF FF C6 01 00 00 C7, the first case of the finding test. The length goes into a single byte.
Bytes Answer(std::uint8_t source, std::uint8_t command, const Bytes& data, int ffRun = 5)
{
    Bytes f(static_cast<std::size_t>(ffRun), 0xFF);
    const std::size_t h = f.size();
    if (source == 0xE1) {
        f.push_back(0xE1);
        f.push_back(0x00);
    } else {
        f.push_back(0xC6);
        f.push_back(source);
    }
    f.push_back(command);
    f.push_back(static_cast<std::uint8_t>(data.size()));
    f.insert(f.end(), data.begin(), data.end());
    // The check covers the four header bytes (pair, command, length) and the data, but not the FF
    // run.
    f.push_back(FrameChecksum(f.data() + h, 4 + data.size()));
    return f;
}
// Probe answers differ from other answers only by their eleven-byte FF run and their E1 00 header.
Bytes Probe(std::uint8_t command, const Bytes& data = {}) { return Answer(0xE1, command, data, 11); }

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The idle marker is five 0xFF bytes followed by 03, and the scan skips it whole.
const Bytes kIdle = fromHex("FF FF FF FF FF 03");
// This value-initialized gate is the case with no read-out open, under which history records are
// not found.
const DownloadGate kNoDownload{};

struct Found {
    FrameSource source;
    std::uint8_t command;
    Bytes data;
    // The defaulted equality lets whole vectors of answers be compared with EXPECT_EQ.
    bool operator==(const Found&) const = default;
};

// Reads of the given sizes in turn from a stream, as a port gives them.
class ChunkedStream {
public:
    // The stream is held by reference, so it must outlive this reader.
    ChunkedStream(const Bytes& stream, std::vector<std::size_t> chunks) : m_stream(stream), m_chunks(std::move(chunks))
    {
    }
    long Read(std::span<std::uint8_t> into)
    {
        // The chunk sizes are used in turn, cycling by modulo, and each is capped by the room in
        // `into` and the bytes left. For example, chunks {5, 1} over 8 bytes give reads of 5, 1
        // and 2.
        const std::size_t n =
            std::min({m_chunks[m_reads++ % m_chunks.size()], into.size(), m_stream.size() - m_at});
        std::copy_n(m_stream.begin() + static_cast<std::ptrdiff_t>(m_at), n, into.begin());
        m_at += n;
        return static_cast<long>(n);
    }
    // Both loops in FindAll stop on this, so every byte of the stream gets read.
    bool AtEnd() const { return m_at == m_stream.size(); }

private:
    const Bytes& m_stream;
    std::vector<std::size_t> m_chunks;
    std::size_t m_reads = 0;
    std::size_t m_at = 0;
};

// Every answer of the stream read in chunks: through the link's receive path,
// or with a plain buffer scanned afresh from its start after every read.
std::vector<Found> FindAll(const Bytes& stream, const std::vector<std::size_t>& chunks, const DownloadGate& gate,
                           bool linkPath)
{
    std::vector<Found> found;
    ChunkedStream port(stream, chunks);
    if (linkPath) {
        // Frames reach the last callback, where they are copied into Found records in the order
        // they arrive.
        ReceivePath path;
        while (!port.AtEnd())
            path.Receive(
                ReceiveBuffer::kMaxChunk, [&](std::span<std::uint8_t> into) { return port.Read(into); }, false,
                [&] { return gate; },
                [&](ReceivedFrame&& f) {
                    found.push_back({static_cast<FrameSource>(f.source), f.command, f.data});
                    return true;
                });
        return found;
    }
    // The plain buffer keeps any unmatched tail, so a frame split across reads is found once its
    // last byte arrives.
    Bytes buffer;
    while (!port.AtEnd()) {
        std::array<std::uint8_t, ReceiveBuffer::kMaxChunk> chunk{};
        const auto n = static_cast<std::size_t>(port.Read(chunk));
        buffer.insert(buffer.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
        // The buffer is scanned again from its start after each erase, until nothing is left to
        // find.
        while (const auto f = FrameFinder::FindFrame(buffer, gate)) {
            // The erase below relies on Consumed not running past the buffer's end.
            EXPECT_LE(f->Consumed, buffer.size());
            const auto data = buffer.begin() + static_cast<std::ptrdiff_t>(f->DataOffset);
            found.push_back({f->Source, f->Command, Bytes(data, data + f->Length)});
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(f->Consumed));
        }
    }
    return found;
}

// The scan as the rule states it, one position after another: an idle marker
// is skipped whole; the first header whose frame ends within the buffer and
// before the limit, with a good check byte and an answer its source gives, is
// taken. Returns the data offset and the consumed offset.
std::optional<std::pair<std::size_t, std::size_t>> ScanByPosition(std::span<const std::uint8_t> buffer,
                                                                   const DownloadGate& gate)
{
    // Bytes past kBufferLimit are never looked at.
    const std::size_t size = std::min(buffer.size(), FrameFinder::kBufferLimit);
    // This checks whether a run of `run` 0xFF bytes starts at q and fits within size.
    auto ffRun = [&](std::size_t q, std::size_t run) {
        return size - q >= run && std::all_of(buffer.begin() + q, buffer.begin() + q + run,
                                              [](std::uint8_t v) { return v == 0xFF; });
    };
    for (std::size_t q = 0; q < size; ++q) {
        if (ffRun(q, 5) && size - q >= 6 && buffer[q + 5] == 0x03) {
            // This skips the five FFs, and the loop's ++q then skips the 03.
            q += 5;
            continue;
        }
        std::size_t h = 0;
        FrameSource source{};
        // For longer FF runs this matches only where exactly eleven FFs precede E1. For example,
        // with FF FF before Probe(4), the header is at 13, the data offset is 17 and the consumed
        // offset is 18.
        if (ffRun(q, 11) && size - q >= 13 && buffer[q + 11] == 0xE1 && buffer[q + 12] == 0x00) {
            h = q + 11;
            source = FrameSource::Probe;
        } else if (ffRun(q, 5) && size - q >= 7 && buffer[q + 5] == 0xC6 &&
                   (buffer[q + 6] == 0x01 || buffer[q + 6] == 0x40 || buffer[q + 6] == 0x41)) {
            h = q + 5;
            // The source byte, one of 01, 40 or 41, becomes the FrameSource directly.
            source = static_cast<FrameSource>(buffer[q + 6]);
        } else {
            continue;
        }
        // Four header bytes are needed before the length at h+3 can be read.
        if (size - h < 4)
            continue;
        // The end is the header start, plus four header bytes, plus the length, plus one check
        // byte. For example, FF×5 C6 01 00 00 C7 has h=5, end=10 and a data offset of 9.
        const std::size_t end = h + 5 + buffer[h + 3];
        // The end must be strictly below the limit, so a frame ending exactly at byte 2048 is
        // refused, and the check byte and the gate must both accept it.
        if (end < FrameFinder::kBufferLimit && end <= size &&
            FrameChecksum(&buffer[h], 4u + buffer[h + 3]) == buffer[end - 1] &&
            FrameFinder::IsAcceptedAnswer(source, buffer[h + 2], buffer[h + 3], gate))
            return std::pair{h + 4, end};
    }
    return std::nullopt;
}

} // namespace

// The expected offsets follow from the frame layout. After kIdle (6 bytes), an instrument answer
// with 12 data bytes has its header at 11, its data at 15 and its end at 28. The "unknown answer
// skipped" case has a refused first frame of 23 bytes, so the second frame's data sits at 32.
TEST(FrameFinder, FindsTheFirstAcceptedFrame)
{
    const Bytes realTime(12, 0x11);
    const Bytes whole = Answer(0x01, 25, realTime);
    struct Case {
        const char* name;
        Bytes buffer;
        std::optional<std::size_t> dataOffset;
        std::size_t consumed;
        FrameSource source;
        std::uint8_t command;
    } cases[] = {
        {"instrument empty answer", fromHex("FF FF FF FF FF C6 01 00 00 C7"), 9, 10, FrameSource::Instrument, 0},
        {"wrong last byte", fromHex("FF FF FF FF FF C6 01 00 00 C8"), std::nullopt, 0, {}, 0},
        {"after an idle marker", Concat({kIdle, Answer(0x01, 25, realTime)}), 15, 28, FrameSource::Instrument, 25},
        {"after noise", Concat({fromHex("00 12 FF FF 34"), Answer(0x40, 7, {0x01})}), 14, 16, FrameSource::Display, 7},
        {"bad check, then good", Concat({fromHex("FF FF FF FF FF C6 41 01 00 99"), Answer(0x41, 3, {})}), 19, 20,
         FrameSource::DepthUnit, 3},
        {"probe answer", Probe(2), 15, 16, FrameSource::Probe, 2},
        {"probe answer after a longer run", Concat({fromHex("FF FF"), Probe(4)}), 17, 18, FrameSource::Probe, 4},
        {"unknown answer skipped", Concat({Answer(0x01, 25, Bytes(13, 0)), Answer(0x40, 12, {1})}), 32, 34,
         FrameSource::Display, 12},
        {"display answer from the instrument", Answer(0x01, 6, {1, 2, 3}), std::nullopt, 0, {}, 0},
        {"unknown source", Answer(0x42, 0, {}), std::nullopt, 0, {}, 0},
        {"truncated", Bytes(whole.begin(), whole.end() - 1), std::nullopt, 0, {}, 0},
        {"idle markers only", Concat({kIdle, kIdle, kIdle}), std::nullopt, 0, {}, 0},
        {"empty", {}, std::nullopt, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto f = FrameFinder::FindFrame(c.buffer, kNoDownload);
        // ASSERT stops the test here, because without a frame the field checks below would have
        // nothing to read.
        ASSERT_EQ(f.has_value(), c.dataOffset.has_value());
        if (!f)
            continue;
        EXPECT_EQ(f->DataOffset, *c.dataOffset);
        EXPECT_EQ(f->Consumed, c.consumed);
        EXPECT_EQ(f->Source, c.source);
        EXPECT_EQ(f->Command, c.command);
    }
}

// Instrument command-3 answers of 30, 34 and 10 data bytes are refused under the default gate. In
// these cases the 30- and 34-byte ones pass with the first gate field true and the second field 0
// or 3, but not -1, and the 10-byte one passes with the third field true.
TEST(FrameFinder, HistoryRecordsOnlyDuringTheirReadOut)
{
    const Bytes record = Answer(0x01, 3, Bytes(30, 0x20));
    const Bytes gamma = Answer(0x01, 3, Bytes(10, 0x20));
    const Bytes recordEx = Answer(0x01, 3, Bytes(34, 0x20));
    EXPECT_FALSE(FrameFinder::FindFrame(record, kNoDownload));
    EXPECT_FALSE(FrameFinder::FindFrame(gamma, kNoDownload));
    EXPECT_TRUE(FrameFinder::FindFrame(record, {true, 0, false, 0}));
    EXPECT_TRUE(FrameFinder::FindFrame(recordEx, {true, 3, false, 0}));
    EXPECT_FALSE(FrameFinder::FindFrame(record, {true, -1, false, 0}));
    EXPECT_FALSE(FrameFinder::FindFrame(gamma, {true, 5, false, 0}));
    EXPECT_TRUE(FrameFinder::FindFrame(gamma, {false, 0, true, 2}));
}

TEST(FrameFinder, FramesMayNotReachTheBufferLimit)
{
    // A frame ending exactly at byte 2048 lies outside the receive buffer.
    Bytes buffer(FrameFinder::kBufferLimit - 22, 0x00);
    // The frame is 5+4+12+1 = 22 bytes, so it ends exactly at kBufferLimit. Erasing one leading
    // byte moves its end to one below the limit.
    const Bytes frame = Answer(0x01, 25, Bytes(12, 0x05));
    buffer.insert(buffer.end(), frame.begin(), frame.end());
    ASSERT_EQ(buffer.size(), FrameFinder::kBufferLimit);
    EXPECT_FALSE(FrameFinder::FindFrame(buffer, kNoDownload));
    buffer.erase(buffer.begin());
    EXPECT_TRUE(FrameFinder::FindFrame(buffer, kNoDownload));
}

TEST(FrameFinder, FindsTheSameFramesWhateverTheChunking)
{
    // A fixed seed keeps the stream, and so any failure, reproducible.
    std::mt19937 rng(8);
    auto randomBytes = [&](std::size_t n) {
        Bytes b(n);
        // No 0xFF in payloads and noise, so that no frame hides inside another.
        for (auto& v : b)
            v = static_cast<std::uint8_t>(rng() % 255);
        return b;
    };
    // This gate lets the 30-byte command-3 instrument answers used below through.
    const DownloadGate reading{true, 10, true, 10};
    Bytes stream;
    std::vector<Found> expected;
    auto add = [&](FrameSource source, std::uint8_t command, const Bytes& data) {
        const Bytes f = source == FrameSource::Probe ? Probe(command, data)
                                                     : Answer(static_cast<std::uint8_t>(source), command, data);
        stream.insert(stream.end(), f.begin(), f.end());
        expected.push_back({source, command, data});
    };
    for (int round = 0; round < 40; ++round) {
        add(FrameSource::Instrument, 25, randomBytes(88));
        stream.insert(stream.end(), kIdle.begin(), kIdle.end());
        add(FrameSource::Probe, 3, randomBytes(64));
        const Bytes noise = randomBytes(rng() % 20);
        stream.insert(stream.end(), noise.begin(), noise.end());
        add(FrameSource::DepthUnit, 1, randomBytes(8));
        // A truncated answer: its claimed length runs into the next frame, whose bytes fail its check.
        const Bytes cut = Answer(0x01, 49, randomBytes(34));
        stream.insert(stream.end(), cut.begin(), cut.begin() + 20);
        add(FrameSource::Display, 8, {0x01});
        add(FrameSource::Instrument, 3, randomBytes(30));
        add(FrameSource::Instrument, 0, {});
    }
    // The chunkings include the whole stream at once, single bytes, several fixed sizes, a mixed
    // list cycled over, and 50 random sizes.
    std::vector<std::vector<std::size_t>> chunkings = {
        {stream.size()}, {1}, {2}, {3}, {7}, {13}, {64}, {200}, {1279}, {5, 1, 90, 17, 300, 2}};
    std::vector<std::size_t> randomChunks(50);
    for (auto& c : randomChunks)
        c = 1 + rng() % 400;
    chunkings.push_back(randomChunks);
    for (const auto& chunks : chunkings) {
        // The first chunk size tells apart which chunking failed.
        SCOPED_TRACE(chunks.front());
        // Both paths must give exactly the answers added, in order, with the truncated answer and
        // the noise yielding nothing.
        EXPECT_EQ(FindAll(stream, chunks, reading, false), expected);
        EXPECT_EQ(FindAll(stream, chunks, reading, true), expected);
    }
}

// Streams dense with near-misses, through the link's own receive buffer: every
// answer of the resumed scan is the answer of a scan of the whole buffer.
TEST(FrameFinder, ResumedScanAnswersAsAScanOfTheWholeBuffer)
{
    std::mt19937 rng(14);
    // This picks one of the listed values at random.
    auto pick = [&](std::initializer_list<std::uint8_t> values) { return values.begin()[rng() % values.size()]; };
    auto stream = [&](std::size_t size) {
        Bytes s;
        while (s.size() < size) {
            // FF runs from 0 to 13 bytes long give both five- and eleven-byte forms, as well as
            // runs too short or too long for them.
            s.insert(s.end(), rng() % 14, 0xFF);
            // Mostly answers a source gives, the history records among them.
            struct Shape {
                std::uint8_t header, source, command, length;
            };
            static constexpr Shape kAnswers[] = {{0xC6, 0x01, 25, 12}, {0xC6, 0x01, 3, 30}, {0xC6, 0x01, 3, 34},
                                                 {0xC6, 0x01, 3, 10},  {0xC6, 0x01, 0, 0},  {0xC6, 0x40, 8, 1},
                                                 {0xC6, 0x41, 1, 8},   {0xE1, 0x00, 3, 64}, {0xE1, 0x00, 2, 0}};
            Shape a = kAnswers[rng() % std::size(kAnswers)];
            // One shape in four is random and is mostly refused by the source or gate rules.
            if (rng() % 4 == 0)
                a = {pick({0xC6, 0xE1, 0x03, 0x00, 0xFF}), pick({0x00, 0x01, 0x40, 0x41, 0x42}),
                     static_cast<std::uint8_t>(rng() % 30), static_cast<std::uint8_t>(rng())};
            const std::size_t h = s.size();
            s.insert(s.end(), {a.header, a.source, a.command, a.length});
            const std::uint8_t n = a.length;
            for (std::size_t i = 0; i < n; ++i)
                s.push_back(pick({0xFF, 0xC6, 0xE1, 0x00, static_cast<std::uint8_t>(rng())}));
            // One check byte in five is spoiled by XOR with 0x5A.
            s.push_back(FrameChecksum(&s[h], 4u + n) ^ (rng() % 5 == 0 ? 0x5A : 0x00));
            if (rng() % 6 == 0)
                s.resize(s.size() - rng() % (s.size() - h)); // cut short
        }
        return s;
    };
    const DownloadGate gates[] = {{}, {true, 3, false, 0}, {false, 0, true, 1}, {true, 2, true, 2}, {true, -1, false, 0}};

    std::size_t taken = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const Bytes bytes = stream(20000);
        ReceivePath path;
        DownloadGate gate{};
        // Handlers open and close the history read-outs, and the gamma history
        // window clears the buffer now and then, also while an answer is handled.
        auto meanwhile = [&] {
            if (rng() % 10 == 0)
                gate = gates[rng() % std::size(gates)];
            if (rng() % 50 == 0)
                path.ZeroBytes();
        };
        auto deliver = [&](ReceivedFrame&& f) {
            // At each delivery the current contents, rescanned from their start under the current
            // gate, must give this same frame by both FindFrame and the position scan.
            const Bytes view = path.Contents();
            const auto whole = FrameFinder::FindFrame(view, gate);
            const auto byPosition = ScanByPosition(view, gate);
            EXPECT_TRUE(whole);
            EXPECT_TRUE(byPosition);
            if (whole && byPosition) {
                EXPECT_EQ(f.consumed, whole->Consumed);
                EXPECT_EQ(f.source, static_cast<std::uint8_t>(whole->Source));
                EXPECT_EQ(f.command, whole->Command);
                EXPECT_EQ(f.data, Bytes(view.begin() + static_cast<std::ptrdiff_t>(whole->DataOffset),
                                        view.begin() + static_cast<std::ptrdiff_t>(whole->DataOffset + whole->Length)));
                EXPECT_EQ(std::pair(whole->DataOffset, whole->Consumed), *byPosition);
            }
            ++taken;
            meanwhile();
            return true;
        };
        std::size_t at = 0;
        while (at < bytes.size()) {
            const std::size_t chunk = 1 + rng() % 300;
            path.Receive(
                ReceiveBuffer::kMaxChunk,
                [&](std::span<std::uint8_t> into) {
                    const std::size_t n = std::min({chunk, into.size(), bytes.size() - at});
                    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, into.begin());
                    at += n;
                    return static_cast<long>(n);
                },
                false, [&] { return gate; }, deliver);
            // Nothing whole is left, and no more than a frame still arriving may need.
            EXPECT_FALSE(FrameFinder::FindFrame(path.Contents(), gate));
            // After each read, the buffer holds less than one longest frame.
            EXPECT_LT(path.Fill(), ReceiveBuffer::kLongestFrame);
            // Every byte read so far is either still held or counted as dropped.
            EXPECT_EQ(path.Dropped() + path.Fill(), at);
            meanwhile();
        }
    }
    // This makes sure enough frames were actually delivered for the checks to mean something.
    EXPECT_GT(taken, 500u);
}

TEST(FrameFinder, AHistoryRecordPassedOverIsTakenOnceItsReadOutStarts)
{
    // The two noise bytes put the header at 7, so the data starts at 7+4 = 11.
    const Bytes record = Concat({fromHex("12 34"), Answer(0x01, 3, Bytes(30, 0x20))});
    FrameFinder finder;
    // The first call refuses the record under the default gate. The same buffer is given again
    // with an accepting gate and must then yield it.
    EXPECT_FALSE(finder.Next(record, kNoDownload));
    const auto f = finder.Next(record, {true, 5, false, 0});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->DataOffset, 11u);
    EXPECT_FALSE(finder.Next(record, {true, -1, false, 0}));
}

// Each found frame prints as: source in two-digit hex, command and length in decimal, and the data
// as spaced hex. The idle marker, the noise and the trailing FFs print nothing, and the probe
// prints as E1.
TEST(FindTool, PrintsEveryFrameOfAStream)
{
    const Bytes stream = Concat({kIdle, fromHex("12 34"), Answer(0x01, 49, {0x00, 0x02, 0xAB, 0xCD}),
                                 Probe(2), Answer(0x41, 1, {1, 2, 3, 4, 5, 6, 7, 8}), fromHex("FF FF FF")});
    const auto result =
        testsupport::runTool({"find"}, QByteArray(reinterpret_cast<const char*>(stream.data()),
                                                  static_cast<qsizetype>(stream.size())));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(result.out), QStringLiteral("01\t49\t4\t00 02 AB CD\n"
                                                            "E1\t2\t0\t\n"
                                                            "41\t1\t8\t01 02 03 04 05 06 07 08\n"));
}

TEST(FindTool, PrintsEveryFrameOfALongStream)
{
    // Noise without 0xFF, longer than the finder's window at times, between
    // frames of every source: each frame is found once, in order.
    std::mt19937 rng(64);
    Bytes stream;
    QByteArray expected;
    auto noise = [&](std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            stream.push_back(static_cast<std::uint8_t>(rng() % 255));
    };
    // The stream grows to 3 MiB (3 << 20 bytes).
    for (int i = 0; stream.size() < (3u << 20); ++i) {
        // Every 97th step adds 2048 to 7047 bytes of noise, more than the finder's window.
        noise(i % 97 == 0 ? 2048 + rng() % 5000 : rng() % 40);
        if (i % 5 == 0)
            stream.insert(stream.end(), kIdle.begin(), kIdle.end());
        const std::uint8_t sources[] = {0x01, 0x01, 0x40, 0x41, 0xE1};
        // i % 5 picks the source and the answer shape in step, so each source always comes with
        // the same command and length.
        const std::uint8_t source = sources[i % 5];
        const struct {
            std::uint8_t command, length;
        } answers[] = {{25, 96}, {3, 30}, {8, 1}, {1, 8}, {3, 64}};
        Bytes data(answers[i % 5].length);
        for (auto& b : data)
            b = static_cast<std::uint8_t>(rng());
        const Bytes f = source == 0xE1 ? Probe(answers[i % 5].command, data)
                                       : Answer(source, answers[i % 5].command, data);
        stream.insert(stream.end(), f.begin(), f.end());
        // This builds the expected line in the tool's format: uppercase two-digit hex source,
        // decimal command and length, then spaced uppercase hex data.
        expected += QByteArray::number(source, 16).rightJustified(2, '0').toUpper() + '\t' +
                    QByteArray::number(answers[i % 5].command) + '\t' + QByteArray::number(data.size()) + '\t' +
                    QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()))
                        .toHex(' ')
                        .toUpper() +
                    '\n';
    }
    const auto result =
        testsupport::runTool({"find"}, QByteArray(reinterpret_cast<const char*>(stream.data()),
                                                  static_cast<qsizetype>(stream.size())));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The outputs are compared with EXPECT_TRUE, which prints no multi-megabyte values on failure,
    // and the line count gives a readable hint.
    EXPECT_EQ(result.out.count('\n'), expected.count('\n'));
    EXPECT_TRUE(result.out == expected);
}

TEST(FindTool, UnreadableInputIsAnError)
{
    const struct {
        const char* name;
        const char* redirect;
    } cases[] = {{"closed", "<&-"}, {"a folder", "< /"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // exec makes the shell's redirect apply to the tool itself, and "$0" is the tool path
        // passed after the script.
        const auto result = testsupport::runProgram(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("exec \"$0\" find %1").arg(QLatin1String(c.redirect)),
             QStringLiteral(HXMWD_TOOL_PATH)});
        // Both cases must give exit code 1, no standard output, and an error naming standard
        // input.
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_TRUE(result.err.contains("standard input")) << result.err.toStdString();
    }
}
