// The device simulator on its own: what each device answers, read back with the
// program's frame finder and decoders.
#include "decode/surveycomputation.h"
#include "base/bytecodec.h"
#include "base/defaulttables.h"
#include "link/commandframes.h"
#include "base/deviceframe.h"
#include "sim/devicesimulator.h"
#include "link/framefinder.h"
#include "link/realtimepacket.h"
#include "surveyfixture.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using Bytes = DeviceSimulator::Bytes;

// This is a frame the program would accept, reduced to what the tests compare. The defaulted ==
// lets a whole answer be compared at once.
struct Answer {
    std::uint8_t source;
    std::uint8_t command;
    Bytes data;
    bool operator==(const Answer&) const = default;
};

// Every frame the program would accept in the stream, in order.
std::vector<Answer> FindAll(Bytes stream)
{
    // Both flags are set and both limits are 1 << 20, whereas ptyline's Line passes a default
    // DownloadGate{}.
    const DownloadGate gate{true, 1 << 20, true, 1 << 20};
    std::vector<Answer> found;
    // Erasing Consumed bytes drops the frame together with any junk that FindFrame passed over
    // before it. The loop therefore ends only when the rest of the stream holds no acceptable
    // frame.
    while (auto f = FrameFinder::FindFrame(stream, gate)) {
        const auto data = stream.begin() + static_cast<std::ptrdiff_t>(f->DataOffset);
        found.push_back({static_cast<std::uint8_t>(f->Source), f->Command, Bytes(data, data + f->Length)});
        stream.erase(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(f->Consumed));
    }
    return found;
}

Bytes Frame(std::span<const std::uint8_t> f)
{
    return Bytes(f.begin(), f.end());
}

// This builds requests for which CCommandFrames has no prebuilt frame, such as the gamma
// channel's.
Bytes Request(std::uint8_t address, std::uint8_t sub, std::uint8_t command, const Bytes& data = {})
{
    return BuildDeviceFrame(address, sub, command, data);
}

constexpr std::uint8_t I = kAddrInstrument, F = kSubDirectional, G = kSubGamma;
constexpr std::uint8_t D = kAddrDisplay, U = kAddrDepthUnit, P = kAddrProbe, PS = kSubProbe;
// Probe answers carry this source rather than P, as the ping and sampling-start cases check.
constexpr std::uint8_t kProbe = 0xE1;

// Every device switch is on; ExtendedDirectional is left as the Script has it.
DeviceSimulator::Script AllPresent()
{
    DeviceSimulator::Script s;
    s.DirectionalChannel = true;
    s.GammaChannel = true;
    s.Probe = true;
    s.Display = true;
    s.DepthUnit = true;
    return s;
}

} // namespace

