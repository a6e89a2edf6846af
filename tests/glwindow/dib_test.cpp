// Packed DIBs: size rules, blank DIBs, palettes, RGBA conversion and the checked BMP reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "common/error.h"
#include "glwindow/bmp_bytes.h"
#include "glwindow/dib.h"

using namespace kvtest;

namespace {

// Wraps parseBmp over a byte vector. For the empty vector data() may be null with size 0, and the
// "empty" malformed case expects that pair to be refused.
kv::PackedDib parse(const Bytes& b) { return kv::parseBmp(b.data(), b.size()); }

// Copies the block's bytes out so two DIBs can be compared by value, header, table and rows
// together.
Bytes dibBytes(const kv::PackedDib& dib) { return Bytes(dib.data(), dib.data() + dib.size()); }

// EXPECT_TRUE records a failed conversion with the reader's last error but does not stop the test,
// so the caller then compares an empty vector and gets a second, clearer mismatch.
std::vector<uint8_t> rgbaOf(const kv::PackedDib& dib) {
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(kv::dibToRgba(dib, &rgba)) << kv::lastError();
    return rgba;
}

// Each row is width × bits rounded up to a whole 32-bit word. Example: 9 pixels at 4 bits are 36
// bits, so 5 bytes, padded to 8; 33 pixels at 1 bit are 33 bits, so 5 bytes, padded to 8, while 32
// pixels fit exactly in 4.
TEST(DibSizes, RowSizePadsToFourBytes) {
    struct Case {
        const char* name;
        int width, bits;
        int64_t expected;
    };
    const Case cases[] = {
        {"4-bit 9 px", 9, 4, 8},   {"1-bit 9 px", 9, 1, 4},   {"24-bit 3 px", 3, 24, 12},
        {"24-bit 1 px", 1, 24, 4}, {"8-bit 5 px", 5, 8, 8},   {"16-bit 3 px", 3, 16, 8},
        {"32-bit 3 px", 3, 32, 12}, {"1-bit 32 px", 32, 1, 4}, {"1-bit 33 px", 33, 1, 8},
    };
    for (const auto& c : cases) EXPECT_EQ(kv::dibRowSize(c.width, c.bits), c.expected) << c.name;
}

// Header plus table is 40 bytes plus 4 per entry up to 8 bits: 1 bit gives 40 + 8 = 48, 4 bits 40
// + 64 = 104, 8 bits 40 + 1024 = 1064. Above 8 bits there is no table, and an unsupported depth of
// 0 gives 0.
TEST(DibSizes, HeaderTableImageAndDibSize) {
    EXPECT_EQ(kv::dibHeaderAndTableSize(1), 48);
    EXPECT_EQ(kv::dibHeaderAndTableSize(4), 104);
    EXPECT_EQ(kv::dibHeaderAndTableSize(8), 1064);
    EXPECT_EQ(kv::dibHeaderAndTableSize(16), 40);
    EXPECT_EQ(kv::dibHeaderAndTableSize(32), 40);
    EXPECT_EQ(kv::dibHeaderAndTableSize(0), 0);
    EXPECT_EQ(kv::dibImageSize(3, 2, 24), 24);
    EXPECT_EQ(kv::dibImageSize(3, -2, 24), 24);  // top-down heights count by magnitude
    // 9 pixels at 4 bits make 8-byte rows, so 3 rows add 24 bytes to the 104 of header and table.
    EXPECT_EQ(kv::dibSize(9, 3, 4), 104 + 24);
    // 64-bit arithmetic: no wrap for the largest sides, and an overflow is reported
    EXPECT_EQ(kv::dibImageSize(INT_MAX, INT_MIN, 1), int64_t{268435456} * 2147483648);
    // A 32-bit row of INT_MAX pixels is about 8.6e9 bytes; times INT_MAX rows that is about
    // 1.8e19, past the int64 range, so both size functions return -1 instead of a wrapped value.
    EXPECT_EQ(kv::dibImageSize(INT_MAX, INT_MAX, 32), -1);
    EXPECT_EQ(kv::dibSize(INT_MAX, INT_MAX, 32), -1);
    // A negative width yields a row size of 0 rather than a negative number.
    EXPECT_EQ(kv::dibRowSize(-1, 24), 0);
}

// A nonzero biClrUsed is the colour count at any depth; when it is zero the count is 2^bits up to
// 8 bits and 0 above.
TEST(DibSizes, ColourCountRule) {
    EXPECT_EQ(kv::dibColors(infoHeader(1, 1, 8, 17)), 17);
    EXPECT_EQ(kv::dibColors(infoHeader(1, 1, 8)), 256);
    EXPECT_EQ(kv::dibColors(infoHeader(1, 1, 1)), 2);
    EXPECT_EQ(kv::dibColors(infoHeader(1, 1, 24)), 0);
    EXPECT_EQ(kv::dibColors(infoHeader(1, 1, 24, 5)), 5);
}

// For each depth the blank 9 × 3 DIB must have the documented size, a 40-byte header, the given
// biClrUsed and table length, and zeroed rows. A 1-bit table stays all zero (black), while 4- and
// 8-bit tables repeat the 16 default colours, so 8-bit entry 17 equals default entry 1.
TEST(BlankDib, TableAndHeaderPerDepth) {
    struct Case {
        int bits;
        uint32_t clrUsed;
        int tableEntries;  // entries in front of the rows
    };
    const Case cases[] = {{1, 0, 2}, {4, 16, 16}, {8, 256, 256}, {16, 0, 0}, {24, 0, 0}, {32, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        const kv::PackedDib dib = kv::createBlankDib(9, 3, c.bits);
        ASSERT_TRUE(dib.valid()) << kv::lastError();
        EXPECT_EQ(static_cast<int64_t>(dib.size()), kv::dibSize(9, 3, c.bits));
        const kv::BITMAPINFOHEADER h = dib.header();
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, 9);
        EXPECT_EQ(h.biHeight, 3);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biCompression, kv::BI_RGB);
        EXPECT_EQ(h.biClrUsed, c.clrUsed);
        EXPECT_EQ(h.biSizeImage, kv::dibImageSize(9, 3, c.bits));
        EXPECT_EQ(dib.bits() - dib.data(), 40 + 4 * c.tableEntries);
        const uint8_t* t = dib.colorTable();
        for (int i = 0; i < c.tableEntries; ++i) {
            const uint32_t want = c.bits == 1 ? 0 : kv::kDefaultColorTable[i % 16];
            // Table entries are stored blue, green, red, reserved; this rebuilds them as 0xRRGGBB
            // to compare with kDefaultColorTable.
            const uint32_t got = uint32_t{t[4 * i + 2]} << 16 | uint32_t{t[4 * i + 1]} << 8 | t[4 * i];
            ASSERT_EQ(got, want) << "entry " << i;
            ASSERT_EQ(t[4 * i + 3], 0);
        }
        // Every byte from the first row to the end of the block must be zero.
        for (const uint8_t* p = dib.bits(); p < dib.data() + dib.size(); ++p) ASSERT_EQ(*p, 0);
    }
}

