// bench_view.h - what the view benchmarks share: the generated smooth field, the headless
// view's window and the process's CPU time. Header only, so scripts/bench-kvview.sh can build
// frame_time.cpp against an older tree as well.
#pragma once

#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "api/kvlib_app.h"
#include "kvlib/kvlib.h"
#include "platform/platform.h"

namespace kvbench {

// An n x n smooth field over [0, n-1]^2: a wave with a bump; with holes, one node in 997 is
// blank.
inline void setField(int n, bool holes = true) {
    std::vector<double> x(n), y(n), z(static_cast<size_t>(n) * n);
    std::vector<int> mask(z.size(), 1);
    for (int i = 0; i < n; ++i) x[i] = y[i] = i;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double u = double(i) / n, v = double(j) / n;
            z[size_t(j) * n + i] = 100 * std::sin(3.1 * u) * std::cos(2.3 * v) +
                                   30 * std::exp(-((u - .7) * (u - .7) + (v - .3) * (v - .3)) * 18);
            if (holes && (i * 7 + j * 13) % 997 == 0) mask[size_t(j) * n + i] = 0;
        }
    KvSetGrid(n, n, x.data(), y.data(), z.data(), holes ? mask.data() : nullptr);
}

// The current view's window (0 without one).
inline kv::platform::WindowHandle currentWindow() {
    kv::OpenGL3DOdivaView* v = kv::theApp().useCurrent();
    const auto w = v ? v->window() : 0;
    if (v) v->dropUser();
    return w;
}

// CPU seconds of the whole process (every thread, llvmpipe's included) so far.
inline double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

}  // namespace kvbench
