#pragma once
// A depth engine on a data root of its own: the drawworks geometry of the
// examples (28 first-layer turns, 40 a layer, 2000 mm, 10 lines, 28 mm rope),
// a straight hook-load line of 0.1 kN a count, a fixed clock and fake timers.
#include "base/clock.h"
#include "base/messages.h"
#include "base/recordingmessenger.h"
#include "base/windowtimers.h"
#include "depth/depthengine.h"
#include "kora/koraapp.h"
#include "store/depthrecords.h"
#include "store/siderecords.h"
#include "testsupport.h"

#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace depthtest {

// Counts for a block travel in the first layer: 240 counts a metre, fewer going down.
inline std::int32_t CountAt(double travel)
{
    return static_cast<std::int32_t>(std::lround(10000.0 + travel * 240.0));
}
// The hook-load sensor value for a load in kN.
inline int RawFor(double kN) { return static_cast<int>(std::lround(kN * 10.0)); }

inline JCCSBDF ExampleDrum()
{
    JCCSBDF w;
    w.RopeDiameter = 28.0f;
    w.FirstLayerTurns = 28.0f;
    w.TurnsPerLayer = 40.0f;
    w.Circumference = 2000.0f;
    w.Lines = 10.0f;
    for (std::size_t i = 0; i < w.LayerCircumference.size(); ++i)
        w.LayerCircumference[i] = static_cast<float>(2000.0 + static_cast<double>(i) * std::sqrt(3.0) * M_PI * 28.0);
    return w;
}

inline HookLoadBiaoDing StraightLoadLine()
{
    HookLoadBiaoDing h;
    h.Points = {{0.0f, 0.0f}, {1000.0f, 10000.0f}};
    return h;
}

// The example set-up in the app's job file: a total hook load of 300 kN (250 + 50),
// the straight load line and the example drum.
inline bool SaveExampleSetup(CKoraApp& app)
{
    app.m_fInitHookLoadA = 250.0f;
    app.m_fInitHookLoadB = 50.0f;
    app.m_hookLoadCalib = StraightLoadLine();
    app.m_winchCalib = ExampleDrum();
    return app.SaveDepthInitParams() && app.SaveHookLoadCalibration() && app.SaveWinchCalibration();
}

// The example set-up written into the job file of a program's data root, the
// job's other depth values kept.
inline bool SaveExampleSetupIn(const QString& root, const QString& job)
{
    RecordingMessenger messages;
    CKoraApp app;
    app.SetMessenger(&messages);
    app.m_dataRoot = DataRoot(root);
    app.SetDataFilePath(job);
    return app.LoadDepthInitParams() && SaveExampleSetup(app);
}

// The correction example's joint: 9.5 m from 1000 m drilled to 1009.3 m (0.2 m
// left), block and kelly-in 5 m, 300 kN total and 200 kN on the hook.
inline DepthState ExampleJoint()
{
    DepthState s;
    s.RefHookLoad = 300.0f;
    s.HookLoad = 200.0f;
    s.BlockHeight = s.KellyIn = 5.0f;
    s.BitDepth = s.HoleDepth = 1009.3f;
    s.JointLength = 9.5f;
    s.JointValue2 = 1000.0f;
    return s;
}

// The depths of Depth.dat at `path` as the readouts show them ("%.3f").
inline QStringList ShownDepths(const QString& path)
{
    std::vector<DepthData> records;
    EXPECT_TRUE(DepthRecords::Load(path, records).ok) << path.toStdString();
    QStringList depths;
    for (const DepthData& d : records)
        depths << DepthEngine::Number(d.Depth);
    return depths;
}

// The panel's readouts, with reading stopped or running as a step wants.
class PanelView final : public IDepthView {
public:
    explicit PanelView(bool readingRuns = false) : reading(readingRuns) {}
    void SetControlText(int id, const QString& text) override { texts.SetControlText(id, text); }
    QString ControlText(int id) const override { return texts.ControlText(id); }
    void EnableDrillingLocked(bool) override {}
    void Repaint() override {}
    bool ReadingRuns() const override { return reading; }
    DepthReadouts texts;
    bool reading = false;
};

// Records the program messages it receives.
class MessageSink final : public QObject, public KoraMessageTarget {
public:
    qintptr OnKoraMessage(unsigned msg, quintptr, qintptr) override
    {
        received.push_back(msg);
        if (forward)
            forward(msg);
        return 0;
    }
    std::vector<unsigned> received;
    std::function<void(unsigned)> forward;
};

class DepthFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_app.m_dataRoot = DataRoot(m_dir.path());
        ASSERT_TRUE(m_app.m_dataRoot.EnsureFolders());
        m_app.m_nLanguage = 1;
        m_app.SetMessenger(&m_messages);
        m_app.m_hookLoadCalib = StraightLoadLine();
        m_app.m_winchCalib = ExampleDrum();
        m_app.m_fDepthCompParam = 1.0f;
        m_app.m_fDepthSaveInterval = 0.01f;
        // Count 10000 at travel 0, as the panel's reset leaves it, with no snapshot written yet.
        m_engine.m_nPrevCount = DepthEngine::kCountAtTurnZero;
        m_engine.m_dPrevTravel = 0.0;
    }

    // A reading with the block at `travel` m (first layer) and the given hook load.
    void Read(double travel, double kN) { m_engine.OnDepthSensors(CountAt(travel), RawFor(kN)); }
    void SetDepths(float bit, float hole)
    {
        m_app.m_depthState.BitDepth = bit;
        m_app.m_depthState.HoleDepth = hole;
    }
    QString ComDat(const char* name) const { return m_app.m_dataRoot.ComDat(QLatin1String(name)); }
    // A job file of zeros holding the example set-up.
    QString UseExampleJob()
    {
        const QString job = m_app.m_dataRoot.Data(QStringLiteral("job.dat"));
        QFile file(job);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(QByteArray(0x8000, '\0')) == 0x8000);
        file.close();
        m_app.SetDataFilePath(job);
        EXPECT_TRUE(SaveExampleSetup(m_app));
        return job;
    }

    QTemporaryDir m_dir;
    RecordingMessenger m_messages;
    CKoraApp m_app;
    FixedClock m_clock{QDateTime(QDate(2026, 3, 1), QTime(8, 0))};
    FakeTimerClock m_timers;
    DepthEngine m_engine{m_app, m_timers, m_clock};
};

// A data root with the example job for runs of `hxmwd-tool depth`, and the files
// a run leaves there.
class ToolRootFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        RecordingMessenger messages;
        CKoraApp app;
        app.SetMessenger(&messages);
        app.m_dataRoot = DataRoot(m_dir.path());
        ASSERT_TRUE(app.m_dataRoot.EnsureFolders());
        m_job = app.m_dataRoot.Data(QStringLiteral("job.dat"));
        m_depth = app.m_dataRoot.ComDat(QStringLiteral("Depth.dat"));
        m_snapshot = app.m_dataRoot.ComDat(QStringLiteral("DepthTempdata.dat"));
        ASSERT_TRUE(testsupport::writeAll(m_job, QByteArray(0x8000, '\0')));
        app.SetDataFilePath(m_job);
        ASSERT_TRUE(SaveExampleSetup(app));
    }

    QStringList Args() const
    {
        return {QStringLiteral("depth"), QStringLiteral("--root"), m_dir.path(), QStringLiteral("--job"), m_job};
    }

    // The tool fed the lines; `wrapper` runs it (a tracer).
    testsupport::ProcessResult RunTool(const QStringList& lines, const QStringList& wrapper = {}) const
    {
        const QByteArray input = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
        if (wrapper.isEmpty())
            return testsupport::runTool(Args(), input);
        return testsupport::runProgram(wrapper.front(),
                                       wrapper.mid(1) + QStringList{QStringLiteral(HXMWD_TOOL_PATH)} + Args(), {},
                                       input);
    }

    // The snapshot of a joint from 1000 m (the last correction) drilled to `hole`,
    // block and kelly-in 5 m, its records kept.
    void WriteJointSnapshot(float hole, const std::vector<DepthData>& kept) const
    {
        DepthState s;
        s.RefHookLoad = 300.0f;
        s.HookLoad = 200.0f;
        s.BlockHeight = s.KellyIn = 5.0f;
        s.BitDepth = s.HoleDepth = hole;
        s.JointValue2 = 1000.0f;
        ASSERT_TRUE(SideRecords::SaveDepthSnapshot(m_snapshot, MakeDepthSnapshot(s, 0.0, 1000.0f, kept)).ok);
    }

    std::vector<DepthData> DepthFile() const
    {
        std::vector<DepthData> records;
        EXPECT_TRUE(DepthRecords::Load(m_depth, records).ok);
        return records;
    }

    QTemporaryDir m_dir;
    QString m_job;
    QString m_depth;
    QString m_snapshot;
};

} // namespace depthtest
