// gcanvas.cpp - GCanvas and CanvasSurface on Cairo image surfaces (gcanvas.h).
//
// Shapes are filled with anti-aliasing off on whole-pixel paths, which gives exactly the
// pixels the edge rules name; text goes through Cairo's FreeType faces with grey
// anti-aliasing and hinted metrics, so advances are whole pixels. Depends on Cairo.
#include "glwindow/gcanvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "common/error.h"
#include "common/kvmath.h"
#include "images/bitmap.h"
#include "platform/font_cairo.h"
#include "platform/font_face.h"

namespace kv {

namespace {

// Threshold below which a data width, height or span counts as zero, so setDataRect() never takes
// the reciprocal of a degenerate range.
constexpr double kTiny = 1e-30;

// Cairo takes channels in 0..1, so each 0..255 component is divided by 255; the source is opaque.
void setSource(cairo_t* cr, Color c) {
    cairo_set_source_rgb(cr, colorRed(c) / 255.0, colorGreen(c) / 255.0, colorBlue(c) / 255.0);
}

// NaN fails v == v and gives 0; other values are clamped into int range before truncating toward
// zero, so a huge mapped coordinate such as 1e12 becomes 2147483647, not undefined behaviour, and
// -3.7 becomes -3.
int truncToInt(double v) {
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// The window font a fresh target gives the canvas.
KvLogFont windowFont() {
    // A negative height makes currentFont() treat 11 pixels (times the scale factor) as the em
    // size rather than the cell height.
    KvLogFont f = platform::makeLogFont(-11, "Arial");
    f.lfWidth = 0;
    return f;
}

}  // namespace

// ---- CanvasSurface -----------------------------------------------------------------------------
CanvasSurface::CanvasSurface(int width, int height, Color background) {
    // The pixel product is taken in 64 bits so that two large sides cannot overflow int before the
    // kMaxPixels test; on refusal surface_ is left unset, which pixel() and toBitmap() check.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        int64_t(width) * height > kMaxPixels) {
        setLastError("Canvas: surface of %d x %d pixels refused", width, height);
        return;
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        setLastError("Canvas: cannot make a surface of %d x %d pixels", width, height);
        return;
    }
    cairo_t* cr = cairo_create(s);
    setSource(cr, background);
    // SOURCE replaces every pixel with the background instead of blending over the surface's
    // initial contents.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    surface_ = s;
    width_ = width;
    height_ = height;
}

CanvasSurface::~CanvasSurface() {
    if (surface_) cairo_surface_destroy(surface_);
}

Color CanvasSurface::pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    // Flushing makes any pending Cairo drawing land in the pixel memory before it is read; rows
    // are addressed by Cairo's stride, which may exceed width x 4.
    cairo_surface_flush(surface_);
    const unsigned char* row = cairo_image_surface_get_data(surface_) + size_t(y) * cairo_image_surface_get_stride(surface_);
    uint32_t v = 0;
    std::memcpy(&v, row + size_t(x) * 4, 4);  // native 0x??RRGGBB
    return packColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
}

std::unique_ptr<GBitmap> CanvasSurface::toBitmap() const {
    if (!surface_) return nullptr;
    // nothrow new plus the create() check turn an allocation failure into a null result rather
    // than an exception.
    auto bitmap = std::unique_ptr<GBitmap>(new (std::nothrow) GBitmap);
    if (!bitmap || !bitmap->create(width_, height_, 32, -1)) return nullptr;
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    // A 32-bit DIB row is blue, green, red, unused: Cairo's pixel words on a little-endian
    // machine, so rows copy as they are, bottom row first.
    for (int y = 0; y < height_; ++y) {
        // Surface row y goes to DIB row height - 1 - y because the bitmap stores its bottom row
        // first; the fourth byte of each pixel is written as 0.
        uint8_t* target = bitmap->bits() + size_t(height_ - 1 - y) * bitmap->stride();
        const unsigned char* source = data + size_t(y) * stride;
        for (int x = 0; x < width_; ++x) {
            uint32_t v = 0;
            std::memcpy(&v, source + size_t(x) * 4, 4);
            target[4 * x] = uint8_t(v & 0xFF);
            target[4 * x + 1] = uint8_t((v >> 8) & 0xFF);
            target[4 * x + 2] = uint8_t((v >> 16) & 0xFF);
            target[4 * x + 3] = 0;
        }
    }
    bitmap->setMapping(0, 0, width_, height_, 0, height_, width_, 0);
    return bitmap;
}

