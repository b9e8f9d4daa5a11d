// Attachment tests made in batches on a thread of their own while the pages are built. The run
// hands over an attachment's names once its row is read and takes the answer when it writes the
// entry, at the latest before the page is named; the answer is that of a test made in between.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace palvo {

// Whether a downloaded file (not a folder) lies at Downloaded/<ServerId>/<FileName> beside the
// store; asked only for names that are each a single path component.
using AttachmentTest = std::function<bool(std::string_view serverId, std::string_view fileName)>;

class AttachmentBatches {
public:
    // Where an attachment was handed over: its batch and its place in it.
    struct Ticket {
        std::uint64_t batch = 0;
        std::uint32_t index = 0;
    };

    // runTest is called on the run's thread, workerTest on the tester's, possibly at the same
    // moment: each may keep state of its own, and they may be copies of one that keeps none.
    AttachmentBatches(AttachmentTest runTest, AttachmentTest workerTest);
    ~AttachmentBatches();
    AttachmentBatches(const AttachmentBatches&) = delete;
    AttachmentBatches& operator=(const AttachmentBatches&) = delete;

    // Whether another attachment can be handed over before an answer is taken: the batches
    // held at once are bounded, so that memory stays flat on any conversation.
    bool hasRoom() const noexcept;

    // Hands over both names, which must be single path components. Only while hasRoom().
    Ticket submit(std::string_view serverId, std::string_view fileName);

    // Whether the attachment's answer is in, without waiting for it.
    bool answered(const Ticket& ticket) const noexcept;

    // The attachment's answer, in the order the attachments were handed over: a batch that the
    // tester has not begun yet is tested on the calling thread. Raises what the test raised.
    bool take(const Ticket& ticket);

    // The names handed over, valid until another attachment is handed over after its answer
    // was taken.
    std::string_view serverIdOf(const Ticket& ticket) const;
    std::string_view fileNameOf(const Ticket& ticket) const;

private:
    struct Batch {
        std::vector<std::string> serverIds; // their storage is kept from one batch to the next
        std::vector<std::string> fileNames;
        std::vector<char> answers;
        std::size_t size = 0;
        std::exception_ptr failure;
        std::atomic<bool> done{false};
    };

    Batch& batchOf(std::uint64_t number) noexcept { return batches_[number % batches_.size()]; }
    const Batch& batchOf(std::uint64_t number) const noexcept {
        return batches_[number % batches_.size()];
    }
    void handOver(bool wake);
    void testNext(std::unique_lock<std::mutex>& lock, const AttachmentTest& test);
    void work();

    AttachmentTest runTest_;
    AttachmentTest workerTest_;
    std::vector<Batch> batches_;
    // The run's own: the batches begun, whether the last of them takes more names, and the
    // batches whose answers were all taken.
    std::uint64_t begun_ = 0;
    bool filling_ = false;
    std::uint64_t taken_ = 0;
    // Shared under the mutex: the batches handed over, and those that a thread began to test.
    std::mutex mutex_;
    std::condition_variable handedOverOne_;
    std::condition_variable testedOne_;
    std::uint64_t handedOver_ = 0;
    std::uint64_t testing_ = 0;
    bool runWaits_ = false;
    bool testerWaits_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace palvo
