// gcanvas.h - GCanvas: the 2D drawing surface of the library (legend, title, composed
// frames) on Cairo image surfaces, with a mapping of a data rectangle onto device pixels.
//
// What it promises:
//  - The canvas draws only while it has a target surface (its "DC"): one handed to setDC(),
//    or its own memory surface between beginMemoryDrawing() and endMemoryDrawing(). Without
//    one every drawing call does nothing and calls that report a status return false.
//  - Shapes keep crisp pixel edges (no anti-aliasing). A rectangle (left, top, right,
//    bottom) covers the pixels left <= x < right, top <= y < bottom: the right and bottom
//    edges are excluded. A line leaves out its last pixel.
//  - Text is anti-aliased in grey levels, drawn with a transparent background so that the
//    point given is the top-left corner of the text's cell. Font records select real faces:
//    a negative height is the em height in pixels, a positive one the cell height (ascent +
//    descent), 0 means 13 pixels; weight 600 and above is bold; lfItalic asks for italic.
//  - Measured text is 2 pixels wider than its advance, so a label never touches its
//    neighbour.
//  - The mapping keeps the data's aspect: both scales are the smaller one and the plot is
//    centred in the area inside the margins (equal bands left and right, or above and below).
//  - A polygon of more than kPolygonCapacity points is not drawn.
// What it does not: clipping other than to the surface, pens other than solid, dashed
// lines, text rotation, kerning.
//
// Colours are 0x00BBGGRR words. All device values are pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "common/color.h"
#include "kvlib/kvlib.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;
typedef struct _cairo_scaled_font cairo_scaled_font_t;

namespace kv {

class GBitmap;

// An image a canvas can draw into: 32-bit pixels, rows top-down, opaque once cleared.
class CanvasSurface {
public:
    // Largest side and area a surface may have; larger ones are refused (empty surface).
    static constexpr int kMaxSide = 32767;
    static constexpr int64_t kMaxPixels = int64_t(1) << 26;

    // A surface of the size cleared to the colour; empty() when the size is refused or the
    // memory cannot be had.
    CanvasSurface(int width, int height, Color background = 0xFFFFFF);
    ~CanvasSurface();
    CanvasSurface(const CanvasSurface&) = delete;
    CanvasSurface& operator=(const CanvasSurface&) = delete;

    bool empty() const { return surface_ == nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The colour of pixel (x, y), y counted from the top row; 0 outside the surface.
    Color pixel(int x, int y) const;
    // The whole surface as a 32-bit GBitmap (bottom row first, as in every DIB); null when
    // the surface is empty or the bitmap cannot be made.
    std::unique_ptr<GBitmap> toBitmap() const;
    // Copies an RGBA image given bottom row first (as GL reads it) with its top-left corner
    // at (x, y); the part outside the surface is cut off. False for a null image or bad size.
    bool drawRgba(const uint8_t* rgbaBottomUp, int imageWidth, int imageHeight, int x, int y);

    cairo_surface_t* cairoSurface() const { return surface_; }

private:
    cairo_surface_t* surface_ = nullptr;
    int width_ = 0, height_ = 0;
};

class GCanvas {
public:
    static constexpr int kPolygonCapacity = 100;
    static constexpr int kPresetCount = 4;
    // Em height used for a font record of height 0.
    static constexpr int kDefaultFontPixels = 13;
    // Hatch styles of fillPolygon, 8-pixel patterns.
    enum Hatch { kHorizontal = 0, kVertical = 1, kForwardDiagonal = 2, kBackwardDiagonal = 3, kCross = 4, kDiagonalCross = 5 };

    GCanvas();
    virtual ~GCanvas();
    GCanvas(const GCanvas&) = delete;
    GCanvas& operator=(const GCanvas&) = delete;

    // ---- target --------------------------------------------------------------------------
    // Makes the surface (the caller's; null detaches) the target and resets the canvas font
    // to the window font (11-pixel "Arial"); returns the previous target.
    CanvasSurface* setDC(CanvasSurface* surface);
    CanvasSurface* dc() const { return dc_; }

