// Drawables on a headless GL context: buffers uploaded and display lists compiled from the
// arrays, drawn with their attributes, read back as pixels.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "scene/gdrawable.h"
#include "support/gl_test_context.h"

namespace {

// Side of the square test surface in pixels: with the unit-square projection, x = 0.5 falls on
// column 32, so columns 16 and 48 lie well inside the left and right halves.
constexpr int kSize = 64;
const float kRed[3] = {1, 0, 0};
const float kGreen[3] = {0, 1, 0};

// An orthographic unit square over the whole surface, black, no depth test.
class DrawableGL : public testing::Test {
protected:
    DrawableGL() : ctx_(kSize, kSize) {}

    void SetUp() override {
        // Checks the context made in the constructor before any GL call below.
        KV_REQUIRE_GL(ctx_);
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Maps [0, 1] x [0, 1] onto the 64 by 64 viewport, so rectangle coordinates translate
        // directly into pixel positions.
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // With depth testing off, the last draw wins, so a drawable can overwrite earlier pixels
        // without clearing.
        glDisable(GL_DEPTH_TEST);
        clear();
    }

    void clear() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // RGB of the pixel at (x, y) counted from the bottom left, as GL counts.
    std::vector<int> pixel(int x, int y) {
        const std::vector<uint8_t> px = ctx_.readPixels();
        // readPixels gives the top row first while GL counts rows from the bottom, so y is
        // flipped, with 4 bytes per pixel; for example, (16, 32) reads offset ((63 - 32) * 64 +
        // 16) * 4 = 8000.
        const size_t at = (static_cast<size_t>(kSize - 1 - y) * kSize + x) * 4;
        return {px[at], px[at + 1], px[at + 2]};
    }

    // Unlit, filled triangles: a rectangle [x0, x1] x [0, 1] in one colour.
    static void addRectangle(kv::GDrawable& d, float x0, float x1, const float rgb[3]) {
        // Indices are offset by the count before this call, so a second rectangle on the same
        // drawable refers to vertices 4 to 7, not 0 to 3.
        const int first = d.vertexCount();
        const float corners[4][2] = {{x0, 0}, {x1, 0}, {x1, 1}, {x0, 1}};
        // Makes room first, since the normals and colours are then written by index into the
        // arrays for vertex v.
        ASSERT_TRUE(d.growVertices(4));
        for (const auto& c : corners) {
            const int v = d.vertexCount();
            ASSERT_TRUE(d.addVertex(c[0], c[1], 0));
            for (int k = 0; k < 3; ++k) {
                d.normals()[3 * v + k] = k == 2 ? 1.0f : 0.0f;
                d.colors()[3 * v + k] = rgb[k];
            }
        }
        // Two triangles, 0-1-2 and 0-2-3, cover the quad.
        for (int i : {0, 1, 2, 0, 2, 3}) ASSERT_TRUE(d.addIndex(first + i));
    }

    static void makeSurface(kv::GDrawable& d) {
        d.kind = kv::kDrawableTriangles;
        // Unlit, so the pixels carry the vertex colours exactly and can be compared against 255 or
        // 0.
        d.lit = 0;
        d.fill = 1;
    }

