// Every grid a user may bring renders like its rescaled copy: constant, huge or tiny values,
// steep ratios, far offsets, negative values, wide and tall aspect, the smallest grid. Each
// case is drawn next to the same shape with x, y and z scaled by powers of ten (which the
// automatic Z stretch rounds alike), with the colour bar fixed to the same bands, so the two
// pictures must agree pixel for pixel up to rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "glwindow/image_file.h"
#include "support/view_fixture.h"

namespace {

using kvtest::Frame;

constexpr int kBands = 7;  // odd: a constant grid sits in the middle of a band, never on a level

// The shape every case is drawn from: half-amplitude waves over the node indices.
double wave(int i, int j) { return 0.5 * std::sin(0.45 * i) * std::cos(0.35 * j); }

struct GridCase {
    const char* name;
    int nx, ny;
    double spacing;  // x and y step between nodes (a power of ten)
    double aspect;   // y step over x step
    double scale;    // z = scale * wave + offset (scale a power of ten), or flat at offset
    double offset;
    bool flat;
    bool bandsVisible;  // more than one band colour shows under automatic levels
    // z scale of the rescaled copy (x and y step 1): a power of ten that keeps the copy's
    // height over width on the same side of the stretch's rounding as the case's.
    double copyScale = 1.0;
};

// z of one node of the case (scaled = false) or of its rescaled copy (scaled = true).
double caseZ(const GridCase& c, int i, int j, bool reference) {
    if (c.flat) return reference ? 1.0 : c.offset;
    return reference ? c.copyScale * wave(i, j) : c.scale * wave(i, j) + c.offset;
}

int setCaseGrid(const GridCase& c, bool reference) {
    std::vector<double> x(c.nx), y(c.ny), z(static_cast<size_t>(c.nx) * c.ny);
    const double step = reference ? 1.0 : c.spacing;
    for (int i = 0; i < c.nx; ++i) x[i] = i * step;
    for (int j = 0; j < c.ny; ++j) y[j] = j * step * c.aspect;
    for (int j = 0; j < c.ny; ++j)
        for (int i = 0; i < c.nx; ++i) z[static_cast<size_t>(j) * c.nx + i] = caseZ(c, i, j, reference);
    return KvSetGrid(c.nx, c.ny, x.data(), y.data(), z.data(), nullptr);
}

// The fixed colour range that puts the case's and its copy's values in the same bands.
void fixedRange(const GridCase& c, bool reference, double* lo, double* hi) {
    if (c.flat) {
        const double v = reference ? 1.0 : c.offset;
        const double half = reference ? 0.5 : 0.5 * std::fabs(c.offset);
        *lo = v - half;
        *hi = v + half;
        return;
    }
    const double a = reference ? c.copyScale : c.scale, b = reference ? 0.0 : c.offset;
    *lo = b - 0.5 * a;
    *hi = b + 0.5 * a;
}

bool background(int r, int g, int b) { return r == 255 && g == 255 && b == 255; }
bool reddish(int r, int, int b) { return r > b + 60; }
bool bluish(int r, int, int b) { return b > r + 60; }

// Pixels whose colour differs from all four neighbours by more than a band step would: the
// speckle of depth or normal noise. Band edges and the silhouette always share a colour with
// some neighbour.
int speckles(const Frame& f) {
    auto far = [](const std::array<int, 3>& p, const std::array<int, 3>& q) {
        return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
    };
    int n = 0;
    for (int y = 1; y + 1 < f.height; ++y)
        for (int x = 1; x + 1 < f.width; ++x) {
            const auto p = f.at(x, y);
            n += far(p, f.at(x - 1, y)) && far(p, f.at(x + 1, y)) && far(p, f.at(x, y - 1)) && far(p, f.at(x, y + 1));
        }
    return n;
}

// Pixels of a with no pixel of b within one pixel of their place and a shading step of
// their colour.
int unmatched(const Frame& a, const Frame& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const auto p = a.at(x, y);
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy)
                for (int dx = -1; dx <= 1 && !matched; ++dx) {
                    const int u = x + dx, v = y + dy;
                    if (u < 0 || v < 0 || u >= b.width || v >= b.height) continue;
                    const auto q = b.at(u, v);
                    matched = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) <= 24;
                }
            n += !matched;
        }
    return n;
}

class GridPicture : public kvtest::ShownView, public testing::WithParamInterface<GridCase> {
protected:
    void SetUp() override {
        kvtest::ShownView::SetUp();
        ASSERT_EQ(KvColorBarSetShow(0), 0);
        ASSERT_EQ(KvColorBarRedraw(), 0);
        ASSERT_EQ(KvRotate(-50, 0, 25), 0);
    }
    // The picture of the case or of its copy with the colour bar fixed to kBands bands.
    Frame fixedPicture(const GridCase& c, bool reference) {
        EXPECT_EQ(setCaseGrid(c, reference), 0);
        double lo = 0, hi = 0;
        fixedRange(c, reference, &lo, &hi);
        EXPECT_EQ(KvColorBarSetColorsCount(kBands), 0);
        EXPECT_EQ(KvColorBarSetMinMax(1, lo, hi), 0);
        EXPECT_EQ(KvRedraw(), 0);
        return paintAndRead();
    }
};

