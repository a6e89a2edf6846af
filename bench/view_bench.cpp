// view_bench.cpp - the whole view headless: KvRedraw (mesh, contours, display lists) and one
// painted frame at 800 x 800, for generated smooth fields with some blank nodes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <sys/resource.h>
#include <vector>

#include "bench_view.h"

namespace {

void setField(int n, int bands) {
    kvbench::setField(n);
    if (bands > 0) KvColorBarSetColorsCount(bands);
}

kv::platform::WindowHandle openView() {
    unsetenv("DISPLAY");
    KvCreateObject();
    KvMoveWindow(0, 0, 800, 800);
    KvShowWindow();
    return kvbench::currentWindow();
}

void peakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
}

// KvRedraw: every layer rebuilt (the surface meshed with its contours) and compiled.
void BM_Redraw(benchmark::State& state) {
    openView();
    setField(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) KvRedraw();
    peakMemory(state);
    KvClose();
}
BENCHMARK(BM_Redraw)->Args({500, 0})->Args({1000, 0})->Args({1000, 1000})->Args({2000, 0})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One frame at 800 x 800 on the headless backend: posted paint, handled, read back.
void BM_Frame(benchmark::State& state) {
    const auto window = openView();
    setField(int(state.range(0)), 0);
    KvRotate(-60, 0, 30);
    KvRedraw();
    for (auto _ : state) {
        kv::platform::postMessage(window, kv::platform::WM_PAINT, 0, 0);
        kv::platform::updateWindow(window);  // returns once the paint ran
    }
    peakMemory(state);
    KvClose();
}
BENCHMARK(BM_Frame)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The same frame with nothing around the surface (0), the bare box (1), and the box with its
// ticks and 3D labels (2): what the box and its labels cost. The legend is hidden, so only
// the scene counts. The frame renders on the window thread: process_cpu_ms, its CPU time per
// frame, stays meaningful on a loaded machine where the real time does not.
void BM_FrameBoxTicks(benchmark::State& state) {
    const auto window = openView();
    setField(1000, 0);
    KvRotate(-60, 0, 30);
    KvColorBarSetShow(0);
    KvColorBarRedraw();
    KvBoxSetShow(state.range(0) >= 1 ? 1 : 0);
    KvBoxTicksSetShow(state.range(0) >= 2 ? 1 : 0);
    KvRedraw();
    kv::platform::updateWindow(window);  // the rebuild and first frame stay out of the figures
    const double cpuBefore = kvbench::processCpuSeconds();
    for (auto _ : state) {
        kv::platform::postMessage(window, kv::platform::WM_PAINT, 0, 0);
        kv::platform::updateWindow(window);  // returns once the paint ran
    }
    state.counters["process_cpu_ms"] = (kvbench::processCpuSeconds() - cpuBefore) * 1000.0 / double(state.iterations());
    KvClose();
}
BENCHMARK(BM_FrameBoxTicks)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The 1000 x 1000 frame with anti-aliasing as the view starts (-1), off (0), and at 2 and 4
// samples: what the multisampled target and its resolve cost. Each frame is waited for
// (updateWindow returns once the pending paint ran).
void BM_FrameAntialiasing(benchmark::State& state) {
    const auto window = openView();
    setField(1000, 0);
    KvRotate(-60, 0, 30);
    if (state.range(0) >= 0) KvSetAntialiasing(int(state.range(0)));
    KvRedraw();
    kv::platform::postMessage(window, kv::platform::WM_PAINT, 0, 0);  // makes the target
    kv::platform::updateWindow(window);
    for (auto _ : state) {
        kv::platform::postMessage(window, kv::platform::WM_PAINT, 0, 0);
        kv::platform::updateWindow(window);
    }
    KvClose();
}
BENCHMARK(BM_FrameAntialiasing)->Arg(-1)->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
