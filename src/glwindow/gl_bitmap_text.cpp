// gl_bitmap_text.cpp - GLBitmapFont: glyph bitmaps of the font layer compiled into display
// lists, as 256 glBitmap calls that each move the raster position by the glyph's advance.
#include "glwindow/gl_bitmap_text.h"

#include <GL/gl.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "common/error.h"
#include "platform/font_face.h"

namespace kv {

namespace {

// NOTE: Mesa compiles glBitmap with a null image into a list that does not move the raster
// position, so glyphs without ink (the space) get a pointer to nothing instead.
const GLubyte kNoBits[1] = {0};

// Compiles one glyph into the open list. Anti-aliasing is off so that glyphs land on whole
// pixels; glBitmap wants the rows bottom-up, FreeType gives them top-down.
void compileGlyph(const platform::FontFace& face, uint8_t code) {
    platform::GlyphBitmap glyph;
    if (!face.renderGlyph(code, platform::GlyphRendering::Mono, &glyph)) return;
    std::vector<uint8_t> bottomUp(glyph.pixels.size());
    const size_t pitch = static_cast<size_t>(glyph.pitch);
    for (int y = 0; y < glyph.rows; ++y)
        std::memcpy(bottomUp.data() + pitch * static_cast<size_t>(glyph.rows - 1 - y),
                    glyph.pixels.data() + pitch * static_cast<size_t>(y), pitch);
    // The origin is given from the bitmap's lower-left corner: the bitmap starts bearingX
    // right of the pen and its bottom row lies (rows - bearingY) below the baseline.
    glBitmap(glyph.width, glyph.rows, static_cast<GLfloat>(-glyph.bearingX),
             static_cast<GLfloat>(glyph.rows - glyph.bearingY), static_cast<GLfloat>(glyph.advance), 0.0f,
             bottomUp.empty() ? kNoBits : bottomUp.data());
}

}  // namespace

GLBitmapFont::GLBitmapFont() : textFont_(platform::makeLogFont(18, "Arial")) {}

bool GLBitmapFont::namesInUse() const {
    for (int32_t i = 0; i < listCount_; ++i)
        if (glIsList(static_cast<GLuint>(listBase_ + i))) return true;
    return false;
}

bool GLBitmapFont::buildFontLists() {
    deleteFontLists();
    // NOTE: deleted names are free for anyone's glGenLists; if another owner took them
    // since a delete, rebuilding on them would overwrite its lists, so take a new block.
    if (listBase_ >= 0 && namesInUse()) listBase_ = -1;
    if (listBase_ < 0) {
        const GLuint base = glGenLists(listCount_);
        if (base == 0 || base > static_cast<GLuint>(INT32_MAX - listCount_)) {
            if (base != 0) glDeleteLists(base, listCount_);
            setLastError("GL text: cannot allocate %d display lists", listCount_);
            return false;
        }
        listBase_ = static_cast<int32_t>(base);
    }
    listOffset_ = listBase_ - firstCharacterCode_;

    const std::unique_ptr<platform::FontFace> face = platform::FontFace::open(textFont_);

    // Pixel unpacking while the bitmaps are compiled: tightly packed rows, most significant
    // bit first. Saved and restored with the client pixel-store state.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    for (int32_t i = 0; i < listCount_; ++i) {
        glNewList(static_cast<GLuint>(listBase_ + i), GL_COMPILE);
        const int32_t code = firstCharacterCode_ + i;
        if (face && code >= 0 && code <= 255) compileGlyph(*face, static_cast<uint8_t>(code));
        glEndList();
    }
    glPopClientAttrib();
    listsDefined_ = true;
    return face != nullptr;  // lastError() says why the font failed
}

void GLBitmapFont::drawText(double x, double y, double z, const char* text) const {
    if (!text) return;
    glRasterPos3d(x, y, z);
    // Without our lists the names could hold another owner's lists (or none at all).
    if (!listsDefined_) return;
    const size_t length = std::strlen(text);
    if (length == 0) return;
    GLint savedBase = 0;
    glGetIntegerv(GL_LIST_BASE, &savedBase);
    glListBase(static_cast<GLuint>(listOffset_));
    glCallLists(static_cast<GLsizei>(length > INT_MAX ? INT_MAX : length), GL_UNSIGNED_BYTE, text);
    glListBase(static_cast<GLuint>(savedBase));
    glFinish();
}

void GLBitmapFont::deleteFontLists() {
    if (listsDefined_ && listBase_ >= 0 && glIsList(static_cast<GLuint>(listBase_)))
        glDeleteLists(static_cast<GLuint>(listBase_), listCount_);
    listsDefined_ = false;
}

}  // namespace kv