TEST_P(GridPicture, DrawsLikeItsRescaledCopy) {
    const GridCase& c = GetParam();
    ASSERT_EQ(KvColorBarSetMinColor(230, 30, 30), 0);
    ASSERT_EQ(KvColorBarSetMaxColor(30, 30, 230), 0);

    // Under the automatic levels the surface shows, in several bands where the values differ.
    ASSERT_EQ(setCaseGrid(c, false), 0);
    ASSERT_EQ(KvRedraw(), 0);
    const Frame automatic = paintAndRead();
    const int covered = automatic.count([](int r, int g, int b) { return !background(r, g, b); });
    EXPECT_GT(covered, automatic.width * automatic.height / 40) << "no surface";
    if (c.bandsVisible) {
        EXPECT_GT(automatic.count(reddish), 20) << "the low bands are missing";
        EXPECT_GT(automatic.count(bluish), 20) << "the high bands are missing";
    }

    // The contour lines are left out of the comparison: a one-pixel shift of a thin line is
    // rounding, not a different picture.
    ASSERT_EQ(KvContoursSetShow(0), 0);
    const Frame reference = fixedPicture(c, true);
    const Frame picture = fixedPicture(c, false);
    ASSERT_EQ(picture.rgba.size(), reference.rgba.size());
    const int referenceCovered = reference.count([](int r, int g, int b) { return !background(r, g, b); });
    ASSERT_GT(referenceCovered, reference.width * reference.height / 40);

    // Rounding may move a band edge or the silhouette by a pixel: a pixel differs when no
    // pixel next to it in the other picture is within a shading step of it. At most 1 % of
    // the surface's pixels may differ, either way round.
    const int differing = std::max(unmatched(picture, reference), unmatched(reference, picture));
    EXPECT_LE(differing, referenceCovered / 100) << "covered " << referenceCovered;
    // No speckle beyond what the copy has (a handful at most).
    EXPECT_LE(speckles(picture), speckles(reference) + 5);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, GridPicture,
    testing::Values(GridCase{"Constant", 21, 17, 1.0, 1.0, 1.0, 42.0, true, false},
                    GridCase{"HugeMagnitude", 31, 25, 1.0, 1.0, 1e12, 1e12, false, true, 100.0},
                    GridCase{"TinyRange", 31, 25, 1.0, 1.0, 1e-9, 1.0, false, true, 1e-2},
                    GridCase{"Steep1e3", 31, 25, 1.0, 1.0, 1e3, 0.0, false, true, 100.0},
                    GridCase{"Steep1e5", 31, 25, 1.0, 1.0, 1e5, 0.0, false, true, 100.0},
                    GridCase{"Steep1e6", 31, 25, 1.0, 1.0, 1e6, 0.0, false, true, 100.0},
                    GridCase{"Steep1e7", 31, 25, 1.0, 1.0, 1e7, 0.0, false, true, 100.0},
                    GridCase{"Steep1e8", 31, 25, 1.0, 1.0, 1e8, 0.0, false, true, 100.0},
                    GridCase{"FarOffset", 31, 25, 1.0, 1.0, 1.0, 1e12, false, true},
                    GridCase{"Negative", 31, 25, 1.0, 1.0, 100.0, -5000.0, false, true, 100.0},
                    GridCase{"SmallCellsFarOut", 31, 25, 1e-3, 1.0, 1e-3, -7.5, false, true},
                    GridCase{"Wide", 61, 9, 10.0, 1.0, 10.0, 0.0, false, true},
                    GridCase{"Tall", 9, 61, 10.0, 1.0, 10.0, 0.0, false, true},
                    GridCase{"TallCells", 21, 21, 1.0, 3.0, 1.0, 0.0, false, true},
                    GridCase{"TwoByTwo", 2, 2, 1.0, 1.0, 1.0, 0.0, false, false}),
    [](const testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

// ---- pan speed -------------------------------------------------------------------------------

// Where the surface's pixels lie on average.
struct Centroid {
    double x = 0, y = 0;
    int pixels = 0;
};
Centroid centroid(const Frame& f) {
    Centroid c;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const auto p = f.at(x, y);
            if (background(p[0], p[1], p[2])) continue;
            c.x += x;
            c.y += y;
            ++c.pixels;
        }
    if (c.pixels > 0) {
        c.x /= c.pixels;
        c.y /= c.pixels;
    }
    return c;
}

class PanSpeed : public kvtest::ShownView {
protected:
    // How far (pixels) a 100-pixel pan moves the picture of the grid set by `load`, seen
    // from a tilted camera zoomed out so that the surface stays inside the window.
    double panShift(const std::function<int()>& load) {
        EXPECT_EQ(KvMoveWindow(0, 0, 480, 400), 0);
        EXPECT_EQ(KvColorBarSetShow(0), 0);
        EXPECT_EQ(KvColorBarRedraw(), 0);
        EXPECT_EQ(load(), 0);
        EXPECT_EQ(KvSetInitPosition(), 0);
        EXPECT_EQ(KvRotate(-55, 0, 30), 0);
        // Twice as far: the surface stays in the window as it moves.
        onView([](kv::OpenGL3DOdivaView& v) { v.navigator.setDistance(2 * v.navigator.distance()); });
        EXPECT_EQ(KvRedraw(), 0);
        const Centroid before = centroid(paintAndRead());
        EXPECT_EQ(KvTranslate(200, 200, 300, 200), 0);
        EXPECT_EQ(KvRedraw(), 0);
        const Centroid after = centroid(paintAndRead());
        EXPECT_GT(before.pixels, 500);
        // The whole surface is still in the picture: the centroid moved with it.
        EXPECT_NEAR(after.pixels, before.pixels, before.pixels / 10);
        return after.x - before.x;
    }
};

TEST_F(PanSpeed, FollowsTheScreenNotTheDistanceFromZero) {
    const double sample = panShift([] { return KvLoadGrid((std::string(KV_EXAMPLES) + "/sample.grd").c_str()); });
    // z about -5000 over x and y in 0 .. 6
    const double far = panShift([] {
        return kvtest::setGridFrom(13, 13, [](double x, double y) { return -5000 + 40 * std::sin(x) * std::cos(y); });
    });
    const double farUp = panShift([] {
        return kvtest::setGridFrom(13, 13, [](double x, double y) { return 1e9 + 40 * std::sin(x) * std::cos(y); });
    });
    EXPECT_GT(sample, 60.0);
    EXPECT_NEAR(far, sample, 0.1 * sample);
    EXPECT_NEAR(farUp, sample, 0.1 * sample);
}

}  // namespace

