// field_grid.h - the field: a padded rectilinear grid of values with a validity mask.
// Input node (i, j) sits at padded node (i + 1, j + 1); the ring of blank nodes around the data
// keeps the mesher's neighbour reads inside the arrays. Padded nodes are numbered row by row:
// index = i + j * nxp, i the column (x), j the row (y).
#pragma once

#include <cstdint>
#include <memory>

#include "field/color_scale.h"

namespace kv {

struct GridExtents {
    double xmin, ymin, xmax, ymax;
};
struct GridSize {
    int nx, ny;
};
struct GridValueRange {
    double min, max;
};

// Hands the grid its input rows while it is built, so that a reader can parse straight into the
// grid's arrays. Rows are asked for once each, from the top row (ny - 1) down to row 0, the order
// of the grid file.
class GridRowSource {
public:
    virtual ~GridRowSource() = default;
    // Writes input row j: nx values and nx mask entries, 0 masking the node.
    virtual void fillRow(int j, double* values, int32_t* mask) = 0;
};

class FieldGrid {
public:
    // A node without data holds this value; its mask entry is 0, and the mask is what readers test.
    static constexpr double kBlankValue = -1e20;
    // Largest padded node count: 2^26 nodes (8190 x 8190 input nodes) take 768 MiB of values and
    // mask, and a small file that claims such a grid may make the reader build it with blank
    // nodes. Larger grids would also be far beyond what the surface mesh can show; the limit
    // keeps every index well inside int32.
    static constexpr int64_t kMaxNodeCount = int64_t(1) << 26;

    // Builds the grid from nx x ny input nodes. x has nx and y ny coordinates (taken as given,
    // finite); z and mask, when given, have nx * ny entries in row order (j * nx + i). Without z
    // every value is blank; without mask only the ring is masked. A node whose value is not
    // finite is masked. Null, with the reason in lastError, for nx < 1, ny < 1, a missing or
    // non-finite coordinate, a node count above kMaxNodeCount or a failed allocation.
    static std::unique_ptr<FieldGrid> create(int nx, int ny, const double* x, const double* y,
                                             const double* z, const int32_t* mask);
    // The same with the values and mask supplied row by row.
    static std::unique_ptr<FieldGrid> create(int nx, int ny, const double* x, const double* y,
                                             GridRowSource& rows);

    FieldGrid(const FieldGrid&) = delete;
    FieldGrid& operator=(const FieldGrid&) = delete;

    int nxp() const { return nxp_; }
    int nyp() const { return nyp_; }
    int nodeCount() const { return nodeCount_; }
    const double* x() const { return x_.get(); }          // nxp padded coordinates
    const double* y() const { return y_.get(); }          // nyp padded coordinates
    const double* values() const { return values_.get(); }  // nodeCount values
    // 0 blank, 1 valid, 2 valid on the outer ring of the data; treat anything but 0 as valid.
    const int32_t* mask() const { return mask_.get(); }

    int NodeIndex(int i, int j) const { return i + j * nxp_; }
    // True for a padded node inside the grid whose mask is not 0.
    bool IsValidNode(int i, int j) const {
        return i >= 0 && i < nxp_ && j >= 0 && j < nyp_ && mask_[NodeIndex(i, j)] != 0;
    }
    // Of the padded grid: the padding repeats the first and last spacing.
    GridExtents Extents() const { return extents_; }
    GridSize Size() const { return {nxp_ - 2, nyp_ - 2}; }
    // Over the nodes with a non-zero mask; (0, 0) when there is none.
    GridValueRange ValueRange() const { return {valueMin_, valueMax_}; }
    // Cells with at least three valid corners, the ones a surface can draw.
    int drawableCellCount() const;

    ColorScale& colorScale() { return colorScale_; }
    const ColorScale& colorScale() const { return colorScale_; }
    // Round-number levels for this grid's value range; run after every load or set.
    void autoLevels() { colorScale_.AutoLevels(valueMin_, valueMax_); }

private:
    FieldGrid() = default;
    bool build(int nx, int ny, const double* x, const double* y, GridRowSource& rows);

    std::unique_ptr<double[]> x_;
    int nxp_ = 0;
    std::unique_ptr<double[]> y_;
    int nyp_ = 0;
    int nodeCount_ = 0;
    GridExtents extents_ = {0.0, 0.0, 0.0, 0.0};
    std::unique_ptr<double[]> values_;
    std::unique_ptr<int32_t[]> mask_;
    ColorScale colorScale_;
    double valueMin_ = 0.0;
    double valueMax_ = 0.0;
};

}  // namespace kv
