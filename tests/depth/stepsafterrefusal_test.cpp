// The steps after a refused or failed one. A joint of 9.5 m from 1000 m drilled to
// 1009.3 m, its three records kept, a drill-string table whose 2# (9.6 m) waits at
// the kelly-down depth the correction leaves and 3# (9.4 m) after it. Each case runs
// its steps twice: once with one step's file failing (its place taken by a folder,
// the old file put back after), once without. The steps after the failure must
// leave Depth.dat, the snapshot and ZJDATA.dat as the run without it left them.
#include "depthfixture.h"
#include "base/bytecodec.h"
#include "store/depthrecords.h"
#include "store/siderecords.h"
#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

using namespace depthtest;
using namespace DepthControl;

namespace {

// One run of the engine on a data root of its own, opened as the panel opens.
struct EngineRun {
    explicit EngineRun(int language)
    {
        EXPECT_TRUE(dir.isValid());
        app.m_dataRoot = DataRoot(dir.path());
        EXPECT_TRUE(app.m_dataRoot.EnsureFolders());
        app.SetMessenger(&messages);
        app.m_nLanguage = language;
        app.m_bDepthUnitPresent = 1;
        const QString job = app.m_dataRoot.Data(QStringLiteral("job.dat"));
        EXPECT_TRUE(testsupport::writeAll(job, QByteArray(0x8000, '\0')));
        app.SetDataFilePath(job);
        app.m_fDepthSaveInterval = 0.1f;
        app.m_fHookLoadPerMeter = 0.26f;
        EXPECT_TRUE(SaveExampleSetup(app));
        std::vector<DepthData> kept;
        for (int i = 1; i <= 3; ++i)
            kept.push_back({At(i), 1000.0f + 3.1f * static_cast<float>(i), 0.0f, 1});
        EXPECT_TRUE(app.SaveDepthTempData(MakeDepthSnapshot(ExampleJoint(), 0.0, 1000.0f, kept)));
        // Block 4.8 and bit 1009.5 after the correction: kelly down on 2#.
        EXPECT_TRUE(app.SaveDrillToolTable({{1, QStringLiteral("1#"), 9.5f, 39.5f, 1004.8f},
                                            {0, QStringLiteral("2#"), 9.6f, 49.1f, 1014.3f},
                                            {0, QStringLiteral("3#"), 9.4f, 58.5f, 1023.7f},
                                            {0, QStringLiteral("4#"), 9.5f, 68.0f, 1033.2f}},
                                           30.0f, 0.5f));
        EXPECT_TRUE(DepthRecords::Rewrite(ComDat("Depth.dat"), std::vector<DepthData>{{At(-100), 990.0f, 0.0f, 1}}).ok);
        engine.m_nPrevCount = DepthEngine::kCountAtTurnZero;
        engine.Open();
        messages.Clear();
    }

    static KoraDateTime At(int seconds)
    {
        return KoraDateTime::FromQDateTime(QDateTime(QDate(2026, 3, 1), QTime(7, 0)).addSecs(seconds));
    }
    QString ComDat(const char* name) const { return app.m_dataRoot.ComDat(QLatin1String(name)); }
    void Reading() { engine.OnDepthSensors(CountAt(travel), RawFor(200.0)); }

