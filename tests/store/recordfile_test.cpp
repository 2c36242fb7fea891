// The field layouts and the one skeleton of the record files: every layout's
// fields fill exactly its size, and every reader says once how many bytes at the
// end of its file it could not use.
#include "store/calibrationrecords.h"
#include "store/decodelog.h"
#include "store/depthrecords.h"
#include "store/probemodeblock.h"
#include "store/siderecords.h"
#include "store/wavefile.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using testsupport::readAll;
using testsupport::writeAll;

namespace {
// The trailing slash lets the file names be added directly to the folder.
const QString kFixtures = QStringLiteral(HXMWD_SOURCE_DIR "/tests/store/fixtures/stores/");

// Encodes a default-constructed record through L's fields and pairs the byte count with L::kSize.
// A field that is added, removed or resized without updating kSize then shows up as a mismatch.
template <class L> std::pair<std::size_t, std::size_t> Sizes()
{
    return {EncodeFields<L>(typename L::Record{}).size(), L::kSize};
}
} // namespace

TEST(FieldLayouts, FieldsFillTheDeclaredSize)
{
    const struct {
        const char* layout;
        std::pair<std::size_t, std::size_t> sizes; // encoded, declared
    } cases[] = {
        {"DecodeSettings", Sizes<DecodeSettingsLayout>()},
        {"SequenceEntry", Sizes<SequenceEntryLayout>()},
        {"SequenceTable", Sizes<SequenceTableLayout>()},
        {"ProbeModeBlock", Sizes<ProbeModeBlockLayout>()},
        {"SystemSettings", Sizes<SystemSettingsLayout>()},
        {"PressureParams", Sizes<PressureParamsLayout>()},
        {"GammaParams", Sizes<GammaParamsLayout>()},
        {"DepthInitParams", Sizes<DepthInitParamsLayout>()},
        {"CompensationDepth", Sizes<CompensationDepthLayout>()},
        {"GammaFitCoefficients", Sizes<GammaFitCoefficientsLayout>()},
        {"HookLoadBiaoDing without points", Sizes<HookLoadBiaoDingLayout>()},
        {"GouazaiData", Sizes<GouazaiDataLayout>()},
        {"JCCSBDF", Sizes<JCCSBDFLayout>()},
        {"DecodeRecord", Sizes<DecodeRecordLayout>()},
        {"DepthData in Depth.dat", Sizes<DepthRecordLayout>()},
        {"DepthData in the snapshot", Sizes<SnapshotRecordLayout>()},
        {"snapshot head", Sizes<DepthSnapshotHeadLayout>()},
        {"drill table head", Sizes<DrillToolTableHeadLayout>()},
        {"ZJTableCell", Sizes<ZJTableCellLayout>()},
        {"CalcVeticalDepth", Sizes<CalcVeticalDepthLayout>()},
        {"GammaDecodeData scratch", Sizes<GammaTempLayout>()},
        {"WaveScale", Sizes<WaveScaleLayout>()},
    };
    // Each layout is compared on its own and its name is streamed with the failure, so one wrong
    // layout is named and the rest still run.
    for (const auto& c : cases)
        EXPECT_EQ(c.sizes.first, c.sizes.second) << c.layout;
}

namespace {
// Each test gets a fresh temporary folder. Changed copies of the fixtures are written there, so
// the checked-in files are never altered.
class RecordFileReaders : public ::testing::Test {
protected:
    // The fixture file with `tail` added at its end, in the temporary folder.
    QString WithTail(const char* name, const QByteArray& tail)
    {
        const QString path = m_dir.filePath(QLatin1String(name));
        // EXPECT rather than ASSERT, because this helper returns a value. A failed write still
        // returns the path, and the load that follows then fails too.
        EXPECT_TRUE(writeAll(path, readAll(kFixtures + QLatin1String(name)) + tail));
        return path;
    }
    QTemporaryDir m_dir;
};

// Loads a file into fresh records; the count of records taken and the status.
using Loader = std::function<std::pair<std::size_t, StoreStatus>(const QString&)>;

// Adapts any static Load(path, vector&) by loading into an empty vector, then returning that
// vector's size with the status.
template <class Record, class Load> Loader ListLoader(Load load)
{
    return [load](const QString& path) {
        std::vector<Record> out;
        const StoreStatus s = load(path, out);
        return std::pair{out.size(), s};
    };
}
} // namespace

