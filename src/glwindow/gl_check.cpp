// gl_check.cpp - the record behind the labelled GL error check points.
#include "glwindow/gl_check.h"

namespace kv {

namespace {
thread_local const char* g_label = "";
thread_local unsigned g_code = 0;
}  // namespace

#ifndef NDEBUG
void recordGLError(const char* label, GLenum error) {
    g_label = label;
    g_code = error;
}
#endif

const char* lastGLErrorLabel() { return g_label; }
unsigned lastGLErrorCode() { return g_code; }

}  // namespace kv
