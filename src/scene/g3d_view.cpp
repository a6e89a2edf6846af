// g3d_view.cpp - the 3D view base.
#include "scene/g3d_view.h"

#include <GL/gl.h>

#include "common/color.h"

namespace kv {

G3DView::G3DView() {
    memoryDC = 0;
    perspective = 1;
    perspectiveAngle = 15.0;
}

void G3DView::windowCreated() {
    COpenGLView::windowCreated();
    glStatePending_ = 0;
    // Nothing is drawn until the first paint; the window starts cleared to the background.
    frame();
    swapBuffers();
    releaseCurrent();
}

void G3DView::redrawRequest() {
    paintPending = 1;
    redrawPending = 1;
    const platform::WindowHandle w = window();
    if (platform::isWindow(w)) platform::postMessage(w, platform::WM_PAINT, 0, 0);
}

void G3DView::redrawNow() {
    if (!platform::isWindow(window()) || !makeCurrent()) return;
    frame();
    swapBuffers();
    releaseCurrent();
}

void G3DView::frame() {
    float bg[3];
    colorToFloats(backgroundColor, bg);
    if (clientWidth > 0 && clientHeight > 0) glViewport(0, 0, clientWidth, clientHeight);
    glClearColor(bg[0], bg[1], bg[2], 0.5f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
}

}  // namespace kv

namespace kv {

void G3DView::viewResize(int /*sizeType*/, int width, int height) {
    updateSize(width, height);
    clientWidth = width;
    clientHeight = height;
}

void G3DView::leftButtonDown(int, int, int) {}
void G3DView::leftButtonUp(int, int, int) {}
void G3DView::mouseMove(int, int, int) {}
void G3DView::wheel(int, int, int) {}

}  // namespace kv
