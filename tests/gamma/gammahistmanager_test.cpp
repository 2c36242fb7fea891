// The gamma history manager without its window: the read-out and its watchdog,
// the history file, the clearing question, the merge's failures and the buttons.
#include "base/recordingmessenger.h"
#include "gamma/gammahistfile.h"
#include "gamma/gammahistmanager.h"
#include "gammafixture.h"
#include "kora/koraapp.h"
#include "print/gammasmoothing.h"
#include "store/depthrecords.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <numeric>

namespace {

using testsupport::readAll;
using testsupport::writeAll;

using FakeWindow = gammafixture::FakeHistWindow;

// Record k a minute after record k - 1, count k; validity 7 is forced to 1 when stored.
GammaData Record(int k)
{
    GammaData g = gammafixture::FromProbe(60 * k, static_cast<float>(k));
    // The stored copies have validity 1, so 7 tells a record the read-out stored apart from one a
    // merge shows as read, which keeps 7.
    g.Validate = 7;
    return g;
}

class GammaHistManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // g_GammaHistTable is global and shared by every test, so it is emptied before and after
        // each one.
        g_GammaHistTable.Clear();
        m_app.m_dataRoot = DataRoot(m_dir.path());
        ASSERT_TRUE(m_app.m_dataRoot.EnsureFolders());
        m_app.SetMessenger(&m_messages);
        // The fake window serves as both the view and the link.
        m_manager.Attach(&m_window, &m_window);
        m_manager.OnInitDialog();
    }
    void TearDown() override { g_GammaHistTable.Clear(); }
    // Drives a read-out in the order the link gives it: the button press, the probe's announced
    // count, then the records numbered from 0. Records before OnHistoryCount would have no
    // announced count to fill.
    void ReadOut(int announced, int sent)
    {
        m_manager.OnReadMemory();
        m_manager.OnHistoryCount(announced);
        for (int k = 0; k < sent; ++k)
            m_manager.OnGammaHistoryRecord(Record(k));
    }
    QString HistFile() const { return m_app.m_dataRoot.ComDat(QStringLiteral("GammaHistData.dat")); }

    QTemporaryDir m_dir;
    RecordingMessenger m_messages;
    // m_app and m_clock are declared before m_manager, so they exist when it is constructed with
    // them.
    CKoraApp m_app;
    FakeTimerClock m_clock;
    CGammaHistManager m_manager{m_app, m_clock};
    FakeWindow m_window;
};

