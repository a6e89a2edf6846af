// dib.cpp - packed DIB sizes, blank DIBs, palettes, RGBA conversion and the checked BMP reader.
#include "glwindow/dib.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "common/error.h"

namespace kv {

namespace {

// The size of the info header that every DIB built here starts with; the size of the standard
// header type.
constexpr int64_t kInfoHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr int64_t kMaskBytes = 12;  // three 32-bit masks of a BI_BITFIELDS DIB

// Reads a 32-bit field through memcpy, so a field at any byte offset of the input can be read
// without an aligned pointer; the value keeps the host's byte order.
uint32_t loadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint16_t loadU16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Writes a 16-bit value through memcpy; used for the index entries a DIB_PAL_COLORS table holds.
void storeU16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// Bits 0..7 go to the quad's first field (blue), bits 8..15 to green and bits 16..23 to red, with
// the reserved byte 0: 0x123456 gives blue 0x56, green 0x34, red 0x12.
RGBQUAD quadFromRgb(uint32_t rrggbb) {
    return RGBQUAD{static_cast<uint8_t>(rrggbb), static_cast<uint8_t>(rrggbb >> 8),
                   static_cast<uint8_t>(rrggbb >> 16), 0};
}

// Both sides are bounded before the product is taken, and the product is taken in 64 bits.
bool sizeIsAllowed(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxDibSide && height <= kMaxDibSide &&
           width * height <= kMaxDibPixels;
}

// Shared by both blank-DIB makers; tableRoom is the number of table entries allocated.
PackedDib makeBlankDib(int width, int height, int bits, int64_t tableRoom) {
    // Bit count and size are checked first, so the image size below cannot overflow and the
    // allocation is bounded.
    if (!isDibBitCount(bits)) {
        setLastError("DIB: cannot create: bit count %d is not 1, 4, 8, 16, 24 or 32", bits);
        return {};
    }
    if (!sizeIsAllowed(width, height)) {
        setLastError("DIB: cannot create: size %d x %d is outside 1..%lld per side or %lld pixels",
                     width, height, static_cast<long long>(kMaxDibSide),
                     static_cast<long long>(kMaxDibPixels));
        return {};
    }
    const int64_t image = dibImageSize(width, height, bits);
    // The buffer is zero-filled, so pixels start as index 0 or black, and any table entry not
    // written below stays zero.
    PackedDib dib = PackedDib::allocate(static_cast<size_t>(kInfoHeaderSize + 4 * tableRoom + image));
    // An allocation failure returns the empty DIB, with the reason already set by allocate.
    if (!dib) return dib;

    // Only 4- and 8-bit DIBs record a colour count; for 1 bit, biClrUsed stays 0 and dibColors
    // derives 2 entries from the bit count.
    const uint32_t colors = bits == 4 ? 16 : bits == 8 ? 256 : 0;
    BITMAPINFOHEADER h{};
    h.biSize = kInfoHeaderSize;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<uint16_t>(bits);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<uint32_t>(image);
    h.biClrUsed = colors;
    dib.setHeader(h);
    for (uint32_t i = 0; i < colors; ++i) {
        // An 8-bit table repeats the 16 default colours: entry 17 gets the colour of entry 1.
        const RGBQUAD q = quadFromRgb(kDefaultColorTable[i % 16]);
        std::memcpy(dib.data() + kInfoHeaderSize + 4 * i, &q, 4);
    }
    return dib;
}

// Converts one channel of a 16- or 32-bit pixel to 8 bits: narrower channels are left-aligned,
// wider ones keep their top 8 bits.
struct ChannelMask {
    uint32_t mask = 0;
    int shift = 0;
    int width = 0;