// Pixels are taken from a bottom-up RGBA array and copied opaquely; the alpha byte is ignored.
// Returns true when the image lands entirely off the surface, false only for bad arguments or a
// failed scratch surface.
bool CanvasSurface::drawRgba(const uint8_t* rgbaBottomUp, int imageWidth, int imageHeight, int x, int y) {
    if (!surface_ || !rgbaBottomUp || imageWidth <= 0 || imageHeight <= 0 || imageWidth > kMaxSide ||
        imageHeight > kMaxSide)
        return false;
    // Only the rows and columns that land on the surface are converted.
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    // 64-bit sums keep x + imageWidth from overflowing. Example: surface 100 wide, x = -10,
    // imageWidth 30 gives x0 = 0, x1 = 20, so 20 columns are converted, starting at image column
    // 10.
    const int x1 = int(std::min<int64_t>(width_, int64_t(x) + imageWidth));
    const int y1 = int(std::min<int64_t>(height_, int64_t(y) + imageHeight));
    if (x0 >= x1 || y0 >= y1) return true;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, x1 - x0, y1 - y0);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return false;
    }
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int ty = y0; ty < y1; ++ty) {
        // Surface row ty is image row ty - y counted from the top, stored at index imageHeight - 1
        // - (ty - y) in the bottom-up array; with imageHeight 4 and y = 0, row 0 reads array row
        // 3.
        const uint8_t* source = rgbaBottomUp + (size_t(imageHeight - 1 - (ty - y)) * imageWidth + size_t(x0 - x)) * 4;
        unsigned char* target = data + size_t(ty - y0) * stride;
        for (int tx = 0; tx < x1 - x0; ++tx) {
            // Packs red, green and blue into Cairo's 0x00RRGGBB word.
            const uint32_t v = (uint32_t(source[4 * tx]) << 16) | (uint32_t(source[4 * tx + 1]) << 8) | source[4 * tx + 2];
            std::memcpy(target + size_t(tx) * 4, &v, 4);
        }
    }
    // Required after writing the surface's memory directly, so Cairo does not use stale cached
    // contents.
    cairo_surface_mark_dirty(image);
    cairo_t* cr = cairo_create(surface_);
    // SOURCE with a rectangle limited to the clipped area copies the pixels as they are and leaves
    // the rest of the target untouched.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image, x0, y0);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    return true;
}

// ---- GCanvas -----------------------------------------------------------------------------------
GCanvas::GCanvas() {
    // Negative heights, so each preset is an em size in pixels when currentFont() sizes it.
    const int heights[kPresetCount] = {-10, -20, -13, -13};
    for (int i = 0; i < kPresetCount; ++i) presets_[i] = platform::makeLogFont(heights[i], "Arial");
    canvasFont_ = windowFont();
}

GCanvas::~GCanvas() {
    // Memory drawing is ended first so the saved surface comes back, then setDC(nullptr) destroys
    // the context before the cached font goes.
    if (memory_) endMemoryDrawing();
    setDC(nullptr);
    if (scaledFont_) cairo_scaled_font_destroy(scaledFont_);
}

// The old context is destroyed before the new one is made; an empty surface counts as none.
// Antialiasing is off so whole-pixel fills give exact pixels. Each new surface resets canvasFont_
// to the window font, which is why memory drawing saves and restores it around this call.
CanvasSurface* GCanvas::setDC(CanvasSurface* surface) {
    CanvasSurface* previous = dc_;
    if (cr_) {
        cairo_destroy(cr_);
        cr_ = nullptr;
    }
    dc_ = surface && !surface->empty() ? surface : nullptr;
    if (dc_) {
        cr_ = cairo_create(dc_->cairoSurface());
        cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
        canvasFont_ = windowFont();
    }
    return previous;
}

