// overlay_view.cpp - legend and title pictures, their textures and their drawing (overlay_view.h).
#include "images/overlay_view.h"

#include <GL/gl.h>

#include <algorithm>

#include "common/kvmath.h"
#include "glwindow/gcanvas.h"

namespace kv {

namespace {

// A canvas that measures as one of width x height would, drawing into a single pixel.
struct MeasuringCanvas {
    CanvasSurface pixel{1, 1};
    GCanvas canvas;
    MeasuringCanvas(int width, int height) {
        canvas.setDC(&pixel);
        canvas.setDeviceSize(width, height);
        canvas.setDataRect(0, 0, 1, 1);
        canvas.setMargins(2, 2, 2, 2);
        canvas.setPlacement(0, 0, width, height);
    }
};

}  // namespace

std::unique_ptr<GBitmap> renderLegendBitmap(const ColorBarLegend& legend, const ColorScale& scale, int width,
                                            int height, int* titleRows) {
    if (width <= 0 || height <= 0) return nullptr;
    ColorBarLegend copy = legend;
    copy.fixedBarWidth = int(0.03 * width);
    LegendLayout first;
    {
        MeasuringCanvas m(width, height);
        legendPass(m.canvas, copy, scale, {false, false}, &first);
    }
    // The picture keeps the bar where the window layout put it relative to the legend's
    // background: the margins are re-expressed against that rectangle.
    const PixelRect& r = first.legendRect;
    copy.topMargin = safeDiv(height * legend.topMargin - r.top, first.barHeight);
    copy.bottomMargin = safeDiv(r.bottom + height * legend.bottomMargin - height, first.barHeight);
    const bool titlePresent = copy.titleShown && copy.title && !copy.fullHeight;
    if (titleRows) *titleRows = titlePresent ? 1 : 0;
    return GCanvas::compose(first.legendWidth + 1, first.legendHeight + 1, legend.backgroundColor, [&](GCanvas& c) {
        LegendLayout second;
        second.barHeight = first.barHeight;
        legendPass(c, copy, scale, {false, true}, &second);
        legendPass(c, copy, scale, {true, true}, &second);
    });
}

std::unique_ptr<GBitmap> renderTitleBitmap(const TitleBlock& title, int shown, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    TitleLayout measured;
    {
        MeasuringCanvas m(width, height);
        titlePass(m.canvas, title, shown, false, &measured);
    }
    if (measured.height <= 0 || measured.widest <= 0) return nullptr;
    return GCanvas::compose(measured.widest, measured.height + 1, title.backgroundColor, [&](GCanvas& c) {
        TitleLayout layout;
        titlePass(c, title, shown, false, &layout);
        titlePass(c, title, shown, true, &layout);
    });
}

void OverlayTextures::make(Picture* picture, std::unique_ptr<GBitmap> bitmap, int titleRows) {
    if (picture->texture) picture->texture->release();
    picture->texture.reset();
    if (!bitmap || bitmap->empty()) return;
    const std::vector<uint8_t> rgba = bitmap->rgba();
    auto texture = std::make_unique<GTexture>();
    // Drawn one texel to one pixel: nearest keeps the text and the cell edges as rendered.
    texture->magFilter = GL_NEAREST;
    texture->minFilter = GL_NEAREST;
    texture->envMode = float(GL_MODULATE);
    if (rgba.empty() || !texture->makeFromRgba(rgba.data(), bitmap->width(), bitmap->height(), 0)) {
        texture->release();
        return;
    }
    // The picture's top-left texel at world (0, 1), its bottom-right corner at (1, 0).
    texture->setMapping(0, 0, bitmap->width(), bitmap->height(), 0.0, 1.0, 1.0, 0.0);
    picture->texture = std::move(texture);
    picture->width = bitmap->width();
    picture->height = bitmap->height();
    picture->titleRows = titleRows;
}

void OverlayTextures::buildLegend(const ColorBarLegend& legend, const ColorScale* scale, int width, int height) {
    int titleRows = 0;
    make(&legend_, scale ? renderLegendBitmap(legend, *scale, width, height, &titleRows) : nullptr, titleRows);
}

void OverlayTextures::buildTitle(const TitleBlock& title, int shown, int width, int height) {
    make(&title_, renderTitleBitmap(title, shown, width, height), 0);
}

// State: all attributes, both matrices and the viewport are saved and restored. Set: no
// lighting, depth test, blending, culling or fog; fill polygons; 2D texturing for the quad
// only; colour white; model-view identity; projection 0..1 in x and yLow..yHigh in y.
void OverlayTextures::drawPicture(const Picture& picture, int x, int y, double yLow, double yHigh) {
    const int h = picture.height - picture.titleRows;
    if (!picture.texture || picture.width <= 0 || h <= 0) return;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, yLow, yHigh, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(x, y, picture.width, h);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4f(1, 1, 1, 1);
    GTexture& t = *picture.texture;
    if (t.bind()) {
        t.applyParameters();
        glEnable(GL_TEXTURE_2D);
        glBegin(GL_QUADS);
        t.texturedVertex(0, yLow, 0);
        t.texturedVertex(1, yLow, 0);
        t.texturedVertex(1, 1, 0);
        t.texturedVertex(0, 1, 0);
        glEnd();
        glDisable(GL_TEXTURE_2D);
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

void OverlayTextures::draw(const ColorBarLegend& legend, bool legendShown, bool titleShown, int width, int height) {
    if (legendShown && legend_.texture) {
        const int x = legend.position == 1 ? width - legend_.width - 3 : 0;
        const int y = legend_.titleRows + int(height * legend.bottomMargin);
        // A picture with a title leaves out its bottom row: the quad starts one row up.
        const double yLow = safeDiv(double(legend_.titleRows), double(legend_.height));
        drawPicture(legend_, x, y, yLow, 1.0);
    }
    if (titleShown && title_.texture) drawPicture(title_, (width - title_.width) / 2, height - title_.height - 1, 0.0, 1.0);
}

void OverlayTextures::release() {
    for (Picture* p : {&legend_, &title_}) {
        if (p->texture) p->texture->release();
        p->texture.reset();
    }
}

}  // namespace kv
