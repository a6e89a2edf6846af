// partline.h - one straight piece of a contour line, in data units.
// The surface mesher appends these while it cuts cells into colour bands; the "PartLines"
// layer maps them to scene units. Both ends lie on the surface, at the height of the level.
#pragma once

namespace kv {

struct partline {
    double x1, y1, z1;
    double x2, y2, z2;
};

}  // namespace kv
