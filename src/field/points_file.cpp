// points_file.cpp - points file reader and point list setter.
#include "field/points_file.h"

#include <climits>
#include <cstring>
#include <string_view>

#include "common/error.h"
#include "field/line_reader.h"
#include "field/tokenizer.h"

namespace kv {

bool pathFits(const char* path) {
    return path && strnlen(path, kPointsPathBufferSize) < kPointsPathBufferSize;
}

bool loadPointsFile(const char* path, DoubleArray* points) {
    points->setGrowBy(kPointsGrowBy);
    FileHandle file = OpenForReading(path);
    if (!file) return false;
    LineReader lines(file.get());
    // The file's points are gathered apart and appended at the end, so that a file that fails
    // part-way leaves the list as it was.
    DoubleArray loaded(kPointsGrowBy);
    std::string_view line, token;
    while (lines.next(&line)) {
        double point[3];
        int found = 0;
        for (; found < 3; ++found) {
            line = NextToken(line, &token);
            if (!ReadNumber(token, point[found])) break;
        }
        if (found == 3) loaded.addAll(point, 3);  // no room: the point is dropped
    }
    if (lines.failed()) return false;  // the reader left why
    if (loaded.count() == 0) {
        setLastError("Points file: %s holds no point line", path);
        return false;
    }
    if (!points->addAll(loaded.data(), loaded.count())) {
        setLastError("Points file: no memory for %d more points", loaded.count() / 3);
        return false;
    }
    return true;
}

bool setPoints(DoubleArray* points, int count, const double* x, const double* y, const double* z) {
    if (count < 0 || count > INT_MAX / 3) {
        setLastError("Points: cannot set %d points", count);
        return false;
    }
    if (count > 0 && (!x || !y || !z)) {
        setLastError("Points: cannot set %d points: an array is missing", count);
        return false;
    }
    points->clear();
    points->setGrowBy(kPointsGrowBy);
    for (int i = 0; i < count; ++i) {
        const double point[3] = {x[i], y[i], z[i]};
        points->addAll(point, 3);
    }
    return true;
}

}  // namespace kv
