// window_registry.cpp - the window table, window classes and the choice of backend, and
// the window functions that are the same for every backend.
//
// Window ids count up from 1 and are never reused, so a stale handle finds nothing. The
// registry is never destroyed: window threads are not joined and may still be finishing
// while the process exits.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "common/error.h"
#include "platform/platform_internal.h"

namespace kv::platform {

namespace {

// Sizes used when the caller passes CW_USEDEFAULT for the width, or for the height alone.
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
// Sizes travel as 16-bit words in WM_SIZE; X positions are 16-bit signed.
constexpr int kMaxExtent = 16384;
// clampPosition keeps x and y in -32768..32767, so 40000 becomes 32767 and -40000 becomes -32768.
constexpr int kMaxPosition = 32767;

// Records are held by shared_ptr so a caller that found one keeps it alive after destroyWindow
// erases it from the table; lastId only ever grows.
struct Registry {
    std::mutex mutex;
    std::unordered_map<WindowHandle, std::shared_ptr<WindowRecord>> windows;
    std::unordered_map<std::string, WindowProc> classes;
    WindowHandle lastId = kNoWindow;

    // A mutex of its own, so that opening the X display in chooseBackend never holds the registry
    // mutex.
    std::mutex backendMutex;
    std::atomic<const BackendOps*> backend{nullptr};
};

Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

// Picks the backend once per process: X11 when DISPLAY names a display that opens.
const BackendOps* chooseBackend() {
    Registry& r = registry();
    // Fast path: this acquire load pairs with the release store below, so a thread that sees the
    // pointer also sees what connectX11 set up.
    if (const BackendOps* chosen = r.backend.load(std::memory_order_acquire)) return chosen;
    std::lock_guard lock(r.backendMutex);
    // Checked again under the lock: two threads may both have missed on the fast path, and only
    // the first may connect.
    const BackendOps* chosen = r.backend.load(std::memory_order_relaxed);
    if (!chosen) {
        const char* display = std::getenv("DISPLAY");
        // An unset or empty DISPLAY skips X11 entirely; a failed connection falls back to headless
        // and is never retried.
        if (display && *display) chosen = connectX11();
        if (!chosen) chosen = &headlessBackend();
        r.backend.store(chosen, std::memory_order_release);
    }
    return chosen;
}

// Negative sizes become 0 and anything above 16384 becomes 16384, so the size fits WM_SIZE's
// words.
int clampExtent(int v) { return std::clamp(v, 0, kMaxExtent); }
int clampPosition(int v) { return std::clamp(v, -kMaxPosition - 1, kMaxPosition); }

}  // namespace

// Only reads: stays null until createWindow or standardCursor calls chooseBackend.
const BackendOps* backend() { return registry().backend.load(std::memory_order_acquire); }

Backend activeBackend() {
    const BackendOps* ops = backend();
    return ops ? ops->kind : Backend::None;
}

std::mutex& registryMutex() { return registry().mutex; }

// The caller must hold registryMutex(); the returned pointer stays valid after the lock is
// released.
std::shared_ptr<WindowRecord> findWindowLocked(WindowHandle window) {
    auto& windows = registry().windows;
    auto it = windows.find(window);
    return it == windows.end() ? nullptr : it->second;
}

std::shared_ptr<WindowRecord> findWindow(WindowHandle window) {
    std::lock_guard lock(registryMutex());
    return findWindowLocked(window);
}

bool isOwnerThread(const WindowRecord& window) { return window.owner == std::this_thread::get_id(); }

// On the owner thread f runs at once, inside this call. Otherwise the task holds the record alive
// until it runs; if appendTask refuses it, f is dropped without notice.
void runOnOwner(const std::shared_ptr<WindowRecord>& window, std::function<void(WindowRecord&)> f) {
    if (isOwnerThread(*window)) {
        if (window->alive) f(*window);
        return;
    }
    appendTask(window->id, [window, f = std::move(f)] {
        if (window->alive) f(*window);
    });
}

// Each call goes through destroyWindow, which refuses any window the calling thread does not own.
void destroyThreadWindows(const std::vector<WindowHandle>& windows) {
    for (WindowHandle id : windows) destroyWindow(id);
}

// An unknown handle is ignored; the iconify itself runs on the owner thread.
void iconifyWindow(WindowHandle window) {
    if (auto record = findWindow(window))
        runOnOwner(record, [](WindowRecord& w) { backend()->iconifyWindow(w); });
}

bool registerClass(const char* className, WindowProc proc) {
    if (!className || !proc) {
        setLastError("Platform: registerClass: no class name or procedure");
        return false;
    }
    std::lock_guard lock(registryMutex());
    // A duplicate name fails and keeps the procedure registered first.
    if (!registry().classes.emplace(className, proc).second) {
        setLastError("Platform: registerClass: class \"%s\" exists", className);
        return false;
    }
    return true;
}

WindowHandle createWindow(const char* className, const char* title, int x, int y, int width, int height) {
    if (!className) {
        setLastError("Platform: cannot create window: no class name");
        return kNoWindow;
    }
    const BackendOps* ops = chooseBackend();
    auto record = std::make_shared<WindowRecord>();
    {
        std::lock_guard lock(registryMutex());
        auto it = registry().classes.find(className);
        if (it == registry().classes.end()) {
            setLastError("Platform: cannot create window: unknown class \"%s\"", className);
            return kNoWindow;
        }
        record->proc = it->second;
    }
    // A null queue means currentThreadQueue has already set the error.
    record->queue = currentThreadQueue();
    if (!record->queue) return kNoWindow;
    record->owner = std::this_thread::get_id();
    // As for overlapped windows, a default x or width also stands for y or height; a default
    // in y or height alone gets the default too rather than a far-off position or size.
    const bool defaultPosition = x == CW_USEDEFAULT || y == CW_USEDEFAULT;
    const bool defaultWidth = width == CW_USEDEFAULT;
    const bool defaultHeight = defaultWidth || height == CW_USEDEFAULT;
    record->rect = {defaultPosition ? 0 : clampPosition(x), defaultPosition ? 0 : clampPosition(y),
                    defaultWidth ? kDefaultWidth : clampExtent(width),
                    defaultHeight ? kDefaultHeight : clampExtent(height)};
    {
        std::lock_guard lock(registryMutex());
        // Ids never wrap: after UINT32_MAX no more windows can be made, and an id taken by a
        // failed creation is not given back.
        if (registry().lastId == UINT32_MAX) {
            setLastError("Platform: cannot create window: window ids are used up");
            return kNoWindow;
        }
        record->id = ++registry().lastId;
    }
    // On failure the record was never in the table, so no lookup can see a half-made window.
    if (!ops->createWindow(*record, title ? title : "", defaultPosition)) return kNoWindow;
    {
        std::lock_guard lock(registryMutex());
        registry().windows.emplace(record->id, record);
    }
    // The owned list is owner-thread only, and this thread becomes the owner.
    record->queue->owned.push_back(record->id);

    const WindowHandle id = record->id;
    // A -1 from WM_CREATE still ends in destroyWindow, so the procedure gets WM_DESTROY.
    if (record->proc(id, WM_CREATE, 0, 0) == -1) {
        destroyWindow(id);
        setLastError("Platform: cannot create window: the window procedure refused WM_CREATE");
        return kNoWindow;
    }
    // The procedure may have destroyed the window itself during WM_CREATE.
    if (!isWindow(id)) {
        setLastError("Platform: cannot create window: it was destroyed during WM_CREATE");
        return kNoWindow;
    }
    return id;
}

bool destroyWindow(WindowHandle window) {
    auto record = findWindow(window);
    if (!record) {
        setLastError("Platform: cannot destroy window %u: no such window", window);
        return false;
    }
    if (!isOwnerThread(*record)) {
        setLastError("Platform: cannot destroy window %u: it belongs to another thread", window);
        return false;
    }
    {
        std::lock_guard lock(registryMutex());
        // Blocks a second destroy, such as one made from the procedure during WM_DESTROY.
        if (record->destroying) {
            setLastError("Platform: cannot destroy window %u: it is being destroyed", window);
            return false;
        }
        record->destroying = true;
    }
    // Sent while the window is still in the table, so the procedure can still query it.
    record->proc(window, WM_DESTROY, 0, 0);
    {
        std::lock_guard lock(registryMutex());
        registry().windows.erase(window);
    }
    ThreadQueue& queue = *record->queue;
    purgeWindow(queue, window);
    std::erase(queue.owned, window);
    if (queue.capture == window) queue.capture = kNoWindow;
    // The GL objects go before the backend frees the native window they were made on.
    destroyWindowGL(*record);
    backend()->destroyWindow(*record);
    // Cleared last, so tasks runOnOwner queued earlier see a dead window and skip it.
    record->alive = false;
    return true;
}

bool isWindow(WindowHandle window) { return findWindow(window) != nullptr; }

bool isConnectionLost(WindowHandle window) {
    std::lock_guard lock(registryMutex());
    auto record = findWindowLocked(window);
    return record && record->connectionLost;
}

bool isWindowVisible(WindowHandle window) {
    std::lock_guard lock(registryMutex());
    auto record = findWindowLocked(window);
    return record && record->visible;
}

// Every command except SW_HIDE shows. The return value is the visibility before the call, and the
// flag is changed at once, so isWindowVisible reflects it before the backend has run.
bool showWindow(WindowHandle window, int command) {
    auto record = findWindow(window);
    if (!record) {
        setLastError("Platform: cannot show window %u: no such window", window);
        return false;
    }
    const bool show = command != SW_HIDE;
    bool previous, firstShow;
    Rect rect;
    {
        std::lock_guard lock(registryMutex());
        previous = record->visible;
        record->visible = show;
        firstShow = show && !record->shownOnce;
        if (show) record->shownOnce = true;
        rect = record->rect;
    }
    if (previous != show) {
        // The backend applies the visibility current when it runs, so concurrent calls end
        // in the state of the last one.
        runOnOwner(record, [](WindowRecord& w) {
            // Read when the task runs, not when it was queued.
            bool visible;
            {
                std::lock_guard lock(registryMutex());
                visible = w.visible;
            }
            backend()->showWindow(w, visible);
        });
        notifyWindow(*record, WM_SHOWWINDOW, show ? 1 : 0, 0);
    }
    // The first show reports the current size once, whatever the command.
    if (firstShow) notifyWindow(*record, WM_SIZE, SIZE_RESTORED, makeLParam(rect.width, rect.height));
    return previous;
}

// The rectangle is stored at once. WM_SIZE is sent only for a new size, and WM_PAINT is posted
// only when repaint is asked, something changed and the window is visible. The result is true even
// when nothing changed.
bool moveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint) {
    auto record = findWindow(window);
    if (!record) {
        setLastError("Platform: cannot move window %u: no such window", window);
        return false;
    }
    const Rect rect{clampPosition(x), clampPosition(y), clampExtent(width), clampExtent(height)};
    bool resized, changed, visible;
    {
        std::lock_guard lock(registryMutex());
        const Rect old = record->rect;
        record->rect = rect;
        resized = old.width != rect.width || old.height != rect.height;
        changed = resized || old.x != rect.x || old.y != rect.y;
        visible = record->visible;
    }
    // Reading w.rect when the task runs means several queued moves all apply the rectangle of the
    // last call.
    runOnOwner(record, [](WindowRecord& w) {
        Rect current;
        {
            std::lock_guard lock(registryMutex());
            current = w.rect;
        }
        backend()->moveWindow(w, current);
    });
    if (resized) notifyWindow(*record, WM_SIZE, SIZE_RESTORED, makeLParam(rect.width, rect.height));
    if (repaint && changed && visible) postMessage(window, WM_PAINT, 0, 0);
    return true;
}

