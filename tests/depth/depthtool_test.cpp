// hxmwd-tool depth: the engine opened from a job file and fed scripted lines,
// its state printed after each; the files it leaves; lines it cannot read; the
// root it makes and what its start says of the files it cannot read.
#include "base/binaryfile.h"
#include "depthfixture.h"
#include "sidefilecases.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>

using namespace depthtest;
using testsupport::runTool;

namespace {
class DepthTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        CKoraApp app;
        app.SetMessenger(&m_messages);
        app.m_dataRoot = DataRoot(m_dir.path());
        ASSERT_TRUE(app.m_dataRoot.EnsureFolders());
        m_job = app.m_dataRoot.Data(QStringLiteral("job.dat"));
        ASSERT_TRUE(testsupport::writeAll(m_job, QByteArray(0x8000, '\0')));
        app.SetDataFilePath(m_job);
        ASSERT_TRUE(SaveExampleSetup(app));
        ASSERT_TRUE(SaveDrillTable());
    }

    bool SaveDrillTable()
    {
        CKoraApp app;
        app.SetMessenger(&m_messages);
        app.m_dataRoot = DataRoot(m_dir.path());
        return app.SaveDrillToolTable({}, 0.0f, 0.5f);
    }

    // The printed lines for the input lines; `extra` goes after the tool's arguments,
    // `wrapper` before the tool.
    QStringList Run(const QStringList& lines, int expectedExit = 0, const QStringList& extra = {},
                    const QStringList& wrapper = {})
    {
        const QStringList args = QStringList{QStringLiteral("depth"), QStringLiteral("--root"), m_dir.path(),
                                             QStringLiteral("--job"), m_job} +
                                 extra;
        const QByteArray input = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
        const auto r = wrapper.isEmpty()
                           ? runTool(args, input)
                           : testsupport::runProgram(wrapper.front(),
                                                     wrapper.mid(1) +
                                                         QStringList{QStringLiteral(HXMWD_TOOL_PATH)} + args,
                                                     {}, input);
        EXPECT_EQ(r.exitCode, expectedExit) << r.err.constData();
        m_err = QString::fromUtf8(r.err);
        return QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
    RecordingMessenger m_messages;
    QString m_job;
    QString m_err;
};

// State, total and apparent hook load, block, kelly-in, joint, joint value 2, bit, hole, records.
QString Row(int state, double ref, double hook, double block, double kelly, double joint, double value2, double bit,
            double hole, int records)
{
    QStringList cells{QString::number(state)};
    for (double v : {ref, hook, block, kelly, joint, value2, bit, hole})
        cells << QString::asprintf("%.3f", v);
    cells << QString::number(records);
    return cells.join(QLatin1Char('\t'));
}
} // namespace

TEST_F(DepthTool, DrumTravelsJumpsAndSteps)
{
    const QStringList out = Run({
        "10000\t3000", // the first reading: the baseline only
        "10960\t3000", // 20 turns: 4.0 m up
        "11440\t3000", // into the next layer
        "12439\t3000", // 999 counts on: accepted
        "13439\t3000", // 1000 on: a new baseline
        "14800\t3000", // a jump again
        "14800\t3000", // 21.5845 m
        "reset",
        "7600\t3000",  // 10.0 m down from the reset's travel 0, but 2400 counts: a jump
        "reset",
    });
    ASSERT_EQ(out.size(), 10);
    EXPECT_EQ(out[0].toStdString(), Row(1, 300, 0, 0, 0, 0, 0, 0, 0, 0).toStdString());
    // Block moving up, not in the slips: not drilling; the bit follows up to the hole's 0.
    EXPECT_EQ(out[1].toStdString(), Row(3, 300, 300, 4.0, 6.0, 0, 0, -4.0, 0, 0).toStdString());
    EXPECT_EQ(out[2].toStdString(), Row(3, 300, 300, 6.030, 3.970, 0, 0, -6.030, 0, 0).toStdString());
    EXPECT_EQ(out[4], out[3]);
    EXPECT_EQ(out[5], out[3]);
    EXPECT_EQ(out[6].section(QLatin1Char('\t'), 3, 3), QStringLiteral("21.585"));
    EXPECT_EQ(out[7].section(QLatin1Char('\t'), 3, 4), QStringLiteral("0.000\t10.000"));
}

