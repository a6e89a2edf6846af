// Grid construction: padding, ring and mask, values, value range and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/error.h"
#include "field/field_grid.h"

namespace {

using kv::FieldGrid;
// Holds the value that nodes without data take.
constexpr double kBlank = FieldGrid::kBlankValue;

// The mask of the padded grid as rows, top row last, for readable comparisons.
std::vector<std::vector<int>> maskRows(const FieldGrid& g) {
    std::vector<std::vector<int>> rows;
    for (int j = 0; j < g.nyp(); ++j) {
        rows.emplace_back();
        // NodeIndex addresses the padded grid, so each row also shows the padding ring.
        for (int i = 0; i < g.nxp(); ++i) rows.back().push_back(g.mask()[g.NodeIndex(i, j)]);
    }
    return rows;
}

// Each axis gets one node before its first coordinate and one after its last, each placed at the
// neighbouring spacing. For x 0, 1, 3 that gives -1 and 3 + 2 = 5; for y 10, 20 it gives 0 and 30.
// Size reports the unpadded counts and Extents the padded ends.
TEST(FieldGrid, PadsCoordinatesWithTheEndSpacings) {
    const double x[] = {0, 1, 3};
    const double y[] = {10, 20};
    auto g = FieldGrid::create(3, 2, x, y, nullptr, nullptr);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->nxp(), 5);
    EXPECT_EQ(g->nyp(), 4);
    EXPECT_EQ(g->nodeCount(), 20);
    const double px[] = {-1, 0, 1, 3, 5};
    const double py[] = {0, 10, 20, 30};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g->x()[i], px[i]) << i;
    for (int j = 0; j < 4; ++j) EXPECT_EQ(g->y()[j], py[j]) << j;
    const auto e = g->Extents();
    EXPECT_EQ(e.xmin, -1);
    EXPECT_EQ(e.ymin, 0);
    EXPECT_EQ(e.xmax, 5);
    EXPECT_EQ(e.ymax, 30);
    EXPECT_EQ(g->Size().nx, 3);
    EXPECT_EQ(g->Size().ny, 2);
}

// A single coordinate has no spacing, so both padding nodes repeat 7.
TEST(FieldGrid, SingleColumnHasZeroPaddingSpacing) {
    const double x[] = {7};
    const double y[] = {1, 2};
    auto g = FieldGrid::create(1, 2, x, y, nullptr, nullptr);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->x()[0], 7);
    EXPECT_EQ(g->x()[1], 7);
    EXPECT_EQ(g->x()[2], 7);
}

// Mask 0 marks the padding ring, 2 the outer ring of the data and 1 the inner data nodes. Every
// ring node holds the blank value.
TEST(FieldGrid, RingIsBlankAndTheOuterRingOfTheDataIsMarked) {
    const double x[] = {0, 1, 2, 3};
    const double y[] = {0, 1, 2};
    std::vector<double> z(12, 5.0);
    auto g = FieldGrid::create(4, 3, x, y, z.data(), nullptr);
    ASSERT_TRUE(g);
    const std::vector<std::vector<int>> expected = {
        {0, 0, 0, 0, 0, 0},
        {0, 2, 2, 2, 2, 0},
        {0, 2, 1, 1, 2, 0},
        {0, 2, 2, 2, 2, 0},
        {0, 0, 0, 0, 0, 0},
    };
    EXPECT_EQ(maskRows(*g), expected);
    for (int j = 0; j < g->nyp(); ++j) {
        for (int i = 0; i < g->nxp(); ++i) {
            if (i == 0 || j == 0 || i == g->nxp() - 1 || j == g->nyp() - 1) {
                EXPECT_EQ(g->values()[g->NodeIndex(i, j)], kBlank) << i << "," << j;
            }
        }
    }
}

