// mesh_bench.cpp - surface mesher and display-list compile timings on generated grids.
// Smooth fields with a few blank nodes at 500^2, 1000^2 and 2000^2 nodes, cut into ~12
// round-number bands (like the automatic levels) or into 1000 even bands. Counters: the
// mesh size, the output's memory and the process's peak resident size (run one case per
// process, with --benchmark_filter, for a per-case peak). The compile cases need a
// headless GL context (Mesa's surfaceless EGL platform) and skip themselves without one.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/kvmath.h"
#include "scene/gdrawable.h"
#include "scene/surface_mesher.h"

namespace {

// The grid is padded by one node on every side (nxp = nx + 2 columns and rows), and the padding
// ring is blank, so x and y hold nx + 2 coordinates and values and mask hold (nx + 2)^2 entries.
struct Field {
    int nx = 0, ny = 0;
    std::vector<double> x, y, values;
    std::vector<int> mask;
    std::vector<double> levels;
    std::vector<kv::Color> colors;
    double lo = 0, hi = 0;

    // Only points into the field's vectors, so the field must outlive the input and any mesh build
    // that reads it.
    kv::SurfaceMeshInput input() const {
        kv::SurfaceMeshInput in;
        in.nx = nx;
        in.ny = ny;
        in.nxp = nx + 2;
        in.x = x.data();
        in.y = y.data();
        in.values = values.data();
        in.mask = mask.data();
        // levels holds one more entry than there are bands: 13 levels make 12 bands.
        in.bandCount = static_cast<int>(levels.size()) - 1;
        in.levels = levels.data();
        in.colors = colors.data();
        // s is one over the padded x extent: for n = 500 the step is 1000 / 499, about 2.004, so s
        // is 1 / 1004.0.
        const double s = 1.0 / (x[nx + 1] - x[0]);
        in.map = {x[0], y[0], s, s, (lo + hi) / 2, 0.3 / (s * (hi - lo)), lo};
        return in;
    }
};

// A smooth field over [0, 1000]^2: two hills, a valley and a tilt, about 0 .. 1000 in
// value; a round hole and a scatter of single blank nodes.
Field makeField(int n, int bands) {
    // The padding nodes keep value -1e20 and mask 0; only nodes 1..n in each direction get data.
    Field f;
    f.nx = f.ny = n;
    const int nxp = n + 2;
    f.x.resize(nxp);
    f.y.resize(nxp);
    const double step = 1000.0 / (n - 1);
    // Index 1 lands on 0 and index n on 1000, so the padding nodes sit one step outside the range.
    for (int i = 0; i < nxp; ++i) f.x[i] = f.y[i] = (i - 1) * step;
    f.values.assign(static_cast<size_t>(nxp) * nxp, -1e20);
    f.mask.assign(static_cast<size_t>(nxp) * nxp, 0);
    // lo and hi track only nodes with data, so blank nodes never widen the value range.
    f.lo = 1e300, f.hi = -1e300;
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            const double u = f.x[i] / 1000, v = f.y[j] / 1000;
            const double z = 500 + 250 * std::sin(6.0 * u) * std::cos(5.0 * v) +
                             300 * std::exp(-((u - 0.3) * (u - 0.3) + (v - 0.7) * (v - 0.7)) * 20) + 120 * u - 90 * v;
            const size_t k = static_cast<size_t>(i) + static_cast<size_t>(j) * nxp;
            f.values[k] = z;
            // A disc of radius sqrt(0.003), about 0.055 in unit coordinates, around (0.7, 0.25).
            const bool hole = (u - 0.7) * (u - 0.7) + (v - 0.25) * (v - 0.25) < 0.003;
            // About one node in 997 becomes a single blank, spread by the two multipliers rather
            // than along a line.
            const bool speck = ((i * 7919u) ^ (j * 104729u)) % 997u == 0;
            f.mask[k] = hole || speck ? 0 : 1;
            if (f.mask[k]) f.lo = std::min(f.lo, z), f.hi = std::max(f.hi, z);
        }
    if (bands <= 0) {
        // Round-number levels as the automatic colour levels choose them (9 to 15 steps).
        const double diff = f.hi - f.lo;
        // start is taken from the interval lo - 10% .. lo + 2.5% of the range.
        const double start = kv::NiceNumber(f.lo - 0.1 * diff, f.lo + 0.025 * diff);
        const double span = f.hi - start;
        const double stepL = kv::NiceNumber(span / 15, span / 9);
        // When start lies above lo, lo is put first so that the lowest band still begins at the
        // field's minimum.
        if (start > f.lo) f.levels.push_back(f.lo);
        for (double p = start; p < f.hi; p += stepL) f.levels.push_back(p);
        // The loop stops below hi, so hi closes the last band.
        f.levels.push_back(f.hi);
    } else {
        // bands + 1 levels: bands = 1000 gives 1001 levels from lo to hi.
        for (int k = 0; k <= bands; ++k) f.levels.push_back(f.lo + (f.hi - f.lo) * k / bands);
    }
    const int count = static_cast<int>(f.levels.size()) - 1;
    for (int k = 0; k < count; ++k) {
        // t runs from 0 to 1 across the bands, taking green from 255 to 125; a single band gets t
        // = 0.
        const double t = count > 1 ? double(k) / (count - 1) : 0;
        f.colors.push_back(kv::packColor(255, static_cast<int>(255 - 130 * t), 0));
    }
    return f;
}

