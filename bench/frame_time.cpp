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

#include "api/kvlib_app.h"
#include "kvlib/kvlib.h"
#include "platform/platform.h"

namespace {

using kv::platform::WindowHandle;

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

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

void setField(int n) {
    std::vector<double> x(n), y(n), z(static_cast<size_t>(n) * n);
    std::vector<int> mask(z.size(), 1);
    for (int i = 0; i < n; ++i) x[i] = y[i] = i;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double u = double(i) / n, v = double(j) / n;
            z[size_t(j) * n + i] = 100 * std::sin(3.1 * u) * std::cos(2.3 * v) +
                                   30 * std::exp(-((u - .7) * (u - .7) + (v - .3) * (v - .3)) * 18);
            if ((i * 7 + j * 13) % 997 == 0) mask[size_t(j) * n + i] = 0;
        }
    KvSetGrid(n, n, x.data(), y.data(), z.data(), mask.data());
}

template <class Step>
void measure(const char* what, WindowHandle window, int frames, Step step) {
    step(-1);  // warm-up
    finish(window);
    const double c0 = cpuSeconds(), w0 = wallSeconds();
    for (int k = 0; k < frames; ++k) {
        step(k);
        finish(window);
    }
    const double c1 = cpuSeconds(), w1 = wallSeconds();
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
    kv::OpenGL3DOdivaView* view = kv::theApp().useCurrent();
    const WindowHandle window = view ? view->window() : 0;
    if (view) view->dropUser();
    setField(n);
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
