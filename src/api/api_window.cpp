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
    if (!view->stateLock().wait()) return refuse("the view's state lock cannot be taken");
    int result = 0;
    if (view->removed) {
        result = refuse("the current view was closed");
    } else {
        view->redrawRequest();
        if (toForeground) setForegroundWindow(window);
    }
    view->stateLock().release();
    return result;
}

}  // namespace

extern "C" {

int KVAPI KvCreateObject(void) {
    return exportResult(guarded([] {
        theApp().armExitGuard();
        if (theApp().exiting()) return refuseExiting();  // before a view is made at all
        auto* view = new (std::nothrow) OpenGL3DOdivaView();
        if (!view) return refuse("out of memory for a new view");
        return theApp().registerView(view);
    }));
}

int KVAPI KvClose(void) {
    clearLastError();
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
    clearLastError();
    OpenGL3DOdivaView* view = theApp().useCurrent();
    if (!view) return -1;
    const WindowHandle window = view->window();
    const int result = guarded(
        [&] { return window != kNoWindow ? showAndRedraw(view, window, false) : startWindowThread(view); });
    view->dropUser();
    return exportResult(result);
}

int KVAPI KvActivateWindow(void) {
    clearLastError();
    OpenGL3DOdivaView* view = theApp().useCurrent();
    if (!view) return -1;
    const WindowHandle window = view->window();
    const int result = window != kNoWindow ? showAndRedraw(view, window, true) : refuse("the view has no window");
    view->dropUser();
    return exportResult(result);
}

int KVAPI KvHideWindow(void) {
    return withCurrentView([](OpenGL3DOdivaView& v) {
        if (v.window() == kNoWindow) return refuse("the view has no window");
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
    if (!x || !y || !width || !height) return refuseNull();
    return withCurrentView([&](OpenGL3DOdivaView& v) {
        Rect r;
        if (v.window() == kNoWindow) return refuse("the view has no window");
        if (!getWindowRect(v.window(), &r)) return refuse("the window's rectangle cannot be read");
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
