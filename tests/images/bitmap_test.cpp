// Bitmaps, palettes and the picture reader: every BMP kind and PNG decodes to the colours it
// was written with; broken files are refused without reading outside their bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/error.h"
#include "field/temp_dir.h"
#include "glwindow/bmp_bytes.h"
#include "glwindow/image_file.h"
#include "images/bitmap.h"
#include "images/picture_reader.h"

using namespace kvtest;
using kv::Color;
using kv::packColor;

namespace {

// Entry i of rampTable() as a colour.
Color ramp(int i) { return packColor(i, 2 * i, 3 * i); }

// Colour-table bytes (blue, green, red, 0) of the given colours.
Bytes tableOf(std::initializer_list<Color> colours) {
    // Colours are taken apart with colorRed, colorGreen and colorBlue, so the table stays correct
    // whatever byte order Color uses.
    Bytes t;
    for (Color c : colours) {
        t.push_back(static_cast<uint8_t>(kv::colorBlue(c)));
        t.push_back(static_cast<uint8_t>(kv::colorGreen(c)));
        t.push_back(static_cast<uint8_t>(kv::colorRed(c)));
        t.push_back(0);
    }
    return t;
}

// Each word is written low byte first, so 0xF800 becomes 00 F8 00 00.
Bytes le32(std::initializer_list<uint32_t> words) {
    Bytes b;
    for (uint32_t w : words)
        for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(w >> (8 * k)));
    return b;
}

// Only biSize changes, so one info header can stand for the longer 108- and 124-byte header kinds.
kv::BITMAPINFOHEADER withSize(kv::BITMAPINFOHEADER h, uint32_t headerSize) {
    h.biSize = headerSize;
    return h;
}

// 8 bits selects RLE8 and every other bit count RLE4; the mismatched pairs in the refusal tests
// build their headers directly instead.
kv::BITMAPINFOHEADER rle(int width, int height, int bits, uint32_t clrUsed = 0) {
    return infoHeader(width, height, bits, clrUsed, bits == 8 ? kv::BI_RLE8 : kv::BI_RLE4);
}

const Color kBlue = packColor(0, 0, 255), kYellow = packColor(255, 255, 0);

struct DecodeCase {
    const char* name;
    Bytes file;
    int width, height, bits;
    std::vector<Color> bottomUp;  // expected colours, bottom row first
};