TEST_F(RecordFileReaders, EachReaderSaysOnceHowManyTrailingBytesItIgnored)
{
    const struct {
        const char* file;
        std::size_t records; // in the fixture
        Loader load;
    } cases[] = {
        {"DeCode.dat", 3, ListLoader<DecodeRecord>(&DecodeLog::Load)},
        {"Depth.dat", 2, ListLoader<DepthData>(&DepthRecords::Load)},
        {"ParamOfVeticalDepth.dat", 2, ListLoader<CalcVeticalDepth>(&SideRecords::LoadSurveyStations)},
        {"JCCSBDF.dat", 2, ListLoader<JCCSBDF>(&CalibrationRecords::LoadWinchList)},
        {"GouzaiBiaoding.dat", 2, ListLoader<HookLoadBiaoDing>(&CalibrationRecords::LoadHookLoadList)},
        {"ZJDATA.dat", 3,
         [](const QString& path) {
             std::vector<ZJTableCell> rows;
             float bha = 0.0f;
             float tolerance = 0.0f;
             const StoreStatus s = SideRecords::LoadDrillToolTable(path, rows, bha, tolerance);
             return std::pair{rows.size(), s};
         }},
        {"DepthTempdata.dat", 2,
         [](const QString& path) {
             DepthSnapshot snapshot;
             const StoreStatus s = SideRecords::LoadDepthSnapshot(path, snapshot);
             return std::pair{snapshot.Records.size(), s};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // First the unchanged fixture: every record is taken and the status is ok with no notice.
        const auto [whole, quiet] = c.load(WithTail(c.file, {}));
        EXPECT_EQ(whole, c.records);
        EXPECT_TRUE(quiet.ok);
        EXPECT_FALSE(quiet.HasNotice());

        // Then 11 bytes are appended. The reader takes the same records, stays ok with no error
        // message, and gives a notice naming the file and the count in both languages.
        const auto [taken, told] = c.load(WithTail(c.file, QByteArray(11, '\x5A')));
        EXPECT_EQ(taken, c.records);
        EXPECT_TRUE(told.ok);
        EXPECT_FALSE(told.HasMessage());
        EXPECT_TRUE(told.notice.en.contains(QStringLiteral("last 11 bytes"))) << told.notice.en.toStdString();
        EXPECT_TRUE(told.notice.en.contains(QLatin1String(c.file)));
        EXPECT_TRUE(told.notice.zh.contains(QStringLiteral("11字节")));
    }
}

// The layout is a 12-byte head followed by 36-byte rows. Keeping 12 + 36*2 + 10 = 94 bytes leaves
// two whole rows and 10 bytes of the third, so two rows are read and the notice says 10 bytes.
TEST_F(RecordFileReaders, ATableShorterThanItsCountIgnoresThePartOfARow)
{
    // ZJDATA.dat says three rows; the file ends 10 bytes into the third.
    const QString path = m_dir.filePath(QStringLiteral("ZJDATA.dat"));
    ASSERT_TRUE(writeAll(path, readAll(kFixtures + "ZJDATA.dat").left(12 + 36 * 2 + 10)));
    std::vector<ZJTableCell> rows;
    float bha = 0.0f;
    float tolerance = 0.0f;
    const StoreStatus s = SideRecords::LoadDrillToolTable(path, rows, bha, tolerance);
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_TRUE(s.notice.en.contains(QStringLiteral("last 10 bytes")));
}
