// points_reader_fuzz.cpp - the points file reader on arbitrary bytes.
// Checks: a load appends whole triples or nothing; it reports success exactly when it
// appended points, and a failure leaves a reason and the list as it was.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/error.h"
#include "field/points_file.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = kvfuzz::writeScratch(data, size);
    if (!path) return 0;
    kv::DoubleArray points;
    const double first[3] = {1.5, -2.5, 3.5};
    points.addAll(first, 3);
    kv::clearLastError();
    const bool loaded = kv::loadPointsFile(path, &points);
    if (points.count() % 3 != 0) kvfuzz::fail("a partial triple");
    if (std::memcmp(points.data(), first, sizeof first) != 0) kvfuzz::fail("the old points changed");
    if (loaded != (points.count() > 3)) kvfuzz::fail("success and appended points disagree");
    if (!loaded && !*kv::lastError()) kvfuzz::fail("a failed load left no reason");
    return 0;
}
