// overlay_view.h - the colour bar legend and the title block as pictures over the GL scene:
// rendered into bitmaps for a client size, made into textures and drawn after the scene.
//
// What it promises:
//  - The pictures are laid out for the size they are built for (the window's client size, or
//    an image's size while an image is rendered), so a saved image shows them as a window of
//    that size would.
//  - The overlays are drawn in their own colours: each texture modulates a white quad.
//  - draw() sets every GL state it needs and restores what it touched (attributes, both
//    matrices, the viewport).
//  - Building and drawing need the view's GL context current; renderLegendBitmap and
//    renderTitleBitmap need none.
// What it does not: hit tests on the cells (the cell rectangles stay in the layout results).
#pragma once

#include <memory>

#include "images/bitmap.h"
#include "images/legend.h"
#include "images/texture.h"

namespace kv {

// The legend picture for a client of width x height: a layout with a bar 3 % of the client
// wide, then the legend alone on a bitmap of its own size. titleRows gets 1 when a title
// sits above the bar (its bottom pixel row is left out when drawn), else 0. Null for an empty
// client or a legend that cannot be drawn.
std::unique_ptr<GBitmap> renderLegendBitmap(const ColorBarLegend& legend, const ColorScale& scale, int width,
                                            int height, int* titleRows);
// The title block picture: measured on a client-size canvas, drawn on one of the widest line
// by the block height + 1. Null when the block is not shown, has no lines or the client is empty.
std::unique_ptr<GBitmap> renderTitleBitmap(const TitleBlock& title, int shown, int width, int height);

class OverlayTextures {
public:
    OverlayTextures() = default;
    OverlayTextures(const OverlayTextures&) = delete;
    OverlayTextures& operator=(const OverlayTextures&) = delete;

    // Rebuild the textures for a client size (null scale: no legend).
    void buildLegend(const ColorBarLegend& legend, const ColorScale* scale, int width, int height);
    void buildTitle(const TitleBlock& title, int shown, int width, int height);
    // Both pictures over the client area; the legend at the side its position names.
    void draw(const ColorBarLegend& legend, bool legendShown, bool titleShown, int width, int height);
    // Deletes both textures.
    void release();

    bool hasLegend() const { return legend_.texture != nullptr; }
    bool hasTitle() const { return title_.texture != nullptr; }

private:
    struct Picture {
        std::unique_ptr<GTexture> texture;
        int width = 0, height = 0;  // the bitmap's
        int titleRows = 0;
    };
    static void make(Picture* picture, std::unique_ptr<GBitmap> bitmap, int titleRows);
    static void drawPicture(const Picture& picture, int x, int y, double yLow, double yHigh);

    Picture legend_, title_;
};

}  // namespace kv
