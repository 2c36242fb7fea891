// The command-frame table: what its builders do beyond the frames that the
// request operations write (those are checked through the link in
// requests_test), and the frames tool.
#include "base/defaulttables.h"
#include "base/gbk.h"
#include "link/commandframes.h"
#include "base/deviceframe.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <map>

using testsupport::fromHex;
using testsupport::toHex;

// Readable hex in failure messages.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

namespace
{

// Six FF bytes that open every frame built for writing in these expectations; the m_rx patterns
// are spelled out whole without it.
const QString kPreamble = QStringLiteral("FF FF FF FF FF FF ");

QString Hex(std::span<const std::uint8_t> bytes)
{
    return toHex({bytes.begin(), bytes.end()});
}

// n "00" groups joined by single spaces with none at either end, so callers add the spaces around
// it.
QString Zeros(int n)
{
    QStringList z;
    for (int i = 0; i < n; ++i)
        z << QStringLiteral("00");
    return z.join(' ');
}

struct ReadyCase {
    const char* name;
    QString expected; // whole frame
};

// What `hxmwd-tool frames` lists: every fixed frame and pattern, by member name.
std::vector<ReadyCase> ReadyCases()
{
    // Names must match the tool's output exactly, as the map comparison below fails on any extra,
    // missing or differing entry.
    const QString P = kPreamble;
    return {
        {"m_frmReadProbeMemory", P + "01 46 03 00 44"},
        {"m_frmClearProbeMemory", P + "01 46 02 03 FF D8 07 66"},
        {"m_frmRealTimeF", P + "01 46 19 00 5E"},
        {"m_frmReadCompensation", P + "01 46 31 00 76 00 00"},
        {"m_frmReadProbeInfo", P + "01 46 32 00 75"},
        {"m_frmReadSequence[0]", P + "01 46 11 01 04 53"},
        {"m_frmReadSequence[1]", P + "01 46 11 01 05 52"},
        {"m_frmReadSequence[2]", P + "01 46 11 01 06 51"},
        {"m_frmReadProbeRecordTiming", P + "01 46 04 00 43"},
        {"m_frmReadProbeClock", P + "01 46 21 01 00 67"},
        {"m_frmStartPulseTest", P + "E0 00 01 00 E1"},
        {"m_frmPingF", P + "01 46 00 00 47"},
        {"m_frmStartSampling", P + "E0 00 02 00 E2"},
        {"m_frmFlowTest", P + "01 46 20 01 00 66"},
        {"m_rxSkip", "FF FF FF FF FF 03"},
        {"m_rxInstrument", "FF FF FF FF FF C6 01 00"},
        {"m_rxProbe", "FF FF FF FF FF FF FF FF FF FF FF E1 00"},
        {"m_rxDepthUnit", "FF FF FF FF FF C6 41"},
        {"m_rxDisplay", "FF FF FF FF FF C6 40"},
        {"m_frmDisplayPing", P + "40 46 00 00 06"},
        {"m_frmDisplayStatus", P + "40 46 04 00 02"},
        {"m_frmPingProbe", P + "E0 00 04 00 E4"},
        {"m_frmStopPulseTest", P + "E0 00 01 01 00 E0"},
        {"m_frmStopSampling", P + "E0 00 02 01 00 E3"},
        {"m_frmUsbStart", P + "E0 00 00 01 01 00"},
        {"m_frmSerialStart", P + "E0 00 00 01 00 00"},
    };
}

// Copies the entries into slots from 0 and sets Count to how many were given, leaving later slots
// as they were default-built.
SequenceTable Table(std::initializer_list<SequenceEntry> entries)
{
    SequenceTable t;
    int k = 0;
    for (const SequenceEntry& e : entries)
        t.Entries[k++] = e;
    t.Count = k;
    return t;
}

// The second field is 0 in every entry built here; verify defaults to "否", while the verified
// cases pass "是".
SequenceEntry Entry(const char* name, int digits, int repeat, const char* verify = "否")
{
    return SequenceEntry{QString::fromUtf8(name), 0, digits, repeat, QString::fromUtf8(verify)};
}

} // namespace

// Before any Build call the built frames are all zero and no display text frame exists.
TEST(CommandFrames, BuilderBuffersStartZero)
{
    CCommandFrames frames;
    EXPECT_EQ(frames.m_pDisplayText, nullptr);
    for (std::span<const std::uint8_t> b : {std::span<const std::uint8_t>(frames.m_frmSequence[0]),
                                            std::span<const std::uint8_t>(frames.m_frmWorkParameters),
                                            std::span<const std::uint8_t>(frames.m_frmDisplayDefaultRange),
                                            std::span<const std::uint8_t>(frames.m_frmDisplaySamplingStop)})
        EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](std::uint8_t v) { return v == 0; }));
}

