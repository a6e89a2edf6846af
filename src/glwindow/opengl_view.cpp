// opengl_view.cpp - GL context ownership of the view, and the memory-DC machinery.
#include "glwindow/opengl_view.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

namespace kv {

COpenGLView::~COpenGLView() {
    // The destroy sequence deleted the context already; a view destroyed without it
    // (library unload of a view whose window thread failed) still frees it here.
    if (context_) platform::deleteContext(context_);
    context_ = nullptr;
}

bool COpenGLView::getDC() {
    dc_ = platform::getDC(window());
    return dc_ != nullptr;
}

bool COpenGLView::setPixelFormat() { return dc_ && platform::setPixelFormat(dc_); }

bool COpenGLView::createContext() {
    if (!dc_) return false;
    context_ = platform::createContext(dc_);
    return context_ != nullptr;
}

bool COpenGLView::makeCurrent() {
    if (!dc_ || !context_ || !platform::makeCurrent(dc_, context_)) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, memoryDC == 1 ? memoryTarget_.framebuffer() : 0);
    return true;
}

void COpenGLView::releaseCurrent() { platform::releaseCurrent(); }

bool COpenGLView::swapBuffers() { return dc_ && platform::swapBuffers(dc_); }

void COpenGLView::windowCreated() {
    CanvasView::windowCreated();
    GLint value = 512;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    glGetError();
    maxTextureSize = value > 0 ? value : 512;
}

void COpenGLView::deleteContext() {
    if (!context_) return;
    releaseMemoryDC();
    platform::deleteContext(context_);
    context_ = nullptr;
}

}  // namespace kv

namespace kv {

COpenGLView::BlitRect COpenGLView::memoryBlitRect() const {
    BlitRect r;
    int width = 0, height = 0;
    if (!platform::getClientSize(window(), &width, &height) || width < 1 || height < 1) return r;
    // Clamped into the client area, so no margin, however large, moves the frame outside
    // it or makes a side negative.
    r.left = std::clamp(canvasMargins.left, 0, width);
    r.top = std::clamp(canvasMargins.top, 0, height);
    r.right = std::clamp(width - std::clamp(canvasMargins.right, 0, width), r.left, width);
    r.bottom = std::clamp(height - std::clamp(canvasMargins.bottom, 0, height), r.top, height);
    r.width = r.right - r.left;
    r.height = r.bottom - r.top;
    return r;
}

int COpenGLView::frameSamples() const {
    constexpr int kDefaultSamples = 4;
    if (antialiasSamples != kAutomaticSamples) return antialiasSamples;
    return softwareRasterizer() ? 0 : kDefaultSamples;
}

bool COpenGLView::setupMemoryDC() {
    const BlitRect rect = memoryBlitRect();
    if (!platform::isWindow(window()) || rect.width < 1 || rect.height < 1 || !makeCurrent()) {
        releaseMemoryDC();
        return false;
    }
    // Multisampled where GL offers it, else single-sampled.
    const int samples = frameSamples();
    const bool made = (samples > 0 && memoryTarget_.create(rect.width, rect.height, samples)) ||
                      memoryTarget_.create(rect.width, rect.height);
    // The target and the canvas are both 32-bit true colour: there is no palette to build,
    // select or realise.
    blit_ = made ? rect : BlitRect{};
    blitSetting_ = antialiasSamples;
    releaseCurrent();
    return made;
}

void COpenGLView::releaseTarget(GLFramebufferTarget& target) {
    if (!target.exists()) return;
    if (makeCurrent()) {
        target.destroy();
        releaseCurrent();
    } else {
        target.abandon();  // the context went with the window
    }
}

void COpenGLView::releaseMemoryDC() {
    if (!memoryTarget_.exists()) return;
    releaseTarget(memoryTarget_);
    blit_ = BlitRect{};
}

bool COpenGLView::setMemoryDCMode(bool memory) {
    if (memory) {
        if (memoryDC == 1 && memoryTarget_.exists()) return true;
        if (!setupMemoryDC()) return false;
        memoryDC = 1;
        return true;
    }
    if (memoryDC != 1) return true;
    if (!windowHasGL_) return false;
    memoryDC = 0;
    releaseMemoryDC();
    canvasPixels_.clear();
    canvasPixels_.shrink_to_fit();
    canvasWidth_ = canvasHeight_ = 0;
    return true;
}

bool COpenGLView::copyToCanvas() {
    int width = 0, height = 0;
    if (!platform::getClientSize(window(), &width, &height) || width < 1 || height < 1) return false;
    const size_t stride = static_cast<size_t>(width) * 4;
    canvasPixels_.resize(stride * static_cast<size_t>(height));
    canvasWidth_ = width;
    canvasHeight_ = height;
    // The canvas background around the blit rectangle, in the byte order of the rows.
    const uint8_t background[4] = {static_cast<uint8_t>(backgroundColor >> 16), static_cast<uint8_t>(backgroundColor >> 8),
                                   static_cast<uint8_t>(backgroundColor), 255};
    auto fill = [&](int x0, int x1, int y) {
        uint8_t* p = canvasPixels_.data() + stride * static_cast<size_t>(y) + static_cast<size_t>(x0) * 4;
        for (int x = x0; x < x1; ++x, p += 4) std::memcpy(p, background, 4);
    };
    // The part of the target that fits the canvas (a resize may be on its way); nothing
    // without a target.
    const int left = std::clamp(blit_.left, 0, width), top = std::clamp(blit_.top, 0, height);
    const int right = std::clamp(blit_.left + memoryTarget_.width(), left, width);
    const int bottom = std::clamp(blit_.top + memoryTarget_.height(), top, height);
    for (int y = 0; y < height; ++y) {
        if (y < top || y >= bottom) {
            fill(0, width, y);
        } else {
            fill(0, left, y);
            fill(right, width, y);
        }
    }
    if (!memoryTarget_.exists()) return true;
    if (right - left == memoryTarget_.width() && bottom - top == memoryTarget_.height())
        return memoryTarget_.readInto(canvasPixels_.data() + stride * static_cast<size_t>(top) + static_cast<size_t>(left) * 4,
                                      static_cast<int>(stride));
    for (int y = top; y < bottom; ++y) fill(left, right, y);  // a target that no longer fits waits for the resize
    return false;
}

bool COpenGLView::presentCanvas() {
    if (canvasPixels_.empty()) return false;
    return platform::presentPixels(window(), canvasPixels_.data(), canvasWidth_, canvasHeight_, canvasWidth_ * 4);
}

bool COpenGLView::createOffscreenContext() {
    if (platform::activeBackend() != platform::Backend::X11) return false;
    if (context_) platform::deleteContext(context_);
    context_ = nullptr;
    dc_ = platform::getOffscreenDC(window());
    if (!dc_ || !platform::setPixelFormat(dc_)) return false;
    context_ = platform::createContext(dc_);
    if (!context_) return false;
    windowHasGL_ = false;
    return true;
}

}  // namespace kv
