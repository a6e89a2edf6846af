// picture_reader_fuzz.cpp - the BMP and PNG decoders on arbitrary bytes.
// Checks: a picture is either refused with a reason or a valid packed DIB whose every pixel
// row lies inside the block.
#include <cstddef>
#include <cstdint>

#include "common/error.h"
#include "fuzz_file.h"
#include "images/picture_reader.h"

// Keeps the reads below from being optimised away.
volatile unsigned g_checksum = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kv::clearLastError();
    const kv::PackedDib dib = kv::parsePicture(data, size);
    if (dib.empty()) {
        if (!*kv::lastError()) kvfuzz::fail("a refused picture left no reason");
        return 0;
    }
    if (!dib.valid()) kvfuzz::fail("an invalid DIB handed out");
    const uint8_t* bits = dib.bits();
    const int64_t rows = dib.height() < 0 ? -int64_t(dib.height()) : dib.height();
    if (!bits || bits + dib.stride() * rows > dib.data() + dib.size()) kvfuzz::fail("rows outside the block");
    // Reading every byte makes AddressSanitizer check the block's extent.
    unsigned sum = 0;
    for (size_t i = 0; i < dib.size(); ++i) sum += dib.data()[i];
    g_checksum = sum;
    return 0;
}
