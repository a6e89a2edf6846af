// texture.cpp - GTexture: power-of-two sizing, whole and partial uploads, shrinking with
// gluScaleImage, and the world-to-texture mapping.
#include "images/texture.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "common/error.h"
#include "common/kvmath.h"
#include "glwindow/gl_check.h"
#include "images/pixel_mapping.h"

namespace kv {

namespace {

// Bytes per pixel of an 8-bit-per-component format; 0 for anything else.
int bytesPerPixel(GLenum format, GLenum type) {
    // Only 8-bit components have a size here. uploadPart sizes its shrink buffer from this value
    // and treats 0 as a format it refuses to shrink.
    if (type != GL_UNSIGNED_BYTE) return 0;
    switch (format) {
        case GL_RGBA:
        case GL_BGRA:
            return 4;
        case GL_RGB:
        case GL_BGR:
            return 3;
        case GL_LUMINANCE_ALPHA:
            return 2;
        case GL_LUMINANCE:
        case GL_ALPHA:
        case GL_RED:
            return 1;
        default:
            return 0;
    }
}

// Rows of any width are packed without padding while it lives; the previous alignment is
// put back for the code that follows.
class UnpackAlignmentOne {
public:
    // GL's default unpack alignment of 4 would misread rows whose byte length is not a multiple of
    // 4, such as 5 RGB pixels (15 bytes). So the previous alignment is saved and 1 is set for the
    // lifetime of this object.
    UnpackAlignmentOne() {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &saved_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~UnpackAlignmentOne() { glPixelStorei(GL_UNPACK_ALIGNMENT, saved_); }
    UnpackAlignmentOne(const UnpackAlignmentOne&) = delete;
    UnpackAlignmentOne& operator=(const UnpackAlignmentOne&) = delete;

private:
    GLint saved_ = 4;
};

// The fill for texels that the image does not cover, in RGBA order.
constexpr uint8_t kBackgroundTexel[4] = {0xFF, 0x80, 0x80, 0x80};

}  // namespace

GTexture::~GTexture() { release(); }

// Starts at 2 and doubles while the side is below the image side and doubling stays within the
// limit. For side 300 and limit 1024 this gives 512. With limit 256 it stops at 256, and
// uploadPart later shrinks the image. A limit below 2 gives 1.
int GTexture::chooseDimension(int imageSide, int limit) {
    if (limit < 2) return 1;
    int side = 2;
    while (side < imageSide && side <= limit / 2) side *= 2;
    return side;
}

// Resets stored_, so uploadPart refuses until upload() has created storage at the new size.
void GTexture::chooseSize(int imageWidth, int imageHeight, int limit) {
    if (limit <= 0) {
        GLint max = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
        limit = max > 0 ? max : 64;  // 64 is the least GL allows
    }
    width_ = textureWidth_ = chooseDimension(imageWidth, limit);
    height_ = textureHeight_ = chooseDimension(imageHeight, limit);
    stored_ = false;
}

// The name is generated lazily. After release() it is 0 again, so the next bind creates a new
// object.
bool GTexture::bind() {
    if (name_ == 0) {
        glGenTextures(1, &name_);
        KV_GL_CHECK("glGenTextures");
        if (name_ == 0) {
            setLastError("Texture: glGenTextures gave no name");
            return false;
        }
    }
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envMode);
    KV_GL_CHECK("glBindTexture");
    return true;
}

void GTexture::applyParameters() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envMode);
    KV_GL_CHECK("glTexParameteri");
}

// This is the only place that creates storage and sets the reciprocal texture sizes that texCoord
// uses. A mapping read before any upload therefore yields coordinates of 0.
bool GTexture::upload(const void* pixels, GLenum format, GLenum type) {
    if (textureWidth_ < 1 || textureHeight_ < 1) {
        setLastError("Texture: cannot upload: no size was chosen");
        return false;
    }
    if (!bind()) return false;
    applyParameters();
    {
        UnpackAlignmentOne alignment;
        glTexImage2D(GL_TEXTURE_2D, level, internalFormat, textureWidth_, textureHeight_, border, format,
                     type, pixels);
    }
    KV_GL_CHECK("glTexImage2D");
    width_ = textureWidth_;
    height_ = textureHeight_;
    imageScale_ = 1.0;
    invTextureWidth_ = 1.0 / textureWidth_;
    invTextureHeight_ = 1.0 / textureHeight_;
    stored_ = true;
    return true;
}

