// Views with windows on the headless backend: the start handshake, showing again, closing
// through KvClose and through the close box, the host callback, and message order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "api/kvlib_app.h"
#include "api/window_thread.h"
#include "common/error.h"
#include "kvlib/kvlib.h"
#include "support/view_test_util.h"

using namespace kv::platform;
using kvtest::CallbackLog;

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GE(KvCreateObject(), 0);
        ASSERT_EQ(KvSetCallbackfunction(&CallbackLog::record), 0);
        CallbackLog::reset();
    }
    void TearDown() override { KvClose(); }
};

TEST_F(WindowTest, ShowCreatesTheWindowAtTheStoredRectangle) {
    ASSERT_EQ(KvMoveWindow(20, 30, 320, 200), 0);
    ASSERT_EQ(KvShowWindow(), 0) << kv::lastError();
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(KvGetWindowPosition(&x, &y, &w, &h), 0);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(KvShowWindow(), 0);  // shows again and redraws
    EXPECT_TRUE(isWindowVisible(kvtest::currentWindow()));
}

TEST_F(WindowTest, TheFirstFrameIsTheBackgroundColour) {
    ASSERT_EQ(KvMoveWindow(0, 0, 64, 48), 0);
    ASSERT_EQ(KvShowWindow(), 0);
    const WindowHandle window = kvtest::currentWindow();
    kvtest::flushWindow(window);
    uint8_t px[4];
    ASSERT_TRUE(kvtest::framePixel(window, 10, 10, px));
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(px[2], 255);
}

TEST_F(WindowTest, CloseRunsTheDestroySequenceOnce) {
    ASSERT_EQ(KvShowWindow(), 0);
    const WindowHandle window = kvtest::currentWindow();
    EXPECT_EQ(KvClose(), 0);
    EXPECT_EQ(CallbackLog::zeros.load(), 1);
    EXPECT_FALSE(isWindow(window));
    int nx = 5, ny = 5;
    EXPECT_EQ(KvShowWindow(), -1);
    EXPECT_EQ(KvGridGetSize(&nx, &ny), -1);
    EXPECT_EQ(KvMoveWindow(0, 0, 1, 1), -1);
    EXPECT_EQ(KvClose(), -1);
}

TEST_F(WindowTest, CloseBoxRunsTheSameSequence) {
    ASSERT_EQ(KvShowWindow(), 0);
    const WindowHandle window = kvtest::currentWindow();
    ASSERT_TRUE(postMessage(window, WM_CLOSE, 0, 0));
    ASSERT_TRUE(kvtest::waitUntil([&] { return !isWindow(window); }));
    EXPECT_EQ(CallbackLog::zeros.load(), 1);
    EXPECT_EQ(KvShowWindow(), -1);
    EXPECT_EQ(KvClose(), -1);
}

TEST_F(WindowTest, HidingAndMinimisingCallTheHostWithOne) {
    ASSERT_EQ(KvShowWindow(), 0);
    const WindowHandle window = kvtest::currentWindow();
    ASSERT_EQ(KvHideWindow(), 0);
    ASSERT_TRUE(kvtest::waitUntil([] { return CallbackLog::ones.load() == 1; }));
    ASSERT_EQ(KvHideWindow(), 0);  // already hidden: no second call
    ASSERT_EQ(KvShowWindow(), 0);
    postMessage(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    kvtest::flushWindow(window);
    EXPECT_EQ(CallbackLog::ones.load(), 2);
    postMessage(window, WM_SYSCOMMAND, 0xF120 /* SC_RESTORE */, 0);
    kvtest::flushWindow(window);
    EXPECT_EQ(CallbackLog::ones.load(), 2);
    EXPECT_EQ(CallbackLog::zeros.load(), 0);
}

// A move posted just before KvClose is handled before the window goes away: the host
// callback, which runs first in the destroy sequence, already sees the new rectangle.
Rect g_rectAtDestroy;
WindowHandle g_closing = kNoWindow;
void KVAPI recordRect(int32_t reason) {
    if (reason == 0) getWindowRect(g_closing, &g_rectAtDestroy);
}

TEST_F(WindowTest, WorkPostedBeforeCloseIsDoneFirst) {
    ASSERT_EQ(KvMoveWindow(0, 0, 100, 100), 0);
    ASSERT_EQ(KvShowWindow(), 0);
    g_closing = kvtest::currentWindow();
    ASSERT_EQ(KvSetCallbackfunction(&recordRect), 0);
    ASSERT_EQ(KvMoveWindow(5, 6, 210, 110), 0);
    ASSERT_EQ(KvClose(), 0);
    EXPECT_EQ(g_rectAtDestroy.x, 5);
    EXPECT_EQ(g_rectAtDestroy.width, 210);
    EXPECT_EQ(g_rectAtDestroy.height, 110);
}

TEST_F(WindowTest, MessagesForUnknownWindowsGoToTheDefaultHandler) {
    // Before the thread stores the handle, the procedure cannot find the view: it must
    // behave exactly like the default handler.
    EXPECT_EQ(kv::kvWindowProc(0x7FFFFFF0u, WM_PAINT, 0, 0), defWindowProc(0x7FFFFFF0u, WM_PAINT, 0, 0));
    EXPECT_EQ(kv::kvWindowProc(0x7FFFFFF0u, WM_DESTROY, 0, 0), 0);
}

// Four host threads call exports on the current view while its window thread paints and
// handles posted mouse messages; then the view is closed. Repeated to shake out races.
TEST(WindowStress, HostThreadsAndTheWindowThreadShareTheView) {
    for (int round = 0; round < 50; ++round) {
        ASSERT_GE(KvCreateObject(), 0);
        ASSERT_EQ(KvMoveWindow(0, 0, 96, 64), 0);
        ASSERT_EQ(KvShowWindow(), 0);
        const WindowHandle window = kvtest::currentWindow();
        std::vector<std::thread> hosts;
        for (int t = 0; t < 4; ++t) {
            hosts.emplace_back([t, window] {
                for (int k = 0; k < 20; ++k) {
                    int x, y, w, h;
                    KvMoveWindow(t, k, 96, 64);
                    KvGetWindowPosition(&x, &y, &w, &h);
                    KvShowWindow();
                    postMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, makeLParam(10 + k, 10));
                    postMessage(window, WM_MOUSEMOVE, MK_LBUTTON, makeLParam(20 + k, 15));
                    postMessage(window, WM_LBUTTONUP, 0, makeLParam(20 + k, 15));
                    postMessage(window, WM_PAINT, 0, 0);
                }
            });
        }
        for (auto& h : hosts) h.join();
        ASSERT_EQ(KvClose(), 0);
        EXPECT_FALSE(isWindow(window));
    }
}

}  // namespace

