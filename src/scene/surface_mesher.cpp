// surface_mesher.cpp - band clipping of grid cells and triangles, polygon emission into the
// surface drawable, normal smoothing between neighbouring cells, and the contour segments
// found on the way.
#include "scene/surface_mesher.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <unistd.h>

#include "common/error.h"

namespace kv {

namespace {

constexpr double kCrossingTolerance = 1e-20;   // values closer than this give the first point
constexpr double kSameHeight = 1e-12;          // contour points at one level
constexpr double kOnSegmentTolerance = 1e-11;  // determinant of the saddle's point test
constexpr double kDegenerateNormal = 1e-20;
constexpr double kSmoothedSum = 1e-15;
constexpr int kMaxCellCrossings = 10;  // a quad records at most 8 (two strips)
constexpr int kMaxPiecePoints = 12;    // 4 corners + 8 crossings bounds every piece
// Every colour scale stays far below this; it bounds the work a cell can cause.
constexpr int kMaxBands = 65536;
constexpr long long kMaxSurfaceGrowth = 1LL << 27;  // floats (or ints) per growth step
// Bytes a mesh vertex costs with its share of indices and contour segments (noise cut
// into many bands gives close to one segment per two vertices).
constexpr long long kBytesPerVertex = 96;

// Vertices a surface may hold when the caller sets no budget: a third of the physical
// memory, and never more than the int counts of the drawable can address.
long long defaultVertexBudget() {
    const long long pages = sysconf(_SC_PHYS_PAGES);
    const long long pageSize = sysconf(_SC_PAGESIZE);
    const long long intLimit = INT_MAX / 3;
    if (pages <= 0 || pageSize <= 0) return intLimit;
    return std::min(intLimit, pages / 3 * pageSize / kBytesPerVertex);
}

struct Rgb {
    float c[3];
};

Rgb rgbOf(Color color) {
    Rgb out;
    colorToFloats(color, out.c);
    return out;
}

// Fan of m - 2 triangles with one normal and one colour; nothing appended on failure.
bool appendPolygon(GDrawable& d, const MeshPoint* pts, int m, const Rgb& rgb, const SceneMapping& map) {
    if (m < 3) return false;
    const int first = d.vertexCount();
    const int indexFirst = d.indexCount();
    const int indexMore = 3 * (m - 2);
    if (!d.fitsVertices(m) || !d.normals() || !d.colors()) {
        if (!d.growVertices(m) || !d.normals() || !d.colors()) return false;
    }
    if (!d.fitsIndices(indexMore) && !d.growIndices(indexMore)) return false;
    float* v = d.vertices() + 3 * static_cast<size_t>(first);
    float* n = d.normals() + 3 * static_cast<size_t>(first);
    float* c = d.colors() + 3 * static_cast<size_t>(first);
    int* idx = d.indices() + indexFirst;
    // The first three vertices stay in registers for the normal.
    float f[9];
    for (int t = 0; t < m; ++t) {
        const float x = map.mapX(pts[t].x), y = map.mapY(pts[t].y), z = map.mapZ(pts[t].z);
        v[3 * t] = x, v[3 * t + 1] = y, v[3 * t + 2] = z;
        if (t < 3) f[3 * t] = x, f[3 * t + 1] = y, f[3 * t + 2] = z;
    }
    const double e1[3] = {double(f[3]) - f[0], double(f[4]) - f[1], double(f[5]) - f[2]};
    const double e2[3] = {double(f[6]) - f[0], double(f[7]) - f[1], double(f[8]) - f[2]};
    double nx = e1[1] * e2[2] - e1[2] * e2[1];
    double ny = e1[2] * e2[0] - e1[0] * e2[2];
    double nz = e1[0] * e2[1] - e1[1] * e2[0];
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len <= kDegenerateNormal) {
        nx = 0.0, ny = 0.0, nz = 1.0;
    } else {
        const double inv = 1.0 / len;
        nx *= inv, ny *= inv, nz *= inv;
    }
    const float fn[3] = {static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz)};
    for (int t = 0; t < m; ++t) {
        n[3 * t] = fn[0], n[3 * t + 1] = fn[1], n[3 * t + 2] = fn[2];
        c[3 * t] = rgb.c[0], c[3 * t + 1] = rgb.c[1], c[3 * t + 2] = rgb.c[2];
    }
    for (int t = 2; t < m; ++t) {
        *idx++ = first;
        *idx++ = first + t - 1;
        *idx++ = first + t;
    }
    d.setVertexCount(first + m);
    d.setIndexCount(indexFirst + indexMore);
    return true;
}

