// api_data.cpp - exports that hand the view its grid, points and picture and read facts back.
#include <algorithm>
#include <cstring>

#include "api/kvlib_app.h"
#include "field/grid_file.h"
#include "field/points_file.h"
#include "kvlib/kvlib.h"

using namespace kv;

extern "C" {

int KVAPI KvLoadGrid(const char* path) {
    if (!path) return refuse("the grid file path is null");
    return withCurrentView([&](OpenGL3DOdivaView& v) {
        std::unique_ptr<FieldGrid> grid;
        // A file that holds no grid leaves the old grid and scene in place; the reader left why.
        if (loadGridFile(path, &grid) != LoadResult::Ok) return -1;
        return v.setGrid(std::move(grid)) ? 0 : -1;
    });
}

int KVAPI KvSetGrid(int nx, int ny, double* x, double* y, double* z, int* mask) {
    return withCurrentView([&](OpenGL3DOdivaView& v) {
        // The new grid is built before the old one goes, so refused arrays keep the view
        // as it was.
        std::unique_ptr<FieldGrid> grid = FieldGrid::create(nx, ny, x, y, z, mask);
        if (!grid) return -1;  // create left why
        return v.setGrid(std::move(grid)) ? 0 : -1;
    });
}

int KVAPI KvGridGetSize(int* nx, int* ny) {
    if (!nx || !ny) return refuseNull();
    return withCurrentView([&](OpenGL3DOdivaView& v) {
        if (!v.grid()) return refuse("the view has no grid");
        const GridSize size = v.grid()->Size();
        *nx = size.nx;
        *ny = size.ny;
        return 0;
    });
}

int KVAPI KvGridGetDrawableCells(int* count) {
    if (!count) return refuseNull();
    return withCurrentView([&](OpenGL3DOdivaView& v) {
        if (!v.grid()) return refuse("the view has no grid");
        *count = v.grid()->drawableCellCount();
        return 0;
    });
}

int KVAPI KvGridGetMinMaxValues(double* min, double* max) {
    if (!min || !max) return refuseNull();
    return withCurrentView([&](OpenGL3DOdivaView& v) {
        if (!v.grid()) return refuse("the view has no grid");
        // Without a valid node there is no smallest or largest value to give.
        const int32_t* mask = v.grid()->mask();
        if (std::none_of(mask, mask + v.grid()->nodeCount(), [](int32_t m) { return m != 0; }))
            return refuse("every node of the grid is blank");
        const GridValueRange range = v.grid()->ValueRange();
        *min = range.min;
        *max = range.max;
        return 0;
    });
}

int KVAPI KvLoadPoints(const char* path) {
    if (!pathFits(path)) return refuse(path ? "the points file path is too long" : "the points file path is null");
    return withCurrentView([&](OpenGL3DOdivaView& v) {
        if (!loadPointsFile(path, &v.points)) return -1;  // the list and its path stay as they were
        std::memcpy(v.pointsPath, path, std::strlen(path) + 1);
        return 0;
    });
}

int KVAPI KvSetPoints(int count, double* x, double* y, double* z) {
    return withCurrentView([&](OpenGL3DOdivaView& v) { return setPoints(&v.points, count, x, y, z) ? 0 : -1; });
}

}  // extern "C"

extern "C" {

int KVAPI KvLoadPicture(const char* path) {
    if (!pathFits(path)) return refuse(path ? "the picture file path is too long" : "the picture file path is null");
    return withCurrentView([&](OpenGL3DOdivaView& v) {
        std::memcpy(v.picturePath, path, std::strlen(path) + 1);
        return v.loadPicture(path) ? 0 : -1;  // the reader left why
    });
}

}  // extern "C"
