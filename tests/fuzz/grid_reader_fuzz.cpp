// grid_reader_fuzz.cpp - the grid text file reader on arbitrary bytes, and the surface mesher on
// every small grid it accepts.
// Checks: a load either fails with a reason and no grid, or gives a grid whose ring is blank,
// whose valid nodes are finite and inside the value range, and which either is refused by the
// view's scene box with a reason or meshes, under the view's mapping, into whole triangles of
// finite vertices inside the scene box.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/error.h"
#include "field/field_grid.h"
#include "field/grid_file.h"
#include "field/partline.h"
#include "fuzz_file.h"
#include "scene/gdrawable.h"
#include "scene/scene_box.h"
#include "scene/surface_mesher.h"

namespace {

// Grids up to this many padded nodes are meshed; larger ones would only slow the run down.
constexpr int kMeshNodeLimit = 64 * 64;

void checkGrid(const kv::FieldGrid& g) {
    if (g.nxp() < 3 || g.nyp() < 3 || g.nodeCount() != g.nxp() * g.nyp()) kvfuzz::fail("grid size");
    const kv::GridValueRange range = g.ValueRange();
    for (int j = 0; j < g.nyp(); ++j) {
        for (int i = 0; i < g.nxp(); ++i) {
            const int m = g.mask()[g.NodeIndex(i, j)];
            const bool ring = i == 0 || j == 0 || i == g.nxp() - 1 || j == g.nyp() - 1;
            if (m < 0 || m > 2 || (ring && m != 0)) kvfuzz::fail("mask entry");
            if (!m) continue;
            const double v = g.values()[g.NodeIndex(i, j)];
            if (!std::isfinite(v) || v < range.min || v > range.max) kvfuzz::fail("node value");
        }
    }
    for (int i = 0; i < g.nxp(); ++i)
        if (!std::isfinite(g.x()[i])) kvfuzz::fail("x coordinate");
    for (int j = 0; j < g.nyp(); ++j)
        if (!std::isfinite(g.y()[j])) kvfuzz::fail("y coordinate");
}

void meshGrid(kv::FieldGrid& g) {
    g.autoLevels();
    const kv::ColorScale& scale = g.colorScale();
    if (scale.colorsCount() < 1 || scale.colorsCount() > kv::ColorScale::kMaxColorsCount)
        kvfuzz::fail("colour count");
    // The view's own box and mapping: a grid it would refuse to show is not meshed.
    kv::SceneBox box;
    kv::clearLastError();
    if (!kv::gridSceneBox(g.Extents(), g.ValueRange(), &box)) {
        if (!*kv::lastError()) kvfuzz::fail("a refused box left no reason");
        return;
    }
    kv::SurfaceMeshInput in;
    in.nx = g.Size().nx;
    in.ny = g.Size().ny;
    in.nxp = g.nxp();
    in.x = g.x();
    in.y = g.y();
    in.values = g.values();
    in.mask = g.mask();
    in.bandCount = scale.colorsCount();
    in.levels = scale.levels();
    in.colors = scale.colors();
    in.map = kv::automaticMapping(box);
    in.vertexBudget = 4 << 20;
    kv::GDrawable surface;
    surface.kind = kv::kDrawableTriangles;
    kv::PartLineList contours;
    if (!kv::buildSurface(in, surface, &contours)) return;  // over budget: a clean refusal
    const int vertices = surface.vertexCount();
    if (3LL * vertices > surface.vertexCapacity()) kvfuzz::fail("vertex array");
    // Under the automatic mapping the grid lands in a box of side 1 (x and y from 0 toward
    // either side, z above its bottom); a vertex far outside it was mapped wrongly, even
    // when it is finite.
    for (int k = 0; k < 3 * vertices; ++k) {
        if (!std::isfinite(surface.vertices()[k])) kvfuzz::fail("vertex not finite");
        if (std::fabs(surface.vertices()[k]) > 2.0f) kvfuzz::fail("vertex outside the scene box");
    }
    for (int k = 0; k < surface.indexCount(); ++k)
        if (surface.indices()[k] < 0 || surface.indices()[k] >= vertices) kvfuzz::fail("index out of range");
    if (surface.indexCount() % 3 != 0) kvfuzz::fail("partial triangle");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = kvfuzz::writeScratch(data, size);
    if (!path) return 0;
    kv::clearLastError();
    std::unique_ptr<kv::FieldGrid> grid;
    const kv::LoadResult result = kv::loadGridFile(path, &grid);
    if (result != kv::LoadResult::Ok) {
        if (grid) kvfuzz::fail("a failed load handed out a grid");
        if (!*kv::lastError()) kvfuzz::fail("a failed load left no reason");
        return 0;
    }
    if (!grid) kvfuzz::fail("a load reported Ok without a grid");
    checkGrid(*grid);
    if (grid->nodeCount() <= kMeshNodeLimit) meshGrid(*grid);
    return 0;
}