TEST_F(DepthTool, StepLimitAndDrillingAhead)
{
    const QStringList out = Run({
        "9001\t3000", "8002\t3000", "7600\t3000", // down to travel -10 in counts under 1000 apart
        "reset", "7600\t3000",                     // a new count baseline, travel still 0
        "7600\t3000",                              // exactly 10.0 m down: accepted
        "reset", "7599\t3000", "7599\t2500",      // just beyond: refused, the load shown
        "7600\t3000",                              // back within 10.0 m
        "reset", "12400\t3000", "12400\t3000",     // 10.3 m up: any upward step passes
        "reset", "hole 100", "bit 99.5",
        "9760\t2000", // 1.0 m down with 100 kN on the bit: drilling from 99.5
        "hole 100", "bit 100",
        "9712\t2000", // on bottom, 0.2 m
    });
    ASSERT_EQ(out.size(), 20);
    EXPECT_EQ(out[5].section(QLatin1Char('\t'), 3, 3), QStringLiteral("-10.000"));
    EXPECT_EQ(out[8].section(QLatin1Char('\t'), 2, 3), QStringLiteral("250.000\t0.000"));
    EXPECT_EQ(out[9].section(QLatin1Char('\t'), 3, 3), QStringLiteral("-10.000"));
    EXPECT_EQ(out[12].section(QLatin1Char('\t'), 3, 3), QStringLiteral("10.335"));
    EXPECT_EQ(out[16].toStdString(), Row(2, 300, 200, -1.0, 11.0, 0, 100, 100.5, 100.5, 1).toStdString());
    // The record at 100.5 went to Depth.dat when the hole depth was typed again.
    EXPECT_EQ(out[17].section(QLatin1Char('\t'), 9).toStdString(), "0");
    EXPECT_EQ(out[19].toStdString(), Row(2, 300, 200, -1.2, 11.2, 0, 100, 100.2, 100.2, 1).toStdString());
}

// Drilled 0.733 m from 1000, the hole depth typed back to 1000 while the unit is
// read, drilled again and the joint of 9.6 m corrected: the first stretch goes to
// Depth.dat as measured when the depth is typed, the second is stretched onto the
// corrected depth; no record lies below the hole.
TEST_F(DepthTool, AHoleDepthTypedWhileReadingWritesTheRecordsKeptBeforeIt)
{
    QStringList lines{"hole 1000", "bit 1000", "override 1", "10000\t2500", "10000\t2500"};
    const auto drill = [&lines](int from) {
        for (int i = 1; i <= 8; ++i)
            lines << QStringLiteral("%1\t2500").arg(from - 22 * i); // 0.0917 m a reading
    };
    drill(10000);
    lines << "override 2" << "9824\t2500" << "hole 1000" << "override 1" << "9824\t2500";
    drill(9824);
    lines << "joint 9.6" << "override 2" << "9648\t2500" << "correct";
    const QStringList out = Run(lines);
    ASSERT_EQ(out.size(), lines.size());
    const auto cells = [&out](int line, std::initializer_list<int> columns) {
        QStringList picked;
        for (int c : columns)
            picked << out[line].section(QLatin1Char('\t'), c, c);
        return picked.join(QLatin1Char(' ')).toStdString();
    };
    // Bit, hole and kept records: drilled, typed back (nothing kept), drilled; then state, hole, records corrected.
    EXPECT_EQ(cells(12, {7, 8, 9}), "1000.733 1000.733 8");
    EXPECT_EQ(cells(15, {8, 9}), "1000.000 0");
    EXPECT_EQ(cells(25, {7, 8, 9}), "1000.733 1000.733 8");
    EXPECT_EQ(cells(29, {0, 8, 9}), "3 1009.600 0");

    CKoraApp app;
    app.SetMessenger(&m_messages);
    app.m_dataRoot = DataRoot(m_dir.path());
    std::vector<DepthData> written;
    ASSERT_TRUE(app.LoadDepthRecords(&written));
    DepthSnapshot snap;
    ASSERT_TRUE(app.LoadDepthTempData(&snap));
    ASSERT_EQ(written.size(), 16u);
    for (std::size_t i = 0; i < written.size(); ++i) {
        const double step = 22.0 / 240.0 * static_cast<double>(i % 8 + 1);
        EXPECT_NEAR(written[i].Depth, 1000.0 + (i < 8 ? step : step * 9.6 / (8 * 22.0 / 240.0)), 1e-3) << i;
        EXPECT_LE(written[i].Depth, snap.HoleDepth) << i;
    }
    EXPECT_EQ(written.back().Depth, snap.HoleDepth);
}

