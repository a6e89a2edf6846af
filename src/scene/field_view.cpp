// field_view.cpp - the field view object.
#include "scene/field_view.h"

#include <GL/gl.h>

#include <algorithm>

#include "scene/scene_box.h"

namespace kv {

OpenGL3DOdivaView::OpenGL3DOdivaView() {
    // The final overrides of the construction: the box starts hidden and the base picture
    // a tenth of the box below it.
    titleShown = 1;
    axesShown = 0;
    boxShown = 0;
    basePictureOffset = 0.1;
    fontsPending = 1;
    labelsEnabled = 1;
    yStretch = 1.0;
    baseScale = 1.0;
}

OpenGL3DOdivaView::~OpenGL3DOdivaView() = default;

void OpenGL3DOdivaView::windowCreated() {
    G3DView::windowCreated();
    colorBar_ = std::make_unique<ColorScale>();
    if (grid_) colorBar_->CopyFrom(grid_->colorScale());
    colorBarAwaitsLevels = grid_ == nullptr;
    releaseCurrent();
    setupProjection();
    if (makeCurrent()) {
        initialGLState();
        glStatePending_ = 0;
        releaseCurrent();
    }
    drawables.textures = &textures;
    buildAllLayers();
    fitCameraToScene();
    if (memoryDC != 1) sceneRebuild();
}

void OpenGL3DOdivaView::fitCameraToScene() {
    initialPosition(0);
    double a = 0, b = 0, c = 0;
    rotate.get(a, b, c);
    SetRotation(a, b, c);
    applyZoom(zoom);
    setPerspectiveAngle(perspectiveAngle);
    cameraFittedToGrid = grid_ != nullptr;
}

bool OpenGL3DOdivaView::setGrid(std::unique_ptr<FieldGrid> grid) {
    SceneBox box{0, 1, 0, 1, 0, 1 + kSceneBoxHeadroom * 1};
    if (grid && !gridSceneBox(grid->Extents(), grid->ValueRange(), &box)) return false;
    grid_ = std::move(grid);
    if (grid_) {
        grid_->autoLevels();
        const GridValueRange r = grid_->ValueRange();
        // Once the window exists the colour bar is the view's: a new grid keeps its colours,
        // band count and fixed range, its levels spread over the new values unless the range
        // is fixed. Only a colour bar made before any grid existed, without bands from the
        // host, takes the first grid's automatic levels, as it has none of its own.
        if (colorBar_) {
            if (colorBarAwaitsLevels && !colorBarBandsSet)
                colorBar_->AutoLevels(r.min, r.max);
            else
                colorBar_->FollowDataRange(r.min, r.max);
            colorBarAwaitsLevels = false;
        }
        const GridSize size = grid_->Size();
        firstColumn = 0;
        lastColumn = size.nx - 1;
        firstRow = 0;
        lastRow = size.ny - 1;
    }
    setSceneBox(box.xMin, box.xMax, box.yMin, box.yMax, box.zMin, box.zMax);
    automaticZStretch();
    if (basePicture_) mapPictureOntoBox();  // the picture follows the grid's extent
    textSize3D = std::max(xRange, yRange) / 20.0 * xScale;
    // A window opened before any data has its camera on a placeholder box; the first grid
    // takes the initial position, as it would had it come before the window. Later grids
    // leave the camera where the user put it.
    if (grid_ && !cameraFittedToGrid && platform::isWindow(window())) {
        setupProjection();
        fitCameraToScene();
    }
    return true;
}

ColorScale* OpenGL3DOdivaView::activeScale() {
    if (colorBar_) return colorBar_.get();
    return grid_ ? &grid_->colorScale() : nullptr;
}

void OpenGL3DOdivaView::rebuildMessage() {
    rebuild();
}

void OpenGL3DOdivaView::saveImageMessage() {
    imageSavePending = false;
    saveImage(imagePath, imageWidth, imageHeight);
}

void OpenGL3DOdivaView::releaseGLResources() {
    releaseFrameTarget();
    if (makeCurrent()) {
        releaseLayerGL();
        releaseCurrent();
    }
    deleteContext();
}

void OpenGL3DOdivaView::addUser() {
    std::lock_guard<std::mutex> lock(usersMutex_);
    ++users_;
}

void OpenGL3DOdivaView::dropUser() {
    std::lock_guard<std::mutex> lock(usersMutex_);
    if (--users_ == 0) usersDone_.notify_all();
}

void OpenGL3DOdivaView::waitForUsers() {
    std::unique_lock<std::mutex> lock(usersMutex_);
    usersDone_.wait(lock, [this] { return users_ == 0; });
}

}  // namespace kv
