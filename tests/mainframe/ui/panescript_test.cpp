// The decoded-data pane of the program against the simulated devices, read by
// a UI script: sampling lists the probe's values as the value log holds them,
// in the pane's formats and either language, stopping empties the list; each
// value reaches the driller's display, once, or resent with its own counter
// when its answer is lost or late; the real-time test fills the survey panel.
#include "base/defaulttables.h"
#include "base/paramcodes.h"
#include "kora/koraapp.h"
#include "mainframe/connectsequence.h"
#include "mainframe/decodedpane.h"
#include "sim/signalgenerator.h"
#include "sim/wavewriter.h"
#include "store/decodelog.h"
#include "testsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <numeric>

namespace {

class PaneScript : public ::testing::Test {
protected:
    void TearDown() override
    {
        m_sim.terminate();
        m_sim.waitForFinished(10000);
    }
    QString Path(const QString& name) const { return m_run.path(name); }

    // The script's dump lines, without their "DUMP" word.
    QStringList Run(const QString& script, const QString& pty, int language, const QString& root)
    {
        const auto r = m_run.runScript(script,
                                       {QStringLiteral("HXMWD_FILE_DIALOG=") + Path(QStringLiteral("job.dat")),
                                        QStringLiteral("HXMWD_PORT_COM1=") + pty},
                                       QString::number(language), root);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QStringList lines;
        for (const QString& line : QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << line.mid(5);
        return lines;
    }

    // Runs the program on a script that leaves it running, until `done` holds
    // for the simulator's request log; then ends it as SIGTERM does, with its
    // closing steps. The generous deadline only ends a wait that fails.
    testsupport::ProcessResult RunUntilLogged(const QString& script, const QString& pty, const QString& root,
                                              const QString& log,
                                              const std::function<bool(const QByteArray&)>& done)
    {
        const QString file = Path(QStringLiteral("live.txt"));
        EXPECT_TRUE(testsupport::writeAll(file, script.toUtf8()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HXMWD_MESSAGES"), QStringLiteral("stderr"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path(QStringLiteral("runtime")));
        env.insert(QStringLiteral("HXMWD_FILE_DIALOG"), Path(QStringLiteral("job.dat")));
        env.insert(QStringLiteral("HXMWD_PORT_COM1"), pty);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(HXMWD_APP_PATH),
                      {QStringLiteral("--root"), root, QStringLiteral("--lang"), QStringLiteral("0"),
                       QStringLiteral("--script"), file});
        testsupport::ProcessResult r;
        if (!program.waitForStarted(10000))
            return r;
        QDeadlineTimer deadline(240000);
        bool seen = false;
        while (!(seen = done(testsupport::readAll(log))) && program.state() == QProcess::Running &&
               !deadline.hasExpired())
            program.waitForFinished(100); // a look at the log every 0.1 s
        EXPECT_TRUE(seen) << "the display frames awaited never came";
        program.terminate();
        if (!program.waitForFinished(60000))
            program.kill();
        r.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        r.out = program.readAllStandardOutput();
        r.err = program.readAllStandardError();
        return r;
    }

    testsupport::ProgramRun m_run;
    QProcess m_sim;
};

// One display value frame from the request log (the pump pressure has index 2).
struct DisplayFrame {
    int counter;
    int index;
    float value;
};

std::vector<DisplayFrame> DisplayFrames(const QByteArray& log)
{
    std::vector<DisplayFrame> frames;
    for (const QByteArray& line : log.split('\n')) {
        if (!line.startsWith("40\t46\t12\t"))
            continue;
        const QByteArray data = QByteArray::fromHex(line.mid(9).replace(' ', ""));
        if (data.size() != 6)
            continue;
        float value = 0.0f;
        std::memcpy(&value, data.constData() + 2, sizeof value);
        frames.push_back({static_cast<std::uint8_t>(data[0]), static_cast<std::uint8_t>(data[1]), value});
    }
    return frames;
}

// The value as the display gets it: angles lifted into 0..360 (no offsets set).
double DisplayedValue(const QString& name, double value)
{
    const bool angle = name == QStringLiteral("方位") || name.endsWith(QStringLiteral("工具面"));
    return angle ? std::fmod(value + 3600.0, 360.0) : value;
}

bool IsValue(const DisplayFrame& f, const QString& name, double value)
{
    return f.index == GetDisplayIndex(name) && std::fabs(f.value - DisplayedValue(name, value)) < 1e-3;
}

bool IsValue(const DisplayFrame& f, const DecodedParam& v)
{
    return IsValue(f, GetParamNameCn(v.ParamId), v.Value);
}

// How many of the values, from the first, reached the display in order.
std::size_t ReachedInOrder(const std::vector<DisplayFrame>& frames, const std::vector<DecodedParam>& values)
{
    std::size_t at = 0;
    std::size_t reached = 0;
    for (const DecodedParam& v : values) {
        while (at < frames.size() && !IsValue(frames[at], v))
            ++at;
        if (at == frames.size())
            break;
        ++at;
        ++reached;
    }
    return reached;
}

// The decoded values' frames, without the pump pressure, each with its
// resends: the frames of one counter. A value resent with another counter
// would make a second one.
struct SentValue {
    DisplayFrame frame;
    int sends;
};
std::vector<SentValue> SentValues(const QByteArray& log)
{
    std::vector<SentValue> sent;
    for (const DisplayFrame& f : DisplayFrames(log)) {
        if (f.index == 2)
            continue;
        if (!sent.empty() && sent.back().frame.counter == f.counter && sent.back().frame.index == f.index)
            ++sent.back().sends;
        else
            sent.push_back({f, 1});
    }
    return sent;
}

// The decoded values' frames, resends included.
std::size_t FramesOf(const std::vector<SentValue>& sent)
{
    return std::accumulate(sent.begin(), sent.end(), std::size_t{0},
                           [](std::size_t n, const SentValue& v) { return n + v.sends; });
}

// The values sent are the decoded ones in order, up to the stream's last; a
// value queued behind a slow answer may have given way to a newer one of its
// parameter, which then goes out in the older one's place in the queue.
::testing::AssertionResult SentInOrder(const std::vector<SentValue>& sent, const std::vector<DecodedParam>& expected)
{
    std::vector<bool> done(expected.size(), false); // sent, or given way to a newer one
    for (const SentValue& v : sent) {
        std::size_t at = 0;
        while (at < expected.size() && (done[at] || !IsValue(v.frame, expected[at])))
            ++at;
        if (at == expected.size()) {
            // The wave's first value again: it plays again, ahead of a last value decoded late.
            if (done[0] && IsValue(v.frame, expected[0]))
                break;
            return ::testing::AssertionFailure() << "index " << v.frame.index << " value " << v.frame.value
                                                 << " never decoded, or sent twice";
        }
        // Its place in the queue: that of the oldest value of its parameter still queued.
        std::size_t place = at;
        for (std::size_t k = 0; k < at; ++k) {
            if (!done[k] && GetDisplayIndex(GetParamNameCn(expected[k].ParamId)) == v.frame.index) {
                place = std::min(place, k);
                done[k] = true;
            }
        }
        for (std::size_t k = 0; k < place; ++k) {
            if (!done[k])
                return ::testing::AssertionFailure()
                       << "index " << v.frame.index << " value " << v.frame.value << " went before value "
                       << k << ", decoded before it";
        }
        done[at] = true;
        if (at + 1 == expected.size())
            break; // the wave plays again after its last value
    }
    return ::testing::AssertionSuccess();
}

// The stream's last value, which nothing newer replaces, went out.
bool LastValueSent(const QByteArray& log, const std::vector<DecodedParam>& expected)
{
    const std::vector<DisplayFrame> sent = DisplayFrames(log);
    return std::any_of(sent.begin(), sent.end(), [&](const DisplayFrame& f) { return IsValue(f, expected.back()); });
}

// A dump of a list: "#<TAB>n", then n rows.
QStringList ListRows(const QStringList& lines, int at)
{
    if (at >= lines.size() || !lines[at].startsWith(QStringLiteral("#\t")))
        return {QStringLiteral("no list at %1").arg(at)};
    return lines.mid(at + 1, lines[at].mid(2).toInt());
}

// Telemetry frames for the probe to stream, after a quiet start: a survey
// frame (type 6), then a toolface frame (type 4), or those of `types`. Returns the time the simulator needs
// to play it at one block each 10 ms, with two seconds to spare; 0 when it was not written. The values the
// frames carry are added to `expected` when given.
int WriteTelemetryWave(const QString& source, std::vector<DecodedParam>* expected = nullptr,
                       std::initializer_list<int> types = {6, 4})
{
    CKoraApp app;
    app.InitSequenceTables();
    app.InitDecodeSettings();
    SignalGenerator gen(SignalOptions{}, app.m_decodeSettings, DefaultSequenceTables());
    const std::vector<float> survey{10.5f, 200.25f, 60.0f, 1.0f, 0.5f, 24.0f};
    const std::vector<float> toolfaces{0.0f, 45.0f, 90.0f, 180.0f, 270.0f, 359.0f, 12.0f, 100.0f};
    for (int type : types) {
        const FramePlan plan = gen.PlanFrame(type, type == 6 ? survey : toolfaces);
        gen.QueueFrame(plan);
        if (expected)
            expected->insert(expected->end(), plan.Expected.begin(), plan.Expected.end());
    }
    std::vector<float> kPa(3000, 0.0f);
    const std::vector<float> frames = gen.GenerateAll(1000);
    kPa.insert(kPa.end(), frames.begin(), frames.end());
    if (!WriteWaveFile(source, app.m_decodeSettings, app.m_seqTables, WaveScale{400.0f, -20.0f, 181.0f}, kPa))
        return 0;
    return static_cast<int>((QFileInfo(source).size() - 0x1C02) / 70 * 10 + 2000);
}

// One program start a language.
class InLanguage : public PaneScript, public ::testing::WithParamInterface<int>
{
};

TEST_P(InLanguage, SamplingListsTheLoggedValuesAndStoppingEmptiesTheList)
{
    const int language = GetParam();
    const QString source = Path(QStringLiteral("source.mft"));
    std::vector<DecodedParam> expected;
    ASSERT_GT(WriteTelemetryWave(source, &expected), 0);
    const QString root = Path(QStringLiteral("root"));
    const QString log = Path(QStringLiteral("requests.log"));
    const QString pty = testsupport::startSimulator(
        m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe,display"),
                QStringLiteral("--block-period"), QStringLiteral("10"), QStringLiteral("--wave"), source,
                QStringLiteral("--log"), log});
    ASSERT_FALSE(pty.isEmpty());
    // The list is read once it holds the stream's last value.
    const QStringList out = Run(QStringLiteral("command 32862\n"
                                               "waitdump CMainFrame 130 60000 %1\n"
                                               "command 32867\n"
                                               "waitdump pane:0,3 1154 90000 %2\n"
                                               "dump pane:0,3 1154\n"
                                               "command 32867\n"
                                               "dump pane:0,3 1154\n"
                                               "quit\n")
                                    .arg(ConnectSequence::ConnectedText(language, QStringLiteral("COM1")),
                                         testsupport::decodedRow(expected.back(), language)),
                                pty, language, root);
    m_sim.terminate();
    m_sim.waitForFinished(10000);

    std::vector<DecodeRecord> logged;
    DecodeLog::Load(root + QStringLiteral("/com_dat/DeCode.dat"), logged);
    ASSERT_EQ(logged.size(), expected.size());
    const QStringList rows = ListRows(out, 0);
    ASSERT_GE(rows.size(), 4);
    ASSERT_LE(static_cast<std::size_t>(rows.size()), logged.size());
    // The list holds the newest values, oldest first, as the log has them.
    const std::size_t first = logged.size() - static_cast<std::size_t>(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const DecodeRecord& v = logged[first + static_cast<std::size_t>(i)];
        const int code = ParamCodeOfValueName(v.Name);
        const QString expected = DecodedNameText(code, language) + QLatin1Char('\t') +
                                 DecodedValueText(code, static_cast<float>(v.Value)) + QLatin1Char('\t') +
                                 DecodedErrorText(static_cast<float>(v.Resolution));
        EXPECT_EQ(rows[i], expected) << i;
    }
    // The first frame's inclination, as the engineer reads it.
    if (rows.size() >= static_cast<qsizetype>(logged.size())) {
        EXPECT_TRUE(rows[0].startsWith(language == 0 ? QStringLiteral("井斜\t10.5") : QStringLiteral("Tilt\t10.5")))
            << rows[0].toStdString();
    }
    // Each value went on to the driller's display.
    const QStringList requests = QString::fromLatin1(testsupport::readAll(log)).split(QLatin1Char('\n'));
    EXPECT_GE(requests.filter(QRegularExpression(QStringLiteral("^40\t46\t12\t"))).size(), qsizetype(6))
        << requests.join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(ListRows(out, static_cast<int>(rows.size()) + 1), QStringList{}) << "stopping empties the list";
}

INSTANTIATE_TEST_SUITE_P(PaneScript, InLanguage, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 0 ? "Chinese" : "English");
                         });