// The full-table variant always reserves 1064 bytes besides the rows, whatever the depth, but its
// header and table bytes up to the rows are identical to the plain DIB's. For 24 bits the rows
// therefore still start at offset 40 and the block is 1024 bytes longer than the plain one.
TEST(BlankDib, FullTableLeavesRoomFor256Entries) {
    for (int bits : {1, 4, 8, 24, 32}) {
        const kv::PackedDib dib = kv::createBlankDibFullTable(5, 4, bits);
        ASSERT_TRUE(dib.valid()) << bits;
        EXPECT_EQ(static_cast<int64_t>(dib.size()), kv::dibImageSize(5, 4, bits) + 1064) << bits;
        EXPECT_EQ(dib.header().biSizeImage, kv::dibImageSize(5, 4, bits)) << bits;
        // the rows sit where the colour rule puts them, as in the plain blank DIB
        const kv::PackedDib plain = kv::createBlankDib(5, 4, bits);
        EXPECT_EQ(dib.bits() - dib.data(), plain.bits() - plain.data()) << bits;
        EXPECT_EQ(Bytes(dib.data(), dib.bits()), Bytes(plain.data(), plain.bits())) << bits;
    }
}

// Each refusal must return an empty DIB and set an error starting with "DIB: "; clearing the error
// first stops a message left by an earlier case from satisfying the check. Only createBlankDib's
// message is tested; the full-table variant is checked just for emptiness.
TEST(BlankDib, RefusesBadSizesAndDepths) {
    struct Case {
        const char* name;
        int width, height, bits;
    };
    const Case cases[] = {
        {"bit count 7", 4, 4, 7},       {"bit count 0", 4, 4, 0},      {"zero width", 0, 4, 24},
        {"negative height", 4, -4, 24}, {"side over limit", 40000, 1, 8}, {"too many pixels", 10000, 10000, 1},
        {"side one over 16384", 16385, 1, 24},
    };
    for (const auto& c : cases) {
        kv::clearLastError();
        EXPECT_TRUE(kv::createBlankDib(c.width, c.height, c.bits).empty()) << c.name;
        // rfind with start position 0 can only match at the beginning, so this is a prefix test.
        EXPECT_EQ(std::string(kv::lastError()).rfind("DIB: ", 0), 0u) << c.name;
        EXPECT_TRUE(kv::createBlankDibFullTable(c.width, c.height, c.bits).empty()) << c.name;
    }
}

