// The application's record stores: paths under the data root, messages through
// the messenger, and data-path failures shown once.
#include "base/binaryfile.h"
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "lockeddatabase.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::readAll;
using testsupport::runProgram;
using testsupport::writeAll;

namespace {
// Each test gets a temporary data root, language 1 (the English texts expected below) and a
// RecordingMessenger that collects every shown text. m_app is declared last, so it is destroyed
// before the messenger it points to and before the folder.
class AppStores : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_app.m_dataRoot = DataRoot(m_dir.path());
        m_app.m_nLanguage = 1;
        m_app.SetMessenger(&m_messages);
    }
    // Resolves a file name under the data root's ComDat folder, where the gamma database and
    // history files live.
    QString ComDat(const char* name) const { return m_app.m_dataRoot.ComDat(QLatin1String(name)); }

    QTemporaryDir m_dir;
    RecordingMessenger m_messages;
    CKoraApp m_app;
};
} // namespace

// A 2048-byte file of 'x' in the database's place makes the open fail. The five inserts each
// return 0, yet only one insert error is shown after the damaged-file text, and the status text
// keeps that error.
TEST_F(AppStores, ABrokenGammaDatabaseIsReportedOnceNotPerSample)
{
    ASSERT_TRUE(m_app.m_dataRoot.EnsureFolders());
    ASSERT_TRUE(writeAll(ComDat("GammaDecodeData.db"), QByteArray(2048, 'x')));
    EXPECT_FALSE(m_app.OpenGammaDatabase());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m_app.InsertGammaRecord(QStringLiteral("2011-03-05 14:07:09"), 1.0f, 2.0f, 3.0f, 16,
                                          QStringLiteral("钻进"), 1),
                  0);
    EXPECT_EQ(m_messages.Texts(), (QStringList{DamagedFileText(ComDat("GammaDecodeData.db")).en +
                                                   QStringLiteral(" (it is not a database file)"),
                                               QStringLiteral("Insert the database errors!")}));
    EXPECT_EQ(m_app.m_strStoreStatusText, QStringLiteral("Insert the database errors!"));

    // Without any database object the operations report the missing database.
    m_app.CloseGammaDatabase();
    m_messages.Clear();
    std::vector<GammaDecodeData> rows;
    EXPECT_FALSE(m_app.UpdateGammaDepth(1, 1.0f));
    EXPECT_FALSE(m_app.LoadGammaRecords(&rows));
    EXPECT_EQ(m_messages.Texts(), (QStringList{QStringLiteral("Can't find the gamma decode database!"),
                                               QStringLiteral("Can't find the connected database!")}));
}

// Message.db sits directly under the data root, while the gamma database sits under ComDat. A
// fresh table's first insert returns rowid 1.
TEST_F(AppStores, DatabasesAreCreatedWhereTheProgramKeepsThem)
{
    ASSERT_TRUE(m_app.OpenMessageDatabase());
    ASSERT_TRUE(m_app.OpenGammaDatabase());
    EXPECT_TRUE(QFile::exists(m_app.m_dataRoot.File(QStringLiteral("Message.db"))));
    EXPECT_TRUE(QFile::exists(ComDat("GammaDecodeData.db")));
    EXPECT_EQ(m_app.InsertGammaRecord(QStringLiteral("2011-03-05 14:07:09"), 1.0f, 2.0f, 3.0f, 16,
                                      QStringLiteral("钻进"), 1),
              1); // the first row's rowid
    EXPECT_TRUE(m_messages.Texts().isEmpty());
    m_app.CloseMessageDatabase();
    m_app.CloseGammaDatabase();
}