    // A zero mask leaves width 0, so the channel always reads 0.
    explicit ChannelMask(uint32_t m) : mask(m) {
        if (m == 0) return;
        // shift is the position of the lowest set bit and width the span up to the highest one:
        // 0x7C00 gives shift 10 and width 5.
        shift = std::countr_zero(m);
        width = 32 - std::countl_zero(m >> shift);
    }
    uint8_t operator()(uint32_t pixel) const {
        if (width == 0) return 0;
        const uint32_t v = (pixel & mask) >> shift;
        // With mask 0x7C00, pixel 0x7FFF gives v = 31, which is shifted left by 3 to 248; a 12-bit
        // channel drops its low 4 bits.
        return static_cast<uint8_t>(width >= 8 ? v >> (width - 8) : v << (8 - width));
    }
};

// Expands BI_RLE8 (bits 8) or BI_RLE4 (bits 4) data into zero-filled bottom-up rows. Every run,
// delta and literal is checked against the row, the picture and the data before it is used;
// data that ends before the end-of-picture mark is refused as truncated. Each step consumes at
// least two bytes, so the loop ends.
bool decodeRle(const uint8_t* src, int64_t size, int bits, int64_t width, int64_t height, int64_t rowSize,
               uint8_t* rows) {
    // For 4 bits, an even x fills the high nibble of the byte x/2 and an odd x the low nibble; the
    // other nibble is kept.
    auto put = [&](int64_t x, int64_t y, unsigned index) {
        uint8_t* row = rows + y * rowSize;
        if (bits == 8) {
            row[x] = static_cast<uint8_t>(index);
        } else {
            uint8_t& b = row[x / 2];
            b = (x % 2 == 0) ? static_cast<uint8_t>((b & 0x0F) | (index << 4))
                             : static_cast<uint8_t>((b & 0xF0) | (index & 0x0F));
        }
    };
    int64_t x = 0, y = 0, i = 0;
    for (;;) {
        if (size - i < 2) {
            setLastError("BMP: run-length data ends without its end-of-picture mark");
            return false;
        }
        // count is the first byte and value the second: a non-zero count is a run; a zero count
        // makes value an escape (0 end of line, 1 end of picture, 2 delta, 3 or more literal).
        const unsigned count = src[i], value = src[i + 1];
        i += 2;
        if (count > 0) {  // a run of one index (RLE8) or of two alternating nibbles (RLE4)
            // The run must fit inside the current row: x + count may reach width but not pass it.
            if (y >= height || x + count > width) {
                setLastError("BMP: run of %u pixels at (%lld, %lld) runs past the row or the picture", count,
                             static_cast<long long>(x), static_cast<long long>(y));
                return false;
            }
            for (unsigned k = 0; k < count; ++k)
                put(x + k, y, bits == 8 ? value : (k % 2 == 0 ? value >> 4 : value & 0x0F));
            x += count;
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            // y may reach height, one past the last row; any later run or literal there is refused
            // by its own y >= height check.
            if (++y > height) {
                setLastError("BMP: run-length data has more rows than the picture's %lld",
                             static_cast<long long>(height));
                return false;
            }
        } else if (value == 1) {  // end of picture
            return true;
        } else if (value == 2) {  // delta: skip right and up
            if (size - i < 2) {
                setLastError("BMP: run-length delta truncated");
                return false;
            }
            // The delta bytes are added to the position as they stand; landing exactly on width or
            // height is allowed, but any pixel written there is refused later.
            x += src[i];
            y += src[i + 1];
            i += 2;
            if (x > width || y > height) {
                setLastError("BMP: run-length delta to (%lld, %lld) leaves the picture", static_cast<long long>(x),
                             static_cast<long long>(y));
                return false;
            }
        } else {  // literal pixels, padded to a 16-bit boundary
            // An RLE4 literal packs two pixels per byte, so 5 pixels take 3 bytes.
            const int64_t dataBytes = bits == 8 ? value : (value + 1) / 2;
            if (y >= height || x + value > width) {
                setLastError("BMP: %u literal pixels at (%lld, %lld) run past the row or the picture", value,
                             static_cast<long long>(x), static_cast<long long>(y));
                return false;
            }
            if (size - i < dataBytes) {
                setLastError("BMP: run-length literal of %u pixels truncated", value);
                return false;
            }
            for (unsigned k = 0; k < value; ++k)
                put(x + k, y, bits == 8 ? src[i + k] : (k % 2 == 0 ? src[i + k / 2] >> 4 : src[i + k / 2] & 0x0F));
            x += value;
            // The step is rounded up to an even byte count: an RLE8 literal of 3 pixels consumes 4
            // bytes. If that passes the end of the data, the next check reports it as truncated.
            i += dataBytes + (dataBytes & 1);
        }
    }
}

}  // namespace

// biClrUsed, when non-zero, wins; otherwise 1 to 8 bits give 2^bits entries (4 bits gives 16), and
// deeper pixels give 0.
int64_t dibColors(const BITMAPINFOHEADER& header) {
    if (header.biClrUsed != 0) return header.biClrUsed;
    if (header.biBitCount >= 1 && header.biBitCount <= 8) return int64_t{1} << header.biBitCount;
    return 0;
}

// Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 120 bits, rounded up to 128,
// giving 16 bytes. Bad arguments give 0.
int64_t dibRowSize(int width, int bits) {
    if (width < 0 || bits < 1 || bits > 32) return 0;
    return ((int64_t{width} * bits + 31) / 32) * 4;
}

int64_t dibHeaderAndTableSize(int bits) {
    if (bits < 1 || bits > 32) return 0;
    // Every count up to 15 bits is given a full table of 2^bits quads: 8 bits gives 1024 table
    // bytes after the header; deeper counts give the header alone.
    return bits <= 15 ? kInfoHeaderSize + 4 * (int64_t{1} << bits) : kInfoHeaderSize;
}

int64_t dibImageSize(int width, int height, int bits) {
    int64_t size = 0;
    // A negative height marks a top-down DIB; its absolute value is the row count.
    const int64_t rows = height < 0 ? -int64_t{height} : height;
    // -1 on a 64-bit overflow; callers must check for it before using the size.
    return __builtin_mul_overflow(dibRowSize(width, bits), rows, &size) ? -1 : size;
}

int64_t dibSize(int width, int height, int bits) {
    const int64_t image = dibImageSize(width, height, bits);
    // The -1 of an overflow is passed on instead of being added to.
    return image < 0 ? -1 : dibHeaderAndTableSize(bits) + image;
}

int64_t dibBitsOffset(const BITMAPINFOHEADER& header) {
    // A BI_BITFIELDS DIB holds its three masks, not a colour table, between header and pixels.
    return int64_t{header.biSize} +
           (header.biCompression == BI_BITFIELDS ? kMaskBytes : 4 * dibColors(header));
}

bool isDibBitCount(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Returns a zero-filled buffer of the given size, or an empty DIB with the reason in lastError
// when the vector cannot grow that far.
PackedDib PackedDib::allocate(size_t bytes) {
    PackedDib dib;
    try {
        dib.bytes_.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        setLastError("DIB: cannot allocate %zu bytes: out of memory", bytes);
    } catch (const std::length_error&) {
        setLastError("DIB: cannot allocate %zu bytes: too large", bytes);
    }
    return dib;
}

BITMAPINFOHEADER PackedDib::header() const {
    BITMAPINFOHEADER h{};
    // A buffer too short for a header yields an all-zero header, which valid() then refuses.
    if (bytes_.size() >= sizeof h) std::memcpy(&h, bytes_.data(), sizeof h);
    return h;
}

void PackedDib::setHeader(const BITMAPINFOHEADER& header) {
    if (bytes_.size() >= sizeof header) std::memcpy(bytes_.data(), &header, sizeof header);
}

// Accepts only what this file produces: a 40-byte header, a supported bit count and size, BI_RGB
// or 16/32-bit BI_BITFIELDS, at most 256 colours, and a buffer long enough for the table and every
// pixel row. The accessors below rely on this.
bool PackedDib::valid() const {
    const BITMAPINFOHEADER h = header();
    if (bytes_.size() < sizeof h || h.biSize != kInfoHeaderSize) return false;
    if (!isDibBitCount(h.biBitCount) || !sizeIsAllowed(h.biWidth, h.biHeight)) return false;
    if (h.biCompression != BI_RGB &&
        !(h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)))
        return false;
    if (dibColors(h) > 256) return false;
    return dibBitsOffset(h) + dibImageSize(h.biWidth, h.biHeight, h.biBitCount) <=
           static_cast<int64_t>(bytes_.size());
}

// Each accessor revalidates the whole header, so a DIB whose header was changed afterwards returns
// null instead of a pointer past its data.
uint8_t* PackedDib::colorTable() { return valid() ? bytes_.data() + kInfoHeaderSize : nullptr; }

const uint8_t* PackedDib::colorTable() const {
    return valid() ? bytes_.data() + kInfoHeaderSize : nullptr;
}

// The pixels start after the header and the masks or the colour table, as dibBitsOffset finds
// them.
uint8_t* PackedDib::bits() { return valid() ? bytes_.data() + dibBitsOffset(header()) : nullptr; }

const uint8_t* PackedDib::bits() const {
    return valid() ? bytes_.data() + dibBitsOffset(header()) : nullptr;
}

PackedDib createBlankDib(int width, int height, int bits) {
    // Room for 2^bits table entries up to 15 bits and none beyond: bits 4 allocates 16 quads.
    return makeBlankDib(width, height, bits, (dibHeaderAndTableSize(bits) - kInfoHeaderSize) / 4);
}

PackedDib createBlankDibFullTable(int width, int height, int bits) {
    // Always allocates room for 256 entries, whatever the bit count; the header still records the
    // count makeBlankDib sets.
    return makeBlankDib(width, height, bits, 256);
}

PackedDib copyDib(const PackedDib& dib) {
    if (dib.empty()) {
        setLastError("DIB: cannot copy: the DIB is empty");
        return {};
    }
    // The copy holds the source bytes unchanged; on a failed allocation it is empty and lastError
    // holds the reason.
    PackedDib copy = PackedDib::allocate(dib.size());
    if (copy) std::memcpy(copy.data(), dib.data(), dib.size());
    return copy;
}

// Turns the bytes of a BMP into a packed bottom-up DIB with a 40-byte info header. File and info
// headers are checked against the data length before any field is read. Core headers and larger
// info headers are accepted. Run-length pictures are decoded, top-down ones are flipped, and core
// colour tables are widened to 4-byte quads.
PackedDib parseBmp(const uint8_t* bytes, size_t size) {
    if (!bytes) {
        setLastError("BMP: no data");
        return {};
    }
    const int64_t fileSize = static_cast<int64_t>(size);

    // File header, or none: then the bytes start with the info header.
    int64_t infoAt = 0;
    int64_t offBits = 0;
    // Without the file-header signature, the bytes are taken as a bare info header with no pixel
    // offset.
    if (fileSize >= 2 && loadU16(bytes) == kBmpSignature) {
        // 14 bytes of file header plus the 4-byte size field of the info header must be present.
        if (fileSize < 14 + 4) {
            setLastError("BMP: file of %lld bytes is too short for its headers",
                         static_cast<long long>(fileSize));
            return {};
        }
        infoAt = 14;
        // The file's pixel offset; 0 here means that the pixels follow the table.
        offBits = loadU32(bytes + 10);
    }
    if (fileSize < infoAt + 4) {
        setLastError("BMP: file of %lld bytes is too short for an info header",
                     static_cast<long long>(fileSize));
        return {};
    }

    const int64_t headerSize = loadU32(bytes + infoAt);
    // A 12-byte core header holds only size, planes and bit count; headers of 13 to 39 bytes are
    // refused, and longer ones are read by their first 40 bytes.
    const bool core = headerSize == 12;
    if (!core && headerSize < kInfoHeaderSize) {
        setLastError("BMP: unsupported header size %lld", static_cast<long long>(headerSize));
        return {};
    }
    if (infoAt + headerSize > fileSize) {
        setLastError("BMP: header of %lld bytes runs past the end of the file",
                     static_cast<long long>(headerSize));
        return {};
    }

    BITMAPINFOHEADER h{};
    int64_t width = 0, height = 0;
    if (core) {
        BITMAPCOREHEADER c;
        // The earlier check that the header fits in the file guarantees that these bytes exist.
        std::memcpy(&c, bytes + infoAt, sizeof c);
        width = c.bcWidth;
        height = c.bcHeight;
        h.biPlanes = c.bcPlanes;
        h.biBitCount = c.bcBitCount;
    } else {
        std::memcpy(&h, bytes + infoAt, sizeof h);
        width = h.biWidth;
        height = h.biHeight;
    }
    // A negative height means that the rows are stored top-down; from here on, height is the row
    // count.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    const int bits = h.biBitCount;

    if (width <= 0 || height == 0) {
        setLastError("BMP: bad size %lld x %lld", static_cast<long long>(width),
                     static_cast<long long>(topDown ? -height : height));
        return {};
    }
    if (!sizeIsAllowed(width, height)) {
        setLastError("BMP: size %lld x %lld is over the limit of %lld per side or %lld pixels",
                     static_cast<long long>(width), static_cast<long long>(height),
                     static_cast<long long>(kMaxDibSide), static_cast<long long>(kMaxDibPixels));
        return {};
    }
    if (h.biPlanes != 1) {
        setLastError("BMP: %d planes, expected 1", h.biPlanes);
        return {};
    }
    if (!isDibBitCount(bits)) {
        setLastError("BMP: unsupported bit count %d", bits);
        return {};
    }
    // Core headers carry no compression field; h.biCompression then stays 0, so the !core guards
    // treat them as uncompressed.
    const bool bitfields = !core && h.biCompression == BI_BITFIELDS;
    // RLE8 is taken only with 8 bits and RLE4 only with 4 bits; every other pairing falls to the
    // unsupported-compression check.
    const bool rle = !core && ((h.biCompression == BI_RLE8 && bits == 8) || (h.biCompression == BI_RLE4 && bits == 4));
    if (!core && h.biCompression != BI_RGB && !rle && !(bitfields && (bits == 16 || bits == 32))) {
        setLastError("BMP: unsupported compression %u for %d bits", h.biCompression, bits);
        return {};
    }
    if (rle && topDown) {
        setLastError("BMP: run-length pictures cannot be stored top-down");
        return {};
    }
    // Masks follow a 40-byte header; headers of 52 bytes or more hold them at bytes 40..51.
    if (bitfields && headerSize != kInfoHeaderSize && headerSize < kInfoHeaderSize + kMaskBytes) {
        setLastError("BMP: header of %lld bytes has no room for the colour masks",
                     static_cast<long long>(headerSize));
        return {};
    }

    // Colour table as stored in the file; only up to 2^bits entries of it are kept.
    const int64_t fileColors = core ? (bits <= 8 ? int64_t{1} << bits : 0) : dibColors(h);
    if (fileColors > 256) {
        setLastError("BMP: colour count %lld is over 256", static_cast<long long>(fileColors));
        return {};
    }
    const int64_t keptColors = bits <= 8 ? std::min(fileColors, int64_t{1} << bits) : 0;
    // Core tables store 3-byte entries; info tables store 4-byte quads.
    const int64_t entrySize = core ? 3 : 4;
    const int64_t masksAt = infoAt + kInfoHeaderSize;
    // With a 40-byte header, the masks sit between header and table; with a longer header, they
    // lie inside it and the table starts after the header.
    const int64_t tableAt =
        infoAt + headerSize + (bitfields && headerSize == kInfoHeaderSize ? kMaskBytes : 0);
    const int64_t tableEnd = tableAt + fileColors * entrySize;
    if (tableEnd > fileSize) {
        setLastError("BMP: colour table of %lld entries runs past the end of the file",
                     static_cast<long long>(fileColors));
        return {};
    }

    // The image size covers the decoded rows, also for run-length input, whose own length is
    // checked separately below.
    const int64_t rowSize = dibRowSize(static_cast<int>(width), bits);
    const int64_t imageSize = rowSize * height;
    int64_t pixelsAt = tableEnd;
    if (offBits != 0) {
        // An explicit offset is honoured only if it does not point before the table; the pixels
        // are then read from there.
        if (offBits < tableAt) {
            setLastError("BMP: pixel offset %lld lies inside the headers", static_cast<long long>(offBits));
            return {};
        }
        pixelsAt = offBits;
    }
    if (pixelsAt > fileSize) {
        setLastError("BMP: pixel offset %lld is past the end of the file (%lld bytes)",
                     static_cast<long long>(pixelsAt), static_cast<long long>(fileSize));
        return {};
    }
    // Run-length data: biSizeImage bytes when given, else the rest of the file.
    int64_t rleBytes = fileSize - pixelsAt;
    if (rle && h.biSizeImage != 0) {
        if (h.biSizeImage > rleBytes) {
            setLastError("BMP: run-length data truncated: %u bytes needed at offset %lld, %lld present",
                         h.biSizeImage, static_cast<long long>(pixelsAt), static_cast<long long>(rleBytes));
            return {};
        }
        rleBytes = h.biSizeImage;
    }
    // Uncompressed input must hold every row in full; run-length input is checked step by step in
    // decodeRle.
    if (!rle && imageSize > fileSize - pixelsAt) {
        setLastError("BMP: pixel rows truncated: %lld bytes needed at offset %lld, %lld present",
                     static_cast<long long>(imageSize), static_cast<long long>(pixelsAt),
                     static_cast<long long>(fileSize - pixelsAt));
        return {};
    }

    // The output keeps only the masks or the kept colours, so the pixels follow the table
    // directly.
    const int64_t tableBytes = bitfields ? kMaskBytes : 4 * keptColors;
    PackedDib dib = PackedDib::allocate(static_cast<size_t>(kInfoHeaderSize + tableBytes + imageSize));
    if (!dib) return dib;

    BITMAPINFOHEADER out{};
    out.biSize = kInfoHeaderSize;
    out.biWidth = static_cast<int32_t>(width);
    out.biHeight = static_cast<int32_t>(height);
    out.biPlanes = 1;
    out.biBitCount = static_cast<uint16_t>(bits);
    // Run-length input is stored as BI_RGB, since its rows are decoded here.
    out.biCompression = bitfields ? BI_BITFIELDS : BI_RGB;
    out.biSizeImage = static_cast<uint32_t>(imageSize);
    out.biXPelsPerMeter = h.biXPelsPerMeter;  // 0 for a core header
    out.biYPelsPerMeter = h.biYPelsPerMeter;
    out.biClrUsed = static_cast<uint32_t>(keptColors);
    // A count of important colours larger than the kept table is reset to 0.
    out.biClrImportant = h.biClrImportant <= keptColors ? h.biClrImportant : 0;
    dib.setHeader(out);

    uint8_t* table = dib.data() + kInfoHeaderSize;
    if (bitfields) {
        std::memcpy(table, bytes + masksAt, kMaskBytes);
    } else {
        for (int64_t i = 0; i < keptColors; ++i) {
            const uint8_t* src = bytes + tableAt + i * entrySize;
            // Core triples and info quads both begin with blue, green, red; the reserved byte is
            // written as 0.
            const RGBQUAD q{src[0], src[1], src[2], 0};
            std::memcpy(table + 4 * i, &q, 4);
        }
    }

    uint8_t* rows = table + tableBytes;
    const uint8_t* src = bytes + pixelsAt;
    if (rle) {
        // Pixels that the run-length data skips keep index 0 from the zero-filled buffer. A decode
        // error discards the whole DIB.
        if (!decodeRle(src, rleBytes, bits, width, height, rowSize, rows)) return {};
    } else if (topDown) {
        // File row y becomes stored row height-1-y: with 3 rows, the top row goes to row 2.
        for (int64_t y = 0; y < height; ++y)
            std::memcpy(rows + (height - 1 - y) * rowSize, src + y * rowSize, static_cast<size_t>(rowSize));
    } else {
        std::memcpy(rows, src, static_cast<size_t>(imageSize));
    }
    return dib;
}

// Reads a whole regular file of at most maxBytes bytes into bytes, which is left unchanged on any
// failure; what prefixes every message.
bool readFileBytes(const char* path, int64_t maxBytes, std::vector<uint8_t>* bytes, const char* what) {
    if (!path || !bytes) {
        setLastError("%s: cannot read: no file name", what);
        return false;
    }
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setLastError("%s: cannot open '%s': %s", what, path, std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // If fstat itself fails, st stays zeroed, so the message says "not a regular file".
        setLastError("%s: cannot read '%s': %s", what, path,
                     S_ISDIR(st.st_mode) ? "it is a directory" : "not a regular file");
        close(fd);
        return false;
    }
    if (st.st_size > maxBytes) {
        setLastError("%s: cannot read '%s': %lld bytes is over the limit of %lld", what, path,
                     static_cast<long long>(st.st_size), static_cast<long long>(maxBytes));
        close(fd);
        return false;
    }
    std::vector<uint8_t> data;
    bool ok = true;
    try {
        // The size is only a hint: the file may change while it is read, so the limit is
        // checked again as the bytes arrive.
        data.resize(static_cast<size_t>(st.st_size) + 1);
        size_t used = 0;
        for (;;) {
            // The buffer doubles, but never beyond maxBytes+1, which is just enough to notice a
            // file over the limit.
            if (used == data.size()) data.resize(std::min<size_t>(data.size() * 2, static_cast<size_t>(maxBytes) + 1));
            const ssize_t n = read(fd, data.data() + used, data.size() - used);
            // A read cut short by a signal is retried.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                setLastError("%s: cannot read '%s': %s", what, path, std::strerror(errno));
                ok = false;
                break;
            }
            if (n == 0) break;
            used += static_cast<size_t>(n);
            if (static_cast<int64_t>(used) > maxBytes) {
                setLastError("%s: cannot read '%s': the file grew over the limit of %lld bytes", what,
                             path, static_cast<long long>(maxBytes));
                ok = false;
                break;
            }
        }
        // The vector is shrunk to the bytes actually read.
        data.resize(used);
    } catch (const std::bad_alloc&) {
        setLastError("%s: cannot read '%s': out of memory", what, path);
        ok = false;
    }
    close(fd);
    if (ok) *bytes = std::move(data);
    return ok;
}

