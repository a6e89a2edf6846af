// field_view_axes.cpp - the axes overlays of the field view: the lettered 3D axes cross and
// the ticked, labelled box.
#include <GL/gl.h>

#include "navigation/gl_axe_gl.h"
#include "scene/field_view.h"

namespace kv {

AxeBox OpenGL3DOdivaView::axeBox() const {
    AxeBox box;
    box.lo[0] = boxXMin, box.hi[0] = boxXMax;
    box.lo[1] = boxYMin, box.hi[1] = boxYMax;
    box.lo[2] = boxZMin, box.hi[2] = boxZMax;
    // Each mapping is linear in its value (z through the Z stretch about the volume's centre).
    box.offset[0] = mapX(0), box.scale[0] = mapX(1) - box.offset[0];
    box.offset[1] = mapY(0), box.scale[1] = mapY(1) - box.offset[1];
    box.offset[2] = mapZ(0), box.scale[2] = mapZ(1) - box.offset[2];
    return box;
}

void OpenGL3DOdivaView::drawBoxTicks() { drawBoxTicksGL(axes, axeBox(), textSize3D); }

// State set, inside a push of every attribute: no lighting or texturing, lines of width 1,
// stipple for the negative halves. Solid positive half-axes with their letters at the ends,
// then dashed negative halves, all through the view volume's centre: X blue, Y red, Z green.
void OpenGL3DOdivaView::drawAxesCross() {
    const double cx = mapX(volCx), cy = mapY(volCy), cz = mapZ(volCz);
    const double x0 = mapX(volX0), x1 = mapX(volX1);
    const double y0 = mapY(volY0), y1 = mapY(volY1);
    const double z0 = mapZ(volZ0), z1 = mapZ(volZ1);
    struct HalfAxis {
        float r, g, b;
        double plus[3], minus[3];
        const char* letter;
    };
    const HalfAxis axes3[3] = {
        {0.0f, 0.0f, 1.0f, {x1, cy, cz}, {x0, cy, cz}, "X"},
        {1.0f, 0.0f, 0.0f, {cx, y1, cz}, {cx, y0, cz}, "Y"},
        {0.0f, 0.8f, 0.0f, {cx, cy, z1}, {cx, cy, z0}, "Z"},
    };
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_TEXTURE_2D);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(1);
    glBegin(GL_LINES);
    for (const HalfAxis& a : axes3) {
        glColor3f(a.r, a.g, a.b);
        glVertex3d(cx, cy, cz);
        glVertex3dv(a.plus);
    }
    glEnd();
    for (const HalfAxis& a : axes3) {
        glColor3f(a.r, a.g, a.b);
        bitmapFont.drawText(a.plus[0], a.plus[1], a.plus[2], a.letter);
    }
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(2, 0x1C47);
    glBegin(GL_LINES);
    for (const HalfAxis& a : axes3) {
        glColor3f(a.r, a.g, a.b);
        glVertex3d(cx, cy, cz);
        glVertex3dv(a.minus);
    }
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    glPopAttrib();
}

}  // namespace kv