// P2 on the segment P0-P1 in x and y: the determinant within tolerance and P2 inside the
// segment's bounding box (so a point segment only holds its own point).
bool onSegment2D(const MeshPoint& p0, const MeshPoint& p1, const MeshPoint& p2) {
    const double det = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
    if (std::fabs(det) > kOnSegmentTolerance) return false;
    return p2.x >= std::min(p0.x, p1.x) && p2.x <= std::max(p0.x, p1.x) && p2.y >= std::min(p0.y, p1.y) &&
           p2.y <= std::max(p0.y, p1.y);
}

bool sameHeight(const MeshPoint& a, const MeshPoint& b) { return std::fabs(a.z - b.z) < kSameHeight; }

// One band [lo, hi] that can hold something (lo <= hi), with its number in the level list.
struct Band {
    double lo, hi;
    int number;  // zero-based
};

// A two-bit filter of a cell's position keys: a key it cannot hold is surely absent.
struct KeySet {
    uint64_t lo = 0, hi = 0;
    void add(uint32_t key) {
        lo |= 1ull << (key & 63);
        hi |= 1ull << ((key >> 6) & 63);
    }
    bool mayHold(uint32_t key) const { return (lo >> (key & 63) & 1) && (hi >> ((key >> 6) & 63) & 1); }
    static KeySet everything() { return {~0ull, ~0ull}; }
};

class Mesher {
public:
    Mesher(const SurfaceMeshInput& in, GDrawable& out, PartLineList* contours)
        : in_(in), out_(out), contours_(contours) {}

    bool run();

private:
    bool validate() const;
    bool prepareBands();
    void meshCell(int i, int j);
    void meshQuad(const MeshPoint c[4]);
    void clipQuadBand(const MeshPoint c[4], double a, double b, const Rgb& rgb);
    void meshTriangle(const MeshPoint& p, const MeshPoint& q, const MeshPoint& r);
    void clipTriangleBand(const MeshPoint t[3], double a, double b, const Rgb& rgb);
    // Normal smoothing of the cell's vertices [own0, own1) with its own later vertices,
    // the cell below (previous row) and the cell to the left, by exact position.
    bool smoothCell(int own0, int own1, int up0, int up1, KeySet up, int left0, int left1, KeySet left);
    // Position keys of the vertices [first, end), and the set of them.
    bool addKeys(int first, int end, KeySet* set);
    void dropKeysBefore(int vertex);
    // The same merges for cells with many vertices, through sorted keys, so a cell costs
    // n log n instead of n squared.
    bool smoothLargeCell(int own0, int own1, int up0, int up1, int left0, int left1);

    // The range of bands worth visiting for values in [vmin, vmax]: bands before `first`
    // lie wholly below vmin, and the walk stops at the first band whose lower level is
    // above vmax. Such bands would yield nothing, so skipping them changes no output.
    int firstBand(double vmin) const;
    bool pastBand(const Band& band, double vmax) const { return sortedBands_ && band.lo > vmax; }

    // Edge P -> Q of a piece: its crossings of a and b in the order met, added to the
    // piece and recorded.
    void edgeCrossings(const MeshPoint& p, const MeshPoint& q, double a, double b);
    void addPoint(const MeshPoint& p) {
        if (pieceCount_ < kMaxPiecePoints) piece_[pieceCount_++] = p;
    }
    void record(const MeshPoint& p) {
        if (crossCount_ < kMaxCellCrossings) cross_[crossCount_++] = p;
    }
    void flushPiece(const Rgb& rgb);
    void pairCellCrossings();
    void addSegment(const MeshPoint& p, const MeshPoint& q);
    void fail(const char* why) {
        if (!failed_) setLastError("Surface: %s", why);
        failed_ = true;
    }

    const SurfaceMeshInput& in_;
    GDrawable& out_;
    PartLineList* contours_;
    bool failed_ = false;

    std::unique_ptr<Band[]> bands_;       // bands that can hold something, in level order
    std::unique_ptr<double[]> bandHi_;    // their upper levels, for the binary search
    std::unique_ptr<Rgb[]> quadRgb_;      // per band number: colors[k]
    std::unique_ptr<Rgb[]> triangleRgb_;  // per band number: colour of the band's middle value
    int bandsUsed_ = 0;
    bool sortedBands_ = false;
    long long vertexBudget_ = 0;
    // Position keys of the vertices of the previous and the current row, from keyBase_.
    std::unique_ptr<uint32_t[]> keys_;
    size_t keyCapacity_ = 0;
    int keyBase_ = 0;
    std::unique_ptr<uint64_t[]> sorted_;  // (key, vertex) pairs of a large cell's ranges
    size_t sortedCapacity_ = 0;

