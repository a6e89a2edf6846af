// Surface mesher: which pieces a cell is cut into, their order, colours and normals, the
// vertices neighbouring pieces share and their smoothed normals, and the refusals of
// malformed input.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/error.h"
#include "scene/mesh_fixture.h"

using kvtest::MeshResult;
using kvtest::TestGrid;

namespace {

// An expected vertex position in x and y only.
struct XY {
    double x, y;
};

// One cell, corners 0 (0,0), 1 (1,0), 2 (1,1), 3 (0,1) with these values.
TestGrid oneCell(double v0, double v1, double v2, double v3) {
    // TestGrid takes values in row order (0,0), (1,0), (0,1), (1,1). Swapping v3 and v2 numbers
    // the corners counter-clockwise, with corner 2 at (1,1).
    return TestGrid({0, 1}, {0, 1}, {v0, v1, v3, v2});
}

// Compares x and y as floats. The count ASSERT returns from the helper before any out-of-range
// vertex is read.
void expectVertices(const MeshResult& r, const std::vector<XY>& xy) {
    ASSERT_EQ(r.vertices(), static_cast<int>(xy.size()));
    for (size_t v = 0; v < xy.size(); ++v) {
        EXPECT_FLOAT_EQ(r.vertex(static_cast<int>(v))[0], static_cast<float>(xy[v].x)) << "vertex " << v;
        EXPECT_FLOAT_EQ(r.vertex(static_cast<int>(v))[1], static_cast<float>(xy[v].y)) << "vertex " << v;
    }
}

// Collapses runs of equal colour, giving the bands in the order their vertices appear; a colour
// that comes back later is listed again.
std::vector<kv::Color> distinctColors(const MeshResult& r) {
    std::vector<kv::Color> out;
    for (int v = 0; v < r.vertices(); ++v)
        if (out.empty() || out.back() != r.color(v)) out.push_back(r.color(v));
    return out;
}

// Noise over -9 .. 14 in these levels, with nearly a third of the values on a level and a
// few blank nodes.
TestGrid noiseOnLevels(std::mt19937& rng, int nx, int ny, const std::vector<double>& levels) {
    // Values are a level 30% of the time, otherwise uniform over -9 to 14, and each node is
    // blanked with chance 8%.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(levels.size()) - 1);
    std::uniform_real_distribution<double> value(-9, 14);
    std::bernoulli_distribution onLevel(0.3), blank(0.08);
    // One generator drives values and blanks alike, so a fixed seed always gives the same grid.
    TestGrid g = TestGrid::make(nx, ny, [&](int, int) { return onLevel(rng) ? levels[pick(rng)] : value(rng); });
    for (int j = 0; j < g.ny; ++j)
        for (int i = 0; i < g.nx; ++i)
            if (blank(rng)) g.blank(i, j);
    g.setLevels(levels);
    return g;
}

}  // namespace

