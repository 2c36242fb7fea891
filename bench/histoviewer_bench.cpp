// The probe history viewer at the tables' full size: a read-out of 90,000
// records as the link thread finds them in the received bytes and the
// dispatcher hands them to the read-out tracker; then the grid model's texts
// for a screenful at the top, the middle and the end, and the rebuild of each
// view (timing start point with the time rebuild, the multi-point set, its
// reversal, the full list again, a pump view). Each prints the peak memory of
// the process so far (peak_rss_mb). Goals: the read-out's processing under
// 1 s, any view switch under 100 ms.
#include "base/bytecodec.h"
#include "base/deviceframe.h"
#include "kora/koraapp.h"
#include "link/receivepath.h"
#include "probe/histoviewer.h"
#include "probe/ui/rz_gridctrl.h"
#include "sim/devicesimulator.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kRecords = 90000;
constexpr int kScreenRows = 30;

double PeakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

std::uint8_t Bcd(int v)
{
    return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10));
}

// The probe's answers to a memory read: the count, then the records, 10 s apart.
std::vector<std::uint8_t> ReadOutStream()
{
    std::vector<std::uint8_t> stream;
    auto append = [&](const std::vector<std::uint8_t>& data) {
        const auto frame = DeviceSimulator::AnswerFrame(kAddrInstrument, 3, data);
        stream.insert(stream.end(), frame.begin(), frame.end());
    };
    ByteWriter count;
    count.i32(kRecords);
    append(count.take());
    for (int i = 0; i < kRecords; ++i) {
        ByteWriter w;
        w.i32(i + 1);
        for (std::uint16_t c : {33000, 31000, 50000, 40000, 30000, 20000})
            w.u16(c);
        w.u16(0);
        w.u16(0);
        const int s = i * 10;
        for (int v : {12, 5, 6 + s / 86400, s / 3600 % 24, s / 60 % 60, s % 60})
            w.u8(Bcd(v));
        w.u8(i % 2);
        w.u8(120);
        w.u16(600);
        append(w.take());
    }
    return stream;
}

// The viewer's window as the link sees it: the answers go to the tracker.
class TrackerWindow : public QObject, public KoraMessageTarget {
public:
    explicit TrackerWindow(HistoReadoutTracker& tracker) : m_tracker(tracker) {}
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr) override
    {
        if (msg == WM_HISTORY_COUNT)
            m_tracker.OnCount(static_cast<long long>(wParam));
        else if (msg == WM_HISTORY_RECORD)
            m_tracker.OnRecord(*KoraWParam<WM_HISTORY_RECORD>(wParam));
        return 0;
    }

private:
    HistoReadoutTracker& m_tracker;
};

struct Viewer {
    Viewer() : core(clock, [this] { return app.m_systemSettings; }, g_HistoRecords, g_HistoViewRecords, g_HistoSelectedPoints)
    {
        app.m_nLanguage = 0;
    }
    CKoraApp app;
    FakeTimerClock clock;
    HistoViewerCore core;
};

// Feeds the stream in serial-sized reads through the receive path and the dispatcher.
void ReadOut(Viewer& v, const std::vector<std::uint8_t>& stream, TrackerWindow& window)
{
    CInstrumentLink& link = v.app.m_link;
    v.core.Readout().Start();
    link.m_hProbeHistoryWnd = &window;
    link.m_nDownloadMode = 1;
    link.m_bReqProbeMemory = 1;
    link.m_pCoefficients = v.app.GetCompensationBlock();
    ReceivePath path;
    std::size_t at = 0;
    const auto read = [&](std::span<std::uint8_t> into) -> long {
        const std::size_t n = std::min(into.size(), stream.size() - at);
        std::memcpy(into.data(), stream.data() + at, n);
        at += n;
        return static_cast<long>(n);
    };
    const auto gate = [&] {
        return DownloadGate{link.m_bProbeDownload != 0, link.m_nProbeRecordsLeft, link.m_bGammaDownload != 0,
                            link.m_nGammaRecordsLeft};
    };
    const auto deliver = [&](ReceivedFrame&& frame) {
        v.app.m_linkReplies.Handle(frame);
        return true;
    };
    while (at < stream.size())
        path.Receive(512, read, false, gate, deliver);
}

