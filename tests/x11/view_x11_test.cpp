// Views in real X11 windows under Xvfb: showing at the stored rectangle, the close box, hiding
// and minimising, mouse drags from the X server, rendering and the image save, and the kvview
// tool as a user runs it. A second X connection plays the user and the window manager.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "glwindow/image_file.h"
#include "support/view_fixture.h"

// After our headers: Xlib defines None, Bool and Status as macros.
#include "support/x11_peer.h"

using namespace kv::platform;
using kvtest::CallbackLog;

namespace {

// Fixture for the X11 tests. Each test starts with a library view already shown at 40,50, sized
// 240x180, on the X11 backend. A second Display, peer_, sends events the way a user or window
// manager would. With no display the test is skipped before any view is made.
class X11View : public ::testing::Test {
protected:
    void SetUp() override {
        peer_ = XOpenDisplay(nullptr);
        if (!peer_) GTEST_SKIP() << "no X display";
        ASSERT_GE(KvCreateObject(), 0);
        ASSERT_EQ(KvSetCallbackfunction(&CallbackLog::record), 0);
        // The log is reset after the callback is registered but before the window is shown, so any
        // callback raised while showing counts toward the test's totals.
        CallbackLog::reset();
        ASSERT_EQ(KvMoveWindow(40, 50, 240, 180), 0);
        ASSERT_EQ(KvShowWindow(), 0);
        ASSERT_EQ(activeBackend(), Backend::X11);
        window_ = kvtest::currentWindow();
        xid_ = nativeWindowId(window_);
        // xid_ is the window the peer addresses; zero would mean every sent event goes nowhere.
        ASSERT_NE(xid_, 0u);
        setFrameCapture(window_, true);
    }
    void TearDown() override {
        // This runs even when a test has already closed the view; the -1 it then returns is
        // ignored.
        KvClose();
        if (peer_) XCloseDisplay(peer_);
    }
    void sendDeleteWindow() { kvtest::sendDeleteWindow(peer_, xid_); }
    void setWmState(long state) {
        kvtest::setWmState(peer_, xid_, state);
        // Without the flush the peer buffers the property change until its next round trip, and
        // the wait that follows could time out.
        XFlush(peer_);
    }
    void sendButton(int type, unsigned state, int x, int y) {
        kvtest::sendButton(peer_, xid_, type, Button1, state, x, y);
    }
    void sendMotion(unsigned state, int x, int y) { kvtest::sendMotion(peer_, xid_, state, x, y); }

    Display* peer_ = nullptr;
    WindowHandle window_ = kNoWindow;
    unsigned long xid_ = 0;
};

TEST_F(X11View, ShowsAtTheStoredRectangleAndShowsAgain) {
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(KvGetWindowPosition(&x, &y, &w, &h), 0);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(w, 240);
    EXPECT_EQ(h, 180);
    // The map request travels on the window's own connection: wait for the server to show it.
    XWindowAttributes attributes{};
    EXPECT_TRUE(kvtest::waitUntil([&] {
        // map_state becomes IsViewable only once the server has processed the map request.
        return XGetWindowAttributes(peer_, xid_, &attributes) && attributes.map_state == IsViewable;
    }));
    EXPECT_EQ(attributes.width, 240);
    // Showing a view that is already shown still returns 0.
    EXPECT_EQ(KvShowWindow(), 0);
}

TEST_F(X11View, TheCloseBoxRunsTheDestroySequence) {
    // A delete message from the peer must destroy the window, call the host exactly once with
    // reason 0, and leave nothing for show or close, which then return -1.
    sendDeleteWindow();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !isWindow(window_); }));
    EXPECT_EQ(CallbackLog::zeros.load(), 1);
    EXPECT_EQ(KvShowWindow(), -1);
    EXPECT_EQ(KvClose(), -1);
}

TEST_F(X11View, HidingAndMinimisingCallTheHostButRestoringDoesNot) {
    ASSERT_EQ(KvHideWindow(), 0);
    // Hiding gives reason 1 once; the iconic state below gives it a second time.
    ASSERT_TRUE(kvtest::waitUntil([] { return CallbackLog::ones.load() == 1; }));
    ASSERT_EQ(KvShowWindow(), 0);
    setWmState(IconicState);
    ASSERT_TRUE(kvtest::waitUntil([] { return CallbackLog::ones.load() == 2; }));
    setWmState(NormalState);
    // Pumping the window, syncing the peer, then pumping again lets the NormalState change reach
    // the window's queue, so a wrong callback would be counted before the check.
    kvtest::flushWindow(window_);
    XSync(peer_, False);
    kvtest::flushWindow(window_);
    EXPECT_EQ(CallbackLog::ones.load(), 2);
    EXPECT_EQ(CallbackLog::zeros.load(), 0);
}

