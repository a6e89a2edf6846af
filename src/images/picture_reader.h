// picture_reader.h - reads the base picture a host hands the view: BMP of every common kind
// or PNG, from memory or from a file, into a packed DIB.
//
// One entry point takes bytes and a length, so a fuzzer can drive every decoder through it.
// What it promises: the result is either empty (with a "BMP: ..." or "PNG: ..." reason) or a
// valid packed DIB (PackedDib::valid()), never a read outside the bytes given. PNG pictures
// become 32-bit BI_RGB DIBs with translucent pixels laid over white (the plane below them
// is not drawn through them). Sizes are limited as every DIB is (kMaxDibSide per side,
// kMaxDibPixels in all), files to kMaxBmpFileBytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "glwindow/dib.h"

namespace kv {

// A PNG (recognised by its signature) or any BMP that parseBmp() takes; anything else is
// refused.
PackedDib parsePicture(const uint8_t* bytes, size_t size);
// The whole file through parsePicture().
PackedDib readPictureFile(const char* path);

}  // namespace kv
