// legend.h - the colour bar legend and the title block laid out and drawn on a GCanvas.
//
// What it promises:
//  - Each item has one pass function: with draw = false it only lays the item out (its
//    results); with draw = true it paints it, reusing what the layout pass stored. Run a
//    layout pass before a drawing pass on a canvas of the same size.
//  - Everything is in canvas pixels, y down; the canvas's drawing size and margins frame the
//    item. Text is drawn in the canvas's text colour (black unless changed).
//  - The legend has one cell per colour of the scale, equal cells while the scale's colours
//    were never filled, else cells proportional to the level values; value labels at most
//    every two label heights; the optional title above the bar.
//  - The title block centres up to three lines, each in its own font (a title line preset of
//    the canvas when it has none), 0.3 of a line's height apart.
// What it does not: GL. Turning the pictures into textures is overlay_view.h's job.
#pragma once

#include <string>
#include <vector>

#include "field/color_scale.h"
#include "images/overlay_text.h"

namespace kv {

class GCanvas;

// A rectangle in pixels (right and bottom excluded) or in world units.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};
struct WorldRect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// What the legend's layout pass finds; the drawing pass reads and completes it.
struct LegendLayout {
    double barTop = 0, barHeight = 0;
    int originX = 0;
    int labelHeight = 0;
    int labelCount = 0;  // B: label intervals along the bar (10, 5 or 2)
    int legendWidth = 0, legendHeight = 0;
    int titleHeight = 0;
    PixelRect legendRect;          // the background of the last pass
    std::vector<WorldRect> cells;  // cell rectangles of the last pass, in canvas world units
    // The labels of the last pass: text and top-left corner. The drawing pass lists what it drew.
    struct Label {
        std::string text;
        int x = 0, y = 0;
    };
    std::vector<Label> labels;
    // Colour entries of the cells, top cell first (drawing pass).
    std::vector<Color> cellColors;
};

struct LegendPass {
    bool draw = false;
    // The picture of the legend alone: the first label sits at the bar top when a title is
    // present, the background loses 3 bottom pixels otherwise, and the bar height of the
    // earlier pass is kept when a title is present.
    bool bitmapMode = false;
};

// The legend's value range: the scale's first and last level.
void legendRange(const ColorScale& scale, double* vmin, double* vmax);

// One pass of the legend; see the header note.
void legendPass(GCanvas& canvas, const ColorBarLegend& legend, const ColorScale& scale, LegendPass pass,
                LegendLayout* layout);

// The title block's results.
struct TitleLayout {
    int top = 0;
    int height = 0;
    int running = 0;
    int widest = 0;
    int left = 0, right = 0;  // leftmost and rightmost text x
};

// One pass of the title block (shown: the view's title flag). Height 0 when not shown or
// without lines.
void titlePass(GCanvas& canvas, const TitleBlock& title, int shown, bool draw, TitleLayout* layout);

}  // namespace kv
