// dib.h - packed DIBs: the library's one raster form, laid out as a Windows device-independent
// bitmap in memory, with the size rules, blank DIBs, palettes and the BMP reader.
//
// A packed DIB is one contiguous byte block:
//   40-byte BITMAPINFOHEADER | colour table (RGBQUAD blue, green, red, 0) or, for
//   BI_BITFIELDS, three 32-bit masks | pixel rows, bottom-up, each padded to 4 bytes.
// All fields are little-endian. The DIBs this module makes or reads always carry a 40-byte
// header, a positive height and biSizeImage equal to row size x height.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv {

static_assert(std::endian::native == std::endian::little,
              "packed DIBs are read and written with the host's byte order");

// The file header puts 32-bit fields at 2-byte offsets, so it alone is packed; take its
// fields by value (a reference to bfSize is misaligned). The other records are naturally
// aligned and have no padding.
#pragma pack(push, 2)
struct BITMAPFILEHEADER {
    uint16_t bfType;  // "BM"
    uint32_t bfSize;
    uint16_t bfReserved1;
    uint16_t bfReserved2;
    uint32_t bfOffBits;  // file offset of the pixel rows
};
#pragma pack(pop)

struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;  // negative in files stored top-down
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};

// The old-style header; its colour table has 3-byte entries (blue, green, red).
struct BITMAPCOREHEADER {
    uint32_t bcSize;
    uint16_t bcWidth;
    uint16_t bcHeight;
    uint16_t bcPlanes;
    uint16_t bcBitCount;
};

struct RGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};

static_assert(sizeof(BITMAPFILEHEADER) == 14 && offsetof(BITMAPFILEHEADER, bfOffBits) == 10);
static_assert(sizeof(BITMAPINFOHEADER) == 40 && offsetof(BITMAPINFOHEADER, biClrUsed) == 32);
static_assert(sizeof(BITMAPCOREHEADER) == 12 && offsetof(BITMAPCOREHEADER, bcBitCount) == 10);
static_assert(sizeof(RGBQUAD) == 4);

constexpr uint16_t kBmpSignature = 0x4D42;  // "BM" read as a little-endian word
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr int DIB_RGB_COLORS = 0;  // colour table holds RGBQUAD entries
constexpr int DIB_PAL_COLORS = 1;  // colour table holds 16-bit palette indices

// Limits on every DIB made or read: a side of at most 16384 pixels (the largest image the
// views save, and more than any texture a driver takes) and at most 2^26 pixels in all, so
// the pixel rows stay under 256 MiB and their RGBA form under 256 MiB too.
constexpr int64_t kMaxDibSide = 16384;
constexpr int64_t kMaxDibPixels = int64_t{1} << 26;
// BMP files larger than this are refused before they are read.
constexpr int64_t kMaxBmpFileBytes = int64_t{512} << 20;

// The table of blank 4- and 8-bit DIBs, as 0x00RRGGBB; 8-bit DIBs repeat it 16 times.
inline constexpr uint32_t kDefaultColorTable[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// A palette entry as palettes keep them (red, green, blue, flags).
struct PaletteEntry {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t flags;
};

// Colour-table entries of a DIB: biClrUsed if not 0, else 2^bits for up to 8 bits, else 0.
int64_t dibColors(const BITMAPINFOHEADER& header);
// Bytes per row: ((width x bits + 31) / 32) x 4, for every bit count; 0 for a negative width or
// a bit count outside 1..32.
int64_t dibRowSize(int width, int bits);
// 40 + 4 x 2^bits for bit counts 1..15, 40 for 16..32; 0 for other bit counts.
int64_t dibHeaderAndTableSize(int bits);
// Row size x |height|; -1 when that does not fit in 64 bits.
int64_t dibImageSize(int width, int height, int bits);
// Header-and-table size + image size; -1 when the image size is -1.
int64_t dibSize(int width, int height, int bits);
// Offset of the pixel rows in a packed DIB with this header: header, then 12 bytes of masks
// for BI_BITFIELDS or 4 x colours of table otherwise.
int64_t dibBitsOffset(const BITMAPINFOHEADER& header);
// True for the bit counts a DIB may have: 1, 4, 8, 16, 24, 32.
bool isDibBitCount(int bits);

// Owns one packed DIB. Empty (no bytes) when a make or read failed. Moves, never copies
// implicitly: copyDib() makes a second block.
class PackedDib {
public:
    PackedDib() = default;
    PackedDib(PackedDib&&) noexcept = default;
    PackedDib& operator=(PackedDib&&) noexcept = default;
    PackedDib(const PackedDib&) = delete;
    PackedDib& operator=(const PackedDib&) = delete;

    // A zero-filled block of the given size; empty (with a reason) when it cannot be had.
    static PackedDib allocate(size_t bytes);

    bool empty() const { return bytes_.empty(); }
    explicit operator bool() const { return !bytes_.empty(); }
    size_t size() const { return bytes_.size(); }
    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }

    // The first 40 bytes as a header; all zero when the block is shorter.
    BITMAPINFOHEADER header() const;
    // Writes the first 40 bytes; ignored when the block is shorter.
    void setHeader(const BITMAPINFOHEADER& header);

    // True when the header describes what the block holds: a 40-byte header, width and
    // height in 1..kMaxDibSide, a DIB bit count, at most 256 colours and room for table and rows.
    bool valid() const;
    int width() const { return header().biWidth; }
    int height() const { return header().biHeight; }
    int bitCount() const { return header().biBitCount; }
    // Bytes from the start of one row to the next.
    int64_t stride() const { return dibRowSize(width(), bitCount()); }
    // The colour table (or masks) right after the header; null unless valid().
    uint8_t* colorTable();
    const uint8_t* colorTable() const;
    // The first (bottom) pixel row; null unless valid().
    uint8_t* bits();
    const uint8_t* bits() const;

private:
    std::vector<uint8_t> bytes_;
};