// The job's gamma section sets the sensor offset as it does for the program: a
// joint of 9.6 m drilled 0.45 m from 1000 m and corrected puts its records on the
// corrected advance, 2.5 m up at the sensor.
TEST_F(DepthTool, TheCorrectionMovesTheRecordsToTheGammaSensorOfTheJob)
{
    {
        CKoraApp app;
        app.SetMessenger(&m_messages);
        app.m_dataRoot = DataRoot(m_dir.path());
        app.SetDataFilePath(m_job);
        ASSERT_TRUE(app.LoadGammaParams());
        app.m_fGammaSensorOffset = 2.5f;
        ASSERT_TRUE(app.SaveGammaParams());
    }
    const QStringList out = Run({"hole 1000", "bit 1000", "joint 9.6", "override 1", "10000	2500", "10000	2500",
                                 "9964	2500", "9928	2500", "9892	2500", "override 2", "9892	2500", "correct"});
    ASSERT_EQ(out.size(), 12);
    EXPECT_EQ(out[11].section(QLatin1Char('\t'), 8).toStdString(), "1009.600\t0");

    EXPECT_EQ(ShownDepths(m_dir.filePath(QStringLiteral("com_dat/Depth.dat"))),
              (QStringList{"1000.700", "1003.900", "1007.100"}));
}

TEST_F(DepthTool, TheCorrectionExampleRestampsTheGammaTable)
{
    // A gamma row of now and one of long ago in table Gamma before the start: as in
    // the program, rows read at the start count as re-stamped.
    const QDateTime now = QDateTime::currentDateTime();
    {
        CKoraApp app;
        app.SetMessenger(&m_messages);
        app.m_dataRoot = DataRoot(m_dir.path());
        ASSERT_TRUE(app.OpenGammaDatabase());
        for (const QString& t : {QStringLiteral("2020-01-01 00:00:00"), now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))})
            ASSERT_NE(app.InsertGammaRecord(t, 5.0f, 10.0f, 20.0f, 16, QStringLiteral("钻进"), 1), 0);
    }
    // A gamma count decoded in the run, its depth looked up 25 s before it.
    const QString decoded = QStringLiteral("gamma 16 ") + now.addSecs(25).toString(Qt::ISODate);
    const QStringList out = Run({
        "reset", "hole 1000", "bit 1000", "joint 9.5",
        "9256\t2000", "8512\t2000", "7768\t2000", // 3 x 3.1 m drilled: hole 1009.3, 0.2 m left
        decoded, "correct",
    });
    ASSERT_EQ(out.size(), 9);
    EXPECT_EQ(out[6].toStdString(), Row(2, 300 + 9.5 * 0.26, 200, -9.3, 19.3, 9.5, 1000, 1009.3, 1009.3, 3).toStdString());
    EXPECT_EQ(out[8].toStdString(), Row(2, 300 + 9.5 * 0.26, 200, -9.5, 19.5, 0, 1009.5, 1009.5, 1009.5, 0).toStdString());

    // The records, stretched so that the last lands on 1009.5, are in Depth.dat.
    CKoraApp app;
    app.SetMessenger(&m_messages);
    app.m_dataRoot = DataRoot(m_dir.path());
    std::vector<DepthData> written;
    ASSERT_TRUE(app.LoadDepthRecords(&written));
    ASSERT_EQ(written.size(), 3u);
    const double expected[] = {1000.0 + 3.1 * 9.5 / 9.3, 1000.0 + 6.2 * 9.5 / 9.3, 1009.5};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(written[i].Depth, expected[i], 2e-3) << i;

    // The decoded row took a record's depth; those read at the start kept their own.
    const auto r = testsupport::runProgram(QStringLiteral("sqlite3"),
                                           {m_dir.filePath(QStringLiteral("com_dat/GammaDecodeData.db")),
                                            QStringLiteral("SELECT round(Depth, 1) FROM Gamma ORDER BY rowid")});
    const QStringList depths = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(depths.size(), 3);
    EXPECT_EQ(depths[0], QStringLiteral("5.0"));
    EXPECT_EQ(depths[1], QStringLiteral("5.0"));
    EXPECT_TRUE(depths[2] == "1003.2" || depths[2] == "1006.3" || depths[2] == "1009.5") << depths[2].toStdString();
}