// The display answers every frame, the pump pressure's after each block too;
// still every decoded value reaches it, in order, with its display index and
// its value, besides the pump pressure (index 2).
TEST_F(PaneScript, EveryDecodedValueReachesTheDrillersDisplay)
{
    const QString source = Path(QStringLiteral("source.mft"));
    std::vector<DecodedParam> expected;
    ASSERT_GT(WriteTelemetryWave(source, &expected), 0);
    const QString root = Path(QStringLiteral("root"));
    const QString log = Path(QStringLiteral("requests.log"));
    const QString pty = testsupport::startSimulator(
        m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe,display"), QStringLiteral("--block-period"),
                QStringLiteral("10"), QStringLiteral("--wave"), source, QStringLiteral("--log"), log});
    ASSERT_FALSE(pty.isEmpty());
    // Sampling runs until the display has had the stream's last value.
    const auto r =
        RunUntilLogged(QStringLiteral("command 32862\n"
                                      "waitdump CMainFrame 130 60000 %1\n"
                                      "command 32867\n"
                                      "waitdump pane:0,3 1154 90000 %2\n")
                           .arg(ConnectSequence::ConnectedText(0, QStringLiteral("COM1")),
                                testsupport::decodedRow(expected.back(), 0)),
                       pty, root, log, [&](const QByteArray& requests) {
                           return ReachedInOrder(DisplayFrames(requests), expected) == expected.size();
                       });
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    m_sim.terminate();
    m_sim.waitForFinished(10000);

    std::vector<DecodeRecord> logged;
    DecodeLog::Load(root + QStringLiteral("/com_dat/DeCode.dat"), logged);
    ASSERT_GE(logged.size(), 6u);

    // The values awaited are the log's first ones: each, in order, among the
    // value frames sent (none gave way to a newer one: the run ended only once
    // each had reached the display).
    ASSERT_GE(logged.size(), expected.size());
    const std::vector<DisplayFrame> sent = DisplayFrames(testsupport::readAll(log));
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const DisplayFrame& f) { return f.index == 2; }))
        << "the pump pressure too";
    std::size_t at = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QString name = logged[i].Name;
        EXPECT_EQ(name, GetParamNameCn(expected[i].ParamId)) << "value " << i;
        while (at < sent.size() && !IsValue(sent[at], name, logged[i].Value))
            ++at;
        ASSERT_LT(at, sent.size()) << "value " << i << " (" << name.toStdString() << " "
                                   << DisplayedValue(name, logged[i].Value) << ") never reached the display";
        ++at;
    }
    // The wave plays again while the run ends: a value of it decoded by then
    // may still wait behind the value on the line when the program is told
    // to end, or give way to a newer one of its parameter. It is not judged.
}