PackedDib readBmpFile(const char* path) {
    std::vector<uint8_t> bytes;
    // The whole file, bounded by kMaxBmpFileBytes, is read first, and parseBmp then works on the
    // memory.
    if (!readFileBytes(path, kMaxBmpFileBytes, &bytes, "BMP")) return {};
    return parseBmp(bytes.data(), bytes.size());
}

std::vector<PaletteEntry> paletteFromDib(const PackedDib& dib, uint8_t flags) {
    const uint8_t* table = dib.colorTable();
    if (!table) return {};
    const BITMAPINFOHEADER h = dib.header();
    // valid() bounds biClrUsed by the table actually present.
    const uint32_t n = h.biClrUsed & 0xFFFFu;
    // BI_BITFIELDS DIBs and DIBs with no recorded colours give an empty palette.
    if (n == 0 || h.biCompression == BI_BITFIELDS) return {};
    std::vector<PaletteEntry> palette(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* q = table + 4 * i;
        // Quads are stored blue, green, red; the entry takes them as red, green, blue, with the
        // same flags on every entry.
        palette[i] = PaletteEntry{q[2], q[1], q[0], flags};
    }
    // Two-colour pictures are shown as black on white whatever their table says.
    if (n == 2) {
        palette[0] = PaletteEntry{0, 0, 0, flags};
        palette[1] = PaletteEntry{255, 255, 255, flags};
    }
    return palette;
}