TEST(CopyDib, CopiesTheWholeBlockIndependently) {
    // An 8-bit picture with a 2-entry table is smaller than the header's DIB size; the copy must
    // take the block's own bytes, not read past them.
    const Bytes file = bmpBytes(infoHeader(3, 2, 8, 2), rampTable(2), patternRows(4, 2));
    // The parsed block holds 40 header bytes, 8 table bytes and 8 row bytes, 56 in all, against
    // 1072 from dibSize(3, 2, 8), which assumes a full 256-entry table.
    kv::PackedDib dib = parse(file);
    ASSERT_TRUE(dib.valid()) << kv::lastError();
    ASSERT_LT(static_cast<int64_t>(dib.size()), kv::dibSize(3, 2, 8));
    kv::PackedDib copy = kv::copyDib(dib);
    ASSERT_EQ(dibBytes(copy), dibBytes(dib));
    // Flipping a pixel byte of the copy must leave the source unchanged, which shows the two
    // blocks do not share storage.
    copy.bits()[0] ^= 0xFF;
    EXPECT_NE(dibBytes(copy), dibBytes(dib));
    EXPECT_TRUE(kv::copyDib(kv::PackedDib()).empty());
}

// Rows are 3 × 3 = 9 bytes padded to 12. The file stores the bottom row first and each pixel as
// blue, green, red, while dibToRgba emits the top row first as red, green, blue, alpha 255; so the
// stored bytes 3, 2, 1 become red 1, green 2, blue 3.
TEST(ReadBmp, TwentyFourBitRowsAndHeaderAreNormalised) {
    const Bytes rows = {
        // bottom row: blue, green, red pixels, 3 bytes of padding
        255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0,
        // top row: white, black, (1, 2, 3)
        255, 255, 255, 0, 0, 0, 3, 2, 1, 0, 0, 0};
    kv::BITMAPINFOHEADER h = infoHeader(3, 2, 24);
    h.biSizeImage = 0;  // readers compute it
    h.biXPelsPerMeter = 2835;
    const kv::PackedDib dib = parse(bmpBytes(h, {}, rows));
    ASSERT_TRUE(dib.valid()) << kv::lastError();
    // A zero biSizeImage is replaced by the computed 12 × 2 = 24, while other fields such as the
    // resolution are kept as read.
    EXPECT_EQ(dib.header().biSizeImage, 24u);
    EXPECT_EQ(dib.header().biXPelsPerMeter, 2835);
    EXPECT_EQ(dib.stride(), 12);
    EXPECT_EQ(Bytes(dib.bits(), dib.bits() + 24), rows);
    const std::vector<uint8_t> want = {255, 255, 255, 255, 0, 0, 0, 255, 1, 2, 3, 255,
                                       0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255};
    EXPECT_EQ(rgbaOf(dib), want);
}

// Dropping the 14-byte file header leaves a packed DIB, and the reader must produce identical
// bytes from either form.
TEST(ReadBmp, FileWithoutFileHeaderIsReadAsDib) {
    const Bytes withHeader = bmpBytes(infoHeader(5, 3, 8), rampTable(256), patternRows(8, 3));
    const Bytes bare(withHeader.begin() + 14, withHeader.end());
    const kv::PackedDib a = parse(withHeader), b = parse(bare);
    ASSERT_TRUE(a.valid()) << kv::lastError();
    ASSERT_TRUE(b.valid()) << kv::lastError();
    EXPECT_EQ(dibBytes(a), dibBytes(b));
}

// A 12-byte core header with 3-byte table entries must be widened to the same block as the 40-byte
// header with 4-byte entries. The byte comparison also covers biClrUsed, which both readings set
// to 2^bits for indexed depths and leave 0 for 24 bits.
TEST(ReadBmp, CoreHeaderReadsLikeItsInfoHeaderEquivalent) {
    for (int bits : {1, 4, 8, 24}) {
        SCOPED_TRACE(bits);
        const int colors = bits <= 8 ? 1 << bits : 0;
        const Bytes rows = patternRows(kv::dibRowSize(7, bits), 3, static_cast<uint8_t>(bits));
        const kv::PackedDib core = parse(coreBmpBytes(7, 3, bits, rampTable(colors, 3), rows));
        const kv::PackedDib info = parse(bmpBytes(infoHeader(7, 3, bits), rampTable(colors), rows));
        ASSERT_TRUE(core.valid()) << kv::lastError();
        ASSERT_TRUE(info.valid()) << kv::lastError();
        EXPECT_EQ(dibBytes(core), dibBytes(info));
        EXPECT_EQ(core.header().biClrUsed, static_cast<uint32_t>(colors));
    }
}

// Two 24-bit pixels make 6 bytes padded to 8. Stored row y of the bottom-up file goes to slot 3 −
// y in the top-down file, and the reader must flip it back and make the height positive.
TEST(ReadBmp, TopDownFileIsStoredBottomUp) {
    const Bytes rows = patternRows(8, 4);
    // Sized once and filled row by row: growing it by inserts trips a false g++ 12 -O3 warning.
    Bytes flipped(rows.size());
    // Example: the first stored row (bottom, y = 0) goes to byte offset 24, the last slot of the
    // top-down file.
    for (int y = 0; y < 4; ++y) std::copy_n(rows.begin() + y * 8, 8, flipped.begin() + (3 - y) * 8);
    const kv::PackedDib up = parse(bmpBytes(infoHeader(2, 4, 24), {}, rows));
    const kv::PackedDib down = parse(bmpBytes(infoHeader(2, -4, 24), {}, flipped));
    ASSERT_TRUE(down.valid()) << kv::lastError();
    EXPECT_EQ(down.height(), 4);
    EXPECT_EQ(dibBytes(down), dibBytes(up));
}

