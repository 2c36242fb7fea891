/*
 * Tests the side record files against fixture bytes: the drill tool table, the depth snapshot, the
 * survey stations and the gamma scratch files. Each test loads a fixture and compares it with
 * records built here, then saves those records and compares the bytes with the fixture. Cut,
 * padded and missing files show what a reader keeps, what it refuses and what it reports. For the
 * snapshot, the tests also cover the tagged block of unwritten records that follows the kept ones,
 * in the current and older forms. Last, GammaDecodeData::IsDrilling is checked on state texts in
 * both languages.
 */
#include "base/binaryfile.h"
#include "store/recordfile.h"
#include "store/siderecords.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::readAll;
using testsupport::writeAll;

namespace {
// The trailing slash lets file names be added directly to the folder.
const QString kFixtures = QStringLiteral(HXMWD_SOURCE_DIR "/tests/store/fixtures/stores/");

// The records that make_fixtures.py writes.
std::vector<ZJTableCell> DrillRows()
{
    // The data holds a pattern: each row's second float is the running total of the first (9.5,
    // then 9.5 + 9.25 = 18.75, then + 10 = 28.75), and the third float is that total plus 1191.
    // The third row, with 0 and an empty text, shows that those values also make the round trip.
    return {{1, QStringLiteral("1"), 9.5f, 9.5f, 1200.5f},
            {2, QStringLiteral("2号"), 9.25f, 18.75f, 1209.75f},
            {0, QString(), 10.0f, 28.75f, 1219.75f}};
}

// Every time shares one date and minute and differs only in the second, so records stay in time
// order when the seconds rise.
DepthData Depth(float tvd, float md, int state, int second)
{
    DepthData d;
    d.Time = KoraDateTime::FromParts(2011, 3, 5, 14, 7, second);
    d.Depth = md;
    d.TVD = tvd;
    d.State = state;
    return d;
}

// Matches the contents of DepthTempdata.dat field for field, so both the load and the save can be
// compared with it.
DepthSnapshot Snapshot()
{
    DepthSnapshot s;
    s.RefHookLoad = 850.0f;
    s.HookLoad = 620.5f;
    s.BlockHeight = 12.25f;
    s.KellyIn = 3.5f;
    s.JointLength = 9.5f;
    s.BitDepth = 1500.25f;
    s.HoleDepth = 1502.75f;
    s.Travel = 123456.0;
    s.JointValue2 = 1.5f;
    s.HoleDepthMark = 1490.0f;
    s.Records = {Depth(1400.5f, 1500.0f, 1, 9), Depth(1401.0f, 1500.5f, 2, 39)};
    return s;
}

// Sample is fixed at 16, so the rows differ only in the values passed in.
GammaDecodeData Gamma(const QString& state, int second, float depth, float cnt, float api, int validate)
{
    GammaDecodeData g;
    g.State = state;
    g.Time = KoraDateTime::FromParts(2011, 3, 5, 14, 7, second);
    g.Depth = depth;
    g.Cnt = cnt;
    g.API = api;
    g.Sample = 16.0f;
    g.Validate = validate;
    return g;
}

// Compares the encoded bytes rather than the fields, so every field the encoder writes counts and
// no equality operator is needed.
void ExpectSnapshotsEqual(const DepthSnapshot& a, const DepthSnapshot& b)
{
    EXPECT_EQ(SideRecords::EncodeDepthSnapshot(a), SideRecords::EncodeDepthSnapshot(b));
}

class SideFiles : public ::testing::Test {
protected:
    QString Path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    QTemporaryDir m_dir;
};
} // namespace

TEST_F(SideFiles, DrillToolTableReadsTheLayoutAndWritesItBack)
{
    // Two rows are already held to show that loading appends rather than replaces.
    std::vector<ZJTableCell> rows{DrillRows()[0], DrillRows()[1]}; // two rows already held
    float bha = 0.0f;
    float tolerance = 0.0f;
    ASSERT_TRUE(SideRecords::LoadDrillToolTable(kFixtures + "ZJDATA.dat", rows, bha, tolerance));
    EXPECT_EQ(bha, 86.5f);
    EXPECT_EQ(tolerance, 0.5f);
    // The 2 rows held plus the 3 loaded make 5.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(std::vector<ZJTableCell>(rows.begin() + 2, rows.end()), DrillRows());

    ASSERT_TRUE(SideRecords::SaveDrillToolTable(Path("ZJDATA.dat"), DrillRows(), 86.5f, 0.5f));
    EXPECT_EQ(readAll(Path("ZJDATA.dat")), readAll(kFixtures + "ZJDATA.dat"));
    // 120 bytes = a 12-byte head + three 36-byte rows.
    EXPECT_EQ(readAll(Path("ZJDATA.dat")).size(), 120);
}