// Each request the program writes gets the answer (source, command, length) that
// the program waits for, from the device present, and none from an absent one.
TEST(SimulatorDevices, AnswersEachRequestWithTheAnswerTheProgramAccepts)
{
    const CCommandFrames frames;
    // length is the data length of the answer, not the length of the whole frame.
    struct Case {
        const char* what;
        Bytes request;
        std::uint8_t source, command;
        std::size_t length;
    };
    const Case cases[] = {
        {"ping F", Frame(frames.m_frmPingF), I, 0, 12},
        {"ping G", Request(I, G, 0x00), I, 0, 0},
        {"ping probe", Frame(frames.m_frmPingProbe), kProbe, 4, 0},
        {"ping display", Frame(frames.m_frmDisplayPing), D, 0, 25},
        {"ping depth unit", Request(U, F, 0x00), U, 0, 0},
        {"display status", Frame(frames.m_frmDisplayStatus), D, 4, 11},
        {"depth sensors", Request(U, F, 0x01), U, 1, 8},
        {"reverse drawworks", Request(U, F, 0x02), U, 2, 0},
        {"reset counter", Request(U, F, 0x03), U, 3, 0},
        {"probe info", Frame(frames.m_frmReadProbeInfo), I, 50, 9},
        {"working time", Request(I, F, 0x33), I, 51, 4},
        {"probe clock", Frame(frames.m_frmReadProbeClock), I, 33, 14},
        {"gamma clock", Request(I, G, 0x21), I, 33, 6},
        {"record timing", Frame(frames.m_frmReadProbeRecordTiming), I, 4, 33},
        {"gamma timing", Request(I, G, 0x04), I, 4, 4},
        {"flow switch", Frame(frames.m_frmFlowTest), I, 32, 12},
        {"gamma calibration", Request(I, G, 0x31), I, 49, 4},
        {"gamma info", Request(I, G, 0x32), I, 50, 23},
        {"gamma interval", Request(I, G, 0x09), I, 9, 1},
        {"gamma interval set", Request(I, G, 0x08, {16}), I, 8, 0},
        {"gamma memory clear", Request(I, G, 0x02), I, 2, 0},
        {"probe memory clear", Frame(frames.m_frmClearProbeMemory), I, 2, 18},
        {"read sequence 5", Frame(frames.m_frmReadSequence[1]), I, 17, 38},
        {"real time F", Frame(frames.m_frmRealTimeF), I, 25, 84},
        {"real time G", Request(I, G, 0x19), I, 25, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh simulator, so state set by an earlier request, such as the gamma
        // interval, cannot change a later answer.
        DeviceSimulator present(AllPresent());
        const auto answers = FindAll(present.Respond(c.request));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].source, c.source);
        EXPECT_EQ(answers[0].command, c.command);
        EXPECT_EQ(answers[0].data.size(), c.length);

        // A default Script already answers as directional channel and probe, as later tests show
        // by using it plainly. The absent cases expect no answer from the other devices either, so
        // those are off by default.
        DeviceSimulator::Script none;
        none.DirectionalChannel = none.Probe = false;
        DeviceSimulator absent(none);
        EXPECT_TRUE(absent.Respond(c.request).empty());
        // The request is still recorded, once per case.
        EXPECT_EQ(absent.Requests().size(), 1u); // heard, not answered
    }
}

// The two directional variants answer only their own ping; requests come
// through whatever the chunking and the junk between them (the start frame's
// odd check byte, the two zeros after the compensation request).
TEST(SimulatorDevices, ReadsRequestsAcrossChunksAndJunk)
{
    const CCommandFrames frames;
    // The extended ping is the plain request with one data byte 0x00, and each variant must ignore
    // the other's ping.
    const Bytes plainPing = Frame(frames.m_frmPingF), exPing = Request(I, F, 0x00, {0x00});
    DeviceSimulator::Script ex;
    ex.DirectionalChannel = false;
    ex.ExtendedDirectional = true;
    DeviceSimulator plain, extended(ex);
    EXPECT_EQ(FindAll(plain.Respond(exPing)).size(), 0u);
    EXPECT_EQ(FindAll(extended.Respond(plainPing)).size(), 0u);
    ASSERT_EQ(FindAll(extended.Respond(exPing)).size(), 1u);

    // The junk between frames is the serial-start frame, the two bytes 0x12 0xFF, and a probe ping
    // whose last byte has its low bit flipped.
    Bytes stream = Frame(frames.m_frmSerialStart);
    for (const Bytes& b : {Frame(frames.m_frmReadCompensation), Frame(frames.m_frmPingProbe), Bytes{0x12, 0xFF},
                           Frame(frames.m_frmPingF)})
        stream.insert(stream.end(), b.begin(), b.end());
    Bytes bad = Frame(frames.m_frmPingProbe);
    bad.back() ^= 0x01;
    stream.insert(stream.end(), bad.begin(), bad.end());

    // Feeding one byte per call must give the same output as the whole stream at once, which holds
    // only if a partial frame is kept between calls.
    DeviceSimulator whole, byByte;
    const Bytes all = whole.Respond(stream);
    Bytes pieces;
    for (std::uint8_t b : stream) {
        const Bytes out = byByte.Respond(std::span(&b, 1));
        pieces.insert(pieces.end(), out.begin(), out.end());
    }
    EXPECT_EQ(pieces, all);
    const auto answers = FindAll(all);
    ASSERT_EQ(answers.size(), 35u); // 33 compensation blocks, probe ping, F ping; the bad ping unanswered
    EXPECT_EQ(answers[33].source, kProbe);
    EXPECT_EQ(answers[34].data.size(), 12u);
    // Three requests are heard: the compensation read and the two pings. The serial start, the
    // junk bytes and the damaged ping are not counted.
    EXPECT_EQ(whole.Requests().size(), 3u);
}

