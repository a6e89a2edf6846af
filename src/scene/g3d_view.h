// g3d_view.h - the 3D view base: GL state, projection, frame, mouse navigation.
#pragma once

#include "glwindow/opengl_view.h"

namespace kv {

class G3DView : public COpenGLView {
public:
    G3DView();

    ~G3DView() override = default;

    void windowCreated() override;
    // Slot 7: one frame on the window, on the window thread with the state lock held.
    virtual void redrawNow();
    // Marks the scene for redraw and posts WM_PAINT when the window exists.
    void redrawRequest();

    // Window messages, on the window thread with the state lock held.
    virtual void viewResize(int sizeType, int width, int height);
    virtual void leftButtonDown(int flags, int x, int y);
    virtual void leftButtonUp(int flags, int x, int y);
    virtual void mouseMove(int flags, int x, int y);
    virtual void wheel(int delta, int x, int y);

    // Data units to scene units: x and y scaled from the box minimum; z stretched about the
    // view volume's centre, then scaled with the x scale (the Z stretch is the only
    // vertical exaggeration).
    double mapX(double x) const { return (x - boxXMin) * xScale; }
    double mapY(double y) const { return (y - boxYMin) * yScale; }
    double mapZ(double z) const { return (volCz + (z - volCz) * zStretch - boxZMin) * xScale; }

    void setSceneBox(double xMin, double xMax, double yMin, double yMax, double zMin, double zMax);
    // Half the longer horizontal side over the height, rounded to a nice number above 1.
    void automaticZStretch();
    // View volume around the box, fitted to the drawing size; loads a projection and
    // viewport with the context current (replaced by the camera at every frame).
    void setupProjection();
    void initialGLState();
    void perFrameGLState();

    // State of the view base.
    int dragging = 0;
    double initialDistance = 1.0;
    double zoomReference = 0.0;
    double initialZoomValue = 0.0;
    platform::CursorHandle customDragCursor = 0;
    platform::CursorHandle customShiftDragCursor = 0;
    int boxShown = 1;
    double basePictureOffset = 0.0;

protected:
    // One frame with the context current: clear to the background colour, then the scene.
    virtual void frame();

    int glStatePending_ = 1;
};

}  // namespace kv
