// Contour segments found by the mesher: the pairing of a cell's crossings, the triangle
// cases, and whole grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "scene/mesh_fixture.h"

using kvtest::MeshResult;
using kvtest::TestGrid;

namespace {

struct Seg {
    double x1, y1, z1, x2, y2, z2;
};

// Segments compared without regard to which end comes first.
bool sameSegment(const kv::partline& got, const Seg& want) {
    // An absolute tolerance of 1e-9 per coordinate absorbs rounding in the interpolated ends.
    auto near = [](double a, double b) { return std::fabs(a - b) < 1e-9; };
    const bool forward = near(got.x1, want.x1) && near(got.y1, want.y1) && near(got.z1, want.z1) &&
                         near(got.x2, want.x2) && near(got.y2, want.y2) && near(got.z2, want.z2);
    const bool backward = near(got.x1, want.x2) && near(got.y1, want.y2) && near(got.z1, want.z2) &&
                          near(got.x2, want.x1) && near(got.y2, want.y1) && near(got.z2, want.z1);
    return forward || backward;
}

void expectSegments(const kv::PartLineList& got, const std::vector<Seg>& want, const char* name) {
    // ASSERT_EQ returns from this helper when the counts differ, so the loop below never indexes
    // past the list.
    ASSERT_EQ(got.count(), static_cast<int>(want.size())) << name;
    for (size_t s = 0; s < want.size(); ++s)
        EXPECT_TRUE(sameSegment(*got[static_cast<int>(s)], want[s]))
            << name << ": segment " << s << " is (" << got[static_cast<int>(s)]->x1 << ", "
            << got[static_cast<int>(s)]->y1 << ", " << got[static_cast<int>(s)]->z1 << ") - ("
            << got[static_cast<int>(s)]->x2 << ", " << got[static_cast<int>(s)]->y2 << ", "
            << got[static_cast<int>(s)]->z2 << ")";
}

}  // namespace

// The pairing of one band's crossings in a cell, branch by branch.
TEST(CellSegments, PairingByCountAndHeight) {
    struct Case {
        const char* name;
        std::vector<kv::MeshPoint> points;
        std::vector<std::pair<int, int>> pairs;
    };
    // Each case gives the crossing points of one band in a cell and the index pairs expected to
    // become segments, in output order. In saddleThirdOnFirstSegment the third point lies on the
    // segment between the first two, and the pairing becomes 0-2 and 1-3. Heights 1e-13 apart
    // still count as one level, while 1e-11 apart give no segments. Six, three or no points give
    // none.
    const Case cases[] = {
        {"two", {{0, 0, 5}, {1, 0, 7}}, {{0, 1}}},
        {"saddleOneLevel", {{0.5, 0, 5}, {1, 0.5, 5}, {0.5, 1, 5}, {0, 0.5, 5}}, {{0, 1}, {2, 3}}},
        {"saddleThirdOnFirstSegment", {{0, 0, 5}, {1, 0, 5}, {0.5, 0, 5}, {0, 1, 5}}, {{0, 2}, {1, 3}}},
        {"firstTwoThenLastTwo", {{0, 0, 5}, {1, 0, 5}, {0, 1, 8}, {1, 1, 8}}, {{0, 1}, {2, 3}}},
        {"firstTwoOnly", {{0, 0, 5}, {1, 0, 5}, {0, 1, 8}, {1, 1, 9}}, {{0, 1}}},
        {"firstAndThird", {{0, 0, 5}, {1, 0, 8}, {0, 1, 5}, {1, 1, 8}}, {{0, 2}, {1, 3}}},
        {"firstAndThirdOnly", {{0, 0, 5}, {1, 0, 8}, {0, 1, 5}, {1, 1, 9}}, {{0, 2}}},
        {"strip", {{0, 0, 5}, {1, 0, 8}, {1, 1, 8}, {0, 1, 5}}, {{0, 3}, {1, 2}}},
        {"middleTwoOnly", {{0, 0, 5}, {1, 0, 8}, {1, 1, 8}, {0, 1, 9}}, {{1, 2}}},
        {"heightsWithinTolerance", {{0, 0, 5}, {1, 0, 5 + 1e-13}, {0, 1, 8}, {1, 1, 8 - 1e-13}}, {{0, 1}, {2, 3}}},
        {"heightsBeyondTolerance", {{0, 0, 5}, {1, 0, 5 + 1e-11}, {0, 1, 8}, {1, 1, 5 - 1e-11}}, {}},
        {"sixPointsGiveNone", {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}, {0.5, 0.5, 5}, {0.2, 0.2, 5}}, {}},
        {"threePointsGiveNone", {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}}, {}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        kv::PartLineList lines;
        // The call must succeed even when it adds nothing, as it does for three, six or no points.
        ASSERT_TRUE(kv::appendCellSegments(c.points.data(), static_cast<int>(c.points.size()), lines)) << c.name;
        std::vector<Seg> want;
        for (auto [a, b] : c.pairs) {
            const kv::MeshPoint& p = c.points[a];
            const kv::MeshPoint& q = c.points[b];
            want.push_back({p.x, p.y, p.z, q.x, q.y, q.z});
        }
        expectSegments(lines, want, c.name);
    }
}