TEST_F(GammaHistManagerTest, ReadOutFillsSlotsFromZeroAndRewritesTheFile)
{
    // The file starts with 4000 bytes of junk, and it ends up holding exactly the three records
    // (120 bytes).
    ASSERT_TRUE(writeAll(HistFile(), QByteArray(4000, 'x')));
    ReadOut(3, 3);
    EXPECT_EQ(m_window.rows, 3);
    EXPECT_EQ(m_window.status, QStringLiteral("3组"));
    EXPECT_EQ(m_window.progress, 200);
    EXPECT_EQ(m_window.reads, 1);
    ASSERT_EQ(g_GammaHistTable.Size(), 3u);
    EXPECT_EQ(g_GammaHistTable.At(2)->Validate, 1);
    EXPECT_EQ(g_GammaHistTable.At(2)->Cnt, 2.0f);
    GammaData expected = Record(1);
    expected.Validate = 1;
    const std::vector<std::uint8_t> bytes = GammaHistFile::Encode(expected);
    // The second 40-byte record is Record(1) with validity 1, so the records are written in slot
    // order.
    EXPECT_EQ(readAll(HistFile()).mid(40, 40),
              QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    EXPECT_EQ(readAll(HistFile()).size(), 120);
    EXPECT_EQ(m_messages.Texts().back(), QStringLiteral("读取历史数据成功！"));
    EXPECT_TRUE(m_manager.IsButtonEnabled(IDC_MERGE));
    // A record after the announced count is not stored.
    m_manager.OnGammaHistoryRecord(Record(9));
    EXPECT_EQ(g_GammaHistTable.Size(), 3u);
}

TEST_F(GammaHistManagerTest, EnglishStatusTexts)
{
    m_app.m_nLanguage = 1;
    ReadOut(4, 1);
    // While a read-out runs, the status shows received/announced, and "Total:n" when it is done.
    EXPECT_EQ(m_window.status, QStringLiteral("1/4"));
    EXPECT_EQ(m_window.progress, 50);
    for (int k = 1; k < 4; ++k)
        m_manager.OnGammaHistoryRecord(Record(k));
    EXPECT_EQ(m_window.status, QStringLiteral("Total:4"));
}

TEST_F(GammaHistManagerTest, WatchdogFailsAStalledReadOutButNeverTheFirstTick)
{
    ReadOut(5, 0);
    m_clock.Advance(3000); // the previous count is -1000: no failure
    EXPECT_TRUE(m_messages.Texts().isEmpty());
    m_manager.OnGammaHistoryRecord(Record(0));
    m_clock.Advance(3000); // one arrived since: still going
    EXPECT_TRUE(m_messages.Texts().isEmpty());
    // No record arrived between the second and third ticks, so this tick fails the read-out. The
    // buffer is cleared once, the total drops to 0, no file is written and every button is enabled
    // again.
    m_clock.Advance(3000);
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("通讯失败，请重新读取！")});
    EXPECT_EQ(m_window.bufferClears, 1);
    EXPECT_EQ(m_manager.m_nTotal, 0);
    EXPECT_EQ(m_manager.State(), CGammaHistManager::ReadState::Failed);
    EXPECT_FALSE(QFile::exists(HistFile()));
    for (int id : {IDC_READ_MEMORY, IDC_CLEAR_MEMORY, IDC_READ_FILE, IDC_MERGE, IDC_CLOSE})
        EXPECT_TRUE(m_manager.IsButtonEnabled(id)) << id;
    // Stray records after the failure are not stored.
    m_manager.OnGammaHistoryRecord(Record(1));
    // The one record stored before the failure stays in the table, and the stray one is not added.
    EXPECT_EQ(g_GammaHistTable.Size(), 1u);
}

TEST_F(GammaHistManagerTest, AfterACompleteReadOutANewOneFailsAtItsFirstQuietTick)
{
    ReadOut(2, 2);
    m_clock.Advance(3000); // complete: the timer stops quietly, previous count 0
    m_messages.Clear();
    // The finished read-out left the previous count at 0, so a new read-out that has received
    // nothing shows no progress and fails at its first tick.
    ReadOut(2, 0);
    m_clock.Advance(3000);
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("通讯失败，请重新读取！")});
}

TEST_F(GammaHistManagerTest, EmptyProbeEndsTheReadOut)
{
    // An announced count of 0 ends the read-out at once, with no timer running and reading enabled
    // again.
    ReadOut(0, 0);
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("历史数据为空!")});
    EXPECT_EQ(m_clock.ActiveCount(), 0u);
    EXPECT_TRUE(m_manager.IsButtonEnabled(IDC_READ_MEMORY));
}

TEST_F(GammaHistManagerTest, CountAboveTheTableKeepsTheFirst900000AndSaysSo)
{
    // Two records more than the table holds are sent. Table, grid and file keep kCapacity records
    // of 40 bytes each, and the message names the 2 that were not saved.
    const int announced = static_cast<int>(kGammaHistCapacity) + 2;
    ReadOut(announced, announced);
    EXPECT_EQ(g_GammaHistTable.Size(), kGammaHistCapacity);
    EXPECT_EQ(m_window.rows, static_cast<int>(kGammaHistCapacity));
    EXPECT_EQ(readAll(HistFile()).size(), static_cast<qsizetype>(40 * kGammaHistCapacity));
    EXPECT_TRUE(m_messages.Texts().join(QLatin1Char('\n')).contains(QStringLiteral("2组未保存")));
}