TEST(CommandFrames, SequenceFramesOfTheDefaultTables)
{
    CCommandFrames frames;
    ASSERT_TRUE(frames.BuildSequenceFrames(DefaultSequenceTables()));
    // Table 3 (sequence 6, written by the answer handler): data byte 36 is the running fold 59, not the plain XOR 5A; the
    // item bytes are followed by 21 zero bytes, the frame staying 48 long.
    EXPECT_EQ(Hex(frames.m_frmSequence[2]),
              kPreamble + "01 46 12 25 06 00 06 10 40 11 40 15 40 1F 20 20 20 17 20 " + Zeros(21) + " 59 75");
}

TEST(CommandFrames, SequenceFrameItemBytes)
{
    struct Case {
        const char* what;
        SequenceTable table;
        const char* items; // data bytes 2 onwards, up to the items' end
    };
    // Across these cases the second item byte equals (digits − 1) × 32 + (repeat − 1) kept to 8
    // bits: Gamma with 3 digits and repeat 2 gives 64 + 1 = 0x41, and 0 and 0 give −33, kept as
    // 0xFF. Data byte 2 is the entry count.
    const Case cases[] = {
        {"empty table", Table({}), "00"},
        {"verified gamma", Table({Entry("Gamma", 3, 2, "是")}), "01 B2 41"},
        {"verified toolface", Table({Entry("工具面", 2, 6, "是")}), "01 92 25"},
        {"unknown name adds no item but counts", Table({Entry("温度", 2, 1), Entry("Mt", 2, 1)}), "02 20 20"},
        {"near-bit inclination", Table({Entry("井斜(近)", 4, 32)}), "01 18 7F"},
        {"digit and repeat fields wrap in 8 bits", Table({Entry("Gt", 0, 0)}), "01 1F FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCommandFrames frames;
        // The same table fills all three slots, so frame i differs in its sequence number at data
        // byte 0, which is 4 + i.
        ASSERT_TRUE(frames.BuildSequenceFrames(SequenceTables{c.table, c.table, c.table}));
        for (int i = 0; i < 3; ++i) {
            const auto& f = frames.m_frmSequence[i];
            const auto items = fromHex(c.items);
            EXPECT_EQ(f[10], 4 + i);
            // Data byte k sits at index 10 + k; the compared bytes start at data byte 2 with the
            // count, and everything after the items up to index 45 must be zero.
            EXPECT_EQ(Hex(std::span(f).subspan(12, items.size())), toHex(items));
            EXPECT_TRUE(
                std::all_of(f.begin() + 12 + items.size(), f.begin() + 46, [](auto v) { return v == 0; }));
        }
    }
}

TEST(CommandFrames, EmptySequenceTableLeavesFoldAndCheckZero)
{
    CCommandFrames frames;
    ASSERT_TRUE(frames.BuildSequenceFrames(SequenceTables{}));
    // With no entries the count, the fold at data byte 36 and the check byte all come out zero.
    EXPECT_EQ(Hex(frames.m_frmSequence[1]), kPreamble + "01 46 12 25 05 00 00 " + Zeros(34) + " 00");
}

TEST(CommandFrames, SequenceTableBeyondSixteenItemsIsRefused)
{
    SequenceTable full;
    // All kSequenceEntries slots hold a known name, more than the sixteen items a frame holds.
    full.Count = kSequenceEntries;
    for (auto& e : full.Entries)
        e = Entry("Gx", 2, 1);

    CCommandFrames frames;
    ASSERT_TRUE(frames.BuildSequenceFrames(DefaultSequenceTables()));
    const auto before = frames.m_frmSequence;
    SequenceTables tables = DefaultSequenceTables();
    tables[1] = full;
    // Refusing one table leaves every built frame as it was, the two valid ones included.
    EXPECT_FALSE(frames.BuildSequenceFrames(tables));
    EXPECT_EQ(frames.m_frmSequence, before);

    // Sixteen items fill data bytes 3 to 34; unknown names beyond them cost no room.
    full.Count = 20;
    for (int k = 16; k < 20; ++k)
        full.Entries[k] = Entry("温度", 2, 1);
    tables[1] = full;
    ASSERT_TRUE(frames.BuildSequenceFrames(tables));
    const auto& f = frames.m_frmSequence[1];
    // The count byte still says 20 though only sixteen items are written.
    EXPECT_EQ(f[12], 20);
    // Index 43 and 44 are data bytes 33 and 34, the last item; index 45, the first byte after the
    // items, stays zero.
    EXPECT_EQ(f[43], 0x19);
    EXPECT_EQ(f[44], 0x20);
    EXPECT_EQ(f[45], 0x00);
    // The check byte covers indexes 6 to 46, the address through the fold.
    EXPECT_EQ(f[47], FrameChecksum(std::span(f).subspan(6, 41)));
}

TEST(CommandFrames, WorkParameterFrames)
{
    CCommandFrames frames;
    struct Case {
        const char* what;
        DecodeSettings settings;
        int dataByte;
        std::uint8_t expected;
    };
    auto with = [](auto change) {
        DecodeSettings s = DefaultDecodeSettings();
        change(s);
        return s;
    };
    // ConfigSet wins over ProbeMode in data byte 0; the switch byte is 1 for both, 2 for the flow
    // switch alone and 0 for the gyro alone.
    const Case cases[] = {
        {"config set gives mode 2", with([](auto& s) {
             s.ConfigSet = 1;
             s.ProbeMode = 1;
         }),
         0, 2},
        {"probe mode byte", with([](auto& s) { s.ProbeMode = 1; }), 0, 1},
        {"pulse width 2", with([](auto& s) { s.PulseWidth = 2; }), 6, 50},
        {"pulse width 0", with([](auto& s) { s.PulseWidth = 0; }), 6, 0},
        {"performance 1", with([](auto& s) { s.Performance = 1; }), 7, 8},
        {"performance other", with([](auto& s) { s.Performance = 2; }), 7, 0},
        {"survey page", with([](auto& s) { s.ProbeMode = 1; }), 8, 4},
        {"unknown page", with([](auto& s) { s.ProbeMode = 3; }), 8, 0},
        {"both switches", with([](auto& s) {
             s.FlowSwitch = 1;
             s.RotatingGyro = 1;
         }),
         21, 1},
        {"flow switch only", with([](auto& s) { s.FlowSwitch = 1; }), 21, 2},
        {"gyro only", with([](auto& s) { s.RotatingGyro = 1; }), 21, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One CCommandFrames serves every case; each build sets the checked byte afresh, as "gyro
        // only" expects 0 right after "flow switch only" left 2.
        frames.BuildWorkParameterFrame(c.settings);
        const auto& f = frames.m_frmWorkParameters;
        EXPECT_EQ(f[10 + c.dataByte], c.expected);
        // Data byte 24, at index 34, is a checksum over data bytes 1 to 23.
        EXPECT_EQ(f[34], FrameChecksum(std::span(f).subspan(11, 23)));
        // The check byte covers only the address through data byte 19.
        EXPECT_EQ(f[35], FrameChecksum(std::span(f).subspan(6, 24)));
    }
}

TEST(CommandFrames, GammaCalibrationInfoFrame)
{
    const auto info = CCommandFrames::GammaCalibrationInfoFrame(1234, QDate(2012, 3, 5));
    // 1234 is 0x04D2 and 2012 is 0x07DC, both written low byte first as D2 04 and DC 07, then
    // month 3 and day 5.
    EXPECT_EQ(Hex(info), kPreamble + "01 47 32 09 4D 57 44 D2 04 DC 07 03 05 28");
}

TEST(CommandFrames, DisplayFramesByteForByte)
{
    CCommandFrames frames;
    frames.BuildDisplayRangeFrame(10.0f, -2.5f);
    // Counter 0x107 appears only as its low byte 07, ahead of value index 02.
    frames.BuildDisplayValueFrame(2, 12.5f, 0x107);
    frames.BuildDisplayPumpFrame(1);
    frames.BuildDisplaySamplingStopFrame();

    // Floats are written low byte first: 10.0f is 0x41200000, giving 00 00 20 41, and -2.5f is
    // 0xC0200000, giving 00 00 20 C0.
    EXPECT_EQ(Hex(frames.m_frmDisplayRange), kPreamble + "40 46 05 0C 01 12 00 00 20 41 00 00 20 C0 00 00 9D");
    EXPECT_EQ(Hex(frames.m_frmDisplayValue), kPreamble + "40 46 0C 06 07 02 00 00 48 41 00");
    EXPECT_EQ(Hex(frames.m_frmDisplayPump), kPreamble + "40 46 14 01 01 12");
    frames.BuildDisplayPumpFrame(0);
    EXPECT_EQ(Hex(frames.m_frmDisplayPump), kPreamble + "40 46 14 01 00 13");
    EXPECT_EQ(Hex(frames.m_frmDisplaySamplingStop), kPreamble + "40 46 14 01 02 11");

    // Mode 0 writes 01 and 1 writes 02; 5 writes 02 as well.
    frames.BuildDisplayModeFrame(0);
    EXPECT_EQ(Hex(frames.m_frmDisplayMode), kPreamble + "40 46 0B 01 01 0D");
    frames.BuildDisplayModeFrame(1);
    EXPECT_EQ(Hex(frames.m_frmDisplayMode), kPreamble + "40 46 0B 01 02 0E");
    frames.BuildDisplayModeFrame(5);
    EXPECT_EQ(Hex(frames.m_frmDisplayMode), kPreamble + "40 46 0B 01 02 0E");

    const std::array<float, 10> samples{1.0f, 0, 0, 0, 0, 0, 0, 0, 0, -2.0f};
    // Ten floats fill 40 data bytes: 1.0f as 00 00 80 3F first, -2.0f as 00 00 00 C0 last, 32 zero
    // bytes between.
    frames.BuildDisplaySamplesFrame(samples);
    EXPECT_EQ(Hex(frames.m_frmDisplaySamples),
              kPreamble + "40 46 08 29 00 00 00 80 3F " + Zeros(32) + " 00 00 00 C0 58");
}

TEST(CommandFrames, DisplayTextFrameLivesUntilFreed)
{
    CCommandFrames frames;
    // The frame is held through m_pDisplayText until freed; "abc" gives 3 text bytes plus the 14
    // framing bytes the next test also counts.
    frames.BuildDisplayTextFrame(QStringLiteral("abc"), 3);
    ASSERT_NE(frames.m_pDisplayText, nullptr);
    EXPECT_EQ(frames.m_pDisplayText->size(), 17u);
    frames.FreeDisplayTextFrame();
    EXPECT_EQ(frames.m_pDisplayText, nullptr);
}

TEST(CommandFrames, OverlongDisplayTextIsCutOnACharacterBoundary)
{
    struct Case {
        const char* what;
        QString text;
        std::size_t keptBytes;
    };
    // 130 two-byte characters make 260 bytes, past the 252 kept.
    const QString wide(130, QChar(0x4E95)); // 井, two bytes each
    // Text is cut to 252 bytes without splitting a character: 126 wide ones fill 252 exactly,
    // while after a leading 'a' only 125 fit, 1 + 250 = 251.
    const Case cases[] = {
        {"single-byte text", QString(300, QLatin1Char('x')), 252},
        {"double-byte text", wide, 252},
        {"odd start leaves a byte unused", QLatin1Char('a') + wide, 251},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCommandFrames frames;
        frames.BuildDisplayTextFrame(c.text, 1);
        const std::vector<std::uint8_t>& f = *frames.m_pDisplayText;
        ASSERT_EQ(f.size(), c.keptBytes + 14);
        // Index 9 holds the kept text length plus 3.
        EXPECT_EQ(f[9], c.keptBytes + 3);
        const auto text = std::span(f).subspan(12, c.keptBytes);
        // Decoding the kept bytes from GBK must give a prefix of the text, which fails if half a
        // character was kept.
        EXPECT_TRUE(c.text.startsWith(FromGbk(text)));
        // The last byte is a checksum over index 6 up to the byte before it.
        EXPECT_EQ(f.back(), FrameChecksum(std::span(f).subspan(6, f.size() - 7)));
    }
}

TEST(FramesTool, ListsEveryReadyFrameUnderItsMemberName)
{
    // Runs the frames tool and reads its standard output as one name, a tab and the hex per line.
    const auto r = testsupport::runTool({QStringLiteral("frames")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    std::map<QString, QString> listed;
    for (const QString& line : QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split('\t');
        ASSERT_EQ(parts.size(), 2) << line.toStdString();
        // A name listed twice keeps its last frame.
        listed[parts[0]] = parts[1];
    }
    std::map<QString, QString> expected;
    for (const ReadyCase& c : ReadyCases())
        expected[QString::fromLatin1(c.name)] = c.expected;
    // Comparing maps ignores the order of the listing.
    EXPECT_EQ(listed, expected);
}
