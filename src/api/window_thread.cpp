// window_thread.cpp - the window thread of a view and its window procedure.
//
// The thread creates the window and its GL context, reports a window status through the
// start lock, then runs a plain message loop until the destroy sequence posts WM_QUIT.
// Every handled message except WM_ERASEBKGND and WM_SHOWWINDOW runs under the view's state
// lock; the host side only posts to the window while it holds that lock.
#include "api/window_thread.h"

#include <cstdio>
#include <system_error>
#include <thread>

#include "api/kvlib_app.h"

namespace kv {

using namespace platform;

namespace {

// Runs op under the view's state lock; a failed wait skips it. A failure thrown by op (a
// frame or a save too big for memory) ends that one operation: the lock is released, no
// context stays current and the view lives on.
template <class Op>
void locked(OpenGL3DOdivaView* view, Op&& op) {
    if (!view->stateLock().wait()) return;
    OpenGL3DOdivaView* const outer = t_viewLockedHere;
    t_viewLockedHere = view;
    if (guarded([&] {
            op();
            return 0;
        }) < 0)
        view->releaseCurrent();
    t_viewLockedHere = outer;
    view->stateLock().release();
}

// A start that fails after the window exists takes the window down again; the view's
// handle is cleared first, so the WM_DESTROY this sends finds no view and the view stays
// registered without a window (a later KvShowWindow may try again).
void abandonWindow(OpenGL3DOdivaView* view, int status) {
    const WindowHandle window = view->window();
    view->stateLock().wait();
    view->deleteContext();
    view->setWindow(kNoWindow);
    view->windowStatus = status;
    view->stateLock().release();
    destroyWindow(window);
}

// Copies this (window) thread's reason into the view, for the host thread that waits on the
// start lock to report.
void keepFailure(OpenGL3DOdivaView* view, const char* what) {
    std::snprintf(view->windowFailure, sizeof view->windowFailure, "%s: %s", what,
                  lastError()[0] ? lastError() : "no reason given");
}

void windowThreadMain(OpenGL3DOdivaView* view) {
    t_windowThreadOf = view;
    view->windowStatus = -1;
    registerClass("KvLib", &kvWindowProc);  // a second registration fails harmlessly

    int x = 0, y = 0, width = 0, height = 0;
    locked(view, [&] {
        x = view->rectX;
        y = view->rectY;
        width = view->rectWidth;
        height = view->rectHeight;
    });
    WindowHandle window = kNoWindow;
    guarded([&] {
        window = createWindow("KvLib", "3D view", x, y, width, height);
        return 0;
    });
    if (window == kNoWindow) {
        keepFailure(view, "the window cannot be created");
        view->windowStatus = -100;
        view->threadStarted = false;
        view->startLock().release();
        theApp().windowThreadEnded();
        return;
    }
    // Host threads read the view's window, DC and context under the state lock as soon as
    // the window exists (every makeCurrent does), so all three are published under it, and
    // the new context is no longer current here once the lock is let go.
    int status = -2;
    locked(view, [&] {
        view->setWindow(window);
        if (!view->getDC())
            status = -2;
        else if (!view->setPixelFormat())
            status = -3;
        else if (!view->createContext())
            status = -4;
        else
            status = 0;
        view->releaseCurrent();
    });
    if (status != 0) {
        keepFailure(view, "the window's GL context cannot be made");
        // A window whose own surface gets no GL (an X server without GL for windows) still
        // shows: its frames render on the headless GL path in memory-DC mode and reach it
        // through the canvas. The start fails only when that GL fails too.
        bool offscreen = false;
        locked(view, [&] {
            offscreen = view->createOffscreenContext() && view->setMemoryDCMode(true) && view->makeCurrent();
            view->releaseCurrent();
        });
        if (!offscreen) {
            abandonWindow(view, status);
            view->threadStarted = false;
            view->startLock().release();
            theApp().windowThreadEnded();
            return;
        }
        view->windowFailure[0] = '\0';
    }

    theApp().registerExitHandler();

    // The window-created operation builds GL state and the scene; host threads may already
    // call exports on this view, so it runs under the state lock like every other GL work.
    locked(view, [&] {
        view->makeCurrent();  // the window-created steps start with the context current
        view->windowCreated();
        // A mode the host chose before the window existed.
        if (view->memoryDCWanted) view->setMemoryDCMode(true);
    });

    showWindow(window, SW_SHOW);
    // The first paint of the new window, then an image save asked for before it existed.
    locked(view, [&] {
        view->redrawRequest();
        if (view->imageSavePending) postMessage(window, KV_MSG_SAVE_IMAGE, 0, 0);
    });
    view->windowStatus = 0;
    view->startLock().release();

    // From here on the view may be deleted by the destroy sequence at any message.
    Message msg;
    while (getMessage(&msg, window) == 1) dispatchMessage(msg);
    theApp().windowThreadEnded();
}

// The destroy sequence: host callback, GL teardown, out of the registry, quit, window gone,
// then the view is deleted once no host call holds it any more.
void destroySequence(OpenGL3DOdivaView* view, WindowHandle window) {
    if (view == t_viewLockedHere || !view->stateLock().wait()) return;
    t_viewLockedHere = view;
    if (KvHostCallback cb = theApp().callback()) cb(0);
    t_viewLockedHere = nullptr;
    guarded([&] {
        view->releaseGLResources();
        return 0;
    });
    view->waitedSaves.failAll("the view was closed before the image was saved");
    theApp().removeView(view, window != kNoWindow && isConnectionLost(window)
                                  ? "the connection to its X server was lost"
                                  : nullptr);
    view->removed = true;
    postQuitMessage(0);
    if (window != kNoWindow) destroyWindow(window);
    view->stateLock().release();
    view->waitForUsers();
    delete view;
}

}  // namespace

int startWindowThread(OpenGL3DOdivaView* view) {
    if (view->startLock().wait()) {
        if (!view->threadStarted) {
            view->threadStarted = true;
            theApp().windowThreadStarted();
            try {
                std::thread(windowThreadMain, view).detach();
            } catch (const std::system_error&) {
                // No thread: the status stays -1 and the start lock is ours to give back.
                theApp().windowThreadEnded();
                view->threadStarted = false;
                view->startLock().release();
            }
        } else {
            // Another caller started the thread already; only one window thread per view.
            view->startLock().release();
        }
    }
    if (!view->startLock().wait()) return refuse("the view's start lock cannot be taken");
    const int status = view->windowStatus;
    if (status == -1)
        refuse("the window thread cannot be started");
    else if (status < 0)
        refuse("%s", view->windowFailure);
    view->startLock().release();
    return status;
}

namespace {

intptr_t handleMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    OpenGL3DOdivaView* view = theApp().findByWindow(window);
    if (!view) return defWindowProc(window, message, wParam, lParam);