TEST(SurfaceMesher, CellInsideOneBandIsOneQuadInThatColour) {
    TestGrid g = oneCell(1, 2, 4, 3);
    g.setLevels({0, 10, 20});
    MeshResult r(g.input());
    ASSERT_TRUE(r.ok);
    // Vertices run counter-clockwise from corner 0, and each keeps its node value as z, here 4 at
    // corner 2.
    expectVertices(r, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    EXPECT_FLOAT_EQ(r.vertex(2)[2], 4.0f);
    ASSERT_EQ(r.surface.indexCount(), 6);
    // A fan from vertex 0 makes the triangles (0, 1, 2) and (0, 2, 3).
    const int fan[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(0, std::memcmp(r.surface.indices(), fan, sizeof fan));
    for (int v = 0; v < 4; ++v) EXPECT_EQ(r.color(v), TestGrid::bandColor(0));
}

// Which corners a cell with one blank node keeps, and in which order.
struct TriangleCase {
    const char* name;
    int blankCorner;
    std::vector<XY> corners;
};

class SurfaceMesherTriangle : public testing::TestWithParam<TriangleCase> {};

TEST_P(SurfaceMesherTriangle, ThreeValidNodesGiveOneTriangle) {
    const TriangleCase& c = GetParam();
    TestGrid g = oneCell(1, 2, 4, 3);
    // Maps a corner number to its node (i, j).
    const int node[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    g.blank(node[c.blankCorner][0], node[c.blankCorner][1]);
    g.setLevels({0, 10, 20});
    MeshResult r(g.input());
    ASSERT_TRUE(r.ok);
    expectVertices(r, c.corners);
    EXPECT_EQ(r.triangles(), 1);
    EXPECT_EQ(r.color(0), TestGrid::bandColor(0));
}

// Blanking corner 3 keeps 0, 1, 2; corner 1 keeps 0, 2, 3; corner 2 keeps 0, 1, 3. Blanking corner
// 0 keeps 2, 3, 1 in that order.
INSTANTIATE_TEST_SUITE_P(Blank, SurfaceMesherTriangle,
                         testing::Values(TriangleCase{"corner3", 3, {{0, 0}, {1, 0}, {1, 1}}},
                                         TriangleCase{"corner1", 1, {{0, 0}, {1, 1}, {0, 1}}},
                                         TriangleCase{"corner2", 2, {{0, 0}, {1, 0}, {0, 1}}},
                                         TriangleCase{"corner0", 0, {{1, 1}, {0, 1}, {1, 0}}}),
                         [](const testing::TestParamInfo<TriangleCase>& i) { return i.param.name; });

TEST(SurfaceMesher, TwoValidNodesGiveNothing) {
    // Every pair out of the four corners, six in all.
    const int pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    const int node[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& p : pairs) {
        TestGrid g = oneCell(1, 2, 4, 3);
        g.blank(node[p[0]][0], node[p[0]][1]);
        g.blank(node[p[1]][0], node[p[1]][1]);
        g.setLevels({0, 10, 20});
        MeshResult r(g.input());
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.vertices(), 0) << "blank corners " << p[0] << ", " << p[1];
    }
}

// With all corners on 10, the cell lies in both [0, 10] and [10, 20]. The quad is drawn twice, 4 +
// 4 = 8 vertices, and the triangle twice, 3 + 3 = 6.
TEST(SurfaceMesher, FlatCellAtALevelIsDrawnInBothBands) {
    TestGrid quad = oneCell(10, 10, 10, 10);
    quad.setLevels({0, 10, 20});
    MeshResult q(quad.input());
    ASSERT_EQ(q.vertices(), 8);
    EXPECT_EQ(distinctColors(q), (std::vector<kv::Color>{TestGrid::bandColor(0), TestGrid::bandColor(1)}));

    TestGrid tri = oneCell(10, 10, 10, 10);
    tri.blank(0, 1);
    tri.setLevels({0, 10, 20});
    MeshResult t(tri.input());
    ASSERT_EQ(t.vertices(), 6);
    EXPECT_EQ(distinctColors(t), (std::vector<kv::Color>{TestGrid::bandColor(0), TestGrid::bandColor(1)}));
}

// Quads number the bands from 1 and triangles from 0 when the level window is applied.
struct WindowCase {
    const char* name;
    int first, last;
    std::vector<int> quadBands, triangleBands;  // zero-based bands drawn
};

class SurfaceMesherLevelWindow : public testing::TestWithParam<WindowCase> {};

TEST_P(SurfaceMesherLevelWindow, QuadsAndTrianglesCountBandsDifferently) {
    const WindowCase& c = GetParam();
    // Turns zero-based band numbers into the colours expected for them.
    auto colours = [](const std::vector<int>& bands) {
        std::vector<kv::Color> out;
        for (int b : bands) out.push_back(TestGrid::bandColor(b));
        return out;
    };
    for (bool triangle : {false, true}) {
        // Values run from 0 at x = 0 to 50 at x = 1, so every band of 10 crosses the cell.
        TestGrid g = oneCell(0, 50, 50, 0);  // rises through all five bands along x
        if (triangle) g.blank(0, 1);
        g.setLevels({0, 10, 20, 30, 40, 50});
        kv::SurfaceMeshInput in = g.input();
        in.firstLevel = c.first;
        in.lastLevel = c.last;
        MeshResult r(in);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(distinctColors(r), colours(triangle ? c.triangleBands : c.quadBands))
            << (triangle ? "triangle" : "quad");
    }
}

// The window's -1 means no bound. bands2to3 gives quads zero-based bands 1 and 2, since quads
// count from 1, but gives triangles 2 and 3. upTo0 leaves quads nothing and triangles band 0, and
// a first level above the last gives neither any band.
INSTANTIATE_TEST_SUITE_P(
    Windows, SurfaceMesherLevelWindow,
    testing::Values(WindowCase{"none", -1, -1, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
                    WindowCase{"bands2to3", 2, 3, {1, 2}, {2, 3}},
                    WindowCase{"from3", 3, -1, {2, 3, 4}, {3, 4}},
                    WindowCase{"upTo0", -1, 0, {}, {0}},
                    WindowCase{"empty", 4, 2, {}, {}}),
    [](const testing::TestParamInfo<WindowCase>& i) { return i.param.name; });

// Cells with the band's inside corners on a diagonal, one band [10, 20].
struct SaddleCase {
    const char* name;
    double v[4];
    std::vector<int> pieceSizes;  // vertices per polygon, in order
};

class SurfaceMesherSaddle : public testing::TestWithParam<SaddleCase> {};

// Each polygon of n vertices is a fan of n - 2 triangles, and every case is expected to leave two
// contour segments.
TEST_P(SurfaceMesherSaddle, JoinsOrSplitsTheInsideCorners) {
    const SaddleCase& c = GetParam();
    TestGrid g = oneCell(c.v[0], c.v[1], c.v[2], c.v[3]);
    g.setLevels({10, 20});
    MeshResult r(g.input());
    ASSERT_TRUE(r.ok);
    int total = 0, triangles = 0;
    for (int n : c.pieceSizes) total += n, triangles += n - 2;
    EXPECT_EQ(r.vertices(), total);
    EXPECT_EQ(r.triangles(), triangles);
    EXPECT_EQ(r.lines.count(), 2);
}

// With 15, 5, 15, 5 the mean 10 lies in [10, 20] and the inside corners join into one hexagon.
// With 15, 0, 15, 0 the mean 7.5 is below the band and they split into two triangles. With 30, 15,
// 30, 15 the mean 22.5 is above and they split too. With 11, -100, 11, 21 one outside corner is
// below and one above; its mean -14.25 is below the band, yet one hexagon is expected.
INSTANTIATE_TEST_SUITE_P(
    Cells, SurfaceMesherSaddle,
    testing::Values(SaddleCase{"meanInside", {15, 5, 15, 5}, {6}},
                    SaddleCase{"meanInsideFromCorner1", {5, 15, 5, 15}, {6}},
                    SaddleCase{"outsideCornersOnOppositeSides", {11, -100, 11, 21}, {6}},
                    SaddleCase{"split", {15, 0, 15, 0}, {3, 3}},
                    SaddleCase{"splitFromCorner1", {30, 15, 30, 15}, {3, 3}}),
    [](const testing::TestParamInfo<SaddleCase>& i) { return i.param.name; });

// Level 10 crosses edge 0-1 (15 to 0) at t = (10 - 15) / (0 - 15) = 1/3, giving (1/3, 0). It
// crosses edge 1-2 (0 to 15) at (1, 2/3). Each inside corner becomes a triangle cut off by one
// segment.
TEST(SurfaceMesher, SplitSaddleCutsOffEachInsideCorner) {
    TestGrid g = oneCell(15, 0, 15, 0);
    g.setLevels({10, 20});
    MeshResult r(g.input());
    expectVertices(r, {{0, 0}, {1.0 / 3, 0}, {0, 1.0 / 3}, {1, 1}, {2.0 / 3, 1}, {1, 2.0 / 3}});
    ASSERT_EQ(r.lines.count(), 2);
    EXPECT_NEAR(r.lines[0]->x1, 1.0 / 3, 1e-12);
    EXPECT_NEAR(r.lines[0]->y2, 1.0 / 3, 1e-12);
    EXPECT_NEAR(r.lines[1]->x1, 2.0 / 3, 1e-12);
    EXPECT_NEAR(r.lines[1]->y2, 2.0 / 3, 1e-12);
}

// Every edge runs 15 to 5, so level 10 crosses it at its midpoint, and the hexagon passes through
// all four midpoints.
TEST(SurfaceMesher, JoinedSaddleRunsThroughTheOutsideCornersEdges) {
    TestGrid g = oneCell(15, 5, 15, 5);
    g.setLevels({10, 20});
    MeshResult r(g.input());
    expectVertices(r, {{0, 0}, {0.5, 0}, {1, 0.5}, {1, 1}, {0.5, 1}, {0, 0.5}});
}

// A band that crosses the cell without holding a corner: strips of four crossings.
struct StripCase {
    const char* name;
    double v[4];
    std::vector<XY> points;
    int segments;
};

class SurfaceMesherStrip : public testing::TestWithParam<StripCase> {};

// Strip vertices go up one edge and back down another, so their heights repeat 10, 20, 20, 10.
TEST_P(SurfaceMesherStrip, BandThroughTheCellGivesStrips) {
    const StripCase& c = GetParam();
    TestGrid g = oneCell(c.v[0], c.v[1], c.v[2], c.v[3]);
    g.setLevels({10, 20});
    MeshResult r(g.input());
    ASSERT_TRUE(r.ok);
    expectVertices(r, c.points);
    // Each strip of four crossings is two triangles.
    EXPECT_EQ(r.triangles(), r.vertices() / 2);  // two triangles per strip
    EXPECT_EQ(r.lines.count(), c.segments);
    const double heights[4] = {10, 20, 20, 10};
    for (int v = 0; v < r.vertices(); ++v) EXPECT_FLOAT_EQ(r.vertex(v)[2], heights[v % 4]);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, SurfaceMesherStrip,
    testing::Values(
        StripCase{"acrossToOppositeEdge", {0, 30, 30, 0}, {{1. / 3, 0}, {2. / 3, 0}, {2. / 3, 1}, {1. / 3, 1}}, 2},
        StripCase{"backAlongNextEdge", {0, 30, 0, 0}, {{1. / 3, 0}, {2. / 3, 0}, {1, 1. / 3}, {1, 2. / 3}}, 2},
        StripCase{"roundThePreviousEdge", {0, 30, 30, 30}, {{1. / 3, 0}, {2. / 3, 0}, {0, 2. / 3}, {0, 1. / 3}}, 2},
        // Crossed twice by the band: eight crossings, two strips, and a gap in the lines.
        StripCase{"twoStrips",
                  {0, 30, 0, 30},
                  {{1. / 3, 0}, {2. / 3, 0}, {1, 1. / 3}, {1, 2. / 3}, {2. / 3, 1}, {1. / 3, 1}, {0, 2. / 3}, {0, 1. / 3}},
                  0}),
    [](const testing::TestParamInfo<StripCase>& i) { return i.param.name; });

// Corner 0 and its six crossings with the levels make 7 vertices, and no contour segment is
// recorded for this cell.
TEST(SurfaceMesher, CellCrossedTwiceByTheBandLeavesAGap) {
    // Corner 0 inside, its neighbours above and the far corner below: six crossings.
    TestGrid g = oneCell(15, 30, 0, 30);
    g.setLevels({10, 20});
    MeshResult r(g.input());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.vertices(), 7);
    EXPECT_EQ(r.lines.count(), 0);
}

TEST(SurfaceMesher, PolygonNormals) {
    struct Case {
        const char* name;
        std::vector<kv::MeshPoint> points;
        float normal[3];
    };
    // r2 is 1 / sqrt(2), the unit component of a normal at 45 degrees.
    const float r2 = static_cast<float>(1 / std::sqrt(2.0));
    // Counter-clockwise points face +z and clockwise points face -z. For tilted, (1,0,1) x (0,1,0)
    // = (-1, 0, 1), normalised to (-r2, 0, r2). The collinear and repeated-point cases still give
    // the plane's normal. Every vertex of a polygon gets the same normal.
    const Case cases[] = {
        {"flat", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 0, 1}},
        {"tilted", {{0, 0, 0}, {1, 0, 1}, {0, 1, 0}}, {-r2, 0, r2}},
        {"clockwiseFacesDown", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {0, 0, -1}},
        {"collinearFirstThree", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 1, 0}}, {0, 0, 1}},
        {"repeatedFirstPoint", {{0, 0, 0}, {0, 0, 0}, {1, 0, 3}}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        MeshResult r;
        const int m = static_cast<int>(c.points.size());
        // The expected normals assume the default mapping leaves the points as they are.
        ASSERT_TRUE(kv::addPolygon(r.surface, c.points.data(), m, 0x0000FF, kv::SceneMapping{})) << c.name;
        ASSERT_EQ(r.vertices(), m) << c.name;
        EXPECT_EQ(r.triangles(), m - 2) << c.name;
        for (int v = 0; v < m; ++v) {
            EXPECT_NEAR(r.normal(v)[0], c.normal[0], 1e-6) << c.name;
            EXPECT_NEAR(r.normal(v)[1], c.normal[1], 1e-6) << c.name;
            EXPECT_NEAR(r.normal(v)[2], c.normal[2], 1e-6) << c.name;
            EXPECT_EQ(r.color(v), 0x0000FFu) << c.name;
        }
    }
}

