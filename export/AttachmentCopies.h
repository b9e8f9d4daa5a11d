// The downloaded attachments of an export copied beside its pages, into
// vedlegg/<ServerId>/<FileName> of the export folder, so that the folder keeps them wherever
// it is moved. The copies are made on two threads of their own while the page that links them
// is built, and by the page's thread while it waits for them; a page is written only once its
// copies are made. A copy that fails ends nothing: the page asks how each of its copies ended
// and shows a failed one as not copied.
#pragma once

#include "export/CopyNames.h"
#include "export/CopyOutcome.h"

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
#include <unordered_map>
#include <utility>
#include <vector>

namespace palvo {

struct CopyTotals {
    std::int64_t filesCopied = 0;
    std::uint64_t bytesCopied = 0;
    std::int64_t upToDate = 0; // already there with the source's size and time
    std::int64_t failed = 0;   // not copied, but for the files gone since their test
    std::int64_t gone = 0;     // the file gone since it was tested
};

class AttachmentCopies {
public:
    // nameKey: names as the file system compares them; by default the system's own. With
    // digests (the archive), each attachment is copied once however many entries link to it,
    // and every copy (also one already up to date) is read back on the copying thread for its
    // SHA-256, kept for the page that linked it.
    AttachmentCopies(std::string dbPath, std::string exportFolder, bool withDigests = false,
                     std::function<std::string(const std::string&)> nameKey = {});
    // Copies not yet begun are left undone; one under way ends whole or not at all.
    ~AttachmentCopies();
    AttachmentCopies(const AttachmentCopies&) = delete;
    AttachmentCopies& operator=(const AttachmentCopies&) = delete;

    // Has the attachment copied unless its copy is up to date, and gives the relative URL of
    // the copy from a page in the export folder with the copy's number. Both names are single
    // path components; the copy's path is CopyNames', so that no two attachments share one copy.
    CopyLink linkFor(std::string_view serverId, std::string_view fileName);

    // Makes or waits for every copy asked for so far. A copy that failed leaves the copy there
    // before as it was, and the copies go on; only an error beyond the copy's own (the digest of
    // a copy that cannot be read back) is raised, and no copy asked for after it is begun but
    // those the other threads may have under way.
    void finishPage();

    // After finishPage(): why the copy of this number was not made, or none where it was.
    const CopyFailure* failureOf(std::size_t copy) const;

    // The copies finished by the last finishPage().
    const CopyTotals& totals() const noexcept { return totals_; }

    // Copies that were up to date without being asked for (an archive's own, kept from before).
    void addUpToDate(std::int64_t copies) noexcept { totals_.upToDate += copies; }

    // The copies that failed by the last finishPage(), in the order asked for, but for those
    // whose file was gone.
    const std::vector<CopyFailure>& failures() const noexcept { return failures_; }

    // With digests, after finishPage(): the SHA-256 of the copy of this number, where it was
    // made.
    const std::string* digestOf(std::size_t copy) const;

private:
    struct Job {
        std::size_t copy;
        std::string source;
        std::string target;
    };
    void copyAll();
    void copyNext(std::unique_lock<std::mutex>& lock);
    // The number of the copy at the path, and whether it is the first link to it.
    std::pair<std::size_t, bool> copyAt(const std::string& path);

    std::string dbPath_;
    std::string exportFolder_;
    bool withDigests_;
    // Where the disk ignores case, the copies' names; elsewhere a copy's path is its names.
    std::optional<CopyNames> names_;
    // With digests: the numbers of the copies linked so far, by 128 bits of the SHA-256 of
    // their path, which a hundred thousand copies hold in a few megabytes.
    struct LinkedHash {
        std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& key) const noexcept {
            return static_cast<std::size_t>(key.first);
        }
    };
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::size_t, LinkedHash> linked_;
    std::size_t copiesAsked_ = 0;
    CopyTotals totals_;
    std::unordered_map<std::size_t, std::string> digestByCopy_;
    std::vector<CopyFailure> failures_;
    std::unordered_map<std::size_t, CopyFailure> failed_; // by copy number, the gone ones too

    std::mutex mutex_;                // guards what follows
    std::condition_variable jobCame_; // for the copying threads
    std::condition_variable jobDone_; // for the page's thread, while pageWaits_
    bool pageWaits_ = false;
    std::deque<Job> jobs_;
    std::size_t copying_ = 0; // jobs taken from the queue and not done yet
    bool stopping_ = false;
    CopyTotals made_; // finished since the last finishPage()
    std::vector<std::pair<std::size_t, std::string>> digests_;         // of those, by copy number
    std::vector<std::pair<std::size_t, CopyFailure>> failedMeanwhile_; // of those
    std::optional<std::string> failure_; // the message of an error that ends the run
    std::size_t failedCopy_ = 0;         // the copy whose error it is
    std::vector<std::thread> workers_;   // started with the first copy
    std::atomic<bool> stopCopy_{false};
};

} // namespace palvo
