// Every step of the engine that the depth snapshot records: taken only once the
// snapshot is on the disk. With the snapshot's place taken by a folder, each is
// refused in the panel's language, saying why and what it did not do, and leaves
// memory, readouts and every file as they were (Depth.dat, ZJDATA.dat, table
// Gamma); with the place free again the same step goes through.
#include "depthfixture.h"
#include "store/depthrecords.h"
#include "store/siderecords.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>

using namespace depthtest;
using namespace DepthControl;

namespace {
// A fixed start time, so record and gamma times are the same in every run.
const QDateTime kT0(QDate(2026, 3, 1), QTime(8, 0));

// The base time plus `seconds`, as the engine's time type.
KoraDateTime At(int seconds)
{
    return KoraDateTime::FromQDateTime(kT0.addSecs(seconds));
}

// One engine step to try twice: once with the snapshot's place taken and once with it free.
struct Step {
    const char* name;
    // The panel's reading flag, set before Seed; it is what separates the two hole-depth entries.
    bool reading;
    std::function<void(DepthEngine&)> run;
    BilingualText refused; // said after why the snapshot failed
    // Run after Seed and before the snapshot's place is taken; null skips it.
    std::function<void(DepthEngine&)> prepare = nullptr;
};

// One pattern for every entry field: %1 takes the field's name in each language.
const BilingualText kEntered{QStringLiteral("%1未输入，未作任何改变。"),
                             QStringLiteral("%1 was not entered; nothing was changed.")};
BilingualText NotEntered(const char* zh, const char* en)
{
    // The Chinese name is decoded as UTF-8, the English one as Latin-1.
    return {kEntered.zh.arg(QString::fromUtf8(zh)), kEntered.en.arg(QLatin1String(en))};
}

// The same ending serves the flush and the start of reading after a hole depth.
const BilingualText kNotFlushed{
    QStringLiteral("深度记录未写入深度文件，仍保留，将在下次开始读数或校正时写入。"),
    QStringLiteral("No depth record was written to the depth data file; they are kept and will be written at the "
                   "next start of reading or correction.")};

const Step kSteps[] = {
    {"correction (校正)", false, [](DepthEngine& e) { e.OnCorrectButton(); },
     {QStringLiteral("未校正：井深、深度记录和伽马深度均未改变。"),
      QStringLiteral("Nothing was corrected: the depths, the depth records and the gamma depths are as they were.")}},
    {"next joint", false, [](DepthEngine& e) { e.AddNextJoint(); },
     {QStringLiteral("未接入下一单根：井深、深度记录和钻具表均未改变，将在下次读数时再试。"),
      QStringLiteral("The next single was not taken: the depths, the depth records and the drill-string table are "
                     "as they were; it is tried again at the next reading.")}},
    {"hole depth while reading", true, [](DepthEngine& e) { e.EnterHoleDepth(1005.0f, QStringLiteral("1005")); },
     NotEntered("井眼深", "Hole depth")},
    {"hole depth while stopped", false, [](DepthEngine& e) { e.EnterHoleDepth(1005.0f, QStringLiteral("1005")); },
     NotEntered("井眼深", "Hole depth")},
    {"start of reading after a hole depth", false, [](DepthEngine& e) { e.OnReadingStart(); }, kNotFlushed,
     [](DepthEngine& e) {
         // Seed clears both values, so without this the start of reading would find no hole depth
         // set and no records before its entry.
         e.m_bHoleDepthSet = 1;
         e.m_nRecordsBeforeHoleEntry = 3;
     }},
    {"flush", false, [](DepthEngine& e) { e.OnFlushDepthRecords(); }, kNotFlushed},
    {"total hook load", false, [](DepthEngine& e) { e.EnterRefHookLoad(320.0f); }, NotEntered("总钩载", "Total hook")},
    {"block height", false, [](DepthEngine& e) { e.EnterBlockHeight(20.0f); }, NotEntered("游车高", "Block height")},
    {"block height +", false, [](DepthEngine& e) { e.AddBlockHeight(1.0f); }, NotEntered("游车高", "Block height")},
    {"joint length", false, [](DepthEngine& e) { e.EnterJointLength(9.6f); }, NotEntered("单根长度", "Single length")},
    {"bit depth", false, [](DepthEngine& e) { e.EnterBitDepth(1005.0f); }, NotEntered("钻头深", "Bit depth")},
    {"bit to hole", false, [](DepthEngine& e) { e.SyncBitToHole(); },
     {QStringLiteral("钻头深未同步为井眼深，未作任何改变。"),
      QStringLiteral("The bit depth was not set to the hole depth; nothing was changed.")}},
    {"record kept by hand", false, [](DepthEngine& e) { e.KeepRecordNow(); },
     {QStringLiteral("未保存深度记录，未作任何改变。"), QStringLiteral("No depth record was kept; nothing was changed.")}},
    {"reset", false, [](DepthEngine& e) { e.ResetEncoderReference(); },
     {QStringLiteral("未复位：游车高和计数基准均未改变，也未向深度单元发送复位。"),
      QStringLiteral("Nothing was reset: the block height and the count reference are as they were, and no reset "
                     "was sent to the depth unit.")}},
};

// Seeds one fixed joint, then compares everything a step could change before and after it.
class SnapshotStep : public DepthFixture {
protected:
    // The correction example's joint with its records, gamma records since the last
    // correction, a drill-string table whose next single matches, the files written.
    void Seed()
    {
        m_app.m_depthState = ExampleJoint();
        m_app.m_depthState.BitDepth = 1009.0f;
        // Last joint depth and previous count put the engine midway through the joint.
        m_engine.m_fLastJointDepth = 1000.0f;
        m_engine.m_nPrevCount = 9000;
        m_engine.m_bHoleDepthSet = 0;
        m_engine.m_nRecordsBeforeHoleEntry = 0;
        // No unwritten records or their place carry over from the step before.
        m_engine.m_pending.unwritten.clear();
        m_engine.m_pending.unwrittenAt.reset();
        m_app.m_fGammaSensorOffset = 0.5f;
        m_app.m_fHookLoadPerMeter = 0.26f;
        m_app.m_fCallTolerance = 0.5f;
        // Three records at 0, 5 and 10 seconds after the base time.
        m_app.m_vecDepthData = {{At(0), 1000.0f, 0.0f, 1}, {At(5), 1005.0f, 0.0f, 2}, {At(10), 1009.3f, 0.0f, 1}};
        // block + bit = 1014.0 m: the waiting single matches.
        m_app.m_vecZJTable = {{1, QStringLiteral("1"), 9.5f, 9.5f, 1000.0f},
                              {0, QStringLiteral("2"), 9.4f, 18.9f, 1014.0f}};
        ASSERT_TRUE(m_app.SaveDrillToolTable(m_app.m_vecZJTable, 0.0f, 0.5f));
        // Depth.dat holds one older record at 990, so every step starts from the same file.
        ASSERT_TRUE(DepthRecords::Rewrite(ComDat("Depth.dat"), std::vector<DepthData>{{At(-100), 990.0f, 0.0f, 1}}).ok);
        // The gamma database is closed, deleted and reopened, so it starts empty for each step.
        m_app.CloseGammaDatabase();
        QFile::remove(ComDat("GammaDecodeData.db"));
        ASSERT_TRUE(m_app.OpenGammaDatabase());
        m_app.m_vecGammaData.clear();
        // Two gamma rows at 1 and 9 seconds, between the records' times. A RowId of 0 would mean
        // the insert failed.
        for (const int seconds : {1, 9}) {
            GammaData g;
            g.Time = At(seconds);
            g.RowId = m_app.InsertGammaRecord(g.Time.Format("%Y-%m-%d %H:%M:%S"), 0.0f, 10.0f, 20.0f, 16,
                                              QStringLiteral("钻进"), 1);
            ASSERT_NE(g.RowId, 0);
            m_app.m_vecGammaData.push_back(g);
        }
        m_app.m_nGammaDepthCount = 0;
        // The readouts are cleared, then only the remaining length and the hole depth are shown.
        m_view.texts = DepthReadouts{};
        m_view.SetControlText(kRemaining, DepthEngine::Number(m_engine.RemainingLength()));
        m_view.SetControlText(kHoleDepth, DepthEngine::Number(m_app.m_depthState.HoleDepth));
        // Written while the place is still a file, so each step starts from a snapshot that
        // matches memory.
        ASSERT_TRUE(m_app.SaveDepthTempData(m_engine.Snapshot()));
    }

