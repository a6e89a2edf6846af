// opengl_view.cpp - GL context ownership of the view.
#include "glwindow/opengl_view.h"

#include <GL/gl.h>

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

bool COpenGLView::makeCurrent() { return dc_ && context_ && platform::makeCurrent(dc_, context_); }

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
    platform::deleteContext(context_);
    context_ = nullptr;
}

}  // namespace kv
