// A meshed, lit, banded surface with its contour lines drawn from the drawables' buffers,
// compared pixel by pixel with the same arrays drawn the way a display list replays them:
// client arrays, one GL_LINE_STRIP per contour segment.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "scene/gdrawable.h"
#include "scene/mesh_fixture.h"
#include "support/gl_test_context.h"

namespace {

constexpr int kSize = 160;

// Rasterisation of the same vertices in the same order through the same fixed-function
// stages gives the same fragments; the tolerance only allows a rounding step of the colour
// interpolation should a driver fetch the attributes differently.
constexpr int kChannelTolerance = 2;

void setupScene() {
    glViewport(0, 0, kSize, kSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.6, 0.6, -0.6, 0.6, 1.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(-0.5f, -0.4f, -1.3f);
    glRotatef(-50.0f, 1.0f, 0.0f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_NORMALIZE);
    const GLfloat light[4] = {0.3f, -0.4f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glShadeModel(GL_SMOOTH);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The reference path: the drawable's own client arrays, drawn as its display list was.
void drawReference(const kv::GDrawable& surface, const kv::GDrawable& lines) {
    glLineWidth(1.0f);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glVertexPointer(3, GL_FLOAT, 0, surface.vertices());
    glNormalPointer(GL_FLOAT, 0, surface.normals());
    glColorPointer(3, GL_FLOAT, 0, surface.colors());
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDrawElements(GL_TRIANGLES, surface.indexCount(), GL_UNSIGNED_INT, surface.indices());
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);

    glLineWidth(static_cast<GLfloat>(lines.lineWidth));
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glTranslatef(0.0f, 0.0f, lines.zOffset);
    glColor3d(0, 0, 0);
    glVertexPointer(3, GL_FLOAT, 0, lines.vertices());
    for (int i = 0; i + 1 < lines.indexCount(); i += 2)
        glDrawElements(GL_LINE_STRIP, 2, GL_UNSIGNED_INT, lines.indices() + i);
    glDisableClientState(GL_VERTEX_ARRAY);
    glTranslatef(0.0f, 0.0f, -lines.zOffset);
}

struct PictureCase {
    const char* name;
    int bands;
    bool blanks;
};

class SurfacePicture : public testing::TestWithParam<PictureCase> {};

TEST_P(SurfacePicture, BuffersDrawWhatTheClientArraysDraw) {
    kvtest::GLTestContext ctx(kSize, kSize);
    KV_REQUIRE_GL(ctx);
    const PictureCase& c = GetParam();
    kvtest::TestGrid grid = kvtest::TestGrid::make(24, 20, [](int i, int j) {
        return std::sin(i * 0.31) * std::cos(j * 0.27) + 0.02 * i;
    });
    if (c.blanks)
        for (int k = 0; k < 12; ++k) grid.blank((k * 7) % 24, (k * 5) % 20);
    std::vector<double> levels;
    for (int k = 0; k <= c.bands; ++k) levels.push_back(-1.2 + 2.6 * k / c.bands);
    grid.setLevels(levels);
    kv::SurfaceMeshInput in = grid.input();
    in.map.xScale = in.map.yScale = 1.0 / 23;
    in.map.zStretch = 4.0;

    kv::GDrawables list;
    kv::PartLineList contours;
    kv::GDrawable* surface = kv::buildSurfaceLayer(list, &in, 1, contours);
    ASSERT_NE(surface, nullptr);
    ASSERT_GT(surface->indexCount(), 0);
    ASSERT_GT(contours.count(), 0);
    EXPECT_EQ(surface->dropArraysAfterUpload, 1) << "the view's surface keeps only its buffers";
    surface->dropArraysAfterUpload = 0;  // kept here for the reference drawing
    kv::GDrawable* lines = list.createOrReplace("PartLines");
    lines->kind = kv::kDrawablePartLines;
    lines->lit = 0;
    lines->useColor = 1;
    lines->color = lines->lineColor = 0;
    lines->zOffset = 0.001f;
    for (const kv::partline* s : contours) {
        const float a[3] = {in.map.mapX(s->x1), in.map.mapY(s->y1), in.map.mapZ(s->z1)};
        const float b[3] = {in.map.mapX(s->x2), in.map.mapY(s->y2), in.map.mapZ(s->z2)};
        ASSERT_TRUE(lines->addSegment(a, b));
    }
    ASSERT_TRUE(list.compileAll(false));

    setupScene();
    list.drawAll();
    const std::vector<uint8_t> buffered = ctx.readPixels();
    setupScene();
    drawReference(*surface, *lines);
    const std::vector<uint8_t> reference = ctx.readPixels();

    ASSERT_EQ(buffered.size(), reference.size());
    int differing = 0, inked = 0;
    for (size_t k = 0; k < buffered.size(); k += 4) {
        bool same = true;
        for (int ch = 0; ch < 3; ++ch)
            same = same && std::abs(int(buffered[k + ch]) - int(reference[k + ch])) <= kChannelTolerance;
        differing += !same;
        inked += reference[k] != 255 || reference[k + 1] != 255 || reference[k + 2] != 255;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(inked, kSize * kSize / 8);  // the surface fills a good part of the picture

    // Uploaded once more, now letting the client arrays go: the buffers alone draw the same.
    surface->dropArraysAfterUpload = 1;
    surface->needsCompile = 1;
    ASSERT_TRUE(list.compileAll(false));
    EXPECT_EQ(surface->vertices(), nullptr);
    EXPECT_EQ(surface->indices(), nullptr);
    EXPECT_TRUE(surface->hasBody());
    setupScene();
    list.drawAll();
    EXPECT_EQ(ctx.readPixels(), buffered);
    list.releaseLists();
}

INSTANTIATE_TEST_SUITE_P(Grids, SurfacePicture,
                         testing::Values(PictureCase{"FewBands", 5, false}, PictureCase{"ManyBands", 40, false},
                                         PictureCase{"BlankNodes", 9, true}),
                         [](const testing::TestParamInfo<PictureCase>& info) { return info.param.name; });

}  // namespace