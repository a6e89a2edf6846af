// opengl_view.h - the layer of the view that owns the GL context: pixel format, context
// creation, make current / release current, and its teardown.
#pragma once

#include <cstdint>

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
    uint32_t backgroundColor = 0xFFFFFF;

protected:
    platform::DeviceContext* dc_ = nullptr;
    platform::GLContext* context_ = nullptr;
};

}  // namespace kv