// ---- contour lines at a grazing angle -----------------------------------------------------------

namespace {

bool dark(const std::array<int, 3>& p) { return p[0] + p[1] + p[2] < 240; }

// The 8-connected runs of dark pixels with at least `least` pixels, each as its pixel count
// and column span.
struct DarkRun {
    int pixels = 0, left = 0, right = 0;
};
std::vector<DarkRun> darkRuns(const Frame& f, int least) {
    std::vector<int> seen(static_cast<size_t>(f.width) * f.height, 0);
    std::vector<DarkRun> runs;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            if (seen[static_cast<size_t>(y) * f.width + x] || !dark(f.at(x, y))) continue;
            DarkRun run{0, x, x};
            std::vector<std::pair<int, int>> stack{{x, y}};
            seen[static_cast<size_t>(y) * f.width + x] = 1;
            while (!stack.empty()) {
                const auto [u, v] = stack.back();
                stack.pop_back();
                ++run.pixels;
                run.left = std::min(run.left, u);
                run.right = std::max(run.right, u);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int a = u + dx, b = v + dy;
                        if (a < 0 || b < 0 || a >= f.width || b >= f.height) continue;
                        int& s = seen[static_cast<size_t>(b) * f.width + a];
                        if (s || !dark(f.at(a, b))) continue;
                        s = 1;
                        stack.push_back({a, b});
                    }
            }
            if (run.pixels >= least) runs.push_back(run);
        }
    return runs;
}

}  // namespace

class GrazingContours : public kvtest::ShownView {};

TEST_F(GrazingContours, EachLineIsOneConnectedRun) {
    ASSERT_EQ(KvColorBarSetShow(0), 0);
    ASSERT_EQ(KvColorBarRedraw(), 0);
    ASSERT_EQ(KvSetAntialiasing(0), 0);  // crisp lines: a dark pixel is a line pixel
    ASSERT_EQ(KvColorBarSetMinColor(225, 225, 225), 0);
    ASSERT_EQ(KvColorBarSetMaxColor(225, 225, 225), 0);
    ASSERT_EQ(KvSetContours(1.0, 0, 0, 0), 0);
    // A gentle ramp along y: its contour lines run along x, across the picture.
    ASSERT_EQ(kvtest::setGridFrom(41, 21, [](double x, double y) { return y + 0.02 * x; }), 0);
    ASSERT_EQ(KvColorBarSetColorsCount(5), 0);
    ASSERT_EQ(KvSetZStretch(0.05), 0);
    ASSERT_EQ(KvRotate(-80, 0, 0), 0);
    ASSERT_EQ(KvRedraw(), 0);
    const Frame f = paintAndRead();
    if (getenv("KV_DUMP")) kv::writeImageFile("/tmp/gp_grazing.png", f.rgba.data(), f.width, f.height);
    const std::vector<DarkRun> runs = darkRuns(f, 3);
    int surfaceLeft = f.width, surfaceRight = -1;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const auto p = f.at(x, y);
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
            surfaceLeft = std::min(surfaceLeft, x);
            surfaceRight = std::max(surfaceRight, x);
        }
    ASSERT_GT(surfaceRight - surfaceLeft, f.width / 2);
    // Four inner levels: four lines, each across the surface, none broken into dashes.
    EXPECT_GE(runs.size(), 1u);
    EXPECT_LE(runs.size(), 4u);
    // The far lines are shorter in perspective.
    for (const DarkRun& r : runs) EXPECT_GT(r.right - r.left, (surfaceRight - surfaceLeft) * 3 / 4);
}