double peakRssMB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // getrusage gives ru_maxrss in kilobytes on Linux, so dividing by 1024 gives MB.
    return u.ru_maxrss / 1024.0;
}

double heldMB(const kv::GDrawable& d, const kv::PartLineList& lines) {
    // Counts capacities rather than used sizes, so over-allocation shows in the figure: three
    // floats per vertex slot and one int per index slot.
    const double arrays = 3.0 * d.vertexCapacity() * sizeof(float) + d.indexCapacity() * sizeof(int);
    const double segments = static_cast<double>(lines.bytes());
    return (arrays + segments) / (1024.0 * 1024.0);
}

// Owns the drawable list and the segment list; surface is a non-owning pointer that
// buildSurfaceLayer returns for that list.
struct Built {
    std::unique_ptr<kv::GDrawables> list;
    std::unique_ptr<kv::PartLineList> lines;
    kv::GDrawable* surface = nullptr;
};

Built build(const Field& f) {
    Built b;
    b.list = std::make_unique<kv::GDrawables>();
    b.lines = std::make_unique<kv::PartLineList>();
    const kv::SurfaceMeshInput in = f.input();
    b.surface = kv::buildSurfaceLayer(*b.list, &in, 1, *b.lines);
    return b;
}

// The fields are cached by (nodes, bands) for the whole process, so each is built once; unique_ptr
// keeps returned references valid while the vectors grow.
const Field& field(int n, int bands) {
    static std::vector<std::unique_ptr<Field>> cache;
    static std::vector<std::pair<int, int>> keys;
    for (size_t k = 0; k < keys.size(); ++k)
        if (keys[k] == std::make_pair(n, bands)) return *cache[k];
    cache.push_back(std::make_unique<Field>(makeField(n, bands)));
    keys.emplace_back(n, bands);
    return *cache.back();
}

void BM_BuildSurface(benchmark::State& state) {
    const Field& f = field(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Built b;
    for (auto _ : state) {
        state.PauseTiming();
        // Assigning an empty Built frees the previous mesh here; otherwise the move of build(f)
        // into b would free it inside the timed part.
        b = Built{};  // the previous mesh is freed outside the timing
        state.ResumeTiming();
        b = build(f);
        benchmark::DoNotOptimize(b.surface->vertices());
    }
    // The counters describe the mesh from the last iteration.
    state.counters["bands"] = static_cast<double>(f.levels.size() - 1);
    state.counters["vertices"] = b.surface->vertexCount();
    state.counters["triangles"] = b.surface->indexCount() / 3;
    state.counters["segments"] = b.lines->count();
    state.counters["heldMB"] = heldMB(*b.surface, *b.lines);
    state.counters["peakRssMB"] = peakRssMB();
}

// ---- display-list compile ---------------------------------------------------------------

struct GLContext {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    bool ok = false;

    // ok stays false if any step fails; BM_CompileSurface then skips every case.
    GLContext() {
        auto getDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getDisplay) return;
        display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API))
            return;
        const EGLint attribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                  EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 24,
                                  EGL_NONE};
        EGLConfig config;
        EGLint count = 0;
        if (!eglChooseConfig(display, attribs, &config, 1, &count) || count < 1) return;
        // A 256 x 256 pbuffer is enough to make the context current; nothing is drawn into it.
        const EGLint size[] = {EGL_WIDTH, 256, EGL_HEIGHT, 256, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, size);
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
        ok = surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT &&
             eglMakeCurrent(display, surface, surface, context) == EGL_TRUE;
    }
    ~GLContext() {
        if (display == EGL_NO_DISPLAY) return;
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    }
};

void BM_CompileSurface(benchmark::State& state) {
    // Static, so one context is made on first use and shared by every compile case.
    static GLContext gl;
    if (!gl.ok) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const Field& f = field(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Built b = build(f);
    for (auto _ : state) {
        b.surface->compile();
        // glFinish keeps the driver's queued work inside the timed iteration.
        glFinish();
    }
    // Frees the compiled lists while the context is still current.
    b.list->releaseLists();
    state.counters["triangles"] = b.surface->indexCount() / 3;
    state.counters["drawCalls"] = kv::triangleDrawCallCount(b.surface->indexCount());
    state.counters["peakRssMB"] = peakRssMB();
}

// Six cases: 500, 1000 and 2000 nodes, each with automatic levels (bands 0) and with 1000 even
// bands.
void meshArgs(benchmark::internal::Benchmark* b) {
    for (int n : {500, 1000, 2000})
        for (int bands : {0, 1000}) b->Args({n, bands});
    b->ArgNames({"nodes", "bands"});
}

}  // namespace

BENCHMARK(BM_BuildSurface)->Apply(meshArgs)->Unit(benchmark::kMillisecond);
// Two iterations only, since each one compiles the whole surface again.
BENCHMARK(BM_CompileSurface)->Apply(meshArgs)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
