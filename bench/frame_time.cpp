// frame_time.cpp - frame times of the whole view, headless at 800 x 800, on a generated
// smooth N x N field with blank nodes (default 1000): frames at rest (posted paints) and
// frames while the left button drags (posted mouse moves, each followed by its frame).
// Prints wall and CPU (user + sys, llvmpipe's threads included) milliseconds per frame.
// A plain program over the library's internals, so scripts/bench-kvview.sh can build the
// same source against an older tree; -DKV_FIFO_PAINTS for trees whose queue delivers a
// posted paint in order and has no updateWindow.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_view.h"

namespace {

using kv::platform::WindowHandle;

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Waits until everything posted to the window so far, the frame it asked for included, ran.
void finish(WindowHandle window) {
#ifdef KV_FIFO_PAINTS
    kv::platform::sendMessage(window, kv::platform::WM_USER + 100, 0, 0);
#else
    kv::platform::updateWindow(window);
#endif
}

template <class Step>
void measure(const char* what, WindowHandle window, int frames, Step step) {
    step(-1);  // warm-up
    finish(window);
    const double c0 = kvbench::processCpuSeconds(), w0 = wallSeconds();
    for (int k = 0; k < frames; ++k) {
        step(k);
        finish(window);
    }
    const double c1 = kvbench::processCpuSeconds(), w1 = wallSeconds();
    std::printf("%-14s %8.1f ms wall %8.1f ms cpu per frame (%d frames)\n", what, 1e3 * (w1 - w0) / frames,
                1e3 * (c1 - c0) / frames, frames);
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 20;
    if (n < 2 || frames < 1) {
        std::fprintf(stderr, "usage: frame_time [N [FRAMES]]\n");
        return 2;
    }
    unsetenv("DISPLAY");
    KvCreateObject();
    KvMoveWindow(0, 0, 800, 800);
    if (KvShowWindow() != 0) {
        std::fprintf(stderr, "frame_time: no window: %s\n", KvGetLastError());
        return 1;
    }
    const WindowHandle window = kvbench::currentWindow();
    kvbench::setField(n);
    KvRotate(-60, 0, 30);
    KvRedraw();
    finish(window);
    using namespace kv::platform;
    measure("rest", window, frames, [&](int) { postMessage(window, WM_PAINT, 0, 0); });
    postMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, makeLParam(400, 400));
    measure("drag", window, frames, [&](int k) {
        postMessage(window, WM_MOUSEMOVE, MK_LBUTTON, makeLParam(400 + 3 * (k + 1), 400 + (k & 1)));
    });
    postMessage(window, WM_LBUTTONUP, 0, makeLParam(400, 400));
    finish(window);
    measure("after release", window, frames, [&](int) { postMessage(window, WM_PAINT, 0, 0); });
    KvClose();
    return 0;
}
