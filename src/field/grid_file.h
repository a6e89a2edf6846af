// grid_file.h - reads the grid text file into arrays and builds a FieldGrid from them.
// The file holds, one item per line read: the column count nx (first token, truncated), the
// nx x coordinates (numbers in reading order over any number of lines, other tokens skipped),
// the row count ny, the ny y coordinates, then one value per line (first token only), from the
// top row (ny - 1) down to row 0, each row from column 0. Lines longer than 10239 characters
// are read in pieces, each piece a line of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "field/field_grid.h"

namespace kv {

// The line buffer of the grid reader, terminating NUL included.
constexpr size_t kGridLineBufferSize = 10240;

enum class LoadResult {
    CannotOpen,  // null path, or the file could not be opened as a regular file
    NoGrid,      // the file was read but gave no grid (bad counts, too few coordinates, ...)
    Ok,
};

// The arrays a grid is built from; values and mask have nx * ny entries in row order.
struct GridArrays {
    int nx = 0;
    int ny = 0;
    std::vector<double> x;
    std::vector<double> y;
    std::unique_ptr<double[]> values;
    std::unique_ptr<int32_t[]> mask;
};

// Reads path into out (emptied first). A value line whose first token is a number gives the
// value and mask 1; any other line, and every node the file ends before, is blank (value
// FieldGrid::kBlankValue, mask 0). Counts never drive an allocation ahead of the data: the
// coordinate arrays grow as numbers arrive, and the node arrays are allocated only once both
// coordinate lists were read and the node count fits FieldGrid::kMaxNodeCount.
// On NoGrid the reason is in lastError.
LoadResult readGridFile(const char* path, GridArrays* out);

// Reads path straight into a new FieldGrid, with the rules of readGridFile and without the
// intermediate node arrays. On Ok *grid holds the new grid; otherwise *grid is left as it was,
// so a caller keeps its old grid. The caller runs autoLevels() on the new grid, as it does after
// a set from arrays.
LoadResult loadGridFile(const char* path, std::unique_ptr<FieldGrid>* grid);

}  // namespace kv
