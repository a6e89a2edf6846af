// field_grid.cpp - building the padded grid: coordinates, ring, mask, values and value range.
#include "field/field_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "common/error.h"

namespace kv {

namespace {

// Padded coordinates: the padding cells repeat the first and the last spacing (0 for n = 1).
// False when a padded coordinate is not finite.
bool padCoordinates(const double* in, int n, double* out) {
    const int k = n >= 2 ? 1 : 0;
    const int m = n >= 2 ? n - 2 : 0;
    out[0] = in[0] - (in[k] - in[0]);
    std::copy(in, in + n, out + 1);
    out[n + 1] = in[n - 1] + (in[n - 1] - in[m]);
    for (int i = 0; i < n + 2; ++i)
        if (!std::isfinite(out[i])) return false;
    return true;
}

// The span of a padded coordinate list: its ends while it runs one way (rising or falling,
// equal neighbours allowed), as the mapping has always taken them; its least and greatest
// values when it turns back, since its ends then leave nodes outside, and a middle x of
// -1e202 between 0 and 4 would map far beyond what a vertex holds.
void coordinateSpan(const double* c, int n, double& first, double& last) {
    bool rises = false, falls = false;
    for (int i = 1; i < n; ++i) {
        rises = rises || c[i] > c[i - 1];
        falls = falls || c[i] < c[i - 1];
    }
    first = c[0];
    last = c[n - 1];
    if (rises && falls) {
        const auto [lo, hi] = std::minmax_element(c, c + n);
        first = *lo;
        last = *hi;
    }
}

template <class T>
std::unique_ptr<T[]> allocate(int64_t n) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<size_t>(n)]);
}

// Rows from the caller's arrays.
class ArrayRows final : public GridRowSource {
public:
    ArrayRows(int nx, const double* z, const int32_t* mask) : nx_(nx), z_(z), mask_(mask) {}
    void fillRow(int j, double* values, int32_t* mask) override {
        const int64_t offset = int64_t(j) * nx_;
        if (z_) std::copy(z_ + offset, z_ + offset + nx_, values);
        else std::fill(values, values + nx_, FieldGrid::kBlankValue);
        if (mask_) std::copy(mask_ + offset, mask_ + offset + nx_, mask);
        else std::fill(mask, mask + nx_, 1);
    }

private:
    int nx_;
    const double* z_;
    const int32_t* mask_;
};

}  // namespace

std::unique_ptr<FieldGrid> FieldGrid::create(int nx, int ny, const double* x, const double* y,
                                             const double* z, const int32_t* mask) {
    ArrayRows rows(nx, z, mask);
    return create(nx, ny, x, y, rows);
}

std::unique_ptr<FieldGrid> FieldGrid::create(int nx, int ny, const double* x, const double* y,
                                             GridRowSource& rows) {
    if (nx < 1 || ny < 1) {
        setLastError("Grid: cannot build: %d x %d nodes", nx, ny);
        return nullptr;
    }
    if (!x || !y) {
        setLastError("Grid: cannot build: no %s coordinates", x ? "y" : "x");
        return nullptr;
    }
    const int64_t nodes = (int64_t(nx) + 2) * (int64_t(ny) + 2);
    if (nodes > kMaxNodeCount) {
        setLastError("Grid: cannot build: %d x %d nodes exceed the limit of %lld", nx, ny,
                     static_cast<long long>(kMaxNodeCount));
        return nullptr;
    }
    std::unique_ptr<FieldGrid> grid(new (std::nothrow) FieldGrid);
    if (!grid || !grid->build(nx, ny, x, y, rows)) {
        if (!grid) setLastError("Grid: cannot build: out of memory");
        return nullptr;
    }
    return grid;
}

int FieldGrid::drawableCellCount() const {
    // Cells of the real nodes only: the ring is blank, so a cell touching it has at most two.
    int cells = 0;
    for (int j = 1; j + 2 < nyp_; ++j) {
        const int32_t* lower = mask_.get() + int64_t(j) * nxp_;
        const int32_t* upper = lower + nxp_;
        for (int i = 1; i + 2 < nxp_; ++i)
            cells += (lower[i] != 0) + (lower[i + 1] != 0) + (upper[i] != 0) + (upper[i + 1] != 0) >= 3;
    }
    return cells;
}

bool FieldGrid::build(int nx, int ny, const double* xin, const double* yin, GridRowSource& rows) {
    nxp_ = nx + 2;
    nyp_ = ny + 2;
    nodeCount_ = nxp_ * nyp_;
    x_ = allocate<double>(nxp_);
    y_ = allocate<double>(nyp_);
    values_ = allocate<double>(nodeCount_);
    mask_ = allocate<int32_t>(nodeCount_);
    if (!x_ || !y_ || !values_ || !mask_) {
        setLastError("Grid: cannot build: out of memory for %d nodes", nodeCount_);
        return false;
    }
    if (!padCoordinates(xin, nx, x_.get()) || !padCoordinates(yin, ny, y_.get())) {
        setLastError("Grid: cannot build: a coordinate is not finite");
        return false;
    }
    coordinateSpan(x_.get(), nxp_, extents_.xmin, extents_.xmax);
    coordinateSpan(y_.get(), nyp_, extents_.ymin, extents_.ymax);

    // The ring is blank with mask 0. Each real row is filled by the source, then its mask turned
    // into flags: the outermost real columns and rows, the nodes next to the ring, get 2; a node
    // the source masked gets 0 after that, so its neighbours keep 1. A masked node keeps its
    // value. The range is a min and max, so the order of the rows does not matter.
    double* const values = values_.get();
    int32_t* const mask = mask_.get();
    const int64_t lastRow = int64_t(nyp_ - 1) * nxp_;
    std::fill(values, values + nxp_, kBlankValue);
    std::fill(mask, mask + nxp_, 0);
    std::fill(values + lastRow, values + lastRow + nxp_, kBlankValue);
    std::fill(mask + lastRow, mask + lastRow + nxp_, 0);
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    bool anyValid = false;
    for (int j = ny; j >= 1; --j) {
        double* const v = values + int64_t(j) * nxp_;
        int32_t* const m = mask + int64_t(j) * nxp_;
        v[0] = v[nxp_ - 1] = kBlankValue;
        m[0] = m[nxp_ - 1] = 0;
        rows.fillRow(j - 1, v + 1, m + 1);
        const bool outerRow = j == 1 || j == ny;
        for (int i = 1; i <= nx; ++i) {
            const double value = v[i];
            int32_t flag = (outerRow || i == 1 || i == nx) ? 2 : 1;
            // A value that is not finite cannot be drawn or ranged: the node is a hole.
            if (m[i] == 0 || !std::isfinite(value)) flag = 0;
            m[i] = flag;
            if (flag) {
                anyValid = true;
                lo = std::min(lo, value);
                hi = std::max(hi, value);
            }
        }
    }
    valueMin_ = anyValid ? lo : 0.0;
    valueMax_ = anyValid ? hi : 0.0;
    colorScale_.SetRange(valueMin_, valueMax_);
    return true;
}

}  // namespace kv
