// gl_test_context.cpp - surfaceless EGL pbuffer context for GL tests.
#include "support/gl_test_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstring>

namespace kvtest {

// Each handle is stored in its member as soon as it exists, so the destructor frees exactly what
// was made before a later step failed. On any failure error_ names the step and ok_ stays false.
GLTestContext::GLTestContext(int width, int height) : width_(width), height_(height) {
    // The surfaceless platform is reached through an extension entry point that is looked up at
    // run time; it is null when the EGL library does not offer it.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error_ = "EGL: no eglGetPlatformDisplayEXT";
        return;
    }
    EGLDisplay dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr)) {
        error_ = "EGL: cannot initialise the surfaceless display";
        return;
    }
    // Stored only after eglInitialize succeeds, so the destructor's display_ check also covers
    // every later member.
    display_ = dpy;
    // Binding is per thread and must come before eglCreateContext, which creates a context for the
    // bound API.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error_ = "EGL: no desktop OpenGL";
        return;
    }
    const EGLint attribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                              EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                              EGL_DEPTH_SIZE, 24, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    // Only one config is asked for. A call can succeed with count 0 when nothing matches, so count
    // is checked as well.
    if (!eglChooseConfig(dpy, attribs, &config, 1, &count) || count < 1) {
        error_ = "EGL: no pbuffer config";
        return;
    }
    // The pbuffer has the same width x height that readPixels later reads back.
    const EGLint pbuffer[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(dpy, config, pbuffer);
    if (surface == EGL_NO_SURFACE) {
        error_ = "EGL: cannot create pbuffer";
        return;
    }
    surface_ = surface;
    EGLContext context = eglCreateContext(dpy, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) {
        error_ = "EGL: cannot create context";
        return;
    }
    context_ = context;
    // Binds the context to the constructing thread; a test on another thread must call makeCurrent
    // itself.
    ok_ = makeCurrent();
    if (!ok_) error_ = "EGL: cannot make the context current";
}

GLTestContext::~GLTestContext() {
    if (!display_) return;
    // Unbinds the context and surface first so that neither is still current when it is destroyed.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_) eglDestroyContext(display_, context_);
    if (surface_) eglDestroySurface(display_, surface_);
    // The display stays initialised: other contexts of the process may share it.
}

bool GLTestContext::makeCurrent() {
    return display_ && eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
}

void GLTestContext::release() {
    if (display_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// Reads from whatever context is current on the calling thread. glFinish waits for pending
// drawing, and pack alignment 1 packs rows with no padding. GL returns the bottom row first, so
// row y of the result is row height-1-y of the read; with height 64, row 0 comes from row 63.
std::vector<uint8_t> GLTestContext::readPixels() const {
    std::vector<uint8_t> bottomUp(static_cast<size_t>(width_) * height_ * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    const size_t row = static_cast<size_t>(width_) * 4;
    for (int y = 0; y < height_; ++y)
        std::memcpy(topDown.data() + row * y, bottomUp.data() + row * (height_ - 1 - y), row);
    return topDown;
}

}  // namespace kvtest
