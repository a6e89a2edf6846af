// gl_axe.cpp - GGLAxe: tick values and the placement of tick lines and labels.
#include "navigation/gl_axe.h"

#include <algorithm>

#include "common/kvmath.h"
#include "common/label_format.h"

namespace kv {

namespace {

// The box edges a selector chooses at one coordinate: the minimum for 1 and 3, the maximum
// for 2 and 3. Each entry is (coordinate, outward sign).
struct Edge {
    double at;
    // -1 at the minimum and 1 at the maximum: the direction in which a tick line leaves the box.
    double outward;
};

// Returns how many entries it filled, 0 to 2; selector 3 puts the minimum first, and any selector
// other than 1, 2 or 3 gives 0, so that axis draws no ticks.
int chosenEdges(int selector, double lo, double hi, Edge edges[2]) {
    int n = 0;
    if (selector == 1 || selector == 3) edges[n++] = {lo, -1.0};
    if (selector == 2 || selector == 3) edges[n++] = {hi, 1.0};
    return n;
}

}  // namespace

// X ticks go on the minimum Y and Z edges in red, Y ticks on maximum X and minimum Z in blue, Z
// ticks on minimum X and Y in green; selecting axis 0 makes the current values match format 0.
GGLAxe::GGLAxe() {
    formats[0].ySide = 1;
    formats[0].zSide = 1;
    formats[0].textColor = 0xFF0000;
    formats[1].xSide = 2;
    formats[1].zSide = 1;
    formats[1].textColor = 0x0000FF;
    formats[2].xSide = 1;
    formats[2].ySide = 1;
    formats[2].textColor = 0x00FF00;
    selectAxis(0);
}

void GGLAxe::selectAxis(int i) {
    if (!validAxis(i)) return;
    const G3DAxeFormat& f = formats[i];
    currentAxis = i;
    decimalPlaces = f.decimalPlaces;
    std::snprintf(labelFormat, sizeof labelFormat, "%%.%dlf", decimalPlaces);
    lineColor = f.lineColor;
    textColor = f.textColor;
    tickCount = f.tickCount;
    fontSize = f.fontSize;
}

void GGLAxe::tickValues(double lo, double hi, int count, std::vector<double>* out) {
    out->clear();
    const double m = 0.1 * (hi - lo);
    const double first = NiceNumber(lo, lo + m);
    const double last = NiceNumber(hi - m, hi);
    const int n = std::min(count, kMaxTickCount);
    out->push_back(first);
    if (n <= 1) return;
    // Example: count 3 gives one value halfway between first and last; values are summed step by
    // step, so the final one can differ from last by rounding.
    const double step = (last - first) / (n - 1);
    double value = first;
    for (int i = 1; i < n; ++i) {
        value += step;
        out->push_back(value);
    }
}

void GGLAxe::drawTick(double p, double value, AxeOutput& out) const {
    char text[kLabelCapacity];
    formatDecimals(text, sizeof text, value, decimalPlaces);
    // Measured at the font's current scale, which drawAll sets per axis; without a font the label
    // offsets are zero.
    const double w = font ? font->width(text) : 0.0;
    const double h = font ? font->height(text) : 0.0;
    const double d = font ? font->depth() : 0.0;
    const double L = tickLength;
    Edge outer[2], inner[2];
    switch (currentAxis) {
    case 0: {
        const double rotation[3] = {0, 0, 90};
        const int ny = chosenEdges(formats[0].ySide, yMin, yMax, outer);
        const int nz = chosenEdges(formats[0].zSide, zMin, zMax, inner);
        for (int a = 0; a < ny; ++a) {
            for (int b = 0; b < nz; ++b) {
                const double y = outer[a].at, z = inner[b].at;
                const double from[3] = {p, y, z}, to[3] = {p, y + outer[a].outward * L, z};
                out.tickLine(from, to, lineColor);
                // Turned 90 degrees about Z, the text runs along +Y with its height toward -X, so
                // the pen at p + h/2 centres the label on p; on the minimum side it starts w short
                // of the tick tip so the text ends there.
                const double at[3] = {p + h / 2, outer[a].outward < 0 ? yMin - L - w : yMax + L, z + d / 2};
                out.label(at, rotation, text, textColor);
            }
        }
        break;
    }
    case 1: {
        const double rotation[3] = {0, 0, 0};
        const int nx = chosenEdges(formats[1].xSide, xMin, xMax, outer);
        const int nz = chosenEdges(formats[1].zSide, zMin, zMax, inner);
        for (int a = 0; a < nx; ++a) {
            for (int b = 0; b < nz; ++b) {
                const double x = outer[a].at, z = inner[b].at;
                const double from[3] = {x, p, z}, to[3] = {x + outer[a].outward * L, p, z};
                out.tickLine(from, to, lineColor);
                // Upright text, so p - h/2 centres the label height on p.
                const double at[3] = {outer[a].outward < 0 ? xMin - L - w : xMax + L, p - h / 2, z + d / 2};
                out.label(at, rotation, text, textColor);
            }
        }
        break;
    }
    case 2: {
        const double rotation[3] = {90, 0, 0};
        const int ny = chosenEdges(formats[2].ySide, yMin, yMax, outer);
        const int nx = chosenEdges(formats[2].xSide, xMin, xMax, inner);
        for (int a = 0; a < ny; ++a) {
            for (int b = 0; b < nx; ++b) {
                const double y = outer[a].at, x = inner[b].at;
                const double from[3] = {x, y, p}, to[3] = {x + inner[b].outward * L, y, p};
                out.tickLine(from, to, lineColor);
                // Turned 90 degrees about X, the text height runs along +Z, so p - h/2 centres it
                // on p; the tick leaves along X using the inner edge's outward sign.
                const double at[3] = {inner[b].outward < 0 ? xMin - L - w : xMax + L, y - d / 2, p - h / 2};
                out.label(at, rotation, text, textColor);
            }
        }
        break;
    }
    default:
        break;
    }
}

void GGLAxe::drawAll(const AxeBox& box, double textScale, AxeOutput& out) {
    if (!font) return;
    setRanges(box.scene(0, box.lo[0]), box.scene(1, box.lo[1]), box.scene(2, box.lo[2]), box.scene(0, box.hi[0]),
              box.scene(1, box.hi[1]), box.scene(2, box.hi[2]));
    // Example: a scene X span of 0 to 200 gives ticks 2 units long.
    setTickLength(0.01 * (xMax - xMin));
    // The font is shared with the view, so its scale is saved here and restored after the per-axis
    // scales.
    const double oldX = font->scaleX, oldY = font->scaleY, oldZ = font->scaleZ;
    std::vector<double> values;
    values.reserve(kMaxTickCount);
    for (int axis = 0; axis < 3; ++axis) {
        selectAxis(axis);
        const double s = fontSize * textScale;
        font->setScale(s, s, s);
        // Values are in data units; box.scene maps each one to its scene position while the label
        // keeps the data value.
        tickValues(box.lo[axis], box.hi[axis], tickCount, &values);
        for (double v : values) drawTick(box.scene(axis, v), v, out);
    }
    font->setScale(oldX, oldY, oldZ);
}

}  // namespace kv