TEST_F(SideFiles, DrillToolTableStopsInsideACutRow)
{
    // Removing one byte leaves the third row incomplete. It is dropped and the load still
    // succeeds.
    writeAll(Path("ZJDATA.dat"), readAll(kFixtures + "ZJDATA.dat").left(120 - 1));
    std::vector<ZJTableCell> rows;
    float bha = 0.0f;
    float tolerance = 0.0f;
    ASSERT_TRUE(SideRecords::LoadDrillToolTable(Path("ZJDATA.dat"), rows, bha, tolerance));
    EXPECT_EQ(rows.size(), 2u);

    // A file that ends inside the leading values keeps what it cannot supply.
    writeAll(Path("short.dat"), readAll(kFixtures + "ZJDATA.dat").left(6));
    rows.clear();
    // Tolerance is set to 7 first, so it can be seen that a file ending before that value leaves
    // it as it was.
    tolerance = 7.0f;
    ASSERT_TRUE(SideRecords::LoadDrillToolTable(Path("short.dat"), rows, bha, tolerance));
    EXPECT_EQ(bha, 86.5f);
    EXPECT_EQ(tolerance, 7.0f);
    EXPECT_TRUE(rows.empty());

    // A missing file fails with an English message of its own.
    EXPECT_EQ(SideRecords::LoadDrillToolTable(Path("missing.dat"), rows, bha, tolerance).message.en,
              QStringLiteral("Can not find the drill table data file!"));
}

TEST_F(SideFiles, DepthSnapshotReadsTheLayoutAndWritesItBack)
{
    DepthSnapshot loaded;
    loaded.Records = {Depth(1.0f, 2.0f, 1, 0)}; // replaced, not appended to
    ASSERT_TRUE(SideRecords::LoadDepthSnapshot(kFixtures + "DepthTempdata.dat", loaded));
    ExpectSnapshotsEqual(loaded, Snapshot());
    ASSERT_EQ(loaded.Records.size(), 2u);
    // Checks one field of the second record directly, besides the byte comparison above.
    EXPECT_EQ(loaded.Records[1].TVD, 1401.0f);
    EXPECT_EQ(loaded.Records[1].Depth, 1500.5f);
    EXPECT_EQ(loaded.Records[1].State, 2);

    ASSERT_TRUE(SideRecords::SaveDepthSnapshot(Path("DepthTempdata.dat"), Snapshot()));
    EXPECT_EQ(readAll(Path("DepthTempdata.dat")), readAll(kFixtures + "DepthTempdata.dat"));
}

TEST_F(SideFiles, DepthSnapshotOfAThousandRecords)
{
    DepthSnapshot s = Snapshot();
    s.Records.clear();
    for (int i = 0; i < 1000; ++i)
        s.Records.push_back(Depth(static_cast<float>(i), static_cast<float>(i) + 0.5f, 1 + i % 2, i % 60));
    ASSERT_TRUE(SideRecords::SaveDepthSnapshot(Path("snap.dat"), s));
    // 24048 bytes = a 48-byte head + 1000 records of 24 bytes each.
    EXPECT_EQ(readAll(Path("snap.dat")).size(), 24048);
    DepthSnapshot back;
    ASSERT_TRUE(SideRecords::LoadDepthSnapshot(Path("snap.dat"), back));
    ExpectSnapshotsEqual(back, s);

    // A record cut short leaves fewer records than the count: the file is refused
    // and nothing changes; so does a missing file.
    writeAll(Path("snap.dat"), readAll(Path("snap.dat")).left(24048 - 5));
    // The 999 records act as a marker: if a failed load touched the records, the count would
    // change.
    back.Records.resize(999);
    const StoreStatus cut = SideRecords::LoadDepthSnapshot(Path("snap.dat"), back);
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.message, DamagedFileText(Path("snap.dat")));
    EXPECT_EQ(back.Records.size(), 999u);
    const StoreStatus missing = SideRecords::LoadDepthSnapshot(Path("missing.dat"), back);
    // For this file, the missing-file message has the same Chinese text in both of its languages.
    EXPECT_EQ(missing.message.zh, QStringLiteral("零时存储文件丢失!"));
    EXPECT_EQ(missing.message.en, missing.message.zh);
    EXPECT_EQ(back.Records.size(), 999u);
}

