// surface_mesher.cpp - band clipping of grid cells and triangles, emission of the pieces into
// the surface drawable over vertices shared by neighbouring pieces of one colour, normals
// smoothed over every piece that meets at a point, and the contour segments found on the way.
#include "scene/surface_mesher.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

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

// The unit normal of the plane through three mapped points; +z when they are degenerate.
void pieceNormal(const float* p0, const float* p1, const float* p2, float out[3]) {
    const double e1[3] = {double(p1[0]) - p0[0], double(p1[1]) - p0[1], double(p1[2]) - p0[2]};
    const double e2[3] = {double(p2[0]) - p0[0], double(p2[1]) - p0[1], double(p2[2]) - p0[2]};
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
    out[0] = static_cast<float>(nx), out[1] = static_cast<float>(ny), out[2] = static_cast<float>(nz);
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
    float fn[3];
    pieceNormal(f, f + 3, f + 6, fn);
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

// Where a point of a piece lies in the grid: a node, or the crossing of one level with one
// cell edge. Points with equal keys in one table are one point, whichever cell or band
// reached them, so neighbouring pieces find each other without comparing positions.
constexpr uint64_t kNoKey = ~0ull;
constexpr uint64_t kNodePoint = 0;      // a grid node of the line
constexpr uint64_t kAlongXPoint = 1;    // on the line's edge from node `column` to the next
constexpr uint64_t kAlongYPoint = 2;    // on the row's edge up from node `column`
constexpr uint64_t kDiagonalPoint = 3;  // on the diagonal of cell `column` of the row

inline uint64_t pointKey(uint64_t kind, int column, int level) {
    return kind << 56 | static_cast<uint64_t>(static_cast<uint32_t>(column)) << 24 | static_cast<uint32_t>(level);
}

// The points of one grid line (its nodes and the crossings on its edges along x) or of one
// row of cells (the crossings on the edges along y and on the diagonals). Each point holds
// the sum of the normals of the pieces that use it and the first of its vertices, one
// vertex per colour, chained through the mesher's next-vertex array.
class PointTable {
public:
    struct Entry {
        uint64_t key;
        float normal[3];
        int firstVertex;
    };

    // Room for `more` new points without moving the entries; false when memory runs out.
    bool reserve(size_t more) {
        if ((used_ + more) * 2 <= capacity_) return true;
        size_t want = capacity_ ? capacity_ : 256;
        while ((used_ + more) * 2 > want) want *= 2;
        std::unique_ptr<Entry[]> grown(new (std::nothrow) Entry[want]);
        if (!grown) return false;
        for (size_t k = 0; k < want; ++k) grown[k].key = kNoKey;
        std::swap(slots_, grown);
        const size_t old = capacity_;
        capacity_ = want;
        for (size_t k = 0; k < old; ++k)
            if (grown[k].key != kNoKey) slots_[slotOf(grown[k].key)] = grown[k];
        return true;
    }

    // The point of that key, added with no normal and no vertex when new. Needs the room
    // from reserve().
    Entry& at(uint64_t key) {
        const size_t k = slotOf(key);
        Entry& e = slots_[k];
        if (e.key == kNoKey) {
            e = Entry{key, {0.0f, 0.0f, 0.0f}, -1};
            ++used_;
        }
        return e;
    }

    template <class F>
    void forEach(F f) {
        if (!used_) return;
        for (size_t k = 0; k < capacity_; ++k)
            if (slots_[k].key != kNoKey) f(slots_[k]);
    }

    void clear() {
        if (!used_) return;
        for (size_t k = 0; k < capacity_; ++k) slots_[k].key = kNoKey;
        used_ = 0;
    }

private:
    // The key's slot, or the empty slot where it would go (linear probing).
    size_t slotOf(uint64_t key) const {
        const size_t mask = capacity_ - 1;
        size_t k = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
        while (slots_[k].key != kNoKey && slots_[k].key != key) k = (k + 1) & mask;
        return k;
    }

    std::unique_ptr<Entry[]> slots_;
    size_t capacity_ = 0;
    size_t used_ = 0;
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
    void meshQuad();
    void clipQuadBand(const Band& band, const Rgb& rgb);
    void meshTriangle(int p, int q, int r);
    void clipTriangleBand(const int t[3], const Band& band, const Rgb& rgb);

    // The range of bands worth visiting for values in [vmin, vmax]: bands before `first`
    // lie wholly below vmin, and the walk stops at the first band whose lower level is
    // above vmax. Such bands would yield nothing, so skipping them changes no output.
    int firstBand(double vmin) const;
    bool pastBand(const Band& band, double vmax) const { return sortedBands_ && band.lo > vmax; }

    // The table and key of corner k of the current cell, and of the crossing of level
    // number `level` on the cell edge between corners u and v.
    PointTable* cornerTable(int k) { return k < 2 ? bottom_ : top_; }
    uint64_t cornerKey(int k) const { return pointKey(kNodePoint, column_ + (k == 1 || k == 2), 0); }
    void edgeRef(int u, int v, int level, PointTable** table, uint64_t* key);

    // Edge u -> v of a piece: its crossings of the band's bounds in the order met, added
    // to the piece and recorded.
    void edgeCrossings(int u, int v, const Band& band);
    // The crossing of `level` (number levelNumber) on edge u -> v.
    MeshPoint crossing(int u, int v, double level, int levelNumber, bool recordIt);
    void addCorner(int k) { addPoint(corner_[k], cornerTable(k), cornerKey(k)); }
    void addPoint(const MeshPoint& p, PointTable* table, uint64_t key) {
        if (pieceCount_ < kMaxPiecePoints) {
            pieceTable_[pieceCount_] = table;
            pieceKey_[pieceCount_] = key;
            piece_[pieceCount_++] = p;
        }
    }
    void record(const MeshPoint& p) {
        if (crossCount_ < kMaxCellCrossings) cross_[crossCount_++] = p;
    }
    void flushPiece(const Rgb& rgb);
    // The piece as a fan over shared vertices: each point takes the vertex of its colour,
    // made when missing, and the piece's normal is added to each point's sum.
    bool emitShared(const Rgb& rgb);
    // Writes the normalised sums of the table's points into their vertices and empties it.
    void settle(PointTable& table);
    void settleAll() {
        settle(lines_[0]);
        settle(lines_[1]);
        settle(row_);
    }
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
    // Per level number: the first level of its run of equal levels, so the crossings of
    // equal levels on one edge are one point.
    std::unique_ptr<int[]> levelKey_;
    int bandsUsed_ = 0;
    bool sortedBands_ = false;
    long long vertexBudget_ = 0;

    // Points of the grid line below the current row, above it, and of the row itself.
    PointTable lines_[2];
    PointTable row_;
    PointTable* bottom_ = &lines_[0];
    PointTable* top_ = &lines_[1];
    // Next vertex of the same point (another colour), -1 at the end; indexed from vertexBase_.
    std::unique_ptr<int[]> next_;
    size_t nextCapacity_ = 0;
    int vertexBase_ = 0;

    // Work area of the current cell and band.
    MeshPoint corner_[4];
    int column_ = 0;
    MeshPoint cross_[kMaxCellCrossings];
    int crossCount_ = 0;
    MeshPoint piece_[kMaxPiecePoints];
    PointTable* pieceTable_[kMaxPiecePoints];
    uint64_t pieceKey_[kMaxPiecePoints];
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
    levelKey_.reset(new (std::nothrow) int[n + 1]);
    if (!bands_ || !bandHi_ || !quadRgb_ || !triangleRgb_ || !innerMax || !levelKey_) return false;

    const double* L = in_.levels;
    for (int k = 0; k <= n; ++k) levelKey_[k] = k > 0 && L[k] == L[k - 1] ? levelKey_[k - 1] : k;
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

    vertexBase_ = out_.vertexCount();
    for (int j = r0; j <= r1 && !failed_; ++j) {
        for (int i = c0; i <= c1 && !failed_; ++i) meshCell(i, j);
        // No later cell reaches the line below this row or the row's own edges.
        settle(*bottom_);
        settle(row_);
        std::swap(bottom_, top_);
    }
    settleAll();
    return !failed_;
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
    corner_[0] = {x0, y0, g.values[node[0]]};
    corner_[1] = {x1, y0, g.values[node[1]]};
    corner_[2] = {x1, y1, g.values[node[2]]};
    corner_[3] = {x0, y1, g.values[node[3]]};
    column_ = i;
    if (validCount == 4)
        meshQuad();
    else if (!valid[3])
        meshTriangle(0, 1, 2);
    else if (!valid[1])
        meshTriangle(0, 2, 3);
    else if (!valid[2])
        meshTriangle(0, 1, 3);
    else
        meshTriangle(2, 3, 1);
}

void Mesher::meshQuad() {
    const MeshPoint* c = corner_;
    const double vmin = std::min(std::min(c[0].z, c[1].z), std::min(c[2].z, c[3].z));
    const double vmax = std::max(std::max(c[0].z, c[1].z), std::max(c[2].z, c[3].z));
    for (int t = firstBand(vmin); t < bandsUsed_ && !failed_; ++t) {
        const Band& band = bands_[t];
        if (pastBand(band, vmax)) break;
        const int k = band.number + 1;  // quads count bands from 1
        if (in_.firstLevel != -1 && k < in_.firstLevel) continue;
        if (in_.lastLevel != -1 && k > in_.lastLevel) continue;
        clipQuadBand(band, quadRgb_[band.number]);
    }
}

void Mesher::edgeRef(int u, int v, int level, PointTable** table, uint64_t* key) {
    const int lo = std::min(u, v), hi = std::max(u, v);
    if (lo == 0 && hi == 1) {
        *table = bottom_, *key = pointKey(kAlongXPoint, column_, level);
    } else if (lo == 2 && hi == 3) {
        *table = top_, *key = pointKey(kAlongXPoint, column_, level);
    } else if (lo == 1 && hi == 2) {
        *table = &row_, *key = pointKey(kAlongYPoint, column_ + 1, level);
    } else if (lo == 0 && hi == 3) {
        *table = &row_, *key = pointKey(kAlongYPoint, column_, level);
    } else {  // 0-2 or 1-3: the diagonal of a cell with a blank corner
        *table = &row_, *key = pointKey(kDiagonalPoint, column_, level);
    }
}

MeshPoint Mesher::crossing(int u, int v, double level, int levelNumber, bool recordIt) {
    const MeshPoint x = crossingPoint(corner_[u], corner_[v], level);
    // A level met exactly at a node crosses there: the point is that node.
    if (corner_[u].z == level) {
        addPoint(x, cornerTable(u), cornerKey(u));
    } else if (corner_[v].z == level) {
        addPoint(x, cornerTable(v), cornerKey(v));
    } else {
        PointTable* table;
        uint64_t key;
        edgeRef(u, v, levelKey_[levelNumber], &table, &key);
        addPoint(x, table, key);
    }
    if (recordIt) record(x);
    return x;
}

void Mesher::edgeCrossings(int u, int v, const Band& band) {
    const double a = band.lo, b = band.hi;
    const MeshPoint& p = corner_[u];
    const MeshPoint& q = corner_[v];
    const bool crossesA = (p.z < a) != (q.z < a);
    const bool crossesB = (p.z > b) != (q.z > b);
    if (crossesA && crossesB) {
        const bool rising = p.z < q.z;
        crossing(u, v, rising ? a : b, band.number + !rising, true);
        crossing(u, v, rising ? b : a, band.number + rising, true);
    } else if (crossesA || crossesB) {
        crossing(u, v, crossesA ? a : b, band.number + !crossesA, true);
    }
}

void Mesher::flushPiece(const Rgb& rgb) {
    if (pieceCount_ >= 3) {
        if (static_cast<long long>(out_.vertexCount()) + pieceCount_ > vertexBudget_)
            fail("the mesh would outgrow the memory it may use");
        else if (in_.separateVertices ? !appendPolygon(out_, piece_, pieceCount_, rgb, in_.map) : !emitShared(rgb))
            fail("cannot grow the surface arrays");
    }
    pieceCount_ = 0;
}

bool Mesher::emitShared(const Rgb& rgb) {
    GDrawable& d = out_;
    const int m = pieceCount_;
    const int indexMore = 3 * (m - 2);
    // Room for the worst case (every point new) first, so a failure appends nothing.
    if (!d.fitsVertices(m) || !d.normals() || !d.colors()) {
        if (!d.growVertices(m) || !d.normals() || !d.colors()) return false;
    }
    if (!d.fitsIndices(indexMore) && !d.growIndices(indexMore)) return false;
    const size_t nextNeeded = static_cast<size_t>(d.vertexCount() - vertexBase_) + static_cast<size_t>(m);
    if (nextNeeded > nextCapacity_) {
        const size_t want = std::max(nextNeeded, 2 * nextCapacity_ + 1024);
        std::unique_ptr<int[]> grown(new (std::nothrow) int[want]);
        if (!grown) return false;
        if (nextCapacity_) std::memcpy(grown.get(), next_.get(), nextCapacity_ * sizeof(int));
        next_ = std::move(grown);
        nextCapacity_ = want;
    }
    for (int t = 0; t < m; ++t)
        if (!pieceTable_[t]->reserve(static_cast<size_t>(m))) return false;

    float* v = d.vertices();
    float* n = d.normals();
    float* c = d.colors();
    float f[kMaxPiecePoints][3] = {};
    PointTable::Entry* entry[kMaxPiecePoints];
    int id[kMaxPiecePoints];
    int count = d.vertexCount();
    // Scene positions are needed for the piece's normal (its first three points) and for a
    // point met for the first time; a point that has a vertex already takes its position.
    auto place = [&](int t) {
        f[t][0] = in_.map.mapX(piece_[t].x), f[t][1] = in_.map.mapY(piece_[t].y), f[t][2] = in_.map.mapZ(piece_[t].z);
    };
    for (int t = 0; t < 3; ++t) place(t);
    for (int t = 0; t < m; ++t) {
        PointTable::Entry& e = pieceTable_[t]->at(pieceKey_[t]);
        entry[t] = &e;
        int w = e.firstVertex;
        while (w >= 0) {
            const float* wc = c + 3 * static_cast<size_t>(w);
            if (wc[0] == rgb.c[0] && wc[1] == rgb.c[1] && wc[2] == rgb.c[2]) break;
            w = next_[static_cast<size_t>(w - vertexBase_)];
        }
        if (w < 0) {
            // A point's vertices of other colours keep the position the first one got, so
            // the bands meet without a crack however the crossing was reached.
            w = count++;
            float* wv = v + 3 * static_cast<size_t>(w);
            if (e.firstVertex < 0 && t >= 3) place(t);
            const float* from = e.firstVertex >= 0 ? v + 3 * static_cast<size_t>(e.firstVertex) : f[t];
            wv[0] = from[0], wv[1] = from[1], wv[2] = from[2];
            float* wc = c + 3 * static_cast<size_t>(w);
            wc[0] = rgb.c[0], wc[1] = rgb.c[1], wc[2] = rgb.c[2];
            float* wn = n + 3 * static_cast<size_t>(w);
            wn[0] = 0.0f, wn[1] = 0.0f, wn[2] = 1.0f;
            next_[static_cast<size_t>(w - vertexBase_)] = e.firstVertex;
            e.firstVertex = w;
        }
        id[t] = w;
    }
    float normal[3];
    pieceNormal(f[0], f[1], f[2], normal);
    for (int t = 0; t < m; ++t)
        for (int k = 0; k < 3; ++k) entry[t]->normal[k] += normal[k];
    int* idx = d.indices() + d.indexCount();
    for (int t = 2; t < m; ++t) {
        *idx++ = id[0];
        *idx++ = id[t - 1];
        *idx++ = id[t];
    }
    d.setVertexCount(count);
    d.setIndexCount(d.indexCount() + indexMore);
    return true;
}

void Mesher::settle(PointTable& table) {
    float* n = out_.normals();
    table.forEach([&](PointTable::Entry& e) {
        float s[3] = {e.normal[0], e.normal[1], e.normal[2]};
        const float len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        if (len > static_cast<float>(kSmoothedSum)) {
            const float inv = 1.0f / len;
            s[0] *= inv, s[1] *= inv, s[2] *= inv;
        }
        for (int w = e.firstVertex; w >= 0; w = next_[static_cast<size_t>(w - vertexBase_)]) {
            float* wn = n + 3 * static_cast<size_t>(w);
            wn[0] = s[0], wn[1] = s[1], wn[2] = s[2];
        }
    });
    table.clear();
}

void Mesher::clipQuadBand(const Band& band, const Rgb& rgb) {
    const MeshPoint* c = corner_;
    const double a = band.lo, b = band.hi;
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
            addCorner(s);
            edgeCrossings(s, s1, band);
            edgeCrossings(s3, s, band);
            flushPiece(rgb);
            addCorner(s2);
            edgeCrossings(s2, s3, band);
            edgeCrossings(s1, s2, band);
            flushPiece(rgb);
        } else {
            for (int t = 0; t < 4; ++t) {
                const int k = (s + t) & 3;
                if (inside[k]) addCorner(k);
                edgeCrossings(k, (k + 1) & 3, band);
            }
            flushPiece(rgb);
        }
    } else {
        // No corner in the band: a strip for each rise from below a to above b, from the
        // rising edge to the edge where the outline falls back below a.
        const int la = band.number, lb = band.number + 1;
        for (int k = 0; k < 4 && !failed_; ++k) {
            const int k1 = (k + 1) & 3, k2 = (k + 2) & 3, k3 = (k + 3) & 3;
            if (!below[k] || !above[k1]) continue;
            int from, to;
            if (below[k2]) {
                from = k2, to = k1;
            } else if (below[k3]) {
                from = k2, to = k3;
            } else {
                from = k, to = k3;
            }
            crossing(k, k1, a, la, true);
            crossing(k, k1, b, lb, true);
            crossing(from, to, b, lb, true);
            crossing(from, to, a, la, true);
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

void Mesher::meshTriangle(int p, int q, int r) {
    const int t[3] = {p, q, r};
    const MeshPoint* c = corner_;
    const double zmin = std::min(std::min(c[p].z, c[q].z), c[r].z);
    const double zmax = std::max(std::max(c[p].z, c[q].z), c[r].z);
    for (int b = firstBand(zmin); b < bandsUsed_ && !failed_; ++b) {
        const Band& band = bands_[b];
        if (pastBand(band, zmax)) break;
        if (zmax < band.lo || band.hi < zmin) continue;
        const int i = band.number;  // triangles count bands from 0
        if (in_.firstLevel != -1 && i < in_.firstLevel) continue;
        if (in_.lastLevel == -1 || i <= in_.lastLevel) clipTriangleBand(t, band, triangleRgb_[i]);
    }
}

void Mesher::clipTriangleBand(const int t[3], const Band& band, const Rgb& rgb) {
    const MeshPoint* c = corner_;
    const double a = band.lo, b = band.hi;
    crossCount_ = 0;
    pieceCount_ = 0;
    int start = 0;
    for (int k = 2; k >= 0; --k)
        if (c[t[k]].z >= a && c[t[k]].z <= b) start = k;
    for (int s = 0; s < 3; ++s) {
        const int k = (start + s) % 3;
        if (c[t[k]].z >= a && c[t[k]].z <= b) addCorner(t[k]);
        edgeCrossings(t[k], t[(k + 1) % 3], band);
    }
    flushPiece(rgb);
    if (!in_.contoursWanted || !contours_ || failed_) return;
    // A level crosses either no edge of a triangle or two: one segment at that level.
    for (int side = 0; side < 2; ++side) {
        const double level = side == 0 ? a : b;
        MeshPoint ends[2];
        int found = 0;
        for (int k = 0; k < 3 && found < 2; ++k) {
            const MeshPoint& p = c[t[k]];
            const MeshPoint& q = c[t[(k + 1) % 3]];
            const bool crosses = side == 0 ? (p.z < a) != (q.z < a) : (p.z > b) != (q.z > b);
            if (!crosses) continue;
            ends[found] = crossingPoint(p, q, level);
            ends[found].z = level;
            ++found;
        }
        if (found == 2) addSegment(ends[0], ends[1]);
    }
}

}  // namespace

MeshPoint crossingPoint(const MeshPoint& p, const MeshPoint& q, double level) {
    const double dp = p.z - level;
    const double dq = q.z - level;
    const double d = dp - dq;
    if (std::fabs(d) <= kCrossingTolerance) return p;
    const MeshPoint x{(dp * q.x - dq * p.x) / d, (dp * q.y - dq * p.y) / d, level};
    if (std::isfinite(x.x) && std::isfinite(x.y)) return x;
    // A huge difference times a huge coordinate passes the largest double. The same point as
    // the ends weighted by at most 1 each stays between them; the weights and their sum do
    // not depend on which end comes first, so both cells of an edge still get one point.
    const double wq = std::fabs(dp) / std::fabs(d), wp = std::fabs(dq) / std::fabs(d);
    return {wq * q.x + wp * p.x, wq * q.y + wp * p.y, level};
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
    const long long step = 4LL * nx * ny;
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
    d->dropArraysAfterUpload = 1;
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

int coarseSurfaceStep(long long triangles, long long budget) {
    if (budget <= 0 || triangles <= budget) return 0;
    int k = std::max(2, static_cast<int>(std::sqrt(static_cast<double>(triangles) / static_cast<double>(budget))));
    while (static_cast<double>(triangles) / (static_cast<double>(k) * k) > static_cast<double>(budget)) ++k;
    return k;
}

bool buildCoarseSurface(const SurfaceMeshInput& grid, int step, GDrawable& out) {
    out.clearGeometry();
    out.kind = kDrawableTriangles;
    out.needsCompile = 1;
    out.dropArraysAfterUpload = 1;
    const int nx = grid.nx, ny = grid.ny;
    if (step < 2 || nx < 2 || ny < 2 || grid.nxp != nx + 2 || !grid.x || !grid.y || !grid.values || !grid.mask) {
        setLastError("Surface: malformed coarse mesh input");
        return false;
    }
    // Coarse node c sits on fine node min(c * step, n - 1); the padded ring is the fine one.
    const int cx = (nx - 2) / step + 2, cy = (ny - 2) / step + 2;
    auto fine = [step](int c, int n) { return std::min(c * step, n - 1); };
    std::vector<double> x, y, values;
    std::vector<int> mask;
    try {
        x.resize(static_cast<size_t>(cx) + 2);
        y.resize(static_cast<size_t>(cy) + 2);
        values.assign(static_cast<size_t>(cx + 2) * (cy + 2), 0.0);
        mask.assign(values.size(), 0);
    } catch (const std::bad_alloc&) {
        setLastError("Surface: cannot allocate the coarse grid: out of memory");
        return false;
    }
    x[0] = grid.x[0], x[cx + 1] = grid.x[nx + 1];
    y[0] = grid.y[0], y[cy + 1] = grid.y[ny + 1];
    for (int i = 0; i < cx; ++i) x[i + 1] = grid.x[fine(i, nx) + 1];
    for (int j = 0; j < cy; ++j) y[j + 1] = grid.y[fine(j, ny) + 1];
    const size_t fineRow = static_cast<size_t>(grid.nxp), coarseRow = static_cast<size_t>(cx) + 2;
    for (int j = 0; j < cy; ++j)
        for (int i = 0; i < cx; ++i) {
            const size_t from = static_cast<size_t>(fine(i, nx)) + 1 + (static_cast<size_t>(fine(j, ny)) + 1) * fineRow;
            const size_t to = static_cast<size_t>(i) + 1 + (static_cast<size_t>(j) + 1) * coarseRow;
            values[to] = grid.values[from];
            mask[to] = grid.mask[from];
        }
    SurfaceMeshInput in = grid;
    in.nx = cx, in.ny = cy, in.nxp = cx + 2;
    in.x = x.data(), in.y = y.data(), in.values = values.data(), in.mask = mask.data();
    // The coarse cells that hold the fine window's first and last cells.
    auto cell = [step](int c) { return c <= 0 ? c : c / step; };
    in.firstColumn = cell(grid.firstColumn), in.lastColumn = cell(grid.lastColumn);
    in.firstRow = cell(grid.firstRow), in.lastRow = cell(grid.lastRow);
    in.contoursWanted = false;
    out.vertexGrowth = out.indexGrowth = surfaceGrowthStep(cx, cy);
    const bool ok = buildSurface(in, out, nullptr);
    out.trim();
    return ok;
}

}  // namespace kv
