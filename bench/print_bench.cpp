// The print preview and the decoded-data report: one scroll step over a gamma
// strip 100,000 pixels long (and one of 10,000, to show the cost does not grow
// with the strip), loading a DeCode.dat of 500,000 records, and painting its
// first and last page. Prints times and the peak resident memory.
#include "kora/koraapp.h"
#include "print/decodereport.h"
#include "print/ui/preparent.h"
#include "print/ui/preview.h"
#include "print/ui/reportpages.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

namespace {

double PeakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// A strip of about `pixels` at 96 dpi: 1:N chosen so that 230 m fill it.
void GammaStrip(CKoraApp& app, int pixels)
{
    // Converts pixels to millimetres at 96 dpi and takes 47 mm off: 100,000 px gives 26,458.3 − 47
    // = 26,411.3 mm, and 26,411.3 / 230,000 gives a scale inverse of about 0.1148 (about 0.0113
    // for 10,000 px).
    const double mm = pixels / (96 / 25.4) - 47.0;
    app.m_bGammaPrintReady = 1;
    app.m_fGammaPrintScaleInv = static_cast<float>(mm / (230.0 * 1000.0));
    GammaData first, last;
    first.Depth = 1234.5f;
    last.Depth = 1456.2f;
    app.m_vecGammaPrint = {first, last};
}

void BM_ScrollStep(benchmark::State& state)
{
    CKoraApp app;
    // The global theApp is cleared and given the same strip as the local app passed to the window.
    theApp.m_vecGammaPrint.clear();
    GammaStrip(app, int(state.range(0)));
    GammaStrip(theApp, int(state.range(0)));
    CPreParent window(app);
    PrintJob job;
    job.nCurPage = 1;
    window.SetPrintJob(&DrawGammaReportPage, job);
    window.resize(1280, 900);
    window.show();
    // Lets the show and the first layout finish before timing starts, so the first iteration does
    // not pay for them.
    QApplication::processEvents();
    QScrollBar* bar = window.View()->verticalScrollBar();
    int direction = 1;
    for (auto _ : state) {
        // Steps of 15 px bounce between 0 and the maximum, so any iteration count keeps scrolling:
        // at value 15 with a maximum of 20, 30 would overshoot and the step turns to -15.
        if (bar->value() + 15 * direction > bar->maximum() || bar->value() + 15 * direction < 0)
            direction = -direction;
        bar->setValue(bar->value() + 15 * direction);
        // repaint paints at once, so each step's painting falls inside the timed iteration.
        window.View()->viewport()->repaint();
    }
    state.counters["strip_px"] = window.View()->PageSize().height();
    state.counters["peak_MB"] = PeakMb();
}
BENCHMARK(BM_ScrollStep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void Summary()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DeCode.dat"));
    {
        // One encoded record is copied 1,000 times into a block, and the block is written 500
        // times, giving 500,000 records.
        DecodeRecord r;
        r.TimeText = QStringLiteral("2026-12-14 09:10:11");
        r.Name = QStringLiteral("重力工具面");
        r.Resolution = 0.4;
        const auto one = DecodeLog::Encode(r);
        QByteArray block;
        for (int i = 0; i < 1000; ++i)
            block.append(reinterpret_cast<const char*>(one.data()), qsizetype(one.size()));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return;
        for (int i = 0; i < 500; ++i)
            f.write(block);
    }
    using Clock = std::chrono::steady_clock;
    // The inner scope has already closed the QFile, so all 500 blocks are on disk before loading
    // starts.
    const auto t0 = Clock::now();
    const std::clock_t c0 = std::clock();
    const StoreStatus loaded = LoadDecodeReport(path, g_DecodeReport());
    const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const double loadCpuMs = 1000.0 * double(std::clock() - c0) / CLOCKS_PER_SEC;
    // At 96 dpi, 794 by 1123 px is A4 (210 by 297 mm).
    QImage page(794, 1123, QImage::Format_RGB32);
    auto paint = [&](int pageNo) {
        QPainter p(&page);
        PageDevice device(&p, 96, 96);
        PrintJob job;
        job.nCurPage = pageNo;
        job.nPageCount = 14286;
        const auto s = Clock::now();
        DrawDecodeReportPage(device, job);
        return std::chrono::duration<double, std::milli>(Clock::now() - s).count();
    };
    const double firstMs = paint(1);
    // Painting the last page shows whether reaching the end of the report costs more than painting
    // the start.
    const double lastMs = paint(14286);
    std::printf("\nDeCode.dat: %d records loaded in %.1f ms (CPU %.1f ms, %s); page 1 painted in %.1f ms, page 14286 in %.1f ms; "
                "peak %.0f MB\n",
                g_DecodeReport().m_nRecordCount, loadMs, loadCpuMs, loaded.ok ? "ok" : "failed", firstMs, lastMs, PeakMb());
}

} // namespace

int main(int argc, char** argv)
{
    // The final 0 keeps any QT_QPA_PLATFORM already set; offscreen lets the widgets show without a
    // display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs once after the benchmarks, outside their timing, and prints its own line.
    Summary();
    return 0;
}
