// view_navigator.h - ViewNavigator, the 3D view's viewpoint: camera, main viewport, trackball
// manipulator, zoom steps and the fit of the camera to a box. Pure arithmetic except for
// beginFrameGL / endFrameGL, which live in view_navigator_gl.cpp.
#pragma once

#include <cstdint>

#include "navigation/camera.h"
#include "navigation/matrix_base.h"
#include "navigation/trackball.h"
#include "navigation/vector_base.h"

namespace kv {

class ViewNavigator {
public:
    ViewNavigator() = default;

    Camera& camera() { return camera_; }
    const Camera& camera() const { return camera_; }
    TrackballManipulator& manipulator() { return manipulator_; }
    const TrackballManipulator& manipulator() const { return manipulator_; }
    Trackball& trackball() { return manipulator_.trackball(); }
    const Trackball& trackball() const { return manipulator_.trackball(); }
    NavigateMode mode() const { return manipulator_.mode(); }

    const Viewport& mainViewport() const { return viewport_; }
    void setMainViewport(const Viewport& viewport) { viewport_ = viewport; }
    // A new client size: right = w, top = h; left and bottom keep their values.
    void resize(int w, int h) {
        viewport_.right = w;
        viewport_.top = h;
    }

    // ---- mouse, window pixels with y from the top, each coordinate read as a signed 16-bit
    // value as the window messages pack them ----
    // Kinds 0 rotate, 1 pan, 2 zoom, 3 wheel step toward, 4 wheel step away. False for any
    // other kind, which changes nothing.
    bool press(int kind, int x, int y);
    // Ends any drag (whatever kind is given: the view always releases with 0).
    void release(int kind, int x, int y);
    // Handed to the manipulator only while a drag button is down.
    void move(int x, int y);
    // Bit k set while a drag of kind k (0..2) is under way. Wheel steps are complete at their
    // press and set no bit.
    uint32_t buttonMask() const { return buttonMask_; }
    int16_t lastMouseX() const { return lastX_; }
    int16_t lastMouseY() const { return lastY_; }

    // A whole pan from pixel (x0, y0) to (x1, y1), as a drag would do it.
    void pan(int x0, int y0, int x1, int y1);
    // Moves the focus by (dx, dy) along its own axes.
    void translate(float dx, float dy) { trackball().translate(dx, dy); }

    // ---- orientation and position of the focus frame ----
    void setRotation(double bank, double heading, double attitude) { trackball().setRotation(bank, heading, attitude); }
    // Also caches the focus translation (cachedTranslation).
    void getRotation(double& bank, double& heading, double& attitude) {
        trackball().getRotation(bank, heading, attitude);
    }
    void setTranslation(double x, double y, double z) { trackball().setTranslation(x, y, z); }
    const Vector3d& cachedTranslation() const { return trackball().cachedTranslation(); }
    // The focus translation of the last fit: the centre of the fitted box.
    const Vector3d& homeTranslation() const { return homeTranslation_; }

    // ---- distance and zoom ----
    float distance() const { return trackball().distance(); }
    void setDistance(float d) { trackball().setDistance(d); }
    // 10 - distance, and its inverse.
    float zoomValue() const { return 10.0f - distance(); }
    void setZoomValue(float value) { setDistance(10.0f - value); }
    // The distance one wheel step or a unit zoom drag moves the camera.
    float zoomStep() const { return manipulator_.zoomStep(); }
    void setZoomStep(float step) { manipulator_.setZoomStep(step); }
    double zoomFactor() const { return zoomFactor_; }
    double baseZoomStep() const { return baseZoomStep_; }
    // Stores the factor and makes the zoom step base step x factor.
    void setZoomFactor(double factor);

    // Places the camera to show the box from one side: 1 below (-z), 2 front (-y),
    // 3 back (+y), 4 left (-x), 5 right (+x), anything else above (+z). Also sets the zoom
    // step, near and far planes and orthographic height for the box's size and records the
    // home translation. A box of extent under 1e-6 is taken as the cube -1..1. False, with
    // nothing changed, for a box with a non-finite corner; also false when the camera could
    // not be aimed (the rest of the fit is still done).
    bool fit(const Vector3f& boxMin, const Vector3f& boxMax, int direction);
    // Moves the camera along its line of sight (perspective) or sets the visible height
    // (parallel) so that every corner of the box shows at the current orientation in the
    // viewport, within `fill` of its half-width and half-height; the orientation and the
    // focus stay. False, with nothing changed, for a box or viewport that gives no fit.
    bool frameBox(const Vector3f& boxMin, const Vector3f& boxMax, float fill);

    // ---- frame ----
    MatrixBase cameraMatrix() const { return trackball().cameraMatrix(); }
    MatrixBase viewMatrix() const { return trackball().viewMatrix(); }
    struct FrameSetup {
        int x = 0, y = 0, width = 0, height = 0;  // glViewport arguments
        MatrixBase matrix;                         // view . projection, for GL_PROJECTION
    };
    FrameSetup frameSetup() const;
    // Sets the viewport, loads frameSetup().matrix into GL_PROJECTION, then pushes an identity
    // model transform (GL_MODELVIEW is the current matrix mode afterwards). endFrameGL pops it.
    void beginFrameGL() const;
    void endFrameGL() const;

private:
    Camera camera_;
    TrackballManipulator manipulator_;
    Viewport viewport_;
    int16_t lastX_ = 0;
    int16_t lastY_ = 0;
    uint32_t buttonMask_ = 0;
    Vector3d homeTranslation_;
    double zoomFactor_ = 1.0;
    double baseZoomStep_ = 1.0;
};

}  // namespace kv
