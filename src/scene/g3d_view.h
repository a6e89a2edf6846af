// g3d_view.h - the 3D view base: data-to-scene mapping, scene box, projection, GL state,
// the frame, and the navigation by mouse and by the host.
#pragma once

#include <chrono>

#include "glwindow/gl_target.h"
#include "glwindow/opengl_view.h"
#include "navigation/gl_rotate.h"
#include "navigation/view_navigator.h"
#include "scene/gdrawable.h"
#include "scene/surface_mesher.h"

namespace kv {

class G3DView : public COpenGLView {
public:
    G3DView();
    ~G3DView() override = default;

    // Slot 0 step of this class: the texture size query of the GL layer.
    void windowCreated() override;
    // Slot 2: the angles go to the rotation record and to the navigator's orientation.
    virtual void SetRotation(double bank, double heading, double attitude);
    // Slot 7: one frame on the window, with the state lock held.
    virtual void redrawNow();
    // Deletes the multisampled frame target, with the context current when it still exists.
    void releaseFrameTarget();
    // Marks the scene for redraw and posts WM_PAINT when the window exists.
    void redrawRequest();
    // Slot 3, the paint of memory-DC mode (the field view's).
    virtual void memoryDCPaint() {}
    // WM_SIZE in memory-DC mode, after the view resize: the target follows the new blit
    // rectangle and a repaint is asked for.
    void memoryDCResize();
    // Applies memoryDCWanted (KvSetFullWindow) on the window thread and repaints in the
    // mode the view is in afterwards.
    void applyWindowMode();

    // Window messages, on the window thread with the state lock held.
    virtual void viewResize(int sizeType, int width, int height);
    void leftButtonDown(int flags, int x, int y);
    void leftButtonUp(int flags, int x, int y);
    void mouseMove(int flags, int x, int y);
    void wheel(int delta, int x, int y);

    // Data units to scene units: x and y scaled from the box minimum; z stretched about the
    // box's middle height, then scaled with the x scale (the Z stretch is the only vertical
    // exaggeration). The middle sits where the automatic stretch puts it, so under that
    // stretch the box starts at scene z 0 and every grid, whatever its magnitude or its
    // height over width, lands in the same small scene box: floats keep their precision and
    // the camera, the pan and the light see the same scene for a grid and its rescaled copy.
    double mapX(double x) const { return (x - boxXMin) * xScale; }
    double mapY(double y) const { return (y - boxYMin) * yScale; }
    double mapZ(double z) const { return ((z - volCz) * zStretch + zPivotHeight()) * xScale; }
    // The same as vertex coordinates: held inside the float range as the mesh's are, so the
    // box, the light and the contour lines stay finite under any stretch a host sets.
    float sceneX(double x) const { return SceneMapping::toScene(mapX(x)); }
    float sceneY(double y) const { return SceneMapping::toScene(mapY(y)); }
    float sceneZ(double z) const { return SceneMapping::toScene(mapZ(z)); }
    // Height of the stretch's pivot over the box bottom, in stretched data units.
    double zPivotHeight() const { return (volCz - boxZMin) * zPivotStretch; }

    void setSceneBox(double xMin, double xMax, double yMin, double yMax, double zMin, double zMax);
    // Half the longer horizontal side over the height, rounded to a nice number above 1.
    void automaticZStretch();
    // View volume around the box, fitted to the drawing size; loads a projection and
    // viewport with the context current (replaced by the camera at every frame).
    void setupProjection();
    void initialGLState();
    void perFrameGLState();

    // ---- navigation operations behind the exports ----
    void translateBy(int x0, int y0, int x1, int y1);
    // Fits the camera to the scene box again and records the zoom references.
    void initialPosition(int mode);
    // Moves the camera back (or widens the parallel view) until the whole scene box shows at
    // the current rotation with the window's aspect; false when it cannot.
    bool frameWholeBox();
    void applyZoom(double z);
    void setZoom(double z);
    double getZoom() const;
    void setZoomFactor(double f);
    void setPerspective(int flag);
    int getPerspective() const { return navigator.camera().perspective; }
    void setPerspectiveAngle(double value);
    void getTranslation(double* tx, double* ty);
    void setTranslation(double tx, double ty);
    // The angles of the last paint or the last SetRotation.
    void getRotation(double* x, double* y, double* z) const { rotate.get(*x, *y, *z); }
    // Reads the navigator's orientation into the rotation record.
    void syncAngles();

    ViewNavigator navigator;
    CGLRotate rotate;
    GDrawables drawables;
    int dragging = 0;
    // The view is moving: the left button is down, or the wheel turned in the last 100 ms.
    bool moving() const;
    // How long after its last step a turning wheel still counts as moving.
    std::chrono::milliseconds wheelSettle{100};
    double initialDistance = 1.0;
    double zoomReference = 0.0;
    double initialZoomValue = 0.0;
    double zoomFactor = 1.0;
    platform::CursorHandle customDragCursor = 0;
    platform::CursorHandle customShiftDragCursor = 0;
    int boxShown = 1;
    double basePictureOffset = 0.0;

protected:
    // One frame with the context current: GL state, camera, headlight, scene, overlays.
    void frame();
    // The scene inside the frame: the layers, then the overlays (slot 4).
    virtual void drawScene() {}
    virtual void drawOverlays() {}
    // Slots 5 and 6: after a rotating move, after a zooming move or a wheel step.
    virtual void afterRotateMove() {}
    virtual void afterZoomMove() {}

    bool setupLight(const char* normalizeLabel);

    // With the context current: one frame rendered multisampled and resolved into the bound
    // window framebuffer. False, with nothing drawn, when anti-aliasing is off or GL offers
    // no multisampled target of the client size.
    bool frameMultisampled();

    int glStatePending_ = 1;
    std::chrono::steady_clock::time_point lastWheel_{};
    // The multisampled target of the window's frames, remade for a new size or sample count.
    GLFramebufferTarget sampledFrame_;
    int sampledFrameWanted_ = 0;  // the count it was made for
    bool sampledFrameRefused_ = false;
    // The automatic Z stretch of the current box; places the stretch's pivot (mapZ).
    double zPivotStretch = 1.0;
};

}  // namespace kv
