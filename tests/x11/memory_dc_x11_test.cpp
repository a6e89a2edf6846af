// Memory-DC mode in real X11 windows under Xvfb: what the X server shows of the window (read
// back through a second connection, not from the library), the same picture as on-screen,
// and the start on a server whose windows get no GL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "support/frame_compare.h"
#include "support/mode_switch_load.h"
#include "support/view_fixture.h"
#include "support/x11_screenshot.h"

using namespace kv::platform;
using kvtest::differingShare;
using kvtest::Frame;

namespace {

constexpr int kWidth = 220, kHeight = 170;

double hill(double x, double y) { return 30 * std::sin(x / 5.0) * std::cos(y / 7.0) + 0.5 * x; }

bool isWhite(int r, int g, int b) { return r == 255 && g == 255 && b == 255; }

// The window's top-left width x height pixels as the X server has them.
Frame screenshot(Display* peer, unsigned long xid, int width = kWidth, int height = kHeight) {
    return kvtest::screenshot(peer, xid, width, height);
}

int surfacePixels(const Frame& f) { return f.count([](int r, int g, int b) { return !isWhite(r, g, b); }); }

class X11MemoryDC : public ::testing::Test {
protected:
    void SetUp() override {
        // The server resets when its last client leaves (the death test's child may have
        // been that client) and refuses connections for a moment while it does.
        kvtest::waitUntil([&] { return (peer_ = XOpenDisplay(nullptr)) != nullptr; }, 2000);
        if (!peer_) GTEST_SKIP() << "no X display";
    }
    void TearDown() override {
        refuseWindowGLForTests(false);
        if (window_ != kNoWindow) KvClose();
        if (peer_) XCloseDisplay(peer_);
    }
    // A view with the test grid, shown at (30, 40) and painted; false when it did not start.
    void show(int expectedStatus = 0) {
        ASSERT_GE(KvCreateObject(), 0);
        ASSERT_EQ(KvMoveWindow(30, 40, kWidth, kHeight), 0);
        ASSERT_EQ(kvtest::setGridFrom(40, 30, hill), 0);
        ASSERT_EQ(KvShowWindow(), expectedStatus) << KvGetLastError();
        ASSERT_EQ(activeBackend(), Backend::X11);
        window_ = kvtest::currentWindow();
        if (expectedStatus != 0) return;
        xid_ = nativeWindowId(window_);
        ASSERT_NE(xid_, 0u);
        ASSERT_EQ(KvRotate(-60, 0, 30), 0);
        ASSERT_EQ(KvRedraw(), 0);
    }
    // Paints and waits until the server shows a frame with the surface in it.
    Frame paintAndCapture(int width = kWidth, int height = kHeight) {
        Frame f;
        kvtest::waitUntil([&] {
            postMessage(window_, WM_PAINT, 0, 0);
            kvtest::flushWindow(window_);
            f = screenshot(peer_, xid_, width, height);
            return surfacePixels(f) > width * height / 10;
        });
        return f;
    }
    int fullWindow() {
        kvtest::flushWindow(window_);
        int flag = -1;
        EXPECT_EQ(KvGetFullWindow(&flag), 0);
        return flag;
    }