    switch (message) {
    case WM_DESTROY:
        destroySequence(view, window);
        return 0;
    case WM_ERASEBKGND:
        return 0;
    case WM_SHOWWINDOW:
        if (wParam == 0)
            if (KvHostCallback cb = theApp().callback()) cb(1);
        break;
    case WM_SIZE:
        locked(view, [&] {
            view->viewResize(static_cast<int>(wParam), loWord(static_cast<uintptr_t>(lParam)),
                             hiWord(static_cast<uintptr_t>(lParam)));
            if (view->memoryDC == 1) view->memoryDCResize();
        });
        break;
    case WM_PAINT:
        locked(view, [&] { view->redrawNow(); });
        break;
    case WM_SYSCOMMAND:
        locked(view, [&] {
            if ((wParam & 0xFFF0) == SC_MINIMIZE)
                if (KvHostCallback cb = theApp().callback()) cb(1);
        });
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        const int x = loWord(static_cast<uintptr_t>(lParam)), y = hiWord(static_cast<uintptr_t>(lParam));
        const int flags = static_cast<int>(wParam);
        locked(view, [&] {
            if (message == WM_MOUSEMOVE)
                view->mouseMove(flags, x, y);
            else if (message == WM_LBUTTONDOWN)
                view->leftButtonDown(flags, x, y);
            else
                view->leftButtonUp(flags, x, y);
        });
        break;
    }
    case WM_MOUSEWHEEL: {
        const auto delta = static_cast<int16_t>(hiWord(wParam));
        const int x = loWord(static_cast<uintptr_t>(lParam)), y = hiWord(static_cast<uintptr_t>(lParam));
        locked(view, [&] { view->wheel(delta, x, y); });
        break;
    }
    case KV_MSG_REBUILD:
        locked(view, [&] { view->rebuildMessage(); });
        break;
    case KV_MSG_MOVE: {
        // MoveWindow delivers WM_SIZE at once, whose handler takes the lock: release first.
        WindowHandle w = kNoWindow;
        int x = 0, y = 0, cx = 0, cy = 0;
        locked(view, [&] {
            w = view->window();
            x = view->rectX;
            y = view->rectY;
            cx = view->rectWidth;
            cy = view->rectHeight;
        });
        if (w != kNoWindow) moveWindow(w, x, y, cx, cy, true);
        break;
    }
    case KV_MSG_SAVE_IMAGE:
        locked(view, [&] {
            if (wParam == KV_SAVE_WAITED)
                view->saveWaitedImageMessage();
            else
                view->saveImageMessage();
        });
        break;
    case KV_MSG_WINDOW_MODE:
        locked(view, [&] { view->applyWindowMode(); });
        break;
    default:
        break;
    }
    return defWindowProc(window, message, wParam, lParam);
}

}  // namespace

intptr_t kvWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Nothing thrown may leave the window thread: it would end the host's process.
    intptr_t result = 0;
    guarded([&] {
        result = handleMessage(window, message, wParam, lParam);
        return 0;
    });
    return result;
}

}  // namespace kv
