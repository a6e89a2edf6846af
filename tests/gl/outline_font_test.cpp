// The outline font on a headless context: list bookkeeping across builds, metrics in glyph
// units times the font's scale, and where the glyphs' vertices land (read back through GL's
// feedback mode, which reports each primitive's transformed vertices).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "common/error.h"
#include "navigation/gl_font.h"
#include "support/gl_test_context.h"

using kv::CGLFont;

namespace {

constexpr int kSize = 100;
constexpr double kHalf = 5.0;  // the window shows [-5, 5] in x and y, [-10, 10] in z
// Feedback coordinates are floats in window units (10 per scene unit).
constexpr double kTolerance = 1e-3;

struct Box3 {
    double lo[3] = {DBL_MAX, DBL_MAX, DBL_MAX}, hi[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
    void add(const double p[3]) {
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    }
    double extent(int k) const { return hi[k] - lo[k]; }
};

struct Feedback {
    Box3 box;
    int polygons = 0, lines = 0;
};

class OutlineFontTest : public ::testing::Test {
protected:
    OutlineFontTest() : ctx_(kSize, kSize) {}

    void SetUp() override {
        KV_REQUIRE_GL(ctx_);
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-kHalf, kHalf, -kHalf, kHalf, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override {
        if (ctx_.ok()) font_.deleteLists();
    }

    // Draws the text at the origin in feedback mode and returns where its vertices went, in
    // scene units.
    Feedback drawnVertices(const char* text) {
        std::vector<GLfloat> buffer(1 << 20);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        font_.draw(0, 0, 0, text);
        const GLint n = glRenderMode(GL_RENDER);
        Feedback f;
        EXPECT_GE(n, 0) << "feedback buffer overflow";
        auto vertex = [&](GLint at) {
            const double p[3] = {buffer[at] / (kSize / (2 * kHalf)) - kHalf, buffer[at + 1] / (kSize / (2 * kHalf)) - kHalf,
                                 -10.0 * (2.0 * buffer[at + 2] - 1.0)};
            f.box.add(p);
        };
        for (GLint i = 0; i < n;) {
            const GLint token = static_cast<GLint>(buffer[i++]);
            if (token == GL_POLYGON_TOKEN) {
                const GLint count = static_cast<GLint>(buffer[i++]);
                for (GLint k = 0; k < count; ++k, i += 3) vertex(i);
                ++f.polygons;
            } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
                vertex(i);
                vertex(i + 3);
                i += 6;
                ++f.lines;
            } else if (token == GL_PASS_THROUGH_TOKEN) {
                i += 1;
            } else {
                i += 3;  // point, bitmap and pixel tokens carry one vertex
            }
        }
        return f;
    }

    static int listsIn(GLuint base) {
        int n = 0;
        for (GLuint i = 0; i < 256; ++i) n += glIsList(base + i) ? 1 : 0;
        return n;
    }