// Real-time packets carry the script's values; the enciphered gamma field comes
// back with the program's own decoder and key, and the survey the program
// computes equals ComputeSurvey on the packet's raw counts and the block.
TEST(SimulatorDevices, RealTimePacketsDecodeToTheScriptsValues)
{
    DeviceSimulator::Script s;
    s.Compensation = surveyfixture::IdealBlock();
    const SurveyRawSample raw = surveyfixture::ForwardSample({30.0, 120.0, 45.0, 60.0}, 0.5);
    s.RealTime.Temperature = static_cast<float>(raw.Temperature);
    for (std::size_t i = 0; i < 6; ++i)
        s.RealTime.RawCounts[i] = raw.Counts[i] + 0.25f;
    s.RealTime.GravityToolface = 77.5f;
    s.RealTime.Voltage = 24.5f;
    s.RealTime.NearBitInclination = 29.5f;
    s.RealTime.GammaCount = 123.5f;
    s.RealTime.GammaCalibration = 0.75f;
    s.RealTime.TemperatureCount = 655;

    SurveyRecord expected;
    // The reference survey comes from ComputeSurvey directly, not through any packet.
    ASSERT_TRUE(ComputeSurvey(raw, expected, s.Compensation));

    // Types 1 and 5 carry near-bit inclination (type % 2) while 2 and 6 give 0; types 5 and 6 also
    // carry the gamma count and calibration.
    for (int type : {1, 2, 5, 6}) {
        SCOPED_TRACE(type);
        s.DirectionalPacketType = type;
        DeviceSimulator sim(s);
        const auto answers = FindAll(sim.Respond(Request(I, F, 0x19)));
        ASSERT_EQ(answers.size(), 1u);
        SurveyRecord survey;
        SurveyRawSample got;
        // Decoding with kDefaultRealTimeKey succeeds only if the simulator enciphered the gamma
        // field with the same key.
        const auto packet = DecodeRealTimePacket(answers[0].data, s.Compensation, kDefaultRealTimeKey, survey, got);
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->Type, type);
        EXPECT_EQ(got.Counts, raw.Counts);
        EXPECT_DOUBLE_EQ(survey.Inclination, expected.Inclination);
        EXPECT_DOUBLE_EQ(survey.Azimuth, expected.Azimuth);
        EXPECT_DOUBLE_EQ(survey.Dip, expected.Dip);
        EXPECT_DOUBLE_EQ(survey.GravityToolface, 77.5);
        EXPECT_DOUBLE_EQ(survey.Voltage, 24.5);
        EXPECT_DOUBLE_EQ(survey.NearBitInclination, type % 2 ? 29.5 : 0.0);
        if (type >= 5) {
            EXPECT_FLOAT_EQ(survey.GammaCount, 123.5f);
            ASSERT_TRUE(packet->GammaCalibration);
            EXPECT_FLOAT_EQ(*packet->GammaCalibration, 0.75f);
        }
    }

    // Type 3 differs: count 2 comes back but count 3 is 0. The temperature is TemperatureCount as
    // it stands, 655.
    s.DirectionalPacketType = 3;
    s.GammaChannel = true;
    DeviceSimulator sim(s);
    const auto answers = FindAll(sim.Respond(Request(I, F, 0x19)));
    ASSERT_EQ(answers.size(), 1u);
    SurveyRecord survey;
    SurveyRawSample got;
    ASSERT_EQ(DecodeRealTimePacket(answers[0].data, s.Compensation, kDefaultRealTimeKey, survey, got)->Type, 3);
    EXPECT_EQ(got.Counts[2], raw.Counts[2]);
    EXPECT_EQ(got.Counts[3], 0);
    EXPECT_DOUBLE_EQ(survey.Temperature, 655.0);

    // With GammaChannel on, the gamma channel's real-time request decodes as type 4 and carries
    // the script's gamma count.
    const auto gamma = FindAll(sim.Respond(Request(I, G, 0x19)));
    ASSERT_EQ(gamma.size(), 1u);
    ASSERT_EQ(DecodeRealTimePacket(gamma[0].data, s.Compensation, kDefaultRealTimeKey, survey, got)->Type, 4);
    EXPECT_FLOAT_EQ(survey.GammaCount, 123.5f);
}