    QTemporaryDir dir;
    RecordingMessenger messages;
    CKoraApp app;
    FixedClock clock{QDateTime(QDate(2026, 3, 1), QTime(8, 0))};
    FakeTimerClock timers;
    PanelView view{true};
    DepthEngine engine{app, timers, clock, &view};
    double travel = 0.0; // m, of the last reading
};

using Step = std::function<void(EngineRun&)>;

// A reading with nothing moving.
const Step kReading = [](EngineRun& r) { r.Reading(); };
// 0.45 m drilled with drilling forced, a record at each reading.
const Step kDrill = [](EngineRun& r) {
    r.engine.SetDrillOverride(1);
    for (int i = 0; i < 3; ++i) {
        r.travel -= 0.15;
        r.Reading();
    }
    r.engine.SetDrillOverride(0);
};
const Step kCorrect = [](EngineRun& r) { r.engine.OnCorrectButton(); };
const Step kNextJoint = [](EngineRun& r) { r.engine.AddNextJoint(); };
const Step kTimerRuns = [](EngineRun& r) { r.timers.Advance(DepthEngine::kNextJointMs); };
const Step kStop = [](EngineRun& r) { r.view.reading = false; };
const Step kRead = [](EngineRun& r) {
    r.view.reading = true;
    r.engine.OnReadingStart();
};
const Step kHoleAndBit = [](EngineRun& r) {
    r.engine.EnterHoleDepth(1015.0f, QStringLiteral("1015"));
    r.engine.EnterBitDepth(1015.0f);
};
const Step kCloseAndOpen = [](EngineRun& r) {
    r.engine.WriteSnapshot();
    r.engine.Close();
    r.engine.Open();
};
// The drill-table dialog reads the table as it opens.
const Step kTableDialog = [](EngineRun& r) { r.engine.LoadDrillTable(true); };
// The next connection: the block where kelly down puts 3#.
const Step kOnThree = [](EngineRun& r) {
    r.engine.EnterBlockHeight(1023.7f - r.app.m_depthState.BitDepth);
};

// The crew's steps while a refused next joint is due: each takes the joint first.
const Step kBlock = [](EngineRun& r) { r.engine.EnterBlockHeight(3.0f); };
const Step kAddBlock = [](EngineRun& r) { r.engine.AddBlockHeight(0.5f); };
const Step kReset = [](EngineRun& r) { r.engine.ResetEncoderReference(); };
const Step kBit = [](EngineRun& r) { r.engine.EnterBitDepth(1007.0f); };
const Step kRef = [](EngineRun& r) { r.engine.EnterRefHookLoad(610.0f); };
const Step kHole = [](EngineRun& r) { r.engine.EnterHoleDepth(1015.0f, QStringLiteral("1015")); };
const Step kSyncBit = [](EngineRun& r) { r.engine.SyncBitToHole(); };
const Step kKeepRecord = [](EngineRun& r) { r.engine.KeepRecordNow(); };
const Step kOverride = [](EngineRun& r) { r.engine.SetDrillOverride(2); };
const Step kAutoTrackOff = [](EngineRun& r) { r.engine.SetAutoTrack(0); };

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::size_t failing; // the step whose file fails
    const char* file;
    BilingualText said;  // how the failure's message ends
};

const BilingualText kRefusedFlush{
    QStringLiteral("深度记录未写入深度文件，仍保留，将在下次开始读数或校正时写入。"),
    QStringLiteral("No depth record was written to the depth data file; they are kept and will be written at the "
                   "next start of reading or correction.")};
const BilingualText kAppendFailed{
    QStringLiteral("深度记录未写入深度文件，仍保留，将在下次读数或校正时写入。"),
    QStringLiteral("No depth record was written to the depth data file; they are kept and will be written at the "
                   "next reading or correction.")};
const BilingualText kRefusedJoint{
    QStringLiteral("未接入下一单根：井深、深度记录和钻具表均未改变，将在下次读数时再试。"),
    QStringLiteral("The next single was not taken: the depths, the depth records and the drill-string table are as "
                   "they were; it is tried again at the next reading.")};
const BilingualText kAnyText{QString(), QString()};

