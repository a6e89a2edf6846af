// Drawables without GL: the list by name, array growth and trimming, and the plan of draw
// calls for large triangle sets.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "scene/gdrawable.h"

TEST(GDrawables, CreateOrReplaceKeepsThePositionInTheList) {
    kv::GDrawables list;
    ASSERT_NE(list.createOrReplace("Box"), nullptr);
    kv::GDrawable* first = list.createOrReplace("Surface");
    ASSERT_NE(list.createOrReplace("PartLines"), nullptr);
    first->kind = kv::kDrawableTriangles;
    first->shown = 0;
    ASSERT_TRUE(first->addVertex(1, 2, 3));

    // Replacing an existing name gives a drawable in the same slot, reset to the defaults, instead
    // of a fourth entry.
    kv::GDrawable* second = list.createOrReplace("Surface");
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.at(1), second);
    EXPECT_STREQ(list.at(0)->name(), "Box");
    EXPECT_STREQ(list.at(1)->name(), "Surface");
    EXPECT_STREQ(list.at(2)->name(), "PartLines");
    // The replacement starts from the defaults.
    EXPECT_EQ(second->kind, -1);
    EXPECT_EQ(second->shown, 1);
    EXPECT_EQ(second->color, 0x00FF00u);
    EXPECT_EQ(second->vertexCount(), 0);
    EXPECT_EQ(second->needsCompile, 1);
    EXPECT_EQ(second->listId(), -1);

    // A null name is refused and leaves the list unchanged.
    EXPECT_EQ(list.createOrReplace(nullptr), nullptr);
    EXPECT_EQ(list.count(), 3);
}

TEST(GDrawables, FindByName) {
    kv::GDrawables list;
    kv::GDrawable* box = list.createOrReplace("Box");
    kv::GDrawable* points = list.createOrReplace("3DPoints");
    EXPECT_EQ(list.find("Box"), box);
    EXPECT_EQ(list.find("3DPoints"), points);
    // Lookup is by exact, case-sensitive name, and a null or empty name finds nothing.
    EXPECT_EQ(list.find("3dpoints"), nullptr);
    EXPECT_EQ(list.find("Surface"), nullptr);
    EXPECT_EQ(list.find(nullptr), nullptr);
    EXPECT_EQ(list.find(""), nullptr);
}

// How each kind makes room for n more vertices.
struct ReserveCase {
    const char* name;
    int kind;
    int vertexCapacity, indexCapacity;  // after reserving 10 vertices with steps 300 / 40
    bool attributes;                    // normals and colours grow with the vertices
};

class GDrawableReserve : public testing::TestWithParam<ReserveCase> {};

TEST_P(GDrawableReserve, GrowsTheArraysItsKindUses) {
    const ReserveCase& c = GetParam();
    kv::GDrawable d;
    d.kind = c.kind;
    // Steps count array elements: the vertex step of 300 is in floats, the index step of 40 in
    // indices.
    d.vertexGrowth = 300;
    d.indexGrowth = 40;
    ASSERT_TRUE(d.reserve(10));
    EXPECT_EQ(d.vertexCapacity(), c.vertexCapacity);
    EXPECT_EQ(d.indexCapacity(), c.indexCapacity);
    EXPECT_EQ(d.normals() != nullptr, c.attributes);
    EXPECT_EQ(d.colors() != nullptr, c.attributes);
    // Room already there: nothing changes.
    const float* before = d.vertices();
    ASSERT_TRUE(d.reserve(10));
    EXPECT_EQ(d.vertices(), before);
    EXPECT_EQ(d.vertexCapacity(), c.vertexCapacity);
}

// Box and textured quad kinds get no arrays. Triangles grow vertices, normals and colours but no
// indices. Points and part lines grow vertices and indices only.
INSTANTIATE_TEST_SUITE_P(Kinds, GDrawableReserve,
                         testing::Values(ReserveCase{"box", kv::kDrawableBox, 0, 0, false},
                                         ReserveCase{"surface", kv::kDrawableTriangles, 300, 0, true},
                                         ReserveCase{"planeTexture", kv::kDrawableTexturedQuad, 0, 0, false},
                                         ReserveCase{"points", kv::kDrawablePoints, 300, 40, false},
                                         ReserveCase{"partLines", kv::kDrawablePartLines, 300, 40, false}),
                         [](const testing::TestParamInfo<ReserveCase>& i) { return i.param.name; });