// Each case gives a file, the expected size and bit count, and the colours bottom row first. For
// example, the 24-bit bytes 1, 2, 3 are blue, green, red, giving packColor(3, 2, 1); 3 pixels take
// 9 bytes, padded to 12.
std::vector<DecodeCase> decodeCases() {
    // Some traces. In 5-5-5, the word 0x7C00 is red 31, which expands to 248. The 4-bit byte 0x12
    // gives index 1 and then index 2, high nibble first. The 1-bit byte 0xA0 reads 1, 0, 1, giving
    // yellow, blue, yellow. Index 3 against a 3-entry table gives black. A negative height stores
    // the top row first, so the expected list is the second stored row. In RLE, 0,0 ends a line,
    // 0,1 ends the bitmap and 0,2,dx,dy moves the position.
    return {
        {"24 bits, 3 x 2", bmpBytes(infoHeader(3, 2, 24), {},
                                    {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0,  // bottom row, 3 bytes padding
                                     10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0}),
         3, 2, 24,
         {packColor(3, 2, 1), packColor(6, 5, 4), packColor(9, 8, 7), packColor(12, 11, 10), packColor(15, 14, 13),
          packColor(18, 17, 16)}},
        {"16 bits 5-5-5", bmpBytes(infoHeader(3, 1, 16), {}, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0, 0}), 3, 1, 16,
         {0x0000F8, 0x00F800, 0xF80000}},
        {"4 bits with a palette", bmpBytes(infoHeader(2, 1, 4, 16), rampTable(16), {0x12, 0, 0, 0}), 2, 1, 4,
         {ramp(1), ramp(2)}},
        {"1 bit keeps its two colours", bmpBytes(infoHeader(3, 1, 1, 2), tableOf({kBlue, kYellow}), {0xA0, 0, 0, 0}),
         3, 1, 1, {kYellow, kBlue, kYellow}},
        {"8 bits", bmpBytes(infoHeader(2, 1, 8), rampTable(256), {5, 200, 0, 0}), 2, 1, 8, {ramp(5), ramp(200)}},
        {"8 bits, index past a short table is black", bmpBytes(infoHeader(2, 1, 8, 3), rampTable(3), {2, 3, 0, 0}),
         2, 1, 8, {ramp(2), 0}},
        {"24 bits top-down", bmpBytes(infoHeader(1, -2, 24), {}, {1, 2, 3, 0, 4, 5, 6, 0}), 1, 2, 24,
         {packColor(6, 5, 4), packColor(3, 2, 1)}},
        {"32 bits", bmpBytes(infoHeader(2, 1, 32), {}, {0x33, 0x22, 0x11, 0, 1, 2, 3, 0}), 2, 1, 32,
         {packColor(0x11, 0x22, 0x33), packColor(3, 2, 1)}},
        {"16-bit bit fields 5-6-5",
         bmpBytes(infoHeader(3, 1, 16, 0, kv::BI_BITFIELDS), le32({0xF800, 0x07E0, 0x001F}),
                  {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0}),
         3, 1, 16, {packColor(248, 0, 0), packColor(0, 252, 0), packColor(0, 0, 248)}},
        {"32-bit bit fields, red in the low byte",
         bmpBytes(infoHeader(1, 1, 32, 0, kv::BI_BITFIELDS), le32({0x000000FF, 0x0000FF00, 0x00FF0000}),
                  {0x11, 0x22, 0x33, 0x44}),
         1, 1, 32, {packColor(0x11, 0x22, 0x33)}},
        {"108-byte header with masks", bmpBytes(withSize(infoHeader(1, 1, 16, 0, kv::BI_BITFIELDS), 108), {},
                                                {0x1F, 0x00, 0, 0}, true, le32({0x001F, 0x03E0, 0x7C00})),
         1, 1, 16, {packColor(248, 0, 0)}},
        {"124-byte header, 24 bits", bmpBytes(withSize(infoHeader(1, 1, 24), 124), {}, {7, 8, 9, 0}), 1, 1, 24,
         {packColor(9, 8, 7)}},
        {"core header, 4 bits", coreBmpBytes(3, 1, 4, rampTable(16, 3), {0x3F, 0x10, 0, 0}), 3, 1, 4,
         {ramp(3), ramp(15), ramp(1)}},
        {"no file header", bmpBytes(infoHeader(1, 1, 24), {}, {1, 2, 3, 0}, false), 1, 1, 24, {packColor(3, 2, 1)}},
        // Bottom row: a run of three 7s and a run of one 9. Top row: a literal of three
        // (padded to an even length), the last pixel left at index 0.
        {"RLE8 runs and literals",
         bmpBytes(rle(4, 2, 8), rampTable(256), {3, 7, 1, 9, 0, 0, 0, 3, 10, 11, 12, 0, 0, 1}), 4, 2, 8,
         {ramp(7), ramp(7), ramp(7), ramp(9), ramp(10), ramp(11), ramp(12), ramp(0)}},
        // A delta from (0, 0) to (1, 1), one pixel there; the rest stays at index 0.
        {"RLE8 delta", bmpBytes(rle(3, 3, 8), rampTable(256), {0, 2, 1, 1, 1, 5, 0, 1}), 3, 3, 8,
         {ramp(0), ramp(0), ramp(0), ramp(0), ramp(5), ramp(0), ramp(0), ramp(0), ramp(0)}},
        // Bottom row: a run of five alternating 1 and 2. Top row: a literal of three nibbles,
        // then a run of two alternating 15 and 6.
        {"RLE4 runs and literals",
         bmpBytes(rle(5, 2, 4), rampTable(16), {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 2, 0xF6, 0, 1}), 5, 2, 4,
         {ramp(1), ramp(2), ramp(1), ramp(2), ramp(1), ramp(3), ramp(4), ramp(5), ramp(15), ramp(6)}},
        {"RLE8 ending at the last row's end of line",
         bmpBytes(rle(1, 1, 8), rampTable(256), {1, 4, 0, 0, 0, 1}), 1, 1, 8, {ramp(4)}},
    };
}

