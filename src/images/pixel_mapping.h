// pixel_mapping.h - the scales of a pixel (or texel) rectangle laid onto a world rectangle,
// shared by bitmaps and textures.
#pragma once

#include "common/kvmath.h"

namespace kv {

struct MappingScales {
    double sx = 1.0;
    double sy = 1.0;
};

// World span over pixel span in each direction (guarded: 0 for a flat world side). A direction
// whose pixel span is 0 takes the other direction's scale; when both are 0 the scales are 1.
inline MappingScales mappingScales(int x0, int y0, int x1, int y1, double X0, double Y0, double X1, double Y1) {
    const bool xFlat = x1 == x0, yFlat = y1 == y0;
    if (xFlat && yFlat) return {};
    if (xFlat) {
        const double sy = safeDiv(Y1 - Y0, double(y1) - y0);
        return {sy, sy};
    }
    const double sx = safeDiv(X1 - X0, double(x1) - x0);
    return {sx, yFlat ? sx : safeDiv(Y1 - Y0, double(y1) - y0)};
}

}  // namespace kv