// ---- mapping -----------------------------------------------------------------------------------
void GCanvas::setDeviceSize(int width, int height) {
    // Origin and plot offsets are cleared; recomputeMapping() derives the plot size again from the
    // new size and the current margins.
    originX_ = originY_ = 0;
    plotOffsetX_ = plotOffsetY_ = 0;
    plotWidth_ = plotHeight_ = 0;
    width_ = width;
    height_ = height;
    recomputeMapping();
}

void GCanvas::setPlacement(int left, int top, int right, int bottom) {
    originX_ = left;
    originY_ = top;
    width_ = right - left;
    height_ = bottom - top;
    recomputeMapping();
}

void GCanvas::setDataRect(double xMin, double yMin, double xMax, double yMax) {
    xMin_ = xMin;
    yMin_ = yMin;
    xMax_ = xMax;
    yMax_ = yMax;
    dataWidth_ = xMax - xMin;
    dataHeight_ = yMax - yMin;
    // A zero span borrows the other span so both axes keep a usable scale. Example: xMin = xMax =
    // 5 with y from 0 to 10 gives dataWidth_ 10. When both spans are zero, the inverses are 0 and
    // every point maps to the plot offset.
    if (std::fabs(dataWidth_) < kTiny && std::fabs(dataHeight_) > kTiny) dataWidth_ = dataHeight_;
    if (std::fabs(dataHeight_) < kTiny && std::fabs(dataWidth_) > kTiny) dataHeight_ = dataWidth_;
    invWidth_ = std::fabs(dataWidth_) < kTiny ? 0.0 : 1.0 / dataWidth_;
    invHeight_ = std::fabs(dataHeight_) < kTiny ? 0.0 : 1.0 / dataHeight_;
    recomputeMapping();
}

// Unlike growMargins(), this does not recompute the mapping; the margins take effect at the next
// setDataRect(), setPlacement(), setDeviceSize() or growMargins().
void GCanvas::setMargins(int left, int top, int right, int bottom) {
    marginLeft_ = left;
    marginTop_ = top;
    marginRight_ = right;
    marginBottom_ = bottom;
}

void GCanvas::growMargins(int left, int top, int right, int bottom) {
    marginLeft_ += left;
    marginTop_ += top;
    marginRight_ += right;
    marginBottom_ += bottom;
    recomputeMapping();
}

void GCanvas::margins(int* left, int* top, int* right, int* bottom) const {
    *left = marginLeft_;
    *top = marginTop_;
    *right = marginRight_;
    *bottom = marginBottom_;
}

// The rectangle inside the margins, not the centred area the data actually occupy.
void GCanvas::plotRect(int* left, int* top, int* right, int* bottom) const {
    *left = marginLeft_;
    *top = marginTop_;
    *right = marginLeft_ + plotWidth_;
    *bottom = marginTop_ + plotHeight_;
}

// Example: 200 x 100 pixels, no margins, data 0..1 on both axes gives scales 200 and 100; both
// become 100, plotOffsetX_ = (200 - 100) / 2 = 50 and dy = 0, so the data fill a centred 100-pixel
// square.
void GCanvas::recomputeMapping() {
    usedRight_ = width_ - marginRight_;
    usedBottom_ = height_ - marginBottom_;
    plotWidth_ = usedRight_ - marginLeft_;
    plotHeight_ = usedBottom_ - marginTop_;
    xScale_ = plotWidth_ * invWidth_;
    yScale_ = plotHeight_ * invHeight_;
    // Both directions take the smaller scale, so the data keep their aspect.
    const double s = std::min(xScale_, yScale_);
    xScale_ = yScale_ = s;
    plotOffsetX_ = truncToInt(marginLeft_ + (plotWidth_ - xScale_ * dataWidth_) / 2);
    const double dy = (plotHeight_ - yScale_ * dataHeight_) / 2;
    plotOffsetY_ = truncToInt(marginTop_ + dy);
    // usedBottom_ moves up by the vertical slack so yMin sits at the bottom of the centred area:
    // with 100 x 200 pixels and unit data, dy = 50, usedBottom_ = 150, mapY(0) = 150 and mapY(1) =
    // 50.
    usedBottom_ = truncToInt(usedBottom_ - dy);
}

