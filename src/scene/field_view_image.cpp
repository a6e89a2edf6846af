// field_view_image.cpp - the image-save request: one frame rendered off-screen at the image
// size into a framebuffer object of the view's context (multisampled where GL offers it),
// then written as PNG or BMP.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "common/error.h"
#include "glwindow/gl_target.h"
#include "glwindow/image_file.h"
#include "scene/field_view.h"

namespace kv {

namespace {

constexpr int kMaxImageSide = 16384;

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
        // Multisampled and resolved before the read-back where GL offers it.
        GLFramebufferTarget target;
        const int samples = frameSamples();
        const bool made = (samples > 0 && target.create(width, height, samples)) ||
                          target.create(width, height);
        if (made) {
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

            // One buffer, read top-down as blue, green, red, 255 and turned into RGBA in
            // place: a 16384-pixel square is 1 GiB already.
            const size_t row = static_cast<size_t>(width) * 4;
            try {
                rgba.resize(row * static_cast<size_t>(height));
                rendered = target.readInto(rgba.data(), static_cast<int>(row));
                for (size_t k = 0; k < rgba.size(); k += 4) std::swap(rgba[k], rgba[k + 2]);
            } catch (const std::bad_alloc&) {
                target.destroy();
                releaseCurrent();
                setLastError("Image: cannot save %d x %d pixels: out of memory", width, height);
                return false;
            }
            target.destroy();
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
