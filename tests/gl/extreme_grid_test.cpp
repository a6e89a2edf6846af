// Grids at the ends of the double range: the view either shows them with every surface vertex
// finite or refuses them with a reason and keeps its old grid; a host's stretch cannot make a
// vertex infinite either.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "scene/field_view.h"
#include "scene/scene_box.h"
#include "support/view_fixture.h"

namespace {

struct ExtremeGrid {
    const char* name;
    std::vector<double> x, y;
    std::function<double(int i, int j)> z;
    bool refused;
};

int setGrid(const ExtremeGrid& g) {
    const int nx = static_cast<int>(g.x.size()), ny = static_cast<int>(g.y.size());
    std::vector<double> x = g.x, y = g.y, z(static_cast<size_t>(nx) * ny);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) z[static_cast<size_t>(j) * nx + i] = g.z(i, j);
    return KvSetGrid(nx, ny, x.data(), y.data(), z.data(), nullptr);
}

// Redraws the current view, then counts the vertex coordinates of its layer `layer` that
// are not finite or lie beyond +-bound; -1 without that layer. The layer is built once more
// to be read: a drawn surface keeps only its GL buffers.
int verticesOutside(float bound, int* vertices, const char* layer = "Surface") {
    EXPECT_EQ(KvRedraw(), 0);
    kvtest::flushWindow(kvtest::currentWindow());
    int bad = -1;
    kv::withCurrentView([&](kv::OpenGL3DOdivaView& v) {
        const kv::GDrawable* s = v.buildLayer(layer) ? v.drawables.find(layer) : nullptr;
        if (!s) return 0;
        bad = 0;
        *vertices = s->vertexCount();
        for (int k = 0; k < 3 * s->vertexCount(); ++k) {
            const float c = s->vertices()[k];
            bad += std::isfinite(c) && std::fabs(c) <= bound ? 0 : 1;
        }
        return 0;
    });
    return bad;
}

std::vector<double> spread(double lo, double hi, int n) {
    std::vector<double> v(n);
    for (int k = 0; k < n; ++k) v[k] = lo + (hi - lo) * (double(k) / (n - 1));
    return v;
}

const std::vector<double> kSmall = {0, 1, 2, 3};

TEST(ExtremeGrid, EveryVertexIsFiniteOrTheGridIsRefused) {
    const double big = std::numeric_limits<double>::max();
    const ExtremeGrid grids[] = {
        {"values near plus and minus 1e300", kSmall, kSmall,
         [](int i, int j) { return (i + j) % 2 ? 1e300 : -1e300 * (1 + 0.1 * i); }, false},
        {"values near 1e300 in a narrow band", kSmall, kSmall,
         [](int i, int j) { return 1e300 * (1 + 1e-9 * (i + 2 * j)); }, false},
        {"coordinates near 1e300, values 0 to 1", spread(-1e300, 1e300, 4), spread(-1e300, 1e300, 3),
         [](int i, int j) { return 0.1 * (i + j); }, false},
        // The automatic stretch, width over height, is past the largest double.
        {"coordinates near 1e300, values a billionth apart", spread(-1e300, 1e300, 4), spread(0, 1e300, 3),
         [](int i, int j) { return 1e-9 * (i * j); }, false},
        // Flat values at the bottom of the double range in a box about as wide: the view
        // volume around the box reaches past the largest double.
        {"lowest values in the widest box", spread(0, 8e307, 5), kSmall,
         [](int i, int) { return -1.7e308 + 1e292 * i; }, false},
        // The contour crossings on the huge node's edges multiply huge differences by huge
        // coordinates.
        {"a huge value on a huge coordinate", kSmall, {-1e200, 0, 100},
         [](int i, int j) { return i == 1 && j == 0 ? -1e200 : double(i + j); }, false},
        {"x extent past the largest double", {-9e307, -8.9e307, 8.9e307, 9e307}, kSmall,
         [](int i, int j) { return double(i + j); }, true},
        {"y extent past the largest double", kSmall, {-9e307, -8.9e307, 8.9e307, 9e307},
         [](int i, int j) { return double(i + j); }, true},
        {"value range past the largest double", kSmall, kSmall,
         [](int i, int j) { return (i + j) % 2 ? 1e308 : -1e308; }, true},
        {"headroom past the largest double", kSmall, kSmall,
         [big](int i, int) { return i == 3 ? 0.99 * big : 0.0; }, true},
    };
    const ExtremeGrid ordinary = {"ordinary", {0, 1, 2}, {0, 1, 2}, [](int i, int j) { return double(i * j); }, false};
    for (const ExtremeGrid& g : grids) {
        SCOPED_TRACE(g.name);
        // A view of its own whose window opens on the grid, so the view volume is set up
        // around this grid's box.
        ASSERT_GE(KvCreateObject(), 0);
        ASSERT_EQ(KvMoveWindow(0, 0, 200, 160), 0);
        if (g.refused) {
            ASSERT_EQ(setGrid(ordinary), 0);
        }
        const int result = setGrid(g);
        const std::string reason = KvGetLastError();
        ASSERT_EQ(KvShowWindow(), 0);
        int nx = 0, ny = 0;
        EXPECT_EQ(KvGridGetSize(&nx, &ny), 0);
        if (g.refused) {
            EXPECT_EQ(result, -1);
            EXPECT_NE(reason.find("wider than a double"), std::string::npos) << reason;
            EXPECT_EQ(nx, 3) << "the old grid stays";
        } else {
            EXPECT_EQ(result, 0) << reason;
            EXPECT_EQ(nx, static_cast<int>(g.x.size()));
        }
        // The automatic mapping puts any grid in a box of side 1 at the scene's origin.
        int vertices = 0;
        EXPECT_EQ(verticesOutside(2.0f, &vertices), 0);
        EXPECT_GT(vertices, 0);
        double stretch = 0;
        EXPECT_EQ(KvGetZStretch(&stretch), 0);
        EXPECT_TRUE(std::isfinite(stretch)) << stretch;
        // The view maps exactly as the shared automatic mapping (what the fuzzer meshes with).
        kv::withCurrentView([](kv::OpenGL3DOdivaView& v) {
            kv::SceneBox box;
            EXPECT_TRUE(kv::gridSceneBox(v.grid()->Extents(), v.grid()->ValueRange(), &box));
            const kv::SceneMapping shared = kv::automaticMapping(box);
            const kv::SceneMapping view{v.boxXMin, v.boxYMin, v.xScale, v.yScale, v.volCz, v.zStretch, v.zPivotHeight()};
            EXPECT_EQ(0, std::memcmp(&shared, &view, sizeof view));
            return 0;
        });
        KvClose();
    }
}

