// message_queue.cpp - per-thread message queues: post, send, get, dispatch, quit and the
// default window procedure.
//
// A queue holds posted messages, sent messages (their senders wait on a reply) and tasks
// (platform work another thread asked the owner to do), all in arrival order. Paints are
// not queued: a posted WM_PAINT marks its window, and a marked window gets one WM_PAINT
// once nothing else waits for the reader and its windows' connections are drained. The owner
// reads it in getMessage; other threads append under the queue's mutex and write its
// eventfd, on which the owner sleeps together with its windows' event connections.
// Limit: a thread blocked in sendMessage does not handle messages sent to its own windows
// meanwhile, so two threads that send to each other's windows at once deadlock.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>

#include "common/error.h"
#include "platform/platform_internal.h"

namespace kv::platform {

// The sender's side of a sent message: finished once by the owner (or by the clean-up
// that drops the message), waited on by the sender.
struct SendReply {
    std::mutex mutex;
    std::condition_variable finishedSignal;
    bool finished = false;
    intptr_t result = 0;

    void finish(intptr_t value) {
        {
            std::lock_guard lock(mutex);
            finished = true;
            result = value;
        }
        finishedSignal.notify_all();
    }
    intptr_t wait() {
        std::unique_lock lock(mutex);
        finishedSignal.wait(lock, [this] { return finished; });
        return result;
    }
};

ThreadQueue::~ThreadQueue() {
    if (wakeFd >= 0) close(wakeFd);
}

namespace {

void wake(ThreadQueue& queue) {
    if (std::this_thread::get_id() == queue.thread) return;  // the owner is not asleep
    const uint64_t one = 1;
    // EAGAIN only when the counter is saturated, and then the owner is awake anyway.
    [[maybe_unused]] ssize_t written = write(queue.wakeFd, &one, sizeof one);
}

// Ends the thread's queue with the thread: its windows are destroyed, what is still
// queued is dropped and waiting senders get 0.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;

    ~QueueHolder() {
        if (!queue) return;
        destroyThreadWindows(std::vector<WindowHandle>(queue->owned));
        std::deque<QueueEntry> dropped;
        {
            std::lock_guard lock(queue->mutex);
            queue->alive = false;
            dropped.swap(queue->entries);
            queue->paintPending.clear();
        }
        for (auto& entry : dropped)
            if (entry.reply) entry.reply->finish(0);
    }
};

thread_local QueueHolder t_queue;

// Queues an entry; the queue's mutex is held. A posted paint only marks its window.
void pushLocked(ThreadQueue& queue, QueueEntry entry) {
    if (entry.kind == QueueEntry::Kind::Posted && entry.message.message == WM_PAINT) {
        const WindowHandle window = entry.message.window;
        if (std::find(queue.paintPending.begin(), queue.paintPending.end(), window) == queue.paintPending.end())
            queue.paintPending.push_back(window);
        return;
    }
    queue.entries.push_back(std::move(entry));
}

// Appends an entry for a window under the registry mutex, so that destroyWindow either
// purges it or the window is already gone and the entry is refused.
bool appendForWindow(WindowHandle window, QueueEntry entry) {
    std::shared_ptr<ThreadQueue> queue;
    {
        std::lock_guard registryLock(registryMutex());
        auto record = findWindowLocked(window);
        if (!record) return false;
        queue = record->queue;
        std::lock_guard queueLock(queue->mutex);
        if (!queue->alive) return false;
        pushLocked(*queue, std::move(entry));
    }
    wake(*queue);
    return true;
}

// Takes the first entry getMessage may handle: any sent message or task, and posted
// messages for `filter` (every posted message when there is no filter). With nothing of
// those, a quit is reported, and after that, when `paintAllowed`, a pending paint.
bool takeEntry(ThreadQueue& queue, WindowHandle filter, bool paintAllowed, QueueEntry* entry, bool* quit,
               int* quitCode) {
    std::lock_guard lock(queue.mutex);
    auto it = std::find_if(queue.entries.begin(), queue.entries.end(), [filter](const QueueEntry& e) {
        return e.kind != QueueEntry::Kind::Posted || filter == kNoWindow || e.message.window == filter;
    });
    if (it != queue.entries.end()) {
        *entry = std::move(*it);
        queue.entries.erase(it);
        return true;
    }
    if (queue.quit) {
        queue.quit = false;
        *quit = true;
        *quitCode = queue.quitCode;
        return false;
    }
    if (!paintAllowed) return false;
    auto paint = std::find_if(queue.paintPending.begin(), queue.paintPending.end(),
                              [filter](WindowHandle w) { return filter == kNoWindow || w == filter; });
    if (paint == queue.paintPending.end()) return false;
    *entry = {QueueEntry::Kind::Posted, {*paint, WM_PAINT, 0, 0}, nullptr, nullptr};
    queue.paintPending.erase(paint);
    return true;
}

// Lets each owned window's backend read what its connection has, without blocking.
void pumpOwnedWindows(ThreadQueue& queue) {
    const BackendOps* ops = backend();
    if (!ops) return;
    for (WindowHandle id : std::vector<WindowHandle>(queue.owned))
        if (auto record = findWindow(id); record && record->alive) ops->pumpEvents(*record);
}

// Sleeps until another thread writes the queue's eventfd or an owned window's connection
// has data.
void sleepUntilWoken(ThreadQueue& queue) {
    std::vector<pollfd> fds{{queue.wakeFd, POLLIN, 0}};
    if (const BackendOps* ops = backend()) {
        for (WindowHandle id : queue.owned) {
            auto record = findWindow(id);
            if (!record || !record->alive) continue;
            const int fd = ops->eventDescriptor(*record);
            if (fd >= 0) fds.push_back({fd, POLLIN, 0});
        }
    }
    while (poll(fds.data(), fds.size(), -1) < 0 && errno == EINTR) {
    }
    uint64_t count;
    [[maybe_unused]] ssize_t got = read(queue.wakeFd, &count, sizeof count);
}

}  // namespace

