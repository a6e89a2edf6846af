// sync.cpp - BinarySemaphore: a count of 1 and at most 1, released by any thread.
// Built on std::mutex and std::condition_variable so the race detector sees every hand-over.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/platform.h"

namespace kv::platform {

struct BinarySemaphore::Impl {
    std::mutex mutex;
    std::condition_variable released;
    bool available = true;
};

BinarySemaphore::BinarySemaphore() : impl_(new Impl) {}

BinarySemaphore::~BinarySemaphore() { delete impl_; }

bool BinarySemaphore::wait() {
    std::unique_lock lock(impl_->mutex);
    impl_->released.wait(lock, [this] { return impl_->available; });
    impl_->available = false;
    return true;
}

bool BinarySemaphore::waitFor(int milliseconds) {
    if (milliseconds < 0) return wait();  // a negative time-out reads as "no time-out"
    std::unique_lock lock(impl_->mutex);
    if (!impl_->released.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [this] { return impl_->available; }))
        return false;
    impl_->available = false;
    return true;
}

void BinarySemaphore::release() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->available = true;
    }
    impl_->released.notify_one();
}

}  // namespace kv::platform
