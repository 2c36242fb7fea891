// The gamma list pane opening a job's gamma store: table Gamma of 900,000 rows read
// into the records (GammaDatabase::Load and the records made from its rows), the pane
// built and painted, as the frame's gamma mode opens it. The reference is sqlite3
// reading the same rows into /dev/null. Also times scrolling the open list to its
// end and painting it, and reports the memory the open pane holds.
#include "benchprocess.h"
#include "gammafill.h"
#include "kora/koraapp.h"
#include "mainframe/gammarecords.h"
#include "mainframe/ui/gammalist.h"
#include "mainframe/ui/xlistctrl.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <memory>

namespace {

constexpr long kRows = 900000;

QTemporaryDir& Root()
{
    static QTemporaryDir dir;
    return dir;
}

// The data root with com_dat/GammaDecodeData.db of n rows, one every 20 s, made once.
DataRoot GammaRoot(long n)
{
    static bool made = false;
    const DataRoot root(Root().path());
    if (made)
        return root;
    made = true;
    root.EnsureFolders();
    FillGammaDatabase(root.ComDat(QStringLiteral("GammaDecodeData.db")), n, GammaFillRows::Mixed);
    return root;
}

double ResidentMB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// The job's records and the pane showing them, as gamma mode opens them.
struct OpenList {
    explicit OpenList(const DataRoot& root)
    {
        app.m_dataRoot = root;
        app.m_nLanguage = 1;
        app.OpenGammaDatabase();
        LoadGammaDataIfEmpty(app);
        pane.SetModel(app);
        pane.resize(900, 600);
        pane.OnInitialUpdate();
        pane.show();
        QApplication::processEvents();
    }
    CKoraApp app;
    CGAMMALIST pane;
};

void BM_Sqlite3ReadsTheRows(benchmark::State& state)
{
    const DataRoot root = GammaRoot(kRows);
    const std::string db = root.ComDat(QStringLiteral("GammaDecodeData.db")).toStdString();
    for (auto _ : state) {
        const RunTime t = TimedRun({"/usr/bin/sqlite3", db,
                                    "SELECT Time, Depth, Cnt, API, Sample, State, Validate, rowid FROM Gamma ORDER BY rowid"});
        if (t.wall < 0) {
            state.SkipWithError("sqlite3 failed");
            break;
        }
        state.SetIterationTime(t.wall);
    }
    state.counters["rows"] = static_cast<double>(kRows);
}

void BM_GammaListOpens(benchmark::State& state)
{
    const DataRoot root = GammaRoot(kRows);
    double held = 0.0;
    for (auto _ : state) {
        malloc_trim(0);
        const double before = ResidentMB();
        const auto start = std::chrono::steady_clock::now();
        auto list = std::make_unique<OpenList>(root);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        held = ResidentMB() - before;
        if (list->pane.List()->GetItemCount() != kRows) {
            state.SkipWithError("rows missing");
            break;
        }
    }
    state.counters["rows"] = static_cast<double>(kRows);
    state.counters["held_MB"] = held;
}

void BM_GammaListScrollsToTheEndAndPaints(benchmark::State& state)
{
    OpenList list(GammaRoot(kRows));
    CXListCtrl& view = *list.pane.List();
    for (auto _ : state) {
        state.PauseTiming();
        view.scrollToTop();
        view.viewport()->repaint();
        state.ResumeTiming();
        view.scrollToBottom();
        view.viewport()->repaint();
    }
    state.counters["rows"] = static_cast<double>(kRows);
}

BENCHMARK(BM_GammaListOpens)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Sqlite3ReadsTheRows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_GammaListScrollsToTheEndAndPaints)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
