// gl_font.h - CGLFont: 3D text from a face's glyph outlines, one display list per 8-bit code
// (bytes above 127 read as Windows-1252), drawn at a point of the scene with its own scale
// and rotation, so labels turn and scale with the scene.
//
// Glyph units: one em is 1.0; each list draws its glyph with the pen at the origin, on the
// baseline, and ends with the translation of its advance along +X, so a string is one
// glCallLists. Format 0 fills the glyph, extrudes it along +Z by the extrusion depth and
// gives caps and side walls their normals, so the current lighting shades it; format 1 draws
// the outlines as line loops at z = 0.
//
// Every GL call expects the owner's context to be current. The lists belong to that context:
// the owner deletes them (deleteLists) with it current; the destructor touches no GL.
#pragma once

#include <array>

namespace kv {

// One glyph's metrics, in glyph units: black box, its upper-left corner from the pen, and
// the pen's move.
struct GlyphMetricsFloat {
    float blackBoxX = 0, blackBoxY = 0;
    float originX = 0, originY = 0;
    float cellIncX = 0, cellIncY = 0;
};

class CGLFont {
public:
    CGLFont() = default;
    virtual ~CGLFont() = default;
    CGLFont(const CGLFont&) = delete;
    CGLFont& operator=(const CGLFont&) = delete;

    // Deletes the old lists, then makes 256 new ones and their metrics from the face
    // (resolved as the text fonts are; null or "" takes the closest face there is). False
    // (reason in lastError()) when no lists can be had, the face cannot be opened or the
    // format is neither 0 nor 1; the old lists are gone in every case.
    bool build(const char* faceName);
    void deleteLists();

    // Draws the zero-terminated byte string with its pen starting at (x, y, z), after the
    // font's scale and its rotations about Z, then X, then Y, in the current colour and
    // material. Null text, or a font without lists, draws nothing.
    void draw(double x, double y, double z, const char* text) const;

    // Scene-unit extents: the sum of the advances times sx; the tallest black box times sy;
    // the extrusion times sx. All 0 while no lists exist; null text counts as empty.
    double width(const char* text) const;
    double height(const char* text) const;
    double depth() const;

    void setRotation(double aboutX, double aboutY, double aboutZ) {
        rotX = aboutX;
        rotY = aboutY;
        rotZ = aboutZ;
    }
    void setScale(double x, double y, double z) {
        scaleX = x;
        scaleY = y;
        scaleZ = z;
    }

    unsigned listBase() const { return base_; }
    bool built() const { return base_ != 0; }
    const GlyphMetricsFloat& metrics(unsigned char code) const { return metrics_[code]; }

    static constexpr int kListCount = 256;

    int format = 0;          // 0 filled and extruded, 1 outline lines; read by build
    double extrusion = 0.1;  // glyph depth along +Z, glyph units; read by build
    double scaleX = 1.0, scaleY = 1.0, scaleZ = 1.0;
    double rotX = 0.0, rotY = 0.0, rotZ = 0.0;  // degrees

private:
    unsigned base_ = 0;  // first of the 256 lists; 0 while none exist
    std::array<GlyphMetricsFloat, kListCount> metrics_{};
};

}  // namespace kv