// One value answer lost, with the display answering on time or late: the
// value goes out under one counter, in order, the others' too. A late answer
// must not be taken for the lost one, whatever else is on its way.
struct LateCase {
    const char* name;
    int lateMs;           // the display's value answers come this late
    bool samplesLate;     // its other answers too
    bool firstAnswerLost; // the run's first value answer, a pump pressure's, is lost too
    // A block each 20 ms, which the program keeps up with while every core is
    // busy: at 10 ms it falls behind, and reads every answer later and later.
    // Or at the probe's pace of a block a second, the signal played faster in
    // bursts of blocks the line carries as one.
    int blockPeriodMs = 20;
    int blocksAtOnce = 1;
    // Answers past the pane's 1 s wait: each value may go out up to three times.
    bool pastTheWait() const { return lateMs > DecodedPaneLogic::kResendMs; }
    // Each value waits for every answer of the one before it, and at the
    // probe's pace for a block's gap too: a newer toolface may replace a queued one.
    bool valuesMayGiveWay() const { return pastTheWait() || blockPeriodMs >= 1000; }
    // A resend waits as long as the display has shown it may take to answer.
    int resendMs() const
    {
        return std::max(DecodedPaneLogic::kResendMs, lateMs + int(DisplayValueAnswers::kHoldMargin.count()));
    }
};