TEST(SurfaceMesher, AddPolygonRefusesTooFewPointsAndOtherKinds) {
    const kv::MeshPoint pts[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    MeshResult r;
    // Fewer than three points, null points or a drawable of another kind are refused, and nothing
    // is added.
    EXPECT_FALSE(kv::addPolygon(r.surface, pts, 2, 0, kv::SceneMapping{}));
    EXPECT_FALSE(kv::addPolygon(r.surface, nullptr, 3, 0, kv::SceneMapping{}));
    kv::GDrawable lines;
    lines.kind = kv::kDrawablePartLines;
    EXPECT_FALSE(kv::addPolygon(lines, pts, 3, 0, kv::SceneMapping{}));
    EXPECT_EQ(r.vertices(), 0);
    EXPECT_EQ(lines.vertexCount(), 0);
}

TEST(SurfaceMesher, VerticesAreMappedToSceneUnits) {
    TestGrid g = oneCell(1, 2, 4, 3);
    g.setLevels({0, 10});
    kv::SurfaceMeshInput in = g.input();
    in.map = {-1.0, 2.0, 0.5, 0.25, 2.0, 3.0, 1.0};  // xmin ymin xScale yScale cz zStretch zPivot
    MeshResult r(in);
    ASSERT_EQ(r.vertices(), 4);
    // Corner 2: (1, 1, 4) -> ((1 + 1) * 0.5, (1 - 2) * 0.25, (2 + (4 - 2) * 3 - 1) * 0.5).
    EXPECT_FLOAT_EQ(r.vertex(2)[0], 1.0f);
    EXPECT_FLOAT_EQ(r.vertex(2)[1], -0.25f);
    EXPECT_FLOAT_EQ(r.vertex(2)[2], 3.5f);
}

// The shared mesh draws the triangles of the one with a vertex set per piece, in the same
// order, with the same positions and colours; each vertex's normal is the normalised sum of
// the flat normals of every piece (of any band) that has a point at its position.
void expectSameTrianglesAsSeparatePieces(const kv::SurfaceMeshInput& input, const std::string& what) {
    // The same input is built twice: once with its own vertices per piece and once with shared
    // vertices.
    kv::SurfaceMeshInput in = input;
    in.separateVertices = true;
    MeshResult pieces(in);
    in.separateVertices = false;
    MeshResult shared(in);
    ASSERT_TRUE(pieces.ok && shared.ok) << what;
    ASSERT_EQ(shared.surface.indexCount(), pieces.surface.indexCount()) << what;
    EXPECT_LE(shared.vertices(), pieces.vertices()) << what;
    using Position = std::array<float, 3>;
    // Sums the flat normals of every separate-piece vertex, keyed by its exact float position.
    std::map<Position, std::array<double, 3>> sums;
    for (int v = 0; v < pieces.vertices(); ++v) {
        auto& sum = sums[Position{pieces.vertex(v)[0], pieces.vertex(v)[1], pieces.vertex(v)[2]}];
        for (int k = 0; k < 3; ++k) sum[k] += pieces.normal(v)[k];
    }
    // Triangle order matches between the two builds, so index k names the same corner in both.
    for (int k = 0; k < shared.surface.indexCount(); ++k) {
        const int s = shared.surface.indices()[k];
        const int p = pieces.surface.indices()[k];
        ASSERT_GE(s, 0) << what;
        ASSERT_LT(s, shared.vertices()) << what;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(shared.vertex(s)[c], pieces.vertex(p)[c], 1e-5) << what << " index " << k;
        EXPECT_EQ(shared.color(s), pieces.color(p)) << what << " index " << k;
        const auto& sum = sums[Position{pieces.vertex(p)[0], pieces.vertex(p)[1], pieces.vertex(p)[2]}];
        const double len = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(shared.normal(s)[c], len > 1e-15 ? sum[c] / len : sum[c], 1e-5) << what << " index " << k;
    }
    ASSERT_EQ(shared.lines.count(), pieces.lines.count()) << what;
}

// Mappings a host can make with its stretches: results past the float range are held at its
// ends, and a huge stretch times a zero scale (a grid of one node) is not a NaN.
TEST(SurfaceMesher, MappedCoordinatesStayFinite) {
    const float big = std::numeric_limits<float>::max();
    struct Case {
        const char* name;
        kv::SceneMapping map;
        float z;  // of the corner at height 1e10
    } cases[] = {
        {"stretch past the float range", {0, 0, 1, 1, 0, 1e300, 0}, big},
        {"negative stretch past it", {0, 0, 1, 1, 0, -1e300, 0}, -big},
        {"stretch past the double range times a zero scale", {0, 0, 0, 0, 0, 1e300, 0}, -big},
    };
    // Corner 1 sits at height 1e10, so a stretch of 1e300 pushes its z far beyond the float range.
    const kv::MeshPoint pts[] = {{0, 0, 0}, {1, 0, 1e10}, {1, 1, 0}};
    for (const Case& c : cases) {
        MeshResult r;
        ASSERT_TRUE(kv::addPolygon(r.surface, pts, 3, 0, c.map)) << c.name;
        for (int v = 0; v < 3; ++v)
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(std::isfinite(r.vertex(v)[k]) && std::isfinite(r.normal(v)[k])) << c.name;
        // The out-of-range z must be held exactly at the float limit the case names.
        EXPECT_EQ(r.vertex(1)[2], c.z) << c.name;
    }
}

TEST(SurfaceMesher, SharedVerticesDrawTheTrianglesOfSeparatePieces) {
    auto smooth = [](int i, int j) { return 10 * std::sin(0.7 * i) * std::cos(0.5 * j) + 0.3 * i; };
    struct Case {
        const char* name;
        TestGrid grid;
        std::vector<double> levels;
        std::vector<std::pair<int, int>> blanks;
        int firstLevel = -1, lastLevel = -1;
    };
    // firstLevel and lastLevel default to -1, meaning no level window. The cases cover cells side
    // by side and stacked, saddles, strips, blank nodes, nodes on levels, equal levels and a
    // window.
    Case cases[] = {
        {"two cells side by side", TestGrid({0, 1, 2}, {0, 1}, {0, 1, 3, 0, 2, 5}), {-100, 100}, {}},
        {"two cells one above the other", TestGrid({0, 1}, {0, 1, 2}, {0, 1, 0, 2, 3, 6}), {-100, 100}, {}},
        {"smooth field in bands", TestGrid::make(9, 7, smooth), {-12, -6, -2, 0, 3, 8, 14}, {}},
        {"strips of narrow bands", TestGrid::make(6, 5, smooth), {-12, -11, -10.5, -1, -0.5, 0.2, 0.4, 14}, {}},
        {"saddles joined and split", TestGrid::make(5, 5, [](int i, int j) { return (i + j) % 2 ? 10.0 : 0.0; }),
         {-1, 4, 6, 11}, {}},
        {"blank nodes give triangles", TestGrid::make(8, 7, smooth), {-12, -4, 0, 4, 14}, {{2, 2}, {5, 1}, {3, 5}, {6, 6}, {0, 3}}},
        {"nodes on levels", TestGrid::make(6, 5, [](int i, int j) { return double(i + j); }), {0, 2, 4, 6, 9}, {{3, 2}}},
        {"flat field at a level", TestGrid::make(4, 4, [](int, int) { return 10.0; }), {0, 10, 20}, {{1, 1}}},
        {"equal levels", TestGrid::make(6, 6, smooth), {-12, -3, -3, 2, 2, 2, 14}, {{2, 3}}},
        {"level window", TestGrid::make(7, 6, smooth), {-12, -6, -2, 0, 3, 8, 14}, {{4, 4}}, 2, 4},
    };
    for (Case& c : cases) {
        // Blanks are applied to the grid held in the case, which is why the cases are not const.
        for (auto [i, j] : c.blanks) c.grid.blank(i, j);
        c.grid.setLevels(c.levels);
        kv::SurfaceMeshInput in = c.grid.input();
        in.firstLevel = c.firstLevel, in.lastLevel = c.lastLevel;
        expectSameTrianglesAsSeparatePieces(in, c.name);
    }
    // Noise with values on levels, blank nodes and zero-width bands.
    std::mt19937 rng(4242);
    const std::vector<double> levels = {-7, -2, 0, 0, 1.5, 3, 3.25, 8, 12};
    for (int round = 0; round < 6; ++round) {
        const TestGrid g = noiseOnLevels(rng, 11, 9, levels);
        expectSameTrianglesAsSeparatePieces(g.input(), "noise round " + std::to_string(round));
    }
}

// One band over the whole field gives one vertex per node, 30 x 20 = 600, and a plain grid of 2 x
// 29 x 19 = 1102 triangles.
TEST(SurfaceMesher, NeighbouringPiecesOfOneBandShareTheirVertices) {
    // One band over a smooth field: one vertex per node. Many bands: one per node and
    // band region, plus one per crossing and colour.
    TestGrid g = TestGrid::make(30, 20, [](int i, int j) { return std::sin(0.2 * i) * std::cos(0.15 * j); });
    g.setLevels({-2, 2});
    kv::SurfaceMeshInput in = g.input();
    MeshResult one(in);
    EXPECT_EQ(one.vertices(), 30 * 20);
    EXPECT_EQ(one.triangles(), 2 * 29 * 19);
    g.setLevels({-2, -0.6, -0.3, 0, 0.3, 0.6, 2});
    in = g.input();
    MeshResult bands(in);
    in.separateVertices = true;
    MeshResult pieces(in);
    EXPECT_EQ(bands.triangles(), pieces.triangles());
    // Shared vertices must number under 1 / 2.5 of the separate ones for the same triangles.
    EXPECT_LT(2.5 * bands.vertices(), pieces.vertices());
}

// Corners 0, 25, 28, 2 make levels 10 and 20 each cross edges 0-1 and 2-3. That gives four
// crossings, each a vertex of the two bands beside it, hence four equal-position pairs. Each
// corner lies in a single band and pairs with nothing.
TEST(SurfaceMesher, PiecesOfTwoBandsInOneCellShareTheirCrossingNormals) {
    // No node on a level, so each crossing is shared by exactly the two bands beside it.
    TestGrid g = oneCell(0, 25, 28, 2);
    g.setLevels({-5, 10, 20, 35});
    MeshResult r(g.input());
    ASSERT_GT(r.vertices(), 0);
    int pairs = 0;
    for (int v = 0; v < r.vertices(); ++v)
        for (int w = v + 1; w < r.vertices(); ++w)
            if (std::memcmp(r.vertex(v), r.vertex(w), 3 * sizeof(float)) == 0) {
                ++pairs;
                EXPECT_EQ(0, std::memcmp(r.normal(v), r.normal(w), 3 * sizeof(float))) << v << " " << w;
            }
    EXPECT_EQ(pairs, 4);
}

// A single row or column of nodes has no cells, so nothing is built, and that is not an error.
TEST(SurfaceMesher, OneRowOrOneColumnGivesAnEmptySurface) {
    const std::pair<int, int> sizes[] = {{1, 5}, {5, 1}, {1, 1}};
    for (auto [nx, ny] : sizes) {
        TestGrid g = TestGrid::make(nx, ny, [](int i, int j) { return i + j; });
        g.setLevels({0, 5, 10});
        MeshResult r(g.input());
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.vertices(), 0) << nx << " x " << ny;
        EXPECT_EQ(r.lines.count(), 0);
    }
}

