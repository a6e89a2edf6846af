// image_save_ticket.h - saves that a host thread waits for: the request travels to the
// window thread, which writes the file and fills in the outcome.
//
// A ticket is shared by the waiting host thread and the view's queue of waited saves; the
// window thread takes tickets in the order their messages were posted. A ticket still
// queued when its view goes away is finished as a failure, so no waiter is left hanging.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace kv {

class ImageSaveTicket {
public:
    explicit ImageSaveTicket(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    void finish(bool written, const char* reason) {
        {
            std::lock_guard lock(mutex_);
            if (done_) return;
            done_ = true;
            written_ = written;
            reason_ = reason ? reason : "";
        }
        finished_.notify_all();
    }
    // False when the outcome did not come in time; else whether the file was written, and
    // the reason when it was not.
    bool waitFor(std::chrono::seconds limit, bool* written, std::string* reason) {
        std::unique_lock lock(mutex_);
        if (!finished_.wait_for(lock, limit, [this] { return done_; })) return false;
        *written = written_;
        *reason = reason_;
        return true;
    }

private:
    std::string path_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    bool written_ = false;
    std::string reason_;
};

// The view's waited saves, oldest first; guarded by the view's state lock.
class ImageSaveQueue {
public:
    ImageSaveQueue() = default;
    ImageSaveQueue(const ImageSaveQueue&) = delete;
    ImageSaveQueue& operator=(const ImageSaveQueue&) = delete;
    ~ImageSaveQueue() { failAll("the view was closed before the image was saved"); }

    void push(std::shared_ptr<ImageSaveTicket> ticket) { tickets_.push_back(std::move(ticket)); }
    // The oldest ticket, taken out of the queue; null when there is none.
    std::shared_ptr<ImageSaveTicket> take() {
        if (tickets_.empty()) return nullptr;
        auto ticket = std::move(tickets_.front());
        tickets_.pop_front();
        return ticket;
    }
    void dropNewest() {
        if (!tickets_.empty()) tickets_.pop_back();
    }
    void failAll(const char* reason) {
        for (auto& ticket : tickets_) ticket->finish(false, reason);
        tickets_.clear();
    }

private:
    std::deque<std::shared_ptr<ImageSaveTicket>> tickets_;
};

}  // namespace kv
