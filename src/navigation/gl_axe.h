// gl_axe.h - the per-axis tick format and the axis drawer's state (ticks, labels, colours).
// The drawing itself needs the outline font and runs inside the frame; the formats are
// plain state that the box exports read and write.
#pragma once

#include <cstdio>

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

class GGLAxe {
public:
    GGLAxe() {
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
    virtual ~GGLAxe() = default;

    // Copies format i into the current values; any index outside 0..2 keeps them.
    void selectAxis(int i) {
        if (i < 0 || i > 2) return;
        const G3DAxeFormat& f = formats[i];
        currentAxis = i;
        decimalPlaces = f.decimalPlaces;
        std::snprintf(labelFormat, sizeof labelFormat, "%%.%dlf", decimalPlaces);
        lineColor = f.lineColor;
        textColor = f.textColor;
        tickCount = f.tickCount;
        fontSize = f.fontSize;
    }

    // The label size factor of all three axes (KvBoxSetFontSize).
    void setFontSize(double f) {
        fontSize = f;
        for (auto& format : formats) format.fontSize = f;
    }
    double getFontSize() const { return fontSize; }

    static bool validAxis(int i) { return i >= 0 && i <= 2; }

    G3DAxeFormat formats[3];
    int currentAxis = 0;
    int decimalPlaces = 2;
    char labelFormat[32] = "%.2lf";
    int lineColor = 0xFF00FF, textColor = 0xFF00FF;
    double tickLength = 0;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0, zMin = 0, zMax = 0;
    double fontSize = 1.0;
    int tickCount = 3;
};

}  // namespace kv
