// view_navigator_gl.cpp - hands the navigator's viewport and matrices to OpenGL.
// One of the few navigation files that include a GL header (with gl_font.cpp, gl_axe_gl.cpp).
#include <GL/gl.h>

#include "navigation/view_navigator.h"

namespace kv {

// State set: viewport; GL_PROJECTION = view . projection; GL_MODELVIEW gets a pushed
// identity, and stays the current matrix mode for the scene.
void ViewNavigator::beginFrameGL() const {
    const FrameSetup frame = frameSetup();
    glViewport(frame.x, frame.y, frame.width, frame.height);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(frame.matrix.data());
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void ViewNavigator::endFrameGL() const {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

}  // namespace kv