// Columns 1 to 2 and row 1 take cells (1,1) and (2,1), whose nodes span x 1 to 3 and y 1 to 2. The
// two cells share two vertices, 6 in all.
TEST(SurfaceMesher, CellWindowLimitsTheCellsBoundsIncluded) {
    TestGrid g = TestGrid::make(5, 4, [](int i, int j) { return i + 0.5 * j; });
    g.setLevels({-10, 100});
    kv::SurfaceMeshInput in = g.input();
    in.firstColumn = 1, in.lastColumn = 2, in.firstRow = 1, in.lastRow = 1;
    MeshResult r(in);
    ASSERT_TRUE(r.ok);
    expectVertices(r, {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {3, 1}, {3, 2}});
    // Windows reaching past the grid are cut to it.
    in.firstColumn = -5, in.lastColumn = 99, in.firstRow = -1, in.lastRow = 99;
    MeshResult all(in);
    EXPECT_EQ(all.vertices(), 5 * 4);
    in.firstColumn = 3, in.lastColumn = 2;
    MeshResult none(in);
    EXPECT_EQ(none.vertices(), 0);
}

// Compares the two builds byte for byte: positions, normals, colours, indices and every contour
// record.
void expectSameOutput(const MeshResult& fast, const MeshResult& slow, const std::string& what) {
    ASSERT_TRUE(fast.ok && slow.ok) << what;
    ASSERT_EQ(fast.vertices(), slow.vertices()) << what;
    ASSERT_GT(fast.vertices(), 0) << what;
    const size_t floats = 3 * static_cast<size_t>(fast.vertices()) * sizeof(float);
    EXPECT_EQ(0, std::memcmp(fast.surface.vertices(), slow.surface.vertices(), floats)) << what;
    EXPECT_EQ(0, std::memcmp(fast.surface.normals(), slow.surface.normals(), floats)) << what;
    EXPECT_EQ(0, std::memcmp(fast.surface.colors(), slow.surface.colors(), floats)) << what;
    ASSERT_EQ(fast.surface.indexCount(), slow.surface.indexCount()) << what;
    EXPECT_EQ(0, std::memcmp(fast.surface.indices(), slow.surface.indices(),
                             sizeof(int) * static_cast<size_t>(fast.surface.indexCount())))
        << what;
    ASSERT_EQ(fast.lines.count(), slow.lines.count()) << what;
    for (int s = 0; s < fast.lines.count(); ++s)
        EXPECT_EQ(0, std::memcmp(fast.lines[s], slow.lines[s], sizeof(kv::partline))) << what;
}