// Every case goes through loadFromMemory and must match in size, bit count, bottom-up colours and
// flags. Flags is expected to be 3 for files of 8 bits or fewer and 2 otherwise.
TEST(PictureDecode, EveryKindGivesTheColoursItWasWrittenWith) {
    for (const DecodeCase& c : decodeCases()) {
        kv::GBitmap bitmap;
        ASSERT_TRUE(bitmap.loadFromMemory(c.file.data(), c.file.size())) << c.name << ": " << kv::lastError();
        EXPECT_EQ(bitmap.width(), c.width) << c.name;
        EXPECT_EQ(bitmap.height(), c.height) << c.name;
        EXPECT_EQ(bitmap.bitsPerPixel(), c.bits) << c.name;
        EXPECT_EQ(bitmap.colours(), c.bottomUp) << c.name;
        EXPECT_EQ(bitmap.flags(), c.bits <= 8 ? 3 : 2) << c.name << ": a colour table becomes a palette";
    }
}

// A stride of 12 is 3 pixels times 3 bytes, rounded up to a multiple of 4.
TEST(PictureDecode, StrideAndMapping) {
    const Bytes file = decodeCases()[0].file;  // 24 bits, 3 x 2
    kv::GBitmap bitmap;
    ASSERT_TRUE(bitmap.loadFromMemory(file.data(), file.size()));
    EXPECT_EQ(bitmap.stride(), 12);
    EXPECT_EQ(bitmap.rasterOperation(), 0xCC0020u);
    // A loaded picture maps pixels (0, 0)-(w, h) onto world (0, h)-(w, 0).
    EXPECT_DOUBLE_EQ(bitmap.scaleX(), 1.0);
    // The y scale is -1 because world y runs opposite to the pixel rows.
    EXPECT_DOUBLE_EQ(bitmap.scaleY(), -1.0);
    EXPECT_DOUBLE_EQ(bitmap.scaleYMagnitude(), 1.0);
    EXPECT_TRUE(bitmap.contains(2, 1));
    // x = 3 equals the width and y = -1 is below zero, so both lie outside the 3 x 2 picture.
    EXPECT_FALSE(bitmap.contains(3, 0));
    EXPECT_FALSE(bitmap.contains(0, -1));
}

TEST(PictureDecode, RgbaOfOnePixel) {
    const Bytes file = bmpBytes(infoHeader(1, 1, 24), {}, {0x33, 0x22, 0x11, 0});
    kv::GBitmap bitmap;
    ASSERT_TRUE(bitmap.loadFromMemory(file.data(), file.size()));
    // The file's blue, green, red bytes come out as red, green, blue, followed by an opaque alpha.
    EXPECT_EQ(bitmap.rgba(), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0xFF}));
}

TEST(PictureDecode, PaletteIsTheFileTableAndTheDibTableHoldsIndices) {
    const Bytes file = bmpBytes(infoHeader(2, 1, 4, 16), rampTable(16), {0x12, 0, 0, 0});
    kv::GBitmap bitmap;
    ASSERT_TRUE(bitmap.loadFromMemory(file.data(), file.size()));
    ASSERT_NE(bitmap.palette(), nullptr);
    EXPECT_EQ(bitmap.palette()->count(), 16);
    uint8_t r = 0, g = 0, b = 0;
    ASSERT_TRUE(bitmap.palette()->entry(5, &r, &g, &b));
    EXPECT_EQ(packColor(r, g, b), ramp(5));
    // The DIB's own table holds 16-bit indices, so the low byte of entry 5 sits at byte 10.
    const uint8_t* table = bitmap.dib().colorTable();
    EXPECT_EQ(table[2 * 5], 5);  // 16-bit index words 0..n-1
    // The bits keep the packed pair of nibbles as stored; they are not expanded to one byte per
    // pixel.
    EXPECT_EQ(bitmap.bits()[0], 0x12);
}