bool getWindowRect(WindowHandle window, Rect* outer) {
    // A null pointer gives false without setting an error, as does an unknown window.
    if (!outer) return false;
    std::lock_guard lock(registryMutex());
    auto record = findWindowLocked(window);
    if (!record) return false;
    *outer = record->rect;
    return true;
}

bool getClientSize(WindowHandle window, int* width, int* height) {
    if (!width || !height) return false;
    std::lock_guard lock(registryMutex());
    auto record = findWindowLocked(window);
    if (!record) return false;
    *width = record->rect.width;
    *height = record->rect.height;
    return true;
}

bool setForegroundWindow(WindowHandle window) {
    auto record = findWindow(window);
    if (!record) return false;
    runOnOwner(record, [](WindowRecord& w) { backend()->raiseWindow(w); });
    return true;
}

// 0 for an unknown window and for any backend other than X11.
unsigned long nativeWindowId(WindowHandle window) {
    auto record = findWindow(window);
    return record && activeBackend() == Backend::X11 ? record->x11.handle : 0;
}

// ---- cursors and capture ----------------------------------------------------------------------

CursorHandle standardCursor(StandardCursor shape) { return chooseBackend()->standardCursor(shape); }

// An unknown window is ignored. The handle is stored first, so currentCursor reports it before the
// owner thread has applied it.
void setCursor(WindowHandle window, CursorHandle cursor) {
    auto record = findWindow(window);
    if (!record) return;
    {
        std::lock_guard lock(registryMutex());
        record->cursor = cursor;
    }
    runOnOwner(record, [](WindowRecord& w) {
        CursorHandle current;
        {
            std::lock_guard lock(registryMutex());
            current = w.cursor;
        }
        backend()->setCursor(w, current);
    });
}

CursorHandle currentCursor(WindowHandle window) {
    std::lock_guard lock(registryMutex());
    auto record = findWindowLocked(window);
    return record ? record->cursor : 0;
}

// Capture is bookkeeping: X grabs the pointer for the window while a button is held.
void setCapture(WindowHandle window) {
    auto record = findWindow(window);
    if (record && isOwnerThread(*record)) record->queue->capture = window;
}

// Acts on the calling thread's queue, making one if it has none.
void releaseCapture() {
    if (auto queue = currentThreadQueue()) queue->capture = kNoWindow;
}

}  // namespace kv::platform