bool colorTableFromPalette(PackedDib* dib, const PaletteEntry* palette, int count, int mode) {
    uint8_t* table = dib ? dib->colorTable() : nullptr;
    if (!table) {
        setLastError("DIB: cannot set the colour table: no valid DIB");
        return false;
    }
    PaletteEntry defaults[16];
    // With no palette, the 16 default colours are used, with bits 16..23 as red.
    if (!palette) {
        for (int i = 0; i < 16; ++i) {
            const uint32_t c = kDefaultColorTable[i];
            defaults[i] = PaletteEntry{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                       static_cast<uint8_t>(c), 0};
        }
        palette = defaults;
        count = 16;
    }
    const BITMAPINFOHEADER h = dib->header();
    int64_t n = dibColors(h);
    if (h.biCompression == BI_BITFIELDS) n = 0;  // the "table" holds the three masks
    // DIBs without a colour table are left as they are and still count as success.
    if (n <= 0) return true;
    if (mode == DIB_PAL_COLORS) {
        // In this mode, the table holds 16-bit indices 0, 1, 2 and so on instead of colours, 2
        // bytes per entry.
        for (int64_t i = 0; i < n; ++i) storeU16(table + 2 * i, static_cast<uint16_t>(i));
        return true;
    }
    // Only as many entries as the table, the palette and 256 all allow are written; a negative
    // count writes none, and later table entries keep their colours.
    const int64_t m = std::min({n, static_cast<int64_t>(std::max(count, 0)), int64_t{256}});
    for (int64_t i = 0; i < m; ++i) {
        const RGBQUAD q{palette[i].blue, palette[i].green, palette[i].red, 0};
        std::memcpy(table + 4 * i, &q, 4);
    }
    return true;
}