TEST_F(GammaHistManagerTest, ClearingAsksFirstAndNoSendsNothing)
{
    // Each queued answer replies to the next question, and false is No.
    m_messages.AddAnswer(false);
    m_manager.OnClearMemory();
    EXPECT_EQ(m_window.clears, 0);
    EXPECT_EQ(m_messages.Entries().back().kind, MessageKind::YesNoDefaultNo);
    m_messages.AddAnswer(true);
    m_manager.OnClearMemory();
    // After Yes, the clear is sent and reading stays disabled until the probe confirms. The
    // confirmation also empties the grid.
    EXPECT_EQ(m_window.clears, 1);
    EXPECT_FALSE(m_manager.IsButtonEnabled(IDC_READ_MEMORY));
    m_manager.OnMemoryCleared();
    EXPECT_TRUE(m_manager.IsButtonEnabled(IDC_READ_MEMORY));
    EXPECT_EQ(m_window.rows, 0);
}

TEST_F(GammaHistManagerTest, ReadFileShowsTheRecordsWithTvdZero)
{
    GammaData g = Record(3);
    // TVD 9 is written to the file but read back as 0, because reading the file zeroes TVD.
    g.TVD = 9.0f;
    ASSERT_TRUE(GammaHistFile::Replace(HistFile(), std::vector<GammaData>{g, g}).ok);
    m_manager.OnReadFile();
    EXPECT_EQ(m_window.rows, 2);
    EXPECT_EQ(g_GammaHistTable.At(1)->TVD, 0.0f);
}

// 1186 and the merge over a damaged file: the damaged record is not shown and the
// engineer is told how many were skipped.
TEST_F(GammaHistManagerTest, ReadFileAndMergeSkipDamagedRecordsAndSaySo)
{
    GammaData bad = Record(1);
    bad.Cnt = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(GammaHistFile::Replace(HistFile(), std::vector<GammaData>{Record(0), bad, Record(2)}).ok);
    std::vector<DepthData> depth(1);
    depth[0].Time = Record(0).Time;
    depth[0].Depth = 10.0f;
    depth[0].State = 1;
    ASSERT_TRUE(DepthRecords::Rewrite(m_app.m_dataRoot.ComDat(QStringLiteral("Depth.dat")), depth).ok);
    // Both languages are run, since the notice text follows m_nLanguage.
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        m_app.m_nLanguage = language;
        const QString notice = language
                                   ? QStringLiteral("Skipped 1 damaged gamma records (values not finite).")
                                   : QStringLiteral("已跳过1条损坏的gamma记录（含非有限数值）。");
        m_messages.Clear();
        m_manager.OnReadFile();
        EXPECT_EQ(m_window.rows, 2);
        // Of the three records, the middle one is damaged, so row 1 is Record(2).
        EXPECT_EQ(g_GammaHistTable.At(1)->Cnt, Record(2).Cnt);
        ASSERT_EQ(m_messages.Texts().size(), 1);
        EXPECT_EQ(m_messages.Texts()[0], notice) << m_messages.Texts()[0].toStdString();
        m_messages.Clear();
        m_manager.OnMerge();
        EXPECT_EQ(m_manager.m_nShownRows, 2);
        // The notice, then the station file's absence.
        ASSERT_GE(m_messages.Texts().size(), 1);
        EXPECT_EQ(m_messages.Texts()[0], notice) << m_messages.Texts().join(u'|').toStdString();
    }
}

