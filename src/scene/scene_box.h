// scene_box.h - the box a grid is shown in and the mapping a view makes for it under the
// automatic Z stretch. Plain arithmetic in doubles, shared by the view and the fuzz checks.
#pragma once

#include "field/field_grid.h"
#include "scene/surface_mesher.h"

namespace kv {

// Data units: the grid's extents across, its value range with headroom on top.
struct SceneBox {
    double xMin = 0.0, xMax = 1.0, yMin = 0.0, yMax = 1.0, zMin = 0.0, zMax = 1.0;
};

// The share of the value range left free above the highest value.
constexpr double kSceneBoxHeadroom = 0.05;

// The box of a grid with these extents and this value range. False, with the reason in
// lastError, when a side of the box does not fit in a double (a width or a height past the
// largest double, or a top pushed past it by the headroom): nothing could map such a grid
// into a scene of finite size.
bool gridSceneBox(const GridExtents& extents, const GridValueRange& range, SceneBox* box);

// Half the longer horizontal side over the height, rounded to a nice number above 1; 0 when
// the height is too small to tell (a flat grid). A ratio past the largest double is held at
// the largest double: the mapping multiplies it only by heights smaller than the box's, so
// it stays finite and the surface merely flatter than the ratio asks.
double automaticZStretch(double xRange, double yRange, double zRange);

// The mapping a view makes for the box with the Y stretch at 1 and the automatic Z stretch.
SceneMapping automaticMapping(const SceneBox& box);

}  // namespace kv
