// api_window.cpp - exports that create, show, move, hide and close views.
#include "api/kvlib_app.h"
#include "api/window_thread.h"
#include "kvlib/kvlib.h"

using namespace kv;
using namespace kv::platform;

namespace {

// Shows an existing window (outside the lock, the window procedure does not take it for
// WM_SHOWWINDOW), then asks for a redraw under the lock. 0, or -1 when the lock is not had
// or the view was closed meanwhile.
int showAndRedraw(OpenGL3DOdivaView* view, WindowHandle window, bool toForeground) {
    showWindow(window, SW_SHOW);
    if (!view->stateLock().wait()) return -1;
    int result = -1;
    if (!view->removed) {
        view->redrawRequest();
        if (toForeground) setForegroundWindow(window);
        result = 0;
    }
    view->stateLock().release();
    return result;
}

}  // namespace

extern "C" {

int KVAPI KvCreateObject(void) {
    theApp().armExitGuard();
    auto* view = new (std::nothrow) OpenGL3DOdivaView();
    if (!view) return -1;
    return theApp().registerView(view);
}

int KVAPI KvClose(void) {
    OpenGL3DOdivaView* view = theApp().useCurrent();
    if (!view) return -1;
    const WindowHandle window = view->window();
    // The destroy sequence deletes the view once no call holds it, so this call lets go
    // before it sends; it addresses the window by its handle from here on.
    view->dropUser();
    if (window != kNoWindow) sendMessage(window, WM_DESTROY, 0, 0);
    return 0;
}

int KVAPI KvShowWindow(void) {
    theApp().armExitGuard();
    OpenGL3DOdivaView* view = theApp().useCurrent();
    if (!view) return -1;
    const WindowHandle window = view->window();
    const int result = window != kNoWindow ? showAndRedraw(view, window, false) : startWindowThread(view);
    view->dropUser();
    return result;
}

int KVAPI KvActivateWindow(void) {
    OpenGL3DOdivaView* view = theApp().useCurrent();
    if (!view) return -1;
    const WindowHandle window = view->window();
    const int result = window != kNoWindow ? showAndRedraw(view, window, true) : -1;
    view->dropUser();
    return result;
}

int KVAPI KvHideWindow(void) {
    return withCurrentView([](OpenGL3DOdivaView& v) {
        if (v.window() == kNoWindow) return -1;
        // The window thread calls the host callback with 1 when the window was visible.
        showWindow(v.window(), SW_HIDE);
        return 0;
    });
}

int KVAPI KvMoveWindow(int x, int y, int width, int height) {
    return withCurrentView([&](OpenGL3DOdivaView& v) {
        v.rectX = x;
        v.rectY = y;
        v.rectWidth = width;
        v.rectHeight = height;
        if (isWindow(v.window())) postMessage(v.window(), KV_MSG_MOVE, 0, 0);
        return 0;
    });
}

int KVAPI KvGetWindowPosition(int* x, int* y, int* width, int* height) {
    if (!x || !y || !width || !height) return -1;
    return withCurrentView([&](OpenGL3DOdivaView& v) {
        Rect r;
        if (v.window() == kNoWindow || !getWindowRect(v.window(), &r)) return -1;
        *x = r.x;
        *y = r.y;
        *width = r.width;
        *height = r.height;
        return 0;
    });
}

int KVAPI KvSetCallbackfunction(KvHostCallback callback) {
    // One callback for the process; the current view's lock is taken around the store.
    return withCurrentView([&](OpenGL3DOdivaView&) {
        theApp().setCallback(callback);
        return 0;
    });
}

}  // extern "C"