const Case kCases[] = {
    // A start of reading refused after a hole depth typed while stopped: reading runs
    // on, and the records kept since were measured from the typed depth.
    {"start refused, then Stop and Read",
     {kStop, kHoleAndBit, kRead, kDrill, kStop, kRead, kStop, kCorrect},
     2, "DepthTempdata.dat", kRefusedFlush},
    {"start refused, then the panel closed and opened",
     {kStop, kHoleAndBit, kRead, kDrill, kCloseAndOpen, kRead, kStop, kCorrect},
     2, "DepthTempdata.dat", kRefusedFlush},
    // The automatic next joint refused: taken at the next reading, or by the timer.
    {"next joint refused, then a reading",
     {kNextJoint, kReading, kDrill, kCorrect, kOnThree, kNextJoint},
     0, "DepthTempdata.dat", kRefusedJoint},
    {"next joint refused, then the timer",
     {kNextJoint, kTimerRuns, kReading, kDrill, kCorrect, kOnThree, kNextJoint},
     0, "DepthTempdata.dat", kRefusedJoint},
    // Due, it outlives the panel: taken at the start of reading after the opening.
    {"next joint refused, then the panel closed and opened",
     {kNextJoint, kCloseAndOpen, kRead, kReading, kDrill, kCorrect, kOnThree, kNextJoint},
     0, "DepthTempdata.dat", kRefusedJoint},
    {"next joint refused, then the panel closed and opened twice",
     {kNextJoint, kCloseAndOpen, kCloseAndOpen, kReading, kDrill, kCorrect},
     0, "DepthTempdata.dat", kRefusedJoint},
    {"next joint refused, then the block", {kNextJoint, kBlock, kReading}, 0, "DepthTempdata.dat", kRefusedJoint},
    {"next joint refused, then the block's increment", {kNextJoint, kAddBlock}, 0, "DepthTempdata.dat", kRefusedJoint},
    {"next joint refused, then reset", {kNextJoint, kReset, kReading}, 0, "DepthTempdata.dat", kRefusedJoint},
    {"next joint refused, then the bit", {kNextJoint, kBit}, 0, "DepthTempdata.dat", kRefusedJoint},
    {"next joint refused, then the reference hook load", {kNextJoint, kRef}, 0, "DepthTempdata.dat", kRefusedJoint},
    {"next joint refused, then the hole", {kNextJoint, kHole}, 0, "DepthTempdata.dat", kRefusedJoint},
    {"next joint refused, then the bit synced", {kNextJoint, kSyncBit}, 0, "DepthTempdata.dat", kRefusedJoint},
    {"next joint refused, then a record kept now", {kNextJoint, kKeepRecord}, 0, "DepthTempdata.dat", kRefusedJoint},
    {"next joint refused, then the drilling override", {kNextJoint, kOverride, kReading}, 0, "DepthTempdata.dat",
     kRefusedJoint},
    {"next joint refused, then tracking off", {kNextJoint, kAutoTrackOff, kReading}, 0, "DepthTempdata.dat",
     kRefusedJoint},
    {"next joint refused, then Stop and Read", {kNextJoint, kStop, kRead}, 0, "DepthTempdata.dat", kRefusedJoint},
    // The next joint's rows not written to ZJDATA.dat.
    {"table not written, then 校正 and the opening",
     {kNextJoint, kDrill, kCorrect, kCloseAndOpen},
     0, "ZJDATA.dat", kAnyText},
    {"table not written, then 校正, the opening and the next joint",
     {kNextJoint, kDrill, kCorrect, kCloseAndOpen, kOnThree, kNextJoint},
     0, "ZJDATA.dat", kAnyText},
    {"table not written, then the table dialog",
     {kNextJoint, kTableDialog},
     0, "ZJDATA.dat", kAnyText},
    {"table not written, then 校正, the table dialog and the next joint",
     {kNextJoint, kDrill, kCorrect, kTableDialog, kOnThree, kNextJoint},
     0, "ZJDATA.dat", kAnyText},
    // Depth.dat not appended to: kept, and written at the next reading or start of reading.
    {"Depth.dat not written at 校正, then drilling on",
     {kCorrect, kDrill},
     0, "Depth.dat", kAppendFailed},
    {"Depth.dat not written at 校正, then Stop and Read",
     {kCorrect, kStop, kRead},
     0, "Depth.dat", kAppendFailed},
    {"Depth.dat not written at the next joint, then Stop and Read",
     {kNextJoint, kStop, kRead},
     0, "Depth.dat", kAppendFailed},
    {"Depth.dat not written at a hole depth while reading, then Stop and Read",
     {[](EngineRun& r) { r.engine.EnterHoleDepth(1015.0f, QStringLiteral("1015")); }, kStop, kRead},
     0, "Depth.dat", kAppendFailed},
};

// `step` with `file`'s place taken by a folder, the file as it was put back after.
void WithFileFailing(EngineRun& r, const char* file, const Step& step)
{
    const QString path = r.ComDat(file);
    const QString away = path + QStringLiteral(".away");
    const bool there = QFile::exists(path);
    ASSERT_TRUE(!there || QFile::rename(path, away));
    ASSERT_TRUE(QDir().mkdir(path));
    step(r);
    ASSERT_TRUE(QDir().rmdir(path));
    ASSERT_TRUE(!there || QFile::rename(away, path));
}

struct Outcome {
    QByteArray depth;
    QByteArray snapshot;
    QByteArray table;
    float jointLength = 0.0f;
};

