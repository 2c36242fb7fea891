// The gamma history manager's Read File with a history file too large to read
// at once: the click returns before the records are read, only Close answers
// until they are shown, and a window closed meanwhile takes nothing.
#include "../gammafixture.h"
#include "base/recordingmessenger.h"
#include "gamma/gammahistfile.h"
#include "gamma/gammamerge.h"
#include "gamma/ui/gammahistodata.h"
#include "kora/koraapp.h"
#include "store/depthrecords.h"
#include "testsupport.h"

#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

constexpr int kRecords = 60000; // 2.4 MB, past what is read in place

std::vector<GammaData> Records()
{
    std::vector<GammaData> records;
    records.reserve(kRecords);
    for (int k = 0; k < kRecords; ++k)
        records.push_back(gammafixture::FromProbe(60 * k, 100.0f + static_cast<float>(k % 500)));
    return records;
}

bool WriteHistory(const QString& path, const std::vector<GammaData>& records)
{
    const std::vector<std::uint8_t> bytes = GammaHistFile::Encode(records);
    return testsupport::writeAll(
        path, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

class GammaHistBigFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_GammaHistTable.Clear();
        m_app.m_dataRoot = DataRoot(m_dir.path());
        ASSERT_TRUE(m_app.m_dataRoot.EnsureFolders());
        m_app.SetMessenger(&m_messages);
        ASSERT_TRUE(WriteHistory(m_app.m_dataRoot.ComDat(QStringLiteral("GammaHistData.dat")), Records()));
        m_window = std::make_unique<CGAMMAHISTODATA>(m_app, m_clock);
        m_window->show();
    }
    void TearDown() override
    {
        m_window.reset();
        g_GammaHistTable.Clear();
    }
    QPushButton* Button(int id) const { return m_window->findChild<QPushButton*>(QString::number(id)); }
    std::vector<int> EnabledButtons() const
    {
        std::vector<int> ids;
        for (QPushButton* b : m_window->findChildren<QPushButton*>())
            if (b->isEnabled())
                ids.push_back(b->objectName().toInt());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    QTemporaryDir m_dir;
    RecordingMessenger m_messages;
    CKoraApp m_app;
    FakeTimerClock m_clock;
    std::unique_ptr<CGAMMAHISTODATA> m_window;
};

} // namespace

TEST_F(GammaHistBigFile, TheClickReturnsAtOnceAndTheRecordsFollowWithTheBarFull)
{
    Button(IDC_READ_FILE)->click();
    // Back from the click with nothing read in yet: only Close answers.
    EXPECT_EQ(EnabledButtons(), std::vector<int>{IDC_CLOSE});
    EXPECT_EQ(m_window->Grid()->model()->rowCount(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window->Grid()->model()->rowCount() > 0; }, 30000));
    EXPECT_EQ(m_window->Grid()->model()->rowCount(), kRecords);
    EXPECT_EQ(m_window->Manager().m_vecMergeGamma.size(), static_cast<std::size_t>(kRecords));
    const QStringList last = GammaGridCells(Records().back(), kRecords - 1, 0);
    for (int c = 1; c < last.size(); ++c)
        EXPECT_EQ(m_window->Grid()->model()->index(kRecords - 1, c).data().toString(), last[c]) << c;
    EXPECT_EQ(m_window->findChild<QProgressBar*>(QStringLiteral("1062"))->value(), CGammaHistManager::kProgressRange);
    // The buttons as after a file read in place.
    EXPECT_TRUE(Button(IDC_MERGE)->isEnabled());
    EXPECT_TRUE(Button(IDC_READ_FILE)->isEnabled());
    EXPECT_FALSE(Button(IDC_FILTER)->isEnabled());
    EXPECT_TRUE(m_messages.Entries().empty());
}

TEST_F(GammaHistBigFile, AWindowClosedDuringTheReadTakesNothing)
{
    Button(IDC_READ_FILE)->click();
    Button(IDC_CLOSE)->click();
    EXPECT_FALSE(m_window->isVisible());
    // The read ends; what it sends back is handled, and dropped.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_window->Manager().m_vecMergeGamma.size(), 0u);
    EXPECT_EQ(g_GammaHistTable.Size(), 0u);
    m_window->show();
    EXPECT_EQ(m_window->Grid()->model()->rowCount(), 0);
    EXPECT_TRUE(Button(IDC_READ_FILE)->isEnabled());
}

// The merge over a Depth.dat too large to read at once runs on a worker as the
// file read does: the click returns at once, the bar fills, only Close answers
// until the merged rows show, and Close meanwhile drops the merge.
class GammaMergeBigDepth : public GammaHistBigFile
{
  protected:
    static constexpr int kDepthRecords = 60000; // 1.4 MB
    void SetUp() override
    {
        GammaHistBigFile::SetUp();
        std::vector<DepthData> depth(kDepthRecords);
        const KoraDateTime start = Records().front().Time;
        for (int k = 0; k < kDepthRecords; ++k) {
            depth[k].Time = start;
            depth[k].Time.m_dt += (k * 2 + 1) / 86400.0;
            depth[k].Depth = 500.0f + static_cast<float>(k) * 0.05f;
            depth[k].State = 1;
        }
        ASSERT_TRUE(DepthRecords::Rewrite(m_app.m_dataRoot.ComDat(QStringLiteral("Depth.dat")), depth).ok);
    }
    // The merge is enabled once the history file's records are shown.
    void ReadTheFile()
    {
        Button(IDC_READ_FILE)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Button(IDC_MERGE)->isEnabled(); }, 60000));
        ASSERT_EQ(m_window->Grid()->model()->rowCount(), kRecords);
    }
};

