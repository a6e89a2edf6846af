// picture_reader.cpp - BMP or PNG bytes to a packed DIB.
#include "images/picture_reader.h"

#include <vector>

#include "common/error.h"
#include "glwindow/image_file.h"

namespace kv {

namespace {

// c over white with coverage a (0..255), rounded.
uint8_t overWhite(uint8_t c, uint8_t a) { return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255); }

// Decodes the PNG into top-down RGBA and copies it into a blank 32-bit DIB whose rows run
// bottom-up. The decoded red, green and blue go to DIB bytes 2, 1 and 0. Each colour is laid over
// white by its alpha, so c = 0 with a = 128 gives (0 + 255 * 127 + 127) / 255 = 127. An empty DIB
// is returned when decoding or allocation fails.
PackedDib dibFromPng(const uint8_t* bytes, size_t size) {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (!decodePng(bytes, size, &rgba, &width, &height)) return {};
    PackedDib dib = createBlankDib(width, height, 32);
    if (!dib) return dib;
    uint8_t* rows = dib.bits();
    const int64_t stride = dib.stride();
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* src = rgba.data() + y * width * 4;
        uint8_t* dst = rows + (height - 1 - y) * stride;  // bottom row first
        for (int64_t x = 0; x < width; ++x, src += 4, dst += 4) {
            dst[0] = overWhite(src[2], src[3]);
            dst[1] = overWhite(src[1], src[3]);
            dst[2] = overWhite(src[0], src[3]);
            // The alpha is already folded into the colour, so the fourth byte carries nothing.
            dst[3] = 0;
        }
    }
    return dib;
}

}  // namespace

// A null pointer records a reason and gives an empty DIB. Otherwise the PNG signature decides
// between the two decoders.
PackedDib parsePicture(const uint8_t* bytes, size_t size) {
    if (!bytes) {
        setLastError("Picture: no data");
        return {};
    }
    if (isPng(bytes, size)) return dibFromPng(bytes, size);
    return parseBmp(bytes, size);
}

PackedDib readPictureFile(const char* path) {
    std::vector<uint8_t> bytes;
    // The file is read whole, up to kMaxBmpFileBytes; a failed read gives an empty DIB.
    if (!readFileBytes(path, kMaxBmpFileBytes, &bytes, "Picture")) return {};
    return parsePicture(bytes.data(), bytes.size());
}

}  // namespace kv
