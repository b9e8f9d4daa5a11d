// Work done on a thread of its own in the order it is handed over, while the hand's thread goes
// on: at most a few items wait, so that memory stays bounded. A failure of the work is raised
// on the hand's thread, at its next hand-over or when it waits for the rest.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace palvo {

template <typename Item>
class OrderedWorker {
public:
    OrderedWorker(std::function<void(Item&)> work, std::size_t waitingAtMost)
        : work_(std::move(work)), waitingAtMost_(waitingAtMost) {}

    // The work handed over is done before the thread ends; what fails then is dropped.
    ~OrderedWorker() {
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    OrderedWorker(const OrderedWorker&) = delete;
    OrderedWorker& operator=(const OrderedWorker&) = delete;

    // Waits while the queue is full; raises what an earlier item's work raised.
    void hand(Item item) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return failure_ || waiting_.size() < waitingAtMost_; });
        raiseFailure();
        waiting_.push_back(std::move(item));
        if (!thread_.joinable())
            thread_ = std::thread(&OrderedWorker::run, this);
        lock.unlock();
        changed_.notify_all();
    }

    // Waits until every item handed over is done; raises what its work raised.
    void finish() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return failure_ || (waiting_.empty() && !working_); });
        raiseFailure();
    }

private:
    void raiseFailure() {
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
            if (waiting_.empty())
                return;
            Item item = std::move(waiting_.front());
            waiting_.pop_front();
            working_ = true;
            lock.unlock();
            std::exception_ptr failure;
            try {
                work_(item);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            working_ = false;
            if (failure) {
                failure_ = failure;
                waiting_.clear(); // what comes after a failure is not done
            }
            changed_.notify_all();
        }
    }

    std::function<void(Item&)> work_;
    const std::size_t waitingAtMost_;
    std::mutex mutex_; // guards what follows
    std::condition_variable changed_;
    std::deque<Item> waiting_;
    bool working_ = false;
    bool ending_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace palvo
