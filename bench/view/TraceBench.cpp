// Time per trace line with a log of 100 and of 10 000 lines: the cost of a
// line must not grow with the log.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdlib>

#include "view/KalvoView.h"

namespace {

void Fill(CKalvoView& view, int lines)
{
    view.m_strTrace.Clear();
    view.m_TraceWnd->clear();
    for (int i = 0; i < lines; ++i)
        view.Trace("Track#%02i: play from %s to %s", i % 99 + 1, "00:00.00", "03:10.50");
}

void BM_TraceLine(benchmark::State& state)
{
    const int logLines = static_cast<int>(state.range(0));
    CKalvoView view;
    view.resize(640, 436);
    view.CreateTraceWindow();
    view.LayoutControls();
    view.show();
    QApplication::processEvents();
    Fill(view, logLines);

    // Refill every 100 lines, so the log stays near its size.
    int added = 0;
    for (auto _ : state) {
        view.Trace("Track#%02i: record from %s to %s", added % 99 + 1, "00:02.00", "04:33.12");
        if (++added == 100) {
            state.PauseTiming();
            Fill(view, logLines);
            QApplication::processEvents();
            added = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_TraceLine)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
