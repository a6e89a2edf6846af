// A big surface while the view moves: a left-button drag or a turning wheel draws the coarse
// surface, the first frame after the release (or once the wheel has settled) the full one,
// and a saved image never shows the coarse one, even when taken in the middle of a drag.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "glwindow/image_file.h"
#include "scene/field_view.h"
#include "support/view_fixture.h"

using namespace kv::platform;
using kvtest::Frame;

namespace {

class DragSurfaceTest : public kvtest::ShownView {
protected:
    void SetUp() override {
        kvtest::ShownView::SetUp();
        ASSERT_EQ(KvColorBarSetShow(0), 0);
        ASSERT_EQ(KvColorBarRedraw(), 0);
        // Bumps a few cells wide: every third node misses them, so the two surfaces differ.
        onView([](kv::OpenGL3DOdivaView& v) { v.dragTriangleBudget = 1500; });
        ASSERT_EQ(kvtest::setGridFrom(60, 50, [](double x, double y) { return 4 * std::sin(1.3 * x) * std::cos(1.1 * y) + 0.2 * x; }), 0);
        ASSERT_EQ(KvRedraw(), 0);
        kvtest::flushWindow(window_);
    }

    int lastSurface() {
        int drawn = -1;
        onView([&](kv::OpenGL3DOdivaView& v) { drawn = v.lastSurfaceDrawn; });
        return drawn;
    }

    Frame saveAndRead(const char* name) {
        const std::string path = ::testing::TempDir() + "kv_drag_" + name + std::to_string(getpid()) + ".png";
        Frame f;
        EXPECT_EQ(KvImageSaveNow(path.c_str()), 0) << KvGetLastError();
        EXPECT_TRUE(kv::readImageFile(path.c_str(), &f.rgba, &f.width, &f.height));
        std::remove(path.c_str());
        return f;
    }
};

TEST_F(DragSurfaceTest, TheCoarseSurfaceIsMadeOnlyBeyondTheBudget) {
    int full = 0, coarse = 0;
    onView([&](kv::OpenGL3DOdivaView& v) {
        full = v.drawables.find("Surface")->uploadedIndexCount() / 3;
        coarse = v.coarseSurface() ? v.coarseSurface()->uploadedIndexCount() / 3 : 0;
    });
    EXPECT_GT(full, 1500);
    EXPECT_GT(coarse, 0);
    EXPECT_LE(coarse, 1500);
    // Within the budget, no coarse surface is drawn.
    onView([](kv::OpenGL3DOdivaView& v) { v.dragTriangleBudget = 0; });
    ASSERT_EQ(KvRedraw(), 0);
    kvtest::flushWindow(window_);
    onView([&](kv::OpenGL3DOdivaView& v) { coarse = v.coarseSurface() ? v.coarseSurface()->uploadedIndexCount() : 0; });
    EXPECT_EQ(coarse, 0);
    postMessage(window_, WM_LBUTTONDOWN, MK_LBUTTON, makeLParam(100, 80));
    kvtest::flushWindow(window_);
    EXPECT_EQ(lastSurface(), 1);
    postMessage(window_, WM_LBUTTONUP, 0, makeLParam(100, 80));
}

TEST_F(DragSurfaceTest, DragShowsTheCoarseSurfaceAndTheReleaseTheFullOne) {
    EXPECT_EQ(paintAndRead().width, kWidth);
    EXPECT_EQ(lastSurface(), 1) << "at rest";
    for (uintptr_t flags : {MK_LBUTTON, MK_LBUTTON | MK_SHIFT}) {  // rotate, then pan
        postMessage(window_, WM_LBUTTONDOWN, flags, makeLParam(100, 80));
        postMessage(window_, WM_MOUSEMOVE, flags, makeLParam(110, 60));
        kvtest::flushWindow(window_);
        EXPECT_EQ(lastSurface(), 2) << "dragging, flags " << flags;
        const Frame dragged = paintAndRead();
        EXPECT_EQ(lastSurface(), 2) << "a paint while the button is down";
        // The save in the middle of the drag renders the full surface.
        const Frame savedDragging = saveAndRead("during");
        postMessage(window_, WM_LBUTTONUP, 0, makeLParam(110, 60));
        kvtest::flushWindow(window_);  // the release asks for the frame itself
        EXPECT_EQ(lastSurface(), 1) << "after the release, flags " << flags;
        const Frame rest = paintAndRead();
        // Same camera: only the surface differs between the last drag frame and the rest one.
        ASSERT_EQ(rest.rgba.size(), dragged.rgba.size());
        EXPECT_NE(rest.rgba, dragged.rgba) << "the coarse surface shows";
        const Frame savedAtRest = saveAndRead("rest");
        ASSERT_GT(savedAtRest.width, 0);
        EXPECT_EQ(savedDragging.width, savedAtRest.width);
        EXPECT_TRUE(savedDragging.rgba == savedAtRest.rgba) << "a saved image never shows the coarse surface";
    }
}

TEST_F(DragSurfaceTest, TheWheelShowsTheCoarseSurfaceUntilItSettles) {
    // A settle time far above any scheduling delay of a loaded machine: the first frame
    // after the step surely falls inside it.
    onView([](kv::OpenGL3DOdivaView& v) { v.wheelSettle = std::chrono::milliseconds(5000); });
    paintAndRead();
    postMessage(window_, WM_MOUSEWHEEL, makeWParam(0, 120), makeLParam(100, 80));
    kvtest::flushWindow(window_);
    EXPECT_EQ(lastSurface(), 2) << "right after a wheel step";
    // Frames follow each other until the wheel has been still for the settle time; the last
    // is full.
    EXPECT_TRUE(kvtest::waitUntil([&] { return lastSurface() == 1; }, 30000));
}

}  // namespace