void PrintTo(const LateCase& c, std::ostream* os)
{
    *os << c.name;
}

class LostAnswer : public PaneScript, public ::testing::WithParamInterface<LateCase>
{
};

// The toolface frame's last value is the one whose answer is lost: a newer
// value queues behind one still waiting, and nothing follows this one for
// seconds. Where the first pump-pressure answer is lost too, it costs one
// value a resend at most.
TEST_P(LostAnswer, EveryLostAnswerIsFollowedByAResendWithTheFramesCounter)
{
    const LateCase& c = GetParam();
    const QString source = Path(QStringLiteral("source.mft"));
    std::vector<DecodedParam> expected;
    ASSERT_GT(WriteTelemetryWave(source, &expected, {4}), 0);
    const int toolface = GetDisplayIndex(QStringLiteral("重力工具面"));
    const std::size_t lost = expected.size() - 1;
    ASSERT_EQ(GetDisplayIndex(GetParamNameCn(expected[lost].ParamId)), toolface);
    // Its number among the toolface frames: each value before it went out
    // once, the next one following it within the pane's first wait.
    const auto occurrence = std::count_if(expected.begin(), expected.end(), [&](const DecodedParam& v) {
        return GetDisplayIndex(GetParamNameCn(v.ParamId)) == toolface;
    });
    const QString log = Path(QStringLiteral("requests.log"));
    QStringList options{QStringLiteral("--devices"), QStringLiteral("instrument,probe,display"),
                        QStringLiteral("--block-period"), QString::number(c.blockPeriodMs),
                        QStringLiteral("--blocks-at-once"), QString::number(c.blocksAtOnce),
                        QStringLiteral("--wave"), source, QStringLiteral("--log"), log,
                        QStringLiteral("--drop-value"), QStringLiteral("%1,%2").arg(toolface).arg(occurrence)};
    if (c.firstAnswerLost)
        options << QStringLiteral("--drop") << QStringLiteral("40,12,1");
    // The value answers; with samplesLate every display answer, the handshake's
    // too (5 ms: on time, not held back behind the next block).
    for (int command : c.samplesLate ? std::vector<int>{0, 4, 5, 7, 8, 12} : std::vector<int>{12})
        if (c.lateMs > 0)
            options << QStringLiteral("--late") << QStringLiteral("40,%1,%2").arg(command).arg(c.lateMs);
    const QString pty = testsupport::startSimulator(m_sim, options);
    ASSERT_FALSE(pty.isEmpty());
    // Until every value went out and no value frame followed for longer than
    // the pane's waits between two sends: each value's resends have ended.
    std::size_t framesSeen = 0;
    QDeadlineTimer quiet(QDeadlineTimer::Forever);
    const auto r =
        RunUntilLogged(QStringLiteral("command 32862\nwaitdump CMainFrame 130 60000 %1\ncommand 32867\n")
                           .arg(ConnectSequence::ConnectedText(0, QStringLiteral("COM1"))),
                       pty, Path(QStringLiteral("root")), log, [&](const QByteArray& requests) {
                           const std::size_t frames = FramesOf(SentValues(requests));
                           if (c.valuesMayGiveWay() ? !LastValueSent(requests, expected)
                                               : ReachedInOrder(DisplayFrames(requests), expected) < expected.size())
                               return false;
                           if (frames != framesSeen) {
                               framesSeen = frames;
                               quiet.setRemainingTime(2 * c.resendMs() + 500);
                           }
                           return quiet.hasExpired();
                       });
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    m_sim.terminate();
    m_sim.waitForFinished(10000);

    const std::vector<SentValue> sent = SentValues(testsupport::readAll(log));
    if (c.valuesMayGiveWay()) {
        EXPECT_TRUE(SentInOrder(sent, expected));
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_LE(sent[i].sends, 3) << "value " << i;
            if (i > 0) {
                EXPECT_NE(sent[i].frame.counter, sent[i - 1].frame.counter) << "value " << i;
            }
        }
        return;
    }
    ASSERT_GE(sent.size(), expected.size());
    int resentForTheFirstAnswer = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(IsValue(sent[i].frame, expected[i]))
            << "value " << i << " went out as index " << sent[i].frame.index << " value "
            << sent[i].frame.value;
        const int sends = sent[i].sends;
        const int needed = i == lost ? 2 : 1;
        EXPECT_GE(sends, needed) << "value " << i;
        EXPECT_LE(sends, needed + (c.firstAnswerLost ? 1 : 0)) << "value " << i << " went out " << sends << " times";
        resentForTheFirstAnswer += sends - needed;
    }
    EXPECT_LE(resentForTheFirstAnswer, 1) << "values sent once more than their answers need";
    // Each value under a counter of its own, in the order they went out.
    for (std::size_t i = 1; i < expected.size(); ++i)
        EXPECT_NE(sent[i].frame.counter, sent[i - 1].frame.counter) << "value " << i;
}

