// g3d_view.cpp - the 3D view base.
#include "scene/g3d_view.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "common/color.h"
#include "common/kvmath.h"
#include "glwindow/gl_check.h"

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

namespace kv {

void G3DView::setSceneBox(double xMin, double xMax, double yMin, double yMax, double zMin, double zMax) {
    boxXMin = xMin;
    boxXMax = xMax;
    boxYMin = yMin;
    boxYMax = yMax;
    boxZMin = boxZMin2 = zMin;
    boxZMax = boxZMax2 = zMax;
    zRange = std::fabs(zMax - zMin);
    xRange = std::fabs(xMax - xMin);
    yRange = std::fabs(yMax - yMin);
    yxRatio = xRange > 1e-30 ? yRange / xRange : 1.0;
    xyRatio = yRange > 1e-30 ? xRange / yRange : 1.0;
    const double s = safeDiv(1.0, std::max(xRange, yRange));
    xScale = baseScale = s;
    yScale = s * yStretch;
}

void G3DView::automaticZStretch() {
    double s = 0.5 * safeDiv(std::max(xRange, yRange), zRange);
    if (s > 1) {
        const double e = 0.1 * std::fabs(1 - s);
        s = NiceNumber(s - e, s + e);
    }
    zStretch = s;
}

void G3DView::setupProjection() {
    const double hx = 0.5 * xRange, hy = 0.5 * yRange, hz = 0.5 * zRange;
    const double h = std::max({hz, hx, hy});
    volX0 = boxXMin - hx;
    volX1 = boxXMax + hx;
    volY0 = boxYMin - hy;
    volY1 = boxYMax + hy;
    volZ0 = boxZMin - h;
    volZ1 = boxZMax + h;
    volCx = (volX0 + volX1) / 2;
    volCy = (volY0 + volY1) / 2;
    volCz = (volZ0 + volZ1) / 2;

    // Aspect fit to the drawing size.
    const int W = clientWidth, H = clientHeight;
    double fx = 1, fy = 1;
    if (W > 0 && H > 0) {
        if (safeDiv(H, yRange) < safeDiv(W, xRange))
            fx = (static_cast<double>(W) / H) * safeDiv(yRange, xRange);
        else
            fy = (static_cast<double>(H) / W) * safeDiv(xRange, yRange);
    }
    volX0 = boxXMin - hx - 2 * (fx - 1) * hx;
    volX1 = boxXMax + hx + 2 * (fx - 1) * hx;
    volY0 = boxYMin - hy - 2 * (fy - 1) * hy;
    volY1 = boxYMax + hy + 2 * (fy - 1) * hy;

    if (!makeCurrent()) return;
    glMatrixMode(GL_PROJECTION);
    KV_GL_CHECK("MatrixMode");
    glLoadIdentity();
    KV_GL_CHECK("LoadIdentity");
    const double left = -(volX1 - volX0) / 2, right = -left;
    const double bottom = -(volY1 - volY0) / 2, top = -bottom;
    double n = -5 * (volZ1 - volZ0), f = -n;
    n = std::min({n, left, bottom});
    f = std::max({f, right, top});
    const double d = f - n;
    const double nearPlane = perspectiveAngle * d;
    if (perspective) {
        const double farPlane = nearPlane + 0.3 * d;
        const double eye = (nearPlane + farPlane) / 2;
        const double k = safeDiv(nearPlane, eye);
        glFrustum(left * k, right * k, bottom * k, top * k, nearPlane, farPlane);
    } else {
        glOrtho(left, right, bottom, top, nearPlane, nearPlane + d);
    }
    glViewport(0, 0, clientWidth, clientHeight);
    releaseCurrent();
}

void G3DView::initialGLState() {
    if (!glIsEnabled(GL_DEPTH_TEST)) glEnable(GL_DEPTH_TEST);
    KV_GL_CHECK("Enable GL_DEPTH_TEST");
    if (lighting) {
        glDisable(GL_NORMALIZE);
        KV_GL_CHECK("Disable GL_NORMALIZE");
        glEnable(GL_COLOR_MATERIAL);
        KV_GL_CHECK("Enable GL_COLOR_MATERIAL");
        glEnable(GL_LIGHTING);
        KV_GL_CHECK("Enable GL_LIGHTING");
        glEnable(GL_LIGHT0);
        KV_GL_CHECK("Enable GL_LIGHT0");
        const float amb[4] = {float(ambient[0]), float(ambient[1]), float(ambient[2]), float(ambient[3])};
        const float dif[4] = {float(diffuse[0]), float(diffuse[1]), float(diffuse[2]), float(diffuse[3])};
        glLightfv(GL_LIGHT0, GL_AMBIENT, amb);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, dif);
    } else {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    KV_GL_CHECK("Enable");
}

void G3DView::perFrameGLState() {
    float bg[3];
    colorToFloats(backgroundColor, bg);
    glClearColor(bg[0], bg[1], bg[2], 0.5f);
    KV_GL_CHECK("ClearColor");
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    KV_GL_CHECK("Clear");
    if (!glIsEnabled(GL_DEPTH_TEST)) glEnable(GL_DEPTH_TEST);
    KV_GL_CHECK("Enable GL_DEPTH_TEST");
    glDepthMask(GL_TRUE);
    KV_GL_CHECK("glDepthMask GL_TRUE");
    glDepthFunc(GL_LEQUAL);
    KV_GL_CHECK("glDepthFunc GL_LEQUAL");
    if (lighting) {
        glDisable(GL_NORMALIZE);
        KV_GL_CHECK("glDisable GL_NORMALIZE");
        glEnable(GL_COLOR_MATERIAL);
        KV_GL_CHECK("Enable GL_COLOR_MATERIAL");
        glEnable(GL_LIGHTING);
        KV_GL_CHECK("Enable GL_LIGHTING");
        glEnable(GL_LIGHT0);
        KV_GL_CHECK("Enable GL_LIGHT0");
        const float amb[4] = {float(ambient[0]), float(ambient[1]), float(ambient[2]), float(ambient[3])};
        const float dif[4] = {float(diffuse[0]), float(diffuse[1]), float(diffuse[2]), float(diffuse[3])};
        const float spec[4] = {float(specular[0]), float(specular[1]), float(specular[2]), float(specular[3])};
        glLightfv(GL_LIGHT0, GL_AMBIENT, amb);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, dif);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, spec);
    } else {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
    }
    if (lightAtBoxCorner) {
        const float position[4] = {0.5f, 0.5f, 10.0f, 1.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        boxCorner[0] = float(mapX(boxXMin));
        boxCorner[1] = float(mapY(boxYMin));
        boxCorner[2] = float(mapZ(boxZMin));
        boxCorner[3] = 1.0f;
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_CULL_FACE);
    KV_GL_CHECK("glDisable GL_CULL_FACE");
}

}  // namespace kv