    kvtest::GLTestContext ctx_;
    CGLFont font_;
};

TEST_F(OutlineFontTest, NoListsNoMetrics) {
    font_.setScale(3, 3, 3);
    EXPECT_FALSE(font_.built());
    EXPECT_EQ(font_.width("Hello"), 0.0);
    EXPECT_EQ(font_.height("Hello"), 0.0);
    EXPECT_EQ(font_.depth(), 0.0);
    EXPECT_EQ(drawnVertices("Hello").polygons, 0);
}

TEST_F(OutlineFontTest, BuildingAgainLeavesOneBlockOf256Lists) {
    ASSERT_TRUE(font_.build("Arial")) << kv::lastError();
    const GLuint first = font_.listBase();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(listsIn(first), 256);
    ASSERT_TRUE(font_.build("Arial")) << kv::lastError();
    const GLuint second = font_.listBase();
    EXPECT_EQ(listsIn(second), 256);
    // Names of the first block that the second did not take again hold no list any more.
    for (GLuint i = first; i < first + 256; ++i) {
        if (i < second || i >= second + 256) {
            EXPECT_FALSE(glIsList(i)) << i;
        }
    }
}

TEST_F(OutlineFontTest, AFailedBuildLeavesNoLists) {
    ASSERT_TRUE(font_.build("Arial"));
    const GLuint old = font_.listBase();
    font_.format = 2;
    EXPECT_FALSE(font_.build("Arial"));
    EXPECT_NE(std::string(kv::lastError()).find("format 2"), std::string::npos) << kv::lastError();
    EXPECT_FALSE(font_.built());
    EXPECT_EQ(listsIn(old), 0);
    EXPECT_EQ(font_.width("A"), 0.0);
}

TEST_F(OutlineFontTest, MetricsAreGlyphUnitsTimesTheScale) {
    ASSERT_TRUE(font_.build("Arial")) << kv::lastError();
    font_.setScale(2.0, 0.5, 7.0);
    const kv::GlyphMetricsFloat& H = font_.metrics('H');
    const kv::GlyphMetricsFloat& dash = font_.metrics('-');
    // One em is 1.0: a capital stands about 0.7 em tall and advances about 0.7 em.
    EXPECT_GT(H.blackBoxY, 0.65f);
    EXPECT_LT(H.blackBoxY, 0.8f);
    EXPECT_GT(H.cellIncX, 0.6f);
    EXPECT_LT(H.cellIncX, 0.8f);
    EXPECT_LT(dash.blackBoxY, H.blackBoxY);

    struct Case {
        const char* name;
        const char* text;
        double width, height;
    } cases[] = {
        {"empty", "", 0.0, 0.0},
        {"null", nullptr, 0.0, 0.0},
        {"tallest of two", "-H", (dash.cellIncX + H.cellIncX) * 2.0, H.blackBoxY * 0.5},
        {"order does not matter", "H-", (dash.cellIncX + H.cellIncX) * 2.0, H.blackBoxY * 0.5},
        {"one glyph", "-", dash.cellIncX * 2.0, dash.blackBoxY * 0.5},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(font_.width(c.text), c.width, 1e-6) << c.name;
        EXPECT_NEAR(font_.height(c.text), c.height, 1e-6) << c.name;
    }
    EXPECT_DOUBLE_EQ(font_.depth(), 0.1 * 2.0);
}

// Windows-1252 bytes have glyphs and metrics of their own, not those of another byte.
TEST_F(OutlineFontTest, BytesAbove127UseTheirOwnMetrics) {
    ASSERT_TRUE(font_.build("Arial")) << kv::lastError();
    const kv::GlyphMetricsFloat& e = font_.metrics('e');
    const kv::GlyphMetricsFloat& eAcute = font_.metrics(0xE9);
    const kv::GlyphMetricsFloat& euro = font_.metrics(0x80);
    EXPECT_GT(eAcute.blackBoxY, e.blackBoxY + 0.1f);  // the accent
    EXPECT_GT(euro.cellIncX, 0.3f);
    EXPECT_DOUBLE_EQ(font_.height("\xE9"), eAcute.blackBoxY);
    EXPECT_DOUBLE_EQ(font_.width("\x80\xE9"), double(euro.cellIncX) + double(eAcute.cellIncX));
    EXPECT_GT(drawnVertices("\xE9").box.extent(1), drawnVertices("e").box.extent(1));
}

// Each glyph's list ends with its advance, so the second H starts one advance after the
// first; the fill is extruded along +Z by the extrusion times the z scale.
TEST_F(OutlineFontTest, GlyphsAdvanceAlongXAndExtrudeAlongZ) {
    font_.extrusion = 0.25;
    ASSERT_TRUE(font_.build("Arial")) << kv::lastError();
    font_.setScale(1.5, 1.5, 2.0);
    const kv::GlyphMetricsFloat& H = font_.metrics('H');
    const Feedback f = drawnVertices("HH");
    EXPECT_GT(f.polygons, 0);
    EXPECT_NEAR(f.box.lo[0], 1.5 * H.originX, kTolerance);
    EXPECT_NEAR(f.box.hi[0], 1.5 * (H.cellIncX + H.originX + H.blackBoxX), kTolerance);
    EXPECT_NEAR(f.box.lo[1], 0.0, kTolerance);
    EXPECT_NEAR(f.box.hi[1], 1.5 * H.blackBoxY, kTolerance);
    EXPECT_NEAR(f.box.lo[2], 0.0, kTolerance);
    EXPECT_NEAR(f.box.hi[2], 0.25 * 2.0, kTolerance);
}

struct RotationCase {
    const char* name;
    double aboutX, aboutY, aboutZ;
    int runsAlong;    // the axis the text runs along, 0 x, 1 y
    double sign;      // and its direction
};

TEST_F(OutlineFontTest, RotationTurnsTheTextAboutZThenXThenY) {
    ASSERT_TRUE(font_.build("Arial")) << kv::lastError();
    const double length = font_.width("HHHH") - font_.metrics('H').originX * 2;  // ink ~ advances
    const RotationCase cases[] = {
        {"unturned runs along +X", 0, 0, 0, 0, 1},
        {"90 about Z runs along +Y", 0, 0, 90, 1, 1},
        {"180 about Z runs along -X", 0, 0, 180, 0, -1},
        {"90 about X keeps +X", 90, 0, 0, 0, 1},
        {"90 about Z, then 90 about X, still +Y", 90, 0, 90, 1, 1},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.name);
        font_.setRotation(c.aboutX, c.aboutY, c.aboutZ);
        const Feedback f = drawnVertices("HHHH");
        ASSERT_GT(f.polygons, 0);
        const int along = c.runsAlong, across = 1 - c.runsAlong;
        EXPECT_GT(f.box.extent(along), 0.9 * length);
        EXPECT_LT(f.box.extent(across), 0.5 * length);
        // The text starts at the origin and runs away from it in the given direction.
        if (c.sign > 0) {
            EXPECT_GT(f.box.lo[along], -0.1);
        } else {
            EXPECT_LT(f.box.hi[along], 0.1);
        }
    }
    // 90 about X stands the glyphs up: their height goes to +Z.
    font_.setRotation(90, 0, 0);
    const Feedback up = drawnVertices("H");
    EXPECT_NEAR(up.box.hi[2], font_.metrics('H').blackBoxY, kTolerance);
}

TEST_F(OutlineFontTest, FormatOneDrawsOutlinesAsLines) {
    font_.format = 1;
    ASSERT_TRUE(font_.build("Arial")) << kv::lastError();
    const Feedback f = drawnVertices("O");
    EXPECT_EQ(f.polygons, 0);
    EXPECT_GT(f.lines, 8);
    EXPECT_NEAR(f.box.extent(2), 0.0, kTolerance);
    EXPECT_NEAR(f.box.extent(1), font_.metrics('O').blackBoxY, kTolerance);
}

// A lit, extruded glyph seen from +Z shows its front cap, whose normal faces the viewer:
// with a light from +Z it is as bright as the material allows.
TEST_F(OutlineFontTest, TheFrontCapFacesPlusZForLighting) {
    ASSERT_TRUE(font_.build("Arial")) << kv::lastError();
    font_.setScale(4, 4, 4);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const float direction[4] = {0, 0, 1, 0};
    const float white[4] = {1, 1, 1, 1};
    const float black[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glEnable(GL_NORMALIZE);
    font_.draw(-3, -2, 0, "I");
    glDisable(GL_LIGHTING);
    const std::vector<uint8_t> rgba = ctx_.readPixels();
    int bright = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) bright += rgba[i] > 150 ? 1 : 0;
    EXPECT_GT(bright, 20);
}

}  // namespace
