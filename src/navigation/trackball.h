// trackball.h - the orbiting camera (Trackball) and the mouse state machine that drives it
// (TrackballManipulator): rotate on a virtual sphere, pan under the cursor, zoom by distance.
#pragma once

#include "navigation/camera.h"
#include "navigation/matrix_base.h"
#include "navigation/vector_base.h"

namespace kv {

// The camera orbits the focus frame M at distance d along its +Z and looks along its own -Z:
// camera matrix C = T(0, 0, d) . M, view matrix = inverse(C).
class Trackball {
public:
    explicit Trackball(float size = 0.8f) : size_(size) {}

    float size() const { return size_; }
    float distance() const { return distance_; }
    void setDistance(float d) { distance_ = d; }
    const MatrixBase& focus() const { return focus_; }
    void setFocus(const MatrixBase& m) { focus_ = m; }

    MatrixBase cameraMatrix() const;
    // inverse(C); the identity for a singular C.
    MatrixBase viewMatrix() const;

    // Turns the focus frame by a drag from p1 to p2, both in normalised viewport coordinates
    // (-1..1, y up). Drags under 1e-6 in both coordinates do nothing.
    void rotate(float p1x, float p1y, float p2x, float p2y);
    // M <- T(dx, dy, 0) . M: moves the focus along its own x and y axes.
    void translate(float dx, float dy);

    // Places the camera at `eye` looking at `centre` with `up` upward: the focus frame sits
    // at `centre` and d = |centre - eye|. False, with nothing changed, when eye and centre
    // coincide or up is parallel to the viewing direction.
    bool lookAt(const Vector3f& eye, const Vector3f& centre, const Vector3f& up);

    // Replaces the rotation of M by the Euler rotation (degrees), keeping translation and scale.
    void setRotation(double bank, double heading, double attitude);
    // Replaces the translation of M, keeping rotation and scale.
    void setTranslation(double x, double y, double z);
    // The Euler angles of M (degrees); also caches the translation of M.
    void getRotation(double& bank, double& heading, double& attitude);
    // The translation of M as of the last getRotation.
    const Vector3d& cachedTranslation() const { return cachedTranslation_; }
    // The translation of M now: the focus point in world space.
    Vector3f translation() const { return Vector3f(focus_(3, 0), focus_(3, 1), focus_(3, 2)); }

    const Vector3f& eye() const { return eye_; }
    const Vector3f& centre() const { return centre_; }
    const Vector3f& up() const { return up_; }

private:
    float size_;
    float distance_ = 1.0f;  // |centre - eye| of the initial eye, centre and up
    MatrixBase focus_;
    Vector3f eye_{0, 0, 0};
    Vector3f centre_{0, 0, 1};
    Vector3f up_{0, 1, 0};
    Vector3d cachedTranslation_;
};

enum class NavigateMode : int { None = 0, Rotate = 1, Pan = 2, Zoom = 3 };

// What a press does. The view maps the left button to Rotate, Shift + left button to Pan and
// the wheel to WheelToward (positive delta) or WheelAway.
enum class ButtonKind : int { Rotate = 0, Pan = 1, Zoom = 2, WheelToward = 3, WheelAway = 4 };

class TrackballManipulator {
public:
    float zoomStep() const { return zoomStep_; }
    void setZoomStep(float step) { zoomStep_ = step; }
    NavigateMode mode() const { return mode_; }
    bool moved() const { return moved_; }
    Trackball& trackball() { return trackball_; }
    const Trackball& trackball() const { return trackball_; }

    // Mouse input in window pixels (y from the top). The camera and viewport are the
    // navigator's, passed in so that the manipulator holds no pointers into its owner.
    // False for an unknown kind, which changes nothing.
    bool press(ButtonKind kind, float x, float y, const Camera& camera, const Viewport& viewport);
    void release() { mode_ = NavigateMode::None; }
    void move(float x, float y, const Camera& camera, const Viewport& viewport);

    // Grabs the point under pixel (x, y) on the plane through the world origin facing the
    // viewer; the pan keeps it under the cursor.
    void panStart(float x, float y, const Camera& camera, const Viewport& viewport);
    // The focus-frame (dx, dy) that moves the view from pixel (x0, y0) to (x1, y1). False,
    // with zero outputs, when there is no usable grab or plane intersection.
    bool panDelta(float x0, float y0, float x1, float y1, const Camera& camera, const Viewport& viewport, float& dx,
                  float& dy) const;

    bool panGrabbed() const { return panGrabbed_; }
    const Vector3f& panGrabPoint() const { return panGrabPoint_; }
    const Vector3f& panNormal() const { return panNormal_; }

private:
    float zoomStep_ = 1.0f;
    NavigateMode mode_ = NavigateMode::None;
    Trackball trackball_{0.8f};
    float lastX_ = 0.0f;
    float lastY_ = 0.0f;
    bool moved_ = false;
    bool panGrabbed_ = false;
    Vector3f panGrabPoint_;
    Vector3f panNormal_;
};

}  // namespace kv
