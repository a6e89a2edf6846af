// surface_mesher.h - cuts each grid cell into the colour bands of a level list, appends the
// pieces as coloured, smoothly lit triangles to the "Surface" drawable, and records where
// the cell edges cross the band bounds as contour segments. Plain memory work, no GL.
//
// Each grid node and each crossing of a level with a cell edge becomes one vertex per
// colour: the pieces of one band in neighbouring cells index the same vertices. A vertex's
// normal is the normalised sum of the normals of every piece, of any band, that meets at
// its point.
#pragma once

#include <cstdint>
#include <limits>

#include "common/color.h"
#include "common/gtarray.h"
#include "field/partline.h"
#include "scene/gdrawable.h"

namespace kv {

// Data units to scene units: x and y scaled, z stretched about cz then scaled with the x
// scale (the z axis has no scale of its own). zPivot is the height of cz over the scene's
// bottom in stretched units; every term stays relative, so huge values keep their precision.
// The mapping is worked in doubles and only its result made a float: a result past the float
// range (a host's stretch of 1e300) is held at the largest float, and one that is not a number
// (such a stretch times a zero scale) at the lowest, so no vertex is ever infinite or NaN.
struct SceneMapping {
    double xmin = 0.0, ymin = 0.0;
    double xScale = 1.0, yScale = 1.0;
    double cz = 0.0, zStretch = 1.0, zPivot = 0.0;

    float mapX(double x) const { return toScene((x - xmin) * xScale); }
    float mapY(double y) const { return toScene((y - ymin) * yScale); }
    float mapZ(double z) const { return toScene(((z - cz) * zStretch + zPivot) * xScale); }

    // Two compares without a branch (NaN fails the first and takes the lowest float).
    static float toScene(double v) {
        constexpr double kLargest = std::numeric_limits<float>::max();
        const double low = -kLargest < v ? v : -kLargest;
        return static_cast<float>(low < kLargest ? low : kLargest);
    }
};

// What the mesher reads: the padded grid and the colour levels, as plain arrays.
struct SurfaceMeshInput {
    int nx = 0, ny = 0;  // real (unpadded) node counts
    int nxp = 0;         // nx + 2
    // Padded arrays: nx + 2 x coordinates, ny + 2 y coordinates, (nx + 2) * (ny + 2) values
    // and mask entries; node (i, j) at index i + j * nxp. Real node (i, j) sits at padded
    // (i + 1, j + 1). The ring of blank nodes (mask 0) keeps the neighbour reads of the last
    // real column and row inside the arrays, and those cells yield nothing. A node is valid
    // when its mask is not 0 and its value is finite.
    const double* x = nullptr;
    const double* y = nullptr;
    const double* values = nullptr;
    const int* mask = nullptr;

    // Band k spans levels[k] .. levels[k + 1], bounds included; a band whose upper level
    // lies below its lower one (levels spread over a reversed range) holds nothing.
    int bandCount = 0;
    const double* levels = nullptr;  // bandCount + 1 values
    const Color* colors = nullptr;   // bandCount colours, 0x00BBGGRR

    // Cell window in real cell indices, bounds included.
    int firstColumn = 0, lastColumn = 0x7fffffff;
    int firstRow = 0, lastRow = 0x7fffffff;
    // Level window, -1 for no limit. Quads compare it with the one-based band number,
    // triangles with the zero-based one.
    int firstLevel = -1, lastLevel = -1;
    bool contoursWanted = true;
    SceneMapping map;

    // Vertices the surface may hold; 0 takes a share of the machine's memory, so a grid
    // cut into very many bands fails cleanly instead of exhausting the memory.
    long long vertexBudget = 0;

    // Test hook: the plain walk (every band of every cell) instead of the band shortcuts.
    // The output is the same either way.
    bool exhaustiveWalk = false;
    // Test hook: every piece gets vertices of its own carrying its flat normal, unsmoothed.
    // The triangles are the same as with shared vertices; tests compare the two.
    bool separateVertices = false;
};

// A point in data units; z is the value, which is also the height.
struct MeshPoint {
    double x, y, z;
};

// The point on P-Q where the value equals the level, linear along the segment; P itself
// when the two values are too close to tell apart. The height of an interpolated point is
// the level itself, so points on one level compare equal however they were reached.
MeshPoint crossingPoint(const MeshPoint& p, const MeshPoint& q, double level);

// The colour of value v: the band of the first inner level above v, the last band when
// none is. bandCount must be at least 1.
Color colorOfValue(const double* levels, const Color* colors, int bandCount, double v);

// The contour segments of one band in one cell from its crossing points, in the order the
// band's pieces met them: 2 points give one segment; 4 points pair by equal heights
// (|zi - zj| < 1e-12); any other count (a cell crossed twice by the band) gives none.
// False when the list cannot grow.
bool appendCellSegments(const MeshPoint* points, int count, PartLineList& contours);

// Appends one convex polygon (m >= 3 points, data units) as a fan of m - 2 triangles, each
// vertex with the polygon's normal and colour. False, and nothing appended, when there is
// no room (or m < 3).
bool addPolygon(GDrawable& drawable, const MeshPoint* points, int m, Color color, const SceneMapping& map);

// Clears the contour list (when given), meshes every cell of the cell window into
// `surface` (kind kDrawableTriangles; appended to what it holds) and, when contours are
// wanted, appends the contour segments. False with a reason when the input is malformed,
// the drawable cannot grow or the mesh would pass its vertex budget; the drawable then
// holds whole polygons only.
bool buildSurface(const SurfaceMeshInput& in, GDrawable& surface, PartLineList* contours);

// First growth step of the surface arrays, in floats and ints: 4 per cell, room for the
// one or so vertex per cell of a smooth field in a few bands and for a good part of its
// indices (the arrays double past it); 1,000,000 without a grid; capped so the step stays
// far inside int.
int surfaceGrowthStep(int nx, int ny);

// The "Surface" layer: creates or replaces the drawable of that name (kind 12, lit, fill
// from the view's flag, growth steps from the grid), meshes `grid` when given (null when
// the view has no grid, no values or no colour bar yet; the contour list is then only
// cleared), trims it and marks it for compiling. Null when the drawable cannot be created;
// *meshed (when given) tells whether the whole mesh was built.
GDrawable* buildSurfaceLayer(GDrawables& drawables, const SurfaceMeshInput* grid, int fill,
                             PartLineList& contours, bool* meshed = nullptr);

// The node step of the coarse surface drawn while the view moves: 0 when a surface of
// `triangles` triangles fits the budget (no coarse surface), else the smallest step k >= 2
// whose coarse mesh, about triangles / k^2, fits it.
int coarseSurfaceStep(long long triangles, long long budget);

// The coarse surface: every k-th node of `grid` in each direction (the last row and column
// always kept, so it spans the same box), meshed in the same bands, colours, windows and
// mapping, without contours. `out` is emptied first and keeps its GL objects; it takes the
// full surface's drawing attributes when drawn. False with a reason as buildSurface.
bool buildCoarseSurface(const SurfaceMeshInput& grid, int step, GDrawable& out);

}  // namespace kv
