// The decoded-value lists append one row per decoded value, each with its
// colours and three cells. Times 10,000 rows appended to a shown list (row,
// cells, and the repaint they cause), and 10,000 decoded values sent to the
// decoded-data pane with its row limit raised (the value's road through the
// pane, then the same append), and prints the totals.
#include "base/messages.h"
#include "kora/koraapp.h"
#include "mainframe/ui/test2.h"
#include "mainframe/ui/xlistctrl.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{

constexpr int kRows = 10000;

void AppendRows(CXListCtrl& list, int rows)
{
    const QColor black(0, 0, 0), white(255, 255, 255), red(255, 0, 0);
    for (int i = 0; i < rows; ++i) {
        const int row = list.InsertItem(list.GetItemCount(), QStringLiteral("Inc"), black, white);
        list.SetItemText(row, 1, QString::number(i * 0.01, 'f', 2), black, white);
        list.SetItemText(row, 2, QStringLiteral("±0.05"), i % 7 ? black : red, white);
        list.scrollToBottom();
    }
    QApplication::processEvents();
}

void Setup(CXListCtrl& list)
{
    list.resize(320, 440);
    list.InsertColumn(0, QStringLiteral("Name"), XListAlign::Left, 90);
    list.InsertColumn(1, QStringLiteral("Value"), XListAlign::Left, 110);
    list.InsertColumn(2, QStringLiteral("Error"), XListAlign::Left, 90);
    list.show();
    QApplication::processEvents();
}

void BM_AppendRows(benchmark::State& state)
{
    for (auto _ : state) {
        CXListCtrl list;
        Setup(list);
        AppendRows(list, int(state.range(0)));
        benchmark::DoNotOptimize(list.GetItemCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendRows)->Arg(kRows)->Unit(benchmark::kMillisecond);

// The pane shown at the size of a maximised frame's column, every value kept.
struct Pane {
    CKoraApp app;
    CTest2 view;
    Pane()
    {
        app.m_nLanguage = 1;
        view.SetModel(app);
        view.resize(420, 500);
        view.OnInitialUpdate();
        view.m_logic->m_nRowLimit = kRows + 1;
        view.show();
        QApplication::processEvents();
    }
    void Decode(int values)
    {
        for (int i = 0; i < values; ++i) {
            DecodedParam p{1 + i % 17, static_cast<float>(i) * 0.01f, 0.1f, 0};
            SendKoraMessage<WM_DECODED_VALUE>(&view, &p);
            view.m_listDecoded->scrollToBottom();
        }
        QApplication::processEvents();
    }
};

void BM_PaneDecodedValues(benchmark::State& state)
{
    for (auto _ : state) {
        Pane pane;
        pane.Decode(int(state.range(0)));
        benchmark::DoNotOptimize(pane.view.m_listDecoded->GetItemCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PaneDecodedValues)->Arg(kRows)->Unit(benchmark::kMillisecond);

void Summary()
{
    {
        Pane pane;
        const auto t0 = std::chrono::steady_clock::now();
        pane.Decode(kRows);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::printf("\nCTest2: %d decoded values listed in %.1f ms (%.1f us per value)\n",
                    pane.view.m_listDecoded->GetItemCount(), ms, 1000.0 * ms / kRows);
    }
    CXListCtrl list;
    Setup(list);
    const auto t0 = std::chrono::steady_clock::now();
    AppendRows(list, kRows);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("\nCXListCtrl: %d rows appended in %.1f ms (%.1f us per row)\n", list.GetItemCount(), ms,
                1000.0 * ms / kRows);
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
    Summary();
    return 0;
}
