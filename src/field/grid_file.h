// grid_file.h - reads the grid text file straight into a FieldGrid.
// The file holds, one item per line: the column count nx (first token, truncated), the nx x
// coordinates (numbers in reading order over any number of lines, other tokens skipped), the
// row count ny, the ny y coordinates, then one value per line (first token only), from the top
// row (ny - 1) down to row 0, each row from column 0. A line is a physical line of any length.
#pragma once

#include <memory>

#include "field/field_grid.h"

namespace kv {

enum class LoadResult {
    CannotOpen,  // null path, or the file could not be opened as a regular file
    NoGrid,      // the file was read but gave no grid (bad counts, too few or non-finite coordinates, ...)
    Ok,
};

// Reads path into a new FieldGrid. A value line whose first token is a number gives the value
// and mask 1; any other line, and every node the file ends before, is blank. Counts never drive
// an allocation ahead of the data: the coordinate arrays grow as numbers arrive, and the grid is
// allocated only once both coordinate lists were read, all finite, and the node count fits
// FieldGrid::kMaxNodeCount. On Ok *grid holds the new grid; otherwise *grid is left as it was,
// so a caller keeps its old grid, and the reason is in lastError. The caller runs autoLevels()
// on the new grid, as it does after a set from arrays.
LoadResult loadGridFile(const char* path, std::unique_ptr<FieldGrid>* grid);

}  // namespace kv