Outcome RunCase(const Case& c, int language, bool fail, QStringList* said)
{
    EngineRun r(language);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        if (fail && i == c.failing)
            WithFileFailing(r, c.file, c.steps[i]);
        else
            c.steps[i](r);
        if (fail && i == c.failing && said)
            *said = r.messages.Texts();
    }
    return {testsupport::readAll(r.ComDat("Depth.dat")), testsupport::readAll(r.ComDat("DepthTempdata.dat")),
            testsupport::readAll(r.ComDat("ZJDATA.dat")), r.app.m_depthState.JointLength};
}

} // namespace

TEST(StepsAfterRefusal, TheStepsAfterAFailedOneLeaveTheFilesOfARunWithoutTheFailure)
{
    for (const int language : {0, 1}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.name << ", language " << language);
            const Outcome expected = RunCase(c, language, false, nullptr);
            QStringList said;
            const Outcome o = RunCase(c, language, true, &said);
            EXPECT_TRUE(o.depth == expected.depth);
            EXPECT_TRUE(o.snapshot == expected.snapshot);
            EXPECT_TRUE(o.table == expected.table);
            EXPECT_EQ(o.jointLength, expected.jointLength);
            // The failure is said once, with what it means for the records or the joint.
            ASSERT_EQ(said.size(), 1) << said.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(said[0].endsWith(c.said.For(language))) << said[0].toStdString();
        }
    }
}

// The cases' ends as the driller sees them: the next connection takes the one single
// it is on, and the records measured from a typed hole depth are stretched by 校正.
TEST(StepsAfterRefusal, TheRunsWithoutAFailureEndAsTheDrillerExpects)
{
    EngineRun joint(1);
    for (const Step& step : {kNextJoint, kReading, kDrill, kCorrect, kOnThree, kNextJoint})
        step(joint);
    EXPECT_FLOAT_EQ(joint.app.m_depthState.JointLength, 9.4f);

    EngineRun hole(1);
    for (const Step& step : {kStop, kHoleAndBit, kRead, kDrill, kStop, kRead, kStop, kCorrect})
        step(hole);
    EXPECT_EQ(ShownDepths(hole.ComDat("Depth.dat")),
              (QStringList{"990.000", "1003.100", "1006.200", "1009.300", "1018.167", "1021.333", "1024.500"}));
}

