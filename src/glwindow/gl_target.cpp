// gl_target.cpp - the off-screen GL target of memory-DC frames.
#include "glwindow/gl_target.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

#include "common/error.h"
#include "platform/platform.h"

namespace kv {

namespace {

// A colour or depth renderbuffer of the bound framebuffer.
GLuint attachRenderbuffer(GLenum attachment, GLenum format, int width, int height, int samples) {
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    // A count above 0 makes multisampled storage. The single-sampled branch serves plain targets
    // and the resolve buffer that multisampled targets read through.
    if (samples > 0)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    // The renderbuffer binding goes back to 0 before the attach, so nothing is left bound to the
    // renderbuffer point. The attach goes to whatever framebuffer is bound to GL_FRAMEBUFFER at
    // the call, which is why create binds its framebuffer first.
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, name);
    return name;
}

}  // namespace

// Returns true when GL_RENDERER contains one of the listed software renderer names as a substring.
// A null string, which glGetString gives without a current context, counts as no software
// rasterizer.
bool softwareRasterizer() {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer) return false;
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(renderer, name)) return true;
    return false;
}

bool GLFramebufferTarget::create(int width, int height, int samples) {
    // Any earlier target goes first, so on every path a failed create leaves no target behind.
    destroy();
    GLint maxSide = 0, maxSamples = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSide);
    // Each side must lie in 1..GL_MAX_RENDERBUFFER_SIZE. With a limit of 16384, a request of 20000
    // x 100 is refused before any GL name is made.
    if (width < 1 || height < 1 || width > maxSide || height > maxSide) {
        setLastError("GL: cannot make an off-screen target of %d x %d pixels: each side must be 1 to %d", width,
                     height, static_cast<int>(maxSide));
        return false;
    }
    if (samples > 0) {
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // The request is capped at GL_MAX_SAMPLES: asking for 8 with a limit of 4 gives 4. A count
        // of 0 or less skips the query and makes a single-sampled target.
        samples = std::min(samples, static_cast<int>(maxSamples));
    }
    // Drains errors left by earlier calls, so the glGetError after the build reports only failures
    // of this creation.
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // RGB only: the frame's clear alpha must not reach the canvas as transparency.
    color_ = attachRenderbuffer(GL_COLOR_ATTACHMENT0, GL_RGB8, width, height, samples);
    depth_ = attachRenderbuffer(GL_DEPTH_ATTACHMENT, GL_DEPTH_COMPONENT24, width, height, samples);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // A multisampled framebuffer cannot be read by glReadPixels, so a second single-sampled
    // framebuffer is built for readInto to resolve into.
    if (complete && samples > 0) {
        glGenFramebuffers(1, &resolveFramebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer_);
        resolveColor_ = attachRenderbuffer(GL_COLOR_ATTACHMENT0, GL_RGB8, width, height, 0);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Rebinds the multisampled framebuffer, so that frames keep drawing into it and not into
        // the resolve buffer.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    }
    const GLenum error = glGetError();
    // The sizes are stored before the failure test. On failure, destroy (through abandon) sets
    // them back to 0.
    width_ = width;
    height_ = height;
    samples_ = samples > 0 ? samples : 0;
    if (!complete || error != GL_NO_ERROR) {
        destroy();
        setLastError("GL: cannot make an off-screen target of %d x %d pixels: the framebuffer is incomplete", width,
                     height);
        return false;
    }
    return true;
}

void GLFramebufferTarget::destroy() {
    // Unbinds first, so no framebuffer name that is about to be deleted stays bound.
    if (framebuffer_ || resolveFramebuffer_) glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const GLuint renderbuffers[] = {color_, depth_, resolveColor_};
    const GLuint framebuffers[] = {framebuffer_, resolveFramebuffer_};
    for (GLuint name : renderbuffers)
        if (name) glDeleteRenderbuffers(1, &name);
    for (GLuint name : framebuffers)
        if (name) glDeleteFramebuffers(1, &name);
    // Clears the names and the sizes once they are deleted, so exists() turns false.
    abandon();
}

void GLFramebufferTarget::abandon() {
    framebuffer_ = color_ = depth_ = resolveFramebuffer_ = resolveColor_ = 0;
    width_ = height_ = samples_ = 0;
    readBack_.clear();
    // Also returns the read-back buffer's memory, which can hold a whole frame.
    readBack_.shrink_to_fit();
}

bool GLFramebufferTarget::resolveInto(uint32_t target) {
    if (!framebuffer_) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    // Copies the whole picture at the same size. When the target is multisampled, the blit
    // resolves the samples into the single-sampled target.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    return glGetError() == GL_NO_ERROR;
}

bool GLFramebufferTarget::readInto(uint8_t* rows, int stride) {
    // The stride must hold a full row of 4-byte pixels: a width of 100 needs at least 400 bytes.
    if (!framebuffer_ || !rows || stride < width_ * 4) return false;
    GLuint source = framebuffer_;
    // Multisampled targets are resolved into the resolve framebuffer first, and the pixels are
    // then read from there.
    if (resolveFramebuffer_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = resolveFramebuffer_;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    // GL returns rows tightly packed and bottom row first, so one row is width * 4 bytes.
    const size_t row = static_cast<size_t>(width_) * 4;
    readBack_.resize(row * static_cast<size_t>(height_));
    platform::readFramebufferPixels(width_, height_, GL_BGRA, readBack_.data());
    // Rebinds the drawing framebuffer, so the next frame draws into the target again.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Turns the rows over: output row y comes from GL row height-1-y. With a height of 3, output
    // row 0 is GL row 2.
    for (int y = 0; y < height_; ++y)
        std::memcpy(rows + static_cast<size_t>(y) * static_cast<size_t>(stride),
                    readBack_.data() + row * static_cast<size_t>(height_ - 1 - y), row);
    // Reports any GL error raised by the binds, the blit or the read.
    return glGetError() == GL_NO_ERROR;
}

}  // namespace kv