bool GTexture::uploadPart(const void* pixels, int xOffset, int imageWidth, int imageHeight, GLenum format,
                          GLenum type) {
    if (!stored_ || name_ == 0) {
        setLastError("Texture: cannot place an image: the texture has no storage yet");
        return false;
    }
    if (!pixels || imageWidth < 1 || imageHeight < 1 || xOffset < 0 || xOffset >= textureWidth_) {
        setLastError("Texture: cannot place an image of %d x %d at column %d", imageWidth, imageHeight,
                     xOffset);
        return false;
    }
    const int room = textureWidth_ - xOffset;
    // Rows arrive bottom row first, so offsetting by textureHeight_ - imageHeight puts the image's
    // top row at the texture's top. For example, a 100-row image in a 128-row texture fills rows
    // 28..127.
    if (room >= imageWidth && textureHeight_ >= imageHeight) {
        if (!bind()) return false;
        {
            UnpackAlignmentOne alignment;
            glTexSubImage2D(GL_TEXTURE_2D, level, xOffset, textureHeight_ - imageHeight, imageWidth,
                            imageHeight, format, type, pixels);
        }
        KV_GL_CHECK("glTexSubImage2D");
        imageScale_ = 1.0;
        width_ = imageWidth;
        height_ = imageHeight;
        return true;
    }

    const int pixelBytes = bytesPerPixel(format, type);
    if (pixelBytes == 0) {
        setLastError("Texture: cannot shrink an image of format 0x%x, type 0x%x", format, type);
        return false;
    }
    // The image is shrunk by one factor so it fits both the room right of xOffset and the texture
    // height. For example, 300 x 100 with room 128 and height 128 gives k = min(0.4267, 1.28), so
    // the image becomes 128 x 42.
    const double k = std::min(static_cast<double>(room) / imageWidth,
                              static_cast<double>(textureHeight_) / imageHeight);
    const int w = std::max(1, static_cast<int>(imageWidth * k));
    const int h = std::max(1, static_cast<int>(imageHeight * k));
    // w <= room and h <= texture height, so the buffer is at most one texture's worth.
    uint8_t* scaled = new (std::nothrow) uint8_t[static_cast<size_t>(w) * h * pixelBytes];
    if (!scaled) {
        setLastError("Texture: cannot shrink an image of %d x %d: out of memory", imageWidth, imageHeight);
        return false;
    }
    bool ok = false;
    {
        UnpackAlignmentOne alignment;
        // gluScaleImage writes its output using the pack settings. Pack alignment 1 makes that
        // output tightly packed to match the buffer and the unpack alignment 1 used by
        // glTexSubImage2D. The old value is restored right after.
        GLint packAlignment = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        const GLint scaledOk = gluScaleImage(format, imageWidth, imageHeight, type, pixels, w, h, type, scaled);
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
        // When bind() fails, it has already recorded its own reason, so no message is added here.
        if (scaledOk == 0 && bind()) {
            glTexSubImage2D(GL_TEXTURE_2D, level, xOffset, textureHeight_ - h, w, h, format, type, scaled);
            ok = true;
        } else if (scaledOk != 0) {
            setLastError("Texture: gluScaleImage failed: %s",
                         reinterpret_cast<const char*>(gluErrorString(static_cast<GLenum>(scaledOk))));
        }
    }
    KV_GL_CHECK("glTexSubImage2D");
    delete[] scaled;
    if (!ok) return false;
    // setMapping multiplies texel positions by this factor, so mappings given in original image
    // pixels land on the shrunk image.
    imageScale_ = k;
    width_ = w;
    height_ = h;
    return true;
}

// Fills a whole-texture RGBA buffer and sends it through upload(). That upload also creates the
// storage uploadPart requires.
bool GTexture::fillBackground() {
    const size_t texels = static_cast<size_t>(std::max(textureWidth_, 0)) * std::max(textureHeight_, 0);
    if (texels == 0) {
        setLastError("Texture: cannot fill: no size was chosen");
        return false;
    }
    uint8_t* pink = new (std::nothrow) uint8_t[texels * 4];
    if (!pink) {
        setLastError("Texture: cannot fill %d x %d: out of memory", textureWidth_, textureHeight_);
        return false;
    }
    for (size_t i = 0; i < texels; ++i) std::copy(kBackgroundTexel, kBackgroundTexel + 4, pink + 4 * i);
    const bool ok = upload(pink, GL_RGBA, GL_UNSIGNED_BYTE);
    delete[] pink;
    return ok;
}

