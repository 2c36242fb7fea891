// The gamma trend report over 900,000 records (a record every 0.01 m, 1:200):
// one preview scroll step over the strip, and the whole log printed to a PDF
// on A4 pages (time and file size). Goals: a step within 50 ms, the print
// within 30 s and under 100 MB.
// And what a printed page costs the reader: the middle page of a 60-page print
// rendered at 100 dpi (pdftoppm), beside a page of a 2-page print (a record
// every 0.1 m, 1:100). Goal: within twice each other.
#include "benchprocess.h"
#include "kora/koraapp.h"
#include "print/ui/preparent.h"
#include "print/ui/preview.h"
#include "print/ui/reportpages.h"

#include <QApplication>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// n records from 1000 m, one every `step` metres, API and count waving at the rates given.
std::vector<GammaData> Log(int n, float step, float apiRate, float cntRate)
{
    std::vector<GammaData> log;
    log.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        GammaData g;
        g.Validate = 1;
        g.Depth = 1000.0f + step * static_cast<float>(i);
        g.TVD = g.Depth;
        g.API = 150.0f + 100.0f * std::sin(apiRate * static_cast<float>(i));
        g.Cnt = 100.0f + 50.0f * std::cos(cntRate * static_cast<float>(i));
        log.push_back(g);
    }
    return log;
}

void FillLog(CKoraApp& app)
{
    if (app.m_vecGammaPrint.size() == 900000)
        return;
    app.m_vecGammaPrint = Log(900000, 0.01f, 0.001f, 0.0013f);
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

// A log from 1000 m, a record every 0.1 m, printed at 1:100 on `pages` A4
// pages as the tool prints it, both curves drawn; the print set and scale of
// the other benchmarks are kept.
QString PrintedLog(const QTemporaryDir& dir, int pages)
{
    const QString pdf = dir.filePath(QStringLiteral("log%1.pdf").arg(pages));
    if (QFileInfo::exists(pdf))
        return pdf;
    std::vector<GammaData> kept = std::move(theApp.m_vecGammaPrint);
    // The frame ends 31 mm + 10 mm a metre down the strip: the last page's decade.
    const int metres = ((297 * pages - 31) / 10) / 10 * 10 - 1;
    theApp.m_vecGammaPrint = Log(10 * metres + 1, 0.1f, 0.05f, 0.07f);
    const float scaleInv = theApp.m_fGammaPrintScaleInv;
    const int scale = theApp.m_nGammaPrintScale;
    theApp.m_nGammaPrintScale = 100;
    theApp.m_fGammaPrintScaleInv = 1.0f / 100.0f;
    theApp.m_bGammaPrintApi = 1;
    theApp.m_bGammaPrintCps = 1;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    PageDevice device(&printer);
    PrintGammaReport(device);
    theApp.m_vecGammaPrint = std::move(kept);
    theApp.m_nGammaPrintScale = scale;
    theApp.m_fGammaPrintScaleInv = scaleInv;
    return pdf;
}

void BM_RenderPrintedPage(benchmark::State& state)
{
    static QTemporaryDir dir;
    const int pages = static_cast<int>(state.range(0));
    const QString pdf = PrintedLog(dir, pages);
    const std::string page = std::to_string((pages + 1) / 2);
    const std::vector<std::string> args{QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).toStdString(),
                                        "-r", "100", "-f", page, "-l", page, "-png",
                                        pdf.toStdString(), dir.filePath(QStringLiteral("page")).toStdString()};
    for (auto _ : state) {
        const RunTime t = TimedRun(args);
        if (t.wall < 0) {
            state.SkipWithError("pdftoppm failed");
            return;
        }
        state.SetIterationTime(t.wall);
    }
    state.counters["page"] = std::stoi(page);
    state.counters["pdf_kB"] = static_cast<double>(QFileInfo(pdf).size()) / 1e3;
}
BENCHMARK(BM_RenderPrintedPage)->Arg(2)->Arg(60)->UseManualTime()->Unit(benchmark::kMillisecond);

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