TEST(ReadBmp, ColourTableSizes) {
    // Fewer entries than 2^bits: the table is kept short and indices past it are black.
    {
        const Bytes rows = {0x01, 0x23, 0, 0};  // indices 0..3
        // With biClrUsed 2 the ramp table has entries black and (1, 2, 3); pixels 2 and 3 index
        // past it and must come out black, not as whatever bytes follow.
        const kv::PackedDib dib = parse(bmpBytes(infoHeader(4, 1, 4, 2), rampTable(2), rows));
        ASSERT_TRUE(dib.valid()) << kv::lastError();
        EXPECT_EQ(dib.header().biClrUsed, 2u);
        const std::vector<uint8_t> want = {0, 0, 0, 255, 1, 2, 3, 255, 0, 0, 0, 255, 0, 0, 0, 255};
        EXPECT_EQ(rgbaOf(dib), want);
    }
    // More entries than 2^bits: the file's rows follow all of them, 2^bits are kept.
    {
        // A 1-bit file whose table claims 4 entries: with bfOffBits zeroed the rows must be found
        // after all 16 table bytes, yet the DIB keeps only 2 entries, so biClrUsed drops to 2 and
        // the first row byte is still 0xAA.
        Bytes file = bmpBytes(infoHeader(8, 1, 1, 4), rampTable(4), {0xAA, 0, 0, 0});
        put32(&file, kOffBfOffBits, 0);  // rows located from the end of the table alone
        const kv::PackedDib dib = parse(file);
        ASSERT_TRUE(dib.valid()) << kv::lastError();
        EXPECT_EQ(dib.header().biClrUsed, 2u);
        EXPECT_EQ(dib.bits()[0], 0xAA);
    }
    // A table above 8 bits is an optimisation hint; it is dropped.
    {
        // A 24-bit file with 3 table entries keeps none of them: 40 header bytes plus one 4-byte
        // row give 44, and the pixel bytes 9, 8, 7 read as red 7, green 8, blue 9.
        const kv::PackedDib dib = parse(bmpBytes(infoHeader(1, 1, 24, 3), rampTable(3), {9, 8, 7, 0}));
        ASSERT_TRUE(dib.valid()) << kv::lastError();
        EXPECT_EQ(dib.header().biClrUsed, 0u);
        EXPECT_EQ(dib.size(), 44u);
        EXPECT_EQ(rgbaOf(dib), (std::vector<uint8_t>{7, 8, 9, 255}));
    }
}

TEST(ReadBmp, PixelOffsetIsHonoured) {
    // bmpBytes computed bfSize as 54 from the empty rows, and it stays so; the reader still
    // accepts the file. Four filler bytes follow the header, then the row 1, 2, 3 plus one byte of
    // padding.
    Bytes file = bmpBytes(infoHeader(1, 1, 24), {}, {});
    file.insert(file.end(), {0xEE, 0xEE, 0xEE, 0xEE, 1, 2, 3, 0});  // 4 bytes of gap, then the row
    put32(&file, kOffBfOffBits, 54 + 4);
    const kv::PackedDib dib = parse(file);
    ASSERT_TRUE(dib.valid()) << kv::lastError();
    EXPECT_EQ(rgbaOf(dib), (std::vector<uint8_t>{3, 2, 1, 255}));
}

TEST(ReadBmp, BitfieldMasks) {
    // Packs the red, green and blue masks as three 32-bit words in host byte order, the layout the
    // reader takes after the header.
    auto masks = [](uint32_t r, uint32_t g, uint32_t b) {
        Bytes m(12);
        std::memcpy(m.data(), &r, 4);
        std::memcpy(m.data() + 4, &g, 4);
        std::memcpy(m.data() + 8, &b, 4);
        return m;
    };
    // 16-bit 5-6-5 after a 40-byte header: red 0xF800, green 0x07E0
    {
        // Pixel 0 is 0xF800, full red, and pixel 1 is 0x07E0, full green. The 5-bit red 31 scales
        // to 248 and the 6-bit green 63 to 252, and the rows begin after 40 header bytes plus 12
        // mask bytes, at 52.
        const Bytes rows = {0x00, 0xF8, 0xE0, 0x07};
        const kv::PackedDib dib =
            parse(bmpBytes(infoHeader(2, 1, 16, 0, kv::BI_BITFIELDS), masks(0xF800, 0x07E0, 0x001F), rows));
        ASSERT_TRUE(dib.valid()) << kv::lastError();
        EXPECT_EQ(dib.header().biCompression, kv::BI_BITFIELDS);
        EXPECT_EQ(dib.bits() - dib.data(), 52);
        EXPECT_EQ(rgbaOf(dib), (std::vector<uint8_t>{248, 0, 0, 255, 0, 252, 0, 255}));
    }
    // 32-bit with the masks inside a 124-byte header
    {
        kv::BITMAPINFOHEADER h = infoHeader(1, 1, 32, 0, kv::BI_BITFIELDS);
        h.biSize = 124;
        const Bytes rows = {0x11, 0x22, 0x33, 0x44};  // 0x44332211
        // The masks are passed as the header tail, so they occupy bytes 40 to 51 inside the
        // 124-byte header. With red 0xFF, green 0xFF00 and blue 0xFF000000, the pixel 0x44332211
        // gives red 0x11, green 0x22, blue 0x44, and the kept header is cut to 40 bytes.
        const kv::PackedDib dib = parse(bmpBytes(h, {}, rows, true, masks(0x000000FF, 0x0000FF00, 0xFF000000)));
        ASSERT_TRUE(dib.valid()) << kv::lastError();
        EXPECT_EQ(dib.header().biSize, 40u);
        EXPECT_EQ(rgbaOf(dib), (std::vector<uint8_t>{0x11, 0x22, 0x44, 255}));
    }
}