// The shortcuts (only the bands a cell's values touch) must give the output of the plain
// walk bit for bit, including values sitting exactly on levels, zero-width bands, blank nodes and
// level windows.
TEST(SurfaceMesher, ShortcutsChangeNothing) {
    std::mt19937 rng(12345);
    const std::vector<double> levels = {-7, -2, 0, 0, 1.5, 3, 3.25, 8, 12};
    // firstLevel 2 appears when round % 3 == 1 and lastLevel 5 when round % 4 == 2, so the twelve
    // rounds mix no window, one bound and both.
    for (int round = 0; round < 12; ++round) {
        const TestGrid g = noiseOnLevels(rng, 17, 13, levels);
        kv::SurfaceMeshInput in = g.input();
        in.firstLevel = round % 3 == 1 ? 2 : -1;
        in.lastLevel = round % 4 == 2 ? 5 : -1;
        MeshResult fast(in);
        in.exhaustiveWalk = true;
        MeshResult slow(in);
        expectSameOutput(fast, slow, "round " + std::to_string(round));
    }
}

TEST(SurfaceMesher, ShortcutsChangeNothingWithManyBandsPerCell) {
    // Noise cut into 300 bands: cells hold far more vertices than the plain scans are
    // used for.
    std::mt19937 rng(777);
    std::uniform_real_distribution<double> value(0, 300);
    // Values over 0 to 300 against 301 unit-spaced levels put many bands in every cell.
    TestGrid g = TestGrid::make(9, 7, [&](int, int) { return value(rng); });
    std::vector<double> levels;
    for (int k = 0; k <= 300; ++k) levels.push_back(k);
    g.setLevels(levels);
    kv::SurfaceMeshInput in = g.input();
    MeshResult fast(in);
    in.exhaustiveWalk = true;
    MeshResult slow(in);
    // 8 x 6 = 48 cells, so more than 200 vertices per cell on average.
    EXPECT_GT(fast.vertices(), 200 * 8 * 6);
    expectSameOutput(fast, slow, "noise");
}

