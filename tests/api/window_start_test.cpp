// Host threads calling exports on a view while its window thread is still making the
// window and its GL context. Every export that may touch GL reads the view's DC and context
// under the state lock, so the window thread must publish them under it too: the
// ThreadSanitizer build of this test fails on any access the two threads leave unordered.
// In every build the calls get 0 or a clean -1, and the view starts normally.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kvlib/kvlib.h"

namespace {

TEST(WindowStart, ExportsDuringTheStartOfTheWindowThread) {
    constexpr int kRounds = 6;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_GE(KvCreateObject(), 0);
        ASSERT_EQ(KvMoveWindow(0, 0, 96, 64), 0);
        std::atomic<bool> started{false}, stop{false};
        std::atomic<int> calls{0};
        std::thread caller([&] {
            started = true;
            while (!stop) {
                // KvImageSetSize asks the view's context for the largest renderbuffer.
                const int sized = KvImageSetSize(64, 48);
                EXPECT_TRUE(sized == 0 || sized == -1);
                KvRedraw();
                ++calls;
            }
        });
        while (!started) std::this_thread::yield();
        EXPECT_EQ(KvShowWindow(), 0) << KvGetLastError();
        stop = true;
        caller.join();
        EXPECT_GT(calls.load(), 0);
        EXPECT_EQ(KvImageSetSize(64, 48), 0) << KvGetLastError();
        EXPECT_EQ(KvRedraw(), 0) << KvGetLastError();
        EXPECT_EQ(KvClose(), 0);
    }
}

}  // namespace
