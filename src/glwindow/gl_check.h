// gl_check.h - labelled GL error check points. The error flag is read and cleared; debug
// builds remember the label of the last failing point, release builds only clear the flag.
// Nothing stops on a GL error.
#pragma once

#include <GL/gl.h>

namespace kv {

#ifndef NDEBUG
void recordGLError(const char* label, GLenum error);
#define KV_GL_CHECK(label)                                 \
    do {                                                   \
        const GLenum kvGlError = glGetError();             \
        if (kvGlError != GL_NO_ERROR) ::kv::recordGLError(label, kvGlError); \
    } while (0)
#else
#define KV_GL_CHECK(label) ((void)(label), (void)glGetError())
#endif

// The label and code of the last failing check point on this thread ("" / 0 when none).
const char* lastGLErrorLabel();
unsigned lastGLErrorCode();

}  // namespace kv