// History files are cut to zero length, not deleted. The gamma table is emptied while the database
// stays loadable, all without a message.
TEST_F(AppStores, ClearingHistoryEmptiesTheFilesAndTheGammaTable)
{
    ASSERT_TRUE(m_app.OpenGammaDatabase());
    ASSERT_EQ(m_app.InsertGammaRecord(QStringLiteral("2011-03-05 14:07:09"), 1.0f, 2.0f, 3.0f, 16,
                                      QStringLiteral("钻进"), 1),
              1);
    ASSERT_TRUE(m_app.AppendDecodeRecord(DecodedParam{1, 3.5f, 0.1f, 0}));
    ASSERT_TRUE(m_app.AppendDepthRecord(DepthData{}));
    m_app.m_fSurveyDepth = 100.0f;
    ASSERT_TRUE(m_app.AppendSurveyStation());
    ASSERT_TRUE(m_app.SaveDepthTempData(DepthSnapshot{1, 2, 3, 4, 5, 6, 7, 8.0, 9, 10, {DepthData{}}, {}, {}}));
    // GammaHistData.dat is written directly so it has content for the clear to remove.
    writeAll(ComDat("GammaHistData.dat"), QByteArray(40, '\1'));

    m_app.ClearHistoryFiles();
    for (const char* name : {"DeCode.dat", "GammaHistData.dat", "Depth.dat", "ParamOfVeticalDepth.dat",
                             "DepthTempdata.dat"}) {
        EXPECT_TRUE(QFile::exists(ComDat(name))) << name;
        EXPECT_EQ(readAll(ComDat(name)).size(), 0) << name;
    }
    std::vector<GammaDecodeData> rows;
    ASSERT_TRUE(m_app.LoadGammaRecords(&rows));
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(m_messages.Texts().isEmpty());
}

// The gamma table taken by another program while the job runs: the clear says it is
// in use, asks it nothing more, and the new job's first row after the release comes
// once the old rows are gone.
TEST_F(AppStores, AClearOfAGammaTableHeldByAnotherProgramTakesItsRowsBeforeTheNewJobsFirst)
{
    ASSERT_TRUE(m_app.OpenGammaDatabase());
    for (int second = 0; second < 3; ++second)
        ASSERT_NE(m_app.InsertGammaRecord(QStringLiteral("2011-03-05 14:07:0%1").arg(second), 1.0f, 2.0f, 3.0f, 16,
                                          QStringLiteral("钻进"), 1),
                  0);
    const QString gamma = ComDat("GammaDecodeData.db");
    // The lock is taken twice, once in each language. While another program holds the file, the
    // clear leaves the old rows pending and an insert is refused with 0.
    for (const int language : {1, 0}) {
        SCOPED_TRACE(language);
        m_app.m_nLanguage = language;
        m_messages.Clear();
        {
            LockedDatabase lock(gamma);
            ASSERT_TRUE(lock.Held());
            m_app.ClearHistoryFiles();
            EXPECT_TRUE(m_app.m_pGammaConn->OldRowsHeld());
            EXPECT_EQ(m_app.InsertGammaRecord(QStringLiteral("2011-03-05 15:00:00"), 1.0f, 2.0f, 3.0f, 16,
                                              QStringLiteral("钻进"), 1),
                      0);
        }
        const BilingualText said{QStringLiteral("无法清空历史数据文件：%1被其他程序占用！").arg(gamma),
                                 QStringLiteral("Can not clear the history data files: %1 is in use by another program!")
                                     .arg(gamma)};
        ASSERT_FALSE(m_messages.Texts().isEmpty());
        // Only the first text is compared. It must be the in-use message in the current language.
        EXPECT_EQ(m_messages.Texts().front().toStdString(), said.For(language).toStdString());
    }
    // After the lock is released, the next insert succeeds and first removes the held rows. Only
    // the 15:00:01 row remains, because the insert made during the lock was never stored.
    ASSERT_NE(m_app.InsertGammaRecord(QStringLiteral("2011-03-05 15:00:01"), 1.0f, 2.0f, 3.0f, 16,
                                      QStringLiteral("钻进"), 1),
              0);
    EXPECT_FALSE(m_app.m_pGammaConn->OldRowsHeld());
    std::vector<GammaDecodeData> rows;
    ASSERT_TRUE(m_app.LoadGammaRecords(&rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Time, KoraDateTime::FromParts(2011, 3, 5, 15, 0, 1));
}

TEST_F(AppStores, DepthSnapshotRestoresThePlacesOrReportsItsLoss)
{
    DepthSnapshot snapshot;
    snapshot.HoleDepth = 42.0f;
    snapshot.Records = {DepthData{}, DepthData{}};
    // Before any save, the load fails with the lost-file text and leaves the caller's snapshot
    // untouched, with HoleDepth and both records kept.
    EXPECT_FALSE(m_app.LoadDepthTempData(&snapshot));
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("零时存储文件丢失!")});
    EXPECT_EQ(snapshot.HoleDepth, 42.0f);
    EXPECT_EQ(snapshot.Records.size(), 2u);

    DepthData d;
    d.Depth = 1500.5f;
    d.State = 1;
    // Positionally, the values 1, 7, 8.5, 9 and 10 are read back as RefHookLoad, HoleDepth,
    // Travel, JointValue2 and HoleDepthMark.
    ASSERT_TRUE(m_app.SaveDepthTempData(DepthSnapshot{1, 2, 3, 4, 5, 6, 7, 8.5, 9, 10, {d}, {}, {}}));
    ASSERT_TRUE(m_app.LoadDepthTempData(&snapshot));
    EXPECT_EQ(snapshot.RefHookLoad, 1.0f);
    EXPECT_EQ(snapshot.HoleDepth, 7.0f);
    EXPECT_EQ(snapshot.Travel, 8.5);
    EXPECT_EQ(snapshot.JointValue2, 9.0f);
    EXPECT_EQ(snapshot.HoleDepthMark, 10.0f);
    ASSERT_EQ(snapshot.Records.size(), 1u);
    EXPECT_EQ(snapshot.Records[0].Depth, 1500.5f);

    // Part of a snapshot is no state to resume from: it is refused whole and said,
    // and the places keep what they held (the opening's start values).
    const QByteArray whole = readAll(ComDat("DepthTempdata.dat"));
    QByteArray countPastEnd = whole;
    countPastEnd[44] = 2; // two records counted, one present
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {{"20 bytes", whole.left(20)}, {"a count past the records", countPastEnd}, {"empty", QByteArray()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int language : {0, 1}) {
            writeAll(ComDat("DepthTempdata.dat"), c.bytes);
            m_app.m_nLanguage = language;
            m_messages.Clear();
            DepthSnapshot start;
            start.HoleDepth = -1.0f;
            DepthSnapshot loaded = start;
            EXPECT_FALSE(m_app.LoadDepthTempData(&loaded));
            EXPECT_EQ(loaded.HoleDepth, -1.0f);
            EXPECT_EQ(loaded.RefHookLoad, 0.0f);
            EXPECT_TRUE(loaded.Records.empty());
            EXPECT_EQ(m_messages.Texts(),
                      QStringList{DamagedFileText(ComDat("DepthTempdata.dat")).For(language)});
        }
    }
}