// A triangle (the cell's corner (0, 1) blank: corners (0,0), (1,0), (1,1)) against the
// band [10, 20]; segments lie at the level itself.
struct TriangleSegmentCase {
    const char* name;
    double v0, v1, v2;
    std::vector<Seg> segments;
};

class TriangleSegments : public testing::TestWithParam<TriangleSegmentCase> {};

TEST_P(TriangleSegments, FollowTheCornerCases) {
    const TriangleSegmentCase& c = GetParam();
    // Values go in row order, so v0 sits at (0,0), v1 at (1,0) and v2 at (1,1), and the 0 lands on
    // the blanked (0,1).
    TestGrid g({0, 1}, {0, 1}, {c.v0, c.v1, 0, c.v2});
    g.blank(0, 1);
    g.setLevels({10, 20});
    MeshResult r(g.input());
    ASSERT_TRUE(r.ok);
    expectSegments(r.lines, c.segments, c.name);
}

// Expected ends follow linear interpolation along the triangle's edges. In twoInsideOneAbove,
// level 20 crosses (1,0)-(1,1) at t = (20 - 15) / (30 - 15) = 1/3, giving (1, 1/3), and the
// diagonal at t = (20 - 12) / (30 - 12) = 4/9, giving (4/9, 4/9). In oneInsideOneBelowOneAbove,
// level 10 crosses the 15-to-0 edge at t = (10 - 15) / (0 - 15) = 1/3, giving (1/3, 0).
INSTANTIATE_TEST_SUITE_P(
    Cases, TriangleSegments,
    testing::Values(
        TriangleSegmentCase{"allInside", 12, 15, 18, {}},
        TriangleSegmentCase{"twoInsideOneAbove", 12, 15, 30, {{1, 1. / 3, 20, 4. / 9, 4. / 9, 20}}},
        TriangleSegmentCase{"oneInsideTwoAbove", 15, 30, 30, {{1. / 3, 0, 20, 1. / 3, 1. / 3, 20}}},
        TriangleSegmentCase{"oneInsideOneBelowOneAbove",
                            15,
                            0,
                            30,
                            {{1. / 3, 0, 10, 1, 1. / 3, 10}, {1, 2. / 3, 20, 1. / 3, 1. / 3, 20}}},
        TriangleSegmentCase{"noneInsideLoneCornerBelow",
                            0,
                            30,
                            30,
                            {{1. / 3, 0, 10, 1. / 3, 1. / 3, 10}, {2. / 3, 0, 20, 2. / 3, 2. / 3, 20}}},
        TriangleSegmentCase{"allBelow", 0, 1, 2, {}},
        TriangleSegmentCase{"allAbove", 25, 31, 40, {}}),
    [](const testing::TestParamInfo<TriangleSegmentCase>& i) { return i.param.name; });