void ReadOut90000(benchmark::State& state)
{
    Viewer v;
    const std::vector<std::uint8_t> stream = ReadOutStream();
    TrackerWindow window(v.core.Readout());
    for (auto _ : state) {
        ReadOut(v, stream, window);
        if (v.core.State().m_bReadComplete != 1 || g_HistoRecords.Size() != kRecords)
            state.SkipWithError("the read-out did not complete");
    }
    state.counters["records"] = static_cast<double>(g_HistoRecords.Size());
    state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(ReadOut90000)->Unit(benchmark::kMillisecond);

// A viewer holding a complete read-out, shared by the view benchmarks.
Viewer& Loaded()
{
    static Viewer* v = [] {
        auto* viewer = new Viewer;
        const std::vector<std::uint8_t> stream = ReadOutStream();
        TrackerWindow window(viewer->core.Readout());
        ReadOut(*viewer, stream, window);
        return viewer;
    }();
    return *v;
}

// The texts of a screenful of rows from `first` on, as the grid asks for them.
void Screenful(HistoGridModel& model, int first)
{
    for (int r = first; r < first + kScreenRows; ++r)
        for (int c = 0; c < kHistoColumnCount; ++c)
            benchmark::DoNotOptimize(model.index(r, c).data());
}

void GridScreenful(benchmark::State& state)
{
    Viewer& v = Loaded();
    HistoViews& views = v.core.Views();
    HistoGridModel model(v.app, v.core.State(), views.Full(), views.View(), views.Points());
    model.Show(HistoGridMode::All, kRecords);
    const int first = static_cast<int>(state.range(0)) * (kRecords - kScreenRows) / 2;
    for (auto _ : state)
        Screenful(model, first);
    state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(GridScreenful)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One view command and the first screenful of what it shows.
void ViewSwitch(benchmark::State& state)
{
    Viewer& v = Loaded();
    HistoViews& views = v.core.Views();
    HistoGridModel model(v.app, v.core.State(), views.Full(), views.View(), views.Points());
    const auto show = [&](const HistoViewStep& step) {
        if (step.grid) {
            model.Show(*step.grid, step.rows);
            Screenful(model, 0);
        }
    };
    const auto markEvery = [&](int stride) {
        for (int a = stride; a < v.core.State().m_nViewCount; a += stride)
            views.OnRowSelected(a);
    };
    for (auto _ : state) {
        state.PauseTiming();
        views.OnViewCombo(0);
        state.ResumeTiming();
        switch (state.range(0)) {
        case 0: // the timing start point: 90,000 times rebuilt
            show(views.OnRowSelected(0));
            break;
        case 1: // the marked points of the whole view list
            state.PauseTiming();
            views.OnRowSelected(0);
            markEvery(100);
            state.ResumeTiming();
            show(views.OnViewCombo(1));
            break;
        case 2: // their reversal
            state.PauseTiming();
            views.OnRowSelected(0);
            markEvery(100);
            views.OnViewCombo(1);
            state.ResumeTiming();
            show(views.OnViewCombo(2));
            break;
        case 3: // back to the full list from the view list
            state.PauseTiming();
            views.OnRowSelected(0);
            state.ResumeTiming();
            show(views.OnViewCombo(0));
            break;
        default: { // the pump-on view of the full list
            HistoDisplaySwitches sw;
            sw.ShowPumpOff = false;
            show(views.OnViewCheck(sw));
            views.OnViewCheck(HistoDisplaySwitches{});
            break;
        }
        }
    }
    state.counters["peak_rss_mb"] = PeakRssMb();
}
// Few iterations: each sets its view up again with the timing paused.
BENCHMARK(ViewSwitch)->DenseRange(0, 4)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
