// gl_font.cpp - CGLFont: glyph outlines of the font layer, filled by the GLU tessellator,
// extruded and compiled into display lists. With view_navigator_gl.cpp and gl_axe_gl.cpp one
// of the navigation files that talk to GL.
#include "navigation/gl_font.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "common/error.h"
#include "platform/font_face.h"

namespace kv {

namespace {

// Curves are flattened to within 1/128 em: a quarter pixel at a 32-pixel em, which is about
// the largest the labels get, and half the points of the font layer's default.
constexpr float kOutlineTolerance = 1.0f / 128.0f;

// The tessellator's output for one glyph: plain triangles (the edge-flag callback keeps it
// from making fans and strips), as x, y pairs.
struct TessOutput {
    std::vector<float> triangles;
    std::deque<std::array<double, 3>> combined;  // points made where contours cross
    bool failed = false;
};

void GLAPIENTRY tessBegin(GLenum, void*) {}
void GLAPIENTRY tessEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY tessEnd(void*) {}
void GLAPIENTRY tessVertex(void* vertex, void* data) {
    const double* v = static_cast<const double*>(vertex);
    auto* out = static_cast<TessOutput*>(data);
    out->triangles.push_back(static_cast<float>(v[0]));
    out->triangles.push_back(static_cast<float>(v[1]));
}
void GLAPIENTRY tessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** result, void* data) {
    auto* out = static_cast<TessOutput*>(data);
    out->combined.push_back({coords[0], coords[1], coords[2]});
    *result = out->combined.back().data();
}
void GLAPIENTRY tessError(GLenum, void* data) { static_cast<TessOutput*>(data)->failed = true; }

struct TessDeleter {
    void operator()(GLUtesselator* t) const { gluDeleteTess(t); }
};
using Tesselator = std::unique_ptr<GLUtesselator, TessDeleter>;

Tesselator makeTesselator() {
    Tesselator tess(gluNewTess());
    if (!tess) return tess;
    GLUtesselator* t = tess.get();
    gluTessProperty(t, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(t, 0, 0, 1);
    gluTessCallback(t, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&tessBegin));
    gluTessCallback(t, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&tessEdgeFlag));
    gluTessCallback(t, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&tessVertex));
    gluTessCallback(t, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&tessEnd));
    gluTessCallback(t, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&tessCombine));
    gluTessCallback(t, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&tessError));
    return tess;
}

