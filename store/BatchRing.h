// A bounded ring of batches handed from one thread to another: one thread fills a batch while
// the other works through those handed over before it, and a batch is filled again only once
// the other is done with it, so that memory stays flat however much goes through.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace palvo {

template <typename Batch>
class BatchRing {
public:
    explicit BatchRing(std::size_t count) : batches_(count) {}

    // The filling thread's: the batch it fills now.
    Batch& filling() noexcept { return batches_[filled_ % batches_.size()]; }

    // Hands the batch being filled over; unless it is the last, waits until the next one is free
    // and returns it (the caller clears it). Nothing once the ring is closed.
    Batch* handOver(bool last) {
        std::unique_lock lock(mutex_);
        handedOver_ = ++filled_;
        finished_ = last;
        lock.unlock();
        handedOverOne_.notify_one();
        if (last)
            return nullptr;
        lock.lock();
        releasedOne_.wait(lock,
                          [this] { return closed_ || filled_ - released_ < batches_.size(); });
        return closed_ ? nullptr : &filling();
    }

    // The other thread's: the next batch handed over, waiting for it; nothing after the last.
    // The batch taken before it is released first.
    Batch* take() {
        std::unique_lock lock(mutex_);
        if (taken_ > released_) {
            released_ = taken_;
            lock.unlock();
            releasedOne_.notify_one();
            lock.lock();
        }
        handedOverOne_.wait(lock, [this] { return handedOver_ > taken_ || finished_; });
        if (handedOver_ == taken_)
            return nullptr;
        return &batches_[taken_++ % batches_.size()];
    }

    // The other thread gives up: a filling thread waiting for a free batch goes on at once.
    void close() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        releasedOne_.notify_one();
    }

    bool closed() const noexcept { return closed_.load(std::memory_order_relaxed); }

private:
    std::vector<Batch> batches_;
    std::uint64_t filled_ = 0; // the filling thread's
    std::uint64_t taken_ = 0;  // the other's
    std::mutex mutex_;
    std::condition_variable handedOverOne_;
    std::condition_variable releasedOne_;
    std::uint64_t handedOver_ = 0;
    std::uint64_t released_ = 0;
    bool finished_ = false; // the last batch is handed over
    std::atomic<bool> closed_{false};
};

} // namespace palvo