// The records a flush noted go after the kept ones with the place in Depth.dat
// the flush put them, in a tagged block; an older snapshot's bare count and
// records still read, without a place; a block of a tag this version does not
// know is passed over; a block cut short is ignored and said.
TEST_F(SideFiles, DepthSnapshotUnwrittenRecordsWithTheirPlaceAndWithout)
{
    DepthSnapshot s = Snapshot();
    s.Unwritten = {Depth(0.0f, 1501.0f, 1, 45), Depth(0.0f, 1502.0f, 1, 50)};
    // The place is a multiple of 24, one record's size, and 0x1234567890 * 24 is beyond 32 bits,
    // so it is only read back right if it is stored in 64 bits.
    s.UnwrittenAt = qint64{0x1234567890} * 24;
    const QByteArray whole = [&] {
        const std::vector<std::uint8_t> b = SideRecords::EncodeDepthSnapshot(s);
        return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
    }();
    // The kept part is the 48-byte head plus two 24-byte records, 96 bytes.
    const int kept = 48 + 2 * 24;
    // After the kept part come 8 bytes of tag and length, then the 8-byte place and a 4-byte
    // count, then the two unwritten records. Dropping the 16 bytes that follow the kept part
    // therefore leaves the older form's bare count and records.
    ASSERT_EQ(whole.size(), kept + 8 + 12 + 2 * 24);
    DepthSnapshot older = s;
    older.UnwrittenAt.reset();
    const std::vector<std::uint8_t> unknownPlace = SideRecords::EncodeDepthSnapshot(older);
    const QByteArray block = whole.mid(kept);
    // The reader uses the length field to skip the 3 bytes, then finds the real block after them.
    const QByteArray unknown = QByteArray::fromHex("f9ffffff03000000") + "abc"; // tag -7, 3 bytes
    const struct {
        const char* name;
        QByteArray bytes;
        const DepthSnapshot* expected;
        int ignored; // bytes said as ignored
    } cases[] = {
        {"with the place", whole, &s, 0},
        {"the older form", whole.left(kept) + whole.mid(kept + 16), &older, 0},
        {"the place not known",
         QByteArray(reinterpret_cast<const char*>(unknownPlace.data()), static_cast<qsizetype>(unknownPlace.size())),
         &older, 0},
        {"after a block of another tag", whole.left(kept) + unknown + block, &s, 0},
        {"the block cut short", whole.left(whole.size() - 5), nullptr, static_cast<int>(block.size()) - 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeAll(Path("snap.dat"), c.bytes));
        DepthSnapshot back;
        // An unwritten record and a place are set in advance, so the test shows that each load
        // replaces them or clears them rather than keeping them.
        back.Unwritten = {Depth(0.0f, 1.0f, 1, 0)};
        back.UnwrittenAt = 24;
        const StoreStatus status = SideRecords::LoadDepthSnapshot(Path("snap.dat"), back);
        ASSERT_TRUE(status.ok);
        EXPECT_EQ(back.UnwrittenAt, c.expected ? c.expected->UnwrittenAt : std::nullopt);
        EXPECT_EQ(back.Unwritten.size(), c.expected ? 2u : 0u);
        if (c.expected) {
            ExpectSnapshotsEqual(back, *c.expected);
            EXPECT_EQ(back.Unwritten[1].Depth, 1502.0f);
        }
        // Every case keeps the fixture's two records, however the block after them fares.
        EXPECT_EQ(back.Records.size(), 2u);
        EXPECT_EQ(status.HasNotice(), c.ignored > 0);
        if (c.ignored > 0) {
            EXPECT_EQ(status.notice, IgnoredBytesNotice(Path("snap.dat"), static_cast<std::size_t>(c.ignored)));
        }
    }
    // Nothing noted, nothing after the kept records: the form every reader knows.
    s.Unwritten.clear();
    // With nothing noted, the encoding stops at the kept records, 96 bytes.
    EXPECT_EQ(SideRecords::EncodeDepthSnapshot(s).size(), static_cast<std::size_t>(kept));
}

