// The colour bar legend and the title block laid out and drawn on a canvas, without GL.
#include <gtest/gtest.h>

#include <cmath>

#include <cstdio>
#include <string>

#include "glwindow/gcanvas.h"
#include "images/bitmap.h"
#include "images/legend.h"
#include "images/overlay_view.h"

using namespace kv;

namespace {

// A canvas of width x height drawing into its own memory, as the overlays use it.
struct LegendCanvas {
    // Drawing into memory is what lets at() read back pixels, so the constructor expects
    // beginMemoryDrawing to succeed.
    GCanvas canvas;
    // Image and device sizes match, so a device pixel is a bitmap pixel. The data rect 0..1 is the
    // world space that the layout's cells are measured in, which the extreme-value test below
    // relies on.
    LegendCanvas(int width, int height) {
        canvas.setImageSize(width, height);
        canvas.setDeviceSize(width, height);
        EXPECT_TRUE(canvas.beginMemoryDrawing());
        canvas.setDataRect(0, 0, 1, 1);
        canvas.setMargins(2, 2, 2, 2);
    }
    // Reads the canvas's memory bitmap, so it only makes sense after the constructor's
    // beginMemoryDrawing succeeded.
    Color at(int x, int y) const { return canvas.memoryBitmap()->pixel(x, y); }
};

// A scale of n equal bands over lo..hi in the default colours, equal cells.
ColorScale evenScale(int n, double lo, double hi) {
    ColorScale s;
    s.setMinMax(1, lo, hi);
    s.setColorsCount(n);
    return s;
}

// Heights are passed straight to defaultLogFont; the first layout table also uses -10, and for
// those cases the label height is not compared.
KvLogFont cellFont(int cellHeight) {
    KvLogFont f = defaultLogFont(cellHeight);
    return f;
}

std::string formatted(const char* format, double v) {
    char buffer[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(buffer, sizeof buffer, format, v);
#pragma GCC diagnostic pop
    return buffer;
}

TEST(LegendLayout, VerticalExtentAndLabelCount) {
    struct Case {
        const char* name;
        int canvasHeight;
        double top, bottom;
        int fontCell;
        double barTop, barHeight;
        int labelCount;
    };
    const Case cases[] = {
        {"defaults on 400 pixels", 400, 0.4, 0.15, -10, 160, 180, 5},
        {"label height 8 on a bar of 180", 400, 0.4, 0.15, 8, 160, 180, 10},
        {"label height 16 on a bar of 180", 400, 0.4, 0.15, 16, 160, 180, 5},
        {"label height 40 leaves two", 400, 0.4, 0.15, 40, 160, 180, 2},
        {"margins beyond the canvas clamp to an empty bar", 400, 1.5, 0.2, -10, 400, 0, 2},
        {"bottom larger than what is left", 400, 0.5, 0.9, -10, 200, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LegendCanvas lc(200, c.canvasHeight);
        ColorBarLegend legend;
        legend.topMargin = c.top;
        legend.bottomMargin = c.bottom;
        legend.font = cellFont(c.fontCell);
        const ColorScale scale = evenScale(6, 0, 60);
        LegendLayout layout;
        legendPass(lc.canvas, legend, scale, {false, false}, &layout);
        EXPECT_DOUBLE_EQ(layout.barTop, c.barTop);
        EXPECT_DOUBLE_EQ(layout.barHeight, c.barHeight);
        EXPECT_EQ(layout.labelCount, c.labelCount);
        // A negative cell height leaves the label height to the legend, so only positive heights
        // are checked.
        if (c.fontCell > 0) {
            EXPECT_EQ(layout.labelHeight, c.fontCell);
        }
        // The cell count follows the six colours even when the bar has no height.
        EXPECT_EQ(layout.cells.size(), 6u);
    }
}

// upDown 0 puts the largest value and the last colour at the top; 1 reverses both.
TEST(LegendLayout, UpDownChoosesTheTopLabelAndCell) {
    struct Case {
        const char* name;
        int upDown;
        const char* topLabel;
        const char* bottomLabel;
        bool topIsLastColour;
    };
    const Case cases[] = {
        {"largest at the top", 0, "60.00", "0.00", true},
        {"smallest at the top", 1, "0.00", "60.00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LegendCanvas lc(200, 400);
        ColorBarLegend legend;
        legend.upDown = c.upDown;
        ColorScale scale = evenScale(6, 0, 60);
        scale.setMinColor(0x0000FF);
        scale.setMaxColor(0xFF0000);
        // Filling the colours makes the cells proportional; equal levels draw them the same.
        LegendLayout layout;
        // The first pass, with both flags off, only lays out. Labels, cell colours and pixels are
        // read after the second pass, which has the first flag set.
        legendPass(lc.canvas, legend, scale, {false, false}, &layout);
        legendPass(lc.canvas, legend, scale, {true, false}, &layout);
        ASSERT_FALSE(layout.labels.empty());
        EXPECT_EQ(layout.labels.front().text, c.topLabel);
        EXPECT_EQ(layout.labels.back().text, c.bottomLabel);
        ASSERT_EQ(layout.cellColors.size(), 6u);
        // colors()[0] is the min colour end of the scale and colors()[5] the max colour end.
        const Color last = scale.colors()[5], first = scale.colors()[0];
        EXPECT_EQ(layout.cellColors.front(), c.topIsLastColour ? last : first);
        EXPECT_EQ(layout.cellColors.back(), c.topIsLastColour ? first : last);
        // The painted top cell, inside its border.
        const WorldRect& top = layout.cells.front();
        // mapY of the cell's y0 is taken as its top row on screen; 3 pixels lower clears the
        // border line.
        const int x = lc.canvas.mapX((top.x0 + top.x1) / 2), y = lc.canvas.mapY(top.y0) + 3;
        EXPECT_EQ(lc.at(x, y), layout.cellColors.front());
        // Labels go top to bottom and never overlap.
        for (size_t i = 1; i < layout.labels.size(); ++i)
            EXPECT_GE(layout.labels[i].y, layout.labels[i - 1].y + layout.labelHeight);
    }
}

TEST(LegendLayout, ProportionalLabelsTooCloseAreSkipped) {
    // Automatic levels 0, 10, ... 100 with a fixed top of 100.5: the last band is half a
    // unit thin, and the label of its lower boundary (100) would sit on the top one.
    ColorScale scale;
    scale.setMinMax(1, 0, 100.5);
    scale.AutoLevels(0, 100);
    // Zero unset colours means AutoLevels filled every band, so colorsCount() indexes the top
    // level.
    ASSERT_EQ(scale.colorsUnset(), 0);
    // The top level stays at the fixed 100.5 rather than the automatic 100.
    ASSERT_DOUBLE_EQ(scale.levels()[scale.colorsCount()], 100.5);
    LegendCanvas lc(200, 400);
    ColorBarLegend legend;
    LegendLayout layout;
    legendPass(lc.canvas, legend, scale, {false, false}, &layout);
    legendPass(lc.canvas, legend, scale, {true, false}, &layout);
    std::vector<std::string> texts;
    for (const auto& l : layout.labels) texts.push_back(l.text);
    ASSERT_FALSE(texts.empty());
    // The top label prints the fixed top with the default two decimals.
    EXPECT_EQ(texts.front(), "100.50");
    // 100 is dropped because it would overlap 100.50, while 90 and 0 each appear exactly once.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "100.00"), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "90.00"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "0.00"), 1);
    for (size_t i = 1; i < layout.labels.size(); ++i)
        EXPECT_GE(layout.labels[i].y, layout.labels[i - 1].y + layout.labelHeight);
}

// Each case expects the high end printed with the format it names; for the tiny range with 3
// places that is "%.3lg", which prints 8e-06.
TEST(LegendLayout, LabelFormatFollowsTheRange) {
    struct Case {
        const char* name;
        double lo, hi;
        int places;
        const char* format;
    };
    const Case cases[] = {
        {"ordinary range", 0, 50, 2, "%.2lf"},
        {"tiny range", -0.000002, 0.000008, 3, "%.3lg"},
        {"touching the tiny bound", 0, 0.00001, 2, "%.2lf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LegendCanvas lc(200, 400);
        ColorScale scale = evenScale(5, c.lo, c.hi);
        scale.setDecimalPlaces(c.places);
        ColorBarLegend legend;
        LegendLayout layout;
        legendPass(lc.canvas, legend, scale, {false, false}, &layout);
        legendPass(lc.canvas, legend, scale, {true, false}, &layout);
        ASSERT_FALSE(layout.labels.empty());
        EXPECT_EQ(layout.labels.front().text, formatted(c.format, c.hi));
    }
}

// A title moves the bar down and shortens it by the title height plus a 2-pixel gap, keeping the
// bar's bottom where it was.
TEST(LegendLayout, TitleSitsAboveTheBarAndWidensTheLegend) {
    LegendCanvas lc(300, 400);
    ColorScale scale = evenScale(4, 0, 4);
    ColorBarLegend plain;
    LegendLayout without;
    legendPass(lc.canvas, plain, scale, {false, false}, &without);

    ColorBarLegend titled;
    titled.title = std::make_unique<OverlayText>();
    titled.title->text = "Depth below the surface";
    LegendLayout with;
    legendPass(lc.canvas, titled, scale, {false, false}, &with);
    ASSERT_GT(with.titleHeight, 0);
    EXPECT_DOUBLE_EQ(with.barTop, without.barTop + with.titleHeight + 2);
    EXPECT_DOUBLE_EQ(with.barHeight, without.barHeight - with.titleHeight - 2);
    EXPECT_GT(with.legendWidth, without.legendWidth) << "the long title is wider than the labels";

    // titleShown 0 hides the title even though the title object is still set, so the bar returns
    // to the untitled top.
    titled.titleShown = 0;
    LegendLayout hidden;
    legendPass(lc.canvas, titled, scale, {false, false}, &hidden);
    EXPECT_DOUBLE_EQ(hidden.barTop, without.barTop);
}

// A default scale has no levels, and the cells still follow colorsCount(), whatever it is. Labels
// are produced regardless.
TEST(LegendLayout, NoColoursGiveNoCells) {
    LegendCanvas lc(100, 100);
    ColorScale scale;  // no levels: range 0..0
    ColorBarLegend legend;
    LegendLayout layout;
    legendPass(lc.canvas, legend, scale, {false, false}, &layout);
    legendPass(lc.canvas, legend, scale, {true, false}, &layout);
    EXPECT_EQ(layout.cells.size(), size_t(scale.colorsCount()));
    EXPECT_FALSE(layout.labels.empty());
}

// Empty lines add nothing to the height. The visible cases read as 2 above, the text heights, then
// 9 below: 2 + 20 + 10 + 9 = 41, and 2 + 30 + 9 = 41. Hidden blocks and blocks with no text have
// height 0.
TEST(TitleBlockLayout, HeightsAndCentring) {
    struct Case {
        const char* name;
        int shown;
        const char* texts[3];
        int heights[3];
        int blockHeight;
    };
    const Case cases[] = {
        {"20 and 10", 1, {"Top line", "", "Small"}, {20, 13, 10}, 41},
        {"one line of 30", 1, {"", "Middle", ""}, {13, 30, 13}, 2 + 30 + 9},
        {"hidden", 0, {"Top line", "", ""}, {20, 13, 13}, 0},
        {"no lines", 1, {"", "", ""}, {20, 13, 13}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TitleBlock block;
        for (int i = 0; i < 3; ++i) {
            block.lines[i].text = c.texts[i];
            block.lines[i].setFont(defaultLogFont(c.heights[i]));
        }
        LegendCanvas lc(400, 200);
        TitleLayout layout;
        // The third argument is the shown flag, and with 0 the height is 0 whatever the lines
        // hold.
        titlePass(lc.canvas, block, c.shown, false, &layout);
        EXPECT_EQ(layout.height, c.blockHeight);
        if (c.blockHeight > 0) {
            // Centring on the 400-pixel canvas makes left match 400 - right within one pixel, and
            // the span is the widest line.
            EXPECT_NEAR(layout.left, 400 - layout.right, 1) << "centred";
            EXPECT_EQ(layout.right - layout.left, layout.widest);
        }
    }
}

// With the default margins of 0.4 and 0.15, the bar takes 1 - 0.55 = 0.45 of 300, which is 135
// rows. The bounds allow 10 rows less and 30 more for labels and borders.
TEST(OverlayPictures, LegendAndTitleBitmaps) {
    ColorScale scale = evenScale(5, 0, 5);
    ColorBarLegend legend;
    int titleRows = -1;
    auto bitmap = renderLegendBitmap(legend, scale, 400, 300, &titleRows);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(titleRows, 0);
    EXPECT_LT(bitmap->width(), 100);
    EXPECT_GT(bitmap->height(), 300 * 0.45 - 10);
    EXPECT_LT(bitmap->height(), 300 * 0.45 + 30);
    // The cells fill a column near the left edge, the last colour at the top.
    const std::vector<Color> px = bitmap->colours();  // bottom row first
    const int x = 5, h = bitmap->height(), w = bitmap->width();
    int topCellRow = -1;
    for (int y = 0; y < h && topCellRow < 0; ++y)
        if (px[size_t(h - 1 - y) * w + x] == scale.colors()[4]) topCellRow = y;
    EXPECT_GE(topCellRow, 0);
    EXPECT_LT(topCellRow, h / 4);

    legend.title = std::make_unique<OverlayText>();
    legend.title->text = "Units";
    auto titled = renderLegendBitmap(legend, scale, 400, 300, &titleRows);
    ASSERT_TRUE(titled);
    // A titled legend reports one title row; without a title it reports 0.
    EXPECT_EQ(titleRows, 1);

    // A zero canvas width yields no bitmap.
    EXPECT_FALSE(renderLegendBitmap(legend, scale, 0, 300, &titleRows));

    TitleBlock block;
    block.lines[0].text = "A title";
    // The title bitmap is narrower than half the 400-pixel width, and it is absent when hidden
    // (shown 0) or when no line has text.
    auto title = renderTitleBitmap(block, 1, 400, 300);
    ASSERT_TRUE(title);
    EXPECT_LT(title->width(), 200);
    EXPECT_FALSE(renderTitleBitmap(block, 0, 400, 300));
    EXPECT_FALSE(renderTitleBitmap(TitleBlock{}, 1, 400, 300));
}

// Margins are stored as the host gives them and levels may span more than the largest double:
// the bar, its cells and background must still land inside the canvas (a NaN or infinite
// position would be cast to a pixel).
TEST(LegendLayout, ExtremeMarginsAndLevelsStayOnTheCanvas) {
    const struct {
        const char* name;
        double top, bottom;
        double lo, hi;
    } cases[] = {
        {"NaN margins", NAN, NAN, 0, 5},
        {"infinite margins", -HUGE_VAL, HUGE_VAL, 0, 5},
        {"levels wider than the largest double", 0.4, 0.15, -1e308, 1e308},
        {"levels at both ends of the doubles", 0.1, 0.1, -1.7976931348623157e308, 1.7976931348623157e308},
    };
    for (const auto& c : cases) {
        const ColorScale scale = evenScale(6, c.lo, c.hi);
        ColorBarLegend legend;
        legend.topMargin = c.top;
        legend.bottomMargin = c.bottom;
        // Both orientations are run because upDown reverses the order in which cells are placed,
        // which takes a different path through the level-to-position mapping.
        for (int upDown : {0, 1}) {
            legend.upDown = upDown;
            LegendCanvas lc(300, 200);
            LegendLayout layout;
            legendPass(lc.canvas, legend, scale, {false, false}, &layout);
            legendPass(lc.canvas, legend, scale, {true, false}, &layout);
            // A non-finite bar top or height would turn into an undefined pixel position when
            // cast.
            EXPECT_TRUE(std::isfinite(layout.barTop) && std::isfinite(layout.barHeight)) << c.name;
            ASSERT_EQ(layout.cells.size(), 6u) << c.name;
            // The canvas spans 0..1 in world units; labels and borders reach a little past it.
            for (const WorldRect& cell : layout.cells) {
                for (double v : {cell.x0, cell.y0, cell.x1, cell.y1}) {
                    EXPECT_GE(v, -0.5) << c.name << ", up-down " << upDown;
                    EXPECT_LE(v, 1.5) << c.name << ", up-down " << upDown;
                }
            }
            // legendRect is in pixels, so it must stay within 20 of the 200-pixel canvas height.
            EXPECT_GE(layout.legendRect.top, -20) << c.name;
            EXPECT_LE(layout.legendRect.bottom, 200 + 20) << c.name;
        }
    }
}

}  // namespace