    // Work area of the current cell and band.
    MeshPoint cross_[kMaxCellCrossings];
    int crossCount_ = 0;
    MeshPoint piece_[kMaxPiecePoints];
    int pieceCount_ = 0;
};

bool Mesher::validate() const {
    const SurfaceMeshInput& g = in_;
    if (out_.kind != kDrawableTriangles) return false;
    if (g.nx < 0 || g.ny < 0 || g.bandCount < 0) return false;
    if (g.nx == 0 || g.ny == 0) return true;  // no cells
    if (g.nx > INT_MAX - 2 || g.ny > INT_MAX - 2 || g.nxp != g.nx + 2) return false;
    if (static_cast<long long>(g.nxp) * (g.ny + 2) > PTRDIFF_MAX / static_cast<long long>(sizeof(double)))
        return false;
    if (!g.x || !g.y || !g.values || !g.mask) return false;
    if (g.bandCount > kMaxBands) return false;
    if (g.bandCount > 0 && (!g.levels || !g.colors)) return false;
    return true;
}

bool Mesher::prepareBands() {
    const int n = in_.bandCount;
    if (n == 0) return true;
    bands_.reset(new (std::nothrow) Band[n]);
    bandHi_.reset(new (std::nothrow) double[n]);
    quadRgb_.reset(new (std::nothrow) Rgb[n]);
    triangleRgb_.reset(new (std::nothrow) Rgb[n]);
    std::unique_ptr<double[]> innerMax(new (std::nothrow) double[n]);
    if (!bands_ || !bandHi_ || !quadRgb_ || !triangleRgb_ || !innerMax) return false;

    const double* L = in_.levels;
    // Colour of a value: colors[i - 1] for the first inner level L[i] (1 <= i < n) above
    // it. The running maximum of the inner levels is sorted and has its first value above
    // v at the same i, so a binary search finds it whatever the level order.
    double running = -HUGE_VAL;
    for (int i = 1; i < n; ++i) {
        if (L[i] > running) running = L[i];
        innerMax[i] = running;
    }
    auto colorOf = [&](double v) -> Color {
        if (n > 1 && !std::isnan(v)) {
            const double* hit = std::upper_bound(innerMax.get() + 1, innerMax.get() + n, v);
            if (hit != innerMax.get() + n) return in_.colors[hit - innerMax.get() - 1];
        }
        return in_.colors[n - 1];
    };

    // A band whose upper level lies below its lower one (a reversed range) or that has a
    // NaN level holds no value, and its strips would run outside the cell: it is skipped.
    sortedBands_ = !in_.exhaustiveWalk;
    for (int k = 0; k < n; ++k) {
        quadRgb_[k] = rgbOf(in_.colors[k]);
        triangleRgb_[k] = rgbOf(colorOf((L[k] + L[k + 1]) / 2));
        if (!(L[k] <= L[k + 1])) continue;
        if (bandsUsed_ > 0) {
            const Band& last = bands_[bandsUsed_ - 1];
            if (L[k] < last.lo || L[k + 1] < last.hi) sortedBands_ = false;
        }
        bands_[bandsUsed_] = {L[k], L[k + 1], k};
        bandHi_[bandsUsed_] = L[k + 1];
        ++bandsUsed_;
    }
    return true;
}

int Mesher::firstBand(double vmin) const {
    if (!sortedBands_) return 0;
    return static_cast<int>(std::lower_bound(bandHi_.get(), bandHi_.get() + bandsUsed_, vmin) - bandHi_.get());
}

