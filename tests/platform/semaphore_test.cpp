// BinarySemaphore: a count of one that any thread may give back.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/platform.h"

namespace {

using kv::platform::BinarySemaphore;

TEST(BinarySemaphore, StartsAvailableAndTimesOutWhenTaken) {
    BinarySemaphore s;
    // The semaphore starts with its count at one, so the first zero time-out wait takes it and
    // both later waits time out.
    EXPECT_TRUE(s.waitFor(0));
    EXPECT_FALSE(s.waitFor(0));
    EXPECT_FALSE(s.waitFor(20));
}

TEST(BinarySemaphore, ReleaseFromAnotherThreadWakesTheWaiter) {
    BinarySemaphore s;
    // Taking the count here leaves it at zero, so the waiter thread blocks until the releasing
    // thread gives it back.
    ASSERT_TRUE(s.wait());
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        EXPECT_TRUE(s.wait());
        woke = true;
    });
    std::thread releaser([&] { s.release(); });  // no owner: a third thread gives it back
    releaser.join();
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_FALSE(s.waitFor(0));
}

TEST(BinarySemaphore, ReleaseAtOneStaysAtOne) {
    BinarySemaphore s;
    s.release();
    s.release();
    EXPECT_TRUE(s.waitFor(0));
    EXPECT_FALSE(s.waitFor(0)) << "a second release must not have raised the count to 2";
}

TEST(BinarySemaphore, NegativeTimeOutWaitsWithoutLimit) {
    BinarySemaphore s;
    EXPECT_TRUE(s.waitFor(-1));
    // The first wait took the count, so this second wait with a negative time-out has to block
    // until the other thread's release arrives.
    std::thread releaser([&] { s.release(); });
    EXPECT_TRUE(s.waitFor(-1));
    releaser.join();
}

}  // namespace
