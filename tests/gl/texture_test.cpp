// GTexture on a headless GL context: the size choice, where the image lands in the padded
// texture (read back with glGetTexImage), shrinking, the mapping and its clipping, drawing in
// the image's own colours, and deletion.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "images/texture.h"
#include "support/gl_test_context.h"

namespace {

using Rgba = std::array<int, 4>;
// Colour of every texel the image does not cover; its alpha is 128, not 255.
const Rgba kPink = {255, 128, 128, 128};

// RGBA bytes, bottom row first, from a colour per pixel (x, y counted from the bottom left).
std::vector<uint8_t> makeImage(int w, int h, const std::function<Rgba(int, int)>& colour) {
    // Pixel x, y sits at byte (y * w + x) * 4, so y = 0 is the first row in memory.
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba c = colour(x, y);
            for (int k = 0; k < 4; ++k) px[(static_cast<size_t>(y) * w + x) * 4 + k] = static_cast<uint8_t>(c[k]);
        }
    return px;
}

// A pattern that tells every pixel of an image up to 256 x 256 from its neighbours.
Rgba pattern(int x, int y) { return {x & 255, y & 255, (x * 7 + y * 3) & 255, 255}; }

class TextureGL : public testing::Test {
protected:
    TextureGL() : ctx_(64, 64) {}
    void SetUp() override {
        KV_REQUIRE_GL(ctx_);
        // Pending GL errors are drained so that each glGetError check sees only errors raised
        // inside the test.
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    // The bound texture's level 0, bottom row first.
    static std::vector<uint8_t> readTexture(const kv::GTexture& tex) {
        // Sized from the texture's dimensions, not the image's, since level 0 holds the padding
        // too.
        std::vector<uint8_t> texels(static_cast<size_t>(tex.textureWidth()) * tex.textureHeight() * 4);
        glBindTexture(GL_TEXTURE_2D, tex.name());
        // Pack alignment 1 keeps the rows tightly packed, so index (y * width + x) * 4 holds for
        // any width.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        return texels;
    }
    static Rgba texel(const std::vector<uint8_t>& texels, int width, int x, int y) {
        const size_t i = (static_cast<size_t>(y) * width + x) * 4;
        return {texels[i], texels[i + 1], texels[i + 2], texels[i + 3]};
    }

    kvtest::GLTestContext ctx_;
};

// The texture's size, the scale applied to the image and the size of the part the scaled image
// fills.
struct SizeCase {
    const char* name;
    int imageWidth, imageHeight, limit;
    int textureWidth, textureHeight;
    double scale;
    int partWidth, partHeight;
};

class TextureSizes : public TextureGL, public testing::WithParamInterface<SizeCase> {};

// The image lands in the top rows of the texture, unscaled, and everything else is pink.
TEST_P(TextureSizes, ImageSitsInTheTopRowsOfAPinkTexture) {
    const SizeCase& c = GetParam();
    const std::vector<uint8_t> image = makeImage(c.imageWidth, c.imageHeight, pattern);
    kv::GTexture tex;
    ASSERT_TRUE(tex.makeFromRgba(image.data(), c.imageWidth, c.imageHeight, c.limit));
    EXPECT_NE(tex.name(), 0u);
    EXPECT_EQ(tex.textureWidth(), c.textureWidth);
    EXPECT_EQ(tex.textureHeight(), c.textureHeight);
    EXPECT_EQ(tex.width(), c.partWidth);
    EXPECT_EQ(tex.height(), c.partHeight);
    EXPECT_DOUBLE_EQ(tex.imageScale(), c.scale);
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, tex.name());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, c.textureWidth);
    EXPECT_EQ(h, c.textureHeight);

    if (c.scale != 1.0) return;  // shrunk images have their own test
    const std::vector<uint8_t> texels = readTexture(tex);
    // For 300 x 200 in a 512 x 256 texture, firstImageRow is 56: texture row 56 holds image row 0,
    // and rows 56..255 with x < 300 hold the image.
    const int firstImageRow = c.textureHeight - c.imageHeight;
    int wrong = 0;
    for (int y = 0; y < c.textureHeight; ++y)
        for (int x = 0; x < c.textureWidth; ++x) {
            const bool inImage = x < c.imageWidth && y >= firstImageRow;
            const Rgba want = inImage ? pattern(x, y - firstImageRow) : kPink;
            // Only the first three wrong texels are reported one by one; all are counted.
            if (texel(texels, c.textureWidth, x, y) != want && ++wrong <= 3)
                ADD_FAILURE() << "texel (" << x << ", " << y << ")";
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ShrunkTallWithLimit64: 200 high over a limit of 64 gives scale 64 / 200 = 0.32, so 50 x 200
// becomes 16 x 64. Shrunk2048x1024: scale 0.5 gives 1024 x 512 in a 1024 x 1024 texture. A 1 x 1
// image still gets a 2 x 2 texture.
INSTANTIATE_TEST_SUITE_P(
    Table, TextureSizes,
    testing::Values(
        // Rows 56..255 of 256 hold the image; the rest of the 512 x 256 texture is pink.
        SizeCase{"Padded300x200", 300, 200, 1024, 512, 256, 1.0, 300, 200},
        SizeCase{"Exact256x256", 256, 256, 1024, 256, 256, 1.0, 256, 256},
        SizeCase{"OnePixelGetsTwoByTwo", 1, 1, 1024, 2, 2, 1.0, 1, 1},
        SizeCase{"ThinStrip", 3, 1, 1024, 4, 2, 1.0, 3, 1},
        SizeCase{"Shrunk2048x1024", 2048, 1024, 1024, 1024, 1024, 0.5, 1024, 512},
        SizeCase{"ShrunkTallWithLimit64", 50, 200, 64, 64, 64, 0.32, 16, 64}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST(TextureSize, ChooseDimension) {
    struct Case {
        const char* name;
        int side, limit, want;
    } cases[] = {
        {"below two", 0, 1024, 2},     {"one", 1, 1024, 2},          {"power of two", 256, 1024, 256},
        {"just above", 257, 1024, 512}, {"at the limit", 1024, 1024, 1024},
        {"over the limit", 5000, 1024, 1024}, {"limit not a power of two", 900, 600, 512},
        {"limit one", 10, 1, 1},       {"huge side", 2147483647, 16384, 16384},
    };
    // Per the table: the smallest power of two at least the side, no less than 2, but capped at
    // the largest power of two within the limit; 257 gives 512, 900 under limit 600 gives 512,
    // limit 1 gives 1, and 2147483647 under 16384 gives 16384.
    for (const Case& c : cases) EXPECT_EQ(kv::GTexture::chooseDimension(c.side, c.limit), c.want) << c.name;
}

// A shrunk image keeps its layout: left half red, right half blue, top rows of the texture.
TEST_F(TextureGL, ShrunkImageKeepsItsHalves) {
    // At scale 0.5 the image becomes 1024 x 512 in texture rows 512..1023, with red for x < 512
    // and blue from 512 on.
    const std::vector<uint8_t> image =
        makeImage(2048, 1024, [](int x, int) { return x < 1024 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255}; });
    kv::GTexture tex;
    ASSERT_TRUE(tex.makeFromRgba(image.data(), 2048, 1024, 1024));
    const std::vector<uint8_t> texels = readTexture(tex);
    // 700 and 1023 are image rows; 511 is the row just below the image, so it is pink.
    EXPECT_EQ(texel(texels, 1024, 100, 700), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(texel(texels, 1024, 900, 1023), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(texel(texels, 1024, 100, 511), kPink);
}

TEST_F(TextureGL, UploadsLeaveTheUnpackAlignmentAsTheyFoundIt) {
    // A non-default alignment of 8 is set beforehand, so an upload that reset it to another value
    // would be seen.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    const std::vector<uint8_t> image = makeImage(3, 3, pattern);
    kv::GTexture tex;
    ASSERT_TRUE(tex.makeFromRgba(image.data(), 3, 3, 1024));
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 8);
    // The default of 4 is put back for the tests that follow.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

TEST_F(TextureGL, RefusedUploads) {
    const std::vector<uint8_t> image = makeImage(4, 4, pattern);
    kv::GTexture tex;
    EXPECT_FALSE(tex.makeFromRgba(nullptr, 4, 4, 1024)) << "no pixels";
    EXPECT_FALSE(tex.makeFromRgba(image.data(), 0, 4, 1024)) << "zero width";
    EXPECT_FALSE(tex.makeFromRgba(image.data(), 4, -1, 1024)) << "negative height";
    // uploadPart before any storage exists fails, and no texture name is made by any of these
    // refusals.
    EXPECT_FALSE(tex.uploadPart(image.data(), 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE)) << "no storage yet";
    EXPECT_EQ(tex.name(), 0u) << "nothing was made";

    // chooseSize and fillBackground give the texture storage, so the failures below come from the
    // arguments alone.
    tex.chooseSize(4, 4, 1024);
    ASSERT_TRUE(tex.fillBackground());
    EXPECT_FALSE(tex.uploadPart(nullptr, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE)) << "no pixels";
    EXPECT_FALSE(tex.uploadPart(image.data(), 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE)) << "offset past the width";
    // 8 x 8 into a 4 x 4 texture needs shrinking, which is refused for GL_FLOAT data.
    EXPECT_FALSE(tex.uploadPart(image.data(), 0, 8, 8, GL_RGBA, GL_FLOAT)) << "cannot shrink floats";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A 300 x 200 picture mapped as the base picture: its top-left pixel on world (x min, y max),
// its bottom-right pixel on (x max, y min).
class MappedPicture : public TextureGL {
protected:
    static constexpr double kXMin = 10, kXMax = 40, kYMin = 20, kYMax = 50;
    void SetUp() override {
        TextureGL::SetUp();
        if (IsSkipped()) return;
        const std::vector<uint8_t> image = makeImage(300, 200, pattern);
        ASSERT_TRUE(tex_.makeFromRgba(image.data(), 300, 200, 1024));
        // Pixel 0,0 maps to world kXMin, kYMax and pixel 299,199 to kXMax, kYMin, so pixel row 0
        // is the picture's top.
        tex_.setMapping(0, 0, 299, 199, kXMin, kYMax, kXMax, kYMin);
    }
    kv::GTexture tex_;
};

TEST_F(MappedPicture, TextureCoordinates) {
    struct Case {
        const char* name;
        double x, y, s, t;
    } cases[] = {
        {"north-west corner", kXMin, kYMax, 0.0, 1.0},
        {"south-east corner", kXMax, kYMin, 299.0 / 512, 1.0 - 199.0 / 256},
        {"centre", (kXMin + kXMax) / 2, (kYMin + kYMax) / 2, 149.5 / 512, 1.0 - 99.5 / 256},
    };
    for (const Case& c : cases) {
        double s = -1, t = -1;
        tex_.texCoord(c.x, c.y, &s, &t);
        EXPECT_NEAR(s, c.s, 1e-12) << c.name;
        EXPECT_NEAR(t, c.t, 1e-12) << c.name;
    }
    EXPECT_DOUBLE_EQ(tex_.extentX0(), kXMin);
    EXPECT_DOUBLE_EQ(tex_.extentX1(), kXMax);
    // extentY0 is the y of pixel row 0, the top, hence kYMax; extentYLast is kYMin.
    EXPECT_DOUBLE_EQ(tex_.extentY0(), kYMax);
    EXPECT_DOUBLE_EQ(tex_.extentYLast(), kYMin);
}

TEST_F(MappedPicture, Clip) {
    struct Case {
        const char* name;
        double xLo, yLo, xHi, yHi;
        bool hits;
        double wantXLo, wantYLo, wantXHi, wantYHi;
    } cases[] = {
        {"inside", 15, 25, 30, 45, true, 15, 25, 30, 45},
        {"covers the picture", 0, 0, 100, 100, true, kXMin, kYMin, kXMax, kYMax},
        {"overlaps the north-east", 35, 45, 60, 70, true, 35, 45, kXMax, kYMax},
        {"west of it", 0, 25, 9, 45, false, 0, 0, 0, 0},
        {"north of it", 15, 51, 30, 60, false, 0, 0, 0, 0},
        {"touches the east edge", 40, 25, 50, 45, true, 40, 25, 40, 45},
    };
    // The query rectangle is cut to the picture's world extent; touching the east edge still
    // counts as a hit with zero width, and on a miss the outputs keep their -7.
    for (const Case& c : cases) {
        double xLo = -7, yLo = -7, xHi = -7, yHi = -7;
        EXPECT_EQ(tex_.clip(c.xLo, c.yLo, c.xHi, c.yHi, &xLo, &yLo, &xHi, &yHi), c.hits) << c.name;
        if (!c.hits) {
            EXPECT_EQ(xLo, -7) << c.name << ": outputs untouched";
            continue;
        }
        EXPECT_DOUBLE_EQ(xLo, c.wantXLo) << c.name;
        EXPECT_DOUBLE_EQ(yLo, c.wantYLo) << c.name;
        EXPECT_DOUBLE_EQ(xHi, c.wantXHi) << c.name;
        EXPECT_DOUBLE_EQ(yHi, c.wantYHi) << c.name;
    }
}

TEST(TextureMapping, DegenerateRectanglesKeepFiniteScales) {
    kv::GTexture tex;  // no GL: the mapping is plain arithmetic
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        double X0, Y0, X1, Y1;
        double wantExtentY0;
    } cases[] = {
        {"one column", 0, 0, 0, 10, 0, 0, 0, 5, 0},
        {"one pixel", 3, 3, 3, 3, 1, 1, 1, 1, -2},
        {"flat world", 0, 0, 10, 10, 2, 2, 2, 2, 2},
    };
    for (const Case& c : cases) {
        // Zero-width pixel or world rectangles still give finite extents; each case is checked
        // against its expected extentY0.
        tex.setMapping(c.x0, c.y0, c.x1, c.y1, c.X0, c.Y0, c.X1, c.Y1);
        EXPECT_DOUBLE_EQ(tex.extentY0(), c.wantExtentY0) << c.name;
        EXPECT_TRUE(std::isfinite(tex.extentX1())) << c.name;
    }
}

// Drawn over a white quad, the texture shows its own colours (not their negative).
TEST_F(TextureGL, WhiteQuadShowsTheImageInItsOwnColours) {
    // Left half green, right half orange.
    const Rgba green = {20, 160, 40, 255}, orange = {230, 120, 10, 255};
    const std::vector<uint8_t> image = makeImage(8, 8, [&](int x, int) { return x < 4 ? green : orange; });
    kv::GTexture tex;
    ASSERT_TRUE(tex.makeFromRgba(image.data(), 8, 8, 1024));
    // The 8 x 8 image maps to the unit square with pixel row 0 at world y = 1.
    tex.setMapping(0, 0, 7, 7, 0, 1, 1, 0);

    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The unit square fills the whole 64 x 64 viewport.
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(tex.bind());
    glEnable(GL_TEXTURE_2D);
    // A white vertex colour leaves the texture's own colours under modulation.
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    tex.texturedVertex(0, 0, 0);
    tex.texturedVertex(1, 0, 0);
    tex.texturedVertex(1, 1, 0);
    tex.texturedVertex(0, 1, 0);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    const std::vector<uint8_t> frame = ctx_.readPixels();
    // Exact: each probe lies several texels away from the colour edge, so linear filtering
    // only mixes equal texels.
    auto at = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * 64 + x) * 4;
        return Rgba{frame[i], frame[i + 1], frame[i + 2], 255};
    };
    // Screen x 10 falls at about texel 1.3 of 8 and x 54 at about texel 6.8, both well away from
    // the edge at 4.
    EXPECT_EQ(at(10, 32), green);
    EXPECT_EQ(at(54, 32), orange);
}

TEST_F(TextureGL, DestroyingATextureNeverBoundMakesNoGLCall) {
    // A pending error survives only when nothing reads glGetError.
    glEnable(0x7FFF);
    { kv::GTexture unused; }
    // Creating and destroying a never-bound texture leaves the pending GL_INVALID_ENUM from
    // glEnable(0x7FFF) in place.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));

    GLuint name = 0;
    {
        kv::GTexture tex;
        // Binding an empty texture gives it a GL name, and its destructor deletes that name.
        ASSERT_TRUE(tex.bind());
        name = tex.name();
        EXPECT_TRUE(glIsTexture(name));
    }
    EXPECT_FALSE(glIsTexture(name)) << "a bound texture is deleted with its owner";
}

}  // namespace