TEST(SurfaceMesher, NonFiniteValueIsLeftOutLikeABlankNode) {
    // A NaN or infinite value at (1,1) must give the same mesh and contours as blanking that node.
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        TestGrid withBad = oneCell(1, 2, 4, 3);
        withBad.values[withBad.index(1, 1)] = bad;
        // Level 2.5 cuts the cell into more than one band, so the comparison covers crossings too.
        withBad.setLevels({0, 2.5, 10});
        TestGrid blanked = oneCell(1, 2, 4, 3);
        blanked.blank(1, 1);
        blanked.setLevels({0, 2.5, 10});
        MeshResult a(withBad.input()), b(blanked.input());
        ASSERT_EQ(a.vertices(), b.vertices());
        ASSERT_GT(a.vertices(), 0);
        EXPECT_EQ(0, std::memcmp(a.surface.vertices(), b.surface.vertices(), 3 * sizeof(float) * a.vertices()));
        EXPECT_EQ(a.lines.count(), b.lines.count());
    }
}

// Descending levels make each band's first bound larger than its second.
TEST(SurfaceMesher, ReversedBandHoldsNothing) {
    // Levels spread over a range given the wrong way round run downwards.
    TestGrid g = oneCell(0, 30, 30, 0);
    g.setLevels({30, 20, 10, 0});
    MeshResult r(g.input());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.vertices(), 0);
    EXPECT_EQ(r.lines.count(), 0);
}

TEST(SurfaceMesher, MalformedInputIsRefusedAndLeavesTheDrawableAlone) {
    struct Case {
        const char* name;
        void (*spoil)(kv::SurfaceMeshInput&, kv::GDrawable&);
    };
    // Each case spoils one field of otherwise valid input or the drawable's kind.
    const Case cases[] = {
        {"nullValues", [](kv::SurfaceMeshInput& in, kv::GDrawable&) { in.values = nullptr; }},
        {"nullMask", [](kv::SurfaceMeshInput& in, kv::GDrawable&) { in.mask = nullptr; }},
        {"nullX", [](kv::SurfaceMeshInput& in, kv::GDrawable&) { in.x = nullptr; }},
        {"paddedWidthWrong", [](kv::SurfaceMeshInput& in, kv::GDrawable&) { in.nxp = in.nx; }},
        {"negativeRows", [](kv::SurfaceMeshInput& in, kv::GDrawable&) { in.ny = -3; }},
        {"negativeBands", [](kv::SurfaceMeshInput& in, kv::GDrawable&) { in.bandCount = -1; }},
        {"nullLevels", [](kv::SurfaceMeshInput& in, kv::GDrawable&) { in.levels = nullptr; }},
        {"nullColors", [](kv::SurfaceMeshInput& in, kv::GDrawable&) { in.colors = nullptr; }},
        {"hugeWidth", [](kv::SurfaceMeshInput& in, kv::GDrawable&) { in.nx = 0x7fffffff, in.nxp = 0x7fffffff; }},
        {"notATriangleDrawable", [](kv::SurfaceMeshInput&, kv::GDrawable& d) { d.kind = kv::kDrawablePoints; }},
    };
    for (const Case& c : cases) {
        TestGrid g = oneCell(1, 2, 4, 3);
        g.setLevels({0, 10});
        kv::SurfaceMeshInput in = g.input();
        MeshResult r;
        // A stale segment shows whether a refused build still clears the contour list.
        r.lines.append(kv::partline{1, 2, 3, 4, 5, 6});  // from an earlier build
        c.spoil(in, r.surface);
        EXPECT_FALSE(kv::buildSurface(in, r.surface, &r.lines)) << c.name;
        EXPECT_EQ(r.vertices(), 0) << c.name;
        EXPECT_EQ(r.lines.count(), 0) << c.name << ": stale contours must not survive";
    }
}

