// scene_box.cpp - the scene box of a grid and the automatic mapping into the scene.
#include "scene/scene_box.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/error.h"
#include "common/kvmath.h"

namespace kv {

bool gridSceneBox(const GridExtents& e, const GridValueRange& r, SceneBox* box) {
    // The top gets the headroom share of the range above the highest value: min 0, max 100 gives a
    // top of 105.
    const double top = r.max + kSceneBoxHeadroom * (r.max - r.min);
    const char* side = nullptr;
    // Differences are tested, not ends: xmin -1e308 and xmax 1e308 are each finite but their width
    // overflows to infinity.
    if (!std::isfinite(e.xmax - e.xmin)) side = "x extent";
    else if (!std::isfinite(e.ymax - e.ymin)) side = "y extent";
    else if (!std::isfinite(r.max - r.min) || !std::isfinite(top) || !std::isfinite(top - r.min)) side = "value range";
    if (side) {
        setLastError("Grid: cannot show: its %s is wider than a double holds", side);
        return false;
    }
    *box = SceneBox{e.xmin, e.xmax, e.ymin, e.ymax, r.min, top};
    return true;
}

double automaticZStretch(double xRange, double yRange, double zRange) {
    // With x 10, y 4 and z 2 the ratio is 0.5 * 10 / 2 = 2.5.
    double s = 0.5 * safeDiv(std::max(xRange, yRange), zRange);
    if (!std::isfinite(s)) return std::numeric_limits<double>::max();
    if (s > 1) {
        // For s = 2.5, e = 0.15, so NiceNumber gets the window 2.35 to 2.65.
        const double e = 0.1 * std::fabs(1 - s);
        if (std::isfinite(s + e)) s = NiceNumber(s - e, s + e);
    }
    return s;
}

SceneMapping automaticMapping(const SceneBox& b) {
    const double xRange = std::fabs(b.xMax - b.xMin), yRange = std::fabs(b.yMax - b.yMin);
    const double zRange = std::fabs(b.zMax - b.zMin);
    SceneMapping m;
    m.xmin = b.xMin;
    m.ymin = b.yMin;
    // One scale for both axes keeps the aspect ratio.
    m.xScale = m.yScale = safeDiv(1.0, std::max(xRange, yRange));
    m.cz = b.zMin + (b.zMax - b.zMin) / 2;
    m.zStretch = automaticZStretch(xRange, yRange, zRange);
    m.zPivot = (m.cz - b.zMin) * m.zStretch;
    return m;
}

}  // namespace kv