namespace {

void KVAPI printReason(int32_t reason) { std::fprintf(stderr, "host callback %d\n", reason); }

// A host that exits with views still open: each window is closed on its own thread while the
// GL driver still works, and the process ends normally.
void exitWithOpenViews() {
    KvCreateObject();
    KvSetCallbackfunction(&printReason);
    KvMoveWindow(0, 0, 64, 64);
    KvShowWindow();
    double x[] = {0, 1, 2}, y[] = {0, 1}, z[] = {1, 2, 3, 4, 5, 6};
    KvSetGrid(3, 2, x, y, z, nullptr);
    KvRedraw();
    KvCreateObject();
    KvShowWindow();
    KvCreateObject();  // never shown
    std::exit(0);
}

TEST(WindowExitDeathTest, ExitingWithOpenViewsClosesThemCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWithOpenViews(), ::testing::ExitedWithCode(0), "host callback 0");
}

}  // namespace

namespace {

// A machine whose GL driver cannot be loaded: the start fails at its GL step with a status,
// the window it made is taken down again, and the view stays usable without a window.
int showWithoutADriver() {
    setenv("LIBGL_DRIVERS_PATH", "/nonexistent", 1);
    int failures = 0;
    if (KvCreateObject() < 0) return 100;
    const int status = KvShowWindow();
    failures += (status == -2 || status == -3 || status == -4) ? 0 : 1;
    failures += KvShowWindow() == status ? 0 : 2;  // a second try fails the same way
    int x, y, w, h;
    failures += KvGetWindowPosition(&x, &y, &w, &h) == -1 ? 0 : 4;  // no window left behind
    failures += KvSetBackgroundColor(1, 2, 3) == 0 ? 0 : 8;        // the view still works
    failures += KvClose() == 0 ? 0 : 16;
    return failures;
}

TEST(WindowStartDeathTest, AStartWithoutAWorkingDriverReportsAStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(showWithoutADriver()), ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// The host callback runs on the window thread under the view's lock: exports it calls for the
// same view are refused instead of waiting for that lock for ever.
std::atomic<int> g_closeFromCallback{0}, g_getFromCallback{0}, g_showFromCallback{0};
void KVAPI callIntoTheView(int32_t reason) {
    if (reason != 0) return;
    int r, g, b;
    g_getFromCallback = KvGetBackgroundColor(&r, &g, &b);
    g_showFromCallback = KvShowWindow();
    g_closeFromCallback = KvClose();
}

TEST(WindowCallback, ExportsCalledFromTheCallbackDoNotHang) {
    ASSERT_GE(KvCreateObject(), 0);
    ASSERT_EQ(KvShowWindow(), 0);
    ASSERT_EQ(KvSetCallbackfunction(&callIntoTheView), 0);
    const WindowHandle window = kvtest::currentWindow();
    ASSERT_EQ(KvClose(), 0);
    EXPECT_FALSE(isWindow(window));
    EXPECT_EQ(g_getFromCallback.load(), -1);
    EXPECT_EQ(g_showFromCallback.load(), -1);
    EXPECT_EQ(g_closeFromCallback.load(), -1);
    // and through the close box
    ASSERT_GE(KvCreateObject(), 0);
    ASSERT_EQ(KvShowWindow(), 0);
    const WindowHandle second = kvtest::currentWindow();
    g_closeFromCallback = 0;
    postMessage(second, WM_CLOSE, 0, 0);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !isWindow(second); }));
    EXPECT_EQ(g_closeFromCallback.load(), -1);
    ASSERT_GE(KvCreateObject(), 0);  // the callback is process-wide: take it away again
    EXPECT_EQ(KvSetCallbackfunction(nullptr), 0);
}

}  // namespace