// A memory read-out is the record count, then the records in the form the
// program decodes: directional with and without near-bit inclination, gamma.
TEST(SimulatorDevices, HistoryReadOutIsTheCountThenTheRecords)
{
    DeviceSimulator::Script s;
    s.GammaChannel = true;
    DeviceSimulator::DirectionalRecord a;
    a.Counts = {1, 2, 3, 4, 5, 6};
    a.TemperatureCount = 612;
    a.VoltageByte = 120;
    a.PumpOn = true;
    a.Time = {2011, 3, 5, 9, 7, 2};
    DeviceSimulator::DirectionalRecord b = a;
    // Only b has a near-bit inclination, which makes its record 4 bytes longer: 34 bytes against
    // a's 30.
    b.NearBitInclination = -888.0f;
    s.ProbeHistory = {a, b};
    s.GammaHistory = {{3600, 100}, {7200, 200}, {10800, 300}};
    DeviceSimulator sim(s);

    const CCommandFrames frames;
    const auto probe = FindAll(sim.Respond(Frame(frames.m_frmReadProbeMemory)));
    ASSERT_EQ(probe.size(), 3u);
    // The count frame comes first: 2 as a little-endian int32.
    EXPECT_EQ(probe[0].data, (Bytes{2, 0, 0, 0}));
    EXPECT_EQ(probe[1].data.size(), 30u);
    EXPECT_EQ(probe[2].data.size(), 34u);
    // Traced on record 2, the layout is an int32 record number at 0 and six uint16 counts at
    // 4..15. Then come 4 skipped bytes, the time at 20..25, the pump flag and voltage byte at 26
    // and 27, the temperature count at 28, and the float at 30, for 34 bytes.
    ByteReader r(probe[2].data);
    EXPECT_EQ(r.i32(), 2);
    for (std::uint16_t c : a.Counts)
        EXPECT_EQ(r.u16(), c);
    r.skip(4);
    // Year 2011 goes out as the byte 0x11. The other time fields are below 10 and appear as given,
    // followed by PumpOn as 1 and VoltageByte 120.
    EXPECT_EQ(Bytes(probe[2].data.begin() + 20, probe[2].data.begin() + 28),
              (Bytes{0x11, 0x03, 0x05, 0x09, 0x07, 0x02, 1, 120}));
    r.seek(28);
    EXPECT_EQ(r.u16(), 612);
    EXPECT_FLOAT_EQ(r.f32(), -888.0f);

    // The gamma read-out is a count frame, then one frame per record. The last record holds its
    // number 3, then the entry's 10800 as int32 and 300 as uint16.
    const auto gamma = FindAll(sim.Respond(Request(I, G, 0x03)));
    ASSERT_EQ(gamma.size(), 4u);
    EXPECT_EQ(gamma[0].data, (Bytes{3, 0, 0, 0}));
    ByteReader g(gamma[3].data);
    EXPECT_EQ(g.i32(), 3);
    EXPECT_EQ(g.i32(), 10800);
    EXPECT_EQ(g.u16(), 300);
}

// The compensation table goes out as blocks 0..31 of 32 bytes and an end block 32.
TEST(SimulatorDevices, CompensationTableComesBackWhole)
{
    DeviceSimulator::Script s;
    s.Compensation = surveyfixture::IdealBlock();
    // This value is moved off the ideal block, so matching bytes show that the table came from
    // this Script.
    s.Compensation.SetValueAt(1016, 42.0);
    DeviceSimulator sim(s);
    const CCommandFrames frames;
    // The request is 0x31 with data byte 0x00, and every answer is command 49 (0x31) too.
    const auto blocks = FindAll(sim.Respond(Request(I, F, 0x31, {0x00})));
    ASSERT_EQ(blocks.size(), 33u);
    CompensationBlock got;
    for (int k = 0; k < 33; ++k) {
        ASSERT_EQ(blocks[k].command, 49);
        ByteReader r(blocks[k].data);
        // Each block leads with its number as a uint16, from 0 to 32 in order.
        ASSERT_EQ(r.u16(), k);
        // Only blocks 0..31 carry table bytes, 32 × 32 = 1024 in all; the end block 32 is checked
        // for its number alone.
        if (k < 32) {
            ASSERT_TRUE(got.StoreChunk(k, std::span(blocks[k].data).subspan(2)));
        }
    }
    EXPECT_TRUE(std::ranges::equal(got.Bytes(), s.Compensation.Bytes()));
}