TEST_F(GammaMergeBigDepth, TheClickReturnsAtOnceAndTheMergedRowsFollow)
{
    ReadTheFile();
    Button(IDC_MERGE)->click();
    // Back from the click with nothing merged yet: only Close answers.
    EXPECT_EQ(EnabledButtons(), std::vector<int>{IDC_CLOSE});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Button(IDC_FILTER)->isEnabled(); }, 60000));
    EXPECT_EQ(m_window->Grid()->model()->rowCount(), kRecords);
    EXPECT_EQ(m_window->findChild<QProgressBar*>(QStringLiteral("1062"))->value(),
              CGammaHistManager::kProgressRange);
    // Gamma record 1 at 60 s lies 1 s from depth records 29 and 30: the first wins.
    const GammaData* second = g_GammaHistTable.At(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Depth, 500.0f + static_cast<float>(29) * 0.05f);
    EXPECT_EQ(second->State, 1);
    EXPECT_EQ(g_GammaHistTable.At(kRecords - 1)->State, 2); // past the last depth record's time
    // The buttons as after a merge in place.
    EXPECT_TRUE(Button(IDC_SAVE_MERGED)->isEnabled());
    EXPECT_FALSE(Button(IDC_MERGE)->isEnabled());
    EXPECT_FALSE(Button(IDC_READ_FILE)->isEnabled());
    EXPECT_TRUE(Button(IDC_CLOSE)->isEnabled());
    // No stations file: its loader's word only.
    EXPECT_EQ(m_messages.Entries().size(), 1u);
}

TEST_F(GammaMergeBigDepth, AWindowClosedDuringTheMergeTakesNothing)
{
    ReadTheFile();
    const GammaData before = *g_GammaHistTable.At(1);
    Button(IDC_MERGE)->click();
    Button(IDC_CLOSE)->click();
    EXPECT_FALSE(m_window->isVisible());
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_window->Manager().m_vecMergeGamma.size(), 0u);
    EXPECT_EQ(g_GammaHistTable.At(1)->Depth, before.Depth);
    EXPECT_EQ(g_GammaHistTable.At(1)->State, before.State);
    EXPECT_TRUE(m_messages.Entries().empty());
    m_window->show();
    EXPECT_TRUE(Button(IDC_READ_FILE)->isEnabled());
}

// In the program, in both languages: the file's records reach the grid, the
// bar ends full and the buttons come back as after any file read.
TEST(GammaHistBigFileScript, TheRecordsReachTheGridAndTheButtonsComeBack)
{
    const std::vector<GammaData> records = Records();
    const struct {
        int language;
        const char* merge;
        const char* readFile;
    } cases[] = {{0, "井深数据合成", "读文件"}, {1, "Merge Depth Data", "Read File"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        testsupport::ProgramRun run;
        ASSERT_TRUE(QDir().mkpath(run.path("root/com_dat")));
        ASSERT_TRUE(WriteHistory(run.path("root/com_dat/GammaHistData.dat"), records));
        const auto r = run.runScript(QStringLiteral("command 32962\n"
                                                    "waitfor CGAMMAHISTODATA\n"
                                                    "click CGAMMAHISTODATA 1186\n"
                                                    "waitdump CGAMMAHISTODATA 1064 60000 %1\t1\t0\n"
                                                    "dump CGAMMAHISTODATA 1062\n"
                                                    "dump CGAMMAHISTODATA 1186\n"
                                                    "dump CGAMMAHISTODATA 1\n"
                                                    "quit\n")
                                         .arg(QString::fromUtf8(c.merge)),
                                     {QStringLiteral("HXMWD_ANSWERS=no"),
                                      QStringLiteral("HXMWD_FILE_DIALOG=") + run.path("job.dat")},
                                     QString::number(c.language));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList dumps = testsupport::scriptDumps(r);
        ASSERT_EQ(dumps.size(), 3 + kRecords);
        EXPECT_EQ(dumps[0], QStringLiteral("%1").arg(CGammaHistManager::kProgressRange));
        EXPECT_EQ(dumps[1], QString::fromUtf8(c.readFile) + QStringLiteral("\t1\t0"));
        EXPECT_EQ(dumps[2], QStringLiteral("#\t%1").arg(kRecords));
        for (int k : {0, kRecords / 2, kRecords - 1})
            EXPECT_EQ(dumps[3 + k],
                      GammaGridCells(records[static_cast<std::size_t>(k)], k, c.language).join(QLatin1Char('\t')))
                << k;
    }
}