TEST_F(X11View, ADragFromTheServerTurnsTheScene) {
    // A 12x12 grid of x*y gives a sloped, non-flat surface to turn.
    ASSERT_EQ(kvtest::setGridFrom(12, 12, [](double x, double y) { return x * y; }), 0);
    ASSERT_EQ(KvRedraw(), 0);
    // Press at 120,120, drag 50 pixels up with button 1 held, release at 120,70.
    sendButton(ButtonPress, 0, 120, 120);
    sendMotion(Button1Mask, 120, 70);
    sendButton(ButtonRelease, Button1Mask, 120, 70);
    XFlush(peer_);
    double a = 0, b = 0, c = 0;
    // Each poll pumps the queue and forces a paint so the drag is applied; it passes once the
    // first rotation angle exceeds 5 in magnitude.
    ASSERT_TRUE(kvtest::waitUntil([&] {
        kvtest::flushWindow(window_);
        postMessage(window_, WM_PAINT, 0, 0);
        kvtest::flushWindow(window_);
        KvGetRotate(&a, &b, &c);
        return std::fabs(a) > 5;
    }));
}

TEST_F(X11View, RendersTheBackgroundAndSavesImages) {
    ASSERT_EQ(KvSetBackgroundColor(0, 128, 255), 0);
    postMessage(window_, WM_PAINT, 0, 0);
    kvtest::flushWindow(window_);
    uint8_t px[4];
    // 120,90 is the centre of the 240x180 frame, where only background is expected; px holds red,
    // green, blue.
    ASSERT_TRUE(kvtest::framePixel(window_, 120, 90, px));
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 128);
    EXPECT_EQ(px[2], 255);

    ASSERT_EQ(KvImageSetSize(200, 150), 0);
    // The process id in the name keeps concurrent runs from sharing a file.
    const std::string path = ::testing::TempDir() + "kv_x11_save" + std::to_string(getpid()) + ".png";
    ASSERT_EQ(KvImageSave(path.c_str()), 0);
    // The window's queue is pumped before reading, so the save request is handled first.
    kvtest::flushWindow(window_);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(kv::readImageFile(path.c_str(), &rgba, &w, &h));
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 150);
    // rgba[1] is the green component of the first pixel, a background corner.
    EXPECT_EQ(rgba[1], 128);
    std::remove(path.c_str());
}

#ifdef KV_KVVIEW_BINARY
// Finds a top-level window titled "3D view" that belongs to no connection of ours.
Window findViewWindow(Display* d) {
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    // XQueryTree overwrites root; only direct children of the root are searched, and each fetched
    // name is freed.
    if (XQueryTree(d, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            if (XFetchName(d, children[i], &name) && name) {
                XWindowAttributes a;
                if (std::string(name) == "3D view" && XGetWindowAttributes(d, children[i], &a) &&
                    a.map_state == IsViewable)
                    found = children[i];
                XFree(name);
            }
        }
        if (children) XFree(children);
    }
    return found;
}

TEST(KvViewTool, OpensTurnsAndClosesAWindow) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) GTEST_SKIP() << "no X display";
    // The tool's window is found by title, so another open view would be mistaken for it.
    ASSERT_EQ(findViewWindow(d), 0u) << "no other view may be open";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string grid = std::string(KV_EXAMPLES) + "/sample.grd";
        // The child's stdout goes to /dev/null to hide kvview's help line; 127 reports a failed
        // exec, and _exit skips the parent's exit handlers.
        std::freopen("/dev/null", "w", stdout);
        execl(KV_KVVIEW_BINARY, "kvview", grid.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Window w = 0;
    EXPECT_TRUE(kvtest::waitUntil([&] { return (w = findViewWindow(d)) != 0; }, 20000));
    if (w) {
        // a drag, then the close box
        kvtest::sendButton(d, w, ButtonPress, Button1, 0, 100, 100);
        kvtest::sendMotion(d, w, Button1Mask, 160, 120);
        kvtest::sendButton(d, w, ButtonRelease, Button1, Button1Mask, 160, 120);
        kvtest::sendDeleteWindow(d, w);
    }
    int status = -1;
    // Polling with WNOHANG; on timeout the child is killed and reaped so no zombie remains, and
    // the test fails.
    const bool ended = kvtest::waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 20000);
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(ended);
    // kvview returns 0 only after its callback reports the window gone, so this checks the close
    // box ended it.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    XCloseDisplay(d);
}
#endif

}  // namespace
