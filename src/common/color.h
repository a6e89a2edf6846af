// color.h - colours as 0x00BBGGRR words (red in the low byte), as they cross the interface.
#pragma once

#include <cstdint>

namespace kv {

using Color = uint32_t;

// Only the low 8 bits of each component count: (256, 0, 0) is black.
constexpr Color packColor(int r, int g, int b) {
    return (static_cast<uint32_t>(r) & 0xFFu) | ((static_cast<uint32_t>(g) & 0xFFu) << 8) |
           ((static_cast<uint32_t>(b) & 0xFFu) << 16);
}
constexpr int colorRed(Color c) { return static_cast<int>(c & 0xFFu); }
constexpr int colorGreen(Color c) { return static_cast<int>((c >> 8) & 0xFFu); }
constexpr int colorBlue(Color c) { return static_cast<int>((c >> 16) & 0xFFu); }

// Writes the three components; null targets are skipped by the caller's frame, not here.
inline void unpackColor(Color c, int* r, int* g, int* b) {
    *r = colorRed(c);
    *g = colorGreen(c);
    *b = colorBlue(c);
}

// Components as GL wants them, each byte / 255.
inline void colorToFloats(Color c, float out[3]) {
    out[0] = static_cast<float>(colorRed(c)) / 255.0f;
    out[1] = static_cast<float>(colorGreen(c)) / 255.0f;
    out[2] = static_cast<float>(colorBlue(c)) / 255.0f;
}

}  // namespace kv