TEST(PaletteEntries, RangeAndReplace) {
    kv::Palette p;
    uint8_t r = 9, g = 9, b = 9;
    // An empty palette refuses even index 0, and r, g and b stay 9.
    EXPECT_FALSE(p.entry(0, &r, &g, &b)) << "empty palette";
    const kv::PaletteEntry two[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    ASSERT_TRUE(p.replace(two, 2));
    struct Case {
        const char* name;
        int index;
        bool ok;
    } cases[] = {{"first", 0, true}, {"last", 1, true}, {"past the count", 2, false}, {"negative", -1, false},
                 {"past 255", 256, false}};
    // Valid indices run from 0 to count - 1. After the loop, r is 4 because "last" (index 1, which
    // holds 4, 5, 6) was the final call that succeeded, and the failing calls that followed left r
    // unchanged.
    for (const Case& c : cases) EXPECT_EQ(p.entry(c.index, &r, &g, &b), c.ok) << c.name;
    EXPECT_EQ(r, 4);
    EXPECT_FALSE(p.replace(two, 0));
    EXPECT_FALSE(p.replace(nullptr, 2));
    std::vector<kv::PaletteEntry> many(257);
    // 257 entries are refused, like a count of 0 or a null pointer, and the palette keeps its 2
    // entries.
    EXPECT_FALSE(p.replace(many.data(), 257));
    EXPECT_EQ(p.count(), 2) << "refused replacements keep the palette";
}

// Strides round the row's bits up to whole 4-byte words: 9 pixels at 4 bits are 36 bits, so 5
// bytes, so 8; 9 pixels at 1 bit are 2 bytes, so 4; 3 pixels at 24 bits are 9 bytes, so 12. A
// negative flags argument gives 0 for 1 and 4 bits and 2 for 24 bits; a given value is kept as is.
TEST(BitmapCreate, BlankBitmaps) {
    struct Case {
        const char* name;
        int width, height, bits, flags;
        bool ok;
        int wantStride, wantFlags;
    } cases[] = {
        {"4 bits, 9 wide", 9, 2, 4, -1, true, 8, 0},
        {"1 bit, 9 wide", 9, 2, 1, -1, true, 4, 0},
        {"24 bits", 3, 1, 24, -5, true, 12, 2},
        {"given flags", 3, 1, 8, 1, true, 4, 1},
        {"zero width", 0, 1, 24, 0, false, 0, 0},
        {"negative height", 1, -1, 24, 0, false, 0, 0},
        {"bit count 7", 1, 1, 7, 0, false, 0, 0},
        {"too large", 40000, 40000, 24, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        kv::GBitmap bitmap;
        EXPECT_EQ(bitmap.create(c.width, c.height, c.bits, c.flags), c.ok) << c.name;
        // A refused create must leave no size, no bits and no colours.
        if (!c.ok) {
            EXPECT_TRUE(bitmap.empty()) << c.name;
            EXPECT_EQ(bitmap.bits(), nullptr) << c.name;
            EXPECT_TRUE(bitmap.colours().empty()) << c.name;
            continue;
        }
        EXPECT_EQ(bitmap.stride(), c.wantStride) << c.name;
        EXPECT_EQ(bitmap.flags(), c.wantFlags) << c.name;
        EXPECT_EQ(bitmap.colours().size(), static_cast<size_t>(c.width) * c.height) << c.name;
    }
}

TEST(BitmapCreate, ReleaseEmptiesAndAFailedLoadLeavesNothing) {
    kv::GBitmap bitmap;
    ASSERT_TRUE(bitmap.create(4, 4, 8, -1));
    bitmap.release();
    EXPECT_TRUE(bitmap.empty());
    EXPECT_EQ(bitmap.width(), 0);
    ASSERT_TRUE(bitmap.create(4, 4, 8, -1));
    const Bytes text(100, 'x');
    EXPECT_FALSE(bitmap.loadFromMemory(text.data(), text.size()));
    // A failed load also drops the picture that was loaded before it, palette included.
    EXPECT_TRUE(bitmap.empty()) << "the old picture is gone too";
    EXPECT_EQ(bitmap.palette(), nullptr);
}

// Each scale is the world span over the pixel span: 5 / 10 = 0.5 and 40 / 20 = 2. When the pixel
// span in one direction is zero, that scale copies the other one: y takes 0.5, or x takes -8 / 4 =
// -2. When both are zero both scales are 1, and a flat world gives 0.
TEST(BitmapMapping, Scales) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        double X0, Y0, X1, Y1;
        double sx, sy;
    } cases[] = {
        {"both directions", 0, 0, 10, 20, 0, 0, 5, 40, 0.5, 2},
        {"flat in y takes x", 0, 3, 10, 3, 0, 0, 5, 7, 0.5, 0.5},
        {"flat in x takes y", 2, 0, 2, 4, 0, 0, 9, -8, -2, -2},
        {"a single pixel", 1, 1, 1, 1, 3, 3, 4, 4, 1, 1},
        {"flat world", 0, 0, 10, 10, 5, 5, 5, 5, 0, 0},
    };
    for (const Case& c : cases) {
        kv::GBitmap bitmap;
        bitmap.setMapping(c.x0, c.y0, c.x1, c.y1, c.X0, c.Y0, c.X1, c.Y1);
        EXPECT_DOUBLE_EQ(bitmap.scaleX(), c.sx) << c.name;
        EXPECT_DOUBLE_EQ(bitmap.scaleY(), c.sy) << c.name;
    }
}