// Set-up writes are echoed and kept: the read-back gives what was written.
TEST(SimulatorDevices, EchoesAndKeepsWhatTheProgramWrites)
{
    CCommandFrames frames;
    std::array<SequenceTable, kSequenceTableCount> tables{};
    tables[1].Count = 1;
    tables[1].Entries[0].Name = QStringLiteral("Gamma");
    tables[1].Entries[0].Verify = QStringLiteral("是");
    tables[1].Entries[0].Digits = 3;
    tables[1].Entries[0].Repeat = 2;
    // Only table index 1 holds an entry: one Gamma item with 3 digits, repeated twice.
    ASSERT_TRUE(frames.BuildSequenceFrames(tables));
    DecodeSettings settings{};
    settings.PumpOnWait = 7;
    frames.BuildWorkParameterFrame(settings);
    frames.BuildProbeRecordTimingFrame(60, 12);

    DeviceSimulator sim;
    const auto echo = FindAll(sim.Respond(Frame(frames.m_frmSequence[1])));
    ASSERT_EQ(echo.size(), 1u);
    EXPECT_EQ(echo[0].command, 18);
    // The echo's data is one leading byte, then the sent frame's bytes from offset 10 on.
    EXPECT_TRUE(std::equal(echo[0].data.begin() + 1, echo[0].data.end(), frames.m_frmSequence[1].begin() + 10));
    const auto read = FindAll(sim.Respond(Frame(frames.m_frmReadSequence[1])));
    ASSERT_EQ(read.size(), 1u);
    // Data byte 1 names sequence 5, the one that table index 1 builds, and byte 3 is its entry
    // count of 1.
    EXPECT_EQ(read[0].data[1], 5);
    EXPECT_EQ(read[0].data[3], 1);
    EXPECT_EQ(read[0].data[4], 0xB2);

    // The work-parameter frame carries the probe's own check rule.
    const auto work = FindAll(sim.Respond(Frame(frames.m_frmWorkParameters)));
    ASSERT_EQ(work.size(), 1u);
    EXPECT_EQ(work[0].command, 20);
    frames.BuildReadWorkParameterFrame(0);
    const auto back = FindAll(sim.Respond(Frame(frames.m_frmReadWorkParameters)));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].command, 21);
    EXPECT_EQ(back[0].data, work[0].data);

    // The timing write's echo is consumed here. The read-back shows the 60 and 12 passed to
    // BuildProbeRecordTimingFrame at offsets 17 and 23.
    ASSERT_EQ(FindAll(sim.Respond(Frame(frames.m_frmProbeRecordTiming))).size(), 1u);
    const auto timing = FindAll(sim.Respond(Frame(frames.m_frmReadProbeRecordTiming)));
    ASSERT_EQ(timing.size(), 1u);
    ByteReader t(timing[0].data);
    t.seek(17);
    EXPECT_EQ(t.u16(), 60);
    t.seek(23);
    EXPECT_EQ(t.u16(), 12);
}