    Display* peer_ = nullptr;
    WindowHandle window_ = kNoWindow;
    unsigned long xid_ = 0;
};

// The server's copy of the window: the same frame in both modes, within one rounding step
// per channel on no more than 0.1 % of the pixels (the same GL draws both).
TEST_F(X11MemoryDC, TheServerShowsTheSameSurfaceInBothModes) {
    show();
    const Frame onScreen = paintAndCapture();
    ASSERT_GT(surfacePixels(onScreen), kWidth * kHeight / 10);
    ASSERT_EQ(KvSetFullWindow(0), 0);
    ASSERT_EQ(fullWindow(), 0);
    const Frame memory = paintAndCapture();
    ASSERT_GT(surfacePixels(memory), kWidth * kHeight / 10);
    EXPECT_LE(differingShare(onScreen, memory, 2), 0.001);
    // What the library kept of the presented frame is what the server shows.
    Frame kept;
    setFrameCapture(window_, true);
    postMessage(window_, WM_PAINT, 0, 0);
    kvtest::flushWindow(window_);
    ASSERT_TRUE(readLastFrame(window_, &kept.rgba, &kept.width, &kept.height));
    EXPECT_LE(differingShare(kept, screenshot(peer_, xid_), 0), 0.0);
}

// With canvas margins the server shows the scene inside them and the white background in
// the bands; inside, the picture is the on-screen frame of a window of the inner size (same
// tolerance as above).
TEST_F(X11MemoryDC, TheServerShowsTheSceneInsideTheCanvasMargins) {
    show();
    const Frame inner = paintAndCapture();
    ASSERT_GT(surfacePixels(inner), kWidth * kHeight / 10);
    const int left = 24, top = 12, right = 31, bottom = 17;
    const int width = kWidth + left + right, height = kHeight + top + bottom;
    kv::withCurrentView([&](kv::OpenGL3DOdivaView& v) {
        v.canvasMargins = {left, top, right, bottom};
        return 0;
    });
    ASSERT_EQ(KvMoveWindow(30, 40, width, height), 0);
    ASSERT_EQ(KvSetFullWindow(0), 0);
    ASSERT_EQ(fullWindow(), 0);
    Frame whole, crop;
    int bandSurface = 0;
    // The first captures may still show the frame of before the move.
    EXPECT_TRUE(kvtest::waitUntil([&] {
        whole = paintAndCapture(width, height);
        crop = Frame{kWidth, kHeight, {}};
        bandSurface = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto p = whole.at(x, y);
                if (x >= left && x < left + kWidth && y >= top && y < top + kHeight)
                    crop.rgba.insert(crop.rgba.end(), {uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2]), 255});
                else
                    bandSurface += !isWhite(p[0], p[1], p[2]);
            }
        return bandSurface == 0 && differingShare(inner, crop, 2) <= 0.001;
    }));
    EXPECT_EQ(bandSurface, 0);
    EXPECT_LE(differingShare(inner, crop, 2), 0.001);
}

TEST_F(X11MemoryDC, AnExposedWindowIsPaintedAgain) {
    show();
    ASSERT_EQ(KvSetFullWindow(0), 0);
    ASSERT_EQ(fullWindow(), 0);
    const Frame before = paintAndCapture();
    // Clearing the window on the server sends an Expose, which must bring the frame back.
    XClearArea(peer_, xid_, 0, 0, 0, 0, True);
    XFlush(peer_);
    Frame after;
    EXPECT_TRUE(kvtest::waitUntil([&] {
        after = screenshot(peer_, xid_);
        return differingShare(before, after, 0) == 0.0;
    }));
}

// A server whose windows get no GL: the view starts all the same, in memory-DC mode on the
// headless GL path, shows its frames through XPutImage and cannot be switched on-screen.
TEST_F(X11MemoryDC, AWindowWithoutGLStartsInMemoryDCMode) {
    refuseWindowGLForTests(true);
    show();
    EXPECT_STREQ(KvGetLastError(), "");
    EXPECT_EQ(fullWindow(), 0);
    const Frame shown = paintAndCapture();
    EXPECT_GT(surfacePixels(shown), kWidth * kHeight / 10);
    ASSERT_EQ(KvSetFullWindow(1), 0);
    EXPECT_EQ(fullWindow(), 0);
    // Turning the scene still reaches the window.
    ASSERT_EQ(KvRotate(0, 0, 0), 0);
    EXPECT_TRUE(kvtest::waitUntil([&] {
        postMessage(window_, WM_PAINT, 0, 0);
        kvtest::flushWindow(window_);
        return differingShare(shown, screenshot(peer_, xid_), 8) > 0.05;
    }));
    ASSERT_EQ(KvClose(), 0);
    EXPECT_FALSE(isWindow(window_));
    window_ = kNoWindow;
}

// The switch under load in real windows: resizes come back as ConfigureNotify, frames go
// out through XPutImage.
TEST(X11MemoryDCStress, SwitchingModesUnderLoad) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    kvtest::switchModesUnderLoad(4);
}

// No GL for the window and no working driver at all: the start fails with its status, as it
// always did, and leaves no window behind.
int startWithoutAnyGL() {
    refuseWindowGLForTests(true);
    setenv("LIBGL_DRIVERS_PATH", "/nonexistent", 1);
    setenv("GALLIUM_DRIVER", "none", 1);
    if (KvCreateObject() < 0) return 100;
    const int status = KvShowWindow();
    int failures = (status == -2 || status == -3 || status == -4) ? 0 : 1;
    int x, y, w, h;
    failures += KvGetWindowPosition(&x, &y, &w, &h) == -1 ? 0 : 2;
    return failures;
}

TEST(X11MemoryDCDeathTest, NoGLAtAllFailsTheStartWithItsStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(startWithoutAnyGL()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
