// grid_file.cpp - the grid text file reader.
#include "field/grid_file.h"

#include <cassert>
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

// The counts and coordinates; the node count is checked against the grid's limit before any
// value is read.
LoadResult readHeader(LinePieceReader& lines, GridArrays* out) {
    if (!readCount(lines, "column count", &out->nx)) return LoadResult::NoGrid;
    // Even a single row must fit; the check comes before the coordinates are read.
    if ((int64_t(out->nx) + 2) * 3 > FieldGrid::kMaxNodeCount) {
        setLastError("Grid file: %d columns exceed the node limit", out->nx);
        return LoadResult::NoGrid;
    }
    if (!readCoordinates(lines, out->nx, "x", &out->x)) return LoadResult::NoGrid;
    if (!readCount(lines, "row count", &out->ny)) return LoadResult::NoGrid;
    if ((int64_t(out->nx) + 2) * (int64_t(out->ny) + 2) > FieldGrid::kMaxNodeCount) {
        setLastError("Grid file: %d x %d nodes exceed the node limit", out->nx, out->ny);
        return LoadResult::NoGrid;
    }
    if (!readCoordinates(lines, out->ny, "y", &out->y)) return LoadResult::NoGrid;
    return LoadResult::Ok;
}

// The value lines, one node each, handed out row by row from the top row down. Nodes the file
// ends before are holes.
class FileRows final : public GridRowSource {
public:
    FileRows(LinePieceReader& lines, int nx, int ny) : lines_(lines), nx_(nx), nextRow_(ny - 1) {}

    void fillRow(int j, double* values, int32_t* mask) override {
        assert(j == nextRow_ && "FileRows::fillRow: rows asked for out of file order");
        nextRow_ = j - 1;
        std::string_view piece;
        for (int i = 0; i < nx_; ++i) {
            more_ = more_ && lines_.next(&piece);
            if (more_) ParseFirstToken(piece, number_);
            else number_.clear();
            values[i] = number_.valid ? number_.value : FieldGrid::kBlankValue;
            mask[i] = number_.valid;
        }
    }

private:
    LinePieceReader& lines_;
    int nx_;
    int nextRow_;
    bool more_ = true;
    NumberValue number_;
};

// Opens path, reads the counts and coordinates into header and hands the rest to readValues.
template <class ReadValues>
LoadResult readGridFileWith(const char* path, GridArrays* header, ReadValues readValues) {
    FileHandle file = OpenForReading(path);
    if (!file) return LoadResult::CannotOpen;
    LinePieceReader lines(file.get(), kGridLineBufferSize);
    if (!lines.ok()) return LoadResult::NoGrid;
    try {  // the coordinate arrays grow as numbers arrive
        const LoadResult result = readHeader(lines, header);
        if (result != LoadResult::Ok) return result;
    } catch (const std::bad_alloc&) {
        setLastError("Grid file: out of memory for the coordinates");
        return LoadResult::NoGrid;
    }
    FileRows rows(lines, header->nx, header->ny);
    return readValues(rows);
}

}  // namespace

LoadResult readGridFile(const char* path, GridArrays* out) {
    *out = GridArrays{};
    const LoadResult result = readGridFileWith(path, out, [out](FileRows& rows) {
        const int64_t count = int64_t(out->nx) * out->ny;
        out->values.reset(new (std::nothrow) double[static_cast<size_t>(count)]);
        out->mask.reset(new (std::nothrow) int32_t[static_cast<size_t>(count)]);
        if (!out->values || !out->mask) {
            setLastError("Grid file: out of memory for %lld nodes", static_cast<long long>(count));
            return LoadResult::NoGrid;
        }
        for (int j = out->ny - 1; j >= 0; --j)
            rows.fillRow(j, out->values.get() + int64_t(j) * out->nx, out->mask.get() + int64_t(j) * out->nx);
        return LoadResult::Ok;
    });
    if (result != LoadResult::Ok) *out = GridArrays{};
    return result;
}

LoadResult loadGridFile(const char* path, std::unique_ptr<FieldGrid>* grid) {
    GridArrays header;
    return readGridFileWith(path, &header, [&](FileRows& rows) {
        std::unique_ptr<FieldGrid> built =
            FieldGrid::create(header.nx, header.ny, header.x.data(), header.y.data(), rows);
        if (!built) return LoadResult::NoGrid;
        *grid = std::move(built);
        return LoadResult::Ok;
    });
}

}  // namespace kv