// ---- refusals ---------------------------------------------------------------------------------

TEST(PictureRefusal, BrokenRunLengthData) {
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"run past the row", bmpBytes(rle(3, 1, 8), rampTable(256), {4, 1, 0, 1})},
        {"run above the picture", bmpBytes(rle(3, 1, 8), rampTable(256), {0, 0, 1, 1, 0, 1})},
        {"literal past the row", bmpBytes(rle(2, 1, 8), rampTable(256), {0, 3, 1, 2, 3, 0, 0, 1})},
        {"RLE4 run past the row", bmpBytes(rle(3, 1, 4), rampTable(16), {4, 0x11, 0, 1})},
        {"delta past the right edge", bmpBytes(rle(3, 3, 8), rampTable(256), {0, 2, 4, 0, 0, 1})},
        {"delta past the top", bmpBytes(rle(3, 3, 8), rampTable(256), {0, 2, 0, 4, 0, 1})},
        {"more rows than the picture", bmpBytes(rle(1, 1, 8), rampTable(256), {0, 0, 0, 0, 0, 1})},
        {"no end mark", bmpBytes(rle(3, 1, 8), rampTable(256), {3, 1})},
        {"odd byte at the end", bmpBytes(rle(3, 1, 8), rampTable(256), {3, 1, 0})},
        {"truncated literal", bmpBytes(rle(8, 1, 8), rampTable(256), {0, 8, 1, 2, 3})},
        {"truncated delta", bmpBytes(rle(3, 3, 8), rampTable(256), {0, 2, 1})},
        {"data size past the file", [] {
             kv::BITMAPINFOHEADER h = rle(3, 1, 8);
             // Everything else about this header is valid; only the declared data size, 1000
             // bytes, exceeds what the file holds.
             h.biSizeImage = 1000;
             return bmpBytes(h, rampTable(256), {3, 1, 0, 1});
         }()},
        {"top-down run-length", bmpBytes(rle(3, -1, 8), rampTable(256), {3, 1, 0, 1})},
        {"RLE8 on 4 bits", bmpBytes(infoHeader(3, 1, 4, 0, kv::BI_RLE8), rampTable(16), {3, 1, 0, 1})},
        {"RLE4 on 8 bits", bmpBytes(infoHeader(3, 1, 8, 0, kv::BI_RLE4), rampTable(256), {3, 1, 0, 1})},
        {"RLE on 24 bits", bmpBytes(infoHeader(3, 1, 24, 0, kv::BI_RLE8), {}, {3, 1, 0, 1})},
    };
    for (const Case& c : cases) {
        kv::clearLastError();
        EXPECT_TRUE(kv::parsePicture(c.file.data(), c.file.size()).empty()) << c.name;
        // rfind(prefix, 0) returning 0 is a starts-with check: every refusal must give a message
        // beginning "BMP: ".
        EXPECT_EQ(std::string(kv::lastError()).rfind("BMP: ", 0), 0u) << c.name << ": " << kv::lastError();
    }
}

