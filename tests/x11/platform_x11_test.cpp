// The X11 backend under Xvfb: a real titled window, showing it, and the X events a user
// or a window manager causes turned into window messages. A second connection plays the
// user and the window manager with XSendEvent and XChangeProperty.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <string>

#include "common/error.h"
#include "platform/window_recorder.h"

// After our headers: Xlib defines None, Bool and Status as macros.
#include "support/x11_peer.h"

namespace {

using namespace kvtest;

// Runs until pred holds or the hang guard expires.
template <class Pred>
bool eventually(Pred pred) {
    // The deadline is fixed once before polling starts, and pred is checked again every 2 ms until
    // then. A pred that already holds returns true at once without sleeping. Returning false
    // instead of blocking lets callers wrap the wait in ASSERT_TRUE or EXPECT_TRUE.
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Each test gets a fresh hidden window owned by a WindowThread, plus a peer connection that sends
// events and reads the window's state back from the server. Results come from the shared
// MessageLog, which is filtered by window handle.
class X11Window : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is a process-wide singleton, so it is emptied here to drop messages left by
        // earlier tests.
        MessageLog::instance().clear();
        peer_ = XOpenDisplay(nullptr);
        if (!peer_) GTEST_SKIP() << "no X display";
        // WindowThread creates the window on a thread of its own. When that fails, window() is
        // kNoWindow and kv::lastError() holds the reason.
        owner_ = std::make_unique<WindowThread>();
        window_ = owner_->window();
        ASSERT_NE(window_, kNoWindow) << kv::lastError();
        ASSERT_EQ(activeBackend(), Backend::X11);
        xid_ = nativeWindowId(window_);
        ASSERT_NE(xid_, 0u);
    }
    void TearDown() override {
        // Destroying the owner tears the window down before the peer closes. The log is cleared
        // only after that, so messages logged during teardown are dropped as well.
        owner_.reset();
        if (peer_) XCloseDisplay(peer_);
        MessageLog::instance().clear();
    }

    Atom atom(const char* name) { return XInternAtom(peer_, name, False); }

    // An Expose sent after the events under test: once its WM_PAINT is in, every earlier
    // event from this connection has been translated, as X keeps one client's order.
    void sync() {
        // Paints that are already logged, such as the one after mapping, must not count. The wait
        // below therefore needs the WM_PAINT count to grow past this snapshot.
        const size_t before = MessageLog::instance().of(window_, {WM_PAINT}).size();
        XEvent e{};
        e.xexpose.type = Expose;
        e.xexpose.window = xid_;
        e.xexpose.count = 0;
        XSendEvent(peer_, xid_, False, ExposureMask, &e);
        XFlush(peer_);
        ASSERT_TRUE(eventually([&] { return MessageLog::instance().of(window_, {WM_PAINT}).size() > before; }));
    }

    void sendButton(int type, unsigned button, unsigned state, int x, int y, int xRoot, int yRoot) {
        kvtest::sendButton(peer_, xid_, type, button, state, x, y, xRoot, yRoot);
    }
    void sendMotion(unsigned state, int x, int y) { kvtest::sendMotion(peer_, xid_, state, x, y); }
    void setWmState(long state) { kvtest::setWmState(peer_, xid_, state); }

    MessageLog& log() { return MessageLog::instance(); }

    Display* peer_ = nullptr;
    std::unique_ptr<WindowThread> owner_;
    WindowHandle window_ = kNoWindow;
    unsigned long xid_ = 0;
};

TEST_F(X11Window, IsARealWindowTitled3DView) {
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(peer_, xid_, &name));
    EXPECT_STREQ(name, "3D view");
    XFree(name);

    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // This reads up to 64 32-bit units. The string is built with count as its length, which treats
    // each returned item as one byte of UTF-8.
    ASSERT_EQ(XGetWindowProperty(peer_, xid_, atom("_NET_WM_NAME"), 0, 64, False, atom("UTF8_STRING"), &type,
                                 &format, &count, &after, &data),
              Success);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), count), "3D view");
    XFree(data);

    Atom* protocols = nullptr;
    int protocolCount = 0;
    ASSERT_TRUE(XGetWMProtocols(peer_, xid_, &protocols, &protocolCount));
    ASSERT_EQ(protocolCount, 1);
    EXPECT_EQ(protocols[0], atom("WM_DELETE_WINDOW"));
    XFree(protocols);

    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(peer_, xid_, &attributes));
    // 640 x 480 is the size the window has before any move or resize.
    EXPECT_EQ(attributes.width, 640);
    EXPECT_EQ(attributes.height, 480);
    EXPECT_EQ(attributes.map_state, IsUnmapped) << "created hidden";
}

