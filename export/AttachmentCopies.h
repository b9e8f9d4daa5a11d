// The downloaded attachments of an export copied beside its pages, into
// vedlegg/<ServerId>/<FileName> of the export folder, so that the folder keeps them wherever
// it is moved. The copies are made on a thread of their own while the page that links them is
// built; a page is written only once its copies are made.
#pragma once

#include "export/CopyNames.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>

namespace palvo {

struct CopyTotals {
    std::int64_t filesCopied = 0;
    std::uint64_t bytesCopied = 0;
    std::int64_t upToDate = 0; // already there with the source's size and time
};

class AttachmentCopies {
public:
    // nameKey: names as the file system compares them; by default the system's own.
    AttachmentCopies(std::string dbPath, std::string exportFolder,
                     std::function<std::string(const std::string&)> nameKey = {});
    // Copies not yet begun are left undone; one under way ends whole or not at all.
    ~AttachmentCopies();
    AttachmentCopies(const AttachmentCopies&) = delete;
    AttachmentCopies& operator=(const AttachmentCopies&) = delete;

    // Has the attachment copied unless its copy is up to date, and gives the relative URL of
    // the copy from a page in the export folder. Both names are single path components; the
    // copy's path is CopyNames', so that no two attachments share one copy.
    std::string linkFor(std::string_view serverId, std::string_view fileName);

    // Waits for every copy asked for so far. A copy that failed raises "Cannot read file ...",
    // "Cannot create file ..." or "Cannot write file ..." naming the file; the copy there
    // before stays as it was, and no copy asked for after it is made.
    void finishPage();

    // The copies finished by the last finishPage().
    const CopyTotals& totals() const noexcept { return totals_; }

private:
    struct Job {
        std::string source;
        std::string target;
    };
    void copyAll();
    void cleanFolderOf(const std::string& target);

    std::string dbPath_;
    std::string exportFolder_;
    CopyNames names_;
    CopyTotals totals_;

    std::mutex mutex_; // guards what follows
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool copying_ = false; // a job taken from the queue is not done yet
    bool stopping_ = false;
    CopyTotals made_;                    // finished since the last finishPage()
    std::optional<std::string> failure_; // the first failure's message
    std::thread worker_;                 // started with the first copy
    std::atomic<bool> stopCopy_{false};
    std::unordered_set<std::string> cleanedFolders_; // the copying thread's own
};

} // namespace palvo
