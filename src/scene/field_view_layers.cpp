// field_view_layers.cpp - the scene layers of the field view, how changed data reaches the
// display lists, and what one frame draws after the camera is set.
//
// Layers in build (and draw) order: "Box", "PlaneTexture", "Surface", "3DPoints",
// "PartLines". A builder re-creates its drawable under the same name, so it keeps its place.
#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "common/label_format.h"
#include "scene/field_view.h"
#include "scene/surface_mesher.h"

namespace kv {

namespace {

constexpr Color kBoxColor = 0x324BAF;
constexpr float kContourLift = 0.001f;  // keeps the lines above the surface in the depth test

}  // namespace

bool OpenGL3DOdivaView::buildLayer(const char* name) {
    if (std::strcmp(name, "Box") == 0) {
        GDrawable* d = drawables.createOrReplace("Box");
        if (!d) return false;
        d->kind = kDrawableBox;
        d->color = kBoxColor;
        d->useColor = 1;
        d->lit = 0;
        const float x0 = sceneX(boxXMin), x1 = sceneX(boxXMax);
        const float y0 = sceneY(boxYMin), y1 = sceneY(boxYMax);
        const float z0 = sceneZ(boxZMin), z1 = sceneZ(boxZMax);
        for (float z : {z0, z1}) {
            d->addVertex(x0, y0, z);
            d->addVertex(x1, y0, z);
            d->addVertex(x1, y1, z);
            d->addVertex(x0, y1, z);
        }
        d->shown = boxShown != 0;
        d->needsCompile = 1;
        return true;
    }
    if (std::strcmp(name, "PlaneTexture") == 0) {
        GDrawable* d = drawables.createOrReplace("PlaneTexture");
        if (!d) return false;
        d->kind = kDrawableTexturedQuad;
        d->textureIndex = 0;
        d->color = 0xFFFFFF;
        d->lit = 0;
        d->vertexGrowth = d->indexGrowth = d->texCoordGrowth = 100;
        const float x0 = sceneX(boxXMin), x1 = sceneX(boxXMax);
        const float y0 = sceneY(boxYMin), y1 = sceneY(boxYMax);
        const float zb = SceneMapping::toScene(mapZ(boxZMin) - basePictureOffset);
        d->addVertex(x0, y0, zb);
        d->addVertex(x1, y0, zb);
        d->addVertex(x1, y1, zb);
        d->addVertex(x0, y1, zb);
        // With the picture's texture the quad is textured; without it, its white outline.
        if (const GTexture* picture = textures.at(0)) {
            double s0 = 0, t0 = 0, s1 = 0, t1 = 0;
            picture->texCoord(x0, y0, &s0, &t0);
            picture->texCoord(x1, y1, &s1, &t1);
            d->addTexCoord(float(s0), float(t0));
            d->addTexCoord(float(s1), float(t0));
            d->addTexCoord(float(s1), float(t1));
            d->addTexCoord(float(s0), float(t1));
        }
        d->shown = basePictureShown != 0;
        d->needsCompile = 1;
        return true;
    }
    if (std::strcmp(name, "Surface") == 0) {
        SurfaceMeshInput in;
        const bool haveMesh = grid() && grid()->values() && colorBar() && colorBar()->colorsCount() > 0;
        if (haveMesh) {
            const GridSize size = grid()->Size();
            in.nx = size.nx;
            in.ny = size.ny;
            in.nxp = grid()->nxp();
            in.x = grid()->x();
            in.y = grid()->y();
            in.values = grid()->values();
            in.mask = grid()->mask();
            in.bandCount = colorBar()->colorsCount();
            in.levels = colorBar()->levels();
            in.colors = colorBar()->colors();
            in.firstColumn = firstColumn;
            in.lastColumn = lastColumn;
            in.firstRow = firstRow;
            in.lastRow = lastRow;
            in.firstLevel = firstLevel;
            in.lastLevel = lastLevel;
            in.contoursWanted = contourLayerWanted != 0;
            in.map = SceneMapping{boxXMin, boxYMin, xScale, yScale, volCz, zStretch, zPivotHeight()};
        }
        const GDrawable* full = buildSurfaceLayer(drawables, haveMesh ? &in : nullptr, polygonFill, contourLines);
        if (!full) return false;
        buildCoarseSurfaceFor(haveMesh ? &in : nullptr, *full);
        return true;
    }
    if (std::strcmp(name, "3DPoints") == 0) {
        GDrawable* d = drawables.createOrReplace("3DPoints");
        if (!d) return false;
        d->kind = kDrawablePoints;
        d->color = d->lineColor = pointColor;
        d->lineWidth = pointWidth;
        d->lit = 0;
        const int count = points.count() / 3;
        if (count > 0) {
            d->vertexGrowth = 6 * count;
            d->indexGrowth = 2 * count;
        }
        const float top = sceneZ(boxZMax);
        for (int i = 0; i < count; ++i) {
            // A point may lie anywhere, however far from the grid: held inside the float range.
            const double* p = points.data() + 3 * i;
            const float a[3] = {sceneX(p[0]), sceneY(p[1]), sceneZ(p[2])};
            const float b[3] = {a[0], a[1], top};
            d->addSegment(a, b);
        }
        d->trim();
        d->shown = pointsShown != 0;
        d->needsCompile = 1;
        return true;
    }
    if (std::strcmp(name, "PartLines") == 0) {
        GDrawable* d = drawables.createOrReplace("PartLines");
        if (!d) return false;
        d->kind = kDrawablePartLines;
        d->color = d->lineColor = contourColor;
        d->lineWidth = contourWidth;
        d->lit = 0;
        d->useColor = 1;
        d->zOffset = kContourLift;
        const int count = contourLines.count();
        if (count > 0) {
            d->vertexGrowth = 6 * count;
            d->indexGrowth = 2 * count;
            for (const partline* s : contourLines) {
                const float a[3] = {sceneX(s->x1), sceneY(s->y1), sceneZ(s->z1)};
                const float b[3] = {sceneX(s->x2), sceneY(s->y2), sceneZ(s->z2)};
                d->addSegment(a, b);
            }
            d->trim();
        }
        d->shown = contoursShown != 0;
        d->needsCompile = 1;
        return true;
    }
    return false;
}

void OpenGL3DOdivaView::buildCoarseSurfaceFor(const SurfaceMeshInput* in, const GDrawable& full) {
    const int step = in ? coarseSurfaceStep(full.indexCount() / 3, dragTriangleBudget) : 0;
    if (step == 0) {
        // Kept (empty) rather than freed, so its buffers go with the other GL objects.
        if (coarseSurface_) coarseSurface_->clearGeometry(), coarseSurface_->needsCompile = 1;
        return;
    }
    if (!coarseSurface_) {
        coarseSurface_.reset(new (std::nothrow) GDrawable);
        if (!coarseSurface_) return;
    }
    // A coarse surface that cannot be built leaves whole polygons or nothing; moves then
    // show less, rest frames are not touched.
    buildCoarseSurface(*in, step, *coarseSurface_);
}

void OpenGL3DOdivaView::buildAllLayers() {
    if (boxShown != 0) buildLayer("Box");
    if (basePictureTextureWanted != 0) buildLayer("PlaneTexture");
    if (surfaceWanted != 0 || contourLayerWanted != 0) buildLayer("Surface");
    if (pointsShown != 0) buildLayer("3DPoints");
    if (contourLayerWanted != 0) buildLayer("PartLines");
}

void OpenGL3DOdivaView::rebuild() {
    // In list order, so "Surface" refreshes the contour segments before "PartLines" reads them.
    for (int i = 0; i < drawables.count(); ++i) {
        const GDrawable* d = drawables[i];
        if (d && d->name()) {
            char name[32];
            std::snprintf(name, sizeof name, "%s", d->name());
            buildLayer(name);
        }
    }
    drawables.rebuildAll = 1;
    markLegendIfDropped();
    if (GDrawable* box = drawables.find("Box"))
        if (boxShown == 0) box->shown = 0;
    sceneRebuild();
    redrawRequest();
}

void OpenGL3DOdivaView::sceneRebuild() {
    if (!platform::isWindow(window()) || !makeCurrent()) return;
    if (labelsEnabled && fontsPending) {
        bitmapFont.buildFontLists();
        fontsPending = 0;
    }
    if (basePictureTextureWanted) {
        makePictureTexture();
        buildLayer("PlaneTexture");
    }
    if (outlineFontWanted && !outlineFont.built() && outlineFont.build("Arial")) axes.setFont(&outlineFont);
    if (coarseSurface_ && (coarseSurface_->needsCompile || drawables.rebuildAll)) coarseSurface_->compile();
    drawables.compileAll(false);
    // No picture texture was made: later rebuilds stop trying until a picture is loaded.
    if (!textures.at(0)) basePictureTextureWanted = 0;
    releaseCurrent();
}

// The show exports: 1 builds a missing layer (compiled at once when compileNow, else by the
// next scene rebuild) and shows it; 0 hides an existing one; other values only set the flag.
void OpenGL3DOdivaView::showLayer(const char* name, int flag, bool compileNow) {
    if (flag == 1) {
        if (!drawables.find(name)) {
            buildLayer(name);
            if (compileNow) sceneRebuild();
        }
        if (GDrawable* d = drawables.find(name)) d->shown = 1;
    } else if (flag == 0) {
        if (GDrawable* d = drawables.find(name)) d->shown = 0;
    }
}

void OpenGL3DOdivaView::setBoxShown(int flag) {
    boxShown = flag;
    showLayer("Box", flag, true);
}

void OpenGL3DOdivaView::setPointsShown(int flag) {
    pointsShown = flag;
    showLayer("3DPoints", flag, false);
}

void OpenGL3DOdivaView::setBasePictureShown(int flag) {
    basePictureShown = flag;
    showLayer("PlaneTexture", flag, true);
}

void OpenGL3DOdivaView::setContoursShown(int flag) {
    contoursShown = flag;
    if (GDrawable* d = drawables.find("PartLines")) d->shown = flag;
}

void OpenGL3DOdivaView::drawScene() {
    GDrawable* full = drawables.find("Surface");
    const bool shown = full && full->shown && full->hasBody();
    const bool coarse = shown && !savingImage_ && coarseSurface_ && coarseSurface_->hasBody() && moving();
    if (coarse) {
        drawables.drawAll(full, coarseSurface_.get());
        // No timer ends a wheel turn: frames follow each other until it has settled, and
        // the first one after that draws the full surface.
        if (!dragging) redrawRequest();
    } else {
        drawables.drawAll();
    }
    lastSurfaceDrawn = coarse ? 2 : shown ? 1 : 0;
}

void OpenGL3DOdivaView::drawOverlays() {
    if (axesShown && labelsEnabled) drawAxesCross();
    // The outline text faces the viewer's turn about z; the box labels set their own.
    double aboutX = 0, aboutY = 0, aboutZ = 0;
    rotate.get(aboutX, aboutY, aboutZ);
    outlineFont.setRotation(90, 0, -aboutZ);
    // Point value labels: the z value of each point at the top of its line, in black.
    const int count = points.count() / 3;
    if (labelsEnabled && pointsShown && count > 0) {
        glPushAttrib(0xFFFFF);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glColor3d(0, 0, 0);
        const double top = mapZ(boxZMax);
        char label[kLabelCapacity];
        for (int i = 0; i < count; ++i) {
            const double* p = points.data() + 3 * i;
            formatLabel(label, sizeof label, p[2], pointLabelDecimals);
            bitmapFont.drawText(mapX(p[0]), mapY(p[1]), top, label);
        }
        glPopAttrib();
    }
    if (boxShown != 0 && boxTicksShown && labelsEnabled) drawBoxTicks();
    drawLegendAndTitle();
}

void OpenGL3DOdivaView::releaseLayerGL() {
    overlays.release();
    bitmapFont.deleteFontLists();
    outlineFont.deleteLists();
    drawables.releaseLists();
    if (coarseSurface_) coarseSurface_->releaseList();
    textures.clear();
}

}  // namespace kv