class ExtremeGridTest : public kvtest::ShownView {};

TEST_F(ExtremeGridTest, AHostStretchCannotMakeAVertexInfinite) {
    ASSERT_EQ(kvtest::setGridFrom(6, 5, [](double x, double y) { return x * y - 4; }), 0);
    for (double s : {1e300, -1e300, std::numeric_limits<double>::max()}) {
        ASSERT_EQ(KvSetZStretch(s), 0);
        // The surface first: the contour lines are cut from its last build.
        for (const char* layer : {"Surface", "PartLines", "Box"}) {
            int vertices = 0;
            EXPECT_EQ(verticesOutside(std::numeric_limits<float>::max(), &vertices, layer), 0) << layer << " " << s;
            EXPECT_GT(vertices, 0) << layer;
        }
        int lightFinite = 0;
        kv::withCurrentView([&](kv::OpenGL3DOdivaView& v) {
            lightFinite = std::isfinite(v.boxCorner[0]) && std::isfinite(v.boxCorner[1]) && std::isfinite(v.boxCorner[2]);
            return 0;
        });
        EXPECT_TRUE(lightFinite) << "the light at the box corner";
    }
    // Numbers that are not finite are refused and leave the stretch as it was.
    for (double s : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_EQ(KvSetZStretch(s), -1) << s;
        EXPECT_EQ(KvSetYStretch(s), -1) << s;
    }
    double z = 0, y = 0;
    ASSERT_EQ(KvGetZStretch(&z), 0);
    ASSERT_EQ(KvGetYStretch(&y), 0);
    EXPECT_EQ(z, std::numeric_limits<double>::max());
    EXPECT_EQ(y, 1.0);
}

TEST_F(ExtremeGridTest, PointsFarFromTheGridKeepFiniteVertices) {
    ASSERT_EQ(kvtest::setGridFrom(6, 5, [](double x, double y) { return x * y * 1e-6; }), 0);
    const double big = std::numeric_limits<double>::max();
    double x[] = {1, 1e300, -big, 2}, y[] = {1, 2, 3, big}, z[] = {1e300, 0, 1, -big};
    ASSERT_EQ(KvSetPoints(4, x, y, z), 0);
    int vertices = 0;
    EXPECT_EQ(verticesOutside(std::numeric_limits<float>::max(), &vertices, "3DPoints"), 0);
    EXPECT_EQ(vertices, 8);  // a stem from each point up to the box top
}

}  // namespace