// The filled area of the glyph as triangles, counter-clockwise seen from +Z.
bool tessellate(GLUtesselator* tess, const platform::GlyphOutline& glyph, TessOutput* out) {
    size_t points = 0;
    for (const auto& c : glyph.contours) points += c.size();
    // The tessellator keeps pointers to the input until the polygon ends.
    std::vector<std::array<double, 3>> input;
    input.reserve(points);
    gluTessBeginPolygon(tess, out);
    for (const auto& contour : glyph.contours) {
        gluTessBeginContour(tess);
        for (const platform::OutlinePoint& p : contour) {
            input.push_back({p.x, p.y, 0.0});
            gluTessVertex(tess, input.back().data(), input.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    return !out->failed && out->triangles.size() % 6 == 0;
}

// State used: current normal (set per face). The back cap at z = 0 faces -Z, the front cap at
// z = depth faces +Z, and the walls face outward: filled contours run counter-clockwise and
// holes clockwise, so (dy, -dx) of each edge points out of the ink.
void compileFilled(const platform::GlyphOutline& glyph, const std::vector<float>& tris, float depth) {
    glBegin(GL_TRIANGLES);
    glNormal3f(0, 0, -1);
    for (size_t i = tris.size(); i >= 2; i -= 2) glVertex3f(tris[i - 2], tris[i - 1], 0.0f);
    glNormal3f(0, 0, 1);
    for (size_t i = 0; i + 1 < tris.size(); i += 2) glVertex3f(tris[i], tris[i + 1], depth);
    glEnd();
    if (depth == 0.0f) return;
    glBegin(GL_QUADS);
    for (const auto& contour : glyph.contours) {
        const size_t n = contour.size();
        for (size_t i = 0; i < n; ++i) {
            const platform::OutlinePoint a = contour[i], b = contour[(i + 1) % n];
            const float dx = b.x - a.x, dy = b.y - a.y;
            const float length = std::sqrt(dx * dx + dy * dy);
            if (length <= 0.0f) continue;
            glNormal3f(dy / length, -dx / length, 0.0f);
            glVertex3f(a.x, a.y, 0.0f);
            glVertex3f(b.x, b.y, 0.0f);
            glVertex3f(b.x, b.y, depth);
            glVertex3f(a.x, a.y, depth);
        }
    }
    glEnd();
}

void compileLines(const platform::GlyphOutline& glyph) {
    for (const auto& contour : glyph.contours) {
        glBegin(GL_LINE_LOOP);
        for (const platform::OutlinePoint& p : contour) glVertex3f(p.x, p.y, 0.0f);
        glEnd();
    }
}

}  // namespace

void CGLFont::deleteLists() {
    if (base_ != 0) glDeleteLists(base_, kListCount);
    base_ = 0;
    metrics_.fill(GlyphMetricsFloat{});
}

bool CGLFont::build(const char* faceName) {
    deleteLists();
    if (format != 0 && format != 1) {
        setLastError("Outline font: format %d is neither 0 (polygons) nor 1 (lines)", format);
        return false;
    }
    // The size only picks the face's scale for hinting; outlines come unscaled, in ems.
    const std::unique_ptr<platform::FontFace> face = platform::FontFace::open(platform::makeLogFont(-12, faceName));
    if (!face) return false;
    Tesselator tess = makeTesselator();
    if (!tess) {
        setLastError("Outline font: the GLU tessellator cannot be made");
        return false;
    }
    const GLuint base = glGenLists(kListCount);
    if (base == 0) {
        setLastError("Outline font: cannot allocate %d display lists", kListCount);
        return false;
    }
    const float depth = static_cast<float>(extrusion);
    for (int code = 0; code < kListCount; ++code) {
        platform::GlyphOutline glyph;
        TessOutput filled;
        const bool haveGlyph = face->glyphOutline(static_cast<uint8_t>(code), kOutlineTolerance, &glyph);
        if (haveGlyph && format == 0 && !glyph.contours.empty() && !tessellate(tess.get(), glyph, &filled)) {
            // A glyph the tessellator rejects keeps its walls and advance but no caps,
            // rather than a broken fill; the other glyphs are unaffected.
            filled.triangles.clear();
        }
        glNewList(base + static_cast<GLuint>(code), GL_COMPILE);
        if (haveGlyph) {
            if (format == 0)
                compileFilled(glyph, filled.triangles, depth);
            else
                compileLines(glyph);
        }
        glTranslatef(glyph.advance, 0.0f, 0.0f);
        glEndList();
        GlyphMetricsFloat& m = metrics_[static_cast<size_t>(code)];
        m.blackBoxX = glyph.maxX - glyph.minX;
        m.blackBoxY = glyph.maxY - glyph.minY;
        m.originX = glyph.minX;
        m.originY = glyph.maxY;
        m.cellIncX = glyph.advance;
        m.cellIncY = 0.0f;
    }
    base_ = base;
    return true;
}

void CGLFont::draw(double x, double y, double z, const char* text) const {
    if (!text || base_ == 0) return;
    glPushMatrix();
    glTranslated(x, y, z);
    glScaled(scaleX, scaleY, scaleZ);
    glRotated(rotZ, 0, 0, 1);
    glRotated(rotX, 1, 0, 0);
    glRotated(rotY, 0, 1, 0);
    glListBase(base_);
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    glListBase(0);
    glPopMatrix();
}

double CGLFont::width(const char* text) const {
    if (!text || base_ == 0) return 0.0;
    double sum = 0.0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) sum += metrics_[*p].cellIncX;
    return sum * scaleX;
}

double CGLFont::height(const char* text) const {
    if (!text || base_ == 0) return 0.0;
    double tallest = 0.0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        tallest = std::fmax(tallest, metrics_[*p].blackBoxY);
    return tallest * scaleY;
}

double CGLFont::depth() const { return base_ == 0 ? 0.0 : extrusion * scaleX; }

}  // namespace kv