std::shared_ptr<ThreadQueue> currentThreadQueue() {
    if (!t_queue.queue) {
        const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (fd < 0) {
            setLastError("Platform: cannot create the message queue: eventfd: %s", std::strerror(errno));
            return nullptr;
        }
        auto queue = std::make_shared<ThreadQueue>();
        queue->wakeFd = fd;
        queue->thread = std::this_thread::get_id();
        t_queue.queue = std::move(queue);
    }
    return t_queue.queue;
}

bool appendPosted(ThreadQueue& queue, const Message& message) {
    {
        std::lock_guard lock(queue.mutex);
        if (!queue.alive) return false;
        // Mouse moves that nobody has read yet are merged, as the position is all that counts.
        if (message.message == WM_MOUSEMOVE && !queue.entries.empty()) {
            QueueEntry& last = queue.entries.back();
            if (last.kind == QueueEntry::Kind::Posted && last.message.message == WM_MOUSEMOVE &&
                last.message.window == message.window && last.message.wParam == message.wParam) {
                last.message.lParam = message.lParam;
                return true;
            }
        }
        pushLocked(queue, {QueueEntry::Kind::Posted, message, nullptr, nullptr});
    }
    wake(queue);
    return true;
}

bool appendTask(WindowHandle window, std::function<void()> task) {
    return appendForWindow(window, {QueueEntry::Kind::Task, {window, 0, 0, 0}, nullptr, std::move(task)});
}

void purgeWindow(ThreadQueue& queue, WindowHandle window) {
    std::vector<QueueEntry> dropped;
    {
        std::lock_guard lock(queue.mutex);
        auto keep = std::stable_partition(queue.entries.begin(), queue.entries.end(),
                                          [window](const QueueEntry& e) { return e.message.window != window; });
        std::move(keep, queue.entries.end(), std::back_inserter(dropped));
        queue.entries.erase(keep, queue.entries.end());
        std::erase(queue.paintPending, window);
    }
    // Outside the lock: a dropped task may hold the last reference to a window record.
    for (auto& entry : dropped)
        if (entry.reply) entry.reply->finish(0);
}

intptr_t callProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto record = findWindow(window);
    return record ? record->proc(window, message, wParam, lParam) : 0;
}

void notifyWindow(const WindowRecord& window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (isOwnerThread(window))
        window.proc(window.id, message, wParam, lParam);
    else
        appendForWindow(window.id, {QueueEntry::Kind::Posted, {window.id, message, wParam, lParam}, nullptr, nullptr});
}