TEST(DibToRgba, EveryDepth) {
    struct Case {
        const char* name;
        int bits;
        Bytes table;
        Bytes row;  // one row, 4 pixels wide
        std::vector<uint8_t> rgb;
    };
    // Expected colours for the ramp table (i, 2i, 3i), traced: 0x50 is bits 0101, giving indices
    // 0, 1, 0, 1; 0x12 0xF0 gives 1, 2, 15, 0; index 255 is (255, 510 mod 256, 765 mod 256) =
    // (255, 254, 253). In 5-5-5, 0x7C00 is red 31 → 248 and 0x7FFF is white 248.
    const Case cases[] = {
        {"1-bit, most significant bit first", 1, rampTable(2), {0x50, 0, 0, 0},
         {0, 0, 0, 1, 2, 3, 0, 0, 0, 1, 2, 3}},
        {"4-bit, high nibble first", 4, rampTable(16), {0x12, 0xF0, 0, 0},
         {1, 2, 3, 2, 4, 6, 15, 30, 45, 0, 0, 0}},
        {"8-bit", 8, rampTable(256), {0, 1, 255, 80},
         {0, 0, 0, 1, 2, 3, 255, 254, 253, 80, 160, 240}},
        {"16-bit 5-5-5", 16, {}, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F},
         {248, 0, 0, 0, 248, 0, 0, 0, 248, 248, 248, 248}},
        {"24-bit", 24, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
        {"32-bit, fourth byte ignored", 32, {}, {1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 9, 9, 10, 11, 12, 9},
         {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const kv::PackedDib dib = parse(bmpBytes(infoHeader(4, 1, c.bits), c.table, c.row));
        ASSERT_TRUE(dib.valid()) << kv::lastError();
        const std::vector<uint8_t> rgba = rgbaOf(dib);
        ASSERT_EQ(rgba.size(), 16u);
        // Alpha is 255 at every depth, including 32 bits, whose fourth byte is 9 in the input.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(rgba[4 * i + 0], c.rgb[3 * i + 0]) << "pixel " << i;
            EXPECT_EQ(rgba[4 * i + 1], c.rgb[3 * i + 1]) << "pixel " << i;
            EXPECT_EQ(rgba[4 * i + 2], c.rgb[3 * i + 2]) << "pixel " << i;
            EXPECT_EQ(rgba[4 * i + 3], 255) << "pixel " << i;
        }
    }
}

TEST(DibToRgba, RefusesEmptyDibAndNullTarget) {
    std::vector<uint8_t> rgba = {1};
    // A refused conversion must leave the target vector as it was, here still one element long.
    EXPECT_FALSE(kv::dibToRgba(kv::PackedDib(), &rgba));
    EXPECT_EQ(rgba.size(), 1u);
    EXPECT_FALSE(kv::dibToRgba(kv::createBlankDib(1, 1, 24), nullptr));
    // a header that claims more rows than the block holds
    kv::PackedDib dib = kv::createBlankDib(4, 4, 24);
    kv::BITMAPINFOHEADER h = dib.header();
    h.biHeight = 5;
    // After setHeader claims 5 rows for a 4-row block the DIB reports itself invalid and bits()
    // yields null, and conversion must fail instead of reading past the block.
    dib.setHeader(h);
    EXPECT_FALSE(dib.valid());
    EXPECT_EQ(dib.bits(), nullptr);
    EXPECT_FALSE(kv::dibToRgba(dib, &rgba));
}

TEST(ReadBmp, MalformedFilesAreRefused) {
    // 3 × 2 at 8 bits with a full table: 14 + 40 + 1024 + 8 = 1086 bytes, the file every mutated
    // case is derived from.
    const Bytes good = bmpBytes(infoHeader(3, 2, 8), rampTable(256), patternRows(4, 2));
    auto with32 = [&](size_t at, uint32_t v) {
        Bytes b = good;
        put32(&b, at, v);
        return b;
    };
    auto with16 = [&](size_t at, uint16_t v) {
        Bytes b = good;
        put16(&b, at, v);
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"signature only", {'B', 'M'}},
        {"truncated file header", Bytes(good.begin(), good.begin() + 12)},
        {"truncated info header", Bytes(good.begin(), good.begin() + 30)},
        {"truncated colour table", Bytes(good.begin(), good.begin() + 54 + 100)},
        {"truncated pixels", Bytes(good.begin(), good.end() - 1)},
        {"huge dimensions", [&] {
             // Width and height 100000 each, the same pair as "huge dimensions".
             Bytes b = with32(kOffBiWidth, 100000);
             put32(&b, kOffBiHeight, 100000);
             return b;
         }()},
        {"too many pixels", [&] {
             // Width and height 30000 each, 9e8 pixels.
             Bytes b = with32(kOffBiWidth, 30000);
             put32(&b, kOffBiHeight, 30000);
             return b;
         }()},
        {"zero width", with32(kOffBiWidth, 0)},
        {"negative width", with32(kOffBiWidth, static_cast<uint32_t>(-3))},
        {"zero height", with32(kOffBiHeight, 0)},
        {"most negative height", with32(kOffBiHeight, 0x80000000u)},
        {"pixel offset past the end", with32(kOffBfOffBits, static_cast<uint32_t>(good.size() + 100))},
        {"pixel offset 0xFFFFFFFF", with32(kOffBfOffBits, 0xFFFFFFFFu)},
        {"pixel offset inside the header", with32(kOffBfOffBits, 20)},
        {"colour count 2^31", with32(kOffBiClrUsed, 0x80000000u)},
        {"colour count 257", with32(kOffBiClrUsed, 257)},
        {"bit count 7", with16(kOffBiBitCount, 7)},
        {"bit count 0", with16(kOffBiBitCount, 0)},
        {"header size 13", with32(kOffBiSize, 13)},
        {"header size 0", with32(kOffBiSize, 0)},
        {"header size past the end", with32(kOffBiSize, 0xFFFFFFF0u)},
        {"two planes", with16(kOffBiPlanes, 2)},
        {"run-length compression", with32(kOffBiCompression, kv::BI_RLE8)},
        {"bitfields on 8 bits", with32(kOffBiCompression, kv::BI_BITFIELDS)},
        {"unknown compression", with32(kOffBiCompression, 0x47504A)},
        {"bitfields masks past a 44-byte header",
         bmpBytes([] {
             // With biSize 44 only 4 bytes lie past the 40 standard fields, fewer than the 12
             // bytes the three masks take.
             kv::BITMAPINFOHEADER h = infoHeader(1, 1, 16, 0, kv::BI_BITFIELDS);
             h.biSize = 44;
             return h;
         }(), {}, {0, 0, 0, 0})},
        {"not a picture", Bytes(64, 'x')},
    };
    // Every case must be refused and set an error starting with "BMP: "; the message itself is
    // printed when it does not match.
    for (const auto& c : cases) {
        kv::clearLastError();
        EXPECT_TRUE(parse(c.bytes).empty()) << c.name;
        EXPECT_EQ(std::string(kv::lastError()).rfind("BMP: ", 0), 0u) << c.name << ": " << kv::lastError();
    }
    EXPECT_TRUE(kv::parseBmp(nullptr, 10).empty());
    // The unmodified file must still parse, so each refusal above comes from its own change.
    ASSERT_TRUE(parse(good).valid()) << kv::lastError();
}

