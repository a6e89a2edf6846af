// platform_internal.h - what the platform's own files share: the window record, the
// per-thread queue, and the table of functions each backend fills in.
// Not for use outside src/platform/. Free of Xlib and EGL types on purpose, so that every
// platform file can include it without the X macros (None, Bool, Status) leaking in.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/platform.h"

struct _XDisplay;  // Xlib's Display, kept opaque here
struct _XGC;       // Xlib's GC

namespace kv::platform {

struct ThreadQueue;

// Backend state, one member per backend; only the backend's own file writes it.
struct X11WindowState {
    _XDisplay* display = nullptr;    // event connection: used by the owner thread only
    unsigned long handle = 0;        // the X window
    unsigned long visualId = 0;      // visual the window was made with (EGL must match it)
    int screen = 0;
    long wmState = 0;                // last WM_STATE seen (0 withdrawn, 1 normal, 3 iconic)
    _XGC* gc = nullptr;              // made by the first presentPixels, freed with the window
};

struct HeadlessWindowState {
    bool iconic = false;  // guarded by the registry mutex
};

// The last frame swapped on a window, rows top-down RGBA8.
struct FrameStore {
    std::mutex mutex;
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    bool capture = false;  // X11 only; headless windows always keep their frame
};

struct WindowRecord {
    WindowHandle id = kNoWindow;
    WindowProc proc = nullptr;
    std::shared_ptr<ThreadQueue> queue;  // the owner thread's queue
    std::thread::id owner;

    // Guarded by the registry mutex. The rectangle is the window's screen position and
    // size; the client area has the same size (the window manager's frame is not counted).
    Rect rect;
    bool visible = false;
    bool shownOnce = false;
    bool destroying = false;
    bool connectionLost = false;  // set before a destroy that the lost connection caused
    CursorHandle cursor = 0;

    // Owner thread only: cleared once destroyWindow has freed the backend resources.
    bool alive = true;

    DeviceContext* dc = nullptr;  // created by getDC, freed with the window (egl_context.cpp)
    FrameStore frame;

    X11WindowState x11;
    HeadlessWindowState headless;
};

// What a backend provides. Every call that touches a window runs on its owner thread; the
// shared code turns calls from other threads into tasks queued for the owner.
struct BackendOps {
    Backend kind;
    // Reads window.rect; placeByWindowManager when the caller gave no position.
    bool (*createWindow)(WindowRecord& window, const char* title, bool placeByWindowManager);
    void (*destroyWindow)(WindowRecord& window);
    void (*showWindow)(WindowRecord& window, bool visible);
    void (*moveWindow)(WindowRecord& window, Rect rect);
    void (*iconifyWindow)(WindowRecord& window);
    void (*raiseWindow)(WindowRecord& window);
    CursorHandle (*standardCursor)(StandardCursor shape);
    void (*setCursor)(WindowRecord& window, CursorHandle cursor);
    int (*eventDescriptor)(const WindowRecord& window);  // -1 when the backend has no event source
    void (*pumpEvents)(WindowRecord& window);            // reads what is there, never blocks
};

// x11_window.cpp: connects to the display named by DISPLAY; null when that fails.
const BackendOps* connectX11();
// The process-wide connection (cursors, the EGL display); null before connectX11 succeeded.
_XDisplay* sharedConnectionX11();
// Shows a BGRX picture in the window with XPutImage; owner thread only.
bool presentPixelsX11(WindowRecord& window, const uint8_t* bgra, int width, int height, int stride);
// headless_window.cpp
const BackendOps& headlessBackend();

// ---- window_registry.cpp ------------------------------------------------------------------
// The backend chosen by the first createWindow; null before.
const BackendOps* backend();
std::shared_ptr<WindowRecord> findWindow(WindowHandle window);
std::shared_ptr<WindowRecord> findWindowLocked(WindowHandle window);  // registry mutex held
// Guards the window table, the classes and the guarded fields of WindowRecord. Never held
// while a window procedure, Xlib or EGL runs; taken before any queue mutex.
std::mutex& registryMutex();
bool isOwnerThread(const WindowRecord& window);
// Runs f on the window's owner thread: at once when called there, else as a queued task.
// Skipped when the window has been destroyed by then.
void runOnOwner(const std::shared_ptr<WindowRecord>& window, std::function<void(WindowRecord&)> f);
// SC_MINIMIZE's default handling.
void iconifyWindow(WindowHandle window);
// Destroys every window the calling thread owns (its queue is going away).
void destroyThreadWindows(const std::vector<WindowHandle>& windows);

// ---- message_queue.cpp ----------------------------------------------------------------------
struct SendReply;

struct QueueEntry {
    enum class Kind { Posted, Sent, Task } kind = Kind::Posted;
    Message message;
    std::shared_ptr<SendReply> reply;  // Sent
    std::function<void()> task;        // Task: runs on the owner thread
};

// One per thread that owns windows or reads messages. Other threads append under the
// mutex and write the eventfd; the owner drains it in getMessage.
struct ThreadQueue {
    std::mutex mutex;
    std::deque<QueueEntry> entries;
    // Windows with a paint pending: at most one each, delivered when nothing else is queued
    // for the reader (so a burst of redraw requests costs one frame).
    std::vector<WindowHandle> paintPending;
    bool alive = true;  // false once the thread has ended
    bool quit = false;
    int quitCode = 0;
    int wakeFd = -1;
    std::thread::id thread;

    // Owner thread only.
    std::vector<WindowHandle> owned;
    WindowHandle capture = kNoWindow;

    ~ThreadQueue();
};

// The calling thread's queue, made on first use; null (with a reason) if no eventfd.
std::shared_ptr<ThreadQueue> currentThreadQueue();
// Appends a posted message (a WM_PAINT only marks the window); false when the queue's
// thread has ended.
bool appendPosted(ThreadQueue& queue, const Message& message);
// Appends work for the window's owner thread (runs inside its getMessage, in arrival
// order); false when the window is gone.
bool appendTask(WindowHandle window, std::function<void()> task);
// Drops what is queued for a destroyed window and releases its waiting senders.
void purgeWindow(ThreadQueue& queue, WindowHandle window);
// Calls the window's procedure (0 when the window is gone).
intptr_t callProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Delivers a notification from the platform: a direct call on the owner thread, a posted
// message from any other thread (never blocks).
void notifyWindow(const WindowRecord& window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// ---- egl_context.cpp -------------------------------------------------------------------------
// Frees the window's EGL display, surface and contexts (contexts become empty shells that
// deleteContext still frees).
void destroyWindowGL(WindowRecord& window);

}  // namespace kv::platform