bool Mesher::run() {
    if (contours_) contours_->clear();
    if (!validate()) {
        setLastError("Surface: malformed mesh input");
        return false;
    }
    const SurfaceMeshInput& g = in_;
    if (g.nx == 0 || g.ny == 0 || g.bandCount == 0) return true;
    if (!prepareBands()) {
        setLastError("Surface: cannot allocate the band tables: out of memory");
        return false;
    }
    vertexBudget_ = g.vertexBudget > 0 ? std::min<long long>(g.vertexBudget, INT_MAX / 3) : defaultVertexBudget();
    const int c0 = std::max(0, g.firstColumn), c1 = std::min(g.nx - 1, g.lastColumn);
    const int r0 = std::max(0, g.firstRow), r1 = std::min(g.ny - 1, g.lastRow);
    if (c0 > c1 || r0 > r1) return true;

    // Row index arrays: entry i + 1 is the vertex count after cell i of the row, entry 0
    // (and every entry of a cell left out) the count when the row started. Filling the
    // whole row first keeps the ranges of cells outside the window empty.
    const size_t columns = static_cast<size_t>(g.nx) + 1;
    std::unique_ptr<int[]> prev(new (std::nothrow) int[columns]());
    std::unique_ptr<int[]> cur(new (std::nothrow) int[columns]());
    std::unique_ptr<KeySet[]> prevMask(new (std::nothrow) KeySet[columns]());
    std::unique_ptr<KeySet[]> curMask(new (std::nothrow) KeySet[columns]());
    if (!prev || !cur || !prevMask || !curMask) {
        setLastError("Surface: cannot allocate the row index arrays: out of memory");
        return false;
    }
    int previousRowStart = out_.vertexCount();
    keyBase_ = previousRowStart;
    for (int j = r0; j <= r1; ++j) {
        const int rowStart = out_.vertexCount();
        dropKeysBefore(previousRowStart);
        previousRowStart = rowStart;
        std::fill(cur.get(), cur.get() + columns, rowStart);
        std::fill(curMask.get(), curMask.get() + columns, KeySet{});
        for (int i = c0; i <= c1; ++i) {
            const int before = out_.vertexCount();
            meshCell(i, j);
            if (failed_) return false;
            const int after = out_.vertexCount();
            cur[i + 1] = after;
            if (after == before) continue;
            if (!addKeys(before, after, &curMask[i])) {
                setLastError("Surface: cannot allocate the smoothing keys: out of memory");
                return false;
            }
            const bool left = i > 0;
            const KeySet up = g.exhaustiveWalk ? KeySet::everything() : prevMask[i];
            const KeySet leftSet = g.exhaustiveWalk ? KeySet::everything() : left ? curMask[i - 1] : KeySet{};
            if (!smoothCell(before, after, prev[i], prev[i + 1], up, left ? cur[i - 1] : 0, left ? cur[i] : 0,
                            leftSet)) {
                setLastError("Surface: cannot allocate the smoothing keys: out of memory");
                return false;
            }
        }
        std::swap(prev, cur);
        std::swap(prevMask, curMask);
    }
    return true;
}

void Mesher::meshCell(int i, int j) {
    const SurfaceMeshInput& g = in_;
    const size_t nxp = static_cast<size_t>(g.nxp);
    const size_t p = static_cast<size_t>(i) + 1 + (static_cast<size_t>(j) + 1) * nxp;
    const size_t node[4] = {p, p + 1, p + 1 + nxp, p + nxp};
    // A value that is not finite would turn every point interpolated from it into NaN:
    // such a node is left out like a blank one.
    bool valid[4];
    int validCount = 0;
    for (int k = 0; k < 4; ++k) {
        valid[k] = g.mask[node[k]] != 0 && std::isfinite(g.values[node[k]]);
        validCount += valid[k];
    }
    if (validCount < 3) return;
    const double x0 = g.x[i + 1], x1 = g.x[i + 2], y0 = g.y[j + 1], y1 = g.y[j + 2];
    const MeshPoint c[4] = {{x0, y0, g.values[node[0]]},
                            {x1, y0, g.values[node[1]]},
                            {x1, y1, g.values[node[2]]},
                            {x0, y1, g.values[node[3]]}};
    if (validCount == 4)
        meshQuad(c);
    else if (!valid[3])
        meshTriangle(c[0], c[1], c[2]);
    else if (!valid[1])
        meshTriangle(c[0], c[2], c[3]);
    else if (!valid[2])
        meshTriangle(c[0], c[1], c[3]);
    else
        meshTriangle(c[2], c[3], c[1]);
}