    // Everything a refused step must leave as it was.
    QByteArray State()
    {
        QByteArray all;
        // A refused next joint is noted due (with its correction and job): what it
        // promised, not a change of the state.
        DepthSnapshot state = m_engine.Snapshot();
        state.NextJointDue = false;
        state.NextJointCorrection.reset();
        state.NextJointGammaFrom.reset();
        state.Job.clear();
        // The snapshot is compared byte for byte through its encoding.
        const std::vector<std::uint8_t> snap = SideRecords::EncodeDepthSnapshot(state);
        all += QByteArray(reinterpret_cast<const char*>(snap.data()), static_cast<qsizetype>(snap.size()));
        // -1 stands for no previous count, so it differs from any count the engine keeps.
        all += "|prev " + QByteArray::number(m_engine.m_nPrevCount.value_or(-1));
        all += "|set " + QByteArray::number(m_engine.m_bHoleDepthSet);
        all += "|last " + QByteArray::number(m_engine.g_fLastRecordDepth);
        all += "|mark " + QByteArray::number(m_app.m_fHoleDepthMark);
        all += "|gammacount " + QByteArray::number(m_app.m_nGammaDepthCount);
        for (const ZJTableCell& c : m_app.m_vecZJTable)
            all += "|flag " + QByteArray::number(c.Flag);
        for (const GammaData& g : m_app.m_vecGammaData)
            all += "|gamma " + QByteArray::number(g.Depth);
        // The gamma rows as stored in the database, apart from the copies held in memory.
        std::vector<GammaDecodeData> rows;
        m_app.LoadGammaRecords(&rows);
        for (const GammaDecodeData& r : rows)
            all += "|row " + QByteArray::number(r.Depth);
        // The text of every readout and of the joint-length field.
        for (const int id : {kRefHookLoad, kHookLoad, kWeightOnBit, kBlockHeight, kKellyIn, kJointLength, kBitToBottom,
                             kBitDepth, kHoleDepth, kRemaining, kJointLengthEdit})
            all += "|" + QByteArray::number(id) + " " + m_view.ControlText(id).toUtf8();
        // Both files' raw bytes, so any rewrite of either shows.
        for (const char* file : {"Depth.dat", "ZJDATA.dat"})
            all += "|" + testsupport::readAll(ComDat(file));
        return all;
    }