// The input mask is row-major, so index 2 * 5 + 2 is data node (2, 2), which is padded node (3,
// 3). The ring is marked first and the mask applied afterwards, so neighbours of a masked node
// keep their 2 or 1.
TEST(FieldGrid, MaskingComesAfterTheRingSoNeighboursKeepOne) {
    const double c[] = {0, 1, 2, 3, 4};
    std::vector<double> z(25);
    for (int k = 0; k < 25; ++k) z[k] = k;
    std::vector<int32_t> mask(25, 1);
    mask[2 * 5 + 2] = 0;  // the centre
    mask[0] = 0;          // a corner of the data
    auto g = FieldGrid::create(5, 5, c, c, z.data(), mask.data());
    ASSERT_TRUE(g);
    const std::vector<std::vector<int>> expected = {
        {0, 0, 0, 0, 0, 0, 0},
        {0, 0, 2, 2, 2, 2, 0},
        {0, 2, 1, 1, 1, 2, 0},
        {0, 2, 1, 0, 1, 2, 0},
        {0, 2, 1, 1, 1, 2, 0},
        {0, 2, 2, 2, 2, 2, 0},
        {0, 0, 0, 0, 0, 0, 0},
    };
    EXPECT_EQ(maskRows(*g), expected);
    EXPECT_EQ(g->values()[g->NodeIndex(3, 3)], 12);  // a masked node keeps its value
    EXPECT_FALSE(g->IsValidNode(3, 3));
    EXPECT_TRUE(g->IsValidNode(2, 3));
    // the range skips the masked corner (0) and centre (12)
    EXPECT_EQ(g->ValueRange().min, 1);
    EXPECT_EQ(g->ValueRange().max, 24);
}

// z is row-major: z[j * nx + i] goes to padded node (i + 1, j + 1).
TEST(FieldGrid, ValuesGoToTheirPaddedNodes) {
    const double x[] = {0, 1};
    const double y[] = {0, 1};
    const double z[] = {1, 2, 3, 4};  // row 0: 1 2, row 1: 3 4
    auto g = FieldGrid::create(2, 2, x, y, z, nullptr);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->values()[g->NodeIndex(1, 1)], 1);
    EXPECT_EQ(g->values()[g->NodeIndex(2, 1)], 2);
    EXPECT_EQ(g->values()[g->NodeIndex(1, 2)], 3);
    EXPECT_EQ(g->values()[g->NodeIndex(2, 2)], 4);
    EXPECT_EQ(g->ValueRange().min, 1);
    EXPECT_EQ(g->ValueRange().max, 4);
    // the scale received the range
    EXPECT_EQ(g->colorScale().rangeMin(), 1);
    EXPECT_EQ(g->colorScale().rangeMax(), 4);
}

// Without values every data node is valid but blank, so the value range is the blank value at both
// ends.
TEST(FieldGrid, WithoutValuesEveryNodeIsBlankButValid) {
    const double x[] = {0, 1};
    const double y[] = {0, 1};
    auto g = FieldGrid::create(2, 2, x, y, nullptr, nullptr);
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->IsValidNode(1, 1));
    EXPECT_EQ(g->values()[g->NodeIndex(1, 1)], kBlank);
    EXPECT_EQ(g->ValueRange().min, kBlank);
    EXPECT_EQ(g->ValueRange().max, kBlank);
}

// When every node is masked, the value range falls back to 0..0.
TEST(FieldGrid, NoValidNodeGivesRangeZero) {
    const double x[] = {0, 1};
    const double z[] = {5, 6, 7, 8};
    const int32_t mask[] = {0, 0, 0, 0};
    auto g = FieldGrid::create(2, 2, x, x, z, mask);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->ValueRange().min, 0);
    EXPECT_EQ(g->ValueRange().max, 0);
}

// NaN and infinity turn their nodes into holes: z[1] at padded (2, 1) and z[2] at (1, 2). The
// range comes from the finite values 1 and 2.
TEST(FieldGrid, NonFiniteValuesAreHoles) {
    const double x[] = {0, 1};
    const double z[] = {1, NAN, HUGE_VAL, 2};
    auto g = FieldGrid::create(2, 2, x, x, z, nullptr);
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->IsValidNode(2, 1));
    EXPECT_FALSE(g->IsValidNode(1, 2));
    EXPECT_EQ(g->ValueRange().min, 1);
    EXPECT_EQ(g->ValueRange().max, 2);
}

// A 1 by 1 grid pads to 3 by 3, where only (1, 1) is a data node. Ring nodes such as (0, 0) and
// indices past nxp - 1 are both invalid.
TEST(FieldGrid, IsValidNodeChecksBounds) {
    const double x[] = {0};
    auto g = FieldGrid::create(1, 1, x, x, x, nullptr);
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->IsValidNode(1, 1));
    for (auto [i, j] : {std::pair{-1, 1}, {1, -1}, {3, 1}, {1, 3}, {0, 0}})
        EXPECT_FALSE(g->IsValidNode(i, j)) << i << "," << j;
}