INSTANTIATE_TEST_SUITE_P(PaneScript, LostAnswer,
                         ::testing::Values(LateCase{"OnTime", 0, false, true},
                                           LateCase{"ValueAnswers400msLate", 400, false, true},
                                           LateCase{"EveryAnswer400msLate", 400, true, false},
                                           LateCase{"EveryAnswer1200msLate", 1200, true, false},
                                           LateCase{"ValueAnswers2500msLate", 2500, false, false},
                                           LateCase{"OnTimeABlockASecond", 5, true, true, 1000, 50},
                                           LateCase{"OnTimeABlockEach1300ms", 5, true, true, 1300, 50}),
                         [](const ::testing::TestParamInfo<LateCase>& info) {
                             return std::string(info.param.name);
                         });

// The displays of a rig at the probe's pace, a burst of blocks a second, or
// each 1.5 s or 2 s: value answers late and jittered, late by 1.2 s or 2.5 s,
// a lateness that steps up mid-run, a display unplugged for 5 s; two values'
// first answers lost besides. Every value the display never answered goes out
// three times, and one answered goes out until it was: no answer of another
// frame is taken for its own. Where the display answers, the pump pressure
// keeps reaching it between the values.
struct DisplayRun {
    const char* name;
    QStringList options; // the simulator's, for the display
    // >= 0: the display's value answers are at most this late, and the pump
    // pressure reaches it within the line's bound (kPumpTurnAfter, twice the
    // lateness and a burst), where it answered every value frame meanwhile.
    int pumpLateMs = -1;
    int burstPeriodMs = 1000;

    // The most bursts between two pump-pressure frames the display answered.
    int PumpEveryBursts() const
    {
        const int bound = int(DisplayValueAnswers::kPumpTurnAfter.count()) + 2 * pumpLateMs + burstPeriodMs;
        return (bound + burstPeriodMs - 1) / burstPeriodMs;
    }
};