TEST_F(DepthTool, ALineItCannotReadStopsIt)
{
    const struct {
        const char* line;
        const char* why;
    } cases[] = {
        {"10000\tabc", "line 2: a reading is COUNT<TAB>RAW"},
        {"fly 3", "line 2: unknown action 'fly'"},
        {"override 3", "line 2: 'override' takes a whole number 0..2"},
        {"hole x", "line 2: 'x' is not a number"},
        {"hole 1e30", "line 2: '1e30' is beyond any well"},
        {"block -20000.5", "line 2: '-20000.5' is beyond any well"},
        {"joint 1e30", "line 2: '1e30' is beyond any well"},
        {"bit 20001", "line 2: '20001' is beyond any well"},
        {"correct now", "line 2: 'correct' takes no value"},
        {"joint 1 2", "line 2: 'joint' takes one value"},
    };
    for (const auto& c : cases) {
        const QStringList out = Run({"reset", c.line, "reset"}, 1);
        EXPECT_EQ(out.size(), 1) << c.line;
        EXPECT_TRUE(m_err.contains(QLatin1String(c.why))) << c.line << " " << m_err.toStdString();
    }
}

// The engine's start on a file it cannot read: each said once, in the language
// asked for, with its cause; a job without a drill-string table yet is no fault.
// A snapshot that is there but cannot be read is kept aside first.
TEST_F(DepthTool, EachSideFileItCannotReadIsSaidOnceInTheLanguageAsked)
{
    const BilingualText snapshotMissing{QStringLiteral("零时存储文件丢失!"),
                                        QStringLiteral("Can not find the depth temporary data file!")};
    const std::optional<QStringList> unableToRead = UnableToOverrideModes();
    const QString snapshot = m_dir.filePath(QStringLiteral("com_dat/DepthTempdata.dat"));
    const QString table = m_dir.filePath(QStringLiteral("com_dat/ZJDATA.dat"));
    const QString kept = snapshot + QStringLiteral(".damaged");
    for (const bool ofSnapshot : {true, false}) {
        const QString path = ofSnapshot ? snapshot : table;
        for (const SpoilCase& c : kSpoilCases) {
            if (c.spoil == Spoil::Unreadable && !unableToRead) {
                std::fprintf(stderr, "root cannot drop its right to read any file here: row '%s' not run\n",
                             c.name);
                continue;
            }
            for (const int language : {0, 1}) {
                // The other file as the program leaves it: an emptied snapshot, a saved table.
                ASSERT_TRUE(SpoilFile(snapshot, Spoil::Missing, m_dir.path()));
                ASSERT_TRUE(SpoilFile(table, Spoil::Missing, m_dir.path()));
                QFile::remove(kept);
                ASSERT_TRUE(testsupport::writeAll(snapshot, {}));
                ASSERT_TRUE(SaveDrillTable());
                ASSERT_TRUE(SpoilFile(path, c.spoil, m_dir.path())) << c.name;
                const bool keptAside = ofSnapshot && c.spoil == Spoil::Unreadable;
                std::optional<std::pair<const char*, BilingualText>> said;
                if (c.spoil == Spoil::Missing) {
                    if (ofSnapshot)
                        said.emplace("info", snapshotMissing);
                } else {
                    BilingualText why = CannotReadText(path, c.spoil);
                    if (keptAside)
                        why = {why.zh + SnapshotKeptText(kept).zh, why.en + SnapshotKeptText(kept).en};
                    said.emplace("error", why);
                }
                const QStringList out =
                    // An action that writes nothing: a step that would write the snapshot
                    // over a file that is none is refused, and says so besides.
                    Run({QStringLiteral("override 0")}, 0, {QStringLiteral("--lang"), QString::number(language)},
                        c.spoil == Spoil::Unreadable ? *unableToRead : QStringList{});
                const QString expected =
                    said ? QStringLiteral("MSG\t%1\t%2\t%3\n")
                               .arg(language == 0 ? "zh" : "en", said->first, said->second.For(language))
                         : QString();
                EXPECT_EQ(m_err.toStdString(), expected.toStdString())
                    << (ofSnapshot ? "snapshot " : "table ") << c.name << ", language " << language;
                EXPECT_EQ(out.size(), 1);
                // Kept whole under its new name; nothing that is no regular file is renamed.
                EXPECT_EQ(QFileInfo(kept).size() == 48, keptAside) << c.name;
                if (NotRegular(c.spoil)) {
                    EXPECT_TRUE(QFileInfo::exists(path) && !QFileInfo(path).isFile()) << c.name;
                }
            }
        }
    }
}

