#include "export/AttachmentBatches.h"

#include <chrono>

namespace palvo {

namespace {

// Few names, so that the tester begins soon after the rows that name them are read: in a
// conversation of a few dozen attachments most are tested by the time its page is complete.
constexpr std::size_t batchSize = 16;
// At most this many batches are held: 2,048 attachments, of which the tester can be far ahead.
constexpr std::size_t batchCount = 128;
// The tester looks for a batch this often while batches come; waking it each time instead
// would cost the run's thread more than the tests it hands over. After this many looks in
// vain it waits to be woken.
constexpr auto lookEvery = std::chrono::microseconds(50);
constexpr int looksBeforeWaiting = 40;

void testBatch(std::vector<std::string>& serverIds, std::vector<std::string>& fileNames,
               std::vector<char>& answers, std::size_t size, std::exception_ptr& failure,
               const AttachmentTest& test) {
    answers.resize(size);
    try {
        for (std::size_t i = 0; i < size; ++i)
            answers[i] = test(serverIds[i], fileNames[i]);
    } catch (...) {
        failure = std::current_exception();
    }
}

} // namespace

AttachmentBatches::AttachmentBatches(AttachmentTest runTest, AttachmentTest workerTest)
    : runTest_(std::move(runTest)), workerTest_(std::move(workerTest)), batches_(batchCount),
      worker_([this] { work(); }) {
}

AttachmentBatches::~AttachmentBatches() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    handedOverOne_.notify_one();
    worker_.join();
}

bool AttachmentBatches::hasRoom() const noexcept {
    return filling_ || begun_ - taken_ < batches_.size();
}

AttachmentBatches::Ticket AttachmentBatches::submit(std::string_view serverId,
                                                    std::string_view fileName) {
    if (!filling_) {
        Batch& batch = batchOf(begun_++);
        batch.size = 0;
        batch.failure = nullptr;
        batch.done.store(false, std::memory_order_relaxed);
        filling_ = true;
    }
    Batch& batch = batchOf(begun_ - 1);
    const std::size_t index = batch.size++;
    if (batch.serverIds.size() < batch.size) {
        batch.serverIds.emplace_back();
        batch.fileNames.emplace_back();
    }
    batch.serverIds[index].assign(serverId);
    batch.fileNames[index].assign(fileName);
    const Ticket ticket{begun_ - 1, static_cast<std::uint32_t>(index)};
    if (batch.size == batchSize)
        handOver(true);
    return ticket;
}

void AttachmentBatches::handOver(bool wake) {
    filling_ = false;
    bool waiting = false;
    {
        const std::lock_guard lock(mutex_);
        ++handedOver_;
        waiting = testerWaits_;
    }
    if (wake && waiting)
        handedOverOne_.notify_one();
}

bool AttachmentBatches::answered(const Ticket& ticket) const noexcept {
    if (filling_ && ticket.batch + 1 == begun_)
        return false;
    return batchOf(ticket.batch).done.load(std::memory_order_acquire);
}

// Tests the first batch that no thread has begun, with the lock released meanwhile.
void AttachmentBatches::testNext(std::unique_lock<std::mutex>& lock, const AttachmentTest& test) {
    Batch& batch = batchOf(testing_++);
    lock.unlock();
    testBatch(batch.serverIds, batch.fileNames, batch.answers, batch.size, batch.failure, test);
    lock.lock();
    batch.done.store(true, std::memory_order_release);
}

bool AttachmentBatches::take(const Ticket& ticket) {
    Batch& batch = batchOf(ticket.batch);
    if (!batch.done.load(std::memory_order_acquire)) {
        // Tested here at once unless the tester is at it already: no need to wake it.
        if (filling_ && ticket.batch + 1 == begun_)
            handOver(false);
        std::unique_lock lock(mutex_);
        while (!batch.done.load(std::memory_order_relaxed)) {
            if (testing_ <= ticket.batch) {
                testNext(lock, runTest_);
            } else {
                runWaits_ = true;
                testedOne_.wait(lock);
                runWaits_ = false;
            }
        }
    }
    if (ticket.index + 1 == batch.size)
        ++taken_;
    if (batch.failure)
        std::rethrow_exception(batch.failure);
    return batch.answers[ticket.index] != 0;
}

std::string_view AttachmentBatches::serverIdOf(const Ticket& ticket) const {
    return batchOf(ticket.batch).serverIds[ticket.index];
}

std::string_view AttachmentBatches::fileNameOf(const Ticket& ticket) const {
    return batchOf(ticket.batch).fileNames[ticket.index];
}

void AttachmentBatches::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        for (int look = 0; look < looksBeforeWaiting && !stopping_ && testing_ == handedOver_;
             ++look) {
            lock.unlock();
            std::this_thread::sleep_for(lookEvery);
            lock.lock();
        }
        testerWaits_ = true;
        handedOverOne_.wait(lock, [this] { return stopping_ || testing_ < handedOver_; });
        testerWaits_ = false;
        if (stopping_)
            return;
        testNext(lock, workerTest_);
        if (runWaits_)
            testedOne_.notify_one();
    }
}

} // namespace palvo
