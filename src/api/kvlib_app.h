// kvlib_app.h - the application object: the registry of live views, ids, the current view,
// the host callback, and the frame every export runs in.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

#include "common/error.h"
#include "common/gtarray.h"
#include "kvlib/kvlib.h"
#include "platform/platform.h"
#include "scene/field_view.h"

namespace kv {

// The view whose state lock this thread holds while the window procedure handles a message;
// null elsewhere.
inline thread_local OpenGL3DOdivaView* t_viewLockedHere = nullptr;
// The view whose window thread this is; null on host threads. A call that waits for the
// window thread must not be made on it.
inline thread_local OpenGL3DOdivaView* t_windowThreadOf = nullptr;

// The one application object is never destroyed: a host thread may still be inside an
// export while the process exits, and what that call reaches (the registry, its lock, the
// views it holds) must stay valid to the end. Exit and unload run beginExit instead.
class CKvLibApp {
public:
    CKvLibApp() = default;
    ~CKvLibApp() = delete;
    CKvLibApp(const CKvLibApp&) = delete;
    CKvLibApp& operator=(const CKvLibApp&) = delete;

    // The body of KvCreateObject: registers the view, gives it the next id and makes it
    // current. -1 (and the view deleted) when the registry lock cannot be taken.
    int registerView(OpenGL3DOdivaView* view);
    // The current view with one user added (dropUser when done), or null with the reason
    // left on this thread. Null too when this thread already holds that view's state lock
    // (the host callback inside the window procedure): any call that waited for the lock
    // would hang the window thread.
    OpenGL3DOdivaView* useCurrent();
    OpenGL3DOdivaView* findById(int id);
    OpenGL3DOdivaView* findByWindow(platform::WindowHandle window);
    // Drops the view's entry without deleting it. `why`, when given, says why the view was
    // closed, for the refusals of later calls while it was the current view.
    void removeView(OpenGL3DOdivaView* view, const char* why = nullptr);

    KvHostCallback callback() const { return callback_.load(std::memory_order_acquire); }
    void setCallback(KvHostCallback cb) { callback_.store(cb, std::memory_order_release); }

    // Window threads are detached; unload waits for the running ones to end.
    void windowThreadStarted();
    void windowThreadEnded();

    // Closes every view that has a window, on its own thread, and waits for the window
    // threads to end. Runs at unload and at process exit.
    void closeAllWindows();
    // The process is exiting or the library is being unloaded: exports refuse from now on
    // (exiting() is true) and the windows are closed. Views without a window are left as
    // they are, as a call may still hold one.
    void beginExit();
    bool exiting() const { return exiting_.load(std::memory_order_acquire); }
    // Called once a window's GL driver is loaded: the driver's own static objects are
    // destroyed at exit before ours would be, so the windows are closed by an exit handler
    // registered after the driver, while the driver still works.
    void registerExitHandler();
    // Arms, on the calling host thread, the close that runs when that thread is the main
    // thread and the process exits: exit() runs the main thread's thread-local destructors
    // before any exit handler, so the windows close while every library still works.
    void armExitGuard();

private:
    platform::BinarySemaphore* registryLock();  // null before the first KvCreateObject
    bool lockRegistry();
    void unlockRegistry();

    GTArray<OpenGL3DOdivaView> registry_{1000};
    int nextId_ = 0;
    int currentId_ = 0;
    int closedId_ = -1;      // a view closed by something else than the host
    char closedWhy_[96] = {};
    std::atomic<KvHostCallback> callback_{nullptr};

    std::atomic<bool> exiting_{false};
    std::once_flag lockOnce_;
    std::atomic<platform::BinarySemaphore*> registryLock_{nullptr};

    std::mutex threadsMutex_;
    std::condition_variable threadsDone_;
    int liveThreads_ = 0;
};

CKvLibApp& theApp();

// An export's refusal: leaves the reason KvGetLastError reports on this thread and gives -1.
// The text is short English ("colour index 1300 is outside 0..1255").
int refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline int refuseNull() { return refuse("a pointer argument is null"); }
inline int refuseFace() { return refuse("the font face name is null or longer than 31 bytes"); }
// A text the getters copy back must fit the host's KV_TEXT_BUFFER_SIZE buffer with its
// terminator; the scan stops there, so a huge text costs no more than a short one.
inline bool textFits(const char* text) { return text && strnlen(text, KV_TEXT_BUFFER_SIZE) < KV_TEXT_BUFFER_SIZE; }
inline int refuseText(const char* what) {
    return refuse("the %s is null or %d bytes or longer", what, KV_TEXT_BUFFER_SIZE);
}
inline int refuseExiting() { return refuse("the library is shutting down: the process is exiting"); }
// An export's result as it leaves: a success (non-negative) clears this thread's reason, a
// failure keeps the reason the failing code left, or gets a plain one when it left none.
// Neither path allocates.
int exportResult(int result);

// Runs op and turns an exception into a failure with a reason, so that no exception leaves
// an export or the window thread (an allocation that fails for a huge request must not end
// the host). op returns the export's int.
template <class Op>
int guarded(Op&& op) noexcept {
    try {
        return op();
    } catch (const std::bad_alloc&) {
        setLastError("out of memory");
    } catch (const std::exception& e) {
        setLastError("internal failure: %s", e.what());
    } catch (...) {
        setLastError("internal failure");
    }
    return -1;
}

// The frame of an export: find the current view, take its state lock, run op, release.
// -1 when there is no current view, the lock cannot be taken or the view was closed
// meanwhile; otherwise what op returns. The reason of a -1 is left for KvGetLastError.
template <class Op>
int withCurrentView(Op&& op) {
    clearLastError();
    OpenGL3DOdivaView* view = theApp().useCurrent();
    if (!view) return -1;
    int result = -1;
    if (view->stateLock().wait()) {
        if (!view->removed) {
            result = guarded([&] { return op(*view); });
            // A failure thrown half-way may have left the view's context current here.
            if (result < 0) view->releaseCurrent();
        } else
            setLastError("the current view was closed");
        view->stateLock().release();
    } else {
        setLastError("the view's state lock cannot be taken");
    }
    view->dropUser();
    return exportResult(result);
}

}  // namespace kv