void Mesher::meshQuad(const MeshPoint c[4]) {
    const double vmin = std::min(std::min(c[0].z, c[1].z), std::min(c[2].z, c[3].z));
    const double vmax = std::max(std::max(c[0].z, c[1].z), std::max(c[2].z, c[3].z));
    for (int t = firstBand(vmin); t < bandsUsed_ && !failed_; ++t) {
        const Band& band = bands_[t];
        if (pastBand(band, vmax)) break;
        const int k = band.number + 1;  // quads count bands from 1
        if (in_.firstLevel != -1 && k < in_.firstLevel) continue;
        if (in_.lastLevel != -1 && k > in_.lastLevel) continue;
        clipQuadBand(c, band.lo, band.hi, quadRgb_[band.number]);
    }
}

void Mesher::edgeCrossings(const MeshPoint& p, const MeshPoint& q, double a, double b) {
    const bool crossesA = (p.z < a) != (q.z < a);
    const bool crossesB = (p.z > b) != (q.z > b);
    if (crossesA && crossesB) {
        const bool rising = p.z < q.z;
        const MeshPoint first = crossingPoint(p, q, rising ? a : b);
        const MeshPoint second = crossingPoint(p, q, rising ? b : a);
        addPoint(first), record(first);
        addPoint(second), record(second);
    } else if (crossesA || crossesB) {
        const MeshPoint x = crossingPoint(p, q, crossesA ? a : b);
        addPoint(x), record(x);
    }
}

void Mesher::flushPiece(const Rgb& rgb) {
    if (pieceCount_ >= 3) {
        if (static_cast<long long>(out_.vertexCount()) + pieceCount_ > vertexBudget_)
            fail("the mesh would outgrow the memory it may use");
        else if (!appendPolygon(out_, piece_, pieceCount_, rgb, in_.map))
            fail("cannot grow the surface arrays");
    }
    pieceCount_ = 0;
}

void Mesher::clipQuadBand(const MeshPoint c[4], double a, double b, const Rgb& rgb) {
    crossCount_ = 0;
    pieceCount_ = 0;
    bool below[4], above[4], inside[4];
    int first = -1;
    for (int k = 0; k < 4; ++k) {
        below[k] = c[k].z < a;
        above[k] = c[k].z > b;
        inside[k] = !below[k] && !above[k];
        if (inside[k] && first < 0) first = k;
    }

    if (first >= 0) {
        const int s = first;
        const int s1 = (s + 1) & 3, s2 = (s + 2) & 3, s3 = (s + 3) & 3;
        bool split = false;
        if (s <= 1 && !inside[s1] && !inside[s3] && inside[s2]) {
            // Saddle: the two inside corners are joined when the cell's mean value lies in
            // the band or the outside corners lie on opposite sides of it.
            const double mean = (c[0].z + c[1].z + c[2].z + c[3].z) / 4;
            const bool meanInside = a <= mean && mean <= b;
            const bool opposite = (below[s1] && above[s3]) || (above[s1] && below[s3]);
            split = !meanInside && !opposite;
        }
        if (split) {
            addPoint(c[s]);
            edgeCrossings(c[s], c[s1], a, b);
            edgeCrossings(c[s3], c[s], a, b);
            flushPiece(rgb);
            addPoint(c[s2]);
            edgeCrossings(c[s2], c[s3], a, b);
            edgeCrossings(c[s1], c[s2], a, b);
            flushPiece(rgb);
        } else {
            for (int t = 0; t < 4; ++t) {
                const int k = (s + t) & 3;
                if (inside[k]) addPoint(c[k]);
                edgeCrossings(c[k], c[(k + 1) & 3], a, b);
            }
            flushPiece(rgb);
        }
    } else {
        // No corner in the band: a strip for each rise from below a to above b, from the
        // rising edge to the edge where the outline falls back below a.
        for (int k = 0; k < 4 && !failed_; ++k) {
            const int k1 = (k + 1) & 3, k2 = (k + 2) & 3, k3 = (k + 3) & 3;
            if (!below[k] || !above[k1]) continue;
            const MeshPoint* from;
            const MeshPoint* to;
            if (below[k2]) {
                from = &c[k2], to = &c[k1];
            } else if (below[k3]) {
                from = &c[k2], to = &c[k3];
            } else {
                from = &c[k], to = &c[k3];
            }
            const MeshPoint strip[4] = {crossingPoint(c[k], c[k1], a), crossingPoint(c[k], c[k1], b),
                                        crossingPoint(*from, *to, b), crossingPoint(*from, *to, a)};
            for (const MeshPoint& pt : strip) addPoint(pt), record(pt);
            flushPiece(rgb);
        }
    }
    if (in_.contoursWanted && contours_ && !failed_) pairCellCrossings();
}

