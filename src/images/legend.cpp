// legend.cpp - the colour bar legend and the title block on a GCanvas (legend.h).
#include "images/legend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/kvmath.h"
#include "glwindow/gcanvas.h"

namespace kv {

namespace {

struct Extent {
    int width = 0, height = 0;
};

// keepFont leaves the font selected on the canvas after measuring. The caller ends that with
// releaseFont.
Extent measure(GCanvas& canvas, const KvLogFont& font, const char* text) {
    Extent e;
    canvas.keepFont(font);
    canvas.textExtent(text, &e.width, &e.height);
    return e;
}

std::string label(const ColorScale& scale, double value) {
    char buffer[64];
    scale.formatLabel(value, buffer, sizeof buffer);
    return buffer;
}

}  // namespace

// The count is capped at kCapacity-1 so that levels()[n] stays inside the array. With 5 colours
// the range runs from levels[0] to levels[5].
void legendRange(const ColorScale& scale, double* vmin, double* vmax) {
    const int n = std::clamp(scale.colorsCount(), 0, ColorScale::kCapacity - 1);
    *vmin = scale.levels()[0];
    *vmax = scale.levels()[n];
}

// The layout pass (pass.draw false) stores barTop, barHeight, originX and legendWidth in the
// layout. The drawing pass reads them back, so it must follow a layout pass on the same
// LegendLayout.
void legendPass(GCanvas& canvas, const ColorBarLegend& legend, const ColorScale& scale, LegendPass pass,
                LegendLayout* out) {
    LegendLayout& L = *out;
    int W = 0, H = 0;
    canvas.drawingSize(&W, &H);
    int marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    canvas.margins(&marginLeft, &marginTop, &marginRight, &marginBottom);
    const int n = std::clamp(scale.colorsCount(), 0, ColorScale::kMaxColorsCount);
    double vmin = 0, vmax = 0;
    legendRange(scale, &vmin, &vmax);
    const bool fullHeight = legend.fullHeight != 0;
    const KvLogFont& titleFont = legend.title && legend.title->font ? *legend.title->font : legend.font;

    int th = 0, titleWidth = 0;
    if (legend.title) {
        const Extent t = measure(canvas, titleFont, legend.title->text.c_str());
        th = t.height;
        titleWidth = t.width;
    }
    const bool titlePresent = legend.titleShown && legend.title && !fullHeight;

    // 1. Vertical extent: the layout pass finds it, the drawing pass reuses it.
    double y0 = L.barTop, h = L.barHeight;
    if (!pass.draw) {
        // The margins are stored as the host gave them; NaN counts as no margin.
        const double tm = std::isnan(legend.topMargin) ? 0.0 : std::clamp(legend.topMargin, 0.0, 1.0);
        const double bm = std::isnan(legend.bottomMargin) ? 0.0 : std::clamp(legend.bottomMargin, 0.0, 1.0);
        y0 = H * tm;
        // With H=500, a top margin of 0.1 and a bottom margin of 0.2: y0=50 and the bar is 350
        // tall. A 14-pixel title then makes it 334 tall and moves y0 to 66.
        const double c = std::clamp(1.0 - tm - bm, 0.0, 1.0 - tm);
        const double fresh = H * c;
        // The picture keeps the bar of the window's layout when it has a title above it.
        h = pass.bitmapMode && titlePresent && L.barHeight > 0 ? L.barHeight : fresh;
        if (titlePresent) {
            // A kept bar height already had the title taken off in the window's layout, so it is
            // not shortened again.
            if (!(pass.bitmapMode && L.barHeight > 0)) h = h - th - 2;
            y0 = y0 + th + 2;
        }
        L.originX = marginLeft;
    }

    // 2. Horizontal extent of the bar.
    const double origin = L.originX;
    double left = 0, right = 0;
    if (fullHeight) {
        if (legend.fixedBarWidth > 0) {
            left = origin + 0.05 * W;
            right = W - marginRight - 0.05 * W;
        } else {
            left = origin;
            right = W - marginRight;
        }
        // A full-height bar ignores step 1 and takes the margin fractions of the height inside the
        // canvas margins.
        h = (H - marginTop - marginBottom) * (1.0 - legend.topMargin - legend.bottomMargin);
        y0 = marginTop + h * legend.topMargin;
    } else if (legend.fixedBarWidth > 0) {
        left = origin;
        right = origin + legend.fixedBarWidth;
    } else {
        // With W=800 the default bar runs from origin+2.5 to origin+25 pixels.
        left = origin + 0.003125 * W;
        right = origin + 0.03125 * W;
    }
    L.barTop = y0;
    L.barHeight = h;

    // 3-7. Cells, label spacing and count.
    const double e = safeDiv(h, double(n));
    // e is the height of one cell when the cells are equal. k is the number of pixels per unit of
    // value.
    const double k = safeDiv(h, vmax - vmin);
    // The length on the bar from level lower to level upper: (upper - lower) * k, or, for
    // levels spread wider than the largest double, the same ratio taken in halves so that it
    // stays finite.
    const bool spanFinite = std::isfinite(vmax - vmin);
    auto along = [&](double upper, double lower) {
        // Halving both spans keeps the ratio the same while avoiding infinity. For example, levels
        // of ±1e308 give a span of 2e308, which is infinite, while the halves stay finite.
        return spanFinite ? (upper - lower) * k : safeDiv(upper / 2 - lower / 2, vmax / 2 - vmin / 2) * h;
    };
    const int gap = int((right - left) * 0.3);
    const double labelX = fullHeight ? right : right + gap;
    canvas.keepFont(legend.font);
    const int q = measure(canvas, legend.font, "1234567890").height;
    L.labelHeight = q;
    int B = 10;
    while (2.0 * q > h / B && B > 2) B /= 2;
    L.labelCount = B;
    double firstY = y0 - q / 2;
    if (fullHeight) firstY = y0 - 2;
    else if (pass.draw && pass.bitmapMode && titlePresent) firstY = y0;
    const double s = h / B;
    const double d = (vmax - vmin) / B;
    // With upDown 0 the labels count down from vmax. Otherwise they count up from vmin.
    const double firstValue = legend.upDown == 0 ? vmax : vmin;
    const double step = legend.upDown == 0 ? -d : d;

    // 8. The widest of the B + 1 labels.
    int widest = 0;
    for (int i = 0; i <= B; ++i)
        widest = std::max(widest, measure(canvas, legend.font, label(scale, firstValue + i * step).c_str()).width);
    const double lastY = firstY + B * s;

    // 9. Background.
    PixelRect back;
    if (fullHeight) {
        back = {int(left - 20), int(firstY - 6), int(labelX + 21), int(firstY + h + 10)};
    } else {
        back = {int(left - 2), int(firstY - 2), int(labelX + widest + 2), int(lastY + q + 2)};
        // The drawing pass takes the background's width from the layout pass's legendWidth rather
        // than from this pass's widest label.
        if (pass.draw) back.right = int(L.legendWidth + left - 4);
    }
    if (pass.draw && pass.bitmapMode && !titlePresent) back.bottom -= 3;
    if (pass.draw) canvas.rectangle(back.left, back.top, back.right, back.bottom, legend.backgroundColor,
                                    legend.backgroundColor);
    L.legendRect = back;

    // 10. The title above the background.
    if (pass.draw && titlePresent) {
        const int top = pass.bitmapMode ? back.top - th : back.top - th - 2;
        canvas.keepFont(titleFont);
        canvas.textOut((back.left + back.right) / 2 - titleWidth / 2, top, legend.title->text.c_str());
        canvas.keepFont(legend.font);
    }

    // 11. Cells from the top.
    L.cells.clear();
    L.cellColors.clear();
    const double* levels = scale.levels();
    const bool equal = scale.colorsUnset() != 0;
    std::vector<double> bottoms(size_t(n), 0.0);
    double top = y0;
    for (int i = 0; i < n; ++i) {
        // With upDown 0 the top cell shows the last colour, so the colours run downward from the
        // highest.
        const int entry = legend.upDown == 1 ? i : n - 1 - i;
        const Color c = scale.colors()[entry];
        double bottom = 0;
        // Unset colours give n equal cells. Otherwise each cell's bottom sits in proportion to its
        // level within vmin..vmax.
        if (equal) bottom = y0 + (i + 1) * e;
        else if (legend.upDown == 1) bottom = y0 + along(levels[i + 1], vmin);
        else bottom = y0 + along(vmax, levels[n - 1 - i]);
        bottoms[size_t(i)] = bottom;
        if (pass.draw) {
            canvas.rectangle(int(left), int(top), int(right), int(bottom), c,
                             legend.cellBorder ? legend.cellBorderColor : c);
            L.cellColors.push_back(c);
        }
        // Cells are recorded in world coordinates in both passes, and only the drawing pass
        // records their colours.
        L.cells.push_back({canvas.unmapX(int(left)), canvas.unmapY(int(top)), canvas.unmapX(int(right)),
                           canvas.unmapY(int(bottom))});
        top = bottom;
    }

    // 12. Labels.
    L.labels.clear();
    if (pass.draw && !fullHeight) {
        canvas.setTextColor(0);
        auto put = [&](double value, double y) {
            LegendLayout::Label l{label(scale, value), int(labelX), int(y)};
            canvas.textOut(l.x, l.y, l.text.c_str());
            L.labels.push_back(std::move(l));
        };
        put(firstValue, firstY);
        if (equal) {
            for (int i = 1; i <= n; ++i) {
                const double y = firstY + i * s;
                // The small tolerance lets a label that lands on lastY through rounding still be
                // drawn.
                if (y > lastY + 1e-9) break;
                put(firstValue + i * step, y);
            }
        } else {
            double previous = firstY;
            for (int i = 0; i < n; ++i) {
                const double value = legend.upDown == 1 ? levels[i + 1] : levels[n - 1 - i];
                const double y = bottoms[size_t(i)] - q / 2;
                // previous begins at the first label, so a level label is only drawn at least one
                // label height below the last label drawn.
                if (y < previous + q) continue;  // would overlap the last label drawn
                put(value, y);
                previous = y;
            }
        }
        canvas.restoreTextColor();
    }
    canvas.releaseFont();

    // 13. Results.
    L.titleHeight = th;
    // A layout pass without a full-height bar sets the width from the widest label and the title.
    // A drawing pass keeps that width.
    if (fullHeight) {
        L.legendWidth = int(labelX) + 3;
    } else if (!pass.draw) {
        L.legendWidth = widest + int(labelX) + 3;
        if (titlePresent) L.legendWidth = std::max(L.legendWidth, titleWidth);
    }
    L.legendHeight = back.height();
    // The title stands above the background, so its height and the 2-pixel gap are added to the
    // legend's height.
    if (legend.title && th > 0) L.legendHeight += th + 2;
}

// Reads the previous pass's top, left, right and height to paint the background before drawing the
// text. Returns with height 0 when the block is hidden or every line is empty.
void titlePass(GCanvas& canvas, const TitleBlock& title, int shown, bool draw, TitleLayout* out) {
    TitleLayout& T = *out;
    int W = 0, H = 0;
    canvas.drawingSize(&W, &H);
    bool anyLine = false;
    for (const OverlayText& line : title.lines) anyLine = anyLine || !line.text.empty();
    if (!shown || !anyLine) {
        T.height = 0;
        return;
    }
    // The background only appears when an earlier pass gave the block a height.
    if (draw && T.height > 0)
        canvas.rectangle(T.left, T.top, T.right, T.top + T.height, title.backgroundColor, title.backgroundColor);
    int r = 2, widest = 0, leftmost = W, rightmost = 0;
    canvas.setTextColor(0);
    for (int i = 0; i < TitleBlock::kLines; ++i) {
        const OverlayText& line = title.lines[i];
        if (line.text.empty()) continue;
        const KvLogFont& font = line.font ? *line.font : canvas.preset(1 + i);
        const Extent e = measure(canvas, font, line.text.c_str());
        // Each line is centred in the drawing width, and a line wider than the canvas starts at 0.
        const int x = std::max(0, (W - e.width) / 2);
        const int y = T.top + r;
        if (draw) canvas.textOut(x, y, line.text.c_str());
        leftmost = std::min(leftmost, x);
        rightmost = std::max(rightmost, x + e.width);
        widest = std::max(widest, e.width);
        // Each line moves the next one down by 1.3 times its height, rounded down. For example, a
        // 20-pixel line adds 26.
        r += e.height + int(0.3 * e.height);
    }
    canvas.restoreTextColor();
    canvas.releaseFont();
    T.running = r;
    T.height = r;
    T.widest = widest;
    T.left = leftmost;
    T.right = rightmost;
}

}  // namespace kv