bool GTexture::makeFromRgba(const uint8_t* rgbaBottomUp, int imageWidth, int imageHeight, int limit) {
    if (!rgbaBottomUp || imageWidth < 1 || imageHeight < 1) {
        setLastError("Texture: cannot make a texture of %d x %d%s", imageWidth, imageHeight,
                     rgbaBottomUp ? "" : " without pixels");
        return false;
    }
    chooseSize(imageWidth, imageHeight, limit);
    if (textureWidth_ == imageWidth && textureHeight_ == imageHeight)
        return upload(rgbaBottomUp, GL_RGBA, GL_UNSIGNED_BYTE);
    // The order matters: fillBackground must run first because uploadPart refuses a texture
    // without storage. An exact fit skips the fill and the copy.
    return fillBackground() && uploadPart(rgbaBottomUp, 0, imageWidth, imageHeight, GL_RGBA, GL_UNSIGNED_BYTE);
}

// The corners are scaled by imageScale_ and truncated to whole texels. The extents use width_ and
// height_, the covered part, so set the mapping after placing the image.
void GTexture::setMapping(int x0, int y0, int x1, int y1, double X0, double Y0, double X1, double Y1) {
    x0_ = static_cast<int>(x0 * imageScale_);
    y0_ = static_cast<int>(y0 * imageScale_);
    x1_ = static_cast<int>(x1 * imageScale_);
    y1_ = static_cast<int>(y1 * imageScale_);
    X0_ = X0;
    Y0_ = Y0;
    X1_ = X1;
    Y1_ = Y1;
    const MappingScales scales = mappingScales(x0_, y0_, x1_, y1_, X0, Y0, X1, Y1);
    sx_ = scales.sx;
    sy_ = scales.sy;
    invSx_ = safeDiv(1.0, sx_);
    invSy_ = safeDiv(1.0, sy_);
    extentX0_ = (0 - x0_) * sx_ + X0_;
    extentY0_ = (0 - y0_) * sy_ + Y0_;
    extentX1_ = (width_ - 1 - x0_) * sx_ + X0_;
    extentYLast_ = (height_ - 1 - y0_) * sy_ + Y0_;
}

// Inverts the mapping: world to texel column and row from the top, then divided by the texture
// size. t is flipped because GL counts t from the bottom row. With image rows 0..100 mapped to Y
// 1..0 in a 128-row texture, y = 0 gives row 100 and t = 1 - 100/128 = 0.219. That is the image's
// bottom edge.
void GTexture::texCoord(double x, double y, double* s, double* t) const {
    *s = ((x - X0_) * invSx_ + x0_) * invTextureWidth_;
    *t = 1.0 - ((y - Y0_) * invSy_ + y0_) * invTextureHeight_;
}

void GTexture::texturedVertex(double x, double y, double z) const {
    double s = 0, t = 0;
    texCoord(x, y, &s, &t);
    glTexCoord2d(s, t);
    glVertex3d(x, y, z);
}

bool GTexture::clip(double xLo, double yLo, double xHi, double yHi, double* outXLo, double* outYLo,
                    double* outXHi, double* outYHi) const {
    // Taking min and max accepts extents in either direction, such as Y decreasing as rows go
    // down.
    const double exLo = std::min(extentX0_, extentX1_), exHi = std::max(extentX0_, extentX1_);
    const double eyLo = std::min(extentY0_, extentYLast_), eyHi = std::max(extentY0_, extentYLast_);
    if (xHi < exLo || xLo > exHi || yHi < eyLo || yLo > eyHi) return false;
    *outXLo = std::max(xLo, exLo);
    *outXHi = std::min(xHi, exHi);
    *outYLo = std::max(yLo, eyLo);
    *outYHi = std::min(yHi, eyHi);
    return true;
}

// Does nothing without a name. Clearing stored_ means a new upload() is needed before uploadPart.
void GTexture::release() {
    if (name_ == 0) return;
    glDeleteTextures(1, &name_);
    KV_GL_CHECK("glDeleteTextures");
    name_ = 0;
    stored_ = false;
}

}  // namespace kv