TEST(SurfaceMesher, MeshBeyondItsBudgetStopsWithWholePolygons) {
    TestGrid g = TestGrid::make(6, 5, [](int i, int j) { return 3.0 * i + j; });
    g.setLevels({0, 4, 8, 12, 16, 20});
    kv::SurfaceMeshInput in = g.input();
    // A budget of 25 vertices stops the build early; it reports failure and sets an error
    // containing "Surface:".
    in.vertexBudget = 25;
    kv::clearLastError();
    MeshResult r(in);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(std::string(kv::lastError()).find("Surface:"), std::string::npos);
    EXPECT_GT(r.vertices(), 0);
    EXPECT_LE(r.vertices(), 25);
    // The stop falls between polygons, so indices come in whole triangles that name only kept
    // vertices.
    EXPECT_EQ(r.surface.indexCount() % 3, 0);
    for (int k = 0; k < r.surface.indexCount(); ++k) EXPECT_LT(r.surface.indices()[k], r.vertices());
    in.vertexBudget = 0;  // the machine's share: plenty for this grid
    MeshResult whole(in);
    EXPECT_TRUE(whole.ok);
    EXPECT_GT(whole.vertices(), 25);
}

TEST(SurfaceMesher, NoCellsOrNoBandsIsNotAnError) {
    TestGrid g = oneCell(1, 2, 4, 3);
    // No levels means no bands, and a default input has no cells; both build nothing and succeed.
    g.setLevels({});
    MeshResult r(g.input());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.vertices(), 0);
    kv::SurfaceMeshInput empty;
    MeshResult e(empty);
    EXPECT_TRUE(e.ok);
}

TEST(SurfaceMesher, CrossingPoint) {
    const kv::MeshPoint p{0, 0, 0}, q{10, 20, 10};
    // Level 2.5 between z 0 and 10 gives t = 0.25, so x = 2.5 and y = 5, and z is the level
    // itself.
    const kv::MeshPoint x = kv::crossingPoint(p, q, 2.5);
    EXPECT_DOUBLE_EQ(x.x, 2.5);
    EXPECT_DOUBLE_EQ(x.y, 5.0);
    EXPECT_EQ(x.z, 2.5);
    // Same from the other end: neighbouring cells walk a shared edge both ways.
    const kv::MeshPoint back = kv::crossingPoint(q, p, 2.5);
    // The crossing must be bit for bit identical from either end.
    EXPECT_EQ(0, std::memcmp(&x, &back, sizeof x));
    // Values too close to tell apart give the first point.
    const kv::MeshPoint flat = kv::crossingPoint({1, 2, 5}, {3, 4, 5 + 1e-21}, 5);
    EXPECT_EQ(flat.x, 1);
    EXPECT_EQ(flat.y, 2);
    // The height of an interpolated point is the level, whatever the rounding.
    EXPECT_EQ(kv::crossingPoint({0, 0, 0.1}, {1, 0, 0.7}, 0.3).z, 0.3);
    // Huge values and huge coordinates, whose products pass the largest double: the point
    // still lies between the ends, the same from either one.
    const kv::MeshPoint far{1, -2e200, -1e200}, near{3, 100, 12};
    // t = (-5e199 + 6 + 1e200) / (12 + 1e200) is about 0.5, so x is 2 and y about -1e200, despite
    // products beyond the double range.
    const kv::MeshPoint mid = kv::crossingPoint(far, near, -5e199 + 6);
    EXPECT_DOUBLE_EQ(mid.x, 2.0);
    EXPECT_NEAR(mid.y, -1e200, 1e186);
    const kv::MeshPoint midBack = kv::crossingPoint(near, far, -5e199 + 6);
    EXPECT_EQ(0, std::memcmp(&mid, &midBack, sizeof mid));
}

TEST(SurfaceMesher, ColorOfValue) {
    const double levels[] = {0, 10, 20, 30};
    const kv::Color colors[] = {0xA, 0xB, 0xC};
    // Values below the first level take the first colour. A value on an inner level takes the band
    // above it, so 10 gives 0xB. The last level, anything beyond it and NaN take the last colour.
    // With one band every value gets 0xA.
    const std::pair<double, kv::Color> cases[] = {{-5, 0xA}, {0, 0xA}, {5, 0xA}, {10, 0xB},
                                                   {25, 0xC}, {30, 0xC}, {1e9, 0xC}, {NAN, 0xC}};
    for (auto [v, want] : cases) EXPECT_EQ(kv::colorOfValue(levels, colors, 3, v), want) << v;
    for (double v : {-1.0, 15.0, 99.0}) EXPECT_EQ(kv::colorOfValue(levels, colors, 1, v), 0xAu);
}

TEST(SurfaceMesher, TriangleColourIsTheColourOfTheBandMiddle) {
    // A zero-width band at 10: quads paint it in its own colour, triangles in the colour
    // of its middle value, which the colour lookup gives to the band above.
    const std::vector<double> levels = {0, 10, 10, 20};
    TestGrid quad = oneCell(10, 10, 10, 10);
    quad.setLevels(levels);
    MeshResult q(quad.input());
    EXPECT_EQ(q.vertices(), 12);
    EXPECT_EQ(distinctColors(q), (std::vector<kv::Color>{TestGrid::bandColor(0), TestGrid::bandColor(1),
                                                          TestGrid::bandColor(2)}));
    TestGrid tri = oneCell(10, 10, 10, 10);
    tri.blank(0, 1);
    tri.setLevels(levels);
    MeshResult t(tri.input());
    EXPECT_EQ(t.vertices(), 6);  // the zero-width band shares the colour, so the vertices, of the next
    EXPECT_EQ(distinctColors(t), (std::vector<kv::Color>{TestGrid::bandColor(0), TestGrid::bandColor(2)}));
}

TEST(SurfaceMesher, GrowthStep) {
    // The step is 4 floats per node, 4 x 1000 x 1000 and 4 x 3 x 2 = 24; an empty grid gets
    // 1,000,000. A huge grid stays positive and at most 1 << 27.
    EXPECT_EQ(kv::surfaceGrowthStep(1000, 1000), 4000000);
    EXPECT_EQ(kv::surfaceGrowthStep(3, 2), 24);
    EXPECT_EQ(kv::surfaceGrowthStep(0, 0), 1000000);
    const int huge = kv::surfaceGrowthStep(100000, 100000);  // 4e10 floats would overflow int
    EXPECT_GT(huge, 0);
    EXPECT_LE(huge, 1 << 27);
}

