// gl_axe.h - the per-axis tick format and the axis drawer: which values get ticks, where the
// tick lines and their labels go on the box edges, in which colours.
//
// The drawer computes; what it draws goes to an AxeOutput, one call per tick line and per
// label. The frame passes the GL output (gl_axe_gl.cpp), which draws lines and outline text;
// tests pass a recorder. The formats are plain state that the box exports read and write.
#pragma once

#include <cstdio>
#include <vector>

#include "navigation/gl_font.h"

namespace kv {

struct G3DAxeFormat {
    virtual ~G3DAxeFormat() = default;
    // Which box edges carry this axis's ticks: 1 at the minimum, 2 at the maximum, 3 both.
    int xSide = 3, ySide = 3, zSide = 3;
    int decimalPlaces = 2;
    int lineColor = 0xFF00FF;
    int textColor = 0xFF00FF;
    int tickCount = 3;
    double fontSize = 1.0;
};

// Where the drawer's primitives go. Points are in scene units; colours 0x00BBGGRR; the label
// rotation is in degrees about X, Y and Z, applied as the outline font does (Z, then X, then
// Y), with the label's pen at `at`.
class AxeOutput {
public:
    virtual ~AxeOutput() = default;
    virtual void tickLine(const double from[3], const double to[3], int color) = 0;
    virtual void label(const double at[3], const double rotation[3], const char* text, int color) = 0;
};

// The data box of the ticks and its mapping to the scene: for axis i (0 X, 1 Y, 2 Z) the data
// runs from lo[i] to hi[i] and lands at scene = offset[i] + value * scale[i].
struct AxeBox {
    double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    double scale[3] = {1, 1, 1}, offset[3] = {0, 0, 0};
    double scene(int axis, double value) const { return offset[axis] + value * scale[axis]; }
};

class GGLAxe {
public:
    GGLAxe();
    virtual ~GGLAxe() = default;

    // Copies format i into the current values; any index outside 0..2 keeps them.
    void selectAxis(int i);

    // The label size factor of all three axes (KvBoxSetFontSize).
    void setFontSize(double f) {
        fontSize = f;
        for (auto& format : formats) format.fontSize = f;
    }
    double getFontSize() const { return fontSize; }

    void setRanges(double x0, double y0, double z0, double x1, double y1, double z1) {
        xMin = x0, yMin = y0, zMin = z0, xMax = x1, yMax = y1, zMax = z1;
    }
    void setTickLength(double length) { tickLength = length; }
    void setFont(CGLFont* f) { font = f; }

    // The tick values of [lo, hi]: the simplest numbers of the first and the last tenth of
    // the range, and count - 2 even steps between them. A count of 1 or less gives the
    // first value alone; counts above kMaxTickCount are taken as kMaxTickCount.
    static void tickValues(double lo, double hi, int count, std::vector<double>* out);

    // The ticks and labels of the current axis for one value at scene position p.
    void drawTick(double p, double value, AxeOutput& out) const;

    // All three axes over the box, labels scaled by textScale times each axis's factor (the
    // font's scale is restored afterwards). Nothing is drawn without a font.
    void drawAll(const AxeBox& box, double textScale, AxeOutput& out);

    static bool validAxis(int i) { return i >= 0 && i <= 2; }

    // More ticks than this would only print labels over each other.
    static constexpr int kMaxTickCount = 100;

    G3DAxeFormat formats[3];
    int currentAxis = 0;
    int decimalPlaces = 2;
    char labelFormat[32] = "%.2lf";
    int lineColor = 0xFF00FF, textColor = 0xFF00FF;
    double tickLength = 0;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0, zMin = 0, zMax = 0;
    double fontSize = 1.0;
    CGLFont* font = nullptr;  // the view's outline font, not owned
    int tickCount = 3;
};

}  // namespace kv
