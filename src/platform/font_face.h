// font_face.h - the library's fonts: a font record resolved to an installed face, glyphs of
// the 8-bit codes 0..255 (read as Windows-1252) as bitmaps or outlines, and metrics.
//
// Implemented in font_freetype.cpp (fontconfig picks the face, FreeType renders it) and
// font_codepage.cpp (the code page). What it does not do: kerning (text advances glyph by
// glyph, as the GL lists draw it), underline and strike-out, the record's width, escapement
// and orientation (the library's fonts leave them 0), and bitmap-only faces.
//
// Every FontFace has its own FreeType library and a lock, so faces may be opened, used and
// closed on any thread, and one face may be shared between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kvlib/kvlib.h"

namespace kv::platform {

// ---- code page ------------------------------------------------------------------------
// The Unicode character of a Windows-1252 byte: 0x80..0x9F are the code page's own
// characters (0x80 is U+20AC), the rest map to themselves. 0 for NUL and for the five
// undefined bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D.
uint32_t cp1252ToUnicode(uint8_t byte);

// At most maxLength bytes of a Windows-1252 string as UTF-8 (stops at NUL; undefined bytes
// are dropped). Null text gives "".
std::string cp1252ToUtf8(const char* text, size_t maxLength);

// ---- font records -------------------------------------------------------------------------
// The record every default font of the library starts from: the given height (LOGFONT
// meaning, see FontFace::open) and face, weight 400, character set 1, everything else 0.
// The face name is cut to 31 bytes.
KvLogFont makeLogFont(int32_t height, const char* faceName);

// Largest character height, in pixels, a record may ask for; larger ones are refused.
constexpr int kMaxFontPixels = 2048;

// ---- glyphs -----------------------------------------------------------------------------------
enum class GlyphRendering {
    Mono,  // 1 bit per pixel, no anti-aliasing: pixel-exact layout (GL bitmap text)
    Gray,  // 8-bit coverage, anti-aliased
};

// A rendered glyph. Pixels run left to right, rows top-down. Mono rows pack 8 pixels per
// byte, most significant bit first; Gray rows hold one coverage byte (0..255) per pixel.
struct GlyphBitmap {
    GlyphRendering rendering = GlyphRendering::Mono;
    int advance = 0;   // pen advance in pixels
    int bearingX = 0;  // the bitmap's left column, in pixels right of the pen
    int bearingY = 0;  // the bitmap's top row, in pixels above the baseline
    int width = 0;
    int rows = 0;
    int pitch = 0;     // bytes per row: (width + 7) / 8 for Mono, width for Gray
    std::vector<uint8_t> pixels;  // rows * pitch bytes

    // Coverage 0..255 of pixel (x, y), y counted from the top row; 0 outside the bitmap.
    int coverage(int x, int y) const;
};

// Font metrics in whole pixels. height = ascent + descent is the line's cell height.
struct FontMetrics {
    int emPixels = 0;  // the em size the face is rendered at
    int ascent = 0;    // above the baseline
    int descent = 0;   // below the baseline, positive
    int height = 0;
};

struct TextExtent {
    int width = 0;   // sum of the advances
    int height = 0;  // the font's cell height
};

// A glyph outline as closed polygons, curves flattened, in em units (1 = the em size),
// y up, origin at the pen on the baseline. Filled contours run counter-clockwise and holes
// clockwise whatever the font format, so extruded side walls can take their normals from
// the point order; a tessellator should still use the non-zero winding rule because
// contours of some fonts overlap.
struct OutlinePoint {
    float x = 0.0f;
    float y = 0.0f;
};

struct GlyphOutline {
    float advance = 0.0f;  // pen advance in em units
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;  // black box; all 0 when empty
    std::vector<std::vector<OutlinePoint>> contours;  // no point repeated at the end
};

// ---- font files ---------------------------------------------------------------------------
// The face fontconfig offers first for a family, weight and slant, with the synthesis it asks
// for: the face FontFace::open normally opens. For renderers that load the file themselves.
struct FontFileMatch {
    std::string file;
    int index = 0;
    bool embolden = false;
    bool transformed = false;           // an oblique or other matrix applies
    double matrix[4] = {1, 0, 0, 1};    // xx, xy, yx, yy
};
// False (reason in lastError()) when no scalable face is offered at all.
bool matchFontFile(const std::string& family, bool bold, bool italic, FontFileMatch* out);

// ---- faces ------------------------------------------------------------------------------------
class FontFace {
public:
    // Resolves the record with fontconfig and opens the face at the size it implies:
    //   face name: the family asked for ("Arial" finds Liberation Sans where installed),
    //     else the closest scalable face fontconfig offers;
    //   lfWeight >= 700: bold; lfItalic != 0: italic (synthesised when the family has no
    //     such face and fontconfig asks for it);
    //   lfHeight < 0: the em size is -lfHeight pixels; > 0: the cell (ascent + descent) is
    //     lfHeight pixels; 0: the em size is 16 pixels.
    // Null (reason in lastError()) when the height is beyond kMaxFontPixels or no scalable
    // face can be opened at all.
    static std::unique_ptr<FontFace> open(const KvLogFont& font);

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& family() const;  // "Liberation Sans"
    const std::string& style() const;   // "Bold Italic"
    const std::string& file() const;
    const FontMetrics& metrics() const;

    // Whether the byte has a glyph in this face (a space has one; an undefined byte has not).
    bool hasGlyph(uint8_t code) const;

    // Renders the byte's glyph. False with a cleared bitmap when it has none; false with a
    // reason in lastError() when FreeType fails. A glyph without ink (a space) succeeds with
    // width and rows 0 and its advance.
    bool renderGlyph(uint8_t code, GlyphRendering rendering, GlyphBitmap* out) const;

    // The byte's pen advance in pixels as renderGlyph reports it; 0 without a glyph.
    // Cached after the first call.
    int advance(uint8_t code, GlyphRendering rendering = GlyphRendering::Mono) const;

    // Width and height of a zero-terminated 8-bit string drawn glyph by glyph. Null and ""
    // give width 0 and the cell height.
    TextExtent textExtent(const char* text, GlyphRendering rendering = GlyphRendering::Mono) const;

    // The byte's outline, curves flattened so that no point of a curve is further than
    // `tolerance` em from its polygon (tolerance <= 0 takes 1/256 em). False with an empty
    // outline when the byte has no glyph; a glyph without ink gives no contours.
    bool glyphOutline(uint8_t code, float tolerance, GlyphOutline* out) const;

private:
    struct Impl;
    explicit FontFace(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kv::platform
