// view_navigator.cpp - mouse routing, pan, zoom factor, box fit and the per-frame matrices.
#include "navigation/view_navigator.h"

#include <algorithm>
#include <cmath>

#include "common/error.h"
#include "common/kvmath.h"

namespace kv {

namespace {

constexpr int kDragKinds = 3;  // kinds below this one start a drag; the wheel kinds do not

bool validKind(int kind) { return kind >= 0 && kind <= static_cast<int>(ButtonKind::WheelAway); }

}  // namespace

bool ViewNavigator::press(int kind, int x, int y) {
    if (!validKind(kind)) {
        setLastError("Navigator: press ignored: unknown button kind %d", kind);
        return false;
    }
    lastX_ = static_cast<int16_t>(x);
    lastY_ = static_cast<int16_t>(y);
    manipulator_.press(static_cast<ButtonKind>(kind), lastX_, lastY_, camera_, viewport_);
    if (kind < kDragKinds) buttonMask_ |= 1u << kind;
    return true;
}

void ViewNavigator::release(int /*kind*/, int x, int y) {
    // Only one drag runs at a time and the manipulator ends it whatever the kind, so every
    // drag bit goes; clearing just the given kind would leave a Shift-drag's bit stuck.
    manipulator_.release();
    buttonMask_ = 0;
    lastX_ = static_cast<int16_t>(x);
    lastY_ = static_cast<int16_t>(y);
}

void ViewNavigator::move(int x, int y) {
    lastX_ = static_cast<int16_t>(x);
    lastY_ = static_cast<int16_t>(y);
    if (buttonMask_ != 0) manipulator_.move(lastX_, lastY_, camera_, viewport_);
}

void ViewNavigator::pan(int x0, int y0, int x1, int y1) {
    press(static_cast<int>(ButtonKind::Pan), x0, y0);
    float dx = 0.0f, dy = 0.0f;
    // A pan that does not move the cursor leaves the focus exactly where it was; the ray
    // arithmetic would otherwise nudge it by float noise.
    const bool moved = static_cast<int16_t>(x0) != static_cast<int16_t>(x1) ||
                       static_cast<int16_t>(y0) != static_cast<int16_t>(y1);
    if (moved && manipulator_.panDelta(static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(x1),
                              static_cast<int16_t>(y1), camera_, viewport_, dx, dy))
        translate(dx, dy);
    release(0, x1, y1);
}

void ViewNavigator::setZoomFactor(double factor) {
    zoomFactor_ = factor;
    setZoomStep(static_cast<float>(baseZoomStep_ * factor));
}

bool ViewNavigator::fit(const Vector3f& boxMin, const Vector3f& boxMax, int direction) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(boxMin[i]) || !std::isfinite(boxMax[i])) {
            setLastError("Navigator: cannot fit box: a corner is not finite");
            return false;
        }
    // Corners given the wrong way round still describe the same box.
    Vector3f lo, hi;
    for (int i = 0; i < 3; ++i) {
        lo[i] = std::min(boxMin[i], boxMax[i]);
        hi[i] = std::max(boxMin[i], boxMax[i]);
    }
    Vector3f e = hi - lo;
    if (e.length() < 1e-6f) {
        lo = Vector3f(-1, -1, -1);
        hi = Vector3f(1, 1, 1);
        e = hi - lo;
    }

    // The distance at which the larger of the box's x and y extents fills the field of view.
    const float tanHalf = std::tan(camera_.fieldOfViewRadians() / 2.0f);
    const float dist =
        (tanHalf > 0.0f && std::isfinite(tanHalf)) ? static_cast<float>(safeDiv(std::max(e[0], e[1]), 2.0 * tanHalf))
                                                   : 0.0f;
    const Vector3f centre = (lo + hi) * 0.5f;
    Vector3f eye = centre;
    Vector3f up(0, 1, 0);
    const Vector3f zUp(0, 0, 1);
    switch (direction) {
        case 1:
            eye[2] -= e[2] / 2.0f + dist;
            break;
        case 2:
            up = zUp;
            eye[1] -= e[1] / 2.0f + dist;
            break;
        case 3:
            up = zUp;
            eye[1] += e[1] / 2.0f + dist;
            break;
        case 4:
            up = zUp;
            eye[0] -= e[0] / 2.0f + dist;
            break;
        case 5:
            up = zUp;
            eye[0] += e[0] / 2.0f + dist;
            break;
        default:
            eye[2] += e[2] / 2.0f + dist;
            break;
    }
    const bool aimed = trackball().lookAt(eye, centre, up);
    if (!aimed) setLastError("Navigator: cannot aim camera: eye on the box centre or up along the view");

    baseZoomStep_ = (double(e[0]) + double(e[1]) + double(e[2])) / 100.0;
    setZoomStep(static_cast<float>(baseZoomStep_ * zoomFactor_));

    const float m = std::max({e[0], e[1], e[2]});
    camera_.nearPlane = m / 100.0f;
    camera_.farPlane = 10.0f * m;
    camera_.orthoHeight = e.length();

    double bank = 0.0, heading = 0.0, attitude = 0.0;
    getRotation(bank, heading, attitude);
    homeTranslation_ = cachedTranslation();
    return aimed;
}

bool ViewNavigator::frameBox(const Vector3f& boxMin, const Vector3f& boxMax, float fill) {
    const int w = viewport_.width(), h = viewport_.height();
    if (w <= 0 || h <= 0 || !(fill > 0.0f)) return false;
    const float aspect = camera_.aspectFactor * float(w) / float(h);
    const float tanY = std::tan(camera_.fieldOfViewRadians() / 2.0f), tanX = tanY * aspect;
    if (camera_.perspective && !(tanY > 0.0f && std::isfinite(tanX))) return false;
    // The focus frame's axes: the camera looks along -z from the focus at its distance.
    const MatrixBase& m = trackball().focus();
    Vector3f axes[3];
    for (int r = 0; r < 3; ++r) axes[r] = Vector3f(m(r, 0), m(r, 1), m(r, 2)).normalized();
    const Vector3f focus = trackball().translation();
    float distance = 0.0f, height = 0.0f, reach = 0.0f;
    for (int k = 0; k < 8; ++k) {
        const Vector3f corner((k & 1) ? boxMax[0] : boxMin[0], (k & 2) ? boxMax[1] : boxMin[1],
                              (k & 4) ? boxMax[2] : boxMin[2]);
        const Vector3f p = corner - focus;
        const float x = std::fabs(dot(p, axes[0])), y = std::fabs(dot(p, axes[1])), z = dot(p, axes[2]);
        reach = std::max(reach, p.length());
        if (camera_.perspective)
            distance = std::max({distance, z + x / (fill * tanX), z + y / (fill * tanY)});
        height = std::max({height, 2.0f * y / fill, 2.0f * x / (fill * aspect)});
    }
    if (!std::isfinite(distance) || !std::isfinite(height) || !(reach > 0.0f)) return false;
    if (camera_.perspective) {
        setDistance(distance);
        // The far plane keeps the farthest corner.
        camera_.farPlane = std::max(camera_.farPlane, distance + 2.0f * reach);
    } else {
        camera_.orthoHeight = height;
    }
    return true;
}

ViewNavigator::FrameSetup ViewNavigator::frameSetup() const {
    FrameSetup frame;
    frame.x = viewport_.left;
    frame.y = viewport_.bottom;
    frame.width = viewport_.width();
    frame.height = viewport_.height();
    frame.matrix = camera_.projection(frame.width, frame.height);
    frame.matrix.multiply(viewMatrix());  // view . projection
    return frame;
}

}  // namespace kv
