// mesh_fixture.h - small padded grids for the mesher tests, padded the way the field grid
// pads its data (a ring of blank nodes repeating the outer spacings).
#pragma once

#include <cmath>
#include <vector>

#include "common/color.h"
#include "common/gtarray.h"
#include "field/partline.h"
#include "scene/gdrawable.h"
#include "scene/surface_mesher.h"

namespace kvtest {

struct TestGrid {
    int nx = 0, ny = 0;
    std::vector<double> x, y, values;
    std::vector<int> mask;
    std::vector<double> levels;
    std::vector<kv::Color> colors;

    // zin in row order: element j * nx + i is column i, row j.
    TestGrid(const std::vector<double>& xin, const std::vector<double>& yin, const std::vector<double>& zin)
        : nx(static_cast<int>(xin.size())), ny(static_cast<int>(yin.size())) {
        x = pad(xin);
        y = pad(yin);
        const size_t nodes = static_cast<size_t>(nx + 2) * (ny + 2);
        values.assign(nodes, -1e20);
        mask.assign(nodes, 0);
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                values[index(i, j)] = zin[static_cast<size_t>(j) * nx + i];
                mask[index(i, j)] = 1;
            }
    }

    // A unit-spaced grid of nx x ny nodes with value f(i, j).
    template <class F>
    static TestGrid make(int nx, int ny, F f) {
        std::vector<double> xin(nx), yin(ny), z(static_cast<size_t>(nx) * ny);
        for (int i = 0; i < nx; ++i) xin[i] = i;
        for (int j = 0; j < ny; ++j) yin[j] = j;
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) z[static_cast<size_t>(j) * nx + i] = f(i, j);
        return TestGrid(xin, yin, z);
    }

    size_t index(int i, int j) const { return static_cast<size_t>(i + 1) + static_cast<size_t>(j + 1) * (nx + 2); }
    void blank(int i, int j) { mask[index(i, j)] = 0; }

    // Levels with one distinct colour per band.
    void setLevels(const std::vector<double>& l) {
        levels = l;
        colors.clear();
        for (size_t k = 0; k + 1 < l.size(); ++k)
            colors.push_back(bandColor(static_cast<int>(k)));
    }
    static kv::Color bandColor(int k) { return kv::packColor(10 + 20 * k, 200 - 15 * k, 3 * k + 1); }

    kv::SurfaceMeshInput input() const {
        kv::SurfaceMeshInput in;
        in.nx = nx;
        in.ny = ny;
        in.nxp = nx + 2;
        in.x = x.data();
        in.y = y.data();
        in.values = values.data();
        in.mask = mask.data();
        in.bandCount = levels.empty() ? 0 : static_cast<int>(levels.size()) - 1;
        in.levels = levels.data();
        in.colors = colors.data();
        return in;  // identity mapping: scene units are data units
    }

private:
    static std::vector<double> pad(const std::vector<double>& in) {
        const size_t n = in.size();
        std::vector<double> out(n + 2);
        if (n == 0) return out;
        const double first = n >= 2 ? in[1] - in[0] : 0.0;
        const double last = n >= 2 ? in[n - 1] - in[n - 2] : 0.0;
        out[0] = in[0] - first;
        for (size_t i = 0; i < n; ++i) out[i + 1] = in[i];
        out[n + 1] = in[n - 1] + last;
        return out;
    }
};

// A surface drawable and a contour list, filled by one build.
struct MeshResult {
    kv::GDrawable surface;
    kv::PartLineList lines;
    bool ok = false;

    MeshResult() { surface.kind = kv::kDrawableTriangles; }
    explicit MeshResult(const kv::SurfaceMeshInput& in) : MeshResult() { ok = kv::buildSurface(in, surface, &lines); }

    int vertices() const { return surface.vertexCount(); }
    int triangles() const { return surface.indexCount() / 3; }
    const float* vertex(int v) const { return surface.vertices() + 3 * v; }
    const float* normal(int v) const { return surface.normals() + 3 * v; }
    // The vertex colour packed back into 0x00BBGGRR.
    kv::Color color(int v) const {
        const float* c = surface.colors() + 3 * v;
        auto byte = [](float f) { return static_cast<int>(std::lround(f * 255.0f)); };
        return kv::packColor(byte(c[0]), byte(c[1]), byte(c[2]));
    }
};

}  // namespace kvtest