TEST_F(AppStores, CalibrationsGoToTheJobFileAndTheHistoryLists)
{
    const QString job = m_dir.filePath(QStringLiteral("job.dat"));
    // The job file must already exist at this size before calibrations are saved into it.
    writeAll(job, QByteArray(0x6C00, '\0'));
    m_app.SetDataFilePath(job);
    m_app.m_hookLoadCalib.TeamNo = QStringLiteral("渤海5队");
    m_app.m_hookLoadCalib.Points = {{1.0f, 2.0f}};
    m_app.m_winchCalib.Lines = 10.0f;
    ASSERT_TRUE(m_app.SaveHookLoadCalibration());
    ASSERT_TRUE(m_app.SaveWinchCalibration());
    ASSERT_TRUE(m_app.AppendHookLoadCalibration(m_app.m_hookLoadCalib));
    ASSERT_TRUE(m_app.AppendWinchCalibration(m_app.m_winchCalib));

    // The members are cleared after saving, so the loads must restore them from the files rather
    // than from memory.
    const HookLoadBiaoDing saved = m_app.m_hookLoadCalib;
    m_app.m_hookLoadCalib = {};
    m_app.m_winchCalib = {};
    ASSERT_TRUE(m_app.LoadHookLoadCalibration());
    ASSERT_TRUE(m_app.LoadWinchCalibration());
    EXPECT_EQ(m_app.m_hookLoadCalib, saved);
    EXPECT_EQ(m_app.m_winchCalib.Lines, 10.0f);
    std::vector<HookLoadBiaoDing> hooks;
    std::vector<JCCSBDF> winches;
    ASSERT_TRUE(m_app.LoadHookLoadCalibrationList(&hooks));
    ASSERT_TRUE(m_app.LoadWinchCalibrationList(&winches));
    EXPECT_EQ(hooks.size(), 1u);
    EXPECT_EQ(winches.size(), 1u);
    // One appended hook-load calibration leaves the history list file at 76 bytes.
    EXPECT_EQ(readAll(ComDat("GouzaiBiaoding.dat")).size(), 76);
    EXPECT_TRUE(m_messages.Texts().isEmpty());

    // A missing job file: message, nothing changes.
    m_app.SetDataFilePath(m_dir.filePath(QStringLiteral("none.dat")));
    EXPECT_FALSE(m_app.LoadHookLoadCalibration());
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("Can't find current data files!")});
    EXPECT_EQ(m_app.m_hookLoadCalib, saved);
}