int GCanvas::mapX(double x) const { return truncToInt(originX_ + plotOffsetX_ + (x - xMin_) * xScale_); }

// yDirection_ 1 makes y grow upward from usedBottom_; 0 makes it grow downward from originY_
// alone; any other value maps every y to 0.
int GCanvas::mapY(double y) const {
    if (yDirection_ == 1) return truncToInt(originY_ + usedBottom_ - (y - yMin_) * yScale_);
    if (yDirection_ == 0) return truncToInt(originY_ + (y - yMin_) * yScale_);
    return 0;
}

// Only an approximate inverse of mapX(), which truncates; a zero scale returns xMin_.
double GCanvas::unmapX(int px) const {
    if (xScale_ == 0) return xMin_;
    return xMin_ + (px - originX_ - plotOffsetX_) / xScale_;
}

double GCanvas::unmapY(int py) const {
    if (yScale_ == 0) return yMin_;
    if (yDirection_ == 1) return yMin_ + (originY_ + usedBottom_ - py) / yScale_;
    if (yDirection_ == 0) return yMin_ + (py - originY_) / yScale_;
    return yMin_;
}

void GCanvas::dataRectPixels(int* left, int* top, int* right, int* bottom) const {
    *left = mapX(xMin_);
    *right = mapX(xMax_);
    // With y growing upward, yMax maps above yMin, so the two are ordered before they become top
    // and bottom.
    const int a = mapY(yMin_), b = mapY(yMax_);
    *top = std::min(a, b);
    *bottom = std::max(a, b);
}

// ---- shapes ------------------------------------------------------------------------------------
void GCanvas::fillPixels(int left, int top, int right, int bottom, Color c) {
    // The rectangle is half-open: columns left..right-1 and rows top..bottom-1. Reversed corners
    // are swapped and an empty rectangle draws nothing; widths are computed in double so that
    // large coordinates cannot overflow int.
    if (!cr_) return;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (right == left || bottom == top) return;
    setSource(cr_, c);
    cairo_rectangle(cr_, left, top, double(right) - left, double(bottom) - top);
    cairo_fill(cr_);
}

void GCanvas::lineInPixels(int x0, int y0, int x1, int y1) {
    if (!cr_) return;
    // The pen is at least one pixel wide; lo centres it, so w = 3 covers rows y0-1..y0+1 and w = 2
    // covers y0-1 and y0.
    const int w = std::max(1, lineWidth_ * scaleFactor_);
    const int lo = w / 2;  // pixels of a thick pen above or left of the line
    if (y0 == y1 || x0 == x1) {
        // Straight lines as rectangles: exactly the pixels from the first point up to, not
        // including, the last.
        if (y0 == y1) {
            // Example: x0 = 5, x1 = 2 gives a = 3, b = 6, so pixels 5, 4 and 3 are drawn and the
            // end point 2 is not, just as for a left-to-right line.
            const int a = x0 <= x1 ? x0 : x1 + 1, b = x0 <= x1 ? x1 : x0 + 1;
            fillPixels(a, y0 - lo, b, y0 - lo + w, lineColor_);
        } else {
            const int a = y0 <= y1 ? y0 : y1 + 1, b = y0 <= y1 ? y1 : y0 + 1;
            fillPixels(x0 - lo, a, x0 - lo + w, b, lineColor_);
        }
        return;
    }
    setSource(cr_, lineColor_);
    cairo_set_line_width(cr_, w);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    // Diagonal lines run through pixel centres with butt caps, so the stroke does not reach past
    // either end point.
    cairo_move_to(cr_, x0 + 0.5, y0 + 0.5);
    cairo_line_to(cr_, x1 + 0.5, y1 + 0.5);
    cairo_stroke(cr_);
}

void GCanvas::fillRect(int left, int top, int right, int bottom) {
    fillPixels(left, top, right, bottom, rectFillColor_);
}