    PanelView m_view;
};
} // namespace

TEST_F(SnapshotStep, EachStepIsRefusedWholeWhileTheSnapshotCannotBeWrittenAndTakenOnceItCan)
{
    // The view is set once; Seed resets its texts for each step.
    m_engine.SetView(&m_view);
    for (const int language : {0, 1}) {
        for (const Step& step : kSteps) {
            SCOPED_TRACE(testing::Message() << step.name << ", language " << language);
            m_app.m_nLanguage = language;
            // Set before Seed, so the readouts seeded match the reading state.
            m_view.reading = step.reading;
            Seed();
            if (step.prepare)
                step.prepare(m_engine);
            // Seed's snapshot file is removed first, so mkpath can put a folder in its place.
            ASSERT_TRUE(QFile::remove(ComDat("DepthTempdata.dat")));
            ASSERT_TRUE(QDir().mkpath(ComDat("DepthTempdata.dat"))); // its place taken: no snapshot can be written
            // Taken after the folder exists, so only the step itself can change what State reads.
            const QByteArray before = State();
            // Only the step's own messages are counted.
            m_messages.Clear();

            step.run(m_engine);
            EXPECT_EQ(State(), before);
            ASSERT_EQ(m_messages.Entries().size(), 1u);
            const QString said = m_messages.Entries()[0].text;
            // The message opens with the snapshot failure and ends with the step's refusal. In
            // English the two are joined by a space; in Chinese they are not.
            const QString cannot = language == 0 ? QStringLiteral("无法创建深度临时存储文件!")
                                                 : QStringLiteral("Can not create the depth snapshot file!");
            EXPECT_TRUE(said.startsWith(cannot)) << said.toStdString();
            EXPECT_TRUE(said.endsWith((language == 0 ? QString() : QStringLiteral(" ")) + step.refused.For(language)))
                << said.toStdString();

            // Written once the place is free: the step goes through.
            ASSERT_TRUE(QDir().rmdir(ComDat("DepthTempdata.dat")));
            // Cleared again, so the second run must say nothing at all.
            m_messages.Clear();
            step.run(m_engine);
            EXPECT_TRUE(m_messages.Entries().empty()) << m_messages.Texts().join(QLatin1Char('\n')).toStdString();
            // The step went through, so some part of the state differs from before.
            EXPECT_NE(State(), before);
            DepthSnapshot written;
            // The snapshot now on disk encodes to the same bytes as the engine's state in memory.
            ASSERT_TRUE(SideRecords::LoadDepthSnapshot(ComDat("DepthTempdata.dat"), written).ok);
            EXPECT_EQ(SideRecords::EncodeDepthSnapshot(written), SideRecords::EncodeDepthSnapshot(m_engine.Snapshot()));
        }
    }
}
