// GL bitmap text on a headless context: glyphs land pixel-exactly where the font layer
// places them, list names are allocated once and reused, and failures draw nothing.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error.h"
#include "glwindow/gl_bitmap_text.h"
#include "platform/font_face.h"
#include "support/gl_test_context.h"

using kv::GLBitmapFont;

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 48;
// GL keeps the raster position in floats.
constexpr double kRasterTolerance = 1e-4;

// A white window with one pixel per unit: window x = x, window y = y (bottom-up).
class BitmapTextTest : public ::testing::Test {
protected:
    BitmapTextTest() : ctx_(kWidth, kHeight) {}

    void SetUp() override {
        KV_REQUIRE_GL(ctx_);
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kWidth, 0, kHeight, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(0, 0, 0);
    }

    void TearDown() override {
        if (ctx_.ok()) font_.deleteFontLists();
    }

    // Dark pixels, indexed [y * kWidth + x] with y counted from the bottom as GL does.
    std::vector<bool> darkPixels() const {
        const std::vector<uint8_t> rgba = ctx_.readPixels();
        std::vector<bool> dark(kWidth * kHeight);
        for (int row = 0; row < kHeight; ++row)
            for (int x = 0; x < kWidth; ++x)
                dark[(kHeight - 1 - row) * kWidth + x] = rgba[(row * kWidth + x) * 4] < 128;
        return dark;
    }

    // The rows of the window that differ, top first: '#' both, 'd' drawn only, 'e' expected only.
    static std::string difference(const std::vector<bool>& drawn, const std::vector<bool>& expected) {
        std::string out;
        for (int y = kHeight - 1; y >= 0; --y) {
            std::string row;
            bool differs = false;
            for (int x = 0; x < kWidth; ++x) {
                const bool d = drawn[y * kWidth + x], e = expected[y * kWidth + x];
                row += d && e ? '#' : d ? 'd' : e ? 'e' : '.';
                differs |= d != e;
            }
            if (differs) out += "y " + std::to_string(y) + ": " + row + "\n";
        }
        return out;
    }

    static int count(const std::vector<bool>& pixels) {
        int n = 0;
        for (bool p : pixels) n += p;
        return n;
    }

    // What the text should look like: the font layer's mono glyphs, each at the pen plus its
    // bearing, the pen moving by the advances from (x0, y0).
    static std::vector<bool> expectedPixels(const KvLogFont& font, const std::string& text, int x0, int y0) {
        std::vector<bool> dark(kWidth * kHeight);
        auto face = kv::platform::FontFace::open(font);
        if (!face) return dark;
        int pen = x0;
        for (char ch : text) {
            kv::platform::GlyphBitmap g;
            if (!face->renderGlyph(static_cast<uint8_t>(ch), kv::platform::GlyphRendering::Mono, &g)) continue;
            for (int row = 0; row < g.rows; ++row) {
                for (int col = 0; col < g.width; ++col) {
                    const int x = pen + g.bearingX + col, y = y0 + g.bearingY - 1 - row;
                    if (g.coverage(col, row) && x >= 0 && y >= 0 && x < kWidth && y < kHeight)
                        dark[y * kWidth + x] = true;
                }
            }
            pen += g.advance;
        }
        return dark;
    }

    kvtest::GLTestContext ctx_;
    GLBitmapFont font_;
};

}  // namespace

TEST_F(BitmapTextTest, DefaultsBeforeTheFirstBuild) {
    EXPECT_EQ(font_.listBase(), -1);
    EXPECT_EQ(font_.firstCharacterCode(), 0);
    EXPECT_EQ(font_.listCount(), 256);
    const KvLogFont& f = font_.textFont();
    EXPECT_EQ(f.lfHeight, 18);
    EXPECT_EQ(f.lfWeight, 400);
    EXPECT_EQ(f.lfCharSet, 1);
    EXPECT_STREQ(f.lfFaceName, "Arial");
}