void GCanvas::rectangle(int left, int top, int right, int bottom, Color fill, Color outline) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    fillPixels(left, top, right, bottom, fill);
    // The outline is four one-pixel strips inside the filled rectangle; it is skipped when it
    // would match the fill.
    if (outline == fill || right - left < 1 || bottom - top < 1) return;
    fillPixels(left, top, right, top + 1, outline);
    fillPixels(left, bottom - 1, right, bottom, outline);
    fillPixels(left, top, left + 1, bottom, outline);
    fillPixels(right - 1, top, right, bottom, outline);
}

namespace {

// An 8 x 8 repeating pattern of one-pixel hatch lines in the colour on a clear ground.
cairo_pattern_t* hatchPattern(int style, Color c) {
    // A new ARGB32 image surface starts fully transparent, so only the hatch pixels are coloured;
    // an unknown style leaves the tile clear and the fill shows nothing.
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* cr = cairo_create(tile);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    setSource(cr, c);
    const bool horizontal = style == GCanvas::kHorizontal || style == GCanvas::kCross;
    const bool vertical = style == GCanvas::kVertical || style == GCanvas::kCross;
    const bool forward = style == GCanvas::kForwardDiagonal || style == GCanvas::kDiagonalCross;
    const bool backward = style == GCanvas::kBackwardDiagonal || style == GCanvas::kDiagonalCross;
    if (horizontal) cairo_rectangle(cr, 0, 4, 8, 1);
    if (vertical) cairo_rectangle(cr, 4, 0, 1, 8);
    for (int i = 0; i < 8; ++i) {
        // The forward diagonal runs from (0,0) to (7,7) and the backward one from (7,0) to (0,7),
        // so repeated tiles join into continuous lines.
        if (forward) cairo_rectangle(cr, i, i, 1, 1);
        if (backward) cairo_rectangle(cr, 7 - i, i, 1, 1);
    }
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    // REPEAT tiles the 8 x 8 square across the whole area; the pattern keeps its own reference to
    // the tile, so the tile can be released here.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_surface_destroy(tile);
    return pattern;
}

}  // namespace