void Mesher::pairCellCrossings() {
    if (!appendCellSegments(cross_, crossCount_, *contours_)) fail("cannot grow the contour list");
}

void Mesher::addSegment(const MeshPoint& p, const MeshPoint& q) {
    if (failed_) return;
    if (!contours_->append(partline{p.x, p.y, p.z, q.x, q.y, q.z})) fail("cannot grow the contour list");
}

void Mesher::meshTriangle(const MeshPoint& p, const MeshPoint& q, const MeshPoint& r) {
    const MeshPoint t[3] = {p, q, r};
    const double zmin = std::min(std::min(p.z, q.z), r.z);
    const double zmax = std::max(std::max(p.z, q.z), r.z);
    for (int b = firstBand(zmin); b < bandsUsed_ && !failed_; ++b) {
        const Band& band = bands_[b];
        if (pastBand(band, zmax)) break;
        if (zmax < band.lo || band.hi < zmin) continue;
        const int i = band.number;  // triangles count bands from 0
        if (in_.firstLevel != -1 && i < in_.firstLevel) continue;
        if (in_.lastLevel == -1 || i <= in_.lastLevel) clipTriangleBand(t, band.lo, band.hi, triangleRgb_[i]);
    }
}

void Mesher::clipTriangleBand(const MeshPoint t[3], double a, double b, const Rgb& rgb) {
    crossCount_ = 0;
    pieceCount_ = 0;
    int start = 0;
    for (int k = 2; k >= 0; --k)
        if (t[k].z >= a && t[k].z <= b) start = k;
    for (int s = 0; s < 3; ++s) {
        const int k = (start + s) % 3;
        if (t[k].z >= a && t[k].z <= b) addPoint(t[k]);
        edgeCrossings(t[k], t[(k + 1) % 3], a, b);
    }
    flushPiece(rgb);
    if (!in_.contoursWanted || !contours_ || failed_) return;
    // A level crosses either no edge of a triangle or two: one segment at that level.
    for (int side = 0; side < 2; ++side) {
        const double level = side == 0 ? a : b;
        MeshPoint ends[2];
        int found = 0;
        for (int k = 0; k < 3 && found < 2; ++k) {
            const MeshPoint& p = t[k];
            const MeshPoint& q = t[(k + 1) % 3];
            const bool crosses = side == 0 ? (p.z < a) != (q.z < a) : (p.z > b) != (q.z > b);
            if (!crosses) continue;
            ends[found] = crossingPoint(p, q, level);
            ends[found].z = level;
            ++found;
        }
        if (found == 2) addSegment(ends[0], ends[1]);
    }
}

// A hash of a vertex position in which positions that compare equal as floats have equal
// keys (-0 is folded into +0; NaN matches nothing anyway, whatever its key).
inline uint32_t positionKey(const float* p) {
    uint32_t b[3];
    for (int k = 0; k < 3; ++k) {
        const float f = p[k] + 0.0f;
        std::memcpy(&b[k], &f, sizeof f);
    }
    uint32_t h = b[0] * 0x9E3779B1u ^ (b[1] * 0x85EBCA77u + 0x165667B1u) ^ (b[2] * 0xC2B2AE3Du + 0x27D4EB2Fu);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 13;
    return h;
}

bool Mesher::addKeys(int first, int end, KeySet* set) {
    const size_t used = static_cast<size_t>(first - keyBase_);
    const size_t need = static_cast<size_t>(end - keyBase_);
    if (need > keyCapacity_) {
        const size_t want = std::max(need, 2 * keyCapacity_);
        std::unique_ptr<uint32_t[]> grown(new (std::nothrow) uint32_t[want]);
        if (!grown) return false;
        if (used) std::memcpy(grown.get(), keys_.get(), used * sizeof(uint32_t));
        keys_ = std::move(grown);
        keyCapacity_ = want;
    }
    const float* v = out_.vertices();
    KeySet keys;
    for (int p = first; p < end; ++p) {
        const uint32_t key = positionKey(v + 3 * static_cast<size_t>(p));
        keys_[static_cast<size_t>(p - keyBase_)] = key;
        keys.add(key);
    }
    *set = keys;
    return true;
}

void Mesher::dropKeysBefore(int vertex) {
    const size_t drop = static_cast<size_t>(vertex - keyBase_);
    const size_t keep = static_cast<size_t>(out_.vertexCount() - vertex);
    if (drop && keep) std::memmove(keys_.get(), keys_.get() + drop, keep * sizeof(uint32_t));
    keyBase_ = vertex;
}