// ---- the public queue functions ---------------------------------------------------------------

bool postMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!appendForWindow(window, {QueueEntry::Kind::Posted, {window, message, wParam, lParam}, nullptr, nullptr})) {
        setLastError("Platform: cannot post message %u: no window %u", message, window);
        return false;
    }
    return true;
}

intptr_t sendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto record = findWindow(window);
    if (!record) return 0;
    if (isOwnerThread(*record)) return record->proc(window, message, wParam, lParam);
    auto reply = std::make_shared<SendReply>();
    if (!appendForWindow(window, {QueueEntry::Kind::Sent, {window, message, wParam, lParam}, reply, nullptr}))
        return 0;
    return reply->wait();
}

namespace {

// The owner's side of updateWindow: takes the window's pending paint, if any, and handles it.
void paintIfPending(WindowHandle window) {
    auto record = findWindow(window);
    if (!record) return;
    bool pending;
    {
        std::lock_guard lock(record->queue->mutex);
        pending = std::erase(record->queue->paintPending, window) > 0;
    }
    if (pending) record->proc(window, WM_PAINT, 0, 0);
}

}  // namespace

bool updateWindow(WindowHandle window) {
    auto record = findWindow(window);
    if (!record) return false;
    if (isOwnerThread(*record)) {
        paintIfPending(window);
        return true;
    }
    auto reply = std::make_shared<SendReply>();
    if (!appendForWindow(window, {QueueEntry::Kind::Task, {window, 0, 0, 0}, reply, [window] { paintIfPending(window); }}))
        return false;
    reply->wait();
    return true;
}

int getMessage(Message* out, WindowHandle window) {
    if (!out) {
        setLastError("Platform: getMessage: no message record");
        return -1;
    }
    auto queue = currentThreadQueue();
    if (!queue) return -1;
    if (window != kNoWindow) {
        auto record = findWindow(window);
        if (!record || record->queue != queue) {
            setLastError("Platform: getMessage: window %u does not exist on this thread", window);
            return -1;
        }
    }
    bool pumped = false;
    for (;;) {
        QueueEntry entry;
        bool quit = false;
        int quitCode = 0;
        // Paints wait until the connections have been read, so that input and size changes
        // already sent by the server are handled before the frame.
        if (takeEntry(*queue, window, pumped, &entry, &quit, &quitCode)) {
            switch (entry.kind) {
            case QueueEntry::Kind::Posted:
                *out = entry.message;
                return 1;
            case QueueEntry::Kind::Sent: {
                const Message& m = entry.message;
                entry.reply->finish(callProcedure(m.window, m.message, m.wParam, m.lParam));
                break;
            }
            case QueueEntry::Kind::Task:
                entry.task();
                if (entry.reply) entry.reply->finish(0);
                break;
            }
            pumped = false;  // the handler may have talked to the X server
            continue;
        }
        if (quit) {
            *out = {kNoWindow, WM_QUIT, static_cast<uintptr_t>(quitCode), 0};
            return 0;
        }
        if (window != kNoWindow && !findWindow(window)) {
            setLastError("Platform: getMessage: window %u was destroyed", window);
            return -1;
        }
        if (!pumped) {
            pumpOwnedWindows(*queue);
            pumped = true;
            continue;
        }
        sleepUntilWoken(*queue);
        pumped = false;
    }
}

intptr_t dispatchMessage(const Message& message) {
    if (message.window == kNoWindow) return 0;
    auto record = findWindow(message.window);
    if (!record) return 0;
    if (!isOwnerThread(*record)) {
        setLastError("Platform: dispatchMessage: window %u belongs to another thread", message.window);
        return 0;
    }
    return record->proc(message.window, message.message, message.wParam, message.lParam);
}

void postQuitMessage(int exitCode) {
    auto queue = currentThreadQueue();
    if (!queue) return;
    std::lock_guard lock(queue->mutex);
    queue->quit = true;
    queue->quitCode = exitCode;
}

intptr_t defWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t /*lParam*/) {
    switch (message) {
    case WM_CLOSE:
        destroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0u) == SC_MINIMIZE) iconifyWindow(window);
        return 0;
    default:
        return 0;
    }
}

}  // namespace kv::platform