TEST(ReadBmp, MissingFileAndDirectoryAreRefused) {
    EXPECT_TRUE(kv::readBmpFile(nullptr).empty());
    kv::clearLastError();
    // A missing path fails at open, and the message must say so.
    EXPECT_TRUE(kv::readBmpFile("/nonexistent/dir/picture.bmp").empty());
    EXPECT_NE(std::string(kv::lastError()).find("cannot open"), std::string::npos) << kv::lastError();
    // A directory and a device are refused by their file type before any reading; "/dev/zero"
    // would otherwise supply bytes without end.
    EXPECT_TRUE(kv::readBmpFile("/tmp").empty());
    EXPECT_NE(std::string(kv::lastError()).find("directory"), std::string::npos) << kv::lastError();
    // a device never ends; it is refused rather than read to the limit
    EXPECT_TRUE(kv::readBmpFile("/dev/zero").empty());
    EXPECT_NE(std::string(kv::lastError()).find("not a regular file"), std::string::npos) << kv::lastError();
}

TEST(ReadBmp, OversizedFileIsRefusedUnread) {
    // sparse: takes no disk space, and would take seconds to read if the size were not checked
    const std::string path = ::testing::TempDir() + "kv_oversized_" + std::to_string(getpid()) + ".bmp";
    {
        std::ofstream out(path, std::ios::binary);
        const Bytes header = bmpBytes(infoHeader(1, 1, 24), {}, {1, 2, 3, 0});
        out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    }
    // Extending with resize_file puts the file exactly one byte over kMaxBmpFileBytes while its
    // start is still a valid small BMP, so only the size check can refuse it.
    std::filesystem::resize_file(path, static_cast<uintmax_t>(kv::kMaxBmpFileBytes) + 1);
    kv::clearLastError();
    EXPECT_TRUE(kv::readBmpFile(path.c_str()).empty());
    EXPECT_NE(std::string(kv::lastError()).find("over the limit"), std::string::npos) << kv::lastError();
    // Only EXPECT checks come before this line, so the temporary file is removed even when one
    // fails.
    std::filesystem::remove(path);
}

