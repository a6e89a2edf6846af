// kvlib_app.cpp - the registry of views and the one static application object.
#include "api/kvlib_app.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace kv {

namespace {
constexpr int kRegistryWaitMs = 5000;
}

int refuse(const char* format, ...) {
    char reason[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    setLastError("%s", reason);
    return -1;
}

int exportResult(int result) {
    if (result >= 0)
        clearLastError();
    else if (lastError()[0] == '\0')
        setLastError("the call was refused");
    return result;
}

namespace {
// The application object once made, for the unload guard at the end of this file.
std::atomic<CKvLibApp*> g_app{nullptr};
}  // namespace

CKvLibApp& theApp() {
    // Made on first use and never destroyed (see CKvLibApp).
    static CKvLibApp* const app = [] {
        auto* made = new CKvLibApp;
        g_app.store(made, std::memory_order_release);
        return made;
    }();
    return *app;
}

platform::BinarySemaphore* CKvLibApp::registryLock() { return registryLock_.load(std::memory_order_acquire); }

bool CKvLibApp::lockRegistry() {
    platform::BinarySemaphore* lock = registryLock();
    return lock && lock->waitFor(kRegistryWaitMs);
}

void CKvLibApp::unlockRegistry() { registryLock()->release(); }

int CKvLibApp::registerView(OpenGL3DOdivaView* view) {
    // Like the object, the lock lives to the end of the process.
    std::call_once(lockOnce_,
                   [this] { registryLock_.store(new platform::BinarySemaphore, std::memory_order_release); });
    if (exiting()) {
        delete view;
        return refuseExiting();
    }
    if (!lockRegistry()) {
        delete view;  // unreachable once unregistered
        return refuse("the view registry is busy: its lock timed out after %d ms", kRegistryWaitMs);
    }
    const int id = nextId_;
    view->id = id;
    if (!registry_.add(view)) {  // add deleted the view
        unlockRegistry();
        return refuse("the view registry cannot grow: out of memory");
    }
    currentId_ = id;
    ++nextId_;
    unlockRegistry();
    return id;
}

OpenGL3DOdivaView* CKvLibApp::useCurrent() {
    if (exiting()) {
        refuseExiting();
        return nullptr;
    }
    if (!registryLock()) {  // no view was ever created
        setLastError("no current view");
        return nullptr;
    }
    if (!lockRegistry()) {
        setLastError("the view registry is busy: its lock timed out after %d ms", kRegistryWaitMs);
        return nullptr;
    }
    OpenGL3DOdivaView* found = nullptr;
    for (int i = registry_.count() - 1; i >= 0; --i) {
        if (registry_[i]->id == currentId_) {
            found = registry_[i];
            break;
        }
    }
    if (!found) {
        if (currentId_ == closedId_)
            setLastError("the current view was closed: %s", closedWhy_);
        else
            setLastError("no current view");
    } else if (found == t_viewLockedHere) {
        setLastError("the current view cannot be called from its own window callback");
        found = nullptr;
    }
    if (found) found->addUser();
    unlockRegistry();
    return found;
}

OpenGL3DOdivaView* CKvLibApp::findById(int id) {
    if (!lockRegistry()) return nullptr;
    OpenGL3DOdivaView* found = nullptr;
    for (int i = registry_.count() - 1; i >= 0 && !found; --i)
        if (registry_[i]->id == id) found = registry_[i];
    unlockRegistry();
    return found;
}

OpenGL3DOdivaView* CKvLibApp::findByWindow(platform::WindowHandle window) {
    if (window == platform::kNoWindow || !lockRegistry()) return nullptr;
    OpenGL3DOdivaView* found = nullptr;
    for (int i = registry_.count() - 1; i >= 0 && !found; --i)
        if (registry_[i]->window() == window) found = registry_[i];
    unlockRegistry();
    return found;
}

void CKvLibApp::removeView(OpenGL3DOdivaView* view, const char* why) {
    if (!lockRegistry()) return;
    const int i = registry_.indexOf(view);
    if (i >= 0) registry_.detach(i);
    if (why) {
        closedId_ = view->id;
        std::snprintf(closedWhy_, sizeof closedWhy_, "%s", why);
    }
    unlockRegistry();
}

void CKvLibApp::windowThreadStarted() {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    ++liveThreads_;
}

void CKvLibApp::windowThreadEnded() {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    if (--liveThreads_ == 0) threadsDone_.notify_all();
}

void CKvLibApp::closeAllWindows() {
    // A window thread may still be starting (a KvShowWindow under way when exit began): its
    // window shows up in the registry later, so the views are looked at again until every
    // window thread has ended or the time is up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        platform::WindowHandle window = platform::kNoWindow;
        if (lockRegistry()) {
            for (OpenGL3DOdivaView* v : registry_)
                if (v->window() != platform::kNoWindow) {
                    window = v->window();
                    break;
                }
            unlockRegistry();
        }
        if (window != platform::kNoWindow) {
            platform::sendMessage(window, platform::WM_DESTROY, 0, 0);
            if (platform::isWindow(window)) return;  // its thread is stuck; do not spin
            continue;
        }
        std::unique_lock<std::mutex> lock(threadsMutex_);
        if (threadsDone_.wait_for(lock, std::chrono::milliseconds(20), [this] { return liveThreads_ == 0; }) ||
            std::chrono::steady_clock::now() > deadline)
            return;
    }
}

void CKvLibApp::beginExit() {
    exiting_.store(true, std::memory_order_release);
    closeAllWindows();
}

namespace {
struct MainThreadExitGuard {
    ~MainThreadExitGuard() {
        // Other host threads may end while their views live on; only the end of the main
        // thread means the process is going.
        if (gettid() == getpid()) theApp().beginExit();
    }
};

// Unload (dlclose) and, for a host that armed no other guard, the end of exit.
struct UnloadGuard {
    ~UnloadGuard() {
        if (CKvLibApp* app = g_app.load(std::memory_order_acquire)) app->beginExit();
    }
} g_unloadGuard;
}  // namespace

void CKvLibApp::armExitGuard() {
    static thread_local MainThreadExitGuard guard;
    (void)guard;
}

void CKvLibApp::registerExitHandler() {
    std::atexit([] { theApp().beginExit(); });
}

}  // namespace kv
