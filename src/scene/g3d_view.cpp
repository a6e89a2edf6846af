// g3d_view.cpp - the 3D view base.
#include "scene/g3d_view.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "common/color.h"
#include "common/kvmath.h"
#include "glwindow/gl_check.h"
#include "scene/scene_box.h"

namespace kv {

namespace {

// Polygon offset of the filled surface: slope factor and depth units.
constexpr GLfloat kSurfaceOffsetFactor = 1.0f;
constexpr GLfloat kSurfaceOffsetUnits = 2.0f;

}  // namespace

G3DView::G3DView() {
    memoryDC = 0;
    perspective = 1;
    perspectiveAngle = 15.0;
}

void G3DView::windowCreated() { COpenGLView::windowCreated(); }

void G3DView::SetRotation(double bank, double heading, double attitude) {
    rotate.update(bank, heading, attitude);
    navigator.setRotation(bank, heading, attitude);
}

void G3DView::syncAngles() {
    double b = 0, h = 0, a = 0;
    navigator.getRotation(b, h, a);
    rotate.update(b, h, a);
}

void G3DView::redrawRequest() {
    paintPending = 1;
    redrawPending = 1;
    const platform::WindowHandle w = window();
    if (platform::isWindow(w)) platform::postMessage(w, platform::WM_PAINT, 0, 0);
}

void G3DView::redrawNow() {
    syncAngles();
    // A hidden window is not painted: nobody would see the frame, and a large scene costs
    // a noticeable time per frame. Showing it again asks for a paint.
    const platform::WindowHandle w = window();
    if (!platform::isWindow(w) || !platform::isWindowVisible(w)) return;
    if (memoryDC == 1) {
        memoryDCPaint();
        return;
    }
    if (!makeCurrent()) return;
    if (!frameMultisampled()) frame();
    swapBuffers();
    releaseCurrent();
}

bool G3DView::frameMultisampled() {
    const int samples = frameSamples();
    const int width = clientWidth, height = clientHeight;
    if (samples <= 0 || width < 1 || height < 1) {
        if (sampledFrame_.exists()) sampledFrame_.destroy();
        return false;
    }
    const bool fits = sampledFrame_.exists() && sampledFrame_.width() == width && sampledFrame_.height() == height &&
                      sampledFrameWanted_ == samples;
    if (!fits) {
        if (sampledFrameRefused_ && sampledFrameWanted_ == samples) return false;
        sampledFrameWanted_ = samples;
        // A driver without multisampling gives a single-sampled target: no gain, so none.
        sampledFrameRefused_ = !sampledFrame_.create(width, height, samples) || sampledFrame_.samples() == 0;
        if (sampledFrameRefused_) {
            sampledFrame_.destroy();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, sampledFrame_.framebuffer());
    frame();
    return sampledFrame_.resolveInto(0);
}

void G3DView::releaseFrameTarget() { releaseTarget(sampledFrame_); }

void G3DView::frame() {
    if (glStatePending_) {
        initialGLState();
        glStatePending_ = 0;
    }
    perFrameGLState();
    navigator.beginFrameGL();
    if (lighting) {
        // The light becomes a headlight at the un-projected window centre.
        GLdouble model[16], projection[16];
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        const int cx = clientWidth / 2, cy = clientHeight / 2;
        GLdouble px = 0, py = 0, pz = 0;
        if (gluUnProject(cx, viewport[1] + viewport[3] - cy, 0.0, model, projection, viewport, &px, &py, &pz)) {
            lightPosition[0] = float(px);
            lightPosition[1] = float(py);
            lightPosition[2] = float(pz);
            lightPosition[3] = 1.0f;
        }
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);  // the box corner was set with the frame state
    }
    drawScene();
    drawOverlays();
    navigator.endFrameGL();
    glFinish();
}

void G3DView::viewResize(int /*sizeType*/, int width, int height) {
    sceneDirty = 1;
    updateSize(width, height);
    clientWidth = width;
    clientHeight = height;
    navigator.resize(width, height);
}

void G3DView::leftButtonDown(int flags, int x, int y) {
    const platform::WindowHandle w = window();
    if (!platform::isWindow(w)) return;
    const bool pan = (flags & platform::MK_SHIFT) != 0;
    navigator.press(pan ? 1 : 0, x, y);
    platform::CursorHandle cursor = pan ? customShiftDragCursor : customDragCursor;
    if (!cursor)
        cursor = platform::standardCursor(pan ? platform::StandardCursor::SizeAll : platform::StandardCursor::Hand);
    platform::setCursor(w, cursor);
    redrawRequest();
    platform::setCapture(w);
    dragging = 1;
}

void G3DView::mouseMove(int /*flags*/, int x, int y) {
    navigator.move(x, y);
    if (navigator.mode() == NavigateMode::Rotate) afterRotateMove();
    if (navigator.mode() == NavigateMode::Zoom) afterZoomMove();
    if (dragging) redrawRequest();
}

void G3DView::leftButtonUp(int /*flags*/, int x, int y) {
    const bool wasDragging = dragging != 0;
    dragging = 0;
    platform::releaseCapture();
    navigator.release(0, x, y);
    // The drag cursor belongs to the drag only; the frame after it shows the view at rest.
    if (wasDragging && platform::isWindow(window())) {
        platform::setCursor(window(), platform::standardCursor(platform::StandardCursor::Arrow));
        redrawRequest();
    }
}

bool G3DView::moving() const {
    return dragging != 0 || std::chrono::steady_clock::now() - lastWheel_ < wheelSettle;
}

void G3DView::wheel(int delta, int x, int y) {
    lastWheel_ = std::chrono::steady_clock::now();
    navigator.press(delta > 0 ? 3 : 4, x, y);
    Camera& camera = navigator.camera();
    if (!camera.perspective) camera.orthoHeight *= delta > 0 ? 0.97f : 1.03f;
    afterZoomMove();
    redrawRequest();
}

void G3DView::translateBy(int x0, int y0, int x1, int y1) {
    navigator.pan(x0, y0, x1, y1);
    if (dragging) redrawRequest();
}

void G3DView::initialPosition(int mode) {
    float lower[3] = {sceneX(boxXMin), sceneY(boxYMin), sceneZ(boxZMin)};
    float upper[3] = {sceneX(boxXMax), sceneY(boxYMax), sceneZ(boxZMax)};
    if (!(upper[1] > lower[1])) std::swap(lower[1], upper[1]);
    navigator.fit(Vector3f(lower[0], lower[1], lower[2]), Vector3f(upper[0], upper[1], upper[2]), mode);
    initialDistance = navigator.distance();
    zoomReference = 10.0 - initialDistance;
    initialZoomValue = navigator.camera().orthoHeight;
}

bool G3DView::frameWholeBox() {
    // The box's corners leave a tenth of the picture free at each side, room for the box's
    // tick labels.
    constexpr float kFill = 0.8f;
    const Vector3f lower(sceneX(boxXMin), sceneY(boxYMin), sceneZ(boxZMin));
    const Vector3f upper(sceneX(boxXMax), sceneY(boxYMax), sceneZ(boxZMax));
    return navigator.frameBox(lower, upper, kFill);
}

void G3DView::applyZoom(double z) {
    if (!(z > 0)) return;  // a zero or negative zoom leaves the scale unchanged
    navigator.setZoomStep(static_cast<float>(navigator.zoomStep() / z));
    Camera& camera = navigator.camera();
    if (!camera.perspective) camera.orthoHeight = static_cast<float>(camera.orthoHeight / z);
}

void G3DView::setZoom(double z) {
    navigator.setDistance(static_cast<float>(initialDistance));
    navigator.camera().orthoHeight = static_cast<float>(initialZoomValue);
    zoom = z;
    applyZoom(z);
    redrawRequest();
}

double G3DView::getZoom() const { return safeDiv(zoomReference, 10.0 - navigator.distance()); }

void G3DView::setZoomFactor(double f) {
    zoomFactor = f;
    navigator.setZoomFactor(f);
}

void G3DView::setPerspective(int flag) {
    navigator.camera().perspective = flag;
    perspective = flag;
}

void G3DView::setPerspectiveAngle(double value) {
    perspectiveAngle = value;
    if (!navigator.camera().perspective) return;
    double tx = 0, ty = 0;
    getTranslation(&tx, &ty);
    double b = 0, h = 0, a = 0;
    navigator.getRotation(b, h, a);
    const double ratio = safeDiv(zoomReference, 10.0 - navigator.distance());
    const double degrees = 10.0 + value * (75.0 - 10.0) * 0.01;
    navigator.camera().fieldOfView = static_cast<float>(degrees * 3.1415927 / 180.0);
    initialPosition(0);
    SetRotation(b, h, a);
    navigator.setDistance(static_cast<float>(initialDistance));
    zoom = ratio;
    applyZoom(ratio);
    if (std::fabs(tx) > 1e-8 || std::fabs(ty) > 1e-8) setTranslation(tx, ty);
    redrawRequest();
}

void G3DView::getTranslation(double* tx, double* ty) {
    double b = 0, h = 0, a = 0;
    navigator.getRotation(b, h, a);  // refreshes the cached translation
    const Vector3d& home = navigator.homeTranslation();
    const Vector3d& current = navigator.cachedTranslation();
    *tx = safeDiv(home[0] - current[0], xScale);
    *ty = safeDiv(home[1] - current[1], yScale);
}

void G3DView::setTranslation(double tx, double ty) {
    const Vector3d& home = navigator.homeTranslation();
    // The focus keeps the height of its initial centre; only x and y move.
    navigator.setTranslation(home[0] - tx * xScale, home[1] - ty * yScale, home[2]);
}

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
    // The view volume's middle height (the projection set-up derives the same value); set
    // here too so that a grid set after the window opened maps about its own middle.
    volCz = zMin + (zMax - zMin) / 2;
}

