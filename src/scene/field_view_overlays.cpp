// field_view_overlays.cpp - the view's colour bar legend and title block over the scene:
// when their pictures are rebuilt and where they are drawn.
#include "scene/field_view.h"

namespace kv {

void OpenGL3DOdivaView::drawLegendAndTitle() {
    const int w = clientWidth, h = clientHeight;
    ColorScale* bar = colorBar();
    const bool legendShown = colorBarShown && bar && colorBarLegend.shown;
    if (legendShown && (legendStale || w != legendBuiltWidth_ || h != legendBuiltHeight_)) {
        overlays.buildLegend(colorBarLegend, bar, w, h);
        legendStale = false;
        legendBuiltWidth_ = w;
        legendBuiltHeight_ = h;
        legendBuiltGeneration_ = bar->picturesGeneration();
    }
    if (titleShown && (titleStale || w != titleBuiltWidth_ || h != titleBuiltHeight_)) {
        overlays.buildTitle(title, titleShown, w, h);
        titleStale = false;
        titleBuiltWidth_ = w;
        titleBuiltHeight_ = h;
    }
    overlays.draw(colorBarLegend, legendShown, titleShown != 0, w, h);
}

void OpenGL3DOdivaView::markLegendIfDropped() {
    if (colorBar() && colorBar()->picturesGeneration() != legendBuiltGeneration_) legendStale = true;
}

}  // namespace kv