// A zero-filled DIB of DIB size: 40-byte header, BI_RGB, 1 plane; 4-bit DIBs get 16 colours and
// 8-bit DIBs 256 (biClrUsed set), filled from kDefaultColorTable; other depths biClrUsed 0.
// biSizeImage is set. Empty for a bad size or bit count.
PackedDib createBlankDib(int width, int height, int bits);
// The same with room for a 256-entry table whatever the depth (image size + 1064 bytes), for
// code that fills a full table later.
PackedDib createBlankDibFullTable(int width, int height, int bits);
// A second block with the same bytes (the whole block, whatever its header claims).
PackedDib copyDib(const PackedDib& dib);

// Reads a BMP held in memory: with a 14-byte "BM" file header, or without one when the bytes
// start directly with the info header. Accepts 12-byte core headers and info headers of 40
// bytes or more; 1, 4, 8, 16, 24 and 32 bits; BI_RGB, BI_BITFIELDS for 16 and 32 bits, and
// BI_RLE8 / BI_RLE4 for 8 / 4 bits (expanded to BI_RGB rows; runs, deltas and literals that
// leave the row or the picture, and data without its end mark, are refused).
// Every size and offset is checked against the bytes before anything is allocated or copied.
// The result is normalised: 40-byte header, rows bottom-up (top-down files are flipped),
// biSizeImage = row size x height, biClrUsed = table entries kept (none above 8 bits).
// Empty, with a "BMP: ..." reason, when the bytes are not such a BMP.
PackedDib parseBmp(const uint8_t* bytes, size_t size);
// Reads a whole BMP file (at most kMaxBmpFileBytes) with parseBmp().
PackedDib readBmpFile(const char* path);
// Reads a whole regular file of at most maxBytes bytes (FIFOs, devices and directories are
// refused). False, with a "<what>: ..." reason, when it cannot; bytes is written only on success.
bool readFileBytes(const char* path, int64_t maxBytes, std::vector<uint8_t>* bytes, const char* what);

// Palette from a DIB's colour table: the low 16 bits of biClrUsed entries, each with the given
// flags; a two-colour table becomes black and white. Empty when the DIB has no table.
std::vector<PaletteEntry> paletteFromDib(const PackedDib& dib, uint8_t flags);
// Rewrites the DIB's colour table from a palette (kDefaultColorTable when palette is null):
// DIB_PAL_COLORS writes the indices 0..n-1 as 16-bit words, any other mode writes up to
// min(n, count, 256) RGBQUAD entries. n is the DIB's colour count, 0 for BI_BITFIELDS whose
// table slot holds the masks. False for an invalid DIB.
bool colorTableFromPalette(PackedDib* dib, const PaletteEntry* palette, int count, int mode);

// The pixels as RGBA bytes, top row first, alpha 255. Indices past the table give black;
// 16-bit BI_RGB is 5-5-5; channels narrower than 8 bits are left-aligned (31 of 5 bits gives
// 248). The table is read as RGBQUAD entries: a table rewritten to palette indices
// (DIB_PAL_COLORS) must be looked up in its palette by the caller. False, with a reason, for an
// invalid DIB or when the array cannot be had.
bool dibToRgba(const PackedDib& dib, std::vector<uint8_t>* rgbaTopDown);
// The same, with the row order chosen (top row first, or bottom row first as the DIB stores
// them) and, when palette is not null, indexed pixels looked up in its paletteCount entries
// instead of the DIB's table (for a table rewritten to palette indices).
bool dibPixelsToRgba(const PackedDib& dib, const PaletteEntry* palette, int paletteCount, bool topDown,
                     std::vector<uint8_t>* rgba);

}  // namespace kv
