// The box labels and the axes cross in a real X11 window under Xvfb: the window's frame
// shows the X, Y and Z labels in their axis colours until the ticks are turned off, and the
// cross in its three colours.
#include <gtest/gtest.h>

#include "support/view_fixture.h"

// After our headers: Xlib defines None, Bool and Status as macros.
#include "support/x11_peer.h"

using namespace kv::platform;
using kvtest::Frame;

namespace {

bool labelBlue(int r, int g, int b) { return b > 120 && r < 60 && g < 60; }
bool labelRed(int r, int g, int b) { return r > 120 && g < 60 && b < 60; }
bool labelGreen(int r, int g, int b) { return g > 120 && r < 60 && b < 60; }
bool crossBlue(int r, int g, int b) { return r < 8 && g < 8 && b > 247; }
bool crossRed(int r, int g, int b) { return r > 247 && g < 8 && b < 8; }
bool crossGreen(int r, int g, int b) { return r < 8 && std::abs(g - 204) < 8 && b < 8; }

class X11Axes : public ::testing::Test {
protected:
    void SetUp() override {
        peer_ = XOpenDisplay(nullptr);
        if (!peer_) GTEST_SKIP() << "no X display";
        ASSERT_GE(KvCreateObject(), 0);
        ASSERT_EQ(KvMoveWindow(20, 20, 400, 400), 0);
        ASSERT_EQ(KvShowWindow(), 0);
        ASSERT_EQ(activeBackend(), Backend::X11);
        window_ = kvtest::currentWindow();
        setFrameCapture(window_, true);
        ASSERT_EQ(KvColorBarSetMinColor(200, 200, 200), 0);
        ASSERT_EQ(KvColorBarSetMaxColor(120, 120, 120), 0);
        ASSERT_EQ(kvtest::setGridFrom(21, 21, [](double x, double y) { return x * y; }), 0);
        ASSERT_EQ(KvContoursSetShow(0), 0);
        ASSERT_EQ(KvRedraw(), 0);
    }
    void TearDown() override {
        KvClose();
        if (peer_) XCloseDisplay(peer_);
    }
    Frame paintAndRead() { return kvtest::paintAndRead(window_); }

    Display* peer_ = nullptr;
    WindowHandle window_ = kNoWindow;
};

TEST_F(X11Axes, TickLabelsAndTheAxesCrossReachTheWindow) {
    ASSERT_EQ(KvBoxSetShow(1), 0);
    ASSERT_EQ(KvRotate(-60, 0, 30), 0);
    Frame f = paintAndRead();
    EXPECT_GT(f.count(labelBlue), 30) << "X labels";
    EXPECT_GT(f.count(labelRed), 30) << "Y labels";
    EXPECT_GT(f.count(labelGreen), 30) << "Z labels";
    ASSERT_EQ(KvBoxTicksSetShow(0), 0);
    f = paintAndRead();
    EXPECT_EQ(f.count(labelBlue), 0);
    EXPECT_EQ(f.count(labelRed), 0);
    EXPECT_EQ(f.count(labelGreen), 0);
    ASSERT_EQ(KvAxesSetShow(1), 0);
    f = paintAndRead();
    EXPECT_GT(f.count(crossBlue), 40);
    EXPECT_GT(f.count(crossRed), 40);
    EXPECT_GT(f.count(crossGreen), 40);
}

}  // namespace
