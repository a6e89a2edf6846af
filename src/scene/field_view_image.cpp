// field_view_image.cpp - the image-save request: one frame rendered off-screen at the image
// size into a framebuffer object of the view's context, then written as PNG or BMP.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "common/error.h"
#include "glwindow/image_file.h"
#include "scene/field_view.h"

namespace kv {

namespace {

constexpr int kMaxImageSide = 16384;

// A colour and depth target of the given size, bound while it lives.
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height) {
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &color_);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, color_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~OffscreenTarget() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(1, &depth_);
        glDeleteRenderbuffers(1, &color_);
        glDeleteFramebuffers(1, &fbo_);
    }
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;
    bool complete() const { return complete_; }

private:
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    bool complete_ = false;
};

}  // namespace

void OpenGL3DOdivaView::saveWaitedImageMessage() {
    std::shared_ptr<ImageSaveTicket> ticket = waitedSaves.take();
    if (!ticket) return;
    clearLastError();
    bool written = false;
    try {
        written = saveImage(ticket->path().c_str(), imageWidth, imageHeight);
    } catch (const std::bad_alloc&) {
        releaseCurrent();
        setLastError("Image: cannot save %d x %d pixels: out of memory", imageWidth, imageHeight);
    }
    ticket->finish(written, written ? "" : lastError());
}

int OpenGL3DOdivaView::largestImageSide() {
    GLint maxSide = kMaxImageSide;
    if (makeCurrent()) {
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSide);
        glGetError();
        releaseCurrent();
    }
    return std::clamp(static_cast<int>(maxSide), 1, kMaxImageSide);
}

bool OpenGL3DOdivaView::saveImage(const char* path, int width, int height) {
    if (!path || !path[0]) {
        setLastError("Image: no file path was given");
        return false;
    }
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) {
        setLastError("Image: cannot save %d x %d pixels: each side must be 1 to %d", width, height, kMaxImageSide);
        return false;
    }
    if (!makeCurrent()) {
        setLastError("Image: the view has no GL context");
        return false;
    }
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSide);
    std::vector<uint8_t> rgba;
    bool rendered = false;
    if (width <= maxSide && height <= maxSide) {
        OffscreenTarget target(width, height);
        if (target.complete()) {
            // The camera is fitted to the image for this one frame.
            const int savedWidth = clientWidth, savedHeight = clientHeight;
            const Viewport savedViewport = navigator.mainViewport();
            clientWidth = width;
            clientHeight = height;
            navigator.resize(width, height);
            savingImage_ = true;  // an image always shows the full surface
            frame();
            savingImage_ = false;
            clientWidth = savedWidth;
            clientHeight = savedHeight;
            navigator.setMainViewport(savedViewport);

            // One buffer, turned top-down in place: a 16384-pixel square is 1 GiB already.
            const size_t row = static_cast<size_t>(width) * 4;
            try {
                rgba.resize(row * static_cast<size_t>(height));
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
                std::vector<uint8_t> swap(row);
                for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
                    uint8_t* a = rgba.data() + row * static_cast<size_t>(top);
                    uint8_t* b = rgba.data() + row * static_cast<size_t>(bottom);
                    std::memcpy(swap.data(), a, row);
                    std::memcpy(a, b, row);
                    std::memcpy(b, swap.data(), row);
                }
                rendered = glGetError() == GL_NO_ERROR;
            } catch (const std::bad_alloc&) {
                releaseCurrent();
                setLastError("Image: cannot save %d x %d pixels: out of memory", width, height);
                return false;
            }
        }
    }
    releaseCurrent();
    if (!rendered) {
        setLastError("Image: cannot render %d x %d pixels off-screen", width, height);
        return false;
    }
    return writeImageFile(path, rgba.data(), width, height);
}

}  // namespace kv
