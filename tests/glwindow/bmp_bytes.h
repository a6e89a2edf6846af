// bmp_bytes.h - builds BMP files byte by byte for the DIB and image-file tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "glwindow/dib.h"

namespace kvtest {

using Bytes = std::vector<uint8_t>;

// Byte offsets of the fields a test patches in a file with a 14-byte file header.
enum BmpOffset : size_t {
    kOffBfSize = 2,
    kOffBfOffBits = 10,
    kOffBiSize = 14,
    kOffBiWidth = 18,
    kOffBiHeight = 22,
    kOffBiPlanes = 26,
    kOffBiBitCount = 28,
    kOffBiCompression = 30,
    kOffBiSizeImage = 34,
    kOffBiClrUsed = 46,
};

inline void put32(Bytes* b, size_t at, uint32_t v) { std::memcpy(b->data() + at, &v, 4); }
inline void put16(Bytes* b, size_t at, uint16_t v) { std::memcpy(b->data() + at, &v, 2); }

inline kv::BITMAPINFOHEADER infoHeader(int width, int height, int bits, uint32_t clrUsed = 0,
                                       uint32_t compression = kv::BI_RGB) {
    kv::BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<uint16_t>(bits);
    h.biCompression = compression;
    h.biClrUsed = clrUsed;
    return h;
}

// Info header (its biSize bytes: extra bytes zero unless given), table and rows, with an optional
// file header whose bfOffBits points right after the table.
inline Bytes bmpBytes(const kv::BITMAPINFOHEADER& h, const Bytes& table, const Bytes& rows,
                      bool fileHeader = true, const Bytes& headerTail = {}) {
    Bytes out;
    if (fileHeader) {
        kv::BITMAPFILEHEADER fh{};
        fh.bfType = kv::kBmpSignature;
        fh.bfOffBits = static_cast<uint32_t>(14 + h.biSize + table.size());
        fh.bfSize = static_cast<uint32_t>(fh.bfOffBits + rows.size());
        const auto* p = reinterpret_cast<const uint8_t*>(&fh);
        out.insert(out.end(), p, p + sizeof fh);
    }
    const auto* p = reinterpret_cast<const uint8_t*>(&h);
    out.insert(out.end(), p, p + sizeof h);
    Bytes tail = headerTail;
    tail.resize(h.biSize > 40 ? h.biSize - 40 : 0, 0);
    out.insert(out.end(), tail.begin(), tail.end());
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

// A BMP with the 12-byte core header and 3-byte table entries.
inline Bytes coreBmpBytes(uint16_t width, uint16_t height, int bits, const Bytes& table3, const Bytes& rows) {
    kv::BITMAPCOREHEADER c{12, width, height, 1, static_cast<uint16_t>(bits)};
    Bytes out;
    kv::BITMAPFILEHEADER fh{};
    fh.bfType = kv::kBmpSignature;
    fh.bfOffBits = static_cast<uint32_t>(14 + 12 + table3.size());
    fh.bfSize = static_cast<uint32_t>(fh.bfOffBits + rows.size());
    const auto* p = reinterpret_cast<const uint8_t*>(&fh);
    out.insert(out.end(), p, p + sizeof fh);
    p = reinterpret_cast<const uint8_t*>(&c);
    out.insert(out.end(), p, p + sizeof c);
    out.insert(out.end(), table3.begin(), table3.end());
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

// n table entries (blue, green, red[, 0]) with entry i = (i, 2i, 3i) as (red, green, blue).
inline Bytes rampTable(int n, int entrySize = 4) {
    Bytes t;
    for (int i = 0; i < n; ++i) {
        t.push_back(static_cast<uint8_t>(3 * i));
        t.push_back(static_cast<uint8_t>(2 * i));
        t.push_back(static_cast<uint8_t>(i));
        if (entrySize == 4) t.push_back(0);
    }
    return t;
}

// Rows of the given size filled with a pattern that differs per byte.
inline Bytes patternRows(int64_t rowSize, int64_t height, uint8_t seed = 1) {
    Bytes r(static_cast<size_t>(rowSize * height));
    for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<uint8_t>(seed + i * 7);
    return r;
}

}  // namespace kvtest
