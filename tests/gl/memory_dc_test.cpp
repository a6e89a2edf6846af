// Memory-DC mode on the headless backend: the mode switch and when it applies, the same
// picture as on-screen, resizing, the redraw paths, and switching under load from host
// threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "api/window_thread.h"
#include "support/frame_compare.h"
#include "support/mode_switch_load.h"
#include "support/view_fixture.h"

using namespace kv::platform;
using kvtest::differingShare;
using kvtest::Frame;

namespace {

// A hill with some structure, so that a wrong camera or aspect shows as moved bands.
double hill(double x, double y) { return 30 * std::sin(x / 5.0) * std::cos(y / 7.0) + 0.5 * x; }

// The current view's mode as the window thread left it, after what was posted has run.
int fullWindow(WindowHandle window) {
    if (window != kNoWindow) kvtest::flushWindow(window);
    int flag = -1;
    EXPECT_EQ(KvGetFullWindow(&flag), 0);
    return flag;
}

bool hasMemoryTarget() {
    bool exists = false;
    kv::withCurrentView([&](kv::OpenGL3DOdivaView& v) {
        exists = v.memoryTarget().exists();
        return 0;
    });
    return exists;
}

bool isWhite(int r, int g, int b) { return r == 255 && g == 255 && b == 255; }

// ---- the switch ---------------------------------------------------------------------------

struct ModeCase {
    const char* name;
    std::vector<int> beforeShow;  // KvSetFullWindow flags before the window exists
    std::vector<int> afterShow;   // and after
    int fullWindow;               // what KvGetFullWindow reports at the end
};

class ModeSwitch : public ::testing::TestWithParam<ModeCase> {
protected:
    void TearDown() override { KvClose(); }
};

TEST_P(ModeSwitch, TheWindowThreadAppliesTheLastWish) {
    const ModeCase& c = GetParam();
    ASSERT_GE(KvCreateObject(), 0);
    ASSERT_EQ(KvMoveWindow(0, 0, 120, 90), 0);
    for (int flag : c.beforeShow) ASSERT_EQ(KvSetFullWindow(flag), 0);
    ASSERT_EQ(KvShowWindow(), 0);
    const WindowHandle window = kvtest::currentWindow();
    for (int flag : c.afterShow) ASSERT_EQ(KvSetFullWindow(flag), 0);
    EXPECT_EQ(fullWindow(window), c.fullWindow);
    // The off-screen target lives exactly as long as the mode.
    EXPECT_EQ(hasMemoryTarget(), c.fullWindow == 0);
    // Either way the window shows a frame of its client size.
    Frame f;
    postMessage(window, WM_PAINT, 0, 0);
    kvtest::flushWindow(window);
    ASSERT_TRUE(readLastFrame(window, &f.rgba, &f.width, &f.height));
    EXPECT_EQ(f.width, 120);
    EXPECT_EQ(f.height, 90);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModeSwitch,
    ::testing::Values(ModeCase{"NewViewsAreOnScreen", {}, {}, 1},
                      ModeCase{"ChosenBeforeTheWindowExists", {0}, {}, 0},
                      ModeCase{"ChosenAndTakenBackBeforeTheWindow", {0, 1}, {}, 1},
                      ModeCase{"SwitchedWhileShown", {}, {0}, 0},
                      ModeCase{"SwitchedThereAndBack", {}, {0, 1}, 1},
                      ModeCase{"LeftAfterStartingInIt", {0}, {1}, 1},
                      ModeCase{"AnyNonZeroFlagMeansOnScreen", {0}, {-7}, 1},
                      ModeCase{"RepeatedWishesCostNothing", {}, {0, 0, 0}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the picture ----------------------------------------------------------------------------

struct CameraCase {
    const char* name;
    double a, b, c;
    int perspective;
    int width, height;
};

class SamePicture : public ::testing::TestWithParam<CameraCase> {
protected:
    void SetUp() override {
        const CameraCase& c = GetParam();
        ASSERT_GE(KvCreateObject(), 0);
        ASSERT_EQ(KvMoveWindow(0, 0, c.width, c.height), 0);
        ASSERT_EQ(KvShowWindow(), 0);
        window_ = kvtest::currentWindow();
        ASSERT_EQ(kvtest::setGridFrom(40, 30, hill), 0);
        ASSERT_EQ(KvSetPerspective(c.perspective), 0);
        ASSERT_EQ(KvRotate(c.a, c.b, c.c), 0);
        ASSERT_EQ(KvRedraw(), 0);
    }
    void TearDown() override { KvClose(); }
    Frame paintAndRead() { return kvtest::paintAndRead(window_); }
    WindowHandle window_ = kNoWindow;
};

// Both modes rasterise the same scene with the same GL at the same size: the only allowed
// difference is a rounding step in a channel (tolerance 2), and then on no more than 0.1 %
// of the pixels.
TEST_P(SamePicture, BothModesDrawTheSameFrame) {
    const Frame onScreen = paintAndRead();
    ASSERT_EQ(KvSetFullWindow(0), 0);
    ASSERT_EQ(fullWindow(window_), 0);
    const Frame memory = paintAndRead();
    ASSERT_EQ(memory.width, GetParam().width);
    ASSERT_EQ(memory.height, GetParam().height);
    // The surface is there at all (not a blank frame in both).
    EXPECT_GT(memory.count([](int r, int g, int b) { return !isWhite(r, g, b); }), memory.width * memory.height / 10);
    EXPECT_LE(differingShare(onScreen, memory, 2), 0.001);
    // And back: the on-screen frame is the same again.
    ASSERT_EQ(KvSetFullWindow(1), 0);
    ASSERT_EQ(fullWindow(window_), 1);
    EXPECT_LE(differingShare(onScreen, paintAndRead(), 2), 0.001);
}

INSTANTIATE_TEST_SUITE_P(Cameras, SamePicture,
                         ::testing::Values(CameraCase{"TurnedInPerspective", -60, 0, 30, 1, 160, 120},
                                           CameraCase{"FromAboveOrthographic", 0, 0, 0, 0, 160, 120},
                                           CameraCase{"TallWindow", -45, 10, 120, 1, 90, 170},
                                           CameraCase{"OddWidth", -30, 0, 200, 1, 131, 77}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- canvas margins ---------------------------------------------------------------------------

struct MarginCase {
    const char* name;
    int left, top, right, bottom;
};

class CanvasMargins : public ::testing::TestWithParam<MarginCase> {
protected:
    static constexpr int kSceneWidth = 150, kSceneHeight = 110;
    void TearDown() override { KvClose(); }
    Frame paintAndRead(WindowHandle window) {
        postMessage(window, WM_PAINT, 0, 0);
        kvtest::flushWindow(window);
        Frame f;
        readLastFrame(window, &f.rgba, &f.width, &f.height);
        return f;
    }
};

// The frame of a window with margins is, inside them, the on-screen frame of a window of the
// inner size (the camera fits the blit rectangle, not the client area), to the tolerance of
// SamePicture; the bands hold the background colour and nothing else.
TEST_P(CanvasMargins, TheSceneSitsInsideAndTheBandsShowTheBackground) {
    const MarginCase& c = GetParam();
    ASSERT_GE(KvCreateObject(), 0);
    ASSERT_EQ(KvMoveWindow(0, 0, kSceneWidth, kSceneHeight), 0);
    ASSERT_EQ(KvShowWindow(), 0);
    const WindowHandle window = kvtest::currentWindow();
    ASSERT_EQ(kvtest::setGridFrom(40, 30, hill), 0);
    ASSERT_EQ(KvSetBackgroundColor(250, 240, 200), 0);
    ASSERT_EQ(KvRotate(-60, 0, 30), 0);
    ASSERT_EQ(KvRedraw(), 0);
    const Frame inner = paintAndRead(window);
    ASSERT_EQ(inner.width, kSceneWidth);

    kv::withCurrentView([&](kv::OpenGL3DOdivaView& v) {
        v.canvasMargins = {c.left, c.top, c.right, c.bottom};
        return 0;
    });
    const int width = kSceneWidth + std::max(c.left, 0) + std::max(c.right, 0);
    const int height = kSceneHeight + std::max(c.top, 0) + std::max(c.bottom, 0);
    ASSERT_EQ(KvMoveWindow(0, 0, width, height), 0);
    ASSERT_EQ(KvSetFullWindow(0), 0);
    ASSERT_EQ(fullWindow(window), 0);
    const Frame whole = paintAndRead(window);
    ASSERT_EQ(whole.width, width);
    ASSERT_EQ(whole.height, height);

    const int x0 = std::max(c.left, 0), y0 = std::max(c.top, 0);
    Frame crop;
    crop.width = kSceneWidth;
    crop.height = kSceneHeight;
    int bandPixels = 0, foreignBandPixels = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto p = whole.at(x, y);
            if (x >= x0 && x < x0 + kSceneWidth && y >= y0 && y < y0 + kSceneHeight) {
                crop.rgba.insert(crop.rgba.end(), {uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2]), 255});
            } else {
                ++bandPixels;
                foreignBandPixels += p != std::array<int, 3>{250, 240, 200};
            }
        }
    EXPECT_EQ(bandPixels, width * height - kSceneWidth * kSceneHeight);
    EXPECT_EQ(foreignBandPixels, 0);
    EXPECT_LE(differingShare(inner, crop, 2), 0.001);
}

INSTANTIATE_TEST_SUITE_P(Sides, CanvasMargins,
                         ::testing::Values(MarginCase{"None", 0, 0, 0, 0}, MarginCase{"AllSides", 20, 10, 30, 15},
                                           MarginCase{"LeftOnly", 37, 0, 0, 0},
                                           MarginCase{"BottomRightOdd", 0, 0, 9, 23},
                                           MarginCase{"NegativeCountAsNone", -12, 5, 0, -40}),
                         [](const auto& info) { return std::string(info.param.name); });

// Margins that leave the scene no room: the window shows only the background, and the view
// keeps painting once they give room again.
TEST(CanvasMarginsEdge, MarginsWiderThanTheWindowLeaveOnlyTheBackground) {
    ASSERT_GE(KvCreateObject(), 0);
    ASSERT_EQ(KvMoveWindow(0, 0, 120, 90), 0);
    ASSERT_EQ(KvSetFullWindow(0), 0);
    ASSERT_EQ(KvShowWindow(), 0);
    const WindowHandle window = kvtest::currentWindow();
    ASSERT_EQ(kvtest::setGridFrom(40, 30, hill), 0);
    ASSERT_EQ(KvSetBackgroundColor(0, 0, 0), 0);
    ASSERT_EQ(KvRedraw(), 0);
    auto paint = [&] {
        postMessage(window, WM_PAINT, 0, 0);
        kvtest::flushWindow(window);
        Frame f;
        readLastFrame(window, &f.rgba, &f.width, &f.height);
        return f;
    };
    auto notBlack = [](int r, int g, int b) { return r || g || b; };
    ASSERT_GT(paint().count(notBlack), 120 * 90 / 10);
    for (const kv::COpenGLView::CanvasMargins m : {kv::COpenGLView::CanvasMargins{60, 0, 60, 0},
                                                    kv::COpenGLView::CanvasMargins{0, 2000000000, 0, 2000000000}}) {
        kv::withCurrentView([&](kv::OpenGL3DOdivaView& v) {
            v.canvasMargins = m;
            return 0;
        });
        const Frame f = paint();
        ASSERT_EQ(f.width, 120);
        EXPECT_EQ(f.count(notBlack), 0);
    }
    kv::withCurrentView([&](kv::OpenGL3DOdivaView& v) {
        v.canvasMargins = {10, 10, 10, 10};
        return 0;
    });
    EXPECT_GT(paint().count(notBlack), 100 * 70 / 10);
    EXPECT_EQ(KvClose(), 0);
}

// ---- resize, redraw, colour -------------------------------------------------------------------

class MemoryView : public kvtest::ShownView {
protected:
    void SetUp() override {
        ShownView::SetUp();
        ASSERT_EQ(KvSetFullWindow(0), 0);
        ASSERT_EQ(fullWindow(window_), 0);
    }
};

TEST_F(MemoryView, TheTargetAndTheFrameFollowTheWindowSize) {
    const int sizes[][2] = {{260, 140}, {64, 200}, {1, 1}, {kWidth, kHeight}};
    for (const auto& size : sizes) {
        ASSERT_EQ(KvMoveWindow(0, 0, size[0], size[1]), 0);
        kvtest::flushWindow(window_);
        const Frame f = paintAndRead();
        EXPECT_EQ(f.width, size[0]);
        EXPECT_EQ(f.height, size[1]);
        onView([&](kv::OpenGL3DOdivaView& v) {
            EXPECT_EQ(v.memoryTarget().width(), size[0]);
            EXPECT_EQ(v.memoryTarget().height(), size[1]);
        });
    }
}

TEST_F(MemoryView, RedrawRebuildsOnTheWindowThreadAndShowsTheGrid) {
    // Only the scene counts here: the legend would show the new levels at once.
    ASSERT_EQ(KvColorBarSetShow(0), 0);
    ASSERT_EQ(KvColorBarRedraw(), 0);
    kvtest::flushWindow(window_);
    ASSERT_EQ(kvtest::setGridFrom(20, 20, hill), 0);
    const Frame before = paintAndRead();
    EXPECT_EQ(before.count([](int r, int g, int b) { return !isWhite(r, g, b); }), 0);
    // KvRedraw only posts in this mode: the scene changes once the window thread got to it.
    ASSERT_EQ(KvRedraw(), 0);
    kvtest::flushWindow(window_);
    const Frame after = paintAndRead();
    EXPECT_GT(after.count([](int r, int g, int b) { return !isWhite(r, g, b); }), after.width * after.height / 10);
    ASSERT_EQ(KvColorBarSetColorsCount(3), 0);
    ASSERT_EQ(KvColorBarRedraw(), 0);
    kvtest::flushWindow(window_);
    EXPECT_GT(differingShare(after, paintAndRead(), 8), 0.05);  // three bands now
    EXPECT_EQ(KvTitleRedraw(), 0);
}

// The title is made again for the frame after KvTitleRedraw in this mode too: setting the
// line alone changes nothing, the redraw brings it into the top quarter (a 20-pixel line and
// its spacing) and nowhere else.
TEST_F(MemoryView, ATitleRedrawShowsTheNewLine) {
    ASSERT_EQ(kvtest::setGridFrom(20, 20, hill), 0);
    ASSERT_EQ(KvRedraw(), 0);
    const Frame before = paintAndRead();
    ASSERT_EQ(KvTitleSetText(0, "Memory title"), 0);
    EXPECT_EQ(paintAndRead().rgba, before.rgba);
    ASSERT_EQ(KvTitleRedraw(), 0);
    const Frame after = paintAndRead();
    ASSERT_EQ(after.width, before.width);
    int changed = 0, changedBelowTitle = 0;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x)
            if (after.at(x, y) != before.at(x, y)) {
                ++changed;
                changedBelowTitle += y >= kHeight / 4;
            }
    EXPECT_GT(changed, 20);
    EXPECT_EQ(changedBelowTitle, 0);
}

TEST_F(MemoryView, TheBackgroundColourFillsAnEmptyScene) {
    ASSERT_EQ(KvSetBackgroundColor(10, 120, 230), 0);
    const Frame f = paintAndRead();
    ASSERT_EQ(f.width, kWidth);
    const std::array<int, 3> expected{10, 120, 230};
    for (const auto& xy : {std::array{0, 0}, std::array{kWidth - 1, kHeight - 1}, std::array{kWidth / 2, kHeight / 3}})
        EXPECT_EQ(f.at(xy[0], xy[1]), expected) << xy[0] << "," << xy[1];
}

TEST_F(MemoryView, AHiddenWindowIsNotPainted) {
    const Frame shown = paintAndRead();
    ASSERT_EQ(KvHideWindow(), 0);
    ASSERT_EQ(KvSetBackgroundColor(0, 0, 0), 0);
    const Frame hidden = paintAndRead();
    EXPECT_EQ(hidden.at(5, 5), shown.at(5, 5));
    ASSERT_EQ(KvShowWindow(), 0);
    EXPECT_EQ(paintAndRead().at(5, 5), (std::array<int, 3>{0, 0, 0}));
}

// ---- under load --------------------------------------------------------------------------------

TEST(MemoryDCStress, SwitchingModesUnderLoad) { kvtest::switchModesUnderLoad(6); }

}  // namespace