namespace {

// The flags of ZJDATA.dat's rows in order.
std::vector<int> TableFlags(const EngineRun& r)
{
    std::vector<ZJTableCell> rows;
    float bha = 0.0f;
    float tolerance = 0.0f;
    EXPECT_TRUE(SideRecords::LoadDrillToolTable(r.ComDat("ZJDATA.dat"), rows, bha, tolerance).ok);
    std::vector<int> flags;
    for (const ZJTableCell& row : rows)
        flags.push_back(row.Flag);
    return flags;
}

// The snapshot after a next joint's 校正 (joint length 0) noting 2#, which ZJDATA.dat
// did not take; its state block as `form` writes it.
enum class Form { Previous, Today, TodayTableReplaced };
QByteArray NotedRowsSnapshot(Form form)
{
    DepthState s = ExampleJoint();
    s.JointLength = 0.0f;
    DepthSnapshot snap = MakeDepthSnapshot(s, 0.0, 1009.3f, {});
    std::vector<std::uint8_t> bytes = SideRecords::EncodeDepthSnapshot(snap);
    // The previous form's block ends before the rows' length.
    const std::int32_t size = form == Form::Previous ? 12 : 16;
    const float length = form == Form::Today ? 9.6f : 9.9f;
    ByteWriter w(24);
    w.i32(DepthSnapshotStateLayout::kTag);
    w.i32(size);
    w.i32(0); // records before a hole entry
    w.i32(1); // 2#
    w.i32(1);
    if (form != Form::Previous)
        w.f32(length);
    const std::vector<std::uint8_t> block = w.take();
    bytes.insert(bytes.end(), block.begin(), block.end());
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

} // namespace

TEST(PendingWork, TheRowsASnapshotNotesAreMarkedAtTheOpeningAsItsFormWants)
{
    const struct {
        const char* name;
        Form form;
        std::vector<int> flags; // after the opening
    } cases[] = {
        {"the previous form: marked whatever the joint length", Form::Previous, {1, 1, 0, 0}},
        {"today's form, the rows as noted", Form::Today, {1, 1, 0, 0}},
        {"today's form, the table replaced since", Form::TodayTableReplaced, {1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRun r(1);
        ASSERT_TRUE(testsupport::writeAll(r.ComDat("DepthTempdata.dat"), NotedRowsSnapshot(c.form)));
        r.engine.Open();
        EXPECT_EQ(TableFlags(r), c.flags);
        EXPECT_EQ(r.engine.m_pending.nextJointRows, 0);
    }
}

TEST(PendingWork, EachRunOfSnapshotFailuresIsSaid)
{
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        EngineRun r(language);
        const Step failing = [](EngineRun& run) {
            WithFileFailing(run, "DepthTempdata.dat", [](EngineRun& inner) {
                for (int i = 0; i < 3; ++i)
                    inner.Reading();
            });
        };
        failing(r);
        EXPECT_EQ(r.messages.Texts().size(), 1);
        kReading(r);
        EXPECT_EQ(r.messages.Texts().size(), 1); // written again: nothing to say
        failing(r);
        EXPECT_EQ(r.messages.Texts().size(), 2) << r.messages.Texts().join(QLatin1Char('\n')).toStdString();
    }
}

// The depth records a 校正 could not write to Depth.dat belong to the old job at File>New.
TEST(PendingWork, FileNewWritesTheOldJobsPendingRecordsBeforeTheClearOrSaysThemDropped)
{
    const struct {
        const char* name;
        bool stillFailing; // Depth.dat still refuses at File>New
    } cases[] = {{"written to the old job's Depth.dat, then cleared", false},
                 {"Depth.dat refuses still: dropped, said", true}};
    for (const int language : {0, 1}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", language " << language);
            EngineRun r(language);
            WithFileFailing(r, "Depth.dat", kCorrect);
            ASSERT_EQ(r.engine.m_pending.unwritten.size(), 3u);
            r.messages.Clear();
            if (c.stillFailing)
                WithFileFailing(r, "Depth.dat", [](EngineRun& run) { run.engine.NewJob(true); });
            else
                r.engine.NewJob(true);
            const QString said = r.messages.Texts().join(QLatin1Char('\n'));
            const QString dropped = language == 0 ? QStringLiteral("3条未写入深度文件的深度记录")
                                                  : QStringLiteral("3 depth records not yet in the depth data file");
            EXPECT_EQ(said.contains(dropped), c.stillFailing) << said.toStdString();
            EXPECT_FALSE(r.engine.m_pending.Any());
            // The new job's reading and start of reading write none of them.
            kReading(r);
            kStop(r);
            kRead(r);
            if (!c.stillFailing)
                EXPECT_TRUE(ShownDepths(r.ComDat("Depth.dat")).isEmpty());
            else
                EXPECT_EQ(ShownDepths(r.ComDat("Depth.dat")), QStringList{"990.000"}); // the folder kept the old file aside
        }
    }
}

// A snapshot whose pending work is another job's: its state is taken, its work is not.
TEST(PendingWork, AnotherJobsPendingWorkIsSaidDroppedAtTheOpeningNotWritten)
{
    EngineRun r(1);
    DepthSnapshot snap = MakeDepthSnapshot(ExampleJoint(), 0.0, 1000.0f, {});
    snap.Unwritten = {{EngineRun::At(5), 1004.0f, 0.0f, 1}};
    snap.UnwrittenAt = 1;
    snap.NextJointDue = true;
    snap.Job = QStringLiteral("/elsewhere/other.dat");
    ASSERT_TRUE(SideRecords::SaveDepthSnapshot(r.ComDat("DepthTempdata.dat"), snap).ok);
    r.engine.Open();
    const QStringList said = r.messages.Texts();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QStringLiteral("/elsewhere/other.dat"))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("the next single not yet taken"))) << said[0].toStdString();
    EXPECT_FALSE(r.engine.m_pending.Any());
    kReading(r);
    EXPECT_EQ(ShownDepths(r.ComDat("Depth.dat")), QStringList{"990.000"});
    EXPECT_FLOAT_EQ(r.app.m_depthState.JointLength, 9.5f);
    DepthSnapshot after;
    ASSERT_TRUE(SideRecords::LoadDepthSnapshot(r.ComDat("DepthTempdata.dat"), after).ok);
    EXPECT_TRUE(after.Job.isEmpty());
    EXPECT_FALSE(after.NextJointDue);
}