// Merges two vertex normals: S = N(p) + N(q), normalised unless too short; both get S.
inline void mergeNormals(float* __restrict n, size_t p, size_t q) {
    float s[3] = {n[p] + n[q], n[p + 1] + n[q + 1], n[p + 2] + n[q + 2]};
    const float len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    if (len > static_cast<float>(kSmoothedSum)) {
        const float inv = 1.0f / len;
        s[0] *= inv, s[1] *= inv, s[2] *= inv;
    }
    for (int k = 0; k < 3; ++k) n[p + k] = n[q + k] = s[k];
}

inline bool samePosition(const float* v, size_t p, size_t q) {
    return v[p] == v[q] && v[p + 1] == v[q + 1] && v[p + 2] == v[q + 2];
}

bool Mesher::smoothCell(int own0, int own1, int up0, int up1, KeySet up, int left0, int left1, KeySet left) {
    constexpr int kLargeCell = 64;
    if (!in_.exhaustiveWalk &&
        (own1 - own0 > kLargeCell || up1 - up0 > kLargeCell || left1 - left0 > kLargeCell))
        return smoothLargeCell(own0, own1, up0, up1, left0, left1);
    const float* __restrict v = out_.vertices();
    float* __restrict n = out_.normals();
    const uint32_t* keys = keys_.get() - keyBase_;  // indexed by vertex number
    // Matches are merged in a fixed order (the cell's later vertices, the cell below, the
    // cell to the left), since each merge changes the normal the next one starts from.
    // A neighbour whose key set cannot hold the vertex's key holds no match: skipped.
    for (int p = own0; p < own1; ++p) {
        const size_t at = 3 * static_cast<size_t>(p);
        const uint32_t key = keys[p];
        auto check = [&](int q) {
            const size_t w = 3 * static_cast<size_t>(q);
            if (samePosition(v, at, w)) mergeNormals(n, at, w);
        };
        auto scan = [&](int q0, int q1) {
            int q = q0;
#ifdef __SSE2__
            // Four keys per compare; hits are taken in index order.
            const __m128i want = _mm_set1_epi32(static_cast<int>(key));
            for (; q + 4 <= q1; q += 4) {
                const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + q));
                unsigned hits = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, want))));
                while (hits) {
                    check(q + __builtin_ctz(hits));
                    hits &= hits - 1;
                }
            }
#endif
            for (; q < q1; ++q)
                if (keys[q] == key) check(q);
        };
        scan(p + 1, own1);
        if (up.mayHold(key)) scan(up0, up1);
        if (left.mayHold(key)) scan(left0, left1);
    }
    return true;
}

bool Mesher::smoothLargeCell(int own0, int own1, int up0, int up1, int left0, int left1) {
    const size_t ownN = static_cast<size_t>(own1 - own0);
    const size_t upN = up1 > up0 ? static_cast<size_t>(up1 - up0) : 0;
    const size_t leftN = left1 > left0 ? static_cast<size_t>(left1 - left0) : 0;
    const size_t total = ownN + upN + leftN;
    if (total > sortedCapacity_) {
        const size_t want = std::max(total, 2 * sortedCapacity_);
        sorted_.reset(new (std::nothrow) uint64_t[want]);
        sortedCapacity_ = sorted_ ? want : 0;
        if (!sorted_) return false;
    }
    const uint32_t* keys = keys_.get() - keyBase_;
    // Each range as (key, vertex) pairs in key order, vertices ascending within a key:
    // the matches of a vertex are then one run, met in the order a scan would meet them.
    auto fill = [&](uint64_t* out, int q0, size_t count) {
        for (size_t k = 0; k < count; ++k) {
            const int q = q0 + static_cast<int>(k);
            out[k] = (uint64_t(keys[q]) << 32) | static_cast<uint32_t>(q - keyBase_);
        }
        std::sort(out, out + count);
    };
    uint64_t* ownSorted = sorted_.get();
    uint64_t* upSorted = ownSorted + ownN;
    uint64_t* leftSorted = upSorted + upN;
    fill(ownSorted, own0, ownN);
    fill(upSorted, up0, upN);
    fill(leftSorted, left0, leftN);

    const float* __restrict v = out_.vertices();
    float* __restrict n = out_.normals();
    for (int p = own0; p < own1; ++p) {
        const size_t at = 3 * static_cast<size_t>(p);
        const uint64_t key = uint64_t(keys[p]) << 32;
        auto run = [&](const uint64_t* list, size_t count, int after) {
            const uint64_t from = key | static_cast<uint32_t>(after + 1 - keyBase_);
            for (const uint64_t* e = std::lower_bound(list, list + count, from);
                 e != list + count && (*e & 0xFFFFFFFF00000000ull) == key; ++e) {
                const size_t w = 3 * (static_cast<size_t>(*e & 0xFFFFFFFFu) + static_cast<size_t>(keyBase_));
                if (samePosition(v, at, w)) mergeNormals(n, at, w);
            }
        };
        run(ownSorted, ownN, p);             // later vertices of the cell
        run(upSorted, upN, keyBase_ - 1);    // every vertex of the cell below
        run(leftSorted, leftN, keyBase_ - 1);
    }
    return true;
}

}  // namespace