    kvtest::GLTestContext ctx_;
};

const std::vector<int> kBlack = {0, 0, 0};
const std::vector<int> kRedPx = {255, 0, 0};
const std::vector<int> kGreenPx = {0, 255, 0};
const std::vector<int> kWhitePx = {255, 255, 255};

TEST_F(DrawableGL, TrianglesAreDrawnWithTheirVertexColours) {
    kv::GDrawable d;
    makeSurface(d);
    addRectangle(d, 0, 0.5f, kRed);
    ASSERT_TRUE(d.compile());
    EXPECT_EQ(d.needsCompile, 0);
    d.draw();
    EXPECT_EQ(pixel(16, 32), kRedPx);
    EXPECT_EQ(pixel(48, 32), kBlack);
}

TEST_F(DrawableGL, EmptyDrawableUploadsNothingAndDrawsNothing) {
    kv::GDrawable d;
    makeSurface(d);
    ASSERT_TRUE(d.compile());
    ASSERT_NE(d.vertexBufferId(), 0u);
    EXPECT_TRUE(glIsBuffer(d.vertexBufferId()));
    EXPECT_EQ(d.uploadedIndexCount(), 0);
    // A triangle surface goes into buffers only: even an empty one gets a vertex buffer but no
    // display list.
    EXPECT_EQ(d.listId(), -1);  // the big kinds compile no list
    d.draw();
    EXPECT_EQ(pixel(32, 32), kBlack);
    d.releaseList();
}

TEST_F(DrawableGL, HiddenDrawableKeepsItsBuffersAndIsSkipped) {
    kv::GDrawable d;
    makeSurface(d);
    addRectangle(d, 0, 1, kRed);
    ASSERT_TRUE(d.compile());
    // Hiding skips the draw but leaves the uploaded buffers and the six indices in place, so
    // showing it again draws without another compile.
    d.shown = 0;
    d.draw();
    EXPECT_EQ(pixel(32, 32), kBlack);
    EXPECT_TRUE(glIsBuffer(d.vertexBufferId()));
    EXPECT_TRUE(glIsBuffer(d.indexBufferId()));
    EXPECT_EQ(d.uploadedIndexCount(), 6);
    d.shown = 1;
    d.draw();
    EXPECT_EQ(pixel(32, 32), kRedPx);
    d.releaseList();
}

TEST_F(DrawableGL, ReuploadReusesTheBuffersWithTheNewArrays) {
    kv::GDrawable d;
    makeSurface(d);
    addRectangle(d, 0, 0.5f, kRed);
    ASSERT_TRUE(d.compile());
    const GLuint vbo = d.vertexBufferId(), ibo = d.indexBufferId();
    // The buffers hold a copy: changing the arrays shows nothing until the next upload.
    d.clearGeometry();
    addRectangle(d, 0.5f, 1, kGreen);
    d.draw();
    EXPECT_EQ(pixel(16, 32), kRedPx);
    ASSERT_TRUE(d.compile());
    // The upload writes into the same buffer names instead of creating new ones.
    EXPECT_EQ(d.vertexBufferId(), vbo);
    EXPECT_EQ(d.indexBufferId(), ibo);
    // Clears first, otherwise the red drawn earlier would remain at (16, 32).
    clear();
    d.draw();
    EXPECT_EQ(pixel(16, 32), kBlack);
    EXPECT_EQ(pixel(48, 32), kGreenPx);
    d.releaseList();
    // releaseList frees both buffers as well as any list and marks the drawable for compiling
    // again.
    EXPECT_EQ(d.vertexBufferId(), 0u);
    EXPECT_FALSE(glIsBuffer(vbo));
    EXPECT_FALSE(glIsBuffer(ibo));
    EXPECT_EQ(d.needsCompile, 1);
}

TEST_F(DrawableGL, SmallFixedKindsStayInADisplayList) {
    kv::GDrawable box;
    box.kind = kv::kDrawableBox;
    // A box reads eight corners; it compiles to a display list and gets no vertex buffer.
    for (int k = 0; k < 8; ++k) ASSERT_TRUE(box.addVertex(0.1f * k, 0.1f, 0));
    ASSERT_TRUE(box.compile());
    ASSERT_GT(box.listId(), 0);
    EXPECT_TRUE(glIsList(static_cast<GLuint>(box.listId())));
    EXPECT_EQ(box.vertexBufferId(), 0u);
    const int id = box.listId();
    box.releaseList();
    EXPECT_EQ(box.listId(), -1);
    EXPECT_FALSE(glIsList(static_cast<GLuint>(id)));
}

// The fixed-function state others rely on (text, overlays, client-array drawing) is as it
// was: no buffer bound, no client array left enabled.
TEST_F(DrawableGL, DrawingFromBuffersLeavesNoBufferOrArrayBehind) {
    kv::GDrawable d;
    makeSurface(d);
    addRectangle(d, 0, 1, kRed);
    ASSERT_TRUE(d.compile());
    d.draw();
    // Starts at -1 so that a query leaving the value unwritten cannot pass as 0.
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY})
        EXPECT_FALSE(glIsEnabled(array)) << array;
    d.releaseList();
}

TEST_F(DrawableGL, ReplacedDrawableHandsOnItsBuffers) {
    kv::GDrawables list;
    kv::GDrawable* first = list.createOrReplace("Surface");
    makeSurface(*first);
    addRectangle(*first, 0, 1, kRed);
    ASSERT_TRUE(list.compileAll(false));
    const GLuint vbo = first->vertexBufferId();
    // Replacing under the same name passes the first drawable's buffers on to the new one, and
    // drawAll then draws the old red from them.
    kv::GDrawable* second = list.createOrReplace("Surface");
    makeSurface(*second);
    // Until it is uploaded the successor shows what the buffers hold.
    list.drawAll();
    EXPECT_EQ(pixel(32, 32), kRedPx);
    addRectangle(*second, 0, 1, kGreen);
    ASSERT_TRUE(list.compileAll(false));
    EXPECT_EQ(second->vertexBufferId(), vbo);
    list.drawAll();
    EXPECT_EQ(pixel(32, 32), kGreenPx);
    list.releaseLists();
}