    // ---- placement and mapping -------------------------------------------------------------
    // Clears origin and placement, stores the size and recomputes the mapping.
    void setDeviceSize(int width, int height);
    // Origin (left, top), size (right - left, bottom - top); recomputes the mapping.
    void setPlacement(int left, int top, int right, int bottom);
    // A side narrower than 1e-30 takes the other side's length; recomputes the mapping.
    void setDataRect(double xMin, double yMin, double xMax, double yMax);
    // Stored only: the next mapping change uses them.
    void setMargins(int left, int top, int right, int bottom);
    // Adds to the margins and recomputes the mapping.
    void growMargins(int left, int top, int right, int bottom);
    void margins(int* left, int* top, int* right, int* bottom) const;
    void plotRect(int* left, int* top, int* right, int* bottom) const;
    // 1: data y grows upwards (device y falls); 0: downwards. Other values map every y to 0.
    void setYDirection(int direction) { yDirection_ = direction; }
    int yDirection() const { return yDirection_; }

    int mapX(double x) const;
    int mapY(double y) const;
    // Inverses of mapX and mapY; a zero scale gives the data minimum.
    double unmapX(int px) const;
    double unmapY(int py) const;
    // Device corners of the data rectangle, top above bottom.
    void dataRectPixels(int* left, int* top, int* right, int* bottom) const;

    int deviceWidth() const { return width_; }
    int deviceHeight() const { return height_; }
    int originX() const { return originX_; }
    int originY() const { return originY_; }
    int plotWidth() const { return plotWidth_; }
    int plotHeight() const { return plotHeight_; }
    int plotOffsetX() const { return plotOffsetX_; }
    int plotOffsetY() const { return plotOffsetY_; }
    double xScale() const { return xScale_; }
    double yScale() const { return yScale_; }

    // ---- shapes (pixels) --------------------------------------------------------------------
    // Solid line of (line width x scale factor) pixels in the line colour.
    void lineInPixels(int x0, int y0, int x1, int y1);
    // The rectangle in the rectangle fill colour.
    void fillRect(int left, int top, int right, int bottom);
    // The rectangle filled in one colour and framed by a one-pixel border in another, both
    // inside its pixels.
    void rectangle(int left, int top, int right, int bottom, Color fill, Color outline);
    // Filled with the polygon fill colour (or hatched, once, after setHatch) and outlined in
    // the line colour. Nothing for null arrays, fewer than 2 or more than kPolygonCapacity
    // points; returns whether it drew.
    bool fillPolygon(int count, const int* xs, const int* ys);

    void setLineColor(Color c) { lineColor_ = c; }
    void setLineWidth(int w) { lineWidth_ = w; }
    void setPolygonFillColor(Color c) { polygonFillColor_ = c; }
    // Hatches the next polygon with the style in the polygon fill colour.
    void setHatch(int style) {
        hatchStyle_ = style;
        hatchNext_ = true;
    }
    Color lineColor() const { return lineColor_; }
    int lineWidth() const { return lineWidth_; }
    Color rectFillColor() const { return rectFillColor_; }

    // ---- text -----------------------------------------------------------------------------
    // Width (advance + 2) and cell height of the text in the current font; false without a
    // target, a null text or a face.
    bool textExtent(const char* text, int* width, int* height);
    // The text with the top-left corner of its cell at (x, y), in the text colour.
    bool textOut(int x, int y, const char* text);

    // The canvas font, used by text calls when no font is selected.
    void setFont(const KvLogFont& font) { canvasFont_ = font; }
    const KvLogFont& font() const { return canvasFont_; }
    // Preset 0: 2D text items; 1..3: title lines 0..2. Selects it unless a font is selected.
    const KvLogFont& preset(int index) const;
    void selectPresetFont(int index);
    // Selects the font for every following text call until releaseFont().
    void keepFont(const KvLogFont& font);
    void releaseFont();
    bool fontKept() const { return fontKept_; }

    void setTextColor(Color c);
    void restoreTextColor() { textColor_ = previousTextColor_; }
    void setTextBackgroundColor(Color c);
    void restoreTextBackgroundColor() { textBackgroundColor_ = previousTextBackgroundColor_; }
    Color textColor() const { return textColor_; }
    Color textBackgroundColor() const { return textBackgroundColor_; }