// Text starts at the raster position on its baseline; each glyph is the font layer's mono
// bitmap, so the comparison is exact (no tolerance: anti-aliasing is off).
TEST_F(BitmapTextTest, GlyphsLandWhereTheFontPlacesThem) {
    ASSERT_TRUE(font_.buildFontLists()) << kv::lastError();
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"capital X", "X"},
        {"advance between glyphs", "AV"},
        {"descenders below the baseline", "gy"},
        {"e acute above 127", "\xE9"},
        {"undefined byte draws and moves nothing", "A\x81V"},
        {"space only moves", "A V"},
    };
    constexpr int x0 = 10, y0 = 12;
    for (const Case& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        // A quarter pixel in, so rounding of the projected position cannot move the glyphs.
        font_.drawText(x0 + 0.25, y0 + 0.25, 0.0, c.text.c_str());
        const std::vector<bool> drawn = darkPixels();
        EXPECT_GT(count(drawn), 0) << c.name;
        const std::vector<bool> expected = expectedPixels(font_.textFont(), c.text, x0, y0);
        EXPECT_TRUE(drawn == expected) << c.name << "\n" << difference(drawn, expected);
    }
}

TEST_F(BitmapTextTest, CapitalDarkensOnlyRightOfAndAboveThePosition) {
    ASSERT_TRUE(font_.buildFontLists()) << kv::lastError();
    font_.drawText(20.25, 10.25, 0.0, "X");
    const std::vector<bool> dark = darkPixels();
    ASSERT_GT(count(dark), 10);
    auto face = kv::platform::FontFace::open(font_.textFont());
    ASSERT_TRUE(face);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (!dark[y * kWidth + x]) continue;
            EXPECT_GE(x, 20) << x << "," << y;
            EXPECT_LT(x, 20 + face->advance('X') + 1) << x << "," << y;
            EXPECT_GE(y, 10) << x << "," << y;
            EXPECT_LT(y, 10 + face->metrics().ascent) << x << "," << y;
        }
    }
}

TEST_F(BitmapTextTest, EmptyStringSetsTheRasterPositionOnly) {
    ASSERT_TRUE(font_.buildFontLists());
    font_.drawText(30.25, 20.5, 0.0, "");
    GLdouble pos[4] = {};
    glGetDoublev(GL_CURRENT_RASTER_POSITION, pos);
    EXPECT_NEAR(pos[0], 30.25, kRasterTolerance);
    EXPECT_NEAR(pos[1], 20.5, kRasterTolerance);
    EXPECT_EQ(count(darkPixels()), 0);

    // Null draws nothing and leaves the raster position alone.
    font_.drawText(5.0, 5.0, 0.0, nullptr);
    glGetDoublev(GL_CURRENT_RASTER_POSITION, pos);
    EXPECT_NEAR(pos[0], 30.25, kRasterTolerance);
}

TEST_F(BitmapTextTest, DrawingMovesTheRasterPositionByTheTextWidth) {
    ASSERT_TRUE(font_.buildFontLists());
    auto face = kv::platform::FontFace::open(font_.textFont());
    ASSERT_TRUE(face);
    font_.drawText(4.0, 8.0, 0.0, "12345");
    GLdouble pos[4] = {};
    glGetDoublev(GL_CURRENT_RASTER_POSITION, pos);
    EXPECT_NEAR(pos[0], 4.0 + face->textExtent("12345").width, kRasterTolerance);
    EXPECT_NEAR(pos[1], 8.0, kRasterTolerance);
}

TEST_F(BitmapTextTest, BuildingAgainReusesTheListNames) {
    ASSERT_TRUE(font_.buildFontLists());
    const int32_t base = font_.listBase();
    ASSERT_GT(base, 0);
    EXPECT_EQ(font_.listOffset(), base);
    ASSERT_TRUE(font_.buildFontLists());
    EXPECT_EQ(font_.listBase(), base);
    EXPECT_TRUE(glIsList(base));
    EXPECT_TRUE(glIsList(base + 255));
    // No second block was taken: the next free name follows the one block.
    const GLuint next = glGenLists(1);
    EXPECT_EQ(next, static_cast<GLuint>(base + 256));
    glDeleteLists(next, 1);
}

