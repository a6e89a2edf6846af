// font_common.cpp - the font layer's parts that need no font library: the Windows-1252 code
// page, default font records and reading rendered glyph pixels.
#include <cstring>

#include "platform/font_face.h"

namespace kv::platform {

namespace {

// 0x80..0x9F; 0 marks the bytes the code page leaves undefined.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88..8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98..9F
};

// Writes one code point as UTF-8 in one to three bytes, so only values below 0x10000 encode
// correctly; every value cp1252ToUnicode returns fits. Example: 0x20AC gives E2 82 AC.
void appendUtf8(uint32_t c, std::string* out) {
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

uint32_t cp1252ToUnicode(uint8_t byte) {
    // Only 0x80..0x9F need the table; every other byte, including 0xA0..0xFF, has the Unicode code
    // point equal to its value.
    if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
    return byte;
}

std::string cp1252ToUtf8(const char* text, size_t maxLength) {
    std::string out;
    if (!text) return out;
    for (size_t i = 0; i < maxLength && text[i] != '\0'; ++i) {
        const uint32_t c = cp1252ToUnicode(static_cast<uint8_t>(text[i]));
        // A zero here can only come from an undefined byte, because a NUL byte has already ended
        // the loop, so undefined bytes are dropped.
        if (c != 0) appendUtf8(c, &out);
    }
    return out;
}

KvLogFont makeLogFont(int32_t height, const char* faceName) {
    KvLogFont font;
    std::memset(&font, 0, sizeof font);
    font.lfHeight = height;
    font.lfWeight = 400;
    font.lfCharSet = 1;
    if (faceName) {
        // Copying at most size - 1 bytes leaves the memset's final zero in place, so the name
        // stays terminated.
        const size_t n = strnlen(faceName, sizeof font.lfFaceName - 1);
        std::memcpy(font.lfFaceName, faceName, n);
    }
    return font;
}

int GlyphBitmap::coverage(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= rows) return 0;
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(pitch);
    if (rendering == GlyphRendering::Mono) {
        // Pixel x sits in byte x / 8 under mask 0x80 >> (x % 8); for x = 10 that is byte 1, mask
        // 0x20.
        const size_t i = row + static_cast<size_t>(x / 8);
        if (i >= pixels.size()) return 0;
        return (pixels[i] & (0x80 >> (x % 8))) ? 255 : 0;
    }
    // Returns 0 instead of reading past the end when pixels is shorter than rows * pitch.
    const size_t i = row + static_cast<size_t>(x);
    return i < pixels.size() ? pixels[i] : 0;
}

}  // namespace kv::platform