// A wrong echo on demand is a well-formed answer that differs from the frame sent.
TEST(SimulatorDevices, GivesAWrongSetUpEchoOnDemand)
{
    CCommandFrames frames;
    ASSERT_TRUE(frames.BuildSequenceFrames(DefaultSequenceTables()));
    frames.BuildWorkParameterFrame(DefaultDecodeSettings());
    frames.BuildProbeModeFrame(2);
    DeviceSimulator::Script script;
    // Each pair starts with a command: 0x12 for sequence writes, 0x14 for work parameters and 0x17
    // for probe mode. For 0x12 the second value, 5, picks the sequence to spoil, and only sequence
    // 5 differs below.
    script.WrongEchoes = {{0x12, 5}, {0x14, 0}, {0x17, 0}};
    DeviceSimulator sim(script);
    const struct {
        const char* name;
        std::span<const std::uint8_t> sent;
        std::size_t length;
        bool equal;
    } cases[] = {
        {"sequence 4", frames.m_frmSequence[0], 37, true},
        {"sequence 5", frames.m_frmSequence[1], 37, false},
        {"sequence 6", frames.m_frmSequence[2], 37, true},
        {"work parameters", frames.m_frmWorkParameters, 25, false},
        {"probe mode", frames.m_frmWriteProbeMode, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto echo = FindAll(sim.Respond(Frame(c.sent)));
        ASSERT_EQ(echo.size(), 1u);
        // The extra 1 is the byte that comes before the copy of the payload.
        ASSERT_EQ(echo[0].data.size(), c.length + 1);
        // equal says whether the bytes after that byte match the sent frame from offset 10 on.
        EXPECT_EQ(std::equal(echo[0].data.begin() + 1, echo[0].data.end(), c.sent.begin() + 10), c.equal);
    }
}

// A pulse-test or sampling start is acknowledged by the probe, then its blocks
// follow with running block numbers.
TEST(SimulatorDevices, ProbeStartsAreAcknowledgedThenBlocksFollow)
{
    DeviceSimulator::Script s;
    // Three blocks per start give the acknowledgement and blocks 0, 1 and 2.
    s.BlocksPerStart = 3;
    s.PressureSamples = {-5, 7};
    DeviceSimulator sim(s);
    const CCommandFrames frames;
    const auto answers = FindAll(sim.Respond(Frame(frames.m_frmStartSampling)));
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0].source, kProbe);
    EXPECT_EQ(answers[0].command, 2);
    // Block 2 is answers[3]. Its first sample is sample 20 overall, and 20 % 2 = 0 gives -5; the
    // next slot, 6 bytes on after a 2-byte gap, gives 7.
    ByteReader r(answers[3].data);
    EXPECT_EQ(answers[3].data.size(), 64u);
    EXPECT_EQ(r.i32(), 2);
    EXPECT_EQ(r.i32(), -5);
    r.skip(2);
    EXPECT_EQ(r.i32(), 7);
    // The stop gets no answer.
    EXPECT_TRUE(sim.Respond(Frame(frames.m_frmStopSampling)).empty());
}

