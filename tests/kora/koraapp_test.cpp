// The model's start values, the fixed tables and the registered messages.
#include "kora/koraapp.h"
#include "base/recordingmessenger.h"
#include "base/registeredmessage.h"
#include "store/jobfile.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <set>

using namespace JobFileLayout;

namespace {

// Start-up on a job file as the program runs it once the file is chosen.
void StartOn(CKoraApp& app, const QString& jobFile)
{
    // The path is set first, then defaults, then the load, the same three calls in the same order
    // every time.
    app.SetDataFilePath(jobFile);
    app.InitJobDefaults();
    app.LoadJobFileAtStart();
}

// Each test gets a data root in a temporary folder, its folders made, and an empty new.dat to
// start on.
class ModelStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_app->SetMessenger(&m_messages);
        m_app->m_dataRoot = DataRoot(m_dir.path());
        ASSERT_TRUE(m_app->m_dataRoot.EnsureFolders());
        // The empty new.dat is what the tests treat as a new job.
        ASSERT_TRUE(testsupport::writeAll(NewJobFile(), QByteArray()));
    }
    QString NewJobFile() const { return m_dir.filePath(QStringLiteral("new.dat")); }

    // CKoraApp is cast to one of its base groups, so only that group's members are compared, using
    // the group's own operator==.
    template <class Group>
    static bool SameGroup(const CKoraApp& a, const CKoraApp& b)
    {
        return static_cast<const Group&>(a) == static_cast<const Group&>(b);
    }

    QTemporaryDir m_dir;
    RecordingMessenger m_messages;
    // Held by pointer so that a test can swap in a new application, as the case loop does.
    std::unique_ptr<CKoraApp> m_app = std::make_unique<CKoraApp>();
};

} // namespace

TEST_F(ModelStart, NewJobFileStartsTheModelAsConstructionLeavesIt)
{
    // A stored job with values of its own, and run state a session leaves behind.
    const QString stored = m_dir.filePath(QStringLiteral("stored.dat"));
    // 0x7000 zero bytes, then four sections written with their own values.
    ASSERT_TRUE(testsupport::writeAll(stored, QByteArray(0x7000, '\0')));
    WriteSection(stored, kSystemSettingsOffset, EncodeSystemSettings({1500.0, 3.0, 1.0, 2.0, -4.0, 1, 1}));
    WriteSection(stored, kPressureOffset, EncodePressureParams({0.25f, 0, 25, 2, 4, 1}));
    WriteSection(stored, kGammaParamsOffset, EncodeGammaParams({1.5f, 0.7f, 1.2f, 7, 2.0f, 3, 12.5f, 20, 30}));
    WriteSection(stored, kDepthInitOffset,
                 EncodeDepthInitParams({0.05f, 2, 1.0f, 2.0f, 12.0f, 0.3f, 3.0f, 4.0f, 25.0f, 150.0f, 2}));

    const struct {
        const char* what;
        bool storedJobFirst;
    } cases[] = {{"fresh model", false}, {"after a session on a stored job", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new application per case, so the second case does not inherit state from the first.
        m_app = std::make_unique<CKoraApp>();
        m_app->SetMessenger(&m_messages);
        // The session first loads the stored job, then changes run state that a start on a new job
        // must set back to its constructed values.
        if (c.storedJobFirst) {
            StartOn(*m_app, stored);
            ASSERT_EQ(m_app->m_fProbeToBit, 12.5f);
            m_app->m_nSendState = kSendLineBusy;
            m_app->m_bSampling = 1;
            m_app->m_strPortName = QStringLiteral("COM3");
            m_app->m_fDisplaySamples[3] = 2.0f;
            m_app->m_nDrillStateOverride = 2;
            m_app->m_fHoleDepthMark = 812.0f;
            m_app->m_waveScale.Threshold = 90.0f;
            m_app->m_surveyTable[2].Name = QStringLiteral("方位");
            m_app->m_winchCalib.TeamNo = QStringLiteral("32101");
            m_app->m_winchCalib.Lines = 10.0f;
        }
        // new.dat is rewritten empty for each case; starting on it must show no message.
        ASSERT_TRUE(testsupport::writeAll(NewJobFile(), QByteArray()));
        m_messages.Clear();
        StartOn(*m_app, NewJobFile());
        EXPECT_TRUE(m_messages.Entries().empty());
        CKoraApp& started = *m_app;
        // Built but never started: the reference for constructed values.
        const auto fresh = std::make_unique<CKoraApp>();

        // Start-up stamps its time of day; construction leaves these empty.
        for (QString* t : {&started.m_strAzimuthTime, &started.m_strInclinationTime, &started.m_strToolfaceTime}) {
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(*t).hasMatch())
                << t->toStdString();
            t->clear();
        }
        EXPECT_TRUE(SameGroup<DecodeRunState>(*fresh, started));
        EXPECT_TRUE(SameGroup<LinkRunState>(*fresh, started));
        EXPECT_TRUE(SameGroup<NewJobGamma>(*fresh, started));
        EXPECT_TRUE(SameGroup<KoraRunState>(*fresh, started));
        EXPECT_TRUE(SameGroup<PressureCalibration>(*fresh, started));
        EXPECT_TRUE(SameGroup<NewJobDepth>(*fresh, started));
        EXPECT_EQ(started.m_waveScale.Upper, fresh->m_waveScale.Upper);
        EXPECT_EQ(started.m_waveScale.Lower, fresh->m_waveScale.Lower);
        EXPECT_EQ(started.m_waveScale.Threshold, fresh->m_waveScale.Threshold);
        // Every survey entry is empty again, including the one set to "方位" in the session.
        for (const SurveyTableEntry& e : started.m_surveyTable)
            EXPECT_TRUE(e.Name.isEmpty() && e.Value == 0.0f && e.Resolution == 0.0f && e.PulseError == 0);
        // System settings are compared as their encoded bytes.
        EXPECT_EQ(EncodeSystemSettings(started.m_systemSettings), EncodeSystemSettings(fresh->m_systemSettings));
    }
}

