// bitmap.h - GBitmap: one packed DIB with its palette and a mapping between its pixel
// rectangle and a world rectangle; Palette, the palette value type; GBitmaps, a list of them.
//
// What it promises:
//  - A bitmap is either empty (no DIB, no pixels) or holds a valid packed DIB; every failed
//    create or load leaves it empty. Nothing throws.
//  - Pixel rows are stored bottom row first, as in any DIB; colours() and rgba() keep that order.
//  - colours() and rgba() decode every depth a DIB may have (1, 4, 8, 16, 24, 32 bits, with or
//    without a palette, BI_RGB or any bit-field masks): a picture never comes out black
//    because of its depth.
//  - Loading keeps the file's colour table as a palette (flags 3) and rewrites the DIB's table
//    to the indices 0..n-1, the palette's own form.
// What it does not: GDI bitmap handles (there are none on this platform); drawing (textures do).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/color.h"
#include "common/gtarray.h"
#include "glwindow/dib.h"

namespace kv {

// Up to 256 palette entries (red, green, blue, flags).
class Palette {
public:
    static constexpr int kMaxEntries = 256;

    // The colour of entry index; false (outputs untouched) outside 0..count()-1.
    bool entry(int index, uint8_t* red, uint8_t* green, uint8_t* blue) const;
    // Takes count entries; false (palette unchanged) for none or more than kMaxEntries.
    bool replace(const PaletteEntry* entries, int count);
    int count() const { return count_; }
    const PaletteEntry* entries() const { return entries_; }

private:
    PaletteEntry entries_[kMaxEntries] = {};
    int count_ = 0;
};

class GBitmap {
public:
    static constexpr uint32_t kSrcCopy = 0xCC0020;

    GBitmap() = default;
    // Loads a picture file (see load()); empty when it cannot.
    explicit GBitmap(const char* path) { load(path); }
    GBitmap(const GBitmap&) = delete;
    GBitmap& operator=(const GBitmap&) = delete;
    ~GBitmap() = default;

    bool contains(int x, int y) const { return x >= 0 && x < width_ && y >= 0 && y < height_; }
    // A blank DIB of the size and depth (zero pixels, the default table for 4 and 8 bits);
    // a negative flags value becomes 0 up to 8 bits and 2 above. False (and empty) for a bad
    // size or depth.
    bool create(int width, int height, int bits, int flags);
    // A BMP or PNG file (images/picture_reader.h); the mapping becomes pixels (0, 0)-(w, h)
    // onto world (0, h)-(w, 0). False (and empty) when the file is missing or not a picture.
    bool load(const char* path);
    // The same from bytes in memory.
    bool loadFromMemory(const uint8_t* bytes, size_t size);
    // Frees the DIB and the palette.
    void release();

    bool empty() const { return dib_.empty(); }
    int width() const { return width_; }
    int height() const { return height_; }
    int bitsPerPixel() const { return bitsPerPixel_; }
    int stride() const { return stride_; }
    int flags() const { return flags_; }
    uint32_t rasterOperation() const { return rop_; }
    // The bottom pixel row; null when empty.
    uint8_t* bits() { return bits_; }
    const uint8_t* bits() const { return bits_; }
    // Null when the bitmap has no palette.
    const Palette* palette() const { return palette_.get(); }
    const PackedDib& dib() const { return dib_; }

    // Pixel rectangle (x0, y0)-(x1, y1) onto world (X0, Y0)-(X1, Y1), and the scales.
    void setMapping(int x0, int y0, int x1, int y1, double X0, double Y0, double X1, double Y1);
    int mapX0() const { return x0_; }
    int mapY0() const { return y0_; }
    int mapX1() const { return x1_; }
    int mapY1() const { return y1_; }
    double worldX0() const { return X0_; }
    double worldY0() const { return Y0_; }
    double worldX1() const { return X1_; }
    double worldY1() const { return Y1_; }
    double scaleX() const { return sx_; }
    double scaleY() const { return sy_; }
    double scaleXMagnitude() const { return sxAbs_; }
    double scaleYMagnitude() const { return syAbs_; }

    // width x height packed colours (0x00BBGGRR), bottom row first; empty when the bitmap is
    // empty or the array cannot be had.
    std::vector<Color> colours() const;
    // width x height x 4 bytes (red, green, blue, 255), bottom row first; empty likewise.
    std::vector<uint8_t> rgba() const;

private:
    // Takes a DIB (released first; false and empty when it is not valid).
    bool adopt(PackedDib dib, int flags);
    // After a load: the colour table becomes the palette, and the default mapping.
    bool finishLoad();

    uint8_t* bits_ = nullptr;
    PackedDib dib_;
    std::unique_ptr<Palette> palette_;
    int bitsPerPixel_ = 0;
    int stride_ = 0;
    int flags_ = 0;
    uint32_t rop_ = kSrcCopy;
    int width_ = 0, height_ = 0;
    int x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
    double X0_ = 0, Y0_ = 0, X1_ = 0, Y1_ = 0;
    double sx_ = 1, sy_ = 1, sxAbs_ = 1, syAbs_ = 1;
};

using GBitmaps = GTArray<GBitmap>;

}  // namespace kv
