// points_file.h - the point list of a view: loading it from a points file and setting it from
// arrays. The list holds consecutive x, y, z triples in data units.
// A points file gives one point per line whose first three tokens are numbers (x, y, z; further
// tokens ignored); every other line is skipped. A line is a physical line of any length.
#pragma once

#include "common/gtarray.h"

namespace kv {

// Grow-by step of the point list, set before every load or set.
constexpr int kPointsGrowBy = 300;
// The view keeps a loaded file's path in a buffer of this size, terminating NUL included.
constexpr size_t kPointsPathBufferSize = 512;

// True when path is not null and shorter than kPointsPathBufferSize characters.
bool pathFits(const char* path);

// Appends every point line of the file to points; the points already there stay. False (list
// unchanged, reason in lastError) for a null path, a file that cannot be opened or read to its
// end, or a file without any point line. A point with no room is dropped and reading goes on;
// the list only ever holds whole triples.
bool loadPointsFile(const char* path, DoubleArray* points);

// Replaces the list with (x[i], y[i], z[i]) for i < count; count 0 empties it. False, list
// unchanged, for a negative count, a count whose triples cannot be indexed by int, or a
// positive count with a null array.
bool setPoints(DoubleArray* points, int count, const double* x, const double* y, const double* z);

}  // namespace kv