// Members after starting on the empty new.dat.
TEST_F(ModelStart, ValuesTheProgramStartsWith)
{
    StartOn(*m_app, NewJobFile());
    const CKoraApp& a = *m_app;
    const struct {
        const char* name;
        double actual;
        double expected;
    } cases[] = {
        {"m_nSendState", double(a.m_nSendState), 42},
        {"m_nConnectStep", double(a.m_nConnectStep), -1},
        {"m_nRealTimeType", double(a.m_nRealTimeType), -1},
        {"m_nAckWaitMs", double(a.m_nAckWaitMs), 300},
        {"m_nGammaSampleInterval", double(a.m_nGammaSampleInterval), 16},
        {"m_nGammaDelayMinutes", double(a.m_nGammaDelayMinutes), 60},
        {"m_nGammaStoreInterval", double(a.m_nGammaStoreInterval), 12},
        {"m_fGammaCalibration", double(a.m_fGammaCalibration), 1.0},
        {"m_fGammaScaleDiv", double(a.m_fGammaScaleDiv), 0.5},
        {"m_fGammaScaleMul", double(a.m_fGammaScaleMul), 1.0},
        {"m_waveScale.Upper", double(a.m_waveScale.Upper), 400.0},
        {"m_waveScale.Lower", double(a.m_waveScale.Lower), -20.0},
        {"m_waveScale.Threshold", double(a.m_waveScale.Threshold), 181.0},
        {"m_bPressureCalibrated", double(a.m_bPressureCalibrated), 1},
        {"m_nPressureHigh", double(a.m_nPressureHigh), 40},
        {"m_nPressureLow", double(a.m_nPressureLow), 0},
        {"m_nVoltageHigh", double(a.m_nVoltageHigh), 5},
        {"m_nVoltageLow", double(a.m_nVoltageLow), 1},
        {"m_fPressureHigh", double(a.m_fPressureHigh), 40.0},
        {"m_fVoltageHigh", double(a.m_fVoltageHigh), 5.0},
        {"m_fVoltageLow", double(a.m_fVoltageLow), 1.0},
        {"m_fDepthSaveInterval", double(a.m_fDepthSaveInterval), 0.01},
        {"m_nDepthInitSpare", double(a.m_nDepthInitSpare), 1},
        {"m_fKellyLength", double(a.m_fKellyLength), 10.0},
        {"m_fHookLoadPerMeter", double(a.m_fHookLoadPerMeter), 0.26},
        {"m_fWobThreshold", double(a.m_fWobThreshold), 20.0},
        {"m_fSlipsThreshold", double(a.m_fSlipsThreshold), 160.0},
        {"m_nWinchCalibMethod", double(a.m_nWinchCalibMethod), 1},
        {"m_fDepthCompParam", double(a.m_fDepthCompParam), 1.0},
        {"m_nDrillState", double(a.m_nDrillState), 1},
        {"m_fGammaPrintScaleInv", double(a.m_fGammaPrintScaleInv), 0.002},
        {"m_nToolfaceKind[4]", double(a.m_nToolfaceKind[4]), 1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.actual, c.expected, 1e-6) << c.name;
    EXPECT_EQ(a.m_strPortName, QStringLiteral("COM1"));
    EXPECT_EQ(a.m_strGammaProbeNumber, QStringLiteral("0"));
}

TEST(FixedTables, GlobalTablesHaveTheirCapacities)
{
    // Capacities are fixed when the tables are constructed.
    EXPECT_EQ(g_HistoRecords.Capacity(), 90000u);
    EXPECT_EQ(g_HistoViewRecords.Capacity(), 90000u);
    EXPECT_EQ(g_HistoSelectedPoints.Capacity(), 1000u);
    EXPECT_EQ(g_GammaHistTable.Capacity(), 900000u);
}

// A full table refuses Append and any Resize beyond capacity, counts each refusal and keeps its
// records where they were.
TEST(FixedTables, FullTableRefusesInsertAndKeepsItsRecords)
{
    FixedTable<GammaData> table(3);
    for (int i = 0; i < 3; ++i) {
        GammaData g;
        g.Cnt = float(i);
        ASSERT_TRUE(table.Append(g));
    }
    const GammaData* first = table.At(0);
    GammaData extra;
    extra.Cnt = 99.0f;
    EXPECT_FALSE(table.Append(extra));
    EXPECT_FALSE(table.Resize(4));
    EXPECT_EQ(table.RefusedCount(), 2u);
    EXPECT_EQ(table.Size(), 3u);
    // The pointer to record 0 is unchanged, so a refused insert never reallocates.
    EXPECT_EQ(table.At(0), first); // storage never moved
    EXPECT_EQ(table.At(2)->Cnt, 2.0f);

    // Clear sets both the size and the refusal count back to zero but keeps the storage: record 0
    // is at the same address afterwards.
    table.Clear();
    EXPECT_EQ(table.RefusedCount(), 0u);
    EXPECT_TRUE(table.Append(extra));
    EXPECT_EQ(table.At(0), first);
}

// At and Set reach only records in use (Size), not the whole capacity.
TEST(FixedTables, IndexAccessIsBoundedByRecordsInUse)
{
    FixedTable<HistoRecord> table(10);
    EXPECT_EQ(table.At(0), nullptr);
    ASSERT_TRUE(table.Resize(2));
    EXPECT_NE(table.At(1), nullptr);
    EXPECT_EQ(table.At(2), nullptr);
    // size_t(-1) wraps to the largest index and is refused like any other index past the end.
    EXPECT_EQ(table.At(static_cast<std::size_t>(-1)), nullptr);
    HistoRecord r;
    r.Depth = 1234.5;
    EXPECT_TRUE(table.Set(1, r));
    EXPECT_FALSE(table.Set(2, r));
    EXPECT_EQ(table.At(1)->Depth, 1234.5);
    EXPECT_EQ(table.Items().size(), 2u);
}

// Six names give six different numbers, all within Qt's custom event range.
TEST(RegisteredMessages, NamesGiveDistinctStableCustomEventNumbers)
{
    const std::set<int> numbers{WM_XCOMBOLIST_VK_RETURN,  WM_XCOMBOLIST_VK_ESCAPE,
                                WM_XCOMBOLIST_KEYDOWN,    WM_XCOMBOLIST_LBUTTONUP,
                                WM_XLISTCTRL_COMBO_SELECTION, WM_XLISTCTRL_CHECKBOX_CLICKED};
    EXPECT_EQ(numbers.size(), 6u);
    for (int n : numbers) {
        EXPECT_GE(n, int(QEvent::User));
        EXPECT_LE(n, int(QEvent::MaxUser));
    }
    // Registering an already registered name returns the number it got before.
    EXPECT_EQ(RegisterMessageName("WM_XLISTCTRL_CHECKBOX_CLICKED"), WM_XLISTCTRL_CHECKBOX_CLICKED);
}