TEST_F(GammaHistManagerTest, MergeFailuresLeaveTheTableAsItWas)
{
    // The read-out fills the table with two records. rows = -1 reveals any grid update a failed
    // merge makes.
    ReadOut(2, 2);
    m_window.rows = -1;
    m_messages.Clear();
    struct Case {
        const char* name;
        QByteArray depth; // null: no Depth.dat
        QByteArray gamma; // null: no history file
        QString last;
    };
    const QByteArray oneDepth = [] {
        DepthData d;
        d.Time = {40179.0, 0};
        const auto b = DepthRecords::Encode(d);
        return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
    }();
    // The depth file is checked first: even with a 40-byte history, a missing or empty Depth.dat
    // gives the depth message. With one depth record present, a missing or empty history gives the
    // gamma message.
    const std::vector<Case> cases{
        {"no Depth.dat", {}, QByteArray(40, '\0'), QStringLiteral("井深数据为空,无法合成!")},
        {"empty Depth.dat", QByteArray(""), QByteArray(40, '\0'), QStringLiteral("井深数据为空,无法合成!")},
        {"no history file", oneDepth, {}, QStringLiteral("Gamma数据为空,无法合成!")},
        {"empty history file", oneDepth, QByteArray(""), QStringLiteral("Gamma数据为空,无法合成!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed in each case, so one case's files do not carry into the next.
        QFile::remove(m_app.m_dataRoot.ComDat(QStringLiteral("Depth.dat")));
        QFile::remove(HistFile());
        // {} is a null QByteArray while QByteArray("") is empty but not null, which separates no
        // file from an empty one.
        if (!c.depth.isNull()) {
            ASSERT_TRUE(writeAll(m_app.m_dataRoot.ComDat(QStringLiteral("Depth.dat")), c.depth));
        }
        if (!c.gamma.isNull()) {
            ASSERT_TRUE(writeAll(HistFile(), c.gamma));
        }
        m_manager.OnMerge();
        EXPECT_EQ(m_messages.Texts().back(), c.last);
        EXPECT_EQ(m_window.rows, -1);
        EXPECT_EQ(g_GammaHistTable.Size(), 2u);
        // Count 1.0 is Record(1) from the read-out, so a failed merge leaves the old table in
        // place.
        EXPECT_EQ(g_GammaHistTable.At(1)->Cnt, 1.0f);
    }
}

// Drilling depth points, one a metre, at the times of the history records 0..n-1.
void GammaHistManagerTest_WriteFiles(const CKoraApp& app, const QString& histFile, int n)
{
    DepthData d;
    d.State = 1;
    std::vector<DepthData> depth;
    std::vector<GammaData> gamma;
    for (int k = 0; k < n; ++k) {
        d.Time = Record(k).Time;
        d.Depth = static_cast<float>(k);
        depth.push_back(d);
        gamma.push_back(Record(k));
    }
    // The depth points are appended, so callers that write twice remove Depth.dat first. The
    // history file is replaced.
    ASSERT_TRUE(DepthRecords::Append(app.m_dataRoot.ComDat(QStringLiteral("Depth.dat")), depth).ok);
    ASSERT_TRUE(GammaHistFile::Replace(histFile, gamma).ok);
}

TEST_F(GammaHistManagerTest, MarksChangeOnlyAfterTheFilter)
{
    GammaHistManagerTest_WriteFiles(m_app, HistFile(), 4);
    m_manager.OnMerge();
    EXPECT_EQ(m_manager.m_nShownRows, 4);
    m_manager.OnGridRowSelected(1);
    // Selecting a row before the filter leaves its mark untouched.
    EXPECT_EQ(g_GammaHistTable.At(1)->Validate, 7); // as read: marks not editable yet
    m_manager.OnFilter();
    EXPECT_TRUE(m_manager.IsButtonEnabled(IDC_SMOOTH));
    m_manager.OnGridRowSelected(1);
    // After the filter, the same selection changes row 1's mark to 0.
    EXPECT_EQ(g_GammaHistTable.At(1)->Validate, 0);
    m_manager.OnMarkValid({1});
    EXPECT_EQ(g_GammaHistTable.At(1)->Validate, 1);
    m_manager.OnMarkInvalid({0, 3});
    m_manager.OnSmooth();
    // Rows 0 and 3 are invalid, so smoothing keeps rows 1 and 2, both on the grid and in the print
    // set.
    EXPECT_EQ(m_manager.m_nShownRows, 2);
    EXPECT_EQ(m_app.m_vecGammaPrint.size(), 2u);
    EXPECT_FALSE(m_manager.IsButtonEnabled(IDC_SMOOTH));
}

// A new read-out (or history file) replaces the table: smoothing, marking and the
// print hand-off wait for the next filter instead of working on the old rows' count.
TEST_F(GammaHistManagerTest, ANewReadOutOrFileDisablesWhatWorksOnTheFilteredRows)
{
    // These buttons act on the filtered rows and so follow the filter.
    const int afterFilter[] = {IDC_SMOOTH, IDC_MARK_INVALID, IDC_MARK_VALID, IDC_PRINT_GAMMA};
    for (const bool file : {false, true}) {
        SCOPED_TRACE(file ? "history file" : "read-out");
        // The helper appends depth points, so the file from the earlier pass is removed first.
        QFile::remove(m_app.m_dataRoot.ComDat(QStringLiteral("Depth.dat")));
        GammaHistManagerTest_WriteFiles(m_app, HistFile(), 10);
        m_manager.OnMerge();
        m_manager.OnFilter();
        for (int id : afterFilter)
            EXPECT_TRUE(m_manager.IsButtonEnabled(id)) << id;
        ASSERT_EQ(m_manager.m_nShownRows, 10);
        if (file)
            m_manager.OnReadFile();
        else
            ReadOut(6, 6);
        for (int id : afterFilter)
            EXPECT_FALSE(m_manager.IsButtonEnabled(id)) << id;
        // The new records replace the shown rows, leaving 0 until the next merge.
        EXPECT_EQ(m_manager.m_nShownRows, 0);
        // Merge and filter bring them back for the new records.
        m_manager.OnMerge();
        m_manager.OnFilter();
        for (int id : afterFilter)
            EXPECT_TRUE(m_manager.IsButtonEnabled(id)) << id;
    }
}

// The manager's smoothing makes a new print set: the preview's smoothing of the
// set handed off before it must not come back over it.
TEST_F(GammaHistManagerTest, SmoothingReplacesThePrintSetAndForgetsThePreviewsSmoothing)
{
    GammaHistManagerTest_WriteFiles(m_app, HistFile(), 40);
    m_manager.OnMerge();
    m_manager.OnFilter();
    // The print hand-off copies all 40 filtered rows and arms the print.
    m_manager.OnPrintGamma(); // set A
    ASSERT_EQ(m_app.m_vecGammaPrint.size(), 40u);
    EXPECT_EQ(m_app.m_bGammaPrintReady, 1);
    ASSERT_TRUE(ToggleGammaSmoothing(m_app)); // the preview's 32821
    ASSERT_EQ(m_app.m_bGammaSmoothed, 1);

    std::vector<int> rows(20);
    std::iota(rows.begin(), rows.end(), 0);
    m_manager.OnMarkInvalid(rows);
    // The flag is cleared here so the next check can show that smoothing does not set it.
    m_app.m_bGammaPrintReady = 0;
    m_manager.OnSmooth(); // set B
    EXPECT_EQ(m_app.m_bGammaPrintReady, 0); // smoothing alone does not arm the print
    ASSERT_EQ(m_app.m_vecGammaPrint.size(), 20u);
    EXPECT_EQ(m_app.m_bGammaSmoothed, 0);
    // The raw copy kept by the preview's smoothing is emptied, so a later toggle has nothing of
    // set A to restore.
    EXPECT_TRUE(m_app.m_vecGammaPrintRaw.empty());
    const std::vector<GammaData> setB = m_app.m_vecGammaPrint;

    // 32821 twice: B smoothed (too short for the filter, kept as it is) and B again; never A.
    for (int press = 0; press < 2; ++press) {
        ToggleGammaSmoothing(m_app);
        ASSERT_EQ(m_app.m_vecGammaPrint.size(), 20u);
        for (std::size_t i = 0; i < setB.size(); ++i) {
            EXPECT_EQ(m_app.m_vecGammaPrint[i].Depth, setB[i].Depth);
            EXPECT_EQ(m_app.m_vecGammaPrint[i].Validate, 1);
        }
    }
    // An even number of presses ends unsmoothed, still on set B.
    EXPECT_EQ(m_app.m_bGammaSmoothed, 0);
}

} // namespace
