// image_file.h - image files on disk: saved views as 24-bit BMP or PNG, packed DIBs as BMP,
// and a reader that turns either kind back into RGBA pixels.
//
// Every writer goes through a temporary file beside the target that is renamed into place, so
// the target is either the complete new file or left as it was; a failed write removes the
// temporary file. A file that is replaced keeps its permission bits, and a target reached
// through symbolic links is the file they lead to (the links stay). PNG comes from libpng; BMP is our own code (glwindow/dib.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "glwindow/dib.h"

namespace kv {

// What a save to `path` can know before it renders: false, with an "Image: ..." reason, for
// an empty path, a folder that is missing, not a folder or takes no new files, a file name
// too long for the folder, and a target that exists but is a folder or not a regular file.
bool checkImageTarget(const char* path);

// Writes width x height RGBA pixels (top row first, alpha ignored) as an 8-bit RGB PNG when
// the path ends in ".png" in any case, otherwise as a 24-bit BI_RGB BMP. Each side must be in
// 1..kMaxDibSide. False, with an "Image: ..." reason, when nothing was written.
bool writeImageFile(const char* path, const uint8_t* rgbaTopDown, int width, int height);

// Writes a valid packed DIB as a BMP file: file header, the 40-byte header, its table (or
// masks) and its rows, with bfOffBits and bfSize counted from what is written.
bool writeBmpFile(const char* path, const PackedDib& dib);

// True when the bytes start with the PNG signature.
bool isPng(const uint8_t* bytes, size_t size);
// Decodes a PNG held in memory (any colour type and depth) to 8-bit RGBA, top row first. Sides
// are limited to 1..kMaxDibSide and the pixel count to kMaxDibPixels; a file that is not a
// sound PNG (bad signature, chunk, checksum or data) is refused. The outputs are written only
// on success; otherwise a "PNG: ..." reason.
bool decodePng(const uint8_t* bytes, size_t size, std::vector<uint8_t>* rgbaTopDown, int* width, int* height);

// Reads a PNG (recognised by its signature) or any BMP that readBmpFile() takes, as RGBA
// pixels top row first. The outputs are written only on success.
bool readImageFile(const char* path, std::vector<uint8_t>* rgbaTopDown, int* width, int* height);

}  // namespace kv