void PrintTo(const DisplayRun& c, std::ostream* os)
{
    *os << c.name;
}

class RigDisplay : public PaneScript, public ::testing::WithParamInterface<DisplayRun>
{
};

// The simulator's log: each display value frame, whether the display answered
// it, and how many block periods' blocks went out since the frame before it.
struct LoggedValueFrame {
    DisplayFrame frame;
    bool answered;
    int blocksBefore;
};

std::vector<LoggedValueFrame> LoggedValueFrames(const QByteArray& log)
{
    std::vector<LoggedValueFrame> frames;
    int blocks = 0;
    for (const QByteArray& line : log.split('\n')) {
        if (line == "blocks")
            ++blocks;
        const bool answered = line.startsWith("answered\t");
        if (!answered && !line.startsWith("unanswered\t"))
            continue;
        const std::vector<DisplayFrame> f = DisplayFrames(line.mid(line.indexOf('\t') + 1));
        if (f.size() == 1) {
            frames.push_back({f[0], answered, blocks});
            blocks = 0;
        }
    }
    return frames;
}

// The pump-pressure frames the display answered, and the most blocks between
// two of them with every value frame between them answered.
struct PumpReach {
    int answered = 0;
    int longestBlocks = 0;
};

PumpReach PumpPressureReach(const std::vector<LoggedValueFrame>& logged)
{
    PumpReach reach;
    int blocks = 0;
    bool everyAnswered = false; // none counts before the first
    for (const LoggedValueFrame& f : logged) {
        blocks += f.blocksBefore;
        everyAnswered = everyAnswered && f.answered;
        if (f.frame.index != 2 || !f.answered)
            continue;
        if (everyAnswered)
            reach.longestBlocks = std::max(reach.longestBlocks, blocks);
        ++reach.answered;
        blocks = 0;
        everyAnswered = true;
    }
    return reach;
}

TEST_P(RigDisplay, EveryValueTheDisplayNeverAnsweredGoesOutThreeTimes)
{
    const QString source = Path(QStringLiteral("source.mft"));
    std::vector<DecodedParam> expected;
    ASSERT_GT(WriteTelemetryWave(source, &expected, {6, 4}), 0);
    // The first sends of the second and the last value go unanswered.
    QStringList options{QStringLiteral("--devices"), QStringLiteral("instrument,probe,display"),
                        QStringLiteral("--block-period"), QString::number(GetParam().burstPeriodMs),
                        QStringLiteral("--blocks-at-once"),
                        QStringLiteral("50"), QStringLiteral("--wave"), source, QStringLiteral("--log"),
                        Path(QStringLiteral("requests.log")), QStringLiteral("--log-blocks")};
    for (const std::size_t lost : {std::size_t{1}, expected.size() - 1}) {
        const int index = GetDisplayIndex(GetParamNameCn(expected[lost].ParamId));
        const auto occurrence = std::count_if(expected.begin(), expected.begin() + std::ptrdiff_t(lost) + 1,
                                              [&](const DecodedParam& v) {
                                                  return GetDisplayIndex(GetParamNameCn(v.ParamId)) == index;
                                              });
        options << QStringLiteral("--drop-value") << QStringLiteral("%1,%2").arg(index).arg(occurrence);
    }
    const QString pty = testsupport::startSimulator(m_sim, options + GetParam().options);
    ASSERT_FALSE(pty.isEmpty());
    // Until every value went out and the value sent last was answered or went
    // out three times: each one before it was done with too. The wave plays
    // again meanwhile, so the values judged are those sent by then.
    std::size_t judged = 0;
    const auto r = RunUntilLogged(
        QStringLiteral("command 32862\nwaitdump CMainFrame 130 60000 %1\ncommand 32867\n")
            .arg(ConnectSequence::ConnectedText(0, QStringLiteral("COM1"))),
        pty, Path(QStringLiteral("root")), Path(QStringLiteral("requests.log")), [&](const QByteArray& requests) {
            if (!LastValueSent(requests, expected))
                return false;
            const std::vector<SentValue> sent = SentValues(requests);
            const std::vector<LoggedValueFrame> logged = LoggedValueFrames(requests);
            const DisplayFrame& last = sent.back().frame;
            const bool answered = std::any_of(logged.begin(), logged.end(), [&](const LoggedValueFrame& f) {
                return f.answered && f.frame.counter == last.counter && f.frame.index == last.index;
            });
            judged = sent.size();
            return answered || sent.back().sends >= 3;
        });
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    m_sim.terminate();
    m_sim.waitForFinished(10000);

    const QByteArray log = testsupport::readAll(Path(QStringLiteral("requests.log")));
    const std::vector<LoggedValueFrame> logged = LoggedValueFrames(log);
    std::vector<SentValue> sent = SentValues(log);
    ASSERT_GE(sent.size(), judged);
    sent.resize(judged);
    ASSERT_FALSE(sent.empty());
    std::size_t at = 0; // the logged frames, in the order they went out
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const SentValue& v = sent[i];
        bool answered = false;
        for (int n = 0; n < v.sends;) {
            ASSERT_LT(at, logged.size()) << "value " << i;
            const DisplayFrame& f = logged[at].frame;
            if (f.index != 2) {
                EXPECT_TRUE(f.counter == v.frame.counter && f.index == v.frame.index) << "value " << i;
                answered = answered || logged[at].answered;
                ++n;
            }
            ++at;
        }
        EXPECT_TRUE(answered || v.sends == 3)
            << "value " << i << " (index " << v.frame.index << ") never answered, sent " << v.sends << " times";
        EXPECT_LE(v.sends, 3) << "value " << i;
    }
    EXPECT_TRUE(SentInOrder(sent, expected));

    if (GetParam().pumpLateMs >= 0) {
        const PumpReach reach = PumpPressureReach(logged);
        std::printf("pump pressure: %d frames answered, at most %d bursts apart (bound %d)\n", reach.answered,
                    reach.longestBlocks, GetParam().PumpEveryBursts());
        EXPECT_GE(reach.answered, 5);
        EXPECT_LE(reach.longestBlocks, GetParam().PumpEveryBursts()) << "bursts without the pump pressure";
    }
}