TEST_F(AppStores, GammaDepthCorrectionByRowId)
{
    ASSERT_TRUE(m_app.OpenGammaDatabase());
    const KoraDateTime t = KoraDateTime::FromParts(2011, 3, 5, 14, 7, 9);
    DepthData d;
    d.Time = KoraDateTime::FromParts(2011, 3, 5, 14, 6, 50);
    d.Depth = 1499.25f;
    d.State = 1;
    // The depth record at 14:06:50 is the latest one before the gamma time 14:07:09, so
    // FindDepthAtTime returns its 1499.25.
    m_app.m_vecDepthData = {d};
    const qint64 row = m_app.InsertGammaRecord(t.Format("%Y-%m-%d %H:%M:%S"), 0.0f, 2.0f, 3.0f, 16, QStringLiteral("钻进"), 1);
    ASSERT_NE(row, 0);
    float depth = 0.0f;
    int state = 0;
    int index = 0;
    ASSERT_TRUE(m_app.FindDepthAtTime(t, 0.0, &depth, &state, &index));
    // The update addresses the row by the rowid that the insert returned, and the reload reads
    // back the found depth.
    ASSERT_TRUE(m_app.UpdateGammaDepth(row, depth));
    std::vector<GammaDecodeData> rows;
    ASSERT_TRUE(m_app.LoadGammaRecords(&rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Depth, 1499.25f);
}

TEST_F(AppStores, GammaDatabaseFailuresShowOurTextInTheChosenLanguage)
{
    // Language 0 selects the Chinese texts expected at the end.
    m_app.m_nLanguage = 0;
    ASSERT_TRUE(m_app.OpenGammaDatabase());
    const KoraDateTime t = KoraDateTime::FromParts(2011, 3, 5, 14, 7, 9);
    const qint64 row = m_app.InsertGammaRecord(t.Format("%Y-%m-%d %H:%M:%S"), 0.0f, 2.0f, 3.0f, 16, QStringLiteral("钻进"), 1);
    ASSERT_NE(row, 0);
    // Another program takes the table away: the driver refuses every statement.
    ASSERT_EQ(runProgram(QStringLiteral("sqlite3"), {ComDat("GammaDecodeData.db"), QStringLiteral("DROP TABLE Gamma")})
                  .exitCode,
              0);
    std::vector<GammaDecodeData> rows;
    EXPECT_FALSE(m_app.UpdateGammaDepth(row, 1.0f));
    EXPECT_FALSE(m_app.DeleteGammaRecord(row));
    EXPECT_FALSE(m_app.LoadGammaRecords(&rows));
    EXPECT_EQ(m_messages.Texts(), (QStringList{QStringLiteral("更新伽马解码数据库出错!"),
                                               QStringLiteral("删除伽马解码数据库记录出错!"),
                                               QStringLiteral("读取伽马解码数据库出错!")}));
}

TEST_F(AppStores, AnUnwritableValueLogIsReportedOnce)
{
    // A folder in the log's place cannot be opened as a file.
    ASSERT_TRUE(QDir().mkpath(ComDat("DeCode.dat")));
    // Three rounds of both appends fail six times in total, yet the messenger gets only one text,
    // and the status line keeps it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(m_app.AppendDecodeRecord(DecodedParam{3, 100.0f, 0.1f, 0}));
        EXPECT_FALSE(m_app.AppendStickSlipRecord(2.5f));
    }
    const QString said = QStringLiteral("Can not write the decoded-value log! (%1 is not a regular file)").arg(ComDat("DeCode.dat"));
    EXPECT_EQ(m_messages.Texts(), QStringList{said});
    EXPECT_EQ(m_app.m_strStoreStatusText, said);
}
