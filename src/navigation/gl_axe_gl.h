// gl_axe_gl.h - the frame's entry to the axis drawer: ticks and labels of all three axes with
// GL, the view's outline font and its context current.
#pragma once

namespace kv {

class GGLAxe;
struct AxeBox;

// Draws nothing when the drawer has no font; GL attributes are restored afterwards.
void drawBoxTicksGL(GGLAxe& axe, const AxeBox& box, double textScale);

}  // namespace kv
