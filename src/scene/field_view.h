// field_view.h - OpenGL3DOdivaView, the object behind every view the host creates: the
// frame fields of the registry (id, locks, window status and rectangle) and the view state.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <memory>

#include "common/gtarray.h"
#include "field/color_scale.h"
#include "field/field_grid.h"
#include "field/partline.h"
#include "images/bitmap.h"
#include "images/overlay_text.h"
#include "images/overlay_view.h"
#include "navigation/gl_axe.h"
#include "platform/platform.h"
#include "scene/g3d_view.h"
#include "scene/view_textures.h"
#include "scene/image_save_ticket.h"

namespace kv {

struct SurfaceMeshInput;

class OpenGL3DOdivaView : public G3DView {
public:
    OpenGL3DOdivaView();
    ~OpenGL3DOdivaView() override;

    // Slot 0: colour bar, projection, GL state, layers, initial position, zoom and angle,
    // then the scene rebuilt; leaves no context current.
    void windowCreated() override;

    // Replaces the grid (the old one is freed) and sets up everything a new grid implies:
    // automatic levels, scene box, Z stretch, 3D text size and the cell window. No layer is
    // rebuilt and nothing is redrawn. False, with the reason in lastError and the old grid
    // kept, for a grid whose box does not fit in doubles.
    bool setGrid(std::unique_ptr<FieldGrid> grid);
    FieldGrid* grid() const { return grid_.get(); }
    // The scale the colour exports act on: the colour bar once the window made it, else the
    // grid's own scale; null when neither exists.
    ColorScale* activeScale();
    ColorScale* colorBar() const { return colorBar_.get(); }

    // Slot 3, the paint of memory-DC mode: the frame rendered into the off-screen target at
    // the blit rectangle, read back into the canvas, and the canvas shown in the window.
    void memoryDCPaint() override;

    // The posted rebuild (1029) and image save (1031) requests, on the window thread.
    void rebuildMessage();
    void saveImageMessage();
    // The oldest waited save (KvImageSaveNow): written, and its ticket told the outcome.
    void saveWaitedImageMessage();
    // The largest image side a save can render: the GL driver's largest renderbuffer once the
    // view has a context, and never above 16384.
    int largestImageSide();
    // Step 3 of the destroy sequence: every GL object of the view, then its context.
    void releaseGLResources();

    platform::BinarySemaphore& startLock() { return startLock_; }
    platform::BinarySemaphore& stateLock() { return stateLock_; }

    // ---- data layers and their flags ----
    int firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0;  // cell window
    int firstLevel = -1, lastLevel = -1;                             // level window
    TitleBlock title;
    int basePictureTextureWanted = 1;
    int axesShown = 0;
    int titleShown = 1;
    int pointsShown = 1;
    int contourLayerWanted = 1;
    int contoursShown = 1;
    int basePictureShown = 1;
    int colorBarShown = 1;
    int surfaceWanted = 1;
    uint32_t contourColor = 0;
    double contourWidth = 1.0;
    uint32_t pointColor = 0;
    double pointWidth = 1.0;
    int fontsPending = 1;
    int labelsEnabled = 1;
    int pointLabelDecimals = 4;
    int boxTicksShown = 1;
    GGLAxe axes;
    // The outline font of the box labels, built "Arial" by the first scene rebuild.
    CGLFont outlineFont;
    int outlineFontWanted = 1;
    PartLineList contourLines;
    ColorBarLegend colorBarLegend;
    // The legend and title pictures; rebuilt at the next frame when asked for (the redraw
    // exports), for a new client size, or after the colour bar's pictures were dropped.
    OverlayTextures overlays;
    bool legendStale = true, titleStale = true;
    // A redraw remakes the legend when the colour bar dropped its pictures (new levels or
    // colours) since it was made; a new grid alone changes nothing on screen.
    void markLegendIfDropped();
    // Set once the host gave the colour bar its own bands (count, part gradients or a fixed
    // range). A colour bar made before any grid has no levels at all and would mesh nothing:
    // unless the host gave it bands, the first grid gives it its automatic levels.
    bool colorBarBandsSet = false;
    // The colour bar was made before any grid existed and has not had a grid's levels yet.
    bool colorBarAwaitsLevels = false;
    // The camera was fitted to a grid's box (not to the placeholder box of a view without data).
    bool cameraFittedToGrid = false;
    double textSize3D = 0.05;
    GTArrayConstant<double> points{300};

    // Image save: the size the canvas takes when it is made, and the request's path.
    int imageWidth = 800, imageHeight = 800;
    char imagePath[512] = "";
    // KvImageSave was called before the window existed: the window thread saves imagePath
    // once the window is made.
    bool imageSavePending = false;
    ImageSaveQueue waitedSaves;
    char pointsPath[512] = "";
    char picturePath[512] = "";