TEST_F(X11Window, ShowWindowMapsItAndNotifies) {
    // Showing a hidden window returns false, and hiding the shown window below returns true. The
    // result tracks whether the window was visible before the call.
    EXPECT_FALSE(showWindow(window_, SW_SHOW));
    ASSERT_TRUE(log().waitFor(window_, WM_SIZE));
    const auto shown = log().of(window_, {WM_SHOWWINDOW, WM_SIZE});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].message, WM_SHOWWINDOW);
    EXPECT_EQ(shown[0].wParam, 1u);
    // The WM_SIZE that follows the show carries the client size packed by makeLParam, with the
    // width first.
    EXPECT_EQ(shown[1].lParam, makeLParam(640, 480));
    EXPECT_TRUE(eventually([&] {
        XWindowAttributes a;
        return XGetWindowAttributes(peer_, xid_, &a) && a.map_state == IsViewable;
    }));
    EXPECT_TRUE(log().waitFor(window_, WM_PAINT)) << "the server exposes a newly mapped window";

    EXPECT_TRUE(showWindow(window_, SW_HIDE));
    EXPECT_TRUE(eventually([&] {
        XWindowAttributes a;
        return XGetWindowAttributes(peer_, xid_, &a) && a.map_state == IsUnmapped;
    }));
    // sync() ensures any message the UnmapNotify might have produced is already in the log before
    // counting. Only the two explicit WM_SHOWWINDOWs may be there: 1 for show and 0 for hide.
    sync();
    const auto hidden = log().of(window_, {WM_SHOWWINDOW});
    ASSERT_EQ(hidden.size(), 2u) << "the unmap itself adds nothing";
    EXPECT_EQ(hidden[1].wParam, 0u);
}

TEST_F(X11Window, TheCloseBoxLeadsToWmDestroy) {
    // The WM_DELETE_WINDOW client message becomes WM_CLOSE and then WM_DESTROY. After that the
    // window thread's loop ends with -1, as it does for any destroyed window.
    kvtest::sendDeleteWindow(peer_, xid_);
    ASSERT_TRUE(log().waitFor(window_, WM_DESTROY));
    EXPECT_EQ(owner_->join(), -1);
    EXPECT_FALSE(isWindow(window_));
    EXPECT_EQ(log().messages(window_, {WM_CLOSE, WM_DESTROY}), (std::vector<uint32_t>{WM_CLOSE, WM_DESTROY}));
}

TEST_F(X11Window, MouseEventsBecomeMessagesWithKeyFlags) {
    struct Case {
        const char* name;
        int type;
        unsigned button, state;
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    // Key flags come from the event state. The release case has Button1Mask set, but only MK_SHIFT
    // comes back, because the button is up after the release. For the wheel, Button4 gives +120
    // and Button5 gives -120 in the high word, with the key flags in the low word. Wheel messages
    // report the root coordinates (110, 220), while other messages report window coordinates.
    const Case cases[] = {
        {"press with shift", ButtonPress, Button1, ShiftMask, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, makeLParam(10, 20)},
        {"press with control", ButtonPress, Button1, ControlMask, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL,
         makeLParam(10, 20)},
        {"drag with shift", MotionNotify, 0, Button1Mask | ShiftMask, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT,
         makeLParam(30, 40)},
        {"plain move", MotionNotify, 0, 0, WM_MOUSEMOVE, 0, makeLParam(30, 40)},
        {"release with shift", ButtonRelease, Button1, Button1Mask | ShiftMask, WM_LBUTTONUP, MK_SHIFT,
         makeLParam(10, 20)},
        {"wheel away", ButtonPress, Button4, 0, WM_MOUSEWHEEL, makeWParam(0, 120), makeLParam(110, 220)},
        {"wheel toward with shift", ButtonPress, Button5, ShiftMask, WM_MOUSEWHEEL,
         makeWParam(static_cast<int>(MK_SHIFT), -120), makeLParam(110, 220)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the log for each case lets the size check demand exactly one mouse message from
        // this event.
        log().clear();
        if (c.type == MotionNotify)
            sendMotion(c.state, 30, 40);
        else
            sendButton(c.type, c.button, c.state, 10, 20, 110, 220);
        sync();
        const auto got = log().of(window_, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE, WM_MOUSEWHEEL});
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].message, c.message);
        EXPECT_EQ(got[0].wParam, c.wParam);
        EXPECT_EQ(got[0].lParam, c.lParam);
        // Every translated message must be handled on the thread that owns the window, not on the
        // test thread.
        EXPECT_EQ(got[0].thread, owner_->id());
    }
    // The wheel delta reads back signed from the high word.
    EXPECT_EQ(static_cast<int16_t>(hiWord(makeWParam(0, -120))), -120);

    log().clear();
    // A right-button press and a wheel-button release are sent together. A single sync covers
    // both, because the server keeps this connection's order.
    sendButton(ButtonPress, Button3, 0, 1, 1, 1, 1);
    sendButton(ButtonRelease, Button4, 0, 1, 1, 1, 1);
    sync();
    EXPECT_TRUE(log().of(window_, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE, WM_MOUSEWHEEL}).empty())
        << "right button and wheel releases are not reported";
}