TEST_F(SideFiles, SurveyStationsAppendAndIgnoreATrailingFragment)
{
    std::vector<CalcVeticalDepth> stations;
    // The 6 trailing bytes are less than a station, so they are ignored and the two stations still
    // load.
    writeAll(Path("ParamOfVeticalDepth.dat"), readAll(kFixtures + "ParamOfVeticalDepth.dat") + QByteArray(6, '\1'));
    ASSERT_TRUE(SideRecords::LoadSurveyStations(Path("ParamOfVeticalDepth.dat"), stations));
    EXPECT_EQ(stations, (std::vector<CalcVeticalDepth>{{100.0f, 0.5f, 45.0f}, {130.0f, 3.25f, 47.5f}}));

    // The com_dat folder does not exist yet in the fresh temporary folder, so the append below has
    // to create it as well as the file.
    const QString path = m_dir.filePath(QStringLiteral("com_dat/ParamOfVeticalDepth.dat"));
    ASSERT_TRUE(SideRecords::AppendSurveyStation(path, stations[0])); // a missing file is created
    // Creating the file empties it again, so the appends that follow rebuild exactly the fixture's
    // bytes.
    ASSERT_TRUE(SideRecords::CreateVerticalDepthFile(path));
    EXPECT_EQ(readAll(path).size(), 0);
    for (const auto& s : stations)
        ASSERT_TRUE(SideRecords::AppendSurveyStation(path, s));
    EXPECT_EQ(readAll(path), readAll(kFixtures + "ParamOfVeticalDepth.dat"));

    EXPECT_EQ(SideRecords::LoadSurveyStations(Path("missing.dat"), stations).message.en,
              QStringLiteral("Can not find the hang depth calculation data file!"));
}

TEST_F(SideFiles, GammaScratchFilesFollowTheLayout)
{
    const std::vector<GammaDecodeData> rows{Gamma(QStringLiteral("钻进"), 9, 1500.0f, 45.5f, 60.25f, 1),
                                            Gamma(QStringLiteral(" 非钻进"), 25, 1500.5f, 44.0f, 58.0f, 0)};
    for (const char* name : {"temp_t_GammaDecodeData.dat", "t_GammaDecodeData.dat"}) {
        // The record appended first is cleared by CreateGammaTempFile, which shows that creating a
        // file truncates it.
        ASSERT_TRUE(SideRecords::AppendGammaTempRecord(Path(name), rows[1])); // replaced below
        ASSERT_TRUE(SideRecords::CreateGammaTempFile(Path(name)));
        for (const auto& r : rows)
            ASSERT_TRUE(SideRecords::AppendGammaTempRecord(Path(name), r));
        // Both scratch file names are written in one layout and match the same fixture.
        EXPECT_EQ(readAll(Path(name)), readAll(kFixtures + "t_GammaDecodeData.dat")) << name;
    }
    // The not-drilling text keeps its leading blank.
    EXPECT_EQ(readAll(Path("t_GammaDecodeData.dat")).at(52), ' ');
}

// "UnDrilling" contains "Drilling" and " 非钻进" contains "钻进", yet both count as not drilling, so
// IsDrilling is not a plain substring test. An empty state also counts as not drilling.
TEST(GammaDecodeDataState, DrillingTextsOfBothLanguages)
{
    const struct {
        const char* text;
        bool drilling;
    } cases[] = {{"钻进", true},   {"Drilling", true}, {"Drill in", true}, {" 非钻进", false},
                 {"非钻进", false}, {"UnDrilling", false}, {"Non-Drill", false}, {"", false}};
    for (const auto& c : cases) {
        GammaDecodeData g;
        g.State = QString::fromUtf8(c.text);
        EXPECT_EQ(g.IsDrilling(), c.drilling) << c.text;
    }
}