TEST(GDrawable, GrowthStepsThenAsMuchAsNeeded) {
    kv::GDrawable d;
    d.kind = kv::kDrawablePoints;
    d.vertexGrowth = 6;
    d.indexGrowth = 2;
    // With a step of 6 floats, the first vertex allocates room for two vertices. The third vertex
    // then adds one more step, reaching 12.
    ASSERT_TRUE(d.addVertex(1, 2, 3));
    EXPECT_EQ(d.vertexCapacity(), 6);
    ASSERT_TRUE(d.addVertex(4, 5, 6));
    EXPECT_EQ(d.vertexCapacity(), 6);
    ASSERT_TRUE(d.addVertex(7, 8, 9));
    EXPECT_EQ(d.vertexCapacity(), 12);
    // One step is not enough for 100 more: the array takes what it needs.
    ASSERT_TRUE(d.growVertices(100));
    EXPECT_EQ(d.vertexCapacity(), 3 * 103);
    const float want[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(d.vertices()[k], want[k]);
    // Arrays larger than a step double, so a big mesh is copied a few times, not once a step.
    ASSERT_TRUE(d.setVertexCount(103));
    ASSERT_TRUE(d.growVertices(1));
    EXPECT_EQ(d.vertexCapacity(), 2 * 3 * 103);
    ASSERT_TRUE(d.setIndexCount(0));
    // Once 50 indices fill the array, one more doubles it to 100, well above the index step of 2.
    ASSERT_TRUE(d.growIndices(50));
    ASSERT_TRUE(d.setIndexCount(50));
    ASSERT_TRUE(d.growIndices(1));
    EXPECT_EQ(d.indexCapacity(), 100);
    // Every regrowth kept the first three vertices in place.
    for (int k = 0; k < 9; ++k) EXPECT_EQ(d.vertices()[k], want[k]);
}

TEST(GDrawable, GrowthBeyondIntIsRefusedAndChangesNothing) {
    kv::GDrawable d;
    d.kind = kv::kDrawableTriangles;
    ASSERT_TRUE(d.addVertex(1, 2, 3));
    ASSERT_TRUE(d.addIndex(0));
    const int capacity = d.vertexCapacity();
    const int indexCapacity = d.indexCapacity();
    // Growth past the int range, a negative count and a reserve of INT_MAX are all refused, and
    // counts and capacities stay as they were.
    EXPECT_FALSE(d.growVertices(INT_MAX));
    EXPECT_FALSE(d.growVertices(-1));
    EXPECT_FALSE(d.growIndices(INT_MAX));
    EXPECT_FALSE(d.reserve(INT_MAX));
    EXPECT_EQ(d.vertexCount(), 1);
    EXPECT_EQ(d.vertexCapacity(), capacity);
    EXPECT_EQ(d.indexCapacity(), indexCapacity);
    // Counts cannot be set beyond the room already allocated. Vertex capacity counts floats, hence
    // the division by 3.
    EXPECT_FALSE(d.setVertexCount(capacity / 3 + 1));
    EXPECT_FALSE(d.setIndexCount(indexCapacity + 1));
    EXPECT_EQ(d.vertexCount(), 1);
}

TEST(GDrawable, SegmentsAddTwoVerticesAndTheirIndices) {
    kv::GDrawable d;
    d.kind = kv::kDrawablePartLines;
    const float a[3] = {0, 0, 0}, b[3] = {1, 1, 1}, c[3] = {2, 2, 2};
    ASSERT_TRUE(d.addSegment(a, b));
    ASSERT_TRUE(d.addSegment(b, c));
    EXPECT_EQ(d.vertexCount(), 4);
    ASSERT_EQ(d.indexCount(), 4);
    // Each segment appends its own two vertices, so the shared point b is stored twice and the
    // indices simply run 0 to 3.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.indices()[i], i);
}

// Arrays with more than 5% slack are cut to size; normals and colours follow the vertices.
TEST(GDrawable, TrimCutsSlackAboveFivePercent) {
    struct Case {
        const char* name;
        int vertices, step;
        int capacityAfter;
    };
    // Twenty vertices use 60 floats, so 5% is 3: a capacity of 63 keeps its slack and 64 is cut to
    // 60. With no vertices, the 1000-float array made by growVertices(1) is freed entirely.
    const Case cases[] = {
        {"exactSlackStays", 20, 63, 63},        // 60 floats used, 5% = 3
        {"oneFloatMoreIsCut", 20, 64, 60},
        {"emptyDrawableFreesAll", 0, 1000, 0},  // only when something was allocated
    };
    for (const Case& c : cases) {
        kv::GDrawable d;
        d.kind = kv::kDrawableTriangles;
        d.vertexGrowth = c.step;
        d.indexGrowth = 100;
        ASSERT_TRUE(d.growVertices(1));
        for (int v = 0; v < c.vertices; ++v) ASSERT_TRUE(d.addVertex(float(v), 0, 0));
        // With no vertices addIndex may fail, which the empty case allows.
        ASSERT_TRUE(d.addIndex(0) || c.vertices == 0);
        d.trim();
        EXPECT_EQ(d.vertexCapacity(), c.capacityAfter) << c.name;
        EXPECT_EQ(d.vertexCount(), c.vertices) << c.name;
        // The index array is cut exactly to its count.
        EXPECT_EQ(d.indexCapacity(), d.indexCount()) << c.name;
        if (c.vertices > 0) {
            EXPECT_NE(d.normals(), nullptr) << c.name;
            EXPECT_EQ(d.vertices()[3 * (c.vertices - 1)], float(c.vertices - 1)) << c.name;
        } else {
            EXPECT_EQ(d.vertices(), nullptr) << c.name;
            EXPECT_EQ(d.normals(), nullptr) << c.name;
        }
    }
}

TEST(GDrawable, ClearGeometryDropsEveryArray) {
    kv::GDrawable d;
    d.kind = kv::kDrawablePoints;
    const float a[3] = {0, 0, 0};
    ASSERT_TRUE(d.addSegment(a, a));
    ASSERT_TRUE(d.addTexCoord(0.5f, 0.5f));
    // Clearing empties every array, indices included, and the drawable still accepts vertices
    // afterwards.
    d.clearGeometry();
    EXPECT_EQ(d.vertexCount(), 0);
    EXPECT_EQ(d.vertexCapacity(), 0);
    EXPECT_EQ(d.vertices(), nullptr);
    EXPECT_EQ(d.texCoords(), nullptr);
    EXPECT_EQ(d.indexCount(), 0);  // indices would point at vertices that are gone
    EXPECT_TRUE(d.addVertex(1, 1, 1));
}

TEST(GDrawable, NormalsAndColoursStartWhenTheKindBecomesTriangles) {
    kv::GDrawable d;
    ASSERT_TRUE(d.addVertex(1, 2, 3));
    EXPECT_EQ(d.normals(), nullptr);
    // Normals and colours appear only once the kind is triangles and the arrays grow, and they are
    // zero for the vertex already stored.
    d.kind = kv::kDrawableTriangles;
    ASSERT_TRUE(d.growVertices(1));
    ASSERT_NE(d.normals(), nullptr);
    ASSERT_NE(d.colors(), nullptr);
    EXPECT_EQ(d.normals()[0], 0.0f);  // defined for the vertex already held
}

// Triangle sets above 3,000,000 indices are drawn in calls of 30,000.
TEST(TriangleDrawPlan, ChunksAboveTheLimit) {
    struct Case {
        const char* name;
        int indices;
        int calls;
        kv::DrawRange last;
    };
    // Up to 3,000,000 indices, one call draws everything; above that, calls hold 30,000 each. For
    // 3,000,001 that is 100 full calls for the first 3,000,000 plus one call of 1. For 30,000,003
    // it is 1000 full calls plus one of 3. Empty and negative counts need no call.
    const Case cases[] = {
        {"empty", 0, 0, {0, 0}},
        {"negative", -3, 0, {0, 0}},
        {"small", 6, 1, {0, 6}},
        {"atTheLimit", 3000000, 1, {0, 3000000}},
        {"oneMore", 3000001, 101, {3000000, 1}},
        {"wholeChunks", 3030000, 101, {3000000, 30000}},
        {"large", 30000003, 1001, {30000000, 3}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(kv::triangleDrawCallCount(c.indices), c.calls) << c.name;
        // Walks every call, checking that each range starts where the previous one ended and that
        // all but the last hold 30,000.
        long long covered = 0;
        for (int k = 0; k < c.calls; ++k) {
            const kv::DrawRange r = kv::triangleDrawCall(c.indices, k);
            EXPECT_EQ(r.first, covered) << c.name << " call " << k;
            if (k + 1 < c.calls) {
                EXPECT_EQ(r.count, 30000) << c.name;
            }
            covered += r.count;
        }
        // A negative count covers nothing.
        EXPECT_EQ(covered, c.indices > 0 ? c.indices : 0) << c.name;
        if (c.calls > 0) {
            const kv::DrawRange last = kv::triangleDrawCall(c.indices, c.calls - 1);
            EXPECT_EQ(last.first, c.last.first) << c.name;
            EXPECT_EQ(last.count, c.last.count) << c.name;
        }
        // Asking for a call past the last gives an empty range.
        const kv::DrawRange outside = kv::triangleDrawCall(c.indices, c.calls);
        EXPECT_EQ(outside.count, 0) << c.name;
    }
}
