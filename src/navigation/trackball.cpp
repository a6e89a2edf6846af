// trackball.cpp - trackball rotation, look-at, Euler edits of the focus frame, and the
// press/move state machine with its pan-under-the-cursor arithmetic.
#include "navigation/trackball.h"

#include <algorithm>
#include <cmath>

#include "navigation/quaternion_base.h"
#include "navigation/transform.h"

namespace kv {

// ---- Trackball ----------------------------------------------------------------------------

MatrixBase Trackball::cameraMatrix() const {
    MatrixBase c = focus_;
    c.multiply(MatrixBase::translation(0.0f, 0.0f, distance_));
    return c;
}

MatrixBase Trackball::viewMatrix() const {
    MatrixBase v;
    v.setInverse(cameraMatrix());
    return v;
}

namespace {

// Height of the trackball surface over (x, y): a sphere of radius r near the centre, joined
// at r / sqrt(2) to a hyperbola so that drags far outside still turn the scene smoothly.
float surfaceZ(float r, float x, float y) {
    const float dd = std::sqrt(x * x + y * y);
    if (dd < r * 0.70710677f) return std::sqrt(r * r - dd * dd);
    const float t = r / 1.4142135f;
    return t * t / dd;
}

}  // namespace

void Trackball::rotate(float p1x, float p1y, float p2x, float p2y) {
    if (std::fabs(p1x - p2x) <= 1e-6f && std::fabs(p1y - p2y) <= 1e-6f) return;
    const float r = size_;
    const Vector3f p1(p1x, p1y, surfaceZ(r, p1x, p1y));
    const Vector3f p2(p2x, p2y, surfaceZ(r, p2x, p2y));
    const Vector3f axis = cross(p2, p1);
    const float t = std::clamp((p1 - p2).length() / (2.0f * r), -1.0f, 1.0f);
    const float angle = 2.0f * std::asin(t);
    focus_.multiply(Quaternionf::fromAxisAngle(axis, angle).toMatrix());
}

void Trackball::translate(float dx, float dy) { focus_.multiply(MatrixBase::translation(dx, dy, 0.0f)); }

bool Trackball::lookAt(const Vector3f& eye, const Vector3f& centre, const Vector3f& up) {
    const Vector3f back = eye - centre;  // the camera looks along its -Z
    const float dist = back.length();
    if (!(dist > 1e-6f) || !std::isfinite(dist)) return false;
    const Vector3f zAxis = back * (1.0f / dist);
    const Vector3f side = cross(up.normalized(), zAxis);
    if (!(side.lengthSquared() >= 1e-6f)) return false;
    const Vector3f xAxis = side.normalized();
    const Vector3f yAxis = cross(zAxis, xAxis);

    MatrixBase m;
    for (int j = 0; j < 3; ++j) {
        m(0, j) = xAxis[j];
        m(1, j) = yAxis[j];
        m(2, j) = zAxis[j];
        m(3, j) = centre[j];
    }
    focus_ = m;
    distance_ = dist;
    eye_ = eye;
    centre_ = centre;
    up_ = up;
    return true;
}

void Trackball::setRotation(double bank, double heading, double attitude) {
    Vector3f t, s(1, 1, 1);  // a singular M leaves s alone: it then becomes a pure rotation
    Quaternionf r, so;
    decompose(focus_, t, r, s, so);
    focus_ = compose(t, MatToQuat(matrixFromEuler(bank, heading, attitude)), s);
}

void Trackball::setTranslation(double x, double y, double z) {
    Vector3f t, s(1, 1, 1);
    Quaternionf r, so;
    decompose(focus_, t, r, s, so);
    focus_ = compose(Vector3f(x, y, z), r, s, so);
}

void Trackball::getRotation(double& bank, double& heading, double& attitude) {
    matrixToEuler(focus_, bank, heading, attitude);
    cachedTranslation_ = Vector3d(focus_(3, 0), focus_(3, 1), focus_(3, 2));
}

// ---- TrackballManipulator -----------------------------------------------------------------

bool TrackballManipulator::press(ButtonKind kind, float x, float y, const Camera& camera, const Viewport& viewport) {
    switch (kind) {
        case ButtonKind::Rotate:
        case ButtonKind::Pan:
        case ButtonKind::Zoom:
        case ButtonKind::WheelToward:
        case ButtonKind::WheelAway:
            break;
        default:
            return false;
    }
    lastX_ = x;
    lastY_ = y;
    moved_ = false;
    switch (kind) {
        case ButtonKind::Rotate:
            mode_ = NavigateMode::Rotate;
            break;
        case ButtonKind::Pan:
            mode_ = NavigateMode::Pan;
            panStart(x, y, camera, viewport);
            break;
        case ButtonKind::Zoom:
            mode_ = NavigateMode::Zoom;
            break;
        case ButtonKind::WheelToward:
            mode_ = NavigateMode::None;
            trackball_.setDistance(trackball_.distance() - zoomStep_);
            break;
        case ButtonKind::WheelAway:
            mode_ = NavigateMode::None;
            trackball_.setDistance(trackball_.distance() + zoomStep_);
            break;
    }
    return true;
}

void TrackballManipulator::move(float x, float y, const Camera& camera, const Viewport& viewport) {
    moved_ = true;
    float lastNx = 0.0f, lastNy = 0.0f, nx = 0.0f, ny = 0.0f;
    if (!viewport.normalize(lastX_, lastY_, lastNx, lastNy) || !viewport.normalize(x, y, nx, ny)) return;

    switch (mode_) {
        case NavigateMode::Rotate:
            trackball_.rotate(lastNx, lastNy, nx, ny);
            break;
        case NavigateMode::Pan: {
            float dx = 0.0f, dy = 0.0f;
            if (panDelta(lastX_, lastY_, x, y, camera, viewport, dx, dy)) trackball_.translate(dx, dy);
            break;
        }
        case NavigateMode::Zoom: {
            const float dy = ny - lastNy;
            const float sign = dy > 0.0f ? 1.0f : (dy < 0.0f ? -1.0f : 0.0f);
            trackball_.setDistance(trackball_.distance() + sign * 100.0f * dy * dy * zoomStep_);
            break;
        }
        case NavigateMode::None:
            break;
    }
    lastX_ = x;
    lastY_ = y;
}

namespace {

// Where the line p + t * dir meets the plane through `planePoint` with normal n; false when
// they are parallel.
bool intersectPlane(const Vector3f& p, const Vector3f& dir, const Vector3f& n, const Vector3f& planePoint,
                    float& t) {
    const float denom = dot(n, dir);
    if (!(std::fabs(denom) > 1e-12f)) return false;
    t = dot(n, planePoint - p) / denom;
    return std::isfinite(t);
}

}  // namespace

void TrackballManipulator::panStart(float x, float y, const Camera& camera, const Viewport& viewport) {
    panGrabbed_ = false;
    const MatrixBase view = trackball_.viewMatrix();
    Ray ray;
    if (!camera.pickRay(view, viewport, x, y, ray)) return;

    MatrixBase viewProjection = camera.projection(viewport.width(), viewport.height());
    viewProjection.multiply(view);
    MatrixBase unproject;
    if (!unproject.setInverse(viewProjection)) return;
    // Toward the viewer along the line of sight through the middle of the viewport.
    const Vector3f normal =
        unproject.transformPoint(Vector3f(0.0f, 0.0f, 0.5f)) - unproject.transformPoint(Vector3f(0.0f, 0.0f, 1.0f));
    if (!(normal.length() > 1e-12f)) return;

    // The grab plane passes through the focus, the point the camera orbits: a pixel of
    // cursor travel then moves the scene as far as it moves the picture's middle, wherever
    // the scene lies from the world origin.
    float t = 0.0f;
    if (!intersectPlane(ray.start, ray.direction, normal, trackball_.translation(), t)) return;
    panNormal_ = normal.normalized();
    panGrabPoint_ = ray.start + ray.direction * t;
    panGrabbed_ = true;
}

bool TrackballManipulator::panDelta(float x0, float y0, float x1, float y1, const Camera& camera,
                                    const Viewport& viewport, float& dx, float& dy) const {
    dx = dy = 0.0f;
    const int w = viewport.width(), h = viewport.height();
    if (w <= 0 || h <= 0) return false;

    if (!camera.perspective) {
        // Pixels map linearly onto the visible rectangle, so the delta is a plain scale.
        const float height = camera.orthoHeight;
        const float width = camera.aspectFactor * float(w) / float(h) * height;
        dx = (x0 - x1) / float(w) * width;
        dy = (y1 - y0) / float(h) * height;
        return std::isfinite(dx) && std::isfinite(dy);
    }

    if (!panGrabbed_) return false;
    const MatrixBase c = trackball_.cameraMatrix();
    MatrixBase view;
    if (!view.setInverse(c)) return false;
    MatrixBase viewProjection = camera.projection(w, h);
    viewProjection.multiply(view);
    MatrixBase unproject;
    if (!unproject.setInverse(viewProjection)) return false;

    float nx = 0.0f, ny = 0.0f;
    viewport.normalize(x1, y1, nx, ny);
    const Vector3f eye(c(3, 0), c(3, 1), c(3, 2));
    const Vector3f direction = unproject.transformPoint(Vector3f(nx, ny, 1.0f)) - eye;
    float t = 0.0f;
    // Only a hit in front of the camera can be brought under the cursor.
    if (!intersectPlane(eye, direction, panNormal_, panGrabPoint_, t) || !(t > 0.0f)) return false;
    const Vector3f hit = eye + direction * t;
    // The world shift that carries the hit onto the grab point, in the focus frame's axes.
    const Vector3f local = view.transformVector(panGrabPoint_ - hit);
    dx = local[0];
    dy = local[1];
    return true;
}

}  // namespace kv
