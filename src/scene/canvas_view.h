// canvas_view.h - root of the view chain: the window, the client size and the redraw flags.
#pragma once

#include <atomic>

#include "platform/platform.h"

namespace kv {

class CanvasView {
public:
    CanvasView() = default;
    virtual ~CanvasView() = default;
    CanvasView(const CanvasView&) = delete;
    CanvasView& operator=(const CanvasView&) = delete;

    // Slot 0: called on the window thread once the window and its GL context exist.
    virtual void windowCreated() {}

    platform::WindowHandle window() const { return window_.load(std::memory_order_acquire); }
    void setWindow(platform::WindowHandle w) { window_.store(w, std::memory_order_release); }

    // Client size as the last WM_SIZE gave it; sizeChanged forces a rebuild on the next
    // memory-DC paint.
    void updateSize(int w, int h) {
        if (w == 0 || h == 0) return;
        if (w != clientWidth || h != clientHeight) {
            clientWidth = w;
            clientHeight = h;
            sizeChanged = 1;
        }
        if (clientWidth == lastPaintedWidth && clientHeight == lastPaintedHeight) sizeChanged = 0;
    }

    int clientWidth = 0, clientHeight = 0;
    int lastPaintedWidth = 0, lastPaintedHeight = 0;
    int sizeChanged = 0;
    int redrawPending = 0, paintPending = 0;

private:
    // Written by the window thread, read by host threads outside the state lock (the
    // show path of KvShowWindow), hence atomic.
    std::atomic<platform::WindowHandle> window_{platform::kNoWindow};
};

}  // namespace kv
