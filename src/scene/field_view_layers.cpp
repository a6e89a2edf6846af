// field_view_layers.cpp - the scene layers of the field view and their draw order.
#include "scene/field_view.h"

namespace kv {

void OpenGL3DOdivaView::buildAllLayers() {}

void OpenGL3DOdivaView::rebuild() {
    sceneRebuild();
    redrawRequest();
}

void OpenGL3DOdivaView::sceneRebuild() {
    if (!platform::isWindow(window())) return;
}

void OpenGL3DOdivaView::drawScene() {}

void OpenGL3DOdivaView::drawOverlays() {}

void OpenGL3DOdivaView::releaseLayerGL() {}

}  // namespace kv