QStringList Seeded(QStringList options, int seed)
{
    return options << QStringLiteral("--seed") << QString::number(seed);
}

QStringList LateValueAnswers(int ms)
{
    return {QStringLiteral("--late"), QStringLiteral("40,12,%1").arg(ms)};
}

// 0.9 s ± 0.3 s: from 0.6 to 1.2 s.
const QStringList kLateJittered{QStringLiteral("--late"), QStringLiteral("40,12,600,600")};

INSTANTIATE_TEST_SUITE_P(
    PaneScript, RigDisplay,
    ::testing::Values(DisplayRun{"Late900Jitter300Seed1", Seeded(kLateJittered, 1)},
                      DisplayRun{"Late900Jitter300Seed2", Seeded(kLateJittered, 2)},
                      DisplayRun{"Late900Jitter300Seed3", Seeded(kLateJittered, 3)},
                      DisplayRun{"Late900Jitter300Seed4", Seeded(kLateJittered, 4)},
                      DisplayRun{"Late900Jitter300Seed5", Seeded(kLateJittered, 5)},
                      // 5 ms, then from the display's 6th value answer on 1.2 s.
                      DisplayRun{"StepFrom5msTo1200ms",
                                 {QStringLiteral("--late"), QStringLiteral("40,12,5"),
                                  QStringLiteral("--late"), QStringLiteral("40,12,1195,0,6")},
                                 1200},
                      DisplayRun{"Late1200ms", LateValueAnswers(1200), 1200},
                      DisplayRun{"Late2500ms", LateValueAnswers(2500), 2500},
                      DisplayRun{"BurstsEach1500msLate1200ms", LateValueAnswers(1200), 1200, 1500},
                      DisplayRun{"BurstsEach1500msLate2500ms", LateValueAnswers(2500), 2500, 1500},
                      DisplayRun{"BurstsEach2000msLate1200ms", LateValueAnswers(1200), 1200, 2000},
                      DisplayRun{"BurstsEach2000msLate2500ms", LateValueAnswers(2500), 2500, 2000},
                      DisplayRun{"Silent5s", {QStringLiteral("--silent-display"), QStringLiteral("5,5000")}}),
    [](const ::testing::TestParamInfo<DisplayRun>& info) { return std::string(info.param.name); });

// A stray answer: the display's first value answer alone comes late, while
// the line is idle between two sampling runs. Once the display answers on time
// again what it taught is unlearned: a value whose answer is lost in the second
// run goes out again after the pane's short wait, a burst or two later, not
// after that one answer's lateness (8 bursts and more). An answer later than
// the most lateness teaches nothing, and is said once.
struct StrayCase {
    const char* name;
    int lateMs; // the first value answer's
    bool said;  // the display said too late to be told apart
};

void PrintTo(const StrayCase& c, std::ostream* os)
{
    *os << c.name;
}

class StrayAnswer : public PaneScript, public ::testing::WithParamInterface<StrayCase>
{
};