TEST(Palette, FromDibTable) {
    const kv::PackedDib dib = parse(bmpBytes(infoHeader(2, 2, 8, 5), rampTable(5), patternRows(4, 2)));
    // The second argument becomes the flags of every entry, and the entries turn the table's blue,
    // green, red bytes into red, green and blue fields, one per table entry.
    const std::vector<kv::PaletteEntry> pal = kv::paletteFromDib(dib, 4);
    ASSERT_EQ(pal.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pal[i].red, i);
        EXPECT_EQ(pal[i].green, 2 * i);
        EXPECT_EQ(pal[i].blue, 3 * i);
        EXPECT_EQ(pal[i].flags, 4);
    }
    // two colours are always black and white
    const kv::PackedDib mono = parse(bmpBytes(infoHeader(8, 1, 1), {10, 20, 30, 0, 40, 50, 60, 0}, {0, 0, 0, 0}));
    const std::vector<kv::PaletteEntry> bw = kv::paletteFromDib(mono, 0);
    ASSERT_EQ(bw.size(), 2u);
    EXPECT_EQ(bw[0].red + bw[0].green + bw[0].blue, 0);
    EXPECT_EQ(bw[1].red & bw[1].green & bw[1].blue, 255);
    // no table, no palette
    EXPECT_TRUE(kv::paletteFromDib(kv::createBlankDib(2, 2, 24), 0).empty());
    EXPECT_TRUE(kv::paletteFromDib(kv::PackedDib(), 0).empty());
}