    // Set by the registry.
    int id = -1;
    // Result of the window thread's start: 0, -2, -3, -4, -100; -1 until then.
    int windowStatus = -1;
    // Why the start failed, copied from the window thread for the host thread's reason.
    // Guarded by the start lock, like threadStarted.
    char windowFailure[256] = "";
    // Where the window is created and moved to (outer window, screen pixels).
    int rectX = platform::CW_USEDEFAULT, rectY = platform::CW_USEDEFAULT;
    int rectWidth = platform::CW_USEDEFAULT, rectHeight = platform::CW_USEDEFAULT;
    // Guarded by the start lock: a window thread was started and has not failed.
    bool threadStarted = false;

    // Host calls that found this view in the registry and have not finished with it. The
    // destroy sequence removes the view from the registry first (no new users), then waits
    // for these before it deletes the view, so a call that raced with the close box never
    // touches freed memory.
    void addUser();
    void dropUser();
    void waitForUsers();
    // Set under the state lock once the view left the registry; a call that gets the lock
    // afterwards does nothing and returns -1.
    bool removed = false;

    // The camera steps of the window creation: initial position, the stored angles, zoom
    // and perspective angle.
    void fitCameraToScene();

    // ---- scene layers ----
    // Creates each wanted layer in the fixed order ("Box", "PlaneTexture", "Surface",
    // "3DPoints", "PartLines").
    void buildAllLayers();
    // Rebuilds every existing layer by name, refreshes the box, rebuilds the scene and asks
    // for a redraw (KvRedraw, the posted rebuild).
    void rebuild();
    // Compiles the changed drawables with the context current (only once the window exists).
    void sceneRebuild();
    // Builds one layer by its name; false for an unknown name.
    bool buildLayer(const char* name);
    // The show exports: flag, then the layer created, shown or hidden as the flag asks.
    void setBoxShown(int flag);
    void setPointsShown(int flag);
    void setBasePictureShown(int flag);
    void setContoursShown(int flag);
    void showLayer(const char* name, int flag, bool compileNow);

    // ---- the coarse surface drawn while the view moves ----
    // A surface of more triangles than this is meshed a second time on every k-th node,
    // and that coarse surface is drawn while the left button is down or the wheel turns;
    // frames at rest and saved images always draw the full one. 0: never coarse. A 1000 x
    // 1000 field in its automatic bands (2 million triangles) then drags on every 4th node,
    // about 126,000 triangles: well inside 65 ms a frame on llvmpipe at 800 x 800.
    long long dragTriangleBudget = 150000;
    // Which surface the last frame drew: 0 none, 1 the full one, 2 the coarse one.
    int lastSurfaceDrawn = 0;
    const GDrawable* coarseSurface() const { return coarseSurface_.get(); }

    // ---- base picture ----
    // Frees the previous picture, then reads path (BMP or PNG) and maps it onto the scene
    // box's x/y extent, its top row at y max. False, with the reason left and the base
    // picture shown flag cleared, when the file holds no picture: the view then has none.
    // The next scene rebuild makes (or drops) the picture texture.
    bool loadPicture(const char* path);
    const GBitmap* basePicture() const { return basePicture_.get(); }
    // The textures the layers draw with; texture 0 is the base picture's.
    ViewTextures textures;
    // ---- axes (field_view_axes.cpp) ----
    // The data box and its scene mapping, as the tick drawer reads them.
    AxeBox axeBox() const;

protected:
    void drawScene() override;
    void drawOverlays() override;
    // The colour bar legend and the title over the scene, rebuilt first when stale.
    void drawLegendAndTitle();
    // GL objects of the layers and fonts, deleted with the context current.
    void releaseLayerGL();
    // Context current: a new picture replaces the texture list by its own texture; texture 0
    // is mapped onto the picture's world rectangle in scene units.
    void makePictureTexture();
    // The picture's pixel rectangle onto the scene box's x/y extent.
    void mapPictureOntoBox();
    // Overlays of the frame: the lettered axes cross through the view volume's centre, and
    // the ticks and labels of the box.
    void drawAxesCross();
    void drawBoxTicks();

    // Renders one frame at the image size into a framebuffer object and writes it.
    bool saveImage(const char* path, int width, int height);

private:
    std::unique_ptr<FieldGrid> grid_;
    std::unique_ptr<ColorScale> colorBar_;
    // What the overlay pictures were last built for.
    int legendBuiltWidth_ = 0, legendBuiltHeight_ = 0, titleBuiltWidth_ = 0, titleBuiltHeight_ = 0;
    unsigned legendBuiltGeneration_ = 0;
    std::unique_ptr<GBitmap> basePicture_;
    bool pictureTexturePending_ = false;  // the texture list does not follow the picture yet
    // The coarse stand-in of "Surface", rebuilt with it; null when the surface fits the budget.
    std::unique_ptr<GDrawable> coarseSurface_;
    bool savingImage_ = false;  // the frame being rendered goes into an image
    // After the full surface was built from `in` (null: no grid to mesh): builds the coarse
    // one when the full one is too big, else leaves it empty.
    void buildCoarseSurfaceFor(const SurfaceMeshInput* in, const GDrawable& full);
    platform::BinarySemaphore startLock_;
    platform::BinarySemaphore stateLock_;
    std::mutex usersMutex_;
    std::condition_variable usersDone_;
    int users_ = 0;
};

}  // namespace kv
