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
