// grid_file.cpp - the grid text file reader.
#include "field/grid_file.h"

#include <new>
#include <string_view>

#include "common/error.h"
#include "field/line_reader.h"
#include "field/tokenizer.h"

namespace kv {

namespace {

// A count line: its first token, a number truncated toward zero, at least 1. Counts of 2^31
// or more cannot be a node count and are refused before any conversion to int.
bool readCount(LinePieceReader& lines, const char* what, int* count) {
    std::string_view piece, token;
    if (!lines.next(&piece)) {
        setLastError("Grid file: no %s line", what);
        return false;
    }
    NextToken(piece, &token);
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
// on its line are ignored. The array grows with the numbers found, never ahead of them.
bool readCoordinates(LinePieceReader& lines, int n, const char* what, std::vector<double>* out) {
    std::string_view piece, token;
    NumberValue number;
    while (static_cast<int>(out->size()) < n) {
        if (!lines.next(&piece)) {
            setLastError("Grid file: %s coordinates end after %zu of %d", what, out->size(), n);
            return false;
        }
        while (!piece.empty() && static_cast<int>(out->size()) < n) {
            piece = NextToken(piece, &token);
            ParseNumber(token, number);
            if (number.valid) out->push_back(number.value);
        }
    }
    return true;
}

LoadResult readGrid(LinePieceReader& lines, GridArrays* out) {
    if (!readCount(lines, "column count", &out->nx)) return LoadResult::NoGrid;
    // Even a single row must fit; the check comes before the coordinates are read.
    if ((int64_t(out->nx) + 2) * 3 > FieldGrid::kMaxNodeCount) {
        setLastError("Grid file: %d columns exceed the node limit", out->nx);
        return LoadResult::NoGrid;
    }
    if (!readCoordinates(lines, out->nx, "x", &out->x)) return LoadResult::NoGrid;
    if (!readCount(lines, "row count", &out->ny)) return LoadResult::NoGrid;
    const int nx = out->nx, ny = out->ny;
    if ((int64_t(nx) + 2) * (int64_t(ny) + 2) > FieldGrid::kMaxNodeCount) {
        setLastError("Grid file: %d x %d nodes exceed the node limit", nx, ny);
        return LoadResult::NoGrid;
    }
    if (!readCoordinates(lines, ny, "y", &out->y)) return LoadResult::NoGrid;

    const int64_t count = int64_t(nx) * ny;
    out->values.reset(new (std::nothrow) double[static_cast<size_t>(count)]);
    out->mask.reset(new (std::nothrow) int32_t[static_cast<size_t>(count)]);
    if (!out->values || !out->mask) {
        setLastError("Grid file: out of memory for %lld nodes", static_cast<long long>(count));
        return LoadResult::NoGrid;
    }

    // The k-th value line belongs to row ny - 1 - k / nx, column k % nx: the top row comes first.
    double* const values = out->values.get();
    int32_t* const mask = out->mask.get();
    std::string_view piece, token;
    NumberValue number;
    int64_t rowStart = int64_t(ny - 1) * nx;
    int column = 0;
    auto advance = [&] {
        if (++column == nx) {
            column = 0;
            rowStart -= nx;
        }
    };
    int64_t k = 0;
    for (; k < count && lines.next(&piece); ++k, advance()) {
        NextToken(piece, &token);
        ParseNumber(token, number);
        values[rowStart + column] = number.valid ? number.value : FieldGrid::kBlankValue;
        mask[rowStart + column] = number.valid;
    }
    for (; k < count; ++k, advance()) {  // the file ended early: the rest are holes
        values[rowStart + column] = FieldGrid::kBlankValue;
        mask[rowStart + column] = 0;
    }
    return LoadResult::Ok;
}

}  // namespace

LoadResult readGridFile(const char* path, GridArrays* out) {
    *out = GridArrays{};
    FileHandle file = OpenForReading(path);
    if (!file) return LoadResult::CannotOpen;
    LinePieceReader lines(file.get(), kGridLineBufferSize);
    if (!lines.ok()) return LoadResult::NoGrid;
    LoadResult result;
    try {
        result = readGrid(lines, out);
    } catch (const std::bad_alloc&) {  // from the coordinate arrays
        setLastError("Grid file: out of memory");
        result = LoadResult::NoGrid;
    }
    if (result != LoadResult::Ok) *out = GridArrays{};
    return result;
}

LoadResult loadGridFile(const char* path, std::unique_ptr<FieldGrid>* grid) {
    GridArrays arrays;
    const LoadResult result = readGridFile(path, &arrays);
    if (result != LoadResult::Ok) return result;
    std::unique_ptr<FieldGrid> built = FieldGrid::create(arrays.nx, arrays.ny, arrays.x.data(),
                                                         arrays.y.data(), arrays.values.get(),
                                                         arrays.mask.get());
    if (!built) return LoadResult::NoGrid;
    *grid = std::move(built);
    return LoadResult::Ok;
}

}  // namespace kv