TEST_F(BitmapTextTest, DeletingKeepsTheBaseAndRebuildingReusesIt) {
    ASSERT_TRUE(font_.buildFontLists());
    const int32_t base = font_.listBase();
    font_.deleteFontLists();
    EXPECT_EQ(font_.listBase(), base);
    EXPECT_FALSE(glIsList(base));
    EXPECT_FALSE(glIsList(base + 255));
    font_.deleteFontLists();  // twice is harmless

    ASSERT_TRUE(font_.buildFontLists());
    EXPECT_EQ(font_.listBase(), base);
    EXPECT_TRUE(glIsList(base));
    font_.drawText(10.25, 10.25, 0.0, "X");
    EXPECT_GT(count(darkPixels()), 0);
}

// After a delete the names are free; if another owner takes them before the rebuild, the
// rebuild must not overwrite its lists.
TEST_F(BitmapTextTest, RebuildLeavesNamesTakenByOthersAlone) {
    ASSERT_TRUE(font_.buildFontLists());
    const int32_t base = font_.listBase();
    font_.deleteFontLists();
    const GLuint other = glGenLists(1);
    glNewList(other, GL_COMPILE);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEndList();

    ASSERT_TRUE(font_.buildFontLists());
    const GLuint newBase = static_cast<GLuint>(font_.listBase());
    EXPECT_TRUE(other < newBase || other >= newBase + 256) << "base " << base << " other " << other;
    glCallList(other);
    const std::vector<uint8_t> rgba = ctx_.readPixels();
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 0);
    glDeleteLists(other, 1);
}

// Lists that are not ours (here at the lowest names) must not be called by a font that was
// never built.
TEST_F(BitmapTextTest, UnbuiltFontCallsNoLists) {
    const GLuint foreign = glGenLists(256);
    ASSERT_NE(foreign, 0u);
    for (GLuint i = 0; i < 256; ++i) {
        glNewList(foreign + i, GL_COMPILE);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEndList();
    }
    font_.drawText(10.25, 10.25, 0.0, "ABC");
    GLdouble pos[4] = {};
    glGetDoublev(GL_CURRENT_RASTER_POSITION, pos);
    EXPECT_NEAR(pos[0], 10.25, kRasterTolerance);
    const std::vector<uint8_t> rgba = ctx_.readPixels();
    EXPECT_EQ(rgba[1], 255) << "a foreign list ran";
    glDeleteLists(foreign, 256);
}

TEST_F(BitmapTextTest, FailedFontLeavesEmptyListsThatDrawNothing) {
    KvLogFont huge = font_.textFont();
    huge.lfHeight = 1 << 30;
    font_.setTextFont(huge);
    kv::clearLastError();
    EXPECT_FALSE(font_.buildFontLists());
    EXPECT_STRNE(kv::lastError(), "");
    const int32_t base = font_.listBase();
    ASSERT_GT(base, 0);
    EXPECT_TRUE(glIsList(base));
    font_.drawText(10.25, 10.25, 0.0, "X\xE9");
    EXPECT_EQ(count(darkPixels()), 0);

    // A good font later fills the same lists.
    font_.setTextFont(kv::platform::makeLogFont(18, "Arial"));
    ASSERT_TRUE(font_.buildFontLists());
    EXPECT_EQ(font_.listBase(), base);
    font_.drawText(10.25, 10.25, 0.0, "X");
    EXPECT_GT(count(darkPixels()), 0);
}

TEST_F(BitmapTextTest, PixelStoreAndListBaseAreRestored) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_TRUE);
    ASSERT_TRUE(font_.buildFontLists());
    GLint alignment = 0, lsbFirst = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_LSB_FIRST, &lsbFirst);
    EXPECT_EQ(alignment, 4);
    EXPECT_EQ(lsbFirst, GL_TRUE);

    glListBase(7);
    font_.drawText(10.25, 10.25, 0.0, "X");
    GLint listBase = 0;
    glGetIntegerv(GL_LIST_BASE, &listBase);
    EXPECT_EQ(listBase, 7);
    // The glyph was compiled with the unpacking the bitmaps need, whatever was set before.
    const std::vector<bool> drawn = darkPixels(), expected = expectedPixels(font_.textFont(), "X", 10, 10);
    EXPECT_TRUE(drawn == expected) << difference(drawn, expected);
}