TEST(Palette, ColourTableFromPalette) {
    // palette indices: 16-bit words 0..n-1
    kv::PackedDib dib = kv::createBlankDib(2, 2, 4);
    // DIB_PAL_COLORS with no palette writes index words 0 to 15, one per entry of the 4-bit table.
    ASSERT_TRUE(kv::colorTableFromPalette(&dib, nullptr, 0, kv::DIB_PAL_COLORS));
    for (int i = 0; i < 16; ++i) {
        uint16_t v;
        std::memcpy(&v, dib.colorTable() + 2 * i, 2);
        EXPECT_EQ(v, i);
    }
    // colours: the first min(n, count) entries are replaced, the rest kept
    kv::PackedDib dib8 = kv::createBlankDib(2, 2, 8);
    const kv::PaletteEntry pal[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    // Each PaletteEntry is red, green, blue, flags and lands in the table as blue, green, red, 0;
    // only the first 3 of the 256 entries change.
    ASSERT_TRUE(kv::colorTableFromPalette(&dib8, pal, 3, kv::DIB_RGB_COLORS));
    const uint8_t* t = dib8.colorTable();
    EXPECT_EQ(Bytes(t, t + 12), (Bytes{3, 2, 1, 0, 6, 5, 4, 0, 9, 8, 7, 0}));
    EXPECT_EQ(Bytes(t + 12, t + 16), (Bytes{0x00, 0x80, 0x80, 0}));  // default entry 3
    // no palette: the default table
    ASSERT_TRUE(kv::colorTableFromPalette(&dib8, nullptr, 0, kv::DIB_RGB_COLORS));
    // A null palette restores the default table: entry 0 black, entry 1 with red 0x80.
    EXPECT_EQ(Bytes(t, t + 8), (Bytes{0, 0, 0, 0, 0, 0, 0x80, 0}));
    // bitfield masks are left alone, and a missing DIB fails
    kv::PackedDib bf = parse(bmpBytes(infoHeader(1, 1, 16, 0, kv::BI_BITFIELDS),
                                      {0, 0x7C, 0, 0, 0xE0, 3, 0, 0, 0x1F, 0, 0, 0}, {0, 0, 0, 0}));
    ASSERT_TRUE(bf.valid());
    const Bytes before = dibBytes(bf);
    // The 16-bit DIB's 12 bytes after the header are masks, not a table; the call reports success
    // but its bytes stay unchanged.
    EXPECT_TRUE(kv::colorTableFromPalette(&bf, pal, 3, kv::DIB_PAL_COLORS));
    EXPECT_EQ(dibBytes(bf), before);
    // A null DIB and an empty DIB both fail, whatever the palette.
    EXPECT_FALSE(kv::colorTableFromPalette(nullptr, pal, 3, 0));
    kv::PackedDib empty;
    EXPECT_FALSE(kv::colorTableFromPalette(&empty, pal, 3, 0));
}

// Mutated valid files: every result is either refused or a DIB whose header matches its block.
TEST(ReadBmp, MutatedFilesAreRefusedOrConsistent) {
    // Ten seeds cover every depth, a top-down height, masks, a file without a file header, a core
    // header and both run-length kinds. The RLE8 rows decode as: 3 × index 7, 1 × index 9, end of
    // line, literal 10 11 12 plus a pad byte, delta 0 right and 1 up, 1 × index 5, end of bitmap.
    std::vector<Bytes> seeds = {
        bmpBytes(infoHeader(9, 3, 1), rampTable(2), patternRows(4, 3)),
        bmpBytes(infoHeader(9, 3, 4, 7), rampTable(7), patternRows(8, 3)),
        bmpBytes(infoHeader(5, 4, 8), rampTable(256), patternRows(8, 4)),
        bmpBytes(infoHeader(3, -3, 16), {}, patternRows(8, 3)),
        bmpBytes(infoHeader(3, 2, 16, 0, kv::BI_BITFIELDS), {0, 0xF8, 0, 0, 0xE0, 7, 0, 0, 0x1F, 0, 0, 0},
                 patternRows(8, 2)),
        bmpBytes(infoHeader(7, 2, 24), {}, patternRows(24, 2)),
        bmpBytes(infoHeader(2, 2, 32), {}, patternRows(8, 2), false),
        coreBmpBytes(6, 2, 4, rampTable(16, 3), patternRows(4, 2)),
        // Run-length data: runs, an end of line, a literal, a delta and the end mark.
        bmpBytes(infoHeader(4, 3, 8, 0, kv::BI_RLE8), rampTable(256),
                 {3, 7, 1, 9, 0, 0, 0, 3, 10, 11, 12, 0, 0, 2, 0, 1, 1, 5, 0, 1}),
        bmpBytes(infoHeader(5, 2, 4, 16, kv::BI_RLE4), rampTable(16), {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 2, 0xF6, 0, 1}),
    };
    // Offsets assume a 14-byte file header, so in the seed without one these writes land on other
    // fields, which is still a valid mutation.
    const size_t headerFields[] = {kOffBfOffBits, kOffBiSize,       kOffBiWidth,     kOffBiHeight,
                                   kOffBiPlanes,  kOffBiCompression, kOffBiSizeImage, kOffBiClrUsed};
    // Values at the limits of 8-, 16- and 32-bit fields, plus the core and info header sizes 12
    // and 40.
    const uint32_t interesting[] = {0, 1, 2, 3, 12, 40, 255, 256, 257, 0x7FFF, 0x8000, 0xFFFF,
                                    0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    // A fixed seed makes every run mutate the same way, so a failing iteration, reported by
    // SCOPED_TRACE, can be repeated.
    std::mt19937 rng(20240611);
    int accepted = 0;
    for (int iter = 0; iter < 1000; ++iter) {
        Bytes b = seeds[iter % seeds.size()];
        const int kind = static_cast<int>(rng() % 4);
        if (kind == 0) {  // flip a few random bytes
            // XOR with 1 to 255 always changes the chosen byte.
            for (int n = 1 + static_cast<int>(rng() % 6); n > 0; --n) b[rng() % b.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
        } else if (kind == 1) {  // an interesting value in a header field
            const size_t at = headerFields[rng() % std::size(headerFields)];
            // The bound keeps the 4-byte write inside the buffer.
            if (at + 4 <= b.size()) put32(&b, at, interesting[rng() % std::size(interesting)]);
        } else if (kind == 2) {  // cut the file short
            // The new size is below the old one and may be 0, which gives the empty input.
            b.resize(rng() % b.size());
        } else {  // a random 16-bit word in the first 60 bytes
            // The offset is below size − 1, so both bytes of the word stay inside the buffer.
            const size_t at = rng() % std::min<size_t>(b.size() - 1, 60);
            put16(&b, at, static_cast<uint16_t>(rng()));
        }
        const kv::PackedDib dib = parse(b);
        if (dib.empty()) continue;
        ++accepted;
        SCOPED_TRACE(iter);
        ASSERT_TRUE(dib.valid());
        const kv::BITMAPINFOHEADER h = dib.header();
        // Whatever is accepted, run-length input included, must be stored uncompressed:
        // biSizeImage equals the computed size, and the block is exactly the header, table and
        // rows, with nothing left over.
        ASSERT_EQ(int64_t{h.biSizeImage}, kv::dibImageSize(h.biWidth, h.biHeight, h.biBitCount));
        ASSERT_EQ(static_cast<int64_t>(dib.size()), kv::dibBitsOffset(h) + h.biSizeImage);
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(kv::dibToRgba(dib, &rgba));
        ASSERT_EQ(rgba.size(), static_cast<size_t>(h.biWidth) * h.biHeight * 4);
    }
    // At least one of the 1000 mutated files must be accepted, or the consistency checks would
    // never run.
    EXPECT_GT(accepted, 0);  // the mutations do not all break the files
}

}  // namespace