// A root that is not there yet is made as the program makes it. On it and on a
// fresh one the start says each file it does not find once (the job file, the
// snapshot), in the language asked for (English without --lang), and nothing else.
TEST(DepthToolRoot, AFreshRootIsMadeAndEachFileItLacksIsSaidOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        bool made;
    } roots[] = {{"a root not there yet", false}, {"a fresh root", true}};
    const struct {
        QStringList args;
        const char* tag;
        const char* job;
        const char* snapshot;
    } languages[] = {
        {{QStringLiteral("--lang"), QStringLiteral("0")}, "zh", "找不到当前数据文件!", "零时存储文件丢失!"},
        {{QStringLiteral("--lang"), QStringLiteral("1")},
         "en",
         "Can not find the current data file!",
         "Can not find the depth temporary data file!"},
        {{}, "en", "Can not find the current data file!", "Can not find the depth temporary data file!"},
    };
    int n = 0;
    for (const auto& root : roots) {
        for (const auto& language : languages) {
            const QString path = dir.filePath(QStringLiteral("%1/root").arg(n++));
            if (root.made) {
                ASSERT_TRUE(QDir().mkpath(path));
            }
            const auto r = testsupport::runTool(
                QStringList{QStringLiteral("depth"), QStringLiteral("--root"), path} + language.args,
                "reset\n");
            const std::string where = std::string(root.name) + ", " + language.args.join(' ').toStdString();
            EXPECT_EQ(r.exitCode, 0) << where;
            EXPECT_EQ(
                QString::fromUtf8(r.err).toStdString(),
                QStringLiteral("MSG\t%1\terror\t%2\nMSG\t%1\tinfo\t%3\n")
                    .arg(language.tag, QString::fromUtf8(language.job), QString::fromUtf8(language.snapshot))
                    .toStdString())
                << where;
            EXPECT_EQ(QString::fromUtf8(r.out).count(QLatin1Char('\n')), 1) << where;
            for (const char* folder : {"com_dat", "Wave", "Data"})
                EXPECT_TRUE(QFileInfo(path + QLatin1Char('/') + QLatin1String(folder)).isDir())
                    << where << folder;
        }
    }
    // Where no root can be made: said, with the tool's error status.
    const QString file = dir.filePath(QStringLiteral("a file"));
    ASSERT_TRUE(testsupport::writeAll(file, "x"));
    const auto r = testsupport::runTool({QStringLiteral("depth"), QStringLiteral("--root"), file}, "reset\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("cannot make the data root")) << r.err.toStdString();
}
