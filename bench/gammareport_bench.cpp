// The gamma trend report over 900,000 records (a record every 0.01 m, 1:200):
// one preview scroll step over the strip, and the whole log printed to a PDF
// on A4 pages (time and file size). Goals: a step within 50 ms, the print
// within 30 s and under 100 MB.
#include "kora/koraapp.h"
#include "print/ui/preparent.h"
#include "print/ui/preview.h"
#include "print/ui/reportpages.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

void FillLog(CKoraApp& app)
{
    if (app.m_vecGammaPrint.size() == 900000)
        return;
    app.m_vecGammaPrint.clear();
    app.m_vecGammaPrint.reserve(900000);
    for (int i = 0; i < 900000; ++i) {
        GammaData g;
        g.Validate = 1;
        g.Depth = 1000.0f + 0.01f * static_cast<float>(i);
        g.TVD = g.Depth;
        g.API = 150.0f + 100.0f * std::sin(0.001f * static_cast<float>(i));
        g.Cnt = 100.0f + 50.0f * std::cos(0.0013f * static_cast<float>(i));
        app.m_vecGammaPrint.push_back(g);
    }
    app.m_bGammaPrintReady = 1;
    app.m_nGammaPrintScale = 200;
    app.m_fGammaPrintScaleInv = 1.0f / 200.0f;
    app.m_bGammaPrintApi = 1;
    app.m_bGammaPrintCps = 1;
}

void BM_ScrollStep(benchmark::State& state)
{
    FillLog(theApp);
    CPreParent window(theApp);
    PrintJob job;
    job.nCurPage = 1;
    window.SetPrintJob(&DrawGammaReportPage, job);
    window.resize(1280, 900);
    window.show();
    QApplication::processEvents();
    QScrollBar* bar = window.View()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    int direction = 1;
    for (auto _ : state) {
        direction = -direction;
        bar->setValue(bar->value() + 15 * direction);
        window.View()->viewport()->repaint();
    }
    state.counters["strip_px"] = window.View()->PageSize().height();
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond);

void PrintSummary()
{
    FillLog(theApp);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("gamma.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setFullPage(true);
    PageDevice device(&printer);
    PrintJob job;
    job.bPrinting = 1;
    const auto t0 = std::chrono::steady_clock::now();
    DrawGammaReportPage(device, job);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("\n900,000 records at 1:200 printed in %.1f s, %.1f MB of PDF\n", s,
                static_cast<double>(QFileInfo(pdf).size()) / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
