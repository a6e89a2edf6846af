// opengl_view.h - the layer of the view that owns the GL context: pixel format, context
// creation, make current / release current, and its teardown.
#pragma once

#include <cstdint>

#include "glwindow/gl_bitmap_text.h"
#include "scene/canvas_view.h"

namespace kv {

class COpenGLView : public CanvasView {
public:
    COpenGLView() = default;
    ~COpenGLView() override;

    // Window start steps; each maps to a window status when it fails.
    bool getDC();             // -2
    bool setPixelFormat();    // -3
    bool createContext();     // -4; leaves the context current on the calling thread

    // Every piece of GL work is wrapped in these two; the caller holds the state lock.
    bool makeCurrent();
    void releaseCurrent();
    bool swapBuffers();
    bool hasContext() const { return context_ != nullptr; }

    // Base window-created step: asks GL for its largest texture size (512 when GL says
    // nothing). Expects the context to be current.
    void windowCreated() override;

    // Last step of the GL teardown: the view's GL objects go with the context current,
    // then the context itself. A view whose window never got a context skips it.
    virtual void deleteContext();

    // 1 selects memory-DC painting; the 3D view clears it at construction and nothing sets
    // it again: frames go to the window surface, and image saves render off-screen into a
    // framebuffer object of the same context.
    int memoryDC = 1;
    int maxTextureSize = 1024;

    // Scene state: the data extent, the view volume around it, the data-to-scene scales,
    // the lights and the projection settings.
    double boxXMin = -1, boxXMax = 1, boxYMin = -1, boxYMax = 1, boxZMin = -1, boxZMax = 1;
    double boxZMin2 = -1, boxZMax2 = 1;
    double volX0 = 0, volX1 = 0, volY0 = 0, volY1 = 0, volZ0 = 0, volZ1 = 0;
    double volCx = 0, volCy = 0, volCz = 0;
    double xRange = 2, yRange = 2, zRange = 1;
    double yxRatio = 1, xyRatio = 1;
    int perspective = 0;
    double perspectiveAngleMin = 10.0, perspectiveAngleMax = 75.0;
    int lighting = 1;
    double ambient[4] = {0.4, 0.4, 0.4, 1.0};
    double diffuse[4] = {0.5, 0.5, 0.5, 1.0};
    double specular[4] = {0.0, 0.0, 0.0, 1.0};
    float lightPosition[4] = {0, 0, 0, 1};
    float boxCorner[4] = {0, 0, 0, 1};
    int lightAtBoxCorner = 1;
    uint32_t backgroundColor = 0xFFFFFF;
    double xScale = 1, yScale = 1, zStretch = 1, baseScale = 1;
    double zoom = 1.0;
    int sceneDirty = 1;
    int polygonFill = 1;
    double yStretch = 1.0;
    double perspectiveAngle = 0.8;

    // The GL bitmap font of the labels that stand at points of the scene.
    GLBitmapFont bitmapFont;

protected:
    platform::DeviceContext* dc_ = nullptr;
    platform::GLContext* context_ = nullptr;
};

}  // namespace kv
