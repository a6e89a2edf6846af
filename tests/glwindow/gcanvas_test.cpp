// GCanvas without GL: mapping rules, pixel edges of shapes, text measures and memory drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glwindow/gcanvas.h"
#include "images/bitmap.h"

using kv::Color;
using kv::GCanvas;

namespace {

// Color packs red in the low byte, so red is 0x0000FF and blue 0xFF0000.
constexpr Color kWhite = 0xFFFFFF;
constexpr Color kRed = 0x0000FF;
constexpr Color kBlue = 0xFF0000;

// A canvas drawing into its own memory surface of w x h, white.
struct MemoryCanvas {
    GCanvas canvas;
    // The memory surface takes the image size, so this is set before the background and device
    // size, and beginMemoryDrawing then starts drawing on a surface filled with the background.
    MemoryCanvas(int w, int h, Color background = kWhite) {
        canvas.setImageSize(w, h);
        canvas.setBackgroundColor(background);
        canvas.setDeviceSize(w, h);
        EXPECT_TRUE(canvas.beginMemoryDrawing());
    }
    Color at(int x, int y) const { return canvas.memoryBitmap()->pixel(x, y); }
    // Pixels of the colour inside the rectangle [x0, x1) x [y0, y1).
    int count(Color c, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += at(x, y) == c;
        return n;
    }
    int countAll(Color c) const { return count(c, 0, 0, canvas.memoryBitmap()->width(), canvas.memoryBitmap()->height()); }
};

// Margins 10 on a 100 × 100 device leave an 80 × 80 plot, and y grows upwards. On the 200 × 100
// device the plot is 180 × 80, the square data rect takes 80 × 80 of it, and the bands are (180 −
// 80) / 2 = 50, so x = 0 maps to 10 + 50 = 60 and x = 1 to 140.
TEST(CanvasMapping, DataRectangles) {
    struct Case {
        const char* name;
        int w, h;
        double x0, y0, x1, y1;
        double x, y;
        int px, py;
    };
    // 100 x 100 device, margins 10: a 80 x 80 plot at (10, 10).
    const Case cases[] = {
        {"unit square, corner min", 100, 100, 0, 0, 1, 1, 0, 0, 10, 90},
        {"unit square, y max at the top margin", 100, 100, 0, 0, 1, 1, 1, 1, 90, 10},
        {"x degenerate takes the height as width", 100, 100, 5, 0, 5, 2, 5, 1, 10, 50},
        {"y degenerate takes the width as height", 100, 100, 0, 3, 2, 3, 2, 4, 90, 50},
        {"both degenerate map to the plot offset", 100, 100, 1, 1, 1, 1, 7, -4, 50, 50},
        {"wide device: equal bands left and right", 200, 100, 0, 0, 1, 1, 0, 1, 60, 10},
        {"wide device: right edge", 200, 100, 0, 0, 1, 1, 1, 0, 140, 90},
        {"tall device: equal bands above and below", 100, 200, 0, 0, 1, 1, 0, 1, 10, 60},
        {"tall device: bottom edge", 100, 200, 0, 0, 1, 1, 1, 0, 90, 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GCanvas canvas;
        canvas.setMargins(10, 10, 10, 10);
        canvas.setDeviceSize(c.w, c.h);
        canvas.setDataRect(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(canvas.mapX(c.x), c.px);
        EXPECT_EQ(canvas.mapY(c.y), c.py);
    }
}

// The plot is 300 − 4 − 8 = 288 wide and 120 − 6 − 10 = 104 high. The square data rect takes 104 ×
// 104, leaving bands of (288 − 104) / 2 = 92 on either side.
TEST(CanvasMapping, BandsAreEqualAndUnmapInverts) {
    GCanvas canvas;
    canvas.setMargins(4, 6, 8, 10);
    canvas.setDeviceSize(300, 120);
    canvas.setDataRect(-1, -1, 1, 1);
    int l, t, r, b;
    canvas.dataRectPixels(&l, &t, &r, &b);
    int pl, pt, pr, pb;
    canvas.plotRect(&pl, &pt, &pr, &pb);
    EXPECT_EQ(pl, 4);
    EXPECT_EQ(pt, 6);
    EXPECT_EQ(pr - pl, 288);
    EXPECT_EQ(pb - pt, 104);
    EXPECT_EQ(b - t, 104);
    EXPECT_EQ(r - l, 104);
    EXPECT_NEAR(l - pl, pr - r, 1);  // equal bands left and right
    EXPECT_DOUBLE_EQ(canvas.unmapX(canvas.mapX(0.5)), 0.5);
    // Pixels are whole numbers, so unmapping is exact only to one pixel, 2 / 104 = 1/52 data
    // units.
    EXPECT_NEAR(canvas.unmapY(canvas.mapY(-0.25)), -0.25, 1.0 / 52);
}

TEST(CanvasMapping, YDirection) {
    struct Case {
        const char* name;
        int direction;
        int yMinPixel, yMaxPixel;
    };
    // With no margins, direction 1 puts y = 0 at the bottom pixel 100 and direction 0 at the top;
    // any other value is taken as 0, as the case name states.
    const Case cases[] = {{"upwards", 1, 100, 0}, {"downwards", 0, 0, 100}, {"unknown maps to 0", 7, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GCanvas canvas;
        canvas.setDeviceSize(100, 100);
        canvas.setDataRect(0, 0, 1, 1);
        canvas.setYDirection(c.direction);
        EXPECT_EQ(canvas.mapY(0), c.yMinPixel);
        EXPECT_EQ(canvas.mapY(1), c.yMaxPixel);
    }
}

TEST(CanvasMapping, MarginsWaitForTheNextChangeGrowRecomputes) {
    GCanvas canvas;
    canvas.setDeviceSize(100, 100);
    canvas.setDataRect(0, 0, 1, 1);
    canvas.setMargins(10, 10, 10, 10);
    // setMargins alone leaves the mapping as it was: x = 0 still maps to pixel 0.
    EXPECT_EQ(canvas.mapX(0), 0);
    canvas.growMargins(1, 1, 1, 1);
    // growMargins adds to the stored margins of 10 and recomputes, so the left margin becomes 11,
    // the new position of x = 0.
    EXPECT_EQ(canvas.mapX(0), 11);
    int l, t, r, b;
    canvas.margins(&l, &t, &r, &b);
    EXPECT_EQ(l + t + r + b, 44);
}

TEST(CanvasShapes, RectanglesExcludeRightAndBottomEdges) {
    struct Case {
        const char* name;
        int l, t, r, b;
        int x0, y0, x1, y1;  // expected covered pixels [x0, x1) x [y0, y1)
    };
    // Coverage is [l, r) × [t, b) after ordering the corners; equal left and right edges cover
    // nothing, and negative corners are clipped to the surface, leaving 2 × 2 pixels.
    const Case cases[] = {
        {"plain", 2, 3, 7, 9, 2, 3, 7, 9},
        {"corners swapped", 7, 9, 2, 3, 2, 3, 7, 9},
        {"one pixel", 4, 4, 5, 5, 4, 4, 5, 5},
        {"empty", 4, 4, 4, 8, 0, 0, 0, 0},
        {"cut by the surface", -3, -3, 2, 2, 0, 0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The surface starts blue, so every pixel counted as white was painted by fillRect.
        MemoryCanvas m(12, 12, kBlue);
        m.canvas.fillRect(c.l, c.t, c.r, c.b);
        const int expected = (c.x1 - c.x0) * (c.y1 - c.y0);
        EXPECT_EQ(m.countAll(kWhite), expected);
        EXPECT_EQ(m.count(kWhite, c.x0, c.y0, c.x1, c.y1), expected);
    }
}

TEST(CanvasShapes, FramedRectangleBorderLiesInsideItsPixels) {
    MemoryCanvas m(10, 10);
    m.canvas.rectangle(1, 1, 6, 5, kRed, kBlue);
    // The 5 × 4 rectangle has a one-pixel blue frame of 20 − 6 = 14 pixels around a 3 × 2 red
    // inside, and all 20 lie within [1, 6) × [1, 5).
    EXPECT_EQ(m.count(kBlue, 1, 1, 6, 5), 5 * 4 - 3 * 2);
    EXPECT_EQ(m.count(kRed, 2, 2, 5, 4), 3 * 2);
    EXPECT_EQ(m.countAll(kWhite), 100 - 20);
}

TEST(CanvasShapes, LinesLeaveOutTheirLastPixel) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        int width;
        int pixels;
    };
    // A line from (1, 2) to (6, 2) covers x = 1 to 5, five pixels, in either direction. Width 0
    // draws one pixel wide like width 1, and width 3 is three rows of four, 12.
    const Case cases[] = {
        {"rightwards", 1, 2, 6, 2, 1, 5},
        {"leftwards", 6, 2, 1, 2, 1, 5},
        {"down", 3, 0, 3, 9, 1, 9},
        {"width 0 is one pixel", 0, 5, 4, 5, 0, 4},
        {"width 3", 0, 5, 4, 5, 3, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryCanvas m(12, 12);
        m.canvas.setLineColor(kRed);
        m.canvas.setLineWidth(c.width);
        m.canvas.lineInPixels(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(m.countAll(kRed), c.pixels);
        EXPECT_NE(m.at(c.x0, c.y0), kWhite);
        // The end pixel is only checked for thin lines; a wider pen may reach it.
        if (c.width <= 1) {
            EXPECT_EQ(m.at(c.x1, c.y1), kWhite);
        }
    }
}

TEST(CanvasShapes, PolygonLimitAndHatch) {
    std::vector<int> xs, ys;
    // The first four points are the corners, (2, 2), (20, 2), (20, 20), (2, 20); every later point
    // repeats (2, 2), so any count of 4 or more describes the same square.
    auto square = [&](int points) {
        // points along the outline of the square (2, 2)-(20, 20)
        xs.assign(points, 2);
        ys.assign(points, 2);
        xs[1] = 20;
        xs[2] = 20;
        ys[2] = 20;
        ys[3] = 20;
    };
    struct Case {
        const char* name;
        int points;
        bool hatch;
        bool drawn;
    };
    // Up to 100 points are drawn; 101 are refused and leave the surface untouched, with or without
    // a hatch.
    const Case cases[] = {
        {"4 points", 4, false, true},
        {"100 points", 100, false, true},
        {"101 points are not drawn", 101, false, false},
        {"hatched", 4, true, true},
        {"hatched 101 points not drawn", 101, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryCanvas m(24, 24);
        m.canvas.setPolygonFillColor(kRed);
        m.canvas.setLineColor(kBlue);
        if (c.hatch) m.canvas.setHatch(GCanvas::kCross);
        square(c.points);
        EXPECT_EQ(m.canvas.fillPolygon(c.points, xs.data(), ys.data()), c.drawn);
        const int red = m.count(kRed, 3, 3, 20, 20);
        if (!c.drawn) {
            EXPECT_EQ(m.countAll(kWhite), 24 * 24);
        } else if (c.hatch) {
            EXPECT_GT(red, 0);
            EXPECT_GT(m.count(kWhite, 3, 3, 20, 20), red);  // lines on a clear ground
        } else {
            // The solid fill covers [3, 20) × [3, 20), 17 × 17 pixels, inside the outline.
            EXPECT_EQ(red, 17 * 17);
        }
        if (c.drawn) {
            EXPECT_EQ(m.at(2, 10), kBlue);  // the outline
        }
        // The hatch applies to one polygon only.
        MemoryCanvas next(24, 24);
        EXPECT_TRUE(next.canvas.fillPolygon(4, xs.data(), ys.data()));
    }
    GCanvas canvas;
    canvas.setHatch(GCanvas::kCross);
    // A canvas with no drawing target, and a null x array, both make fillPolygon return false.
    EXPECT_FALSE(canvas.fillPolygon(4, xs.data(), ys.data())) << "no target";
    EXPECT_FALSE(canvas.fillPolygon(4, nullptr, ys.data()));
}

TEST(CanvasText, ExtentIsAdvancePlusTwoAndHeightFollowsTheRecord) {
    struct Case {
        const char* name;
        int height;
        int minCell, maxCell;
    };
    // A negative lfHeight of −20 gives a cell of 21 to 25 pixels, a positive 30 gives exactly 30,
    // and 0 takes the default 13, giving 14 to 17.
    const Case cases[] = {
        {"em 20", -20, 21, 25},
        {"cell 30", 30, 30, 30},
        {"default 13", 0, 14, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryCanvas m(200, 60);
        KvLogFont f = m.canvas.preset(0);
        f.lfHeight = c.height;
        m.canvas.keepFont(f);
        int w0 = 0, h0 = 0, w1 = 0, h1 = 0, w2 = 0, h2 = 0;
        ASSERT_TRUE(m.canvas.textExtent("", &w0, &h0));
        ASSERT_TRUE(m.canvas.textExtent("1", &w1, &h1));
        ASSERT_TRUE(m.canvas.textExtent("11", &w2, &h2));
        // The extent is the text's advance plus 2: empty text measures 2, and "11" minus 2 is
        // twice "1" minus 2.
        EXPECT_EQ(w0, 2);
        EXPECT_EQ(w2 - 2, 2 * (w1 - 2));  // digits advance by whole pixels
        EXPECT_GE(h1, c.minCell);
        EXPECT_LE(h1, c.maxCell);
        EXPECT_EQ(h0, h1);
    }
}

TEST(CanvasText, BoldIsWiderAndTextNeedsATarget) {
    MemoryCanvas m(200, 60);
    KvLogFont f = m.canvas.preset(1);
    int regular = 0, bold = 0, h = 0;
    m.canvas.keepFont(f);
    ASSERT_TRUE(m.canvas.textExtent("Heading Wm", &regular, &h));
    // Raising lfWeight to 600 must make the same string measure wider than with the preset's
    // weight.
    f.lfWeight = 600;
    m.canvas.keepFont(f);
    ASSERT_TRUE(m.canvas.textExtent("Heading Wm", &bold, &h));
    EXPECT_GT(bold, regular);

    GCanvas detached;
    int w = 0;
    // Text measuring and drawing fail without a target, and measuring fails on null text.
    EXPECT_FALSE(detached.textExtent("x", &w, &h));
    EXPECT_FALSE(detached.textOut(0, 0, "x"));
    EXPECT_FALSE(m.canvas.textExtent(nullptr, &w, &h));
}

TEST(CanvasText, TextIsDrawnInsideItsCellWithGreyEdges) {
    MemoryCanvas m(120, 40);
    m.canvas.setTextColor(0);
    int w = 0, h = 0;
    ASSERT_TRUE(m.canvas.textExtent("Wg8", &w, &h));
    ASSERT_TRUE(m.canvas.textOut(10, 5, "Wg8"));
    int dark = 0, grey = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            const Color c = m.at(x, y);
            const bool inCell = x >= 10 && x < 10 + w && y >= 5 && y < 5 + h;
            if (c == kWhite) continue;
            if (!inCell) ++outside;
            // Non-white pixels with red below 0x60 count as dark, the rest as grey; grey ones are
            // the blended edges.
            if (kv::colorRed(c) < 0x60) ++dark;
            else ++grey;
        }
    EXPECT_GT(dark, 10);
    EXPECT_GT(grey, 0) << "anti-aliased";
    EXPECT_EQ(outside, 0);
    // The transparent background leaves the rest of the cell as it was.
    EXPECT_EQ(m.at(10 + w - 1, 5), kWhite);
}

TEST(CanvasMemory, DrawingAtTheImageSize) {
    struct Case {
        const char* name;
        int w, h;
        Color background;
        bool made;
    };
    const Case cases[] = {
        {"small", 7, 3, 0x123456, true},
        {"wide", 640, 1, kWhite, true},
        {"zero width", 0, 10, kWhite, false},
        {"negative", -5, 10, kWhite, false},
        {"huge", 100000, 100000, kWhite, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GCanvas canvas;
        canvas.setDeviceSize(50, 40);
        canvas.setImageSize(c.w, c.h);
        canvas.setBackgroundColor(c.background);
        // The surface uses the image size, so zero, negative and 1e10-pixel sizes are refused.
        ASSERT_EQ(canvas.beginMemoryDrawing(), c.made);
        int w = 0, h = 0;
        canvas.drawingSize(&w, &h);
        if (!c.made) {
            EXPECT_EQ(canvas.memoryBitmap(), nullptr);
            // On refusal no surface is made and the drawing size stays at the device width, 50.
            EXPECT_EQ(w, 50);
            continue;
        }
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(canvas.deviceWidth(), c.w);
        auto bitmap = canvas.memoryBitmap()->toBitmap();
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->width(), c.w);
        EXPECT_EQ(bitmap->height(), c.h);
        for (Color p : bitmap->colours()) ASSERT_EQ(p, c.background);
        canvas.endMemoryDrawing();
        EXPECT_EQ(canvas.memoryBitmap(), nullptr);
        // Ending memory drawing brings back the 50 × 40 device size that was replaced by the image
        // size.
        EXPECT_EQ(canvas.deviceWidth(), 50);
        EXPECT_EQ(canvas.deviceHeight(), 40);
    }
}

TEST(CanvasMemory, ComposeHandsBackTheBitmapBottomRowFirst) {
    auto bitmap = GCanvas::compose(20, 10, kWhite, [](GCanvas& c) {
        int l, t, r, b;
        c.margins(&l, &t, &r, &b);
        // Inside compose the four margins add up to 8.
        EXPECT_EQ(l + t + r + b, 8);
        c.rectangle(0, 0, 20, 1, kRed, kRed);  // the top row
    });
    ASSERT_TRUE(bitmap);
    const std::vector<Color> colours = bitmap->colours();
    ASSERT_EQ(colours.size(), 200u);
    // colours() lists the bottom row first, so the top row is the tenth stored row, starting at
    // index 9 × 20.
    EXPECT_EQ(colours[9 * 20 + 3], kRed);  // last row stored is the top one
    EXPECT_EQ(colours[0], kWhite);
    // A zero width gives no bitmap, and the callback result is null.
    EXPECT_FALSE(GCanvas::compose(0, 10, kWhite, [](GCanvas&) {}));
}

TEST(CanvasMemory, RgbaImagesLandTopRowUp) {
    MemoryCanvas m(4, 4);
    // 2 x 2 RGBA, bottom row first: bottom row red, top row blue.
    const uint8_t rgba[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    // A 2 × 2 image placed at (3, 1) on a 4-pixel-wide surface keeps only column 3: its top row,
    // blue, lands at y = 1 and its bottom row, red, at y = 2, so 2 pixels change and 14 stay
    // white.
    ASSERT_TRUE(m.canvas.memoryBitmap()->drawRgba(rgba, 2, 2, 3, 1));
    EXPECT_EQ(m.at(3, 1), kBlue);
    EXPECT_EQ(m.at(3, 2), kRed);
    EXPECT_EQ(m.countAll(kWhite), 14);
    EXPECT_FALSE(m.canvas.memoryBitmap()->drawRgba(nullptr, 2, 2, 0, 0));
}

}  // namespace