TEST_F(DrawableGL, IndicesOutsideTheVerticesUploadNothing) {
    kv::GDrawable d;
    makeSurface(d);
    addRectangle(d, 0, 1, kRed);
    // Index 4 equals the vertex count of 4, so compile refuses; it uploads nothing and leaves
    // needsCompile at 0.
    ASSERT_TRUE(d.addIndex(4));  // one past the last vertex
    ASSERT_TRUE(d.addIndex(0));
    ASSERT_TRUE(d.addIndex(1));
    EXPECT_FALSE(d.compile());
    EXPECT_EQ(d.needsCompile, 0);
    EXPECT_EQ(d.uploadedIndexCount(), 0);
    d.draw();
    EXPECT_EQ(pixel(32, 32), kBlack);
    d.releaseList();
}

TEST_F(DrawableGL, TexturedDrawableLeavesLineModeAndTheNextSetsItsOwn) {
    kv::GDrawable quad;
    quad.kind = kv::kDrawableTexturedQuad;
    quad.color = 0xFFFFFF;
    quad.lit = 0;
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
        ASSERT_TRUE(quad.addVertex(c[0], c[1], 0));
        ASSERT_TRUE(quad.addTexCoord(c[0], c[1]));
    }
    ASSERT_TRUE(quad.compile());
    // The quad is drawn filled in white, yet afterwards polygon mode is GL_LINE and 2D texturing
    // is off.
    quad.draw();
    GLint mode[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_LINE);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(pixel(48, 32), kWhitePx);  // filled while it was drawn

    kv::GDrawable surface;
    makeSurface(surface);
    addRectangle(surface, 0, 0.5f, kRed);
    ASSERT_TRUE(surface.compile());
    // The surface sets fill mode itself, so the GL_LINE left behind by the quad does not outline
    // it.
    surface.draw();
    EXPECT_EQ(pixel(16, 32), kRedPx);  // filled again, not outlined
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);

    // fill 0 draws the outline only.
    clear();
    surface.fill = 0;
    surface.draw();
    // (8, 48) lies inside the left rectangle but away from its edges; the diagonal 0-2 crosses row
    // 48 at column 24.
    EXPECT_EQ(pixel(8, 48), kBlack);
    const std::vector<uint8_t> px = ctx_.readPixels();
    int red = 0;
    for (size_t k = 0; k < px.size(); k += 4) red += px[k] == 255;
    // The red-channel count exceeds one full 64-pixel edge yet stays below the 1024 pixels a
    // filled quarter would cover.
    EXPECT_GT(red, kSize);  // the triangle edges
    EXPECT_LT(red, kSize * kSize / 4);
}

TEST_F(DrawableGL, LineKindsDrawEachIndexPairInTheLineColour) {
    kv::GDrawable lines;
    lines.kind = kv::kDrawablePartLines;
    lines.lit = 0;
    // Both segments take this green line colour; a width of 3 keeps each one over the sampled
    // pixel despite rounding.
    lines.lineColor = 0x00FF00;
    lines.lineWidth = 3;
    const float a[3] = {0.5f, 0, 0}, b[3] = {0.5f, 1, 0};
    const float c[3] = {0, 0.25f, 0}, e[3] = {1, 0.25f, 0};
    ASSERT_TRUE(lines.addSegment(a, b));
    ASSERT_TRUE(lines.addSegment(c, e));
    ASSERT_TRUE(lines.compile());
    lines.draw();
    // The vertical segment at x = 0.5 runs along column 32 and the horizontal one at y = 0.25
    // along row 16; (10, 50) is on neither.
    EXPECT_EQ(pixel(32, 50), kGreenPx);
    EXPECT_EQ(pixel(50, 16), kGreenPx);
    EXPECT_EQ(pixel(10, 50), kBlack);
    lines.releaseList();
}

TEST_F(DrawableGL, BoxNeedsItsEightCorners) {
    kv::GDrawable box;
    box.kind = kv::kDrawableBox;
    box.lit = 0;
    box.useColor = 1;
    box.color = 0xFFFFFF;
    box.lineWidth = 3;
    // Twelve floats is four corners of three coordinates.
    box.vertexGrowth = 12;  // room for exactly four corners at a time
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(box.addVertex(0.1f, 0.1f, 0));
    EXPECT_FALSE(box.compile());  // the edge list would read corners 4 to 7
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(box.addVertex(0.9f, 0.9f, 0));
    // The eight corners stay in the arrays although the count now reads 4, and compile accepts
    // that.
    ASSERT_TRUE(box.setVertexCount(4));  // the box layer records 4 and keeps 8
    EXPECT_TRUE(box.compile());
    box.draw();
    // Edge 0-4 runs from (0.1, 0.1) to (0.9, 0.9) and so passes through the centre pixel.
    EXPECT_EQ(pixel(32, 32), kWhitePx);  // the edge 0-4 runs along the diagonal
}