// Faults: a dropped or corrupted frame never reaches the program; noise before a
// frame leaves it found; the same seed gives the same bytes.
TEST(SimulatorDevices, FaultsAreDeterministicAndShapedAsAsked)
{
    using Fault = DeviceSimulator::Fault;
    const CCommandFrames frames;
    const Bytes request = Frame(frames.m_frmReadCompensation);
    struct Case {
        Fault kind;
        std::size_t frames;
    };
    for (const Case c : {Case{Fault::Drop, 32}, Case{Fault::Corrupt, 32}, Case{Fault::Noise, 33},
                         Case{Fault::Delay, 33}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        DeviceSimulator::Script s;
        // This fault is on the 5th answer with command 49 from the instrument. Answers count from
        // 1 and blocks from 0, so block 4 is hit.
        s.Faults = {{kAddrInstrument, 49, 5, c.kind, 10}};
        DeviceSimulator sim(s);
        const Bytes out = sim.Respond(request);
        const auto found = FindAll(out);
        // Drop and Corrupt lose that frame, leaving 32; Noise and Delay leave all 33 findable.
        EXPECT_EQ(found.size(), c.frames);
        const bool kept = c.kind == Fault::Noise || c.kind == Fault::Delay;
        EXPECT_EQ(found[4].data[0], kept ? 4 : 5); // a lost block 4 leaves block 5 fifth
    }

    DeviceSimulator::Script s;
    s.Seed = 7;
    s.NoiseRate = 0.5;
    s.CorruptRate = 0.2;
    // Two simulators with the same Script and seed must produce identical bytes.
    DeviceSimulator one(s), two(s);
    const Bytes a = one.Respond(request), b = two.Respond(request);
    EXPECT_EQ(a, b);
    const auto found = FindAll(a);
    // With noise at 0.5 and corruption at 0.2, this seed loses some of the 33 blocks but keeps
    // more than 15.
    EXPECT_LT(found.size(), 33u);
    EXPECT_GT(found.size(), 15u);
    // The surviving block numbers rise strictly, so no block is repeated or out of order. The low
    // byte is enough because the numbers stay below 33.
    for (std::size_t k = 1; k < found.size(); ++k)
        EXPECT_LT(found[k - 1].data[0], found[k].data[0]);
}

// A display that leaves one chosen value frame unanswered: the n-th for its
// display index, its resends counted; the others, and other indexes, answered.
TEST(SimulatorDevices, TheDisplayLeavesTheChosenValueFrameUnanswered)
{
    DeviceSimulator::Script s;
    s.Display = true;
    // This is index 16, the second frame for it.
    s.UnansweredValues = {{16, 2}};
    DeviceSimulator sim(s);
    CCommandFrames frames;
    // Sends one value frame for the index with the given counter and returns how many answers came
    // back.
    auto answers = [&](int index, int counter) {
        frames.BuildDisplayValueFrame(index, 1.0f, counter);
        return FindAll(sim.Respond(frames.m_frmDisplayValue)).size();
    };
    // Counter 1 is the first frame for 16, and counter 2 goes to 17, which the rule leaves alone.
    // Counter 3 is the second frame for 16, and sending counter 3 again is a resend, not a third
    // frame.
    EXPECT_EQ(answers(16, 1), 1u);
    EXPECT_EQ(answers(17, 2), 1u);
    EXPECT_EQ(answers(16, 3), 0u) << "the second frame for index 16";
    EXPECT_EQ(answers(16, 3), 1u) << "its resend";
}

// The depth unit's queue: one reading a read, in order, the last one kept; other
// requests leave the queue alone.
TEST(SimulatorDevices, DepthReadingsPlayOneARead)
{
    DeviceSimulator::Script script = AllPresent();
    script.EncoderCount = 7;
    script.HookLoad = 8;
    // There are two readings of count and load; once the last one has been read, it keeps being
    // returned.
    script.DepthReadings = {{10000, 3000}, {10960, 2500}};
    DeviceSimulator sim(script);
    // Reads one depth-sensor answer: an int32 count, a skipped uint16, then the load as a uint16.
    auto read = [&sim] {
        const auto answers = FindAll(sim.Respond(Request(U, F, 0x01)));
        EXPECT_EQ(answers.size(), 1u);
        ByteReader r(answers.at(0).data);
        const std::int32_t count = r.i32();
        r.u16();
        return std::pair<std::int32_t, int>(count, r.u16());
    };
    EXPECT_EQ(FindAll(sim.Respond(Request(U, F, 0x00))).size(), 1u); // a ping takes nothing
    // The queued values fill the answer, not EncoderCount 7 and HookLoad 8.
    EXPECT_EQ(read(), (std::pair<std::int32_t, int>(10000, 3000)));
    // The reverse-drawworks request is answered without taking a reading.
    EXPECT_EQ(FindAll(sim.Respond(Request(U, F, 0x02))).size(), 1u);
    EXPECT_EQ(read(), (std::pair<std::int32_t, int>(10960, 2500)));
    // The queue is now empty, so the last reading repeats.
    EXPECT_EQ(read(), (std::pair<std::int32_t, int>(10960, 2500)));
}

// The probe may announce a count apart from the records it sends: more for a
// read-out that stalls, fewer for records past the count.
TEST(SimulatorDevices, ProbeAnnouncesItsOwnCount)
{
    const CCommandFrames frames;
    // Announcing 5 claims more than the two records sent; announcing 1 claims fewer.
    for (const std::int32_t announced : {5, 1}) {
        DeviceSimulator::Script s;
        DeviceSimulator::DirectionalRecord a;
        a.Time = {2011, 3, 5, 9, 7, 2};
        s.ProbeHistory = {a, a};
        s.ProbeAnnouncedCount = announced;
        DeviceSimulator sim(s);
        const auto probe = FindAll(sim.Respond(Frame(frames.m_frmReadProbeMemory)));
        // Either way, the count frame and both records go out: three frames.
        ASSERT_EQ(probe.size(), 3u) << announced;
        ByteReader r(probe[0].data);
        EXPECT_EQ(r.i32(), announced);
    }
}
