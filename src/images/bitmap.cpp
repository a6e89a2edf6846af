// bitmap.cpp - GBitmap over the packed DIB code, and its palette.
#include "images/bitmap.h"

#include <cmath>
#include <new>

#include "common/error.h"
#include "images/picture_reader.h"
#include "images/pixel_mapping.h"

namespace kv {

bool Palette::entry(int index, uint8_t* red, uint8_t* green, uint8_t* blue) const {
    if (index < 0 || index >= count_ || !red || !green || !blue) return false;
    *red = entries_[index].red;
    *green = entries_[index].green;
    *blue = entries_[index].blue;
    return true;
}

bool Palette::replace(const PaletteEntry* entries, int count) {
    if (!entries || count < 1 || count > kMaxEntries) return false;
    for (int i = 0; i < count; ++i) entries_[i] = entries[i];
    count_ = count;
    return true;
}

// Releases first, so any DIB that is not valid leaves the bitmap empty. A negative flags value
// picks a default from the depth: an 8-bit DIB gets 0 and a 24-bit one gets 2.
bool GBitmap::adopt(PackedDib dib, int flags) {
    release();
    if (!dib.valid()) return false;
    dib_ = std::move(dib);
    const BITMAPINFOHEADER h = dib_.header();
    width_ = h.biWidth;
    height_ = h.biHeight;
    bitsPerPixel_ = h.biBitCount;
    stride_ = static_cast<int>(dib_.stride());
    bits_ = dib_.bits();
    flags_ = flags < 0 ? (bitsPerPixel_ <= 8 ? 0 : 2) : flags;
    return true;
}

bool GBitmap::create(int width, int height, int bits, int flags) {
    return adopt(createBlankDib(width, height, bits), flags);
}

// finishLoad always returns true, so the result rests on adopt alone. The -1 lets the depth choose
// the flags until a palette sets them to 3.
bool GBitmap::load(const char* path) { return adopt(readPictureFile(path), -1) && finishLoad(); }

bool GBitmap::loadFromMemory(const uint8_t* bytes, size_t size) {
    return adopt(parsePicture(bytes, size), -1) && finishLoad();
}

bool GBitmap::finishLoad() {
    // The file's colour table becomes the palette, as stored: a two-colour picture keeps its
    // two colours.
    const BITMAPINFOHEADER h = dib_.header();
    // Under BI_BITFIELDS the table holds channel masks rather than colours, so no palette is
    // built. Otherwise biClrUsed gives the number of stored entries.
    const int colors = h.biCompression == BI_BITFIELDS ? 0 : static_cast<int>(h.biClrUsed);
    if (colors > 0) {
        PaletteEntry entries[Palette::kMaxEntries];
        const uint8_t* table = dib_.colorTable();
        // Table entries are stored blue, green, red, reserved, so bytes 2, 1 and 0 become red,
        // green and blue, and the entry flags start at 0.
        for (int i = 0; i < colors; ++i) entries[i] = PaletteEntry{table[4 * i + 2], table[4 * i + 1], table[4 * i], 0};
        auto palette = std::unique_ptr<Palette>(new (std::nothrow) Palette);
        // When replace refuses the count, or the allocation fails, there is no palette and the
        // flags keep the value adopt gave them.
        if (palette && palette->replace(entries, colors)) {
            colorTableFromPalette(&dib_, palette->entries(), colors, DIB_PAL_COLORS);
            palette_ = std::move(palette);
            flags_ = 3;
        }
    }
    // The world y runs opposite to the pixel rows: pixel row 0 maps to world y = height, and row
    // height maps to 0.
    setMapping(0, 0, width_, height_, 0, height_, width_, 0);
    return true;
}

void GBitmap::release() {
    dib_ = PackedDib();
    palette_.reset();
    bits_ = nullptr;
    // The flags, the raster operation and the mapping are left as they were.
    width_ = height_ = bitsPerPixel_ = stride_ = 0;
}

void GBitmap::setMapping(int x0, int y0, int x1, int y1, double X0, double Y0, double X1, double Y1) {
    x0_ = x0;
    y0_ = y0;
    x1_ = x1;
    y1_ = y1;
    X0_ = X0;
    Y0_ = Y0;
    X1_ = X1;
    Y1_ = Y1;
    const MappingScales s = mappingScales(x0, y0, x1, y1, X0, Y0, X1, Y1);
    sx_ = s.sx;
    sy_ = s.sy;
    sxAbs_ = std::fabs(sx_);
    syAbs_ = std::fabs(sy_);
}

std::vector<uint8_t> GBitmap::rgba() const {
    std::vector<uint8_t> out;
    if (empty()) return out;
    const PaletteEntry* lookup = palette_ ? palette_->entries() : nullptr;
    // The palette's count travels with its entries. A failed decode clears the output, so an empty
    // result covers both an empty bitmap and a failure.
    if (!dibPixelsToRgba(dib_, lookup, palette_ ? palette_->count() : 0, false, &out)) out.clear();
    return out;
}

std::vector<Color> GBitmap::colours() const {
    const std::vector<uint8_t> px = rgba();
    std::vector<Color> out;
    if (px.empty()) return out;
    try {
        // rgba gives 4 bytes per pixel, so this makes one colour per pixel. The alpha byte is
        // dropped when packing.
        out.resize(px.size() / 4);
    } catch (const std::bad_alloc&) {
        setLastError("Bitmap: cannot list the colours: out of memory");
        return out;
    }
    for (size_t i = 0; i < out.size(); ++i) out[i] = packColor(px[4 * i], px[4 * i + 1], px[4 * i + 2]);
    return out;
}

}  // namespace kv
