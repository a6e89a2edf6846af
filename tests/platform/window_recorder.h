// window_recorder.h - a window procedure that records what each window receives, and a
// window thread running the plain message loop; shared by the platform, GL and X11 tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace kvtest {

using namespace kv::platform;

struct Delivery {
    WindowHandle window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    std::thread::id thread;
};

// A guard against hangs only; nothing waits this long when the code works.
constexpr auto kHangGuard = std::chrono::seconds(20);

class MessageLog {
public:
    // What the hook returns replaces the default handling; nullopt falls through to it.
    using Hook = std::function<std::optional<intptr_t>(const Delivery&)>;

    static MessageLog& instance() {
        static MessageLog log;
        return log;
    }

    void clear() {
        std::lock_guard lock(mutex_);
        deliveries_.clear();
        hook_ = nullptr;
    }
    void setHook(Hook hook) {
        std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
    }
    Hook hook() {
        std::lock_guard lock(mutex_);
        return hook_;
    }
    void add(const Delivery& d) {
        {
            std::lock_guard lock(mutex_);
            deliveries_.push_back(d);
        }
        changed_.notify_all();
    }
    // The deliveries to one window, optionally only those of the listed messages.
    std::vector<Delivery> of(WindowHandle window, std::vector<uint32_t> only = {}) {
        std::lock_guard lock(mutex_);
        std::vector<Delivery> out;
        for (const auto& d : deliveries_)
            if (d.window == window && (only.empty() || std::find(only.begin(), only.end(), d.message) != only.end()))
                out.push_back(d);
        return out;
    }
    std::vector<uint32_t> messages(WindowHandle window, std::vector<uint32_t> only = {}) {
        std::vector<uint32_t> out;
        for (const auto& d : of(window, std::move(only))) out.push_back(d.message);
        return out;
    }
    // Waits until `window` has received `message`; false after the hang guard.
    bool waitFor(WindowHandle window, uint32_t message) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kHangGuard, [&] {
            for (const auto& d : deliveries_)
                if (d.window == window && d.message == message) return true;
            return false;
        });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Delivery> deliveries_;
    Hook hook_;
};

inline intptr_t recordingProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    const Delivery d{window, message, wParam, lParam, std::this_thread::get_id()};
    MessageLog::instance().add(d);
    if (auto hook = MessageLog::instance().hook())
        if (auto result = hook(d)) return *result;
    return defWindowProc(window, message, wParam, lParam);
}

constexpr const char* kRecordingClass = "KvTestRecording";

inline WindowHandle createRecordedWindow(int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int width = CW_USEDEFAULT,
                                         int height = CW_USEDEFAULT) {
    registerClass(kRecordingClass, recordingProc);  // false after the first time: harmless
    return createWindow(kRecordingClass, "3D view", x, y, width, height);
}

// A window on a thread of its own that runs the plain loop (get, dispatch, until the
// result is not 1), as the library's window thread does.
class WindowThread {
public:
    // `atStart` runs on the new thread after the window exists, before the loop.
    explicit WindowThread(std::function<void(WindowHandle)> atStart = {}) {
        thread_ = std::thread([this, atStart] {
            const WindowHandle w = createRecordedWindow();
            {
                std::lock_guard lock(mutex_);
                window_ = w;
                created_ = true;
            }
            ready_.notify_all();
            if (w == kNoWindow) return;
            if (atStart) atStart(w);
            Message m;
            int result;
            while ((result = getMessage(&m, w)) == 1) dispatchMessage(m);
            loopResult_ = result;
        });
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return created_; });
    }
    ~WindowThread() {
        if (thread_.joinable()) {
            if (isWindow(window_)) postMessage(window_, WM_CLOSE, 0, 0);
            thread_.join();
        }
    }
    WindowThread(const WindowThread&) = delete;
    WindowThread& operator=(const WindowThread&) = delete;

    WindowHandle window() const { return window_; }
    std::thread::id id() const { return thread_.get_id(); }
    // Joins the thread; the loop's last getMessage result.
    int join() {
        thread_.join();
        return loopResult_;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    bool created_ = false;
    WindowHandle window_ = kNoWindow;
    int loopResult_ = 99;
    std::thread thread_;
};

}  // namespace kvtest