    // Multiplies font heights and line widths (1 on screen).
    void setScaleFactor(int f) { scaleFactor_ = f; }
    int scaleFactor() const { return scaleFactor_; }

    // ---- memory drawing ------------------------------------------------------------------------
    void setImageSize(int width, int height) {
        imageWidth_ = width;
        imageHeight_ = height;
    }
    int imageWidth() const { return imageWidth_; }
    int imageHeight() const { return imageHeight_; }
    void setBackgroundColor(Color c) { backgroundColor_ = c; }
    Color backgroundColor() const { return backgroundColor_; }

    // Redirects drawing into a surface of the drawing size cleared to the background colour,
    // which becomes the target; placement becomes (0, 0, size). False (nothing changed) when
    // already redirected or the surface cannot be made.
    bool beginMemoryDrawing();
    // Frees the memory surface, restores the previous target and placement.
    void endMemoryDrawing();
    // The memory surface while redirected, else null.
    CanvasSurface* memoryBitmap() const { return memory_.get(); }
    // The image size while redirected, else the device size.
    void drawingSize(int* width, int* height) const;

    // Draws an item into a bitmap of width x height: a canvas of that image and device
    // size, redirected, data rectangle (0, 0)-(1, 1), margins 2 on each side. The item runs
    // its layout and drawing passes on it. Null for a size <= 0 or a surface that cannot be
    // made.
    static std::unique_ptr<GBitmap> compose(int width, int height, Color background,
                                            const std::function<void(GCanvas&)>& item);

private:
    void recomputeMapping();
    // The scaled font of the selected or canvas font; null when no face can be had.
    cairo_scaled_font_t* currentFont();
    void fillPixels(int left, int top, int right, int bottom, Color c);

    // origin, image size, background
    int originX_ = 0, originY_ = 0;
    int imageWidth_ = 800, imageHeight_ = 800;
    Color backgroundColor_ = 0xFFFFFF;
    int plotWidth_ = 0, plotHeight_ = 0;
    // targets
    CanvasSurface* dc_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::unique_ptr<CanvasSurface> memory_;
    CanvasSurface* savedDc_ = nullptr;
    // device size and placement
    int width_ = 0, height_ = 0;
    int plotOffsetX_ = 0, plotOffsetY_ = 0;
    int usedRight_ = 0, usedBottom_ = 0;
    int marginRight_ = 0, marginBottom_ = 0, marginLeft_ = 0, marginTop_ = 0;
    // data rectangle and scales
    double xMin_ = 0, yMin_ = 0, xMax_ = 0, yMax_ = 0;
    double dataWidth_ = 0, dataHeight_ = 0;
    double invWidth_ = 0, invHeight_ = 0;
    double xScale_ = 0, yScale_ = 0;
    int yDirection_ = 1;
    // pen and fills
    int lineWidth_ = 0;
    Color lineColor_ = 0;
    Color rectFillColor_ = 0xFFFFFF;
    Color polygonFillColor_ = 0xFFFFFF;
    int hatchStyle_ = 0;
    bool hatchNext_ = false;
    // fonts
    KvLogFont canvasFont_{};
    KvLogFont selectedFont_{};
    bool fontSelected_ = false;
    bool fontKept_ = false;
    KvLogFont presets_[kPresetCount];
    cairo_scaled_font_t* scaledFont_ = nullptr;
    KvLogFont scaledFontRecord_{};
    int scaledFontFactor_ = 0;
    int fontCell_ = 0, fontAscent_ = 0;  // of the scaled font, in pixels
    // text colours
    Color textColor_ = 0, previousTextColor_ = 0;
    Color textBackgroundColor_ = 0xFFFFFF, previousTextBackgroundColor_ = 0xFFFFFF;
    // saved placement
    int savedOriginX_ = 0, savedOriginY_ = 0, savedWidth_ = 0, savedHeight_ = 0;
    int scaleFactor_ = 1;
};

}  // namespace kv
