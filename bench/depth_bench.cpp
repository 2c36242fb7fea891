// The depth engine at the sizes a long section without a connection reaches:
// one reading with 100,000 kept records, the snapshot rewrite included (goal:
// under 50 ms, the poll comes every 1.5 s), and one joint correction that
// rescales 100,000 kept records, writes the drilling ones to Depth.dat and
// re-stamps 20,000 gamma records in memory and in table Gamma (goal: under 1 s).
#include "base/clock.h"
#include "base/recordingmessenger.h"
#include "base/windowtimers.h"
#include "depth/depthengine.h"
#include "kora/koraapp.h"
#include "store/depthrecords.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr long kKept = 100000;
constexpr long kGamma = 20000;
const QDateTime kStart(QDate(2026, 3, 1), QTime(8, 0));

JCCSBDF Drum()
{
    JCCSBDF w;
    w.FirstLayerTurns = 28.0f;
    w.TurnsPerLayer = 40.0f;
    w.Circumference = 2000.0f;
    w.Lines = 10.0f;
    for (std::size_t i = 0; i < w.LayerCircumference.size(); ++i)
        w.LayerCircumference[i] = static_cast<float>(2000.0 + static_cast<double>(i) * std::sqrt(3.0) * M_PI * 28.0);
    return w;
}

// An application on a data root of its own, drilling at 1000 m, with n kept records
// one every 0.36 s (1 cm each), all drilling.
struct Rig {
    QTemporaryDir dir;
    RecordingMessenger messages;
    CKoraApp app;
    FixedClock clock{kStart};
    FakeTimerClock timers;
    std::unique_ptr<DepthEngine> engine;

    explicit Rig(long kept)
    {
        app.m_dataRoot = DataRoot(dir.path());
        app.m_dataRoot.EnsureFolders();
        app.SetMessenger(&messages);
        app.m_hookLoadCalib.Points = {{0.0f, 0.0f}, {1000.0f, 10000.0f}};
        app.m_winchCalib = Drum();
        engine = std::make_unique<DepthEngine>(app, timers, clock);
        engine->ResetEncoderReference();
        DepthState& s = app.m_depthState;
        s.RefHookLoad = 300.0f;
        s.HoleDepth = s.BitDepth = 1000.0f + static_cast<float>(kept) * 0.01f;
        app.m_nDrillState = 2;
        app.m_vecDepthData = Records(kept);
        engine->m_fLastJointDepth = 1000.0f;
        engine->g_fLastRecordDepth = s.HoleDepth;
    }

    static std::vector<DepthData> Records(long n)
    {
        std::vector<DepthData> records(static_cast<std::size_t>(n));
        for (long i = 0; i < n; ++i) {
            records[static_cast<std::size_t>(i)].Time = DepthRecords::Shift(KoraDateTime::FromQDateTime(kStart), -i * 0.36);
            records[static_cast<std::size_t>(i)].Depth = 1000.0f + static_cast<float>(i) * 0.01f;
            records[static_cast<std::size_t>(i)].State = 1;
        }
        return records;
    }
};

void Reading(benchmark::State& state)
{
    Rig rig(kKept);
    std::int32_t count = 10000;
    for (auto _ : state) {
        count -= 2; // about 8 mm drilled: a record every second reading
        rig.engine->OnDepthSensors(count, 2000);
    }
    if (rig.app.m_vecDepthData.size() < static_cast<std::size_t>(kKept) || !rig.messages.Entries().empty()) {
        state.SkipWithError("the reading did not run as meant");
        return;
    }
    state.counters["kept"] = static_cast<double>(rig.app.m_vecDepthData.size());
}

void Correction(benchmark::State& state)
{
    Rig rig(kKept);
    if (!rig.app.OpenGammaDatabase()) {
        state.SkipWithError("no gamma database");
        return;
    }
    // Gamma samples every 1.8 s over the same span as the records.
    std::vector<GammaData> gamma(static_cast<std::size_t>(kGamma));
    {
        SqliteTransaction tx = rig.app.m_pGammaConn->Transaction();
        for (long i = 0; i < kGamma; ++i) {
            GammaData& g = gamma[static_cast<std::size_t>(i)];
            g.Time = DepthRecords::Shift(KoraDateTime::FromQDateTime(kStart), -i * 1.8);
            rig.app.InsertGammaRecord(g.Time.Format("%Y-%m-%d %H:%M:%S"), 0.0f, 10.0f, 20.0f, 16,
                                      QStringLiteral("钻进"), 1);
        }
        tx.Commit();
    }
    const std::vector<DepthData> records = Rig::Records(kKept);
    const QString depthFile = rig.app.m_dataRoot.ComDat(QStringLiteral("Depth.dat"));
    for (auto _ : state) {
        state.PauseTiming();
        rig.app.m_vecDepthData = records;
        rig.app.m_vecGammaData = gamma;
        rig.app.m_nGammaDepthCount = 0;
        rig.app.m_depthState.JointLength = 1009.5f - 1000.0f + 0.2f;
        rig.app.m_depthState.JointValue2 = 1000.0f;
        rig.engine->m_fLastJointDepth = 1000.0f;
        rig.engine->View().SetControlText(1134, QStringLiteral("0.2"));
        QFile::remove(depthFile);
        state.ResumeTiming();
        rig.engine->CorrectJointDepth();
    }
    if (QFile(depthFile).size() != kKept * 24 || !rig.messages.Entries().empty()
        || rig.app.m_vecGammaData.back().Depth == 0.0f) {
        state.SkipWithError("the correction did not run as meant");
        return;
    }
}

} // namespace

BENCHMARK(Reading)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(Correction)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    QCoreApplication qtApp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("goals: a reading under 50 ms, a correction under 1000 ms\n");
    return 0;
}
