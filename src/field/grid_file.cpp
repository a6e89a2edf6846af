// grid_file.cpp - the grid text file reader.
#include "field/grid_file.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <new>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "field/line_reader.h"
#include "field/tokenizer.h"

namespace kv {

namespace {

// A count line: its first token, a number truncated toward zero, at least 1. Counts of 2^31
// or more cannot be a node count and are refused before any conversion to int.
bool readCount(LineReader& lines, const char* what, int* count) {
    std::string_view line, token;
    if (!lines.next(&line)) {
        if (!lines.failed()) setLastError("Grid file: no %s line", what);
        return false;
    }
    NextToken(line, &token);
    NumberValue number;
    ParseNumber(token, number);
    if (!number.valid || !(number.value >= 1.0) || number.value >= 2147483648.0) {
        setLastError("Grid file: bad %s", what);
        return false;
    }
    *count = static_cast<int>(number.value);
    return true;
}

// Collects n numbers from the following lines, skipping other tokens; numbers after the n-th
// on its line are ignored. The array grows with the numbers found, never ahead of them. A
// coordinate that is not finite (1e400 reads as infinity) gives no grid.
bool readCoordinates(LineReader& lines, int n, const char* what, std::vector<double>* out) {
    std::string_view line, token;
    NumberValue number;
    while (static_cast<int>(out->size()) < n) {
        if (!lines.next(&line)) {
            if (!lines.failed())
                setLastError("Grid file: %s coordinates end after %zu of %d", what, out->size(), n);
            return false;
        }
        while (!line.empty() && static_cast<int>(out->size()) < n) {
            line = NextToken(line, &token);
            ParseNumber(token, number);
            if (!number.valid) continue;
            if (!std::isfinite(number.value)) {
                setLastError("Grid file: %s coordinate %zu is not finite", what, out->size() + 1);
                return false;
            }
            out->push_back(number.value);
        }
    }
    return true;
}

struct GridHeader {
    int nx = 0;
    int ny = 0;
    std::vector<double> x;
    std::vector<double> y;
};

// The counts and coordinates; the node count is checked against the grid's limit before any
// value is read.
bool readHeader(LineReader& lines, GridHeader* out) {
    if (!readCount(lines, "column count", &out->nx)) return false;
    // Even a single row must fit; the check comes before the coordinates are read.
    if ((int64_t(out->nx) + 2) * 3 > FieldGrid::kMaxNodeCount) {
        setLastError("Grid file: %d columns exceed the node limit", out->nx);
        return false;
    }
    if (!readCoordinates(lines, out->nx, "x", &out->x)) return false;
    if (!readCount(lines, "row count", &out->ny)) return false;
    if ((int64_t(out->nx) + 2) * (int64_t(out->ny) + 2) > FieldGrid::kMaxNodeCount) {
        setLastError("Grid file: %d x %d nodes exceed the node limit", out->nx, out->ny);
        return false;
    }
    return readCoordinates(lines, out->ny, "y", &out->y);
}

// The value lines, one node each, handed out row by row from the top row down. Nodes the file
// ends before are holes; a read that fails part-way is remembered so the grid is dropped.
class FileRows final : public GridRowSource {
public:
    FileRows(LineReader& lines, int nx, int ny) : lines_(lines), nx_(nx), nextRow_(ny - 1) {}

    void fillRow(int j, double* values, int32_t* mask) override {
        assert(j == nextRow_ && "FileRows::fillRow: rows asked for out of file order");
        nextRow_ = j - 1;
        std::string_view line;
        for (int i = 0; i < nx_; ++i) {
            more_ = more_ && lines_.next(&line);
            if (more_) ParseFirstToken(line, number_);
            else number_.clear();
            values[i] = number_.valid ? number_.value : FieldGrid::kBlankValue;
            mask[i] = number_.valid;
        }
    }

private:
    LineReader& lines_;
    int nx_;
    int nextRow_;
    bool more_ = true;
    NumberValue number_;
};

}  // namespace

LoadResult loadGridFile(const char* path, std::unique_ptr<FieldGrid>* grid) {
    FileHandle file = OpenForReading(path);
    if (!file) return LoadResult::CannotOpen;
    LineReader lines(file.get());
    if (!lines.ok()) return LoadResult::NoGrid;
    GridHeader header;
    try {  // the coordinate arrays grow as numbers arrive
        if (!readHeader(lines, &header)) return LoadResult::NoGrid;
    } catch (const std::bad_alloc&) {
        setLastError("Grid file: out of memory for the coordinates");
        return LoadResult::NoGrid;
    }
    FileRows rows(lines, header.nx, header.ny);
    std::unique_ptr<FieldGrid> built =
        FieldGrid::create(header.nx, header.ny, header.x.data(), header.y.data(), rows);
    if (!built) return LoadResult::NoGrid;  // create left why
    if (lines.failed()) return LoadResult::NoGrid;  // the value lines could not all be read
    *grid = std::move(built);
    return LoadResult::Ok;
}

}  // namespace kv