TEST_P(StrayAnswer, ALostAnswerCostsAShortResendAgain)
{
    const StrayCase& c = GetParam();
    const QString source = Path(QStringLiteral("source.mft"));
    ASSERT_GT(WriteTelemetryWave(source), 0);
    // The first toolface frame is the one whose answer is lost: the survey
    // frame's values go before it.
    const int toolface = GetDisplayIndex(QStringLiteral("重力工具面"));
    const QString log = Path(QStringLiteral("requests.log"));
    const QString pty = testsupport::startSimulator(
        m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe,display"),
                QStringLiteral("--block-period"), QStringLiteral("1000"), QStringLiteral("--blocks-at-once"),
                QStringLiteral("50"), QStringLiteral("--wave"), source, QStringLiteral("--log"), log,
                QStringLiteral("--log-blocks"), QStringLiteral("--late-once"),
                QStringLiteral("40,12,1,%1").arg(c.lateMs), QStringLiteral("--drop-value"),
                QStringLiteral("%1,1").arg(toolface)});
    ASSERT_FALSE(pty.isEmpty());
    auto toolfaceFrames = [&](const std::vector<LoggedValueFrame>& logged) {
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < logged.size(); ++i)
            if (logged[i].frame.index == toolface)
                at.push_back(i);
        return at;
    };
    // Sampling for a burst or two; stopped until the late answer came; then again.
    const auto r = RunUntilLogged(
        QStringLiteral(
            "command 32862\nwaitdump CMainFrame 130 60000 %1\ncommand 32867\nwait 1500\ncommand 32867\n"
            "wait %2\ncommand 32867\n")
            .arg(ConnectSequence::ConnectedText(0, QStringLiteral("COM1")))
            .arg(c.lateMs + 2000),
        pty, Path(QStringLiteral("root")), log,
        [&](const QByteArray& requests) { return toolfaceFrames(LoggedValueFrames(requests)).size() >= 2; });
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    m_sim.terminate();
    m_sim.waitForFinished(10000);

    const std::vector<LoggedValueFrame> logged = LoggedValueFrames(testsupport::readAll(log));
    const std::vector<std::size_t> sent = toolfaceFrames(logged);
    ASSERT_GE(sent.size(), 2u);
    const LoggedValueFrame& first = logged[sent[0]];
    const LoggedValueFrame& again = logged[sent[1]];
    EXPECT_FALSE(first.answered);
    // The frames the display answered on time before the lost value went (the
    // first, the late one, aside): each teaches its lateness in place of the stray one's.
    const auto onTime = std::count_if(logged.begin() + 1, logged.begin() + std::ptrdiff_t(sent[0]),
                                      [](const LoggedValueFrame& f) { return f.answered; });
    ASSERT_GE(onTime, std::ptrdiff_t(DisplayValueAnswers::kAnswersKept))
        << "too few answers on time to judge by";
    EXPECT_EQ(again.frame.counter, first.frame.counter) << "the resend carries the frame's counter";
    int bursts = 0;
    for (std::size_t i = sent[0] + 1; i <= sent[1]; ++i)
        bursts += logged[i].blocksBefore;
    std::printf("lost value resent %d bursts after it went\n", bursts);
    EXPECT_LE(bursts, 4) << "the resend waited for the stray answer's lateness";

    const auto said = QString::fromUtf8(r.err).count(QStringLiteral("分不清"));
    EXPECT_EQ(said, c.said ? 1 : 0) << r.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(PaneScript, StrayAnswer,
                         ::testing::Values(StrayCase{"Late8s", 8000, false},
                                           StrayCase{"Late15s", 15000, true}),
                         [](const ::testing::TestParamInfo<StrayCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PaneScript, TheRealTimeTestFillsTheSurveyPanel)
{
    const QString pty = testsupport::startSimulator(
        m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe"), QStringLiteral("--packet-type"),
                QStringLiteral("1")});
    ASSERT_FALSE(pty.isEmpty());
    const QStringList out = Run(QStringLiteral("command 32862\n"
                                               "waitdump CMainFrame 130 60000 Connected COM1\n"
                                               "command 32886\n"
                                               "waitdump pane:0,3 1046 60000 Tilt：\t0.00\n"
                                               "dump pane:0,3 1046\n"
                                               "select pane:0,3 1046 0\n"
                                               "dump pane:0,3 1154\n"
                                               "command 32886\n"
                                               "quit\n"),
                                pty, 1, Path(QStringLiteral("root")));
    const QStringList panel = ListRows(out, 0);
    ASSERT_GE(panel.size(), 8) << out.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(panel[0].startsWith(QStringLiteral("Tilt：\t"))) << panel[0].toStdString();
    EXPECT_TRUE(panel[1].startsWith(QStringLiteral("Tilt(near):\t"))) << panel[1].toStdString();
    for (const QString& row : panel)
        EXPECT_FALSE(row.section(QLatin1Char('\t'), 1).isEmpty()) << row.toStdString();
    EXPECT_EQ(ListRows(out, static_cast<int>(panel.size()) + 1), QStringList{}) << "no decoded values meanwhile";
}

} // namespace