void G3DView::automaticZStretch() {
    zStretch = zPivotStretch = kv::automaticZStretch(xRange, yRange, zRange);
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
    // The middle of the box, taken from its sides: the volume's sides may lie past the
    // largest double for a box near it, and their sum loses a small box far from zero.
    volCx = boxXMin + (boxXMax - boxXMin) / 2;
    volCy = boxYMin + (boxYMax - boxYMin) / 2;
    volCz = boxZMin + (boxZMax - boxZMin) / 2;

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

// Light 0 with the view's ambient and diffuse colours and colour-tracking material, or no
// lighting at all; true when lighting is on. The first check point's label differs between
// the initial and the per-frame state.
bool G3DView::setupLight(const char* normalizeLabel) {
    if (!lighting) {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        return false;
    }
    glDisable(GL_NORMALIZE);
    KV_GL_CHECK(normalizeLabel);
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
    return true;
}

void G3DView::initialGLState() {
    if (!glIsEnabled(GL_DEPTH_TEST)) glEnable(GL_DEPTH_TEST);
    KV_GL_CHECK("Enable GL_DEPTH_TEST");
    setupLight("Disable GL_NORMALIZE");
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
    if (setupLight("glDisable GL_NORMALIZE")) {
        const float specularRgba[4] = {float(specular[0]), float(specular[1]), float(specular[2]), float(specular[3])};
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specularRgba);
    }
    if (lightAtBoxCorner) {
        const float position[4] = {0.5f, 0.5f, 10.0f, 1.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        boxCorner[0] = sceneX(boxXMin);
        boxCorner[1] = sceneY(boxYMin);
        boxCorner[2] = sceneZ(boxZMin);
        boxCorner[3] = 1.0f;
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_CULL_FACE);
    KV_GL_CHECK("glDisable GL_CULL_FACE");
    // Filled polygons sit a little behind their depth, scaled by their slope on screen, so
    // the contour lines lying on the surface win the depth test at every viewing angle; the
    // lines and their small lift keep their geometry.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(kSurfaceOffsetFactor, kSurfaceOffsetUnits);
    KV_GL_CHECK("glPolygonOffset");
}

}  // namespace kv
