// texture.h - GTexture: one OpenGL 2D texture that holds an image of any size in a
// power-of-two texture, and the mapping from a world rectangle to its texture coordinates.
//
// What it promises:
//  - The texture's sides are powers of two: the smallest one >= max(image side, 2), capped at
//    the largest one <= the limit (GL_MAX_TEXTURE_SIZE when no limit is given).
//  - An image that fits is uploaded without copying. A smaller image sits in the top rows of
//    a texture filled with half-transparent pink (255, 128, 128, 128), its bottom row at
//    texture row (texture height - image height); a larger one is first shrunk by
//    k = min(texture width / w, texture height / h) with gluScaleImage.
//  - Image rows are given bottom row first, as GL reads them.
//  - Construction, chooseDimension() and the mapping queries make no GL call; destroying a
//    texture that was never bound makes none either. Every other call needs the GL context
//    that owns the texture current on the calling thread, and so does destroying a bound one.
//  - bind() also sets the texture environment mode: it belongs to the texture unit, not to
//    the texture object, so a texture that set it only at upload would lose it to the next.
//  - A buffer that cannot be allocated skips that upload; the texture stays as it was and the
//    call returns false. Nothing throws.
// What it does not do: mipmaps, more than one texture unit, formats other than 8-bit
// components.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace kv {

class GTexture {
public:
    GTexture() = default;
    virtual ~GTexture();
    GTexture(const GTexture&) = delete;
    GTexture& operator=(const GTexture&) = delete;

    // Upload parameters; change them before the upload they should apply to.
    int internalFormat = GL_RGBA;
    int level = 0;
    int border = 0;
    int wrapS = GL_CLAMP;
    int wrapT = GL_CLAMP;
    int magFilter = GL_LINEAR;
    int minFilter = GL_LINEAR;
    // GL_MODULATE over a white quad shows the image in its own colours. (GL_BLEND with the
    // default black environment colour would show its colour negative.)
    float envMode = static_cast<float>(GL_MODULATE);

    // One side of the texture for an image side: see the header note. limit must be > 0.
    static int chooseDimension(int imageSide, int limit);
    // Sets the texture size for an image; a limit <= 0 asks GL for GL_MAX_TEXTURE_SIZE.
    void chooseSize(int imageWidth, int imageHeight, int limit);

    // Creates the texture object on first use (false when GL gives no name), binds it and
    // sets the environment mode.
    bool bind();
    // Wrap, filters and environment mode of the bound texture.
    void applyParameters();
    // The whole texture at the chosen size (pixels may be null: storage only). Image scale 1.
    bool upload(const void* pixels, GLenum format, GLenum type);
    // An image of w x h in the top rows of the uploaded texture at column xOffset, shrunk first
    // when it does not fit. False for a missing texture, bad sizes or an unknown format.
    bool uploadPart(const void* pixels, int xOffset, int imageWidth, int imageHeight, GLenum format,
                    GLenum type);
    // The whole texture in half-transparent pink.
    bool fillBackground();
    // The whole recipe for w x h RGBA bytes, bottom row first: size, then a whole upload when
    // the image fills the texture, else the background and the image in the top rows.
    bool makeFromRgba(const uint8_t* rgbaBottomUp, int imageWidth, int imageHeight, int limit);

    // Texel rectangle (x0, y0)-(x1, y1) of the image, counted from its top-left pixel and
    // multiplied by the image scale, onto the world rectangle (X0, Y0)-(X1, Y1).
    void setMapping(int x0, int y0, int x1, int y1, double X0, double Y0, double X1, double Y1);
    // Texture coordinates (s, t) of a world position.
    void texCoord(double x, double y, double* s, double* t) const;
    // glTexCoord2d of the position, then glVertex3d.
    void texturedVertex(double x, double y, double z) const;
    // The part of [xLo, xHi] x [yLo, yHi] that the image covers; false (outputs untouched)
    // when the rectangle misses the image in either direction.
    bool clip(double xLo, double yLo, double xHi, double yHi, double* outXLo, double* outYLo,
              double* outXHi, double* outYHi) const;

    // Deletes the texture object (context current); a later bind() makes a new one.
    void release();

    GLuint name() const { return name_; }
    // The part of the texture that holds the image (the texture size until an image is placed).
    int width() const { return width_; }
    int height() const { return height_; }
    int textureWidth() const { return textureWidth_; }
    int textureHeight() const { return textureHeight_; }
    // 1, or the factor by which the image was shrunk to fit.
    double imageScale() const { return imageScale_; }
    // World rectangle covered by the image: X at texel column 0 and at the last column, Y at
    // the last texel row and at row 0.
    double extentX0() const { return extentX0_; }
    double extentX1() const { return extentX1_; }
    double extentYLast() const { return extentYLast_; }
    double extentY0() const { return extentY0_; }

private:
    GLuint name_ = 0;
    int width_ = 0, height_ = 0;
    int textureWidth_ = 0, textureHeight_ = 0;
    bool stored_ = false;  // storage of the texture size exists
    int x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
    double X0_ = 0, Y0_ = 0, X1_ = 0, Y1_ = 0;
    double sx_ = 1, invSx_ = 1, sy_ = 1, invSy_ = 1;
    double invTextureWidth_ = 0, invTextureHeight_ = 0;
    double extentX0_ = 0, extentYLast_ = 0, extentX1_ = 0, extentY0_ = 0;
    double imageScale_ = 1.0;
};

}  // namespace kv