bool GCanvas::fillPolygon(int count, const int* xs, const int* ys) {
    // The hatch request is one-shot: it is cleared before the arguments are checked, so even a
    // refused call uses it up.
    const bool hatch = hatchNext_;
    hatchNext_ = false;
    if (!cr_ || !xs || !ys || count < 2 || count > kPolygonCapacity) return false;
    // Starting a new path drops any leftover path; the first line_to on an empty path acts as a
    // move_to.
    cairo_new_path(cr_);
    for (int i = 0; i < count; ++i) cairo_line_to(cr_, xs[i], ys[i]);
    cairo_close_path(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    if (hatch) {
        cairo_pattern_t* pattern = hatchPattern(hatchStyle_, polygonFillColor_);
        cairo_set_source(cr_, pattern);
        cairo_fill(cr_);
        cairo_pattern_destroy(pattern);
    } else {
        setSource(cr_, polygonFillColor_);
        cairo_fill(cr_);
    }
    // The outline through the pixels the corners name.
    for (int i = 0; i < count; ++i) cairo_line_to(cr_, xs[i] + 0.5, ys[i] + 0.5);
    cairo_close_path(cr_);
    setSource(cr_, lineColor_);
    cairo_set_line_width(cr_, 1);
    cairo_stroke(cr_);
    return true;
}

// ---- text --------------------------------------------------------------------------------------
const KvLogFont& GCanvas::preset(int index) const { return presets_[std::clamp(index, 0, kPresetCount - 1)]; }

void GCanvas::selectPresetFont(int index) {
    // A font kept by keepFont() or an earlier selection wins until releaseFont() clears the flag.
    if (fontSelected_) return;
    selectedFont_ = preset(index);
    fontSelected_ = true;
}

void GCanvas::keepFont(const KvLogFont& font) {
    selectedFont_ = font;
    fontSelected_ = true;
    fontKept_ = true;
}

void GCanvas::releaseFont() {
    fontKept_ = false;
    fontSelected_ = false;
}

void GCanvas::setTextColor(Color c) {
    // The replaced colour is kept in previousTextColor_.
    previousTextColor_ = textColor_;
    textColor_ = c;
}

void GCanvas::setTextBackgroundColor(Color c) {
    previousTextBackgroundColor_ = textBackgroundColor_;
    textBackgroundColor_ = c;
}

cairo_scaled_font_t* GCanvas::currentFont() {
    const KvLogFont& record = fontSelected_ ? selectedFont_ : canvasFont_;
    // The cached font is reused only when the record is byte-for-byte the same and the scale
    // factor is unchanged; any other record rebuilds it.
    if (scaledFont_ && scaledFontFactor_ == scaleFactor_ && std::memcmp(&record, &scaledFontRecord_, sizeof record) == 0)
        return scaledFont_;
    if (scaledFont_) cairo_scaled_font_destroy(scaledFont_);
    scaledFont_ = nullptr;

    // lfHeight 0 takes the default pixel size; positive heights ask for a cell height and negative
    // ones for an em size. The product is taken in 64 bits before the limit test.
    const int64_t height = int64_t(record.lfHeight == 0 ? -kDefaultFontPixels : record.lfHeight) * scaleFactor_;
    if (height == 0 || std::llabs(height) > platform::kMaxFontPixels) {
        setLastError("Canvas: font height %lld refused", static_cast<long long>(height));
        return nullptr;
    }
    cairo_font_face_t* face = platform::cairoFontFace(record);
    if (!face) return nullptr;
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    // Full hinting snaps stems to whole pixels: small labels stay dark and sharp, with grey
    // only at their edges.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    // Cell and ascent per em pixel, from an unhinted probe, so layout by cell heights comes
    // out exactly as the record asks.
    cairo_font_options_t* probeOptions = cairo_font_options_copy(options);
    cairo_font_options_set_hint_metrics(probeOptions, CAIRO_HINT_METRICS_OFF);
    cairo_matrix_t unit;
    cairo_matrix_init_scale(&unit, 100, 100);
    // The probe is a 100-pixel em with unhinted metrics, giving font proportions free of hinting
    // rounding.
    cairo_scaled_font_t* probe = cairo_scaled_font_create(face, &unit, &identity, probeOptions);
    cairo_font_extents_t e{};
    cairo_scaled_font_extents(probe, &e);
    cairo_scaled_font_destroy(probe);
    cairo_font_options_destroy(probeOptions);
    double cellPerEm = (e.ascent + e.descent) / 100.0, ascentPerEm = e.ascent / 100.0;
    // !(x > 0) also catches NaN; the fallback proportions keep the em computation finite.
    if (!(cellPerEm > 0)) {
        cellPerEm = 1.0;
        ascentPerEm = 0.8;
    }
    // Example: height 20 with cellPerEm 1.15 gives em of about 17.39 and fontCell_ 20; height -11
    // gives em 11 and fontCell_ = lround(12.65) = 13.
    const double em = height > 0 ? double(height) / cellPerEm : double(-height);
    fontCell_ = height > 0 ? int(height) : int(std::lround(cellPerEm * em));
    fontAscent_ = int(std::lround(ascentPerEm * em));
    cairo_matrix_t size;
    cairo_matrix_init_scale(&size, em, em);
    scaledFont_ = cairo_scaled_font_create(face, &size, &identity, options);
    cairo_font_options_destroy(options);
    // The scaled font holds its own reference to the face, so the face can be released here.
    cairo_font_face_destroy(face);
    // On failure the cache stays empty and the record is not stored, so the next call tries again.
    if (cairo_scaled_font_status(scaledFont_) != CAIRO_STATUS_SUCCESS) {
        cairo_scaled_font_destroy(scaledFont_);
        scaledFont_ = nullptr;
        setLastError("Canvas: Cairo cannot size the font");
        return nullptr;
    }
    scaledFontRecord_ = record;
    scaledFontFactor_ = scaleFactor_;
    return scaledFont_;
}

bool GCanvas::textExtent(const char* text, int* width, int* height) {
    if (!cr_ || !text) return false;
    cairo_scaled_font_t* font = currentFont();
    if (!font) return false;
    // Strings are taken as Windows-1252 bytes and converted because Cairo's text calls expect
    // UTF-8.
    const std::string utf8 = platform::cp1252ToUtf8(text, std::strlen(text));
    cairo_text_extents_t t{};
    cairo_scaled_font_text_extents(font, utf8.c_str(), &t);
    // Width is the rounded advance plus 2 pixels; height is the full cell, not the ink's extent.
    if (width) *width = truncToInt(std::lround(t.x_advance)) + 2;
    if (height) *height = fontCell_;
    return true;
}

bool GCanvas::textOut(int x, int y, const char* text) {
    if (!cr_ || !text) return false;
    cairo_scaled_font_t* font = currentFont();
    if (!font) return false;
    const std::string utf8 = platform::cp1252ToUtf8(text, std::strlen(text));
    // save/restore keeps the context's font and source as they were for later shapes.
    cairo_save(cr_);
    cairo_set_scaled_font(cr_, font);
    setSource(cr_, textColor_);
    // y names the top of the text cell; the baseline lies fontAscent_ pixels below it.
    cairo_move_to(cr_, x, y + fontAscent_);
    cairo_show_text(cr_, utf8.c_str());
    cairo_restore(cr_);
    return true;
}

// ---- memory drawing ----------------------------------------------------------------------------
void GCanvas::drawingSize(int* width, int* height) const {
    *width = memory_ ? imageWidth_ : width_;
    *height = memory_ ? imageHeight_ : height_;
}

bool GCanvas::beginMemoryDrawing() {
    if (memory_) return false;
    // Only one memory surface at a time; it uses the image size set before this call and starts
    // filled with backgroundColor_.
    auto surface = std::unique_ptr<CanvasSurface>(new (std::nothrow) CanvasSurface(imageWidth_, imageHeight_, backgroundColor_));
    if (!surface || surface->empty()) return false;
    memory_ = std::move(surface);
    const KvLogFont font = canvasFont_;
    // savedDc_ may be null when no target was set; setDC() resets canvasFont_, so it is restored
    // on the next line.
    savedDc_ = setDC(memory_.get());
    canvasFont_ = font;  // the memory surface draws with the font the canvas had
    savedOriginX_ = originX_;
    savedOriginY_ = originY_;
    savedWidth_ = width_;
    savedHeight_ = height_;
    // Placement is saved first, then covers the whole image with origin 0.
    setPlacement(0, 0, imageWidth_, imageHeight_);
    return true;
}

void GCanvas::endMemoryDrawing() {
    if (!memory_) return;
    const KvLogFont font = canvasFont_;
    // The context is moved off the memory surface before memory_.reset() frees it, so no context
    // is left pointing at freed memory.
    setDC(savedDc_);
    canvasFont_ = font;
    savedDc_ = nullptr;
    memory_.reset();
    setPlacement(savedOriginX_, savedOriginY_, savedOriginX_ + savedWidth_, savedOriginY_ + savedHeight_);
}

std::unique_ptr<GBitmap> GCanvas::compose(int width, int height, Color background,
                                          const std::function<void(GCanvas&)>& item) {
    // Returns null for a non-positive size or when the memory surface cannot be made.
    if (width <= 0 || height <= 0) return nullptr;
    GCanvas canvas;
    canvas.setImageSize(width, height);
    canvas.setBackgroundColor(background);
    // The device size is set before memory drawing starts, so that is the placement saved and
    // later restored.
    canvas.setDeviceSize(width, height);
    if (!canvas.beginMemoryDrawing()) return nullptr;
    canvas.setDataRect(0, 0, 1, 1);
    canvas.setMargins(2, 2, 2, 2);
    item(canvas);
    // The bitmap is taken while the memory surface still exists; endMemoryDrawing() then frees it.
    std::unique_ptr<GBitmap> bitmap = canvas.memoryBitmap()->toBitmap();
    canvas.endMemoryDrawing();
    return bitmap;
}

}  // namespace kv