// A PNG written by our own writer, as bytes.
Bytes pngBytes(const TempDir& dir, const std::vector<uint8_t>& rgbaTopDown, int w, int h) {
    const std::string path = dir.path() + "/p.png";
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // that returns void.
    EXPECT_TRUE(kv::writeImageFile(path.c_str(), rgbaTopDown.data(), w, h)) << kv::lastError();
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 2 x 2: red, green on the top row; blue, white below.
const std::vector<uint8_t> kQuadrants = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};

TEST(PictureDecode, PngGivesTheColoursItWasWrittenWith) {
    TempDir dir;
    const Bytes png = pngBytes(dir, kQuadrants, 2, 2);
    kv::GBitmap bitmap;
    ASSERT_TRUE(bitmap.loadFromMemory(png.data(), png.size())) << kv::lastError();
    EXPECT_EQ(bitmap.bitsPerPixel(), 32);
    EXPECT_EQ(bitmap.palette(), nullptr);
    // Bottom row first: blue and white, then red and green from the top row.
    EXPECT_EQ(bitmap.colours(), (std::vector<Color>{kBlue, packColor(255, 255, 255), packColor(255, 0, 0),
                                                    packColor(0, 255, 0)}));
}

TEST(PictureRefusal, BrokenPngs) {
    TempDir dir;
    const Bytes good = pngBytes(dir, kQuadrants, 2, 2);
    // The size check keeps offset 29 and the offset 16 bytes from the end inside the file.
    ASSERT_GT(good.size(), 40u);
    auto flipped = [&](size_t at) {
        Bytes b = good;
        // XOR with 0x40 always changes the byte. Offset 18 lies in the IHDR width field (bytes 16
        // to 19), and 29 in its checksum, which follows the 13 data bytes. The offset 16 bytes
        // from the end lies before the 12-byte IEND chunk that closes every PNG.
        b[at] ^= 0x40;
        return b;
    };
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"signature only", Bytes(good.begin(), good.begin() + 8)},
        {"cut inside the header chunk", Bytes(good.begin(), good.begin() + 20)},
        {"cut before the end", Bytes(good.begin(), good.end() - 20)},
        {"header checksum wrong", flipped(29)},
        {"width changed under its checksum", flipped(18)},
        {"image data damaged", flipped(good.size() - 16)},
    };
    for (const Case& c : cases) {
        kv::clearLastError();
        EXPECT_TRUE(kv::parsePicture(c.file.data(), c.file.size()).empty()) << c.name;
        EXPECT_EQ(std::string(kv::lastError()).rfind("PNG: ", 0), 0u) << c.name << ": " << kv::lastError();
    }
}

// A side of 16384 pixels is the largest a picture may have; one more is refused before any
// pixel is read.
TEST(PictureRefusal, SidesAboveTheLimit) {
    struct Case {
        const char* name;
        int width, height;
        bool accepted;
    } cases[] = {
        {"16384 wide", 16384, 1, true},
        {"16385 wide", 16385, 1, false},
        {"16385 high", 1, 16385, false},
        {"16385 high, top-down", 1, -16385, false},
    };
    for (const Case& c : cases) {
        // The row count comes from the absolute height. int64_t keeps the negation free of int
        // overflow.
        const int64_t rows = c.height < 0 ? -int64_t{c.height} : c.height;
        // The pixel data is sized exactly. One row of 16384 pixels at 24 bits is 49152 bytes,
        // already a multiple of 4.
        const Bytes file = bmpBytes(infoHeader(c.width, c.height, 24), {},
                                    Bytes(static_cast<size_t>(kv::dibRowSize(c.width, 24) * rows), 0x40));
        kv::clearLastError();
        kv::GBitmap bitmap;
        EXPECT_EQ(bitmap.loadFromMemory(file.data(), file.size()), c.accepted) << c.name;
        if (!c.accepted) {
            // A refusal over the limit must name the limit in its message.
            EXPECT_NE(std::string(kv::lastError()).find("limit"), std::string::npos) << c.name << ": " << kv::lastError();
        }
    }
}

