// opengl_view.h - the layer of the view that owns the GL context: pixel format, context
// creation, make current / release current, and its teardown; and the memory-DC mode, in
// which frames render into an off-screen target of the same context and reach the window
// through the view's 32-bit canvas.
#pragma once

#include <cstdint>
#include <vector>

#include "glwindow/gl_bitmap_text.h"
#include "glwindow/gl_target.h"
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
    // makeCurrent also binds the mode's framebuffer: the off-screen target in memory-DC
    // mode, the window's own otherwise.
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

    // 1 selects memory-DC painting; the 3D view clears it at construction. Only the window
    // thread changes it, under the state lock, and only once the off-screen target exists
    // (setMemoryDCMode). Image saves render off-screen into a framebuffer object of their own
    // in either mode.
    int memoryDC = 1;
    // What the host asked for with KvSetFullWindow: 1 memory-DC mode, 0 on-screen. Applied
    // by the window thread (at once when the window exists, else when it is made).
    int memoryDCWanted = 0;

    // ---- memory-DC mode ----
    // Margins of the view's canvas, in pixels: in memory-DC mode the frame fills the client
    // area inside them and the bands they leave show the background colour. None at first;
    // a change shows at the next paint. Negative values count as 0.
    struct CanvasMargins {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    CanvasMargins canvasMargins;
    // Where the off-screen frame sits in the canvas: the client area inside the canvas
    // margins (empty when the margins leave no room).
    struct BlitRect {
        int left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
        bool operator==(const BlitRect&) const = default;
    };
    BlitRect memoryBlitRect() const;
    // The rectangle the current target was made for (empty without one).
    const BlitRect& memoryTargetRect() const { return blit_; }
    // The anti-aliasing setting (antialiasSamples) the current target was made under: a
    // paint that finds another one makes the target again with the new sample count.
    int memoryTargetSetting() const { return blitSetting_; }
    // (Re)creates the off-screen target at the blit rectangle's size, making the context
    // current and releasing it. False, without a target, when there is no window, no
    // context, an empty blit rectangle or GL refuses.
    bool setupMemoryDC();
    // Deletes the target with the context made current; nothing to do without one.
    void releaseMemoryDC();
    // Enters memory-DC mode (the target is made first; false and no change when it cannot
    // be) or leaves it (false for a window without GL of its own, which cannot).
    bool setMemoryDCMode(bool memory);
    // With the context current after a frame rendered into the target: fills the canvas
    // around the blit rectangle with the background colour and reads the target into it.
    // Without a target (margins that leave no room) the whole canvas is background; no GL
    // is needed then.
    bool copyToCanvas();
    // Shows the canvas in the window (XPutImage on X11, the last frame headless).
    bool presentCanvas();
    const GLFramebufferTarget& memoryTarget() const { return memoryTarget_; }

    // The start fallback for a window whose own surface cannot get GL: a context on the
    // headless GL path, current on the calling thread. The view must then stay in
    // memory-DC mode. False where that GL fails too (and on the headless backend, whose
    // windows have no other GL to fall back to).
    bool createOffscreenContext();
    bool windowHasGL() const { return windowHasGL_; }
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
    // Samples of each pixel of the frames (0: no anti-aliasing), lowered to what GL offers;
    // kAutomaticSamples until the host chooses: 4, except on a software rasteriser, where
    // multisampling costs several times the frame (window frames and saved images alike), so
    // there the host asks for it.
    static constexpr int kAutomaticSamples = -1;
    int antialiasSamples = kAutomaticSamples;
    // The samples of a window frame or a saved image, with the context current.
    int frameSamples() const;
    // Deletes an off-screen target of this view's context with the context made current, or
    // forgets its names when the context went with the window.
    void releaseTarget(GLFramebufferTarget& target);

    // The GL bitmap font of the labels that stand at points of the scene.
    GLBitmapFont bitmapFont;

protected:
    platform::DeviceContext* dc_ = nullptr;
    platform::GLContext* context_ = nullptr;

private:
    GLFramebufferTarget memoryTarget_;
    BlitRect blit_;
    int blitSetting_ = kAutomaticSamples;
    // The canvas the memory-DC frames are composed into: client-sized rows of blue, green,
    // red, unused bytes.
    std::vector<uint8_t> canvasPixels_;
    int canvasWidth_ = 0, canvasHeight_ = 0;
    bool windowHasGL_ = true;
};

}  // namespace kv
