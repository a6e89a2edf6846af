// gl_bitmap_text.h - text that stands at a point of the 3D scene and always faces the viewer:
// one glBitmap display list per 8-bit code (bytes above 127 read as Windows-1252), built from
// the text font, drawn at the projected point in the current colour.
//
// Every call expects the owner's GL context to be current. The lists belong to that context:
// the owner deletes them (deleteFontLists) with it current before the font goes away; the
// destructor touches no GL.
#pragma once

#include <cstdint>

#include "kvlib/kvlib.h"

namespace kv {

class GLBitmapFont {
public:
    // Text font: height 18, weight 400, character set 1, face "Arial", the rest 0.
    GLBitmapFont();

    // Deletes the old lists, allocates 256 list names on the first build (later builds
    // reuse them), and compiles in each list the glyph of its code: the bitmap placed at
    // its bearing from the raster position, which then moves on by the glyph's advance.
    // A code without a glyph gets an empty list. False (reason in lastError()) when no list
    // names can be had, or when the font cannot be opened, in which case every list is
    // left allocated but empty.
    bool buildFontLists();

    // Sets the raster position to (x, y, z) and draws the zero-terminated string there,
    // left-aligned on its baseline, in the colour current at this call. Null draws nothing
    // and leaves the raster position; without built lists only the raster position is set.
    // The GL list base is restored afterwards.
    void drawText(double x, double y, double z, const char* text) const;

    // Deletes the lists; the list base keeps its value, so a later build reuses the names.
    void deleteFontLists();

    int32_t listBase() const { return listBase_; }
    int32_t listOffset() const { return listOffset_; }
    int32_t firstCharacterCode() const { return firstCharacterCode_; }
    int32_t listCount() const { return listCount_; }
    const KvLogFont& textFont() const { return textFont_; }
    // Takes effect at the next build.
    void setTextFont(const KvLogFont& font) { textFont_ = font; }

private:
    // Whether any of the lists' names now holds a list (another owner's, after a delete).
    bool namesInUse() const;

    int32_t listBase_ = -1;  // first list name; -1 while none is allocated
    int32_t listOffset_ = 0;  // list base minus the first character code, for glListBase
    int32_t firstCharacterCode_ = 0;
    int32_t listCount_ = 256;
    bool listsDefined_ = false;  // built and not deleted since
    KvLogFont textFont_;
};

}  // namespace kv