MeshPoint crossingPoint(const MeshPoint& p, const MeshPoint& q, double level) {
    const double dp = p.z - level;
    const double dq = q.z - level;
    const double d = dp - dq;
    if (std::fabs(d) <= kCrossingTolerance) return p;
    return {(dp * q.x - dq * p.x) / d, (dp * q.y - dq * p.y) / d, level};
}

Color colorOfValue(const double* levels, const Color* colors, int bandCount, double v) {
    for (int i = 1; i < bandCount; ++i)
        if (levels[i] > v) return colors[i - 1];
    return colors[bandCount - 1];
}

bool appendCellSegments(const MeshPoint* P, int count, PartLineList& contours) {
    bool ok = true;
    auto segment = [&](const MeshPoint& p, const MeshPoint& q) {
        if (!ok) return;
        if (!contours.append(partline{p.x, p.y, p.z, q.x, q.y, q.z})) ok = false;
    };
    if (!P) return count == 0;
    if (count == 2) {
        segment(P[0], P[1]);
    } else if (count == 4) {
        if (sameHeight(P[0], P[1])) {
            if (sameHeight(P[0], P[3]) && sameHeight(P[0], P[2])) {
                // One level all round: a saddle. P2 on P0-P1 means the pieces' points were
                // met the other way round.
                if (onSegment2D(P[0], P[1], P[2])) {
                    segment(P[0], P[2]);
                    segment(P[1], P[3]);
                } else {
                    segment(P[0], P[1]);
                    segment(P[2], P[3]);
                }
            } else {
                segment(P[0], P[1]);
                if (sameHeight(P[2], P[3])) segment(P[2], P[3]);
            }
        } else if (sameHeight(P[0], P[2])) {
            segment(P[0], P[2]);
            if (sameHeight(P[1], P[3])) segment(P[1], P[3]);
        } else {
            if (sameHeight(P[0], P[3])) segment(P[0], P[3]);
            if (sameHeight(P[1], P[2])) segment(P[1], P[2]);
        }
    }
    return ok;
}

bool addPolygon(GDrawable& drawable, const MeshPoint* points, int m, Color color, const SceneMapping& map) {
    if (!points || drawable.kind != kDrawableTriangles) return false;
    return appendPolygon(drawable, points, m, rgbOf(color), map);
}

bool buildSurface(const SurfaceMeshInput& in, GDrawable& surface, PartLineList* contours) {
    Mesher mesher(in, surface, contours);
    return mesher.run();
}

int surfaceGrowthStep(int nx, int ny) {
    if (nx <= 0 || ny <= 0) return 1000000;
    const long long step = 24LL * nx * ny;
    return static_cast<int>(std::min(step, kMaxSurfaceGrowth));
}

GDrawable* buildSurfaceLayer(GDrawables& drawables, const SurfaceMeshInput* grid, int fill,
                             PartLineList& contours, bool* meshed) {
    if (meshed) *meshed = false;
    GDrawable* d = drawables.createOrReplace("Surface");
    if (!d) {
        setLastError("Surface: cannot create the drawable: out of memory");
        return nullptr;
    }
    d->kind = kDrawableTriangles;
    const int step = grid ? surfaceGrowthStep(grid->nx, grid->ny) : 1000000;
    d->vertexGrowth = step;
    d->indexGrowth = step;
    d->lit = 1;
    d->fill = fill;
    bool ok = true;
    if (grid)
        ok = buildSurface(*grid, *d, &contours);
    else
        contours.clear();
    d->trim();
    d->needsCompile = 1;
    if (meshed) *meshed = ok;
    return d;
}

}  // namespace kv
