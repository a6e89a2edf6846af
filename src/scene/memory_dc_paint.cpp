// memory_dc_paint.cpp - how the 3D view paints, resizes and switches in memory-DC mode.
//
// The frame renders into the view's off-screen target with the camera fitted to the blit
// rectangle (the client area inside the canvas margins), is read back into the canvas at
// that rectangle, and the canvas goes to the window. The GL objects of the scene live in
// the view's one context, so a resize only makes a new target: nothing is compiled again.
#include "scene/field_view.h"

namespace kv {

void OpenGL3DOdivaView::memoryDCPaint() {
    // A target for another rectangle (the window or the margins changed before a WM_SIZE
    // came) or for another sample count (KvSetAntialiasing) is made again first.
    const BlitRect rect = memoryBlitRect();
    const bool fits = memoryTarget().exists() && memoryTargetRect() == rect && memoryTargetSetting() == antialiasSamples;
    if (!fits && !setupMemoryDC()) {
        // Margins that leave the scene no room: the window shows the canvas background.
        if ((rect.width < 1 || rect.height < 1) && copyToCanvas()) presentCanvas();
        return;
    }

    // The drawing size of this frame is the target's.
    const int savedWidth = clientWidth, savedHeight = clientHeight;
    const Viewport savedViewport = navigator.mainViewport();
    clientWidth = memoryTarget().width();
    clientHeight = memoryTarget().height();
    navigator.resize(clientWidth, clientHeight);
    setupProjection();
    if (sceneDirty || sizeChanged) {
        sceneRebuild();
        sceneDirty = 0;
    }
    bool painted = false;
    if (makeCurrent()) {
        frame();
        painted = copyToCanvas();
        releaseCurrent();
    }
    clientWidth = savedWidth;
    clientHeight = savedHeight;
    navigator.setMainViewport(savedViewport);
    if (!painted) return;

    presentCanvas();
    redrawPending = 0;
    lastPaintedWidth = clientWidth;
    lastPaintedHeight = clientHeight;
    sizeChanged = 0;
}

void G3DView::memoryDCResize() {
    setupMemoryDC();
    redrawRequest();
}

void G3DView::applyWindowMode() {
    setMemoryDCMode(memoryDCWanted != 0);
    redrawRequest();
}

}  // namespace kv