// A plane rising in x from 0 to 30, levels 0, 10, 20, 30: straight lines along y at 10 and
// 20, each recorded once by the band below and once by the band above; nothing at 0 and
// 30. With nodes on the levels and with nodes between them.
TEST(GridContours, PlaneGivesStraightLinesRecordedTwice) {
    struct Case {
        const char* name;
        double spacing;
    };
    // Spacing 5 puts nodes exactly on 10 and 20. Spacing 3 gives nodes 9, 12, 18 and 21 on either
    // side of those levels.
    for (const Case& c : {Case{"nodesOnLevels", 5.0}, Case{"nodesBetweenLevels", 3.0}}) {
        std::vector<double> x, y = {0, 1, 2, 3}, z;
        // The small margin keeps 30 as the last node if the running sum rounds just above it.
        for (double v = 0; v <= 30 + 1e-9; v += c.spacing) x.push_back(v);
        // Each row repeats x, so every node's value equals its x.
        for (size_t j = 0; j < y.size(); ++j) z.insert(z.end(), x.begin(), x.end());
        TestGrid g(x, y, z);
        g.setLevels({0, 10, 20, 30});
        MeshResult r(g.input());
        ASSERT_TRUE(r.ok);
        // Counts segments keyed by their level and the lower y of the cell row they span.
        std::map<std::pair<double, double>, int> perLevelAndRow;
        for (const kv::partline* s : r.lines) {
            EXPECT_NEAR(s->x1, s->z1, 1e-9) << c.name;  // at x = level
            EXPECT_NEAR(s->x2, s->z2, 1e-9) << c.name;
            EXPECT_EQ(s->z1, s->z2) << c.name;
            EXPECT_EQ(std::fabs(s->y2 - s->y1), 1.0) << c.name;
            ++perLevelAndRow[{s->z1, std::min(s->y1, s->y2)}];
        }
        // 2 levels times 2 bands times 3 cell rows gives 12 segments.
        EXPECT_EQ(r.lines.count(), 2 * 2 * 3) << c.name;  // 2 levels x 2 bands x 3 cell rows
        for (const auto& [key, n] : perLevelAndRow) {
            EXPECT_TRUE(key.first == 10 || key.first == 20) << c.name << ": line at " << key.first;
            EXPECT_EQ(n, 2) << c.name << ": level " << key.first << " row " << key.second;
        }
    }
}

TEST(GridContours, GridInsideOneBandGivesNone) {
    // Here i + 2j runs from 0 to 13, and sin of these integers stays above -1. The values
    // therefore lie strictly between 10 and 12, inside the band [10, 20] and never on a level.
    TestGrid g = TestGrid::make(6, 5, [](int i, int j) { return 11 + std::sin(i + 2.0 * j); });
    g.setLevels({0, 10, 20, 30});
    MeshResult r(g.input());
    EXPECT_GT(r.vertices(), 0);
    EXPECT_EQ(r.lines.count(), 0);
}

TEST(GridContours, NoneWhenNotWanted) {
    // Values 6i run from 0 to 30, so levels are crossed and contours would exist if they were
    // wanted.
    TestGrid g = TestGrid::make(6, 5, [](int i, int) { return 6.0 * i; });
    g.setLevels({0, 10, 20, 30});
    kv::SurfaceMeshInput in = g.input();
    in.contoursWanted = false;
    MeshResult r(in);
    EXPECT_GT(r.vertices(), 0);
    EXPECT_EQ(r.lines.count(), 0);
    // Without a list the mesh is still built.
    kv::GDrawable d;
    d.kind = kv::kDrawableTriangles;
    in.contoursWanted = true;
    EXPECT_TRUE(kv::buildSurface(in, d, nullptr));
    EXPECT_EQ(d.vertexCount(), r.vertices());
}

TEST(GridContours, LevelWindowLimitsTheLevelsThatGetLines) {
    // Only band 2 (one-based) is meshed: its bounds 10 and 20 get one record each.
    TestGrid g = TestGrid::make(7, 2, [](int i, int) { return 5.0 * i; });
    g.setLevels({0, 10, 20, 30});
    kv::SurfaceMeshInput in = g.input();
    // Levels are numbered from one here, so band 2 is [10, 20]. Values 5i run from 0 to 30 over 7
    // nodes. One segment at each bound makes the z sum 10 + 20 = 30.
    in.firstLevel = 2, in.lastLevel = 2;
    MeshResult r(in);
    ASSERT_EQ(r.lines.count(), 2);
    EXPECT_EQ(r.lines[0]->z1 + r.lines[1]->z1, 30.0);
}
