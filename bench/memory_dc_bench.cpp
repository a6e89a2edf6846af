// memory_dc_bench.cpp - one painted frame at 800 x 800 of the 1000 x 1000 field, on-screen
// and in memory-DC mode (off-screen target, read-back, copy into the canvas, presentation).
// Runs on the backend the environment gives: headless with DISPLAY empty, X11 under a
// server. The frame is drawn on the window thread, so the counters give the process's CPU
// time (user + system, all threads) per frame beside the wall time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <sys/resource.h>
#include <vector>

#include "bench_view.h"

namespace {

// One frame, waited for. A posted paint only marks the window and is handled once nothing
// else waits, so a sent message alone would return before it: updateWindow hands the pending
// paint to the window thread and returns once it is done.
void paintOnce(kv::platform::WindowHandle window) {
    kv::platform::postMessage(window, kv::platform::WM_PAINT, 0, 0);
    kv::platform::updateWindow(window);
}

// Arg 0: on-screen; 1: memory-DC mode.
void BM_Frame800(benchmark::State& state) {
    const bool memory = state.range(0) == 1;
    KvCreateObject();
    KvMoveWindow(0, 0, 800, 800);
    KvSetFullWindow(memory ? 0 : 1);
    KvShowWindow();
    const auto window = kvbench::currentWindow();
    kvbench::setField(1000, false);
    KvRotate(-60, 0, 30);
    KvRedraw();
    paintOnce(window);  // the first frame in memory-DC mode also makes its target
    int full = -1;
    KvGetFullWindow(&full);
    if (full != (memory ? 0 : 1)) state.SkipWithError("the view is not in the mode asked for");
    const double cpu0 = 1e3 * kvbench::processCpuSeconds();
    for (auto _ : state) paintOnce(window);
    state.counters["cpu_ms_per_frame"] = (1e3 * kvbench::processCpuSeconds() - cpu0) / double(state.iterations());
    KvClose();
}
BENCHMARK(BM_Frame800)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);

}  // namespace

BENCHMARK_MAIN();