TEST(PictureRefusal, NothingToRead) {
    EXPECT_TRUE(kv::parsePicture(nullptr, 10).empty());
    EXPECT_TRUE(kv::readPictureFile(nullptr).empty());
    EXPECT_TRUE(kv::readPictureFile("/nonexistent/picture.bmp").empty());
    TempDir dir;
    EXPECT_TRUE(kv::readPictureFile(dir.write("text.bmp", "just some text, no picture here\n").c_str()).empty());
    // Constructing from a path that names a directory leaves the bitmap empty.
    kv::GBitmap bitmap(dir.path().c_str());  // a directory
    EXPECT_TRUE(bitmap.empty());
}

// Mutations of sound files of the newer kinds: each is refused, or decodes to a bitmap whose
// colours cover every pixel.
TEST(PictureRefusal, MutatedFilesAreRefusedOrDecodeWhole) {
    TempDir dir;
    std::vector<uint8_t> photo(16 * 8 * 4);
    for (size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<uint8_t>(i * 37);
    const std::vector<Bytes> seeds = {
        bmpBytes(rle(4, 2, 8), rampTable(256), {3, 7, 1, 9, 0, 0, 0, 3, 10, 11, 12, 0, 0, 1}),
        bmpBytes(rle(5, 2, 4), rampTable(16), {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 2, 0xF6, 0, 1}),
        bmpBytes(rle(3, 3, 8), rampTable(256), {0, 2, 1, 1, 1, 5, 0, 1}),
        bmpBytes(withSize(infoHeader(1, 1, 16, 0, kv::BI_BITFIELDS), 108), {}, {0x1F, 0x00, 0, 0}, true,
                 le32({0x001F, 0x03E0, 0x7C00})),
        pngBytes(dir, photo, 16, 8),
    };
    // The fixed seed makes all 1500 mutations repeat identically on every run, so a failure can be
    // reproduced.
    std::mt19937 rng(97);
    int accepted = 0;
    for (int iter = 0; iter < 1500; ++iter) {
        // The iteration number cycles through the five seeds in turn.
        Bytes b = seeds[iter % seeds.size()];
        const int kind = static_cast<int>(rng() % 3);
        if (kind == 0) {
            // XOR with a value from 1 to 255 always changes the chosen byte, and one to four bytes
            // are changed.
            for (int n = 1 + static_cast<int>(rng() % 4); n > 0; --n) b[rng() % b.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
        } else if (kind == 1) {
            // The new length is less than the old and can be zero.
            b.resize(rng() % b.size());
        } else {  // a byte of the pixel data set to a run-length escape or a large count
            const uint8_t values[] = {0, 1, 2, 3, 0x7F, 0xFF};
            // The min keeps seeds shorter than 16 bytes in range, so the chosen byte is always one
            // of the last ones in the file.
            b[b.size() - 1 - rng() % std::min<size_t>(b.size(), 16)] = values[rng() % std::size(values)];
        }
        kv::GBitmap bitmap;
        if (!bitmap.loadFromMemory(b.data(), b.size())) continue;
        ++accepted;
        // The trace is added only after a successful load, so only accepted inputs are tagged with
        // their iteration.
        SCOPED_TRACE(iter);
        ASSERT_TRUE(bitmap.dib().valid());
        ASSERT_EQ(bitmap.colours().size(), static_cast<size_t>(bitmap.width()) * bitmap.height());
    }
    // At least one mutated file must decode; otherwise the whole-bitmap checks above would never
    // run.
    EXPECT_GT(accepted, 0);
}

}  // namespace
