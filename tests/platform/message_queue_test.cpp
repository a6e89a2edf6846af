// Windows and their per-thread queues on the headless backend: arrival order of posted and
// sent messages, direct sends on the owner thread, the release of waiting senders, destroy
// and quit results, WM_CREATE timing, the show/move notifications and stale handles.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "common/error.h"
#include "platform/platform_internal.h"
#include "platform/window_recorder.h"

namespace {

using namespace kvtest;

// How many entries wait in the window's queue (the tests use it to know that a message a
// blocked sender is waiting on has been queued).
size_t queuedEntries(WindowHandle window) {
    auto record = findWindow(window);
    // A handle with no live record counts as an empty queue, so a waiter on a window that is gone
    // keeps polling until its deadline and then fails.
    if (!record) return 0;
    // The queue's own mutex is held while counting, so the size is not read while the owner thread
    // or a sender is changing the entries.
    std::lock_guard lock(record->queue->mutex);
    return record->queue->entries.size();
}

// Polls once a millisecond until at least count entries wait, so more entries also satisfy it. It
// returns false once kHangGuard has passed, so a queue that never fills fails the test instead of
// hanging it.
bool waitUntilQueued(WindowHandle window, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (queuedEntries(window) < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class WindowQueue : public ::testing::Test {
protected:
    // The log is one object for the whole process, so it is cleared before and after each test;
    // otherwise deliveries recorded by one test would show up in the next test's queries.
    void SetUp() override { MessageLog::instance().clear(); }
    void TearDown() override { MessageLog::instance().clear(); }
    MessageLog& log() { return MessageLog::instance(); }
};

TEST_F(WindowQueue, TheFirstWindowChoosesHeadlessWhenDisplayIsEmpty) {
    const WindowHandle w = createRecordedWindow();
    ASSERT_NE(w, kNoWindow) << kv::lastError();
    EXPECT_EQ(activeBackend(), Backend::Headless);
    // A headless window has no native counterpart, so its native id is 0.
    EXPECT_EQ(nativeWindowId(w), 0u);
    destroyWindow(w);
}

// The backend is fixed per process, so this runs in a fresh copy of the test program.
TEST(BackendChoice, ADisplayThatDoesNotOpenMeansHeadless) {
    // The threadsafe style runs the death-test body in a freshly started copy of the binary
    // instead of a fork, so no backend has been chosen yet when the child creates its first
    // window.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only if creation succeeded and the backend fell back to headless; the
    // empty pattern accepts any output on stderr.
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":4711", 1);
            const WindowHandle w = createRecordedWindow();
            std::exit(w != kNoWindow && activeBackend() == Backend::Headless ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(WindowQueue, PostedAndSentMessagesAreHandledInArrivalOrder) {
    BinarySemaphore gate;
    // Taking the semaphore here leaves it empty, so the hook's wait on WM_USER blocks the owner
    // thread until gate.release below.
    gate.wait();
    // A value returned by the hook becomes the procedure's result, which is how the cross-thread
    // sender below gets 42.
    log().setHook([&](const Delivery& d) -> std::optional<intptr_t> {
        if (d.message == WM_USER) gate.wait();  // holds the owner while the others queue up
        if (d.message == WM_USER + 3) return 42;
        return std::nullopt;
    });
    WindowThread owner;
    const WindowHandle w = owner.window();
    ASSERT_TRUE(postMessage(w, WM_USER, 0, 0));
    // Waiting until WM_USER is logged puts the owner inside the blocked hook, so none of the
    // following messages can be handled before all of them are queued.
    ASSERT_TRUE(log().waitFor(w, WM_USER));
    postMessage(w, WM_USER + 1, 0, 0);
    postMessage(w, WM_USER + 2, 0, 0);
    intptr_t sent = -1;
    std::thread sender([&] { sent = sendMessage(w, WM_USER + 3, 0, 0); });
    // The three entries are WM_USER+1, WM_USER+2 and the send; waiting for them fixes the send's
    // place ahead of WM_USER+4.
    ASSERT_TRUE(waitUntilQueued(w, 3));
    postMessage(w, WM_USER + 4, 0, 0);
    gate.release();
    sender.join();
    EXPECT_EQ(sent, 42) << "the sender gets the procedure's result";
    // The join only proves that WM_USER+3 was handled; WM_USER+4 comes later, so the log is read
    // only once it has arrived too.
    ASSERT_TRUE(log().waitFor(w, WM_USER + 4));
    const std::vector<uint32_t> expected{WM_USER, WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4};
    EXPECT_EQ(log().messages(w, expected), expected);
    // Even the message sent from the other thread runs on the owner thread.
    for (const auto& d : log().of(w, expected)) EXPECT_EQ(d.thread, owner.id()) << d.message;
}

// A burst of paint requests costs one frame, and that frame comes after everything else
// that was queued meanwhile: posted work keeps its order and a send (the destroy of a
// closing view) does not wait behind a backlog of frames.
TEST_F(WindowQueue, PaintRequestsMergeAndWaitForTheRestOfTheQueue) {
    struct Case {
        const char* name;
        bool endWithSend;  // else the burst ends with a posted message
    };
    // Each case builds its own gate and owner thread; the previous case's owner and its window go
    // away at the end of the loop body.
    for (const Case& c : {Case{"posted work after the paints", false}, Case{"a send after the paints", true}}) {
        SCOPED_TRACE(c.name);
        MessageLog::instance().clear();
        BinarySemaphore gate;
        gate.wait();
        log().setHook([&](const Delivery& d) -> std::optional<intptr_t> {
            if (d.message == WM_USER) gate.wait();
            return std::nullopt;
        });
        WindowThread owner;
        const WindowHandle w = owner.window();
        ASSERT_TRUE(postMessage(w, WM_USER, 0, 0));
        ASSERT_TRUE(log().waitFor(w, WM_USER));
        // WM_USER+1 is posted after the 501st paint, so a paint already waits when it arrives and
        // must still be handled after it.
        for (int i = 0; i < 1000; ++i) {
            ASSERT_TRUE(postMessage(w, WM_PAINT, 0, 0));
            if (i == 500) postMessage(w, WM_USER + 1, 0, 0);
        }
        postMessage(w, WM_USER + 2, 0, 0);
        // The two entries are WM_USER+1 and WM_USER+2 alone, so no paint request is held as a
        // queue entry, not even one.
        EXPECT_EQ(queuedEntries(w), 2u) << "paints must not pile up in the queue";
        std::thread sender;
        if (c.endWithSend) {
            sender = std::thread([&] { sendMessage(w, WM_USER + 3, 0, 0); });
            // Three entries: the two posts plus the send, which is queued because it comes from
            // another thread.
            ASSERT_TRUE(waitUntilQueued(w, 3));
        }
        gate.release();
        if (sender.joinable()) sender.join();
        // The frame is handled last, so once it is logged every watched message has been handled.
        ASSERT_TRUE(log().waitFor(w, WM_PAINT));
        std::vector<uint32_t> expected{WM_USER, WM_USER + 1, WM_USER + 2};
        if (c.endWithSend) expected.push_back(WM_USER + 3);
        expected.push_back(WM_PAINT);
        const std::vector<uint32_t> watched{WM_USER, WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_PAINT};
        EXPECT_EQ(log().messages(w, watched), expected);
        // A request that follows the frame already handled is not merged into it and gets a second
        // frame.
        postMessage(w, WM_PAINT, 0, 0);  // a later request gets a frame of its own
        ASSERT_TRUE(postMessage(w, WM_USER + 4, 0, 0));
        // WM_USER+4 can be handled before the new frame, because a paint waits for the rest of the
        // queue, so the count of frames is polled afterwards.
        ASSERT_TRUE(log().waitFor(w, WM_USER + 4));
        const auto paintsAfter = [&] { return log().messages(w, {WM_PAINT}).size(); };
        const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
        while (paintsAfter() < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(paintsAfter(), 2u);
    }
}

TEST_F(WindowQueue, APendingPaintIsDroppedWithItsWindow) {
    const WindowHandle w = createRecordedWindow();
    const WindowHandle other = createRecordedWindow();
    postMessage(w, WM_PAINT, 0, 0);
    postMessage(other, WM_PAINT, 0, 0);
    ASSERT_TRUE(destroyWindow(w));
    Message m;
    // Reading with no filter returns the other window's paint first, which shows that the
    // destroyed window's pending paint left with it.
    ASSERT_EQ(getMessage(&m, kNoWindow), 1);
    EXPECT_EQ(m.window, other);
    EXPECT_EQ(m.message, WM_PAINT);
    destroyWindow(other);
    EXPECT_TRUE(log().messages(w, {WM_PAINT}).empty());
}

TEST_F(WindowQueue, SendFromTheOwnerThreadCallsTheProcedureAtOnce) {
    log().setHook([](const Delivery& d) -> std::optional<intptr_t> {
        return d.message == WM_USER + 2 ? std::optional<intptr_t>(7) : std::nullopt;
    });
    const WindowHandle w = createRecordedWindow();
    ASSERT_NE(w, kNoWindow);
    postMessage(w, WM_USER + 1, 0, 0);
    // The owner thread's send runs the procedure at once while WM_USER+1 still waits; that post is
    // read afterwards.
    EXPECT_EQ(sendMessage(w, WM_USER + 2, 0, 0), 7);
    EXPECT_EQ(log().messages(w, {WM_USER + 1, WM_USER + 2}), std::vector<uint32_t>{WM_USER + 2})
        << "the send must not wait behind the posted message";
    Message m;
    ASSERT_EQ(getMessage(&m, w), 1);
    EXPECT_EQ(m.message, WM_USER + 1);
    destroyWindow(w);
}

TEST_F(WindowQueue, SendToAGoneWindowReturnsZeroAtOnce) {
    const WindowHandle w = createRecordedWindow();
    ASSERT_TRUE(destroyWindow(w));
    EXPECT_EQ(sendMessage(w, WM_USER, 0, 0), 0);
    intptr_t fromOther = -1;
    // A send from another thread would block until the owner handled it; the join returning shows
    // it gave up with 0 at once.
    std::thread other([&] { fromOther = sendMessage(w, WM_USER, 0, 0); });
    other.join();
    EXPECT_EQ(fromOther, 0);
    // A handle that was never created is handled like a destroyed one.
    EXPECT_EQ(sendMessage(0xFFFFFFF0u, WM_USER, 0, 0), 0);
    EXPECT_FALSE(postMessage(w, WM_USER, 0, 0));
    EXPECT_TRUE(log().messages(w, {WM_USER}).empty());
}

// A sender blocked on a window must come back with 0 when the window goes away before
// its message was handled, whichever way it goes.
TEST_F(WindowQueue, AWaitingSenderIsReleasedWhenTheWindowGoes) {
    struct Case {
        const char* name;
        bool destroyExplicitly;  // else the owner thread just ends
    };
    for (const Case& c : {Case{"destroyWindow on the owner", true}, Case{"owner thread ends", false}}) {
        SCOPED_TRACE(c.name);
        log().clear();
        BinarySemaphore created, gate;
        // Both semaphores are emptied so that the waits below block until the matching release.
        created.wait();
        gate.wait();
        WindowHandle w = kNoWindow;
        // The thread that creates the window owns it; the owner pumps no messages, so the send
        // below stays queued.
        std::thread owner([&] {
            w = createRecordedWindow();
            created.release();
            gate.wait();
            // In the other case the thread simply returns, and the ending thread destroys its
            // window.
            if (c.destroyExplicitly) destroyWindow(w);
        });
        created.wait();
        ASSERT_NE(w, kNoWindow);
        intptr_t sent = -1;
        std::thread sender([&] { sent = sendMessage(w, WM_USER + 9, 0, 0); });
        // The send must be queued before the owner is let go, so it is waiting when the window
        // goes.
        ASSERT_TRUE(waitUntilQueued(w, 1));
        gate.release();
        // The sender is joined before the owner, so only the window's destruction can release it.
        sender.join();
        owner.join();
        EXPECT_EQ(sent, 0);
        EXPECT_FALSE(isWindow(w));
        // WM_DESTROY arrives, but the queued WM_USER+9 is never handled.
        EXPECT_EQ(log().messages(w, {WM_USER + 9, WM_DESTROY}), std::vector<uint32_t>{WM_DESTROY});
    }
}

TEST_F(WindowQueue, GetMessageReportsQuitAndGoneWindows) {
    const WindowHandle w = createRecordedWindow();
    Message m;
    postMessage(w, WM_USER, 5, 6);
    // Posted after WM_USER, the quit is returned only after it, with getMessage giving 0 and the
    // exit code in wParam.
    postQuitMessage(3);
    ASSERT_EQ(getMessage(&m, w), 1) << "the quit waits until the posted messages are read";
    EXPECT_EQ(m.window, w);
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_EQ(m.lParam, 6);
    ASSERT_EQ(getMessage(&m, w), 0);
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    ASSERT_TRUE(destroyWindow(w));
    // A filter naming a destroyed window gives -1, as does a null message pointer.
    EXPECT_EQ(getMessage(&m, w), -1);
    EXPECT_EQ(getMessage(nullptr, kNoWindow), -1);

    // A window of another thread is not this thread's to read.
    WindowThread other;
    EXPECT_EQ(getMessage(&m, other.window()), -1);
}

TEST_F(WindowQueue, FilteredGetMessageSkipsOtherWindowsAndDestroyDropsTheirPosts) {
    const WindowHandle a = createRecordedWindow();
    const WindowHandle b = createRecordedWindow();
    postMessage(a, WM_USER + 1, 0, 0);
    postMessage(b, WM_USER + 2, 0, 0);
    Message m;
    // Reading with b's filter skips a's earlier message and leaves it queued.
    ASSERT_EQ(getMessage(&m, b), 1);
    EXPECT_EQ(m.message, WM_USER + 2);
    ASSERT_TRUE(destroyWindow(a));
    postMessage(b, WM_USER + 3, 0, 0);
    // a's post went with a, so the unfiltered read gets b's later message.
    ASSERT_EQ(getMessage(&m, kNoWindow), 1);
    EXPECT_EQ(m.window, b) << "the post to the destroyed window must be gone";
    EXPECT_EQ(m.message, WM_USER + 3);
    destroyWindow(b);
}

TEST_F(WindowQueue, WmCreateArrivesBeforeCreateWindowReturns) {
    std::atomic<WindowHandle> stored{kNoWindow};
    // Starting at true means the check below passes only if the hook ran and saw no stored handle.
    bool storedDuringCreate = true;
    bool validDuringCreate = false;
    log().setHook([&](const Delivery& d) -> std::optional<intptr_t> {
        if (d.message == WM_CREATE) {
            storedDuringCreate = stored != kNoWindow;
            validDuringCreate = isWindow(d.window);
        }
        return std::nullopt;
    });
    stored = createRecordedWindow();
    ASSERT_NE(stored, kNoWindow);
    const auto created = log().of(stored, {WM_CREATE});
    ASSERT_EQ(created.size(), 1u);
    // WM_CREATE is delivered on the creating thread, before createWindow returns, and the new
    // handle is already valid then.
    EXPECT_EQ(created[0].thread, std::this_thread::get_id());
    EXPECT_FALSE(storedDuringCreate) << "the caller cannot have stored the handle yet";
    EXPECT_TRUE(validDuringCreate);
    destroyWindow(stored);
}

TEST_F(WindowQueue, ARefusedWmCreateFailsTheCreation) {
    WindowHandle refused = kNoWindow;
    log().setHook([&](const Delivery& d) -> std::optional<intptr_t> {
        if (d.message != WM_CREATE) return std::nullopt;
        // The handle is taken from the delivery because creation returns none when it fails.
        refused = d.window;
        return -1;
    });
    EXPECT_EQ(createRecordedWindow(), kNoWindow);
    EXPECT_NE(std::string(kv::lastError()).find("WM_CREATE"), std::string::npos) << kv::lastError();
    EXPECT_FALSE(isWindow(refused));
    // The half-built window still gets exactly one WM_DESTROY, and its handle is invalid
    // afterwards.
    EXPECT_EQ(log().messages(refused, {WM_DESTROY}).size(), 1u);
}

TEST_F(WindowQueue, ADestroyWindowNestedInWmDestroyIsRefused) {
    // -1 tells a hook that never ran apart from a nested call that was refused (0).
    int nested = -1;
    bool validDuringDestroy = false;
    log().setHook([&](const Delivery& d) -> std::optional<intptr_t> {
        if (d.message == WM_DESTROY) {
            validDuringDestroy = isWindow(d.window);
            // A destroyWindow inside WM_DESTROY fails; the window stays valid until its WM_DESTROY
            // returns and is destroyed only once.
            nested = destroyWindow(d.window) ? 1 : 0;
        }
        return std::nullopt;
    });
    const WindowHandle w = createRecordedWindow();
    EXPECT_TRUE(destroyWindow(w));
    EXPECT_EQ(nested, 0);
    EXPECT_TRUE(validDuringDestroy);
    EXPECT_EQ(log().messages(w, {WM_DESTROY}).size(), 1u);
    EXPECT_FALSE(isWindow(w));
    EXPECT_FALSE(destroyWindow(w));
}

TEST_F(WindowQueue, DefaultHandlingOfCloseDestroysTheWindow) {
    WindowThread owner;
    const WindowHandle w = owner.window();
    // The send returns only after the owner has handled WM_CLOSE, whose default handling destroyed
    // the window, so it is already gone here.
    EXPECT_EQ(sendMessage(w, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(isWindow(w));
    EXPECT_EQ(log().messages(w, {WM_CLOSE, WM_DESTROY}), (std::vector<uint32_t>{WM_CLOSE, WM_DESTROY}));
    EXPECT_EQ(owner.join(), -1) << "the loop ends when its window is gone";
}

TEST_F(WindowQueue, OnlyTheOwnerThreadDestroysOrDispatches) {
    WindowThread owner;
    const WindowHandle w = owner.window();
    // Called from the main thread, which does not own the window, so the destroy fails and names
    // the reason in lastError.
    EXPECT_FALSE(destroyWindow(w));
    EXPECT_NE(std::string(kv::lastError()).find("another thread"), std::string::npos) << kv::lastError();
    // Dispatching to another thread's window returns 0 without calling its procedure.
    EXPECT_EQ(dispatchMessage({w, WM_USER + 5, 0, 0}), 0);
    EXPECT_TRUE(isWindow(w));
    EXPECT_TRUE(log().messages(w, {WM_USER + 5}).empty());
}

TEST_F(WindowQueue, AnEndingThreadDestroysItsWindows) {
    WindowHandle w = kNoWindow;
    std::thread::id ownerId;
    // The thread creates a window and returns without destroying it; its ending destroys the
    // window on that thread.
    std::thread owner([&] {
        w = createRecordedWindow();
        ownerId = std::this_thread::get_id();
    });
    owner.join();
    ASSERT_NE(w, kNoWindow);
    EXPECT_FALSE(isWindow(w));
    const auto destroyed = log().of(w, {WM_DESTROY});
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0].thread, ownerId);
}

// The host calls showWindow while it holds a lock the window thread may be waiting for; the
// notifications must then be posted, never sent.
TEST_F(WindowQueue, ShowWindowFromAnotherThreadPostsItsNotifications) {
    std::mutex stateLock;
    BinarySemaphore entered;
    entered.wait();
    // The hook signals that the owner entered it and then blocks on stateLock, which the main
    // thread holds across showWindow. A notification sent synchronously would wait for the blocked
    // owner and hang the test.
    log().setHook([&](const Delivery& d) -> std::optional<intptr_t> {
        if (d.message == WM_USER) {
            entered.release();
            std::lock_guard lock(stateLock);
        }
        return std::nullopt;
    });
    WindowThread owner;
    const WindowHandle w = owner.window();
    std::unique_lock hold(stateLock);
    postMessage(w, WM_USER, 0, 0);
    // The owner is now inside the hook, so nothing can be delivered until hold is released.
    entered.wait();
    // showWindow returns the earlier visibility; the flag changes at once although the
    // notifications are still queued.
    EXPECT_FALSE(showWindow(w, SW_SHOW)) << "was hidden";
    EXPECT_TRUE(isWindowVisible(w));
    EXPECT_TRUE(log().messages(w, {WM_SHOWWINDOW, WM_SIZE}).empty());
    hold.unlock();

    ASSERT_TRUE(log().waitFor(w, WM_SIZE));
    auto shown = log().of(w, {WM_SHOWWINDOW, WM_SIZE});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].message, WM_SHOWWINDOW);
    EXPECT_EQ(shown[0].wParam, 1u);
    EXPECT_EQ(shown[1].message, WM_SIZE);
    EXPECT_EQ(shown[1].wParam, SIZE_RESTORED);
    // A window created with every default is 640 by 480, so WM_SIZE reports that client size.
    EXPECT_EQ(shown[1].lParam, makeLParam(640, 480));
    for (const auto& d : shown) EXPECT_EQ(d.thread, owner.id());

    // Hiding notifies with 0; showing again notifies without a second WM_SIZE; showing a
    // shown window notifies nothing.
    EXPECT_TRUE(showWindow(w, SW_HIDE));
    EXPECT_FALSE(isWindowVisible(w));
    EXPECT_FALSE(showWindow(w, SW_SHOW));
    // The third call finds the window already shown, so it returns true and queues nothing.
    EXPECT_TRUE(showWindow(w, SW_SHOW));
    // The marker is posted after the hide and show notifications, so once it is logged they have
    // all been delivered.
    postMessage(w, WM_USER + 1, 0, 0);
    ASSERT_TRUE(log().waitFor(w, WM_USER + 1));
    shown = log().of(w, {WM_SHOWWINDOW, WM_SIZE});
    // Four entries: the two first notifications, a hide with 0 and a show with 1, with no second
    // WM_SIZE.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[2].message, WM_SHOWWINDOW);
    EXPECT_EQ(shown[2].wParam, 0u);
    EXPECT_EQ(shown[3].message, WM_SHOWWINDOW);
    EXPECT_EQ(shown[3].wParam, 1u);
}

TEST_F(WindowQueue, ShowWindowOnTheOwnerThreadNotifiesAtOnce) {
    // A default x sets the position to 0,0, while the given 320 by 200 size is kept.
    const WindowHandle w = createRecordedWindow(CW_USEDEFAULT, 0, 320, 200);
    // The window belongs to this thread, so both notifications are delivered before showWindow
    // returns.
    EXPECT_FALSE(showWindow(w, SW_SHOW));
    const auto shown = log().of(w, {WM_SHOWWINDOW, WM_SIZE});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].lParam, makeLParam(320, 200));
    destroyWindow(w);
}

TEST_F(WindowQueue, MoveWindowNotifiesSizeChangesOnly) {
    const WindowHandle w = createRecordedWindow();
    struct Case {
        const char* name;
        Rect to;
        bool sizeMessage;
    };
    // The size check compares against the current size: 640 by 480 with a new position sends
    // nothing, 300 by 200 sends one WM_SIZE, repeating it sends none, and 1 << 20 by -5 becomes
    // 16384 by 0, which differs and sends one.
    const Case cases[] = {
        {"move only", {10, 20, 640, 480}, false},
        {"resize", {10, 20, 300, 200}, true},
        {"same again", {10, 20, 300, 200}, false},
        {"oversized is clamped", {0, 0, 1 << 20, -5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared per case, so each count covers only this move.
        log().clear();
        ASSERT_TRUE(moveWindow(w, c.to.x, c.to.y, c.to.width, c.to.height, true));
        const auto sizes = log().of(w, {WM_SIZE});
        ASSERT_EQ(sizes.size(), c.sizeMessage ? 1u : 0u);
        int width = -1, height = -1;
        ASSERT_TRUE(getClientSize(w, &width, &height));
        EXPECT_LE(width, 16384);
        EXPECT_GE(height, 0);
        if (c.sizeMessage) {
            EXPECT_EQ(sizes[0].lParam, makeLParam(width, height));
        }
    }
    int width, height;
    getClientSize(w, &width, &height);
    EXPECT_EQ(width, 16384);
    EXPECT_EQ(height, 0);
    // A null output pointer makes both getters fail.
    EXPECT_FALSE(getWindowRect(w, nullptr));
    EXPECT_FALSE(getClientSize(w, nullptr, &height));
    destroyWindow(w);
    Rect r;
    EXPECT_FALSE(getWindowRect(w, &r));
    EXPECT_FALSE(moveWindow(w, 0, 0, 10, 10, false));
}

TEST_F(WindowQueue, DefaultFieldsGetTheDefaultRectangle) {
    struct Case {
        const char* name;
        int x, y, width, height;
        Rect expected;
    };
    const int D = CW_USEDEFAULT;
    // A default x ignores the given y and puts the window at 0,0, and so does a default y alone. A
    // default width ignores the height and gives 640 by 480, while a default height alone keeps
    // the width. Values out of range are clamped to -32768..32767 for position, 0..16384 for size.
    const Case cases[] = {
        {"all default", D, D, D, D, {0, 0, 640, 480}},
        {"all given", 5, 6, 70, 80, {5, 6, 70, 80}},
        {"default x stands for y", D, 99, 70, 80, {0, 0, 70, 80}},
        {"default width stands for height", 5, 6, D, 99, {5, 6, 640, 480}},
        {"default y alone", 5, D, 70, 80, {0, 0, 70, 80}},
        {"default height alone", 5, 6, 70, D, {5, 6, 70, 480}},
        {"out of range is clamped", -100000, 100000, 1 << 20, -3, {-32768, 32767, 16384, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowHandle w = createRecordedWindow(c.x, c.y, c.width, c.height);
        Rect r;
        ASSERT_TRUE(getWindowRect(w, &r));
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
        destroyWindow(w);
    }
}

TEST_F(WindowQueue, MovingAVisibleWindowWithRepaintPostsAPaint) {
    const WindowHandle w = createRecordedWindow();
    showWindow(w, SW_SHOW);
    // The window is visible and repaint is requested, so a paint is queued for the owner, which is
    // this thread.
    moveWindow(w, 5, 5, 100, 100, true);
    Message m;
    ASSERT_EQ(getMessage(&m, w), 1);
    EXPECT_EQ(m.message, WM_PAINT);
    destroyWindow(w);
}

TEST_F(WindowQueue, IdsAreNeverReused) {
    const WindowHandle first = createRecordedWindow();
    ASSERT_TRUE(destroyWindow(first));
    const WindowHandle second = createRecordedWindow();
    // Handles only grow, so a stale handle never names a later window, and post and show on it
    // fail.
    EXPECT_GT(second, first);
    EXPECT_FALSE(isWindow(first));
    EXPECT_TRUE(isWindow(second));
    EXPECT_FALSE(postMessage(first, WM_USER, 0, 0));
    EXPECT_FALSE(showWindow(first, SW_SHOW));
    destroyWindow(second);
}

TEST_F(WindowQueue, MinimiseCommandIconifiesByDefault) {
    const WindowHandle w = createRecordedWindow();
    auto record = findWindow(w);
    // The default handling of SC_MINIMIZE marks the window iconic and does not destroy it.
    sendMessage(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    {
        // The headless state is read under the registry mutex; the record obtained before the send
        // is still usable.
        std::lock_guard lock(registryMutex());
        EXPECT_TRUE(record->headless.iconic);
    }
    EXPECT_TRUE(isWindow(w));
    destroyWindow(w);
}

TEST_F(WindowQueue, CursorsAreFixedTokensAndTheLastSetOneIsCurrent) {
    EXPECT_EQ(standardCursor(StandardCursor::Arrow), 1u);
    EXPECT_EQ(standardCursor(StandardCursor::Hand), 2u);
    EXPECT_EQ(standardCursor(StandardCursor::SizeAll), 3u);
    WindowThread owner;
    const WindowHandle w = owner.window();
    // A window with no cursor set reports 0, and so does a handle that was never created.
    EXPECT_EQ(currentCursor(w), 0u);
    setCursor(w, standardCursor(StandardCursor::Hand));
    EXPECT_EQ(currentCursor(w), 2u);
    setCursor(w, 0xABCDu);  // a host's own handle is kept as given
    EXPECT_EQ(currentCursor(w), 0xABCDu);
    EXPECT_EQ(currentCursor(0xFFFFFFF0u), 0u);
}

TEST_F(WindowQueue, BadArgumentsAreRefused) {
    EXPECT_EQ(createWindow("no such class", "x", 0, 0, 10, 10), kNoWindow);
    EXPECT_NE(std::string(kv::lastError()).find("unknown class"), std::string::npos) << kv::lastError();
    EXPECT_EQ(createWindow(nullptr, "x", 0, 0, 10, 10), kNoWindow);
    EXPECT_FALSE(registerClass(nullptr, recordingProc));
    EXPECT_FALSE(registerClass("KvTestNoProc", nullptr));
    registerClass(kRecordingClass, recordingProc);
    // Registering a class name a second time fails.
    EXPECT_FALSE(registerClass(kRecordingClass, recordingProc));
    // Dispatching to kNoWindow returns 0.
    EXPECT_EQ(dispatchMessage({kNoWindow, WM_USER, 0, 0}), 0);
}

}  // namespace