TEST_F(DrawableGL, ZOffsetIsUndoneAfterDrawing) {
    kv::GDrawable d;
    makeSurface(d);
    d.zOffset = 0.25f;
    addRectangle(d, 0, 1, kRed);
    ASSERT_TRUE(d.compile());
    d.draw();
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // Indices 0, 5, 10 and 15 are the diagonal of the 4x4 matrix, so this checks that the
    // modelview is the identity again.
    for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(m[k], (k % 5 == 0) ? 1.0f : 0.0f);
    d.releaseList();
}

// Records every texture index that drawAll binds; only index 0 binds successfully.
struct RecordingTextures : kv::TextureList {
    std::vector<int> bound;
    bool bindTexture(int index) override {
        bound.push_back(index);
        return index == 0;
    }
};

TEST_F(DrawableGL, CompileAllAndDrawAll) {
    kv::GDrawables list;
    RecordingTextures textures;
    list.textures = &textures;
    kv::GDrawable* plane = list.createOrReplace("PlaneTexture");
    kv::GDrawable* surface = list.createOrReplace("Surface");
    kv::GDrawable* lines = list.createOrReplace("PartLines");
    plane->textureIndex = 0;
    lines->textureIndex = 3;
    makeSurface(*surface);
    addRectangle(*surface, 0, 1, kRed);
    lines->kind = kv::kDrawablePartLines;

    ASSERT_TRUE(list.compileAll(false));
    for (kv::GDrawable* d : list) EXPECT_EQ(d->needsCompile, 0);
    // Nothing needs it: nothing is compiled, unless forced or every drawable is asked for.
    surface->clearGeometry();
    ASSERT_TRUE(list.compileAll(false));
    list.drawAll();
    EXPECT_EQ(pixel(32, 32), kRedPx);
    // Only the plane (texture 0) and the lines (texture 3) are recorded, in list order.
    EXPECT_EQ(textures.bound, (std::vector<int>{0, 3}));

    // rebuildAll compiles every drawable once and is then reset, so the emptied surface now draws
    // nothing.
    list.rebuildAll = 1;
    ASSERT_TRUE(list.compileAll(false));
    EXPECT_EQ(list.rebuildAll, 0);
    clear();
    list.drawAll();
    EXPECT_EQ(pixel(32, 32), kBlack);

    addRectangle(*surface, 0, 1, kGreen);
    // true forces the compile, uploading the green rectangle.
    ASSERT_TRUE(list.compileAll(true));
    list.drawAll();
    EXPECT_EQ(pixel(32, 32), kGreenPx);
    list.releaseLists();
}

// Above 3,000,000 indices the triangles go out in chunks of 30,000; the last, shorter one
// must be drawn too.
TEST_F(DrawableGL, LargeTriangleSetIsDrawnWhole) {
    kv::GDrawable d;
    makeSurface(d);
    // Three more than 3,000,000, so the triangles go out in chunks and one triangle is left over.
    d.indexGrowth = 3000003;
    addRectangle(d, 0, 0.5f, kRed);    // vertices 0..3
    addRectangle(d, 0.5f, 1, kGreen);  // vertices 4..7
    // Vertices 8 to 11 lie left of the view, so filler triangles built from them leave no pixels.
    addRectangle(d, -2, -1, kGreen);   // vertices 8..11, outside the view: cheap to skip
    // Drops the 18 rectangle indices, so the array is then filled to exactly 3,000,003 entries.
    ASSERT_TRUE(d.setIndexCount(0));
    ASSERT_TRUE(d.growIndices(3000003));
    int* idx = d.indices();
    for (int t = 0; t < 1000000; ++t) idx[3 * t] = 8, idx[3 * t + 1] = 9, idx[3 * t + 2] = 10;
    idx[0] = 0, idx[1] = 1, idx[2] = 2;                     // first chunk
    idx[3000000] = 4, idx[3000001] = 5, idx[3000002] = 6;  // alone in the last chunk
    ASSERT_TRUE(d.setIndexCount(3000003));
    // 3,000,003 indices in chunks of 30,000 give 100 full chunks plus a last chunk holding just
    // indices 3,000,000 to 3,000,002.
    ASSERT_EQ(kv::triangleDrawCallCount(d.indexCount()), 101);
    ASSERT_TRUE(d.compile());
    d.draw();
    EXPECT_EQ(pixel(20, 5), kRedPx);
    // Pixel (60, 5) lies inside triangle 4-5-6, so green there shows that the short last chunk was
    // drawn.
    EXPECT_EQ(pixel(60, 5), kGreenPx);
    d.releaseList();
}

}  // namespace