TEST_F(X11Window, IconifyingReportsTheMinimiseCommandOnly) {
    struct Step {
        const char* name;
        long state;
        bool minimise;
    };
    // A minimise is reported only when WM_STATE changes to IconicState from another state. A
    // repeated IconicState, a NormalState and the first state after withdrawn report nothing.
    const Step steps[] = {
        {"normal after withdrawn", NormalState, false},
        {"iconified by the user", IconicState, true},
        {"iconic again", IconicState, false},
        {"restored", NormalState, false},
        {"iconified once more", IconicState, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        log().clear();
        setWmState(s.state);
        sync();
        EXPECT_EQ(log().of(window_, {WM_SYSCOMMAND}).size(), s.minimise ? 1u : 0u);
        // Any WM_SYSCOMMAND here must carry SC_MINIMIZE. The loop runs zero or one times,
        // depending on the count checked above.
        for (const auto& d : log().of(window_, {WM_SYSCOMMAND})) EXPECT_EQ(d.wParam, SC_MINIMIZE);
    }
    log().clear();
    // Deleting WM_STATE withdraws the window as far as the window manager is concerned. It must
    // report neither a command nor a show change, and the window must survive.
    XDeleteProperty(peer_, xid_, atom("WM_STATE"));
    sync();
    EXPECT_TRUE(log().of(window_, {WM_SYSCOMMAND, WM_SHOWWINDOW}).empty());
    EXPECT_TRUE(isWindow(window_));
}

TEST_F(X11Window, ResizesFollowBothTheCallerAndTheServer) {
    // A resize the caller asks for yields exactly one WM_SIZE. The ConfigureNotify the server
    // echoes back for it must not add a second one.
    ASSERT_TRUE(moveWindow(window_, 40, 50, 300, 200, true));
    EXPECT_TRUE(eventually([&] {
        XWindowAttributes a;
        return XGetWindowAttributes(peer_, xid_, &a) && a.width == 300 && a.height == 200;
    }));
    sync();
    const auto sizes = log().of(window_, {WM_SIZE});
    ASSERT_EQ(sizes.size(), 1u) << "the ConfigureNotify of our own resize adds nothing";
    EXPECT_EQ(sizes[0].lParam, makeLParam(300, 200));

    // A window manager resizing the window.
    log().clear();
    // A resize made on another connection reaches the window only as a ConfigureNotify. The client
    // size follows it, while the rectangle keeps the position (40, 50) set earlier.
    XResizeWindow(peer_, xid_, 222, 111);
    XFlush(peer_);
    ASSERT_TRUE(log().waitFor(window_, WM_SIZE));
    EXPECT_EQ(log().of(window_, {WM_SIZE})[0].lParam, makeLParam(222, 111));
    int width = 0, height = 0;
    ASSERT_TRUE(getClientSize(window_, &width, &height));
    EXPECT_EQ(width, 222);
    EXPECT_EQ(height, 111);
    Rect r;
    ASSERT_TRUE(getWindowRect(window_, &r));
    EXPECT_EQ(r.x, 40);
    EXPECT_EQ(r.y, 50);
}

TEST_F(X11Window, CursorsComeFromTheCursorFont) {
    // Each standard cursor must be non-zero, and Hand must differ from the other two. Asking for
    // Hand again returns the same handle.
    const CursorHandle arrow = standardCursor(StandardCursor::Arrow);
    const CursorHandle hand = standardCursor(StandardCursor::Hand);
    const CursorHandle sizeAll = standardCursor(StandardCursor::SizeAll);
    EXPECT_NE(arrow, 0u);
    EXPECT_NE(hand, 0u);
    EXPECT_NE(sizeAll, 0u);
    EXPECT_NE(hand, arrow);
    EXPECT_NE(hand, sizeAll);
    EXPECT_EQ(standardCursor(StandardCursor::Hand), hand) << "made once";
    setCursor(window_, hand);
    EXPECT_EQ(currentCursor(window_), hand);
    // A handle that names no cursor costs an X error, which must not end the process.
    setCursor(window_, 0x1234u);
    sync();
    EXPECT_EQ(currentCursor(window_), 0x1234u);
    setCursor(window_, 0);
    sync();
    EXPECT_TRUE(isWindow(window_));
}

TEST_F(X11Window, TheWindowSurfaceRendersAndCapturesItsFrame) {
    showWindow(window_, SW_SHOW);
    DeviceContext* dc = getDC(window_);
    ASSERT_NE(dc, nullptr) << kv::lastError();
    ASSERT_TRUE(setPixelFormat(dc)) << kv::lastError();
    GLContext* context = createContext(dc);
    ASSERT_NE(context, nullptr) << kv::lastError();
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(swapBuffers(dc)) << kv::lastError();
    // Frames are kept only after setFrameCapture is turned on, so the red frame above leaves
    // nothing to read.
    EXPECT_FALSE(readLastFrame(window_, &px, &w, &h)) << "no capture unless asked for";

    setFrameCapture(window_, true);
    glClearColor(0, 0.5f, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(swapBuffers(dc)) << kv::lastError();
    releaseCurrent();
    ASSERT_TRUE(readLastFrame(window_, &px, &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    ASSERT_EQ(px.size(), 640u * 480u * 4u);
    // The first, middle and last pixels are checked. 640 * 480 * 4 / 2 is a multiple of 4, so the
    // middle index is the start of a pixel. A green of 0.5 gives 127.5, so 127 or 128 is accepted.
    for (size_t i : {size_t{0}, px.size() / 2, px.size() - 4}) {
        EXPECT_EQ(px[i], 0);
        EXPECT_NEAR(px[i + 1], 128, 1);
        EXPECT_EQ(px[i + 2], 255);
    }
    // And the window itself shows the frame.
    EXPECT_TRUE(eventually([&] {
        XImage* image = XGetImage(peer_, xid_, 5, 5, 1, 1, AllPlanes, ZPixmap);
        if (!image) return false;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        // This assumes the server packs the 24-bit pixel as 0xRRGGBB. The two values cover both
        // roundings of the half green.
        return pixel == 0x0080FFul || pixel == 0x007FFFul;
    }));

    // Threads take turns with the context, as the window thread and the host's threads do.
    bool swapped = false;
    // The context is released on the test thread before this thread makes it current. The green
    // clear then shows up as 255 in px[1] of the captured frame.
    std::thread other([&] {
        if (makeCurrent(dc, context)) {
            glClearColor(0, 1, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            swapped = swapBuffers(dc);
        }
        releaseCurrent();
    });
    other.join();
    EXPECT_TRUE(swapped) << kv::lastError();
    ASSERT_TRUE(readLastFrame(window_, &px, &w, &h));
    EXPECT_EQ(px[1], 255);
    // The test thread can take the context back after the other thread released it.
    ASSERT_TRUE(makeCurrent(dc, context));
    EXPECT_TRUE(swapBuffers(dc));
    releaseCurrent();
    deleteContext(context);
}

TEST_F(X11Window, AKilledConnectionDestroysTheWindowAndTheProcessGoesOn) {
    // The window's GL goes down with it: a context made on the window's surface first.
    DeviceContext* dc = getDC(window_);
    ASSERT_NE(dc, nullptr);
    ASSERT_TRUE(setPixelFormat(dc));
    GLContext* context = createContext(dc);
    ASSERT_NE(context, nullptr) << kv::lastError();
    releaseCurrent();

    // The server closes the window's own connection, as when a user runs xkill on it.
    XKillClient(peer_, xid_);
    XSync(peer_, False);
    ASSERT_TRUE(log().waitFor(window_, WM_DESTROY));
    EXPECT_TRUE(eventually([&] { return !isWindow(window_); }));
    const auto destroyed = log().of(window_, {WM_DESTROY});
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0].thread, owner_->id()) << "WM_DESTROY on the owner thread";
    EXPECT_EQ(owner_->join(), -1) << "the loop ends as for any destroyed window";
    // The context was made on the killed connection's surface, so making it current again must
    // fail.
    EXPECT_FALSE(makeCurrent(dc, context)) << "the window's display went with it";
    deleteContext(context);

    // The server itself is fine: a new window gets a connection of its own and works.
    WindowThread another;
    ASSERT_NE(another.window(), kNoWindow) << kv::lastError();
    EXPECT_NE(nativeWindowId(another.window()), 0u);
    EXPECT_FALSE(showWindow(another.window(), SW_SHOW));
    EXPECT_TRUE(log().waitFor(another.window(), WM_SIZE));
}

}  // namespace