// The grid passes its range 0..30 to the scale, which gives the same 10 bands closing at 30 as
// AutoLevels(0, 30).
TEST(FieldGrid, AutoLevelsUsesTheGridRange) {
    const double x[] = {0, 1};
    const double z[] = {0, 30, 10, 20};
    auto g = FieldGrid::create(2, 2, x, x, z, nullptr);
    ASSERT_TRUE(g);
    g->autoLevels();
    EXPECT_EQ(g->colorScale().colorsCount(), 10);
    EXPECT_EQ(g->colorScale().levels()[10], 30);
}

// nullX and nullY pass a null coordinate array in place of x or y.
struct RefusalCase {
    const char* name;
    int nx, ny;
    bool nullX, nullY;
    double x0, x1;  // the first two x coordinates
};

// 20000 by 20000 is 4e8 nodes, over the limit, and 65536 by 65536 is 2^32, which overflows int.
// Padding from -1.7e308 and 1.7e308 needs a spacing of 3.4e308, which is not finite. Each refusal
// must leave a last error, which is cleared before every call.
TEST(FieldGrid, RefusesWhatCannotBeAGrid) {
    const RefusalCase cases[] = {
        {"no columns", 0, 2, false, false, 0, 1},
        {"negative rows", 2, -1, false, false, 0, 1},
        {"null x", 2, 2, true, false, 0, 1},
        {"null y", 2, 2, false, true, 0, 1},
        {"above the node limit", 20000, 20000, false, false, 0, 1},
        {"int overflow of the count", 65536, 65536, false, false, 0, 1},
        {"NaN coordinate", 2, 2, false, false, NAN, 1},
        {"infinite coordinate", 2, 2, false, false, 0, HUGE_VAL},
        {"padding overflows", 2, 2, false, false, -1.7e308, 1.7e308},
    };
    const double y[] = {0, 1};
    for (const auto& c : cases) {
        const double x[] = {c.x0, c.x1};
        kv::clearLastError();
        // the large cases never reach the arrays: the count check comes first
        auto g = FieldGrid::create(c.nx, c.ny, c.nullX ? nullptr : x, c.nullY ? nullptr : y,
                                   nullptr, nullptr);
        EXPECT_FALSE(g) << c.name;
        EXPECT_STRNE(kv::lastError(), "") << c.name;
    }
    // The same y array, used for both axes, is accepted, so each refusal above comes from its
    // case's values.
    EXPECT_TRUE(FieldGrid::create(2, 2, y, y, nullptr, nullptr));  // the same arrays, sound
}

// The extents are the padded ends of each coordinate list while it runs one way; a list that
// turns back keeps every node inside them (a middle x of -1e202 mapped from the ends would
// leave the scene box by far).
TEST(FieldGrid, ExtentsHoldEveryNodeOfACoordinateListThatTurnsBack) {
    // The extents follow the list's order, not numeric order: a falling list gives xmin 5 and xmax
    // -1. The padding uses the end spacing, so 0, 2, 1, 3, 4 pads to 0 - 2 = -2. A node beyond
    // both padded ends, -1e202, becomes the extent itself.
    const struct {
        const char* name;
        double c[5];
        double first, last;  // expected extents, padding included
    } cases[] = {
        {"rising", {0, 1, 2, 3, 4}, -1, 5},
        {"falling", {4, 3, 2, 1, 0}, 5, -1},
        {"equal neighbours", {0, 1, 1, 2, 3}, -1, 4},
        {"turns back inside the ends", {0, 2, 1, 3, 4}, -2, 5},
        {"turns back far beyond the ends", {0, 2, -1e202, 3, 4}, -1e202, 5},
    };
    const double two[] = {0, 1};
    for (const auto& c : cases) {
        // Each list is checked both as the x axis and as the y axis.
        auto gx = FieldGrid::create(5, 2, c.c, two, nullptr, nullptr);
        auto gy = FieldGrid::create(2, 5, two, c.c, nullptr, nullptr);
        ASSERT_TRUE(gx && gy) << c.name;
        EXPECT_DOUBLE_EQ(gx->Extents().xmin, c.first) << c.name;
        EXPECT_DOUBLE_EQ(gx->Extents().xmax, c.last) << c.name;
        EXPECT_DOUBLE_EQ(gy->Extents().ymin, c.first) << c.name;
        EXPECT_DOUBLE_EQ(gy->Extents().ymax, c.last) << c.name;
    }
}

}  // namespace