TEST(SurfaceMesher, SurfaceLayerBuilder) {
    kv::GDrawables list;
    list.createOrReplace("Box");
    list.createOrReplace("Surface");
    list.createOrReplace("PartLines");
    kv::PartLineList lines;
    lines.append(kv::partline{});
    TestGrid g = TestGrid::make(4, 3, [](int i, int) { return 10.0 * i; });
    g.setLevels({0, 15, 30});
    const kv::SurfaceMeshInput in = g.input();
    bool meshed = false;
    // The "Surface" entry at index 1 is rebuilt in place and the meshed flag is set.
    kv::GDrawable* d = kv::buildSurfaceLayer(list, &in, 1, lines, &meshed);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(meshed);
    EXPECT_EQ(list.at(1), d);
    EXPECT_EQ(d->kind, kv::kDrawableTriangles);
    EXPECT_EQ(d->lit, 1);
    EXPECT_EQ(d->fill, 1);
    EXPECT_EQ(d->needsCompile, 1);
    // 4 floats per node of a 4 x 3 grid, as surfaceGrowthStep gives.
    EXPECT_EQ(d->vertexGrowth, 4 * 4 * 3);
    EXPECT_EQ(d->vertexCapacity(), 3 * d->vertexCount());  // trimmed
    EXPECT_EQ(d->indexCapacity(), d->indexCount());
    EXPECT_GT(d->vertexCount(), 0);
    // Values 10i put level 15 between nodes x = 1 and x = 2. It crosses both cell rows once per
    // band beside it, 4 segments, and the earlier stale record is gone.
    EXPECT_EQ(lines.count(), 2 * 2 * 1);  // level 15 crosses two cell rows, once per band

    // A null input with no count yields an empty surface in the same slot, the default step of
    // 1,000,000 and an empty contour list.
    kv::GDrawable* none = kv::buildSurfaceLayer(list, nullptr, 0, lines);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(none->vertexCount(), 0);
    EXPECT_EQ(none->vertexGrowth, 1000000);
    EXPECT_EQ(lines.count(), 0);
}

TEST(SurfaceMesher, CoarseStepKeepsTheCoarseMeshWithinTheBudget) {
    struct Case {
        long long triangles, budget;
        int step;
    };
    // A budget of 0, or triangles within it, gives 0. Otherwise each expected step is the smallest
    // k whose triangles / k^2 fits the budget. 1001 / 4 fits 1000, but 4001 needs 9. 2,000,000 / 9
    // fits 300,000 while / 4 does not, and 2^40 / (2^20)^2 = 1.
    const Case cases[] = {{1000, 0, 0},       {1000, 1000, 0},      {1001, 1000, 2},
                          {4000, 1000, 2},    {4001, 1000, 3},      {2000000, 300000, 3},
                          {8000000, 300000, 6}, {1LL << 40, 1, 1 << 20}};
    for (const Case& c : cases) {
        const int k = kv::coarseSurfaceStep(c.triangles, c.budget);
        EXPECT_EQ(k, c.step) << c.triangles << " / " << c.budget;
        if (k) {
            EXPECT_LE(static_cast<double>(c.triangles) / (double(k) * k), static_cast<double>(c.budget));
        }
    }
}

TEST(SurfaceMesher, CoarseSurfaceMeshesEveryKthNodeOverTheSameBox) {
    struct Case {
        const char* name;
        int nx, ny, step;
        int coarseNx, coarseNy;  // nodes kept, the last row and column always among them
    };
    // Steps of 3 over 7 nodes keep 0, 3, 6, and over 10 keep 0, 3, 6, 9. Over 8 nodes 0, 3, 6 plus
    // the last node 7, over 9 nodes 0, 3, 6 plus 8, and step 2 over 5 keeps 0, 2, 4.
    const Case cases[] = {{"steps fit exactly", 7, 10, 3, 3, 4}, {"last node added", 8, 9, 3, 4, 4}, {"step 2", 5, 5, 2, 3, 3}};
    for (const Case& c : cases) {
        TestGrid g = TestGrid::make(c.nx, c.ny, [](int i, int j) { return i + 0.5 * j; });
        g.setLevels({-100, 100});
        kv::GDrawable coarse;
        ASSERT_TRUE(kv::buildCoarseSurface(g.input(), c.step, coarse)) << c.name;
        EXPECT_EQ(coarse.vertexCount(), c.coarseNx * c.coarseNy) << c.name;
        EXPECT_EQ(coarse.indexCount(), 6 * (c.coarseNx - 1) * (c.coarseNy - 1)) << c.name;
        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
        for (int v = 0; v < coarse.vertexCount(); ++v) {
            const float* p = coarse.vertices() + 3 * v;
            for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
            // A node of the fine grid, with its own value.
            EXPECT_FLOAT_EQ(p[2], p[0] + 0.5f * p[1]) << c.name;
            EXPECT_FLOAT_EQ(p[0], std::round(p[0])) << c.name;
        }
        // The coarse mesh spans the same box as the fine grid, 0 to nx - 1 and 0 to ny - 1.
        EXPECT_EQ(lo[0], 0.0f);
        EXPECT_EQ(lo[1], 0.0f);
        EXPECT_EQ(hi[0], float(c.nx - 1)) << c.name;
        EXPECT_EQ(hi[1], float(c.ny - 1)) << c.name;
    }
    // A blank fine node that is sampled leaves its coarse cells out; bad steps are refused.
    TestGrid g = TestGrid::make(7, 7, [](int i, int) { return double(i); });
    g.setLevels({-100, 100});
    g.blank(3, 3);
    kv::GDrawable coarse;
    ASSERT_TRUE(kv::buildCoarseSurface(g.input(), 3, coarse));
    EXPECT_EQ(coarse.indexCount(), 3 * 4);  // four triangles around the blank middle node
    // Step 1 is refused and leaves the drawable empty.
    EXPECT_FALSE(kv::buildCoarseSurface(g.input(), 1, coarse));
    EXPECT_EQ(coarse.vertexCount(), 0);
}