bool dibToRgba(const PackedDib& dib, std::vector<uint8_t>* rgbaTopDown) {
    // The DIB's own colour table is used, and the output starts with the top row.
    return dibPixelsToRgba(dib, nullptr, 0, true, rgbaTopDown);
}

// Converts every pixel to 4 bytes (red, green, blue, and alpha 255). A given palette replaces the
// colour table, and its count bounds the indices; an index outside the colours gives black.
// topDown puts the last stored row first.
bool dibPixelsToRgba(const PackedDib& dib, const PaletteEntry* palette, int paletteCount, bool topDown,
                     std::vector<uint8_t>* rgba) {
    if (!rgba) {
        setLastError("DIB: no target for the RGBA pixels");
        return false;
    }
    const uint8_t* rows = dib.bits();
    if (!rows) {
        setLastError("DIB: cannot convert to RGBA: the DIB is empty or inconsistent");
        return false;
    }
    const BITMAPINFOHEADER h = dib.header();
    const int64_t w = h.biWidth, ht = h.biHeight;
    const int bits = h.biBitCount;
    const int64_t stride = dibRowSize(h.biWidth, bits);
    const uint8_t* table = dib.colorTable();
    const int64_t colors = palette ? std::max(paletteCount, 0)
                                   : (h.biCompression == BI_BITFIELDS ? 0 : dibColors(h));

    std::vector<uint8_t> out;
    try {
        // bits() succeeded, so valid() has bounded the width and height and this product cannot
        // overflow.
        out.resize(static_cast<size_t>(w * ht * 4));
    } catch (const std::bad_alloc&) {
        setLastError("DIB: cannot convert to RGBA: out of memory");
        return false;
    }

    // Without masks, a 16-bit pixel is read as 5 bits per channel and a 32-bit pixel as one byte
    // per channel, with red in bits 16..23.
    ChannelMask red(0x7C00), green(0x03E0), blue(0x001F);
    if (h.biCompression == BI_BITFIELDS) {
        red = ChannelMask(loadU32(table));
        green = ChannelMask(loadU32(table + 4));
        blue = ChannelMask(loadU32(table + 8));
    } else if (bits == 32) {
        red = ChannelMask(0xFF0000);
        green = ChannelMask(0x00FF00);
        blue = ChannelMask(0x0000FF);
    }

    for (int64_t y = 0; y < ht; ++y) {
        const uint8_t* row = rows + (topDown ? ht - 1 - y : y) * stride;
        uint8_t* px = out.data() + y * w * 4;
        for (int64_t x = 0; x < w; ++x, px += 4) {
            px[3] = 255;
            if (bits <= 8) {
                // Pixels are packed from the high bits down: at 4 bits, x = 2 lies in byte 1 with
                // shift 4 (high nibble) and x = 3 with shift 0; at 1 bit, x = 0 has shift 7.
                const int shift = 8 - bits - static_cast<int>((x * bits) % 8);
                const int64_t index = (row[x * bits / 8] >> shift) & ((1 << bits) - 1);
                if (index < colors && palette) {
                    px[0] = palette[index].red;
                    px[1] = palette[index].green;
                    px[2] = palette[index].blue;
                } else if (index < colors) {
                    const uint8_t* q = table + 4 * index;
                    px[0] = q[2];
                    px[1] = q[1];
                    px[2] = q[0];
                } else {
                    px[0] = px[1] = px[2] = 0;
                }
            } else if (bits == 24) {
                // 24-bit pixels are stored blue, green, red.
                const uint8_t* p = row + x * 3;
                px[0] = p[2];
                px[1] = p[1];
                px[2] = p[0];
            } else {
                const uint32_t v = bits == 16 ? loadU16(row + x * 2) : loadU32(row + x * 4);
                px[0] = red(v);
                px[1] = green(v);
                px[2] = blue(v);
            }
        }
    }
    *rgba = std::move(out);
    return true;
}

}  // namespace kv
