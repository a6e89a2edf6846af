// gl_axe_gl.cpp - draws the axis drawer's tick lines and labels with GL: lines as GL_LINES,
// labels in the view's outline font.
#include <GL/gl.h>

#include "navigation/gl_axe.h"
#include "navigation/gl_axe_gl.h"

namespace kv {

namespace {

void setColor(int color) {
    glColor3d((color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, ((color >> 16) & 0xFF) / 255.0);
}

class GLAxeOutput final : public AxeOutput {
public:
    explicit GLAxeOutput(CGLFont& font) : font_(font) {}

    void tickLine(const double from[3], const double to[3], int color) override {
        setColor(color);
        glBegin(GL_LINES);
        glVertex3dv(from);
        glVertex3dv(to);
        glEnd();
    }

    void label(const double at[3], const double rotation[3], const char* text, int color) override {
        setColor(color);
        font_.setRotation(rotation[0], rotation[1], rotation[2]);
        font_.draw(at[0], at[1], at[2], text);
    }

private:
    CGLFont& font_;
};

}  // namespace

// State set, inside a push of every attribute: filled polygons, no texturing, and GL_NORMALIZE, since the
// labels are lit glyphs scaled far below one unit and their normals would scale with them.
// Colour, lighting and depth testing stay as the frame left them.
void drawBoxTicksGL(GGLAxe& axe, const AxeBox& box, double textScale) {
    if (!axe.font) return;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_NORMALIZE);
    glDisable(GL_TEXTURE_2D);
    GLAxeOutput out(*axe.font);
    axe.drawAll(box, textScale, out);
    glPopAttrib();
}

}  // namespace kv
